#pragma once

// Where the show is: an order of its module and a row of that order's
// pattern, as the player, the capture and the web page name it (ORDER:ROW).

#include <optional>
#include <string>

struct Show_Position {
    int order = 0;
    int row = 0;
};

constexpr int Rows_Per_Order = 64;
// The show ends as this order begins, so the last one shown is the one before.
constexpr int Closing_Order = 36;
constexpr int Last_Order = Closing_Order - 1;

bool operator<(const Show_Position& a, const Show_Position& b);

// Whether the show, playing at, has reached target or gone past it.
bool At_Or_Past(const Show_Position& at, const Show_Position& target);

// "ORDER:ROW", order 0 to Last_Order and row 0 to 63. Otherwise nothing, and
// why says what is wrong, to follow the name of what gave the text:
// " wants ORDER:ROW, ..." or "'s order wants ...".
std::optional<Show_Position> Read_Show_Position(const std::string& text, std::string* why);

// ORDER:ROW with the row in two digits, as 22:05.
std::string Show_Position_Text(const Show_Position& position);
