#pragma once
// The screen page as the backends see it. The logic thread draws into it through the screen
// service; the window backend copies it out under the lock when `version` has moved on; the
// headless backend and tests read it directly.
#include <array>
#include <cstdint>
#include <mutex>

#include "platform/screen.h"

namespace mapedit {

inline constexpr int kPageWidth = 640;
inline constexpr int kPageHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

struct ScreenPage {
    std::mutex lock;
    std::uint64_t version = 0;  // bumped on every change; the window redraws when it moves
    ScreenMode mode = ScreenMode::Text;
    std::array<std::uint8_t, kPageWidth * kPageHeight> pixels{};  // colour indexes, row-major
    std::array<Rgb, 16> palette{};                                // displayed 8-bit levels
    std::array<char, kTextColumns * 30> text{};                   // last character in each cell, ' ' when blank
    int cursorRow = 1, cursorColumn = 1;
    bool cursorShown = false;
    int firstScanLine = 14, lastScanLine = 16;

    std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * kPageWidth + x)]; }
    char textAt(int row, int column) const { return text[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)]; }
    int heightInPixels() const { return mode == ScreenMode::Text ? 400 : 480; }
};

// The one page of the program.
ScreenPage& screenPage();

}  // namespace mapedit
