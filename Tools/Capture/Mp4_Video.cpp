/*
 * Encodes the show into an MP4 through two ffmpeg processes working in a directory beside the
 * target path. Frames stream down a pipe to the encoder, which writes video.mkv, while the sound
 * goes to sound.wav. finish closes the pipe, waits for the encoder, commits the sound and runs a
 * second ffmpeg that joins both into show.mp4, and commit renames that onto the path. A timed-out
 * write or a stop signal kills the encoder, other write failures report ffmpeg's last message, and
 * the destructor kills a running encoder and removes the directory.
 */
#include "Mp4_Video.h"

#include "Child_Process.h"
#include "Output_Check.h"
#include "Stop_Signal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

std::string Work_File(const std::string& directory, const char* name) { return directory + "/" + name; }

}

Mp4_Video::Mp4_Video(std::string path, int scale, int write_timeout_ms)
    : m_path(std::move(path)), m_write_timeout_ms(write_timeout_ms) {
    // Checked before any directory is made, so a missing ffmpeg leaves nothing behind.
    if (!Is_On_Path("ffmpeg"))
        throw std::runtime_error("ffmpeg is not on PATH, so no MP4 can be made (apt-get install ffmpeg); "
                                 "--y4m FILE --wav FILE write uncompressed video and sound without it");
    Check_Writable_File(m_path);
    // The work files sit beside the output: a whole show is large for /tmp.
    std::string pattern = m_path + ".work-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp rewrites the six X's in place, hence the writable, null-terminated copy of the
    // pattern.
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot make a work directory beside " + m_path + ": " +
                                 std::strerror(errno));
    m_work_directory = name.data();

    // A constructor that throws runs no destructor: undo by hand.
    try {
        // Encoder and muxer get separate message files, so each failure reports its own process's
        // last line.
        m_encoder_messages = Make_Message_File("ffmpeg");
        m_join_messages = Make_Message_File("ffmpeg");
        start_encoder(scale);
        m_sound = std::make_unique<Wav_Sound>(Work_File(m_work_directory, "sound.wav"));
    } catch (...) {
        if (m_encoder > 0)
            stop_encoder(true);
        for (int fd : {m_encoder_messages, m_join_messages})
            if (fd >= 0)
                ::close(fd);
        std::error_code ignored;
        std::filesystem::remove_all(m_work_directory, ignored);
        throw;
    }
}

void Mp4_Video::start_encoder(int scale) {
    int fds[2];
    // O_CLOEXEC keeps both ends from being inherited across exec by processes not given them.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno));
    try {
        // The show's own pixels go down the pipe and ffmpeg enlarges them, a
        // quarter of the bytes at the default scale.
        const std::string enlarge =
            "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) + ":flags=neighbor";
        // Measured on the warped-picture scene at crf 18: superfast encodes
        // about four times as fast as fast, and its picture is closer to the
        // show's (PSNR 45.4 against 43.9 dB, SSIM 0.986 against 0.982), for
        // files two fifths larger.
        m_encoder = Start_Process({"ffmpeg",       "-hide_banner", "-nostdin",
                                   "-loglevel",    "error",        "-y",
                                   "-f",           "yuv4mpegpipe", "-i",
                                   "pipe:0",       "-vf",          enlarge,
                                   "-c:v",         "libx264",      "-preset",
                                   "superfast",    "-crf",         "18",
                                   "-pix_fmt",     "yuv420p",      "-colorspace",
                                   "bt709",        "-color_primaries", "bt709",
                                   "-color_trc",   "bt709",        "-color_range",
                                   "tv",           Work_File(m_work_directory, "video.mkv")},
                                  fds[0], m_encoder_messages);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[0]);
    m_pipe = Open_Pipe_Writer(fds[1], m_write_timeout_ms);
    if (m_pipe == nullptr) {
        ::close(fds[1]);
        throw std::runtime_error(std::string("cannot write to ffmpeg: ") + std::strerror(errno));
    }
    // Scale 1, since the -vf filter enlarges the pixels inside ffmpeg.
    m_video = std::make_unique<Y4m_Video>(m_pipe, "the video to ffmpeg", 1);
}

