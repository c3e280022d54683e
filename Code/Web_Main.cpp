// The start-up code of the show in a web browser: the page has put the data
// in the working directory; the page's query string is the command line
// (?nosound plays muted), and its address names where the show starts
// (#22:0); an address the show cannot reach starts it from the beginning, and
// the page says why. Failures and the end go to the page, which says what
// failed or offers a replay.

#include "Demo.h"
#include "Message_Pump.h"
#include "Music.h"
#include "Show_Position.h"
#include "Web_Backend.h"

#include <emscripten.h>

#include <exception>
#include <optional>
#include <string>

namespace {

EM_JS(int, Web_Command_Line, (char* text, int size), {
    stringToUTF8(Module.page.command_line, text, size);
    return 0;
});
EM_JS(int, Web_Start_Text, (char* text, int size), {
    stringToUTF8(Module.page.start_text, text, size);
    return 0;
});
EM_JS(void, Web_Say, (const char* text), { Module.page.say(UTF8ToString(text)); });
EM_JS(void, Web_Scenes, (const int* slots, int count, int rows_per_order),
      { Module.page.scenes(Array.from(HEAP32.subarray(slots >> 2, (slots >> 2) + count)), rows_per_order); });
EM_JS(void, Web_Ended, (int code, const char* failure), { Module.page.ended(code, UTF8ToString(failure)); });

int Next_Scene(int current_slot) {
    Music* music = Music::instance();
    return music ? Scene_Slot(music->position().m_order, current_slot) : current_slot;
}

// The scene of every order, for the page's seek bar.
void Tell_Scenes() {
    int slots[Closing_Order];
    int slot = 0;
    for (int order = 0; order < Closing_Order; ++order)
        slots[order] = slot = Scene_Slot(order, slot);
    Web_Scenes(slots, Closing_Order, Rows_Per_Order);
}

Show_Position Start_Position() {
    char text[64];
    Web_Start_Text(text, sizeof text);
    if (text[0] == '\0')
        return Show_Position{};
    std::string why;
    const std::optional<Show_Position> start = Read_Show_Position(text, &why);
    if (!start) {
        Web_Say(("The link" + why + ": the show plays from the beginning.").c_str());
        return Show_Position{};
    }
    return *start;
}

}

// For the page's seek bar and links: a position as the address names it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* Web_Position_Text(int order, int row) {
    static std::string text;
    text = Show_Position_Text(Show_Position{order, row});
    return text.c_str();
}

int main() {
    Platform::Web_Backend backend(Next_Scene);
    backend.start_at(Start_Position());
    Tell_Scenes();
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
