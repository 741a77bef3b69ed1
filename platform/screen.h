#pragma once
// Screen service: one page of 640x480 colour indexes (0..15) with a 16-entry palette, a text
// cursor over a grid of 8x16 cells, and a copy of the character last printed in each cell so
// that tests can read the screen as text.
#include <cstdint>
#include <span>
#include <string_view>

namespace mapedit {

enum class ScreenMode {
    Text,      // 80 columns by 25 rows (640x400 pixels); the screen in force at start
    Graphics,  // 640x480, 16 colours, 80 columns by 30 rows of 8x16 cells
};

enum class LineStyle { Line, Box, FilledBox };
enum class BlitMode { Replace, Or };

inline constexpr bool kEndLine = true;

// Every change of mode clears the screen, restores the default palette, sets the text
// colours to 15 on 0 and puts the cursor at row 1, column 1.
void selectScreenMode(ScreenMode mode);
ScreenMode currentScreenMode();
int screenRows();  // 25 or 30

// Clears the whole screen to the background colour and puts the cursor at row 1, column 1.
void clearScreen();

// Rows and columns are 1-based. The second form also shows or hides the cursor and sets the
// scan lines it covers in its cell.
void positionCursor(int row, int column);
void positionCursor(int row, int column, bool cursorShown, int firstScanLine = 14, int lastScanLine = 16);
int cursorRow();
int cursorColumn();

// One item, opaque cells in the text colours. An item that does not fit in the rest of the
// row starts at column 1 of the next; a character put into column 80 leaves the cursor
// pending there, so the screen scrolls only when more text or a line end follows on the
// last row.
void printText(std::string_view item, bool endLine = false);
void setTextColor(int foreground, int background);

// colour = red + 256 * green + 65536 * blue, each a 6-bit level 0..63.
void setPaletteEntry(int entry, long colour);

// Corners in any order; everything is clipped to the page.
void drawLine(int x1, int y1, int x2, int y2, int colour, LineStyle style = LineStyle::Line);
void plotPixel(int x, int y, int colour);

// A planar picture held in 16-bit elements: width, height, then per row four bit planes of
// (width + 7) / 8 bytes, bytes taken low byte first from the elements. `picture` runs from
// the picture's first element to the end of the array that holds it; a picture that claims
// more bytes than that is refused (error 5), one that runs off the page is clipped.
void blitImage(int x, int y, std::span<const std::int16_t> picture, BlitMode mode = BlitMode::Replace);

}  // namespace mapedit