Mp4_Video::~Mp4_Video() {
    if (m_encoder > 0)
        stop_encoder(true);
    // The sound file is released before its directory is removed.
    m_sound.reset();
    ::close(m_encoder_messages);
    ::close(m_join_messages);
    std::error_code ignored;
    // Errors are ignored so the destructor cannot throw.
    std::filesystem::remove_all(m_work_directory, ignored);
}

int Mp4_Video::stop_encoder(bool kill) {
    if (kill)
        Kill_Process(m_encoder);
    // Closing the pipe tells ffmpeg the video has ended, so a normal stop closes it before
    // waiting.
    if (m_pipe != nullptr)
        std::fclose(m_pipe);
    m_pipe = nullptr;
    const pid_t encoder = m_encoder;
    // Cleared before waiting so the destructor does not stop the same process again.
    m_encoder = -1;
    // A killed encoder is not waited on and reports 0.
    return kill ? 0 : wait_for(encoder, "video.mkv");
}

int Mp4_Video::wait_for(pid_t ffmpeg, const char* output) {
    return Wait_For_Process(ffmpeg, "ffmpeg", Work_File(m_work_directory, output), m_write_timeout_ms);
}

void Mp4_Video::ffmpeg_failed(int messages_fd, int code) {
    std::string reason = Last_Line(messages_fd);
    // E.g. exit code 1 with an empty message file gives "ffmpeg failed (exit code 1), saying
    // nothing".
    throw std::runtime_error("ffmpeg failed (exit code " + std::to_string(code) + ")" +
                             (reason.empty() ? std::string(", saying nothing") : ": " + reason));
}

// The video goes to ffmpeg as it is drawn: an ffmpeg that stops reading is
// stopped, an ffmpeg that has ended says why.
void Mp4_Video::write_video(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::runtime_error&) {
        // Read straight after the failed write, before other calls can change errno.
        const bool hung = errno == ETIMEDOUT;
        if (hung || Stop_Signal() != 0) {
            stop_encoder(true);
            // With a 30000 ms timeout this says 30 s; any part of a second is dropped.
            throw std::runtime_error(hung ? "ffmpeg read none of the video for " +
                                                std::to_string(m_write_timeout_ms / 1000) + " s, so it was stopped"
                                          : "stopped");
        }
        // Otherwise ffmpeg has gone: stop_encoder waits for its exit code and ffmpeg_failed throws
        // with it.
        ffmpeg_failed(m_encoder_messages, stop_encoder());
    }
}

void Mp4_Video::frame(const Shown_Frame& frame) {
    write_video([&] { m_video->frame(frame); });
    // The picture goes first, so a failing encoder throws before this frame's sound is written.
    m_sound->frame(frame);
}

void Mp4_Video::finish() {
    // The end of the stream can fail like any frame and is handled the same way.
    write_video([&] { m_video->finish(); });
    int code = stop_encoder();
    if (code != 0)
        ffmpeg_failed(m_encoder_messages, code);
    // Committed inside the work directory, where the muxer reads it as sound.wav.
    m_sound->finish();
    m_sound->commit();
    // The muxer reads only the two work files: it copies the video unchanged, encodes the sound to
    // AAC at 192 kbit/s and moves the index to the front of the file.
    pid_t muxer = Start_Process({"ffmpeg",    "-hide_banner",
                                 "-nostdin",  "-loglevel",
                                 "error",     "-y",
                                 "-i",        Work_File(m_work_directory, "video.mkv"),
                                 "-i",        Work_File(m_work_directory, "sound.wav"),
                                 "-map",      "0:v:0",
                                 "-map",      "1:a:0",
                                 "-c:v",      "copy",
                                 "-c:a",      "aac",
                                 "-b:a",      "192k",
                                 "-movflags", "+faststart",
                                 Work_File(m_work_directory, "show.mp4")},
                                -1, m_join_messages);
    // The muxer is waited on with the same timeout as video writes.
    code = wait_for(muxer, "show.mp4");
    if (code != 0)
        ffmpeg_failed(m_join_messages, code);
}

// Made beside the path, so the video takes its place in one step.
void Mp4_Video::commit() {
    // If the rename fails, any file already at the path stays, and the destructor still removes
    // the work directory with show.mp4.
    if (::rename(Work_File(m_work_directory, "show.mp4").c_str(), m_path.c_str()) != 0)
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
}
