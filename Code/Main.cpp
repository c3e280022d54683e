// The start-up code: chooses the platform, reads the player's own options,
// hands WinMain the rest of the command line, turns every failure into one
// line, and starts the show afresh where a key asked for a jump.

#include "Data_Folder.h"
#include "Demo.h"
#include "Flash_Warning.h"
#include "Held_Picture.h"
#include "Message_Pump.h"
#include "Show_Position.h"
#include "Throw_Assertion.h"
#include "Vector_Path.h"
#include "Sdl_Backend.h"
#include "Standard_Streams.h"
#include "Watch_Backend.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/prctl.h>

namespace {

const char* const Usage =
    "Usage: zizo [--data DIR] [--from ORDER:ROW] [--gentle] [--overlay] [-nosound]\n"
    "\n"
    "Plays the show full-screen (ZIZO_WINDOWED=1: in a window).\n"
    "\n"
    "Photosensitivity warning: the show flashes fast and hard over the whole screen\n"
    "(white flashes on the beat, light that jumps from bright to dark, a band of the\n"
    "picture inverted at random) in the tunnel and through most of the warped picture.\n"
    "The warning is shown over the first picture until a key is pressed. The gentle\n"
    "mode (--gentle, or G at any time) calms the picture wherever it would flash more\n"
    "than once a second; in the browser, add #gentle to the page's address.\n"
    "\n"
    "  --data DIR        play the data in DIR (tekno.xm, texture/ and tekstit/, as\n"
    "                    zizo-data makes them); without it, the working directory when\n"
    "                    it holds tekno.xm, else the installed data\n"
    "  --from ORDER:ROW  start at the first frame drawn while that row plays, exactly\n"
    "                    as playing from the start shows it (orders 0 to 35, rows 0 to 63)\n"
    "  --gentle          the gentle mode: regions of the picture flash at most once a\n"
    "                    second; the rest of the show is shown as it is\n"
    "  --overlay         start with the information overlay shown\n"
    "  -nosound          no sound (any other word starting with '-' does the same)\n"
    "\n"
    "ZIZO_SIMD=plain, sse2, avx2 or avx512 draws with that vector path (default: the\n"
    "widest the processor has); every path gives the same frames.\n"
    "\n"
    "Keys:\n"
    "  Space        pause and resume\n"
    "  Right, Left  one order on, one order back (from where a fast-forward is going)\n"
    "  Home         back to the start\n"
    "  G            the gentle mode on or off (during the warning: start in it)\n"
    "  F1           overlay: the row playing and the row the scenes read, the scene,\n"
    "               frames a second, frame time (processor time of update and render +\n"
    "               present), how far the sound leads the picture, processor load\n"
    "  Alt+Enter    full-screen or window\n"
    "  Escape       end\n";

struct Watch_Options {
    std::string data; // "" when not named
    Show_Position from;
    bool overlay = false;
    bool gentle = false;
    bool help = false;
    std::vector<std::string> rest; // for WinMain
};

bool Read_Options(int argc, char** argv, Watch_Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (argument == "--data") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zizo: --data wants a directory\n");
                return false;
            }
            options->data = argv[++i];
        } else if (argument == "--overlay") {
            options->overlay = true;
        } else if (argument == "--gentle") {
            options->gentle = true;
        } else if (argument == "--from") {
            std::string why = " wants ORDER:ROW, for example 22:0";
            const std::optional<Show_Position> from = i + 1 < argc ? Read_Show_Position(argv[i + 1], &why) : std::nullopt;
            if (!from) {
                std::fprintf(stderr, "zizo: --from%s\n", why.c_str());
                return false;
            }
            options->from = *from;
            ++i;
        } else {
            options->rest.push_back(argument);
        }
    }
    return true;
}

// The picture the last player showed, which this one keeps on screen while
// it fast-forwards, comes in a memory file named in the environment.
const char* const Picture_Variable = "ZIZO_PICTURE_FD";

std::optional<Platform::Held_Picture> Picture_Handed_Over() {
    const char* named = std::getenv(Picture_Variable);
    if (!named)
        return std::nullopt;
    const int descriptor = std::atoi(named);
    unsetenv(Picture_Variable);
    if (descriptor <= 2)
        return std::nullopt;
    std::optional<Platform::Held_Picture> picture = Platform::Picture_From_Memory_File(descriptor);
    ::close(descriptor);
    return picture;
}

