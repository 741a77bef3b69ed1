/*
 * Reads text rows and pixels back from the platform screen for panel checks, with 1-based columns
 * and rows and text cells 8 by 16 pixels.
 */
#include "tests/support/screen_reading.h"

#include <algorithm>

#include "platform/headless/headless.h"

namespace mapedit::testsupport {

std::string trimmedRow(int row, int column) {
    return trimEnd(screenRowText(row).substr(static_cast<std::size_t>(column - 1)));
}

std::string trimEnd(std::string text) {
    // For an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
    // is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string shownText(int row, int first, int last) {
    const std::string printed = screenRowText(row);
    std::string shown;
    for (int column = first; column <= last; ++column) {
        const int x = 8 * (column - 1), y = 16 * (row - 1);
        // A cell counts as blank only when all 128 of its pixels are colour 0.
        const bool blank = countPixels(0, x, y, x + 7, y + 15) == 8 * 16;
        const char c = printed[static_cast<std::size_t>(column - 1)];
        shown += blank ? ' ' : (c == ' ' ? '#' : c);
    }
    return shown;
}

// Text of 19 characters or more comes back unchanged.
std::string padded(const std::string& text) { return text + std::string(19 - std::min<std::size_t>(19, text.size()), ' '); }

std::vector<std::uint8_t> pagePixels() {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels.push_back(pixelAt(x, y));
    return pixels;
}

}  // namespace mapedit::testsupport
