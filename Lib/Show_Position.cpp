/*
 * Reads and writes ORDER:ROW positions and orders them, order first and then row, so At_Or_Past is
 * a plain lexicographic comparison.
 */
#include "Show_Position.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A whole number from low to high written out in full, or -1.
long Whole_Number(const std::string& text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end check rejects trailing text such as "12x"; strtol still lets leading spaces and a
    // sign through, so " +5" reads as 5.
    if (text.empty() || *end != '\0' || value < low || value > high)
        return -1;
    return value;
}

}

bool operator<(const Show_Position& a, const Show_Position& b) {
    return a.order != b.order ? a.order < b.order : a.row < b.row;
}

bool At_Or_Past(const Show_Position& at, const Show_Position& target) { return !(at < target); }

std::optional<Show_Position> Read_Show_Position(const std::string& text, std::string* why) {
    // Splits at the first colon, so "1:2:3" fails on its row text "2:3".
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        *why = " wants ORDER:ROW, for example 22:0, not \"" + text + "\"";
        return std::nullopt;
    }
    const std::string order_text = text.substr(0, colon), row_text = text.substr(colon + 1);
    const long order = Whole_Number(order_text, 0, Last_Order);
    if (order < 0) {
        *why = "'s order wants a whole number from 0 to " + std::to_string(Last_Order) + ", not \"" + order_text +
               "\"";
        return std::nullopt;
    }
    const long row = Whole_Number(row_text, 0, Rows_Per_Order - 1);
    if (row < 0) {
        *why = "'s row wants a whole number from 0 to " + std::to_string(Rows_Per_Order - 1) + ", not \"" +
               row_text + "\"";
        return std::nullopt;
    }
    return Show_Position{int(order), int(row)};
}

std::string Show_Position_Text(const Show_Position& position) {
    char text[32];
    // The row is padded to two digits: order 22, row 5 gives "22:05", which Read_Show_Position
    // reads back.
    std::snprintf(text, sizeof text, "%d:%02d", position.order, position.row);
    return text;
}