// The scenes keep state for the life of the process, so a jump is a new
// process: the same program, with the same options, from the new place. It
// starts inside the data folder, so it finds the data there.
void Start_Again(char** argv, const Watch_Options& options, Show_Position from, bool overlay, bool gentle,
                 const Platform::Held_Picture& picture) {
    const int descriptor = picture.bytes.empty() ? -1 : Platform::Picture_To_Memory_File(picture);
    if (descriptor >= 0)
        setenv(Picture_Variable, std::to_string(descriptor).c_str(), 1);
    std::vector<std::string> arguments{argv[0], "--from", Show_Position_Text(from)};
    if (overlay)
        arguments.push_back("--overlay");
    if (gentle)
        arguments.push_back("--gentle");
    arguments.insert(arguments.end(), options.rest.begin(), options.rest.end());
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv("/proc/self/exe", pointers.data());
    std::perror("zizo: cannot start again");
}

}

int main(int argc, char** argv) {
    Platform::Open_Closed_Standard_Streams();
    // A start again runs /proc/self/exe, which would name the process "exe";
    // it keeps the name it was started with.
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    if (!name.empty())
        ::prctl(PR_SET_NAME, name.c_str());
    Watch_Options options;
    if (!Read_Options(argc, argv, &options))
        return 2;
    if (options.help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // The data comes first: without it there is nothing to show, and saying
    // where it was looked for helps more than any later failure would.
    try {
        std::filesystem::current_path(Find_Data_Folder(options.data, Installed_Data_Folder));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zizo: %s\n", failure.what());
        return 1;
    }
    std::fputs(Platform::Flash_Warning_Text, stderr);
    try {
        Chosen_Vector_Path();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zizo: %s\n", failure.what());
        return 2;
    }
    // The live show draws on this thread alone (no bands): a frame's update
    // and render take well under a millisecond of the 16.7 it has, so more
    // threads would only wake other cores sixty times a second for nothing.
    std::unique_ptr<Platform::Sdl_Backend> backend;
    try {
        backend = std::make_unique<Platform::Sdl_Backend>();
    } catch (const std::exception& failure) {
        std::fprintf(stderr,
                     "zizo: no display could be opened (%s); zizo-capture renders the show without one\n",
                     failure.what());
        return 1;
    }
    // Only Escape ends the show once the module has ended; the viewer is told why.
    backend->sound().on_module_end = [](int order, int row) {
        std::fprintf(stderr,
                     "zizo: the module ended at order %d, row %d, before order 36, where the show ends: "
                     "press Escape to end it\n",
                     order, row);
    };
    backend->sound().on_output_change = [](bool lost) {
        std::fputs(lost ? "zizo: the sound output was lost; the show goes on silently until an output appears\n"
                        : "zizo: the sound output is back\n",
                   stderr);
    };
    Platform::Watch_Backend watch(*backend, options.from, Scene_Slot, stderr);
    watch.show_overlay(options.overlay);
    watch.set_gentle(options.gentle);
    watch.warn_before_show();
    if (std::optional<Platform::Held_Picture> picture = Picture_Handed_Over())
        watch.hold_picture(std::move(*picture));
    Platform::Use_Backend(&watch);

    std::string command_line;
    for (const std::string& argument : options.rest) {
        if (!command_line.empty())
            command_line += ' ';
        command_line += argument;
    }
    int code = 1;
    try {
        code = WinMain(nullptr, nullptr, command_line.c_str(), 1);
    } catch (const QEV_Lib::Assertion_Failure& failure) {
        // A failed check with a message says what the viewer can do; the
        // expression checked means nothing to them.
        std::fprintf(stderr, "zizo: %s\n", failure.m_message.empty() ? failure.what() : failure.m_message.c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zizo: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "zizo: stopped by an unknown failure\n");
    }
    Platform::Use_Backend(nullptr);
    std::optional<Show_Position> jump = watch.jump();
    bool overlay = watch.overlay_shown();
    bool gentle = watch.gentle();
    if (jump && code == 0) {
        backend.reset();
        Start_Again(argv, options, *jump, overlay, gentle, watch.last_picture());
        return 1;
    }
    return code;
}
