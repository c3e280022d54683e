/*
 * Turns zizo-capture's command line into a Capture_Options, or throws Usage_Error with one line
 * saying why it cannot run. Parse_Capture_Options walks the arguments once and hands each value to
 * a checker: Whole_Number for counts, Still_At_Seconds and Still_At_Row for stills, Read_Order_Row
 * for positions, and Set_Once for paths that may be named only once. After the walk, a help
 * request returns at once. Otherwise the directories are applied, the outputs are weighed against
 * --null, and Check_Distinct_Outputs refuses two outputs that land on one file.
 */
#include "Capture_Options.h"

#include "Show_Position.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <thread>
#include <utility>

// The defaults this text names come from elsewhere: 60 frames a second and scale 2 from
// Capture_Options, and jobs from the core count in Parse_Capture_Options.
const char* const Capture_Usage =
    "Usage: zizo-capture [OPTIONS] [VIDEO.mp4]\n"
    "\n"
    "Plays the show offline, frame by frame as a display at the frame rate shows it,\n"
    "with the module's sound sample for sample, and writes what is asked for.\n"
    "Two runs give the same frames and samples. The show ends when the music\n"
    "reaches order 36, or where the module ends if that comes first; frame 0 is\n"
    "the letterbox picture shown while it loads.\n"
    "\n"
    "Outputs (at least one, or --null):\n"
    "  VIDEO.mp4            H.264 (yuv420p) and AAC through ffmpeg (apt-get install ffmpeg)\n"
    "  --y4m FILE           uncompressed video, YUV4MPEG2 4:4:4, needs no other program\n"
    "  --wav FILE           uncompressed sound, 16-bit stereo 44100 Hz\n"
    "  --still SECONDS      PNG of the frame shown at that time, named still-SECONDS.png\n"
    "                       (for example still-12.500s.png); may be repeated\n"
    "  --still-at ORDER:ROW PNG of the first frame drawn while that row of the music\n"
    "                       plays (order 0 to 35, row 0 to 63), named still-ORDER-ROW.png\n"
    "                       (still-22-00.png); may be repeated\n"
    "  --still-dir DIR      where stills go (default: the current directory)\n"
    "  --sheet FILE.png     contact sheet of 36 evenly spaced frames with their times\n"
    "  --hashes FILE        the show's record: a line per frame (number, order:row heard,\n"
    "                       scene slot, 64-bit hash of the picture), then one hashing the sound\n"
    "  --flashes FILE.csv   flash analysis by the photosensitivity guidelines: a line per\n"
    "                       frame (number, order:row, scene slot, the share of the screen\n"
    "                       making a luminance and a red transition, the transitions of\n"
    "                       each kind in the last second, and the verdict: pass, warning,\n"
    "                       extended failure or failure); the failing spans per scene\n"
    "                       go to stderr\n"
    "  --null               render and discard everything (timing, tests)\n"
    "\n"
    "Settings:\n"
    "  --data DIR           directory holding tekno.xm, texture/ and tekstit/ as made by\n"
    "                       zizo-data (default: the current directory when it holds\n"
    "                       tekno.xm, else the installed data)\n"
    "  --from ORDER:ROW     write from the first frame drawn while that row plays on,\n"
    "                       exactly as the whole show has it (the frames before it are\n"
    "                       played silently, as fast as they can be)\n"
    "  --gentle             the gentle mode, as zizo --gentle shows it: every output\n"
    "                       (stills, video, hashes, flashes) gets the picture calmed\n"
    "                       where it would flash more than once a second\n"
    "  --frames N           stop after N frames of the show\n"
    "  --frames N           stop after writing N frames (from --from on, if given)\n"
    "  --fps N              frames per second of the display (default 60)\n"
    "  --scale N            video pixels per show pixel, nearest neighbour (default 2,\n"
    "                       1280x960); stills are always the show's 640x480\n"
    "  --jobs N             threads drawing each frame in bands (default: the machine's\n"
    "                       cores); every N gives the same frames\n"
    "  --help               this text\n"
    "\n"
    "ZIZO_SIMD=plain, sse2, avx2 or avx512 in the environment draws with that vector path\n"
    "(default: the widest the processor has); every path gives the same frames.\n"
    "\n"
    "Each output is written beside its path and put in place when the show has ended:\n"
    "a failure, SIGINT, SIGTERM or SIGHUP leaves none, and no file of the same name is\n"
    "changed. A --from row or stills the show never reaches, and two outputs on one\n"
    "file, are refused at once. Every wait on ffmpeg ends when it has read or written\n"
    "nothing for 60 s, or on a signal: ffmpeg is then stopped.\n"
    "\n"
    "Progress goes to stderr. Exit code 0 when the show has ended (or N frames are\n"
    "done), 1 on any failure with one line saying why, 2 for a wrong command line,\n"
    "128 + the signal when stopped by one.\n";

