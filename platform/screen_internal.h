#pragma once
// What the other services need of the screen service beyond its public face: the error
// report covers and restores text rows, and the numeric input follows its echo across
// scrolls.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/page.h"

namespace mapedit::screen_detail {

struct TextState {
    int row = 1, column = 1;
    bool pending = false;  // a character stands in column 80 and the cursor waits there
    int foreground = 15, background = 0;
    bool cursorShown = false;
    int firstScanLine = 14, lastScanLine = 16;
};

struct SavedRow {
    int row = 0;
    std::vector<std::uint8_t> pixels;
    std::array<char, kTextColumns> text{};
};

TextState textState();
void restoreTextState(const TextState& state);
SavedRow saveRow(int row);
void restoreRow(const SavedRow& saved);
// How many times the text has scrolled since the program started.
std::uint64_t scrollCount();
// Back to the text screen as the program starts, cursor hidden.
void resetScreen();

}  // namespace mapedit::screen_detail
