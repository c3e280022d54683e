#include "Demo.h"
#include "Hash_Record.h"
#include "Module_Player.h"
#include "Mp4_Video.h"
#include "Scene_Fixture.h"
#include "Show_Hash.h"
#include "Show_Capture.h"
#include "Texture.h"
#include "Vector_Path.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Read_File(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string Read_Text(const fs::path& path) {
    std::vector<uint8_t> bytes = Read_File(path);
    return std::string(bytes.begin(), bytes.end());
}

void Write_Bytes(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Write_Script(const fs::path& path, const std::string& body) {
    Write_Bytes(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

std::set<std::string> Files_In(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

uint32_t Little_32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

// Runs the zizo-capture program, which is built beside the tests' folder,
// inside the test data; its stderr lands in stderr.txt of the work folder.
struct Capture_Program : ::testing::Test {
    void SetUp() override {
        char pattern[] = "/tmp/zizo-capture-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work = pattern;
    }
    void TearDown() override { fs::remove_all(work); }

    int run(const std::string& arguments, const std::string& environment = "") {
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zizo-capture";
        std::string command = environment;
        command.append(" '").append(program.string()).append("' ").append(arguments);
        command.append(" 2>'").append((work / "stderr.txt").string()).append("'");
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string messages() {
        std::vector<uint8_t> bytes = Read_File(work / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
    std::string at(const char* name) { return (work / name).string(); }

    fs::path work;
};

}

// The whole show over the generated data: it ends when the raw order
// reaches 36, after as many frames as the module lasts, and the scenes take
// their turns in the timeline's order.
TEST(Whole_Show, EndsAtOrder36AfterTheModulesLengthWithTheScenesInTurn) {
    std::vector<int> orders, rows;
    int code = Capture_Show(Capture_Settings{}, [&](const Shown_Frame& frame) {
        orders.push_back(frame.order);
        rows.push_back(frame.row);
    });
    EXPECT_EQ(code, 0);

    std::ifstream file("tekno.xm", std::ios::binary);
    openmpt::module module(file);
    const double end = module.set_position_order_row(36, 0);
    const double row_length = end - module.set_position_order_row(35, 63);
    ASSERT_GT(row_length, 0);
    // Frame 0 is the letterbox picture; the music starts with frame 1.
    const double expected_frames = 1 + end * 60;
    EXPECT_NEAR(double(orders.size()), expected_frames, row_length * 60 + 1);

    ASSERT_GE(orders.size(), 2u);
    EXPECT_EQ(orders.front(), -1);
    EXPECT_EQ(orders.back(), 35);
    EXPECT_EQ(rows.back(), 63);
    // The slot follows position(), one row ahead of the row heard.
    std::vector<int> slots, switch_orders;
    int slot = 0;
    for (size_t i = 1; i < orders.size(); ++i) {
        ASSERT_LT(orders[i], 36);
        int next_order = rows[i] == 63 ? orders[i] + 1 : orders[i];
        slot = Scene_Slot(next_order, slot);
        if (slots.empty() || slots.back() != slot) {
            slots.push_back(slot);
            switch_orders.push_back(next_order);
        }
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(switch_orders, (std::vector<int>{0, 10, 22, 30}));
}

std::vector<std::string> Lines(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole show against its checked-in record, frame by frame. A mismatch
// names the first frame that differs and what the record has there; the
// record is made anew only on purpose, with Tools/record.sh. The Release
// pass plays it once for each vector path, named by ZIZO_SIMD.
TEST(Whole_Show, MatchesTheRecord) {
    if (const char* asked = std::getenv("ZIZO_SIMD")) {
        const std::vector<Vector_Path> paths = Available_Vector_Paths();
        if (std::none_of(paths.begin(), paths.end(),
                         [&](Vector_Path path) { return std::string(asked) == Vector_Path_Name(path); }))
            GTEST_SKIP() << "this processor has no " << asked << " instructions";
    }
    std::cout << "vector path: " << Vector_Path_Name(Chosen_Vector_Path()) << std::endl;
    std::ifstream record_file(ZIZO_SHOW_RECORD);
    ASSERT_TRUE(record_file) << "no record at " << ZIZO_SHOW_RECORD;
    const std::vector<std::string> record = Lines(record_file);

    std::ostringstream out;
    Hash_Record capture_record(out);
    ASSERT_EQ(Capture_Show(Capture_Settings{}, [&](const Shown_Frame& frame) { capture_record.frame(frame); }), 0);
    capture_record.finish();
    std::istringstream in(out.str());
    const std::vector<std::string> capture = Lines(in);

    const size_t common = std::min(record.size(), capture.size());
    size_t first = 0;
    while (first < common && record[first] == capture[first])
        ++first;
    if (first == common && record.size() == capture.size())
        return;
    // Frame lines read "frame order:row slot hash"; the last line is the sound's.
    auto describe = [](const std::vector<std::string>& lines, size_t at) {
        return at < lines.size() ? "\"" + lines[at] + "\"" : std::string("nothing (it has ended)");
    };
    std::string where = "line " + std::to_string(first + 1);
    if (first < capture.size()) {
        std::istringstream fields(capture[first]);
        std::string frame, position, slot;
        fields >> frame >> position >> slot;
        if (frame != "sound")
            where = "frame " + frame + " (order:row " + position + ", scene slot " + slot + ")";
        else
            where = "the sound";
    }
    ADD_FAILURE() << "the capture parts from the record at " << where << ": the record has "
                  << describe(record, first) << ", the capture " << describe(capture, first) << "; "
                  << record.size() << " record lines, " << capture.size() << " captured";
}

// One pixel changed by one bit, anywhere, changes the frame's hash; the
// rows' padding does not count; sound pieces of any size hash alike.
TEST(Show_Hash, EveryPixelCountsAndPaddingDoesNot) {
    const int width = 640, height = 480, pitch = width * 4 + 12;
    std::vector<uint8_t> frame(size_t(pitch) * height);
    uint32_t state = 7;
    for (uint8_t& byte : frame)
        byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const uint64_t base = Hash_Frame(frame.data(), width, height, pitch);
    for (int y : {0, 1, 239, 479})
        for (int x : {0, 1, 2, 3, 4, 320, 638, 639})
            for (int byte = 0; byte < 4; ++byte)
                for (uint8_t bit : {1, 128}) {
                    frame[size_t(y) * pitch + x * 4 + byte] ^= bit;
                    EXPECT_NE(Hash_Frame(frame.data(), width, height, pitch), base) << x << "," << y;
                    frame[size_t(y) * pitch + x * 4 + byte] ^= bit;
                }
    frame[size_t(pitch) - 1] ^= 0xFF;
    EXPECT_EQ(Hash_Frame(frame.data(), width, height, pitch), base) << "padding counted";

    Show_Hash whole, pieces, shorter;
    whole.add(frame.data(), 1001);
    for (size_t at = 0; at < 1001; at += 3)
        pieces.add(frame.data() + at, std::min<size_t>(3, 1001 - at));
    shorter.add(frame.data(), 1000);
    EXPECT_EQ(whole.value(), pieces.value());
    EXPECT_NE(whole.value(), shorter.value());
}

TEST_F(Capture_Program, TwoRunsGiveTheSameFramesAndSound) {
    for (const char* run_name : {"a", "b"}) {
        std::string y4m = at((std::string(run_name) + ".y4m").c_str());
        std::string wav = at((std::string(run_name) + ".wav").c_str());
        ASSERT_EQ(run("--frames 100 --scale 1 --y4m '" + y4m + "' --wav '" + wav + "'"), 0) << messages();
    }
    std::vector<uint8_t> video = Read_File(work / "a.y4m"), sound = Read_File(work / "a.wav");
    EXPECT_TRUE(video == Read_File(work / "b.y4m"));
    EXPECT_TRUE(sound == Read_File(work / "b.wav"));
    // Not trivially equal: the picture moves and the music sounds.
    const size_t frame_bytes = 640 * 480 * 3 + 6;
    ASSERT_GT(video.size(), 100 * frame_bytes);
    size_t changes = 0;
    for (size_t end = video.size(); end >= 2 * frame_bytes; end -= frame_bytes)
        changes += std::memcmp(&video[end - frame_bytes], &video[end - 2 * frame_bytes], frame_bytes) != 0;
    EXPECT_GT(changes, 10u);
    size_t loud = 0;
    for (size_t i = 44; i + 1 < sound.size(); i += 2)
        loud += int16_t(sound[i] | sound[i + 1] << 8) != 0;
    EXPECT_GT(loud, sound.size() / 8);
}

// A still at 0 s is the letterbox picture copied in from row 60 over a
// black buffer.
TEST_F(Capture_Program, StillAtZeroIsTheLetterboxPictureFromRow60) {
    ASSERT_EQ(run("--frames 2 --still 0 --still-dir '" + work.string() + "'"), 0) << messages();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, at("still-0.000s.png").c_str())) << image.message;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> still(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, still.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);

    Holder<Texture> picture = Load_Jpeg("texture/cinemascope.jpg");
    ASSERT_EQ(picture->width(), 640);
    const int picture_rows = picture->height();
    ASSERT_LE(60 + picture_rows, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* got = &still[(size_t(y) * 640 + x) * 4];
            const bool inside = y >= 60 && y < 60 + picture_rows;
            const uint8_t* want = inside ? picture->pixels() + (size_t(y - 60) * 640 + x) * 4 : nullptr;
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(got[channel], want ? want[channel] : 0) << x << "," << y << " channel " << channel;
        }
    }
}

// The y4m holds whole frames, each show pixel doubled each way; the WAV
// holds 44100 / fps stereo samples a frame, the rest carried on.
TEST_F(Capture_Program, Y4mAndWavAreWellFormed) {
    const struct {
        int fps;
        int frames;
    } cases[] = {{60, 12}, {48, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        ASSERT_EQ(run("--frames " + std::to_string(c.frames) + " --fps " + std::to_string(c.fps) +
                      " --y4m '" + at("v.y4m") + "' --wav '" + at("s.wav") + "'"),
                  0)
            << messages();
        std::vector<uint8_t> video = Read_File(work / "v.y4m");
        std::string header =
            "YUV4MPEG2 W1280 H960 F" + std::to_string(c.fps) + ":1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n";
        ASSERT_EQ(std::string(video.begin(), video.begin() + long(header.size())), header);
        const size_t plane = 1280 * 960, frame_bytes = 6 + 3 * plane;
        ASSERT_EQ(video.size(), header.size() + c.frames * frame_bytes);
        for (int frame = 0; frame < c.frames; ++frame) {
            const uint8_t* start = &video[header.size() + frame * frame_bytes];
            ASSERT_EQ(std::string(start, start + 6), "FRAME\n");
            // The last frame: every 2x2 block of every plane is one value.
            if (frame + 1 < c.frames)
                continue;
            for (size_t p = 0; p < 3; ++p) {
                const uint8_t* samples = start + 6 + p * plane;
                for (size_t y = 0; y < 960; y += 2)
                    for (size_t x = 0; x < 1280; x += 2) {
                        uint8_t v = samples[y * 1280 + x];
                        ASSERT_TRUE(samples[y * 1280 + x + 1] == v && samples[(y + 1) * 1280 + x] == v &&
                                    samples[(y + 1) * 1280 + x + 1] == v);
                    }
            }
        }

        std::vector<uint8_t> sound = Read_File(work / "s.wav");
        ASSERT_GE(sound.size(), 44u);
        EXPECT_EQ(std::string(sound.begin(), sound.begin() + 4), "RIFF");
        EXPECT_EQ(Little_32(&sound[4]), sound.size() - 8);
        EXPECT_EQ(std::string(sound.begin() + 8, sound.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Little_32(&sound[20]), 1u | 2u << 16); // PCM, stereo
        EXPECT_EQ(Little_32(&sound[24]), 44100u);
        EXPECT_EQ(Little_32(&sound[32]), 4u | 16u << 16); // 4 bytes a frame, 16 bits
        EXPECT_EQ(std::string(sound.begin() + 36, sound.begin() + 40), "data");
        const uint32_t samples = Little_32(&sound[40]) / 4;
        EXPECT_EQ(Little_32(&sound[40]), sound.size() - 44);
        EXPECT_EQ(samples, uint32_t(c.frames * 44100 / c.fps));
    }
}

// Every failure is one line and a non-zero exit, before any work is wasted,
// and leaves no file behind.
TEST_F(Capture_Program, FailuresSayWhatWentWrongInOneLine) {
    fs::create_directory(work / "empty");
    fs::create_directory(work / "bin");
    Write_Script(work / "bin/ffmpeg", "echo 'first words' >&2; echo 'video.mkv: No space left on device' >&2; exit 1");
    const std::string stills = " --still-dir '" + work.string() + "'";
    const struct {
        std::string arguments, environment, words;
        int code;
    } cases[] = {
        {"--null --data '" + at("empty") + "'", "", "zizo-data", 1},
        {"--wav /no/such/folder/s.wav --frames 1", "", "/no/such/folder/s.wav", 1},
        {"--sheet /no/such/folder/s.png --frames 1", "", "/no/such/folder/s.png", 1},
        {"--still 0 --still-dir /no/such/folder --frames 1", "", "/no/such/folder", 1},
        {"--y4m '" + at("empty") + "' --frames 1", "", "it is a directory", 1},
        {"--wav /dev/full --frames 3", "", "cannot write /dev/full: No space left on device", 1},
        {"'" + at("v.mp4") + "' --frames 1", "PATH='" + at("empty") + "'", "--y4m FILE --wav FILE", 1},
        // ffmpeg's own last line says why it failed.
        {"'" + at("v.mp4") + "' --frames 3", "PATH='" + at("bin") + ":'\"$PATH\"",
         "ffmpeg failed (exit code 1): video.mkv: No space left on device; not written: " + at("v.mp4"), 1},
        // Stills the show never reaches are refused before it starts.
        {"--still 5 --frames 10" + stills, "", "--still 5 comes after the last of --frames 10 (0.150 s)", 2},
        {"--still 0.150 --still 0.167 --frames 10" + stills, "", "--still 0.167 comes after the last", 2},
        {"--still-at 20:0 --frames 10" + stills, "", "--still-at 20:0 comes after the last of --frames 10", 2},
        {"--still 300" + stills, "", "--still 300 comes after the end of the show", 2},
        {"--still 1e300 --frames 100000000" + stills, "", "comes after the end of the show", 2},
        {"--still-at 36:0" + stills, "", "--still-at's order wants a whole number from 0 to 35, not \"36\"", 2},
        {"--still-at 99:99" + stills, "", "from 0 to 35", 2},
        {"--still-at 5:64" + stills, "", "--still-at's row wants a whole number from 0 to 63, not \"64\"", 2},
        // A vector path that is not one, or that this processor lacks.
        {"--null --frames 1", "ZIZO_SIMD=avx1024", "ZIZO_SIMD=avx1024: not a vector path (plain, sse2, avx2 or avx512)", 1},
        {"--still-at 5:-1" + stills, "", "from 0 to 63", 2},
        {"--still-at 5" + stills, "", "ORDER:ROW", 2},
        {"--still -1", "", "--still wants a time in seconds", 2},
        {"--still nan", "", "--still wants a time in seconds", 2},
        {"--still 2s", "", "--still wants a time in seconds", 2},
        // Two outputs on one file would write into each other.
        {"--still 1 --still 1.0004" + stills, "", "--still 1 and --still 1.0004 would both write", 2},
        {"--still-at 22:0 --still-at 22:00" + stills, "", "would both write", 2},
        {"--y4m F --wav ./F", "", "--y4m and --wav would both write ./F", 2},
        {"--sheet '" + at("still-1.000s.png") + "' --still 1" + stills, "", "--sheet and --still 1 would both", 2},
        {"'" + at("v.mp4") + "' --wav '" + at("v.mp4") + "'", "", "--wav and the video would both write", 2},
        {"--y4m a.y4m --y4m b.y4m", "", "--y4m is given twice: a.y4m and b.y4m", 2},
        {"--null --data a --data b", "", "--data is given twice", 2},
        {"", "", "nothing to write", 2},
        {"--null --y4m x.y4m", "", "--null", 2},
        {"--fps 0 --null", "", "--fps wants a whole number from 1 to 1000, not \"0\"", 2},
        {"--fps 1001 --null", "", "--fps", 2},
        {"--frames -5 --null", "", "--frames wants a whole number from 1", 2},
        {"--frames 0 --null", "", "--frames", 2},
        {"--frames 99999999999999999999 --null", "", "--frames", 2},
        {"--frames ten --null", "", "not \"ten\"", 2},
        {"--scale 9 --null", "", "--scale wants a whole number from 1 to 8", 2},
        {"--scale --null", "", "--scale wants a whole number", 2},
        {"--wav", "", "--wav needs a value", 2},
        {"--bogus", "", "unknown option --bogus", 2},
        {"show.avi", "", ".mp4", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments, c.environment), c.code);
        std::string text = messages();
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(Files_In(work), (std::set<std::string>{"bin", "empty", "stderr.txt"}));
    }
}

// A failure at any point, even while the scenes load, leaves nothing partly
// written and changes no file that was there before.
TEST_F(Capture_Program, AFailedRunLeavesNoOutputAndOldFilesAsTheyWere) {
    fs::copy(fs::current_path(), work / "data", fs::copy_options::recursive);
    Write_Flat_Tga(work / "data/texture/MO_3.tga", 640, 374, 9, 3);
    Write_Bytes(work / "old.wav", "old sound");
    const std::string outputs = "--wav '" + at("old.wav") + "' --y4m '" + at("v.y4m") + "' --sheet '" +
                                at("s.png") + "' --still 0 --still-dir '" + work.string() + "'";
    EXPECT_EQ(run(outputs + " --frames 5 --data '" + at("data") + "'"), 1);
    const std::string text = messages();
    EXPECT_EQ(text, "zizo-capture: cannot use the picture texture/MO_3.tga: it is 640 x 374 with 3 bytes per pixel; "
                    "the grid scene's overlays are grey, 1 byte per pixel (check bytes_per_pixel() == 1 failed in "
                    "Grid_Part); not written: " +
                        at("v.y4m") + ", " + at("old.wav") + ", " + at("still-0.000s.png") + ", " + at("s.png") +
                        "\n");
    EXPECT_EQ(Files_In(work), (std::set<std::string>{"data", "old.wav", "stderr.txt"}));
    EXPECT_EQ(Read_Text(work / "old.wav"), "old sound");
}

std::string Signal_Name(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// Starts zizo-capture with its stderr in stderr.txt of the work folder.
pid_t Start_Capture(const Capture_Program& test, std::vector<std::string> arguments) {
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zizo-capture";
    arguments.insert(arguments.begin(), "zizo-capture");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen((test.work / "stderr.txt").c_str(), "w", stderr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// The exit code, or -1 when the capture has not ended within the seconds
// given (it is then killed).
int Exit_Code_Within(pid_t pid, int seconds) {
    int status = 0;
    for (int wait = 0; wait < seconds * 100; ++wait) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

bool Wait_For_File(const fs::path& path) {
    for (int wait = 0; wait < 600 && !fs::exists(path); ++wait)
        ::usleep(50000);
    return fs::exists(path);
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal) stop the capture at the
// next frame: the line says so, the exit code is 128 + the signal, and
// nothing partly written is left.
TEST_F(Capture_Program, ASignalStopsTheCaptureAndRemovesWhatWasUnfinished) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(Signal_Name(signal));
        Write_Bytes(work / "old.y4m", "old video");
        const pid_t pid = Start_Capture(*this, {"--y4m", at("old.y4m"), "--wav", at("s.wav"), "--scale", "1"});
        ASSERT_GT(pid, 0);
        // Once the video has started, the show is under way.
        for (int wait = 0; wait < 600 && Files_In(work).size() < 4; ++wait)
            ::usleep(50000);
        ::usleep(200000);
        ::kill(pid, signal);
        EXPECT_EQ(Exit_Code_Within(pid, 30), 128 + signal);
        EXPECT_EQ(messages(), "zizo-capture: stopped by " + Signal_Name(signal) + "; not written: " + at("old.y4m") +
                                  ", " + at("s.wav") + "\n");
        EXPECT_EQ(Files_In(work), (std::set<std::string>{"old.y4m", "stderr.txt"}));
        EXPECT_EQ(Read_Text(work / "old.y4m"), "old video");
    }
}

// A fake ffmpeg: the encoder (reading pipe:0) and the joiner run the scripts
// given, with $out the output (the last argument); each notes its process in
// the work folder, so that a test can tell where the capture is and that
// they are gone.
void Write_Fake_Ffmpeg(const fs::path& work, const std::string& encoder, const std::string& joiner) {
    fs::create_directories(work / "bin");
    Write_Script(work / "bin/ffmpeg", "for out; do :; done\n"
                                      "case \"$*\" in\n"
                                      "*pipe:0*) echo $$ > '" +
                                          (work / "encoder.pid").string() + "'\n" + encoder +
                                          ";;\n"
                                          "*) echo $$ > '" +
                                          (work / "joiner.pid").string() + "'\n" + joiner +
                                          ";;\n"
                                          "esac");
}

// Whether the fake ffmpegs that ran are gone; a live one is killed. Their
// notes are removed.
bool Fakes_Gone(const fs::path& work) {
    bool gone = true;
    for (const char* note : {"encoder.pid", "joiner.pid"}) {
        if (!fs::exists(work / note))
            continue;
        const pid_t pid = pid_t(std::stol(Read_Text(work / note)));
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
            gone = false;
        }
        fs::remove(work / note);
    }
    return gone;
}

// A stop signal ends the capture even while it waits on ffmpeg, stopped or
// busy, and wins until the outputs are put in place: ffmpeg is killed, no
// output is left (the sound, complete before the video, neither), nor the
// video's work folder, and the exit code is the signal's.
TEST_F(Capture_Program, ASignalWinsOverAnFfmpegItWaitsOn) {
    const struct {
        const char* about;
        std::string encoder, joiner;
        const char* waiting; // the note that shows the capture waits
        int signal;
    } cases[] = {
        {"a stopped encoder", "kill -STOP $$", "", "encoder.pid", SIGINT},
        {"an encoder stopped after the video", "cat > \"$out\"; kill -STOP $$", "", "encoder.pid", SIGHUP},
        {"a joiner at work", "cat > \"$out\"", "echo > \"$out\"; sleep 0.1; exec sleep 5", "joiner.pid", SIGTERM},
        {"a stopped joiner", "cat > \"$out\"", "kill -STOP $$", "joiner.pid", SIGINT},
    };
    const std::string path = std::getenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.about);
        Write_Fake_Ffmpeg(work, c.encoder, c.joiner);
        ::setenv("PATH", (work.string() + "/bin:" + path).c_str(), 1);
        const pid_t pid =
            Start_Capture(*this, {at("v.mp4"), "--wav", at("s.wav"), "--frames", "3", "--scale", "1"});
        ::setenv("PATH", path.c_str(), 1);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(Wait_For_File(work / c.waiting)) << messages();
        ::usleep(300000);
        ::kill(pid, c.signal);
        EXPECT_EQ(Exit_Code_Within(pid, 5), 128 + c.signal);
        EXPECT_EQ(messages(),
                  "zizo-capture: stopped by " + Signal_Name(c.signal) + "; not written: " + at("s.wav") + ", " +
                      at("v.mp4") + "\n");
        EXPECT_TRUE(Fakes_Gone(work));
        EXPECT_EQ(Files_In(work), (std::set<std::string>{"bin", "stderr.txt"}));
    }
}

// Every wait on ffmpeg ends once it has taken none of its input, or written
// nothing of its output, for the timeout: stopped (SIGSTOP, which SIGTERM
// does not end) or hung. ffmpeg is killed and the failure says so. An
// ffmpeg that keeps writing is waited for, however long it takes.
TEST_F(Capture_Program, EveryWaitOnFfmpegIsBounded) {
    const struct {
        const char* about;
        std::string encoder, joiner, failure;
    } cases[] = {
        {"a stopped encoder", "kill -STOP $$", "", "ffmpeg read none of the video for 1 s, so it was stopped"},
        {"a hung encoder", "exec sleep 60", "", "ffmpeg read none of the video for 1 s, so it was stopped"},
        {"an encoder stopped after the video", "cat > \"$out\"; kill -STOP $$", "",
         "ffmpeg wrote nothing for 1 s, so it was stopped"},
        {"a stopped joiner", "cat > \"$out\"", "echo > \"$out\"; kill -STOP $$",
         "ffmpeg wrote nothing for 1 s, so it was stopped"},
        {"a slow joiner, writing", "cat > \"$out\"", "for i in 1 2 3 4 5 6; do echo $i >> \"$out\"; sleep 0.4; done",
         ""},
    };
    // As in zizo-capture: a stopped ffmpeg shows as a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string path = std::getenv("PATH");
    std::vector<uint8_t> pixels(640 * 480 * 4, 0x40);
    std::vector<int16_t> samples(2 * 735, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.about);
        Write_Fake_Ffmpeg(work, c.encoder, c.joiner);
        ::setenv("PATH", (work.string() + "/bin:" + path).c_str(), 1);
        std::string failure;
        const auto start = std::chrono::steady_clock::now();
        {
            Mp4_Video video(at("v.mp4"), 1, 1000);
            try {
                for (uint64_t index = 0; index < 3; ++index)
                    video.frame(Shown_Frame{index, 60, 0, 0, 0, 640, 480, 640 * 4, pixels.data(), samples.data(), 735});
                video.finish();
                video.commit();
            } catch (const std::runtime_error& error) {
                failure = error.what();
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(failure, c.failure);
        EXPECT_LT(seconds, 5.0);
        EXPECT_TRUE(Fakes_Gone(work));
        const std::set<std::string> left = c.failure.empty() ? std::set<std::string>{"bin", "v.mp4"}
                                                             : std::set<std::string>{"bin"};
        EXPECT_EQ(Files_In(work), left);
        if (c.failure.empty()) {
            EXPECT_EQ(Read_Text(work / "v.mp4"), "1\n2\n3\n4\n5\n6\n");
        }
        fs::remove(work / "v.mp4");
    }
}

// --from writes the record's frames from the first frame drawn while the row
// plays, and the module's samples from that frame on: near the start, inside
// a pattern, and in the last order. --frames counts the frames written from
// there, as many as the show has left at most.
TEST_F(Capture_Program, FromARowWritesTheRecordFromThatFrameOn) {
    std::ifstream record_file(ZIZO_SHOW_RECORD);
    std::vector<std::string> record = Lines(record_file);
    ASSERT_GT(record.size(), 2u);
    record.erase(record.begin()); // the heading
    record.pop_back();            // the sound
    constexpr size_t Frame_Samples = 44100 / 60;
    std::string reason;
    auto player = Platform::Module_Player::load("tekno.xm", &reason);
    ASSERT_TRUE(player) << reason;
    // Frame 0 is silent; frame k plays the module's k-th piece, rendered in pieces as the capture does.
    std::vector<int16_t> sound(2 * Frame_Samples * record.size());
    for (size_t frame = 1; frame < record.size(); ++frame)
        player->render(sound.data() + 2 * Frame_Samples * frame, Frame_Samples);

    const struct {
        int order, row;
        size_t frames; // 0: to the end
    } cases[] = {{3, 17, 0}, {12, 20, 600}, {35, 32, 600}};
    for (const auto& [order, row, frames] : cases) {
        std::string from = std::to_string(order) + ":" + std::to_string(row);
        std::string limit = frames == 0 ? "" : " --frames " + std::to_string(frames);
        SCOPED_TRACE("--from " + from + limit);
        ASSERT_EQ(run("--from " + from + limit + " --hashes '" + at("from.record") + "'"), 0) << messages();
        std::ifstream file(at("from.record"));
        std::vector<std::string> lines = Lines(file);
        ASSERT_GT(lines.size(), 2u);
        std::string sound_line = lines.back();
        lines.erase(lines.begin());
        lines.pop_back();
        // The first line written is the first frame of the record at or after the row.
        size_t first = 0;
        for (; first < record.size(); ++first) {
            int index, playing_order, playing_row;
            if (std::sscanf(record[first].c_str(), "%d %d:%d", &index, &playing_order, &playing_row) == 3 &&
                (playing_order > order || (playing_order == order && playing_row >= row)))
                break;
        }
        const size_t count = frames == 0 ? record.size() - first : std::min(frames, record.size() - first);
        ASSERT_EQ(lines.size(), count);
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), record.begin() + long(first)));
        Show_Hash expected;
        expected.add(reinterpret_cast<const uint8_t*>(sound.data() + 2 * Frame_Samples * first),
                     count * Frame_Samples * 4);
        char expected_line[64];
        std::snprintf(expected_line, sizeof expected_line, "sound %016llx %llu",
                      static_cast<unsigned long long>(expected.value()),
                      static_cast<unsigned long long>(count * Frame_Samples));
        EXPECT_EQ(sound_line, expected_line);
        // The closing line counts what was written.
        char counted[64];
        std::snprintf(counted, sizeof counted, "zizo-capture: %zu frames, %.2f s of show in ", count, count / 60.0);
        EXPECT_NE(messages().find(counted), std::string::npos) << messages();
    }
}

// The gentle mode reaches every output: over the tunnel's first failing
// span (10:27-10:46), the record and the flash table are those of the
// calmed picture, which starts as drawn and fails nowhere.
TEST_F(Capture_Program, GentleCalmsWhatIsWritten) {
    std::ifstream record_file(ZIZO_SHOW_RECORD);
    std::vector<std::string> record = Lines(record_file);
    ASSERT_EQ(run("--gentle --from 10:20 --frames 232 --hashes '" + at("gentle.record") + "' --flashes '" +
                  at("gentle.csv") + "'"),
              0)
        << messages();
    std::ifstream file(at("gentle.record"));
    std::vector<std::string> lines = Lines(file);
    ASSERT_GT(lines.size(), 2u);
    lines.erase(lines.begin());
    lines.pop_back(); // the sound
    ASSERT_EQ(lines.size(), 232u);
    // The record's first line is its heading: frame k is line k + 1.
    EXPECT_EQ(lines.front(), record[3471 + 1]) << "the first frame is shown as drawn";
    int calmed = 0;
    for (size_t line = 0; line < lines.size(); ++line)
        calmed += lines[line] != record[3471 + 1 + line];
    EXPECT_GT(calmed, 0);
    EXPECT_NE(messages().find("flashes: no failure"), std::string::npos) << messages();
    std::ifstream table(at("gentle.csv"));
    for (const std::string& frame : Lines(table))
        EXPECT_EQ(frame.find("fail"), std::string::npos) << frame;
}