namespace {

// Reads a base-10 integer within low to high. strtol stops at the first character that is not a
// digit, so "60fps" leaves end on 'f' and is refused while "60" passes. An empty text is checked
// on its own. A number too large for long comes back as LONG_MAX, which the high bound then
// rejects.
long Whole_Number(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        throw Usage_Error(option + " wants a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

// strtod also reads forms such as "1e1", "inf" and "nan". isfinite refuses the last two, so "1e1"
// asks for the frame at 10 s.
Still_Request Still_At_Seconds(const std::string& text) {
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
        throw Usage_Error("--still wants a time in seconds, 0 or more, not \"" + text + "\"");
    // The name keeps three decimals, so 12.5 gives still-12.500s.png. Because 12.5001 gets the
    // same name, Check_Distinct_Outputs refuses the two together.
    char name[64];
    std::snprintf(name, sizeof name, "still-%.3fs.png", seconds);
    // false here and true in Still_At_Row tell a request by time from one by music row.
    return Still_Request{false, seconds, 0, 0, name, "--still " + text};
}

void Read_Order_Row(const std::string& option, const std::string& text, int* order, int* row) {
    std::string why;
    // On failure Read_Show_Position fills why, and that text is joined to the option name as it
    // is.
    const std::optional<Show_Position> position = Read_Show_Position(text, &why);
    if (!position)
        throw Usage_Error(option + why);
    *order = position->order;
    *row = position->row;
}

Still_Request Still_At_Row(const std::string& text) {
    int order = 0, row = 0;
    Read_Order_Row("--still-at", text, &order, &row);
    char name[64];
    // Two-digit padding turns order 22, row 0 into still-22-00.png. The range of order and row is
    // checked by Read_Show_Position.
    std::snprintf(name, sizeof name, "still-%02d-%02d.png", order, row);
    return Still_Request{true, 0, order, row, name, "--still-at " + text};
}

// An option that takes one path or setting, given again, would silently
// lose the first.
void Set_Once(std::string& setting, const std::string& option, const std::string& value) {
    // An empty setting counts as unset, so an option given an empty value (--wav "") can be given
    // again without complaint.
    if (!setting.empty())
        throw Usage_Error(option + " is given twice: " + setting + " and " + value);
    setting = value;
}

std::string Same_File(const std::string& path) {
    std::error_code ignored;
    // weakly_canonical resolves ".", ".." and symlinks in the leading parts that already exist and
    // keeps the rest as written. This makes "out.wav" and "./out.wav" compare equal even before
    // either exists.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path), ignored).string();
}

// Two outputs on one file would write into each other.
void Check_Distinct_Outputs(const Capture_Options& options) {
    std::vector<std::pair<std::string, std::string>> outputs; // option, path
    // Each pair refers to the option's own string, and only the paths that are set join the list.
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--y4m", options.y4m},
                                       {"--wav", options.wav},
                                       {"--sheet", options.sheet},
                                       {"--hashes", options.hashes},
                                       {"--flashes", options.flashes},
                                       {"the video", options.mp4}})
        if (!path.empty())
            outputs.emplace_back(option, path);
    // Stills are compared under still_directory, as they will be written. So --still-dir out with
    // --wav out/still-1.000s.png clashes with --still 1.
    for (const Still_Request& still : options.stills)
        outputs.emplace_back(still.option, (std::filesystem::path(options.still_directory) / still.path).string());
    // Each pair is compared once, the earlier option named first in the message.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (Same_File(outputs[i].second) == Same_File(outputs[j].second))
                throw Usage_Error(outputs[j].first + " and " + outputs[i].first + " would both write " +
                                  outputs[i].second);
}

bool Ends_With(const std::string& text, const std::string& end) {
    // The match is exact and case-sensitive: "show.MP4" does not count as ending in ".mp4".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}

Capture_Options Parse_Capture_Options(const std::vector<std::string>& arguments) {
    Capture_Options options;
    // The directories are collected in locals and copied in after the walk. If Set_Once worked on
    // options.still_directory itself, its "." default would make the first --still-dir look like a
    // repeat.
    std::string still_directory, data_directory;
    // hardware_concurrency may report 0; max turns that into one job.
    options.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as this option's value and moves i past it, so the loop never
        // reads it as an option. A value may start with '-', as in --wav -x.wav.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw Usage_Error(argument + " needs a value");
            return arguments[++i];
        };
        // Any argument that is not an option is taken as the video. A lone "-" counts as a name,
        // not an option, and then fails the .mp4 test.
        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--null")
            options.discard = true;
        else if (argument == "--gentle")
            options.gentle = true;
        else if (argument == "--y4m")
            Set_Once(options.y4m, argument, value());
        else if (argument == "--wav")
            Set_Once(options.wav, argument, value());
        else if (argument == "--sheet")
            Set_Once(options.sheet, argument, value());
        else if (argument == "--hashes")
            Set_Once(options.hashes, argument, value());
        else if (argument == "--flashes")
            Set_Once(options.flashes, argument, value());
        else if (argument == "--still")
            options.stills.push_back(Still_At_Seconds(value()));
        else if (argument == "--still-at")
            options.stills.push_back(Still_At_Row(value()));
        else if (argument == "--still-dir")
            Set_Once(still_directory, argument, value());
        else if (argument == "--from") {
            // --from has no string that could show it is set, so this flag guards against a second
            // --from.
            if (options.from)
                throw Usage_Error("--from is given twice");
            options.from = true;
            Read_Order_Row(argument, value(), &options.from_order, &options.from_row);
        } else if (argument == "--data")
            Set_Once(data_directory, argument, value());
        else if (argument == "--frames")
            options.frames = uint64_t(Whole_Number(argument, value(), 1, 100000000));
        else if (argument == "--fps")
            options.frames_per_second = int(Whole_Number(argument, value(), 1, 1000));
        else if (argument == "--jobs")
            options.jobs = int(Whole_Number(argument, value(), 1, 256));
        else if (argument == "--scale")
            options.scale = int(Whole_Number(argument, value(), 1, 8));
        else if (argument.size() > 1 && argument[0] == '-')
            throw Usage_Error("unknown option " + argument + " (see --help)");
        else if (!options.mp4.empty())
            throw Usage_Error("one video at a time: " + options.mp4 + " and " + argument);
        else if (!Ends_With(argument, ".mp4"))
            throw Usage_Error("the video's name must end in .mp4 (for other formats, --y4m and --wav): " +
                              argument);
        else
            options.mp4 = argument;
    }
    // Help wins over the rest: outputs collected so far are returned without the checks below.
    // Errors met during the walk, such as an unknown option or a missing value, have already
    // thrown.
    if (options.help)
        return options;
    // Each directory is set only when given, so otherwise the defaults from Capture_Options stand:
    // "." for stills and "" for data.
    if (!still_directory.empty())
        options.still_directory = still_directory;
    if (!data_directory.empty())
        options.data_directory = data_directory;
    bool has_output = !options.mp4.empty() || !options.y4m.empty() || !options.wav.empty() ||
                      !options.sheet.empty() || !options.stills.empty() || !options.hashes.empty() ||
                      !options.flashes.empty();
    // --null and the outputs rule each other out, so exactly one of the two must be present.
    if (options.discard && has_output)
        throw Usage_Error("--null writes nothing, so it takes no outputs");
    if (!options.discard && !has_output)
        throw Usage_Error(
            "nothing to write: name a VIDEO.mp4, --y4m, --wav, --still, --sheet, --hashes, --flashes, or --null");
    // This check runs last, once still_directory is final, because stills are compared under it.
    Check_Distinct_Outputs(options);
    return options;
}
