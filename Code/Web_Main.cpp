// The start-up code of the show in a web browser: the page has put the data
// in the working directory; the page's query string is the command line
// (?nosound plays muted). Failures and the end go to the page, which says
// what failed or offers a replay.

#include "Demo.h"
#include "Message_Pump.h"
#include "Music.h"
#include "Web_Backend.h"

#include <emscripten.h>

#include <exception>
#include <string>

namespace {

EM_JS(int, Web_Command_Line, (char* text, int size), {
    stringToUTF8(Module.page.command_line, text, size);
    return 0;
});
EM_JS(void, Web_Ended, (int code, const char* failure), { Module.page.ended(code, UTF8ToString(failure)); });

int Next_Scene(int current_slot) {
    Music* music = Music::instance();
    return music ? Scene_Slot(music->position().m_order, current_slot) : current_slot;
}

}

int main() {
    Platform::Web_Backend backend(Next_Scene);
    Platform::Use_Backend(&backend);
    char command_line[64];
    Web_Command_Line(command_line, sizeof command_line);
    int code = 1;
    std::string failure;
    try {
        code = WinMain(nullptr, nullptr, command_line, 1);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "stopped by an unknown failure";
    }
    Platform::Use_Backend(nullptr);
    Web_Ended(code, failure.c_str());
    return code;
}
