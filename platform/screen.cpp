/*
 * Draws text and graphics into the single ScreenPage. Every public call takes the page's lock,
 * changes pixels, text or cursor, and bumps the version so the window redraws. The colours, the
 * pending-wrap flag and the scroll count live in a file-local TextService that only the logic
 * thread touches. Text goes through the font into 8x16 cells, and the page scrolls up a row when
 * the cursor passes the bottom. Lines, boxes, pixels and planar images are clipped to the page.
 * The screen_detail functions save and restore the cursor state and single rows.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/page.h"
#include "platform/screen_internal.h"

namespace mapedit {

namespace {

// Put on the page by the first call to screenPage and again by every selectScreenMode.
constexpr std::array<Rgb, 16> kDefaultPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The service's own state; only the logic thread touches it, so it needs no lock. What the
// window must see (pixels, text, cursor) lives in the page.
struct TextService {
    // Set once a character lands in column 80: the cursor stays on that cell, and the new line is
    // taken only when another character or an endLine follows, so filling the last column of the
    // last row does not scroll at once.
    bool pending = false;
    int foreground = 15;
    int background = 0;
    // Counts calls to scrollLocked; scrollCount reports it.
    std::uint64_t scrolls = 0;
};
TextService service;

// Coordinates come as int, so a product of two spans needs more than 64 bits.
__extension__ typedef __int128 Wide;

bool validColour(int colour) { return colour >= 0 && colour <= 15; }

// 25 rows of 16 pixel lines give the 400 lines that heightInPixels gives for text mode; other
// modes have 30 rows, filling all 480.
int rowsOf(ScreenMode mode) { return mode == ScreenMode::Text ? 25 : 30; }

void markChanged(ScreenPage& page) { ++page.version; }

// Fills an inclusive rectangle after clipping it to the page. For example, x1 = -5 and x2 = 3 fill
// columns 0..3. A rectangle wholly off the page, or one with y1 > y2, changes nothing.
void fillPixels(ScreenPage& page, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kPageWidth - 1);
    y2 = std::min(y2, page.heightInPixels() - 1);
    for (int y = y1; y <= y2; ++y) {
        // After clipping, x1 > x2 means the rectangle lies entirely left or right of the page.
        if (x1 > x2) break;
        std::uint8_t* row = &page.pixels[static_cast<std::size_t>(y * kPageWidth)];
        std::fill(row + x1, row + x2 + 1, colour);
    }
}

void putPixel(ScreenPage& page, int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= kPageWidth || y < 0 || y >= page.heightInPixels()) return;
    page.pixels[static_cast<std::size_t>(y * kPageWidth + x)] = colour;
}

// The fill uses the current background, so a clear after setTextColor paints the whole page in
// that colour. The caller holds the lock and bumps the version.
void clearLocked(ScreenPage& page) {
    page.pixels.fill(static_cast<std::uint8_t>(service.background));
    page.text.fill(' ');
    page.cursorRow = 1;
    page.cursorColumn = 1;
    service.pending = false;
}

// Each glyph line is one byte whose high bit is the leftmost pixel; a line of 0x81, for example,
// sets pixels 0 and 7 of that line to the foreground. The cell is not range-checked, so row and
// column must already lie on the page, as the cursor always does.
void drawCell(ScreenPage& page, int row, int column, unsigned char code) {
    page.text[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)] = static_cast<char>(code);
    auto glyph = fontGlyph(code);
    auto fg = static_cast<std::uint8_t>(service.foreground);
    auto bg = static_cast<std::uint8_t>(service.background);
    int x0 = (column - 1) * kCellWidth;
    int y0 = (row - 1) * kCellHeight;
    for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
        std::uint8_t* out = &page.pixels[static_cast<std::size_t>((y0 + line) * kPageWidth + x0)];
        for (int bit = 0; bit < kCellWidth; ++bit) out[bit] = (bits & (0x80 >> bit)) ? fg : bg;
    }
}

// Moves rows 2..last up by one row of pixels and of text, then blanks the last row in the
// background colour. In text mode only the first 400 pixel lines move.
void scrollLocked(ScreenPage& page) {
    int rows = rowsOf(page.mode);
    std::size_t rowPixels = static_cast<std::size_t>(kCellHeight * kPageWidth);
    std::memmove(page.pixels.data(), page.pixels.data() + rowPixels, rowPixels * static_cast<std::size_t>(rows - 1));
    std::fill_n(page.pixels.data() + rowPixels * static_cast<std::size_t>(rows - 1), rowPixels,
                static_cast<std::uint8_t>(service.background));
    std::memmove(page.text.data(), page.text.data() + kTextColumns, static_cast<std::size_t>(kTextColumns * (rows - 1)));
    std::fill_n(page.text.data() + kTextColumns * (rows - 1), kTextColumns, ' ');
    ++service.scrolls;
}

void newLineLocked(ScreenPage& page) {
    service.pending = false;
    page.cursorColumn = 1;
    // At or past the last row the cursor is held on the last row and the page scrolls instead.
    if (page.cursorRow >= rowsOf(page.mode)) {
        page.cursorRow = rowsOf(page.mode);
        scrollLocked(page);
    } else {
        ++page.cursorRow;
    }
}

// One pixel of a line from (x1, y1) towards (x2, y2), taken step by step along the longer
// axis; the shorter axis is rounded from an exact fraction, so a clipped line keeps the
// pixels it would have had on a larger page. The walk always starts from the end nearer the
// page's top left along the longer axis, so that the halfway pixels round the same way
// whichever corner the caller names first.
void drawClippedLine(ScreenPage& page, long long x1, long long y1, long long x2, long long y2, std::uint8_t colour) {
    // Ties (|dx| == |dy|) count as x-major.
    bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    // After this swap the major delta is never negative, so the walk always runs towards larger
    // major coordinates.
    if (xMajor ? x2 < x1 : y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    long long dx = x2 - x1, dy = y2 - y1;
    long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    // Both ends are the same point: a single pixel.
    if (steps == 0) {
        putPixel(page, static_cast<int>(x1), static_cast<int>(y1), colour);
        return;
    }
    long long majorStart = xMajor ? x1 : y1;
    long long majorDir = (xMajor ? dx : dy) >= 0 ? 1 : -1;
    long long minorStart = xMajor ? y1 : x1;
    long long minorDelta = xMajor ? dy : dx;
    long long minorDir = minorDelta >= 0 ? 1 : -1;
    long long minorSpan = std::llabs(minorDelta);
    long long majorLimit = xMajor ? kPageWidth - 1 : page.heightInPixels() - 1;
    // Only the steps whose major coordinate lies on the page are walked.
    long long first = 0, last = steps;
    // Clips the walk to the steps whose major coordinate falls within 0..majorLimit. For example,
    // majorStart = -10 gives first = 10, so the walk starts at coordinate 0.
    if (majorDir > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorLimit - majorStart);
    } else {
        first = std::max(first, majorStart - majorLimit);
        last = std::min(last, majorStart);
    }
    for (long long i = first; i <= last; ++i) {
        long long major = majorStart + majorDir * i;
        // Rounds i * minorSpan / steps to the nearest integer, halves upward, as (2*i*span +
        // steps) / (2*steps). For example, with steps 4 and span 1, i = 1 gives 6/8 = 0 and i = 2
        // gives 10/8 = 1. The 128-bit product cannot overflow even for spans near the full int
        // range.
        long long minor = minorStart + minorDir * static_cast<long long>((Wide{2} * i * minorSpan + steps) / (Wide{2} * steps));
        long long x = xMajor ? major : minor;
        long long y = xMajor ? minor : major;
        // Only the major axis was clipped, so the minor coordinate is checked here.
        if (x >= 0 && x < kPageWidth && y >= 0 && y < page.heightInPixels())
            putPixel(page, static_cast<int>(x), static_cast<int>(y), colour);
    }
}

}  // namespace

// The local statics are initialised once, even if several threads call this first; the lambda sets
// the palette and blanks the text cells before any caller sees the page.
ScreenPage& screenPage() {
    static ScreenPage page;
    static const bool started = [] {
        page.palette = kDefaultPalette;
        page.text.fill(' ');
        return true;
    }();
    (void)started;
    return page;
}

// Resets the palette and colours, clears the page and homes the cursor. The cursor's visibility
// and scan lines are left unchanged.
void selectScreenMode(ScreenMode mode) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    page.mode = mode;
    page.palette = kDefaultPalette;
    service.foreground = 15;
    service.background = 0;
    clearLocked(page);
    markChanged(page);
}

ScreenMode currentScreenMode() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return page.mode;
}

int screenRows() { return rowsOf(currentScreenMode()); }

void clearScreen() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    clearLocked(page);
    markChanged(page);
}

void positionCursor(int row, int column) {
    ScreenPage& page = screenPage();
    {
        std::lock_guard guard(page.lock);
        // An out-of-range position changes nothing; the error is reported only after the lock has
        // been released.
        if (row >= 1 && row <= rowsOf(page.mode) && column >= 1 && column <= kTextColumns) {
            page.cursorRow = row;
            page.cursorColumn = column;
            // Clearing the pending wrap makes the next character go into the named cell instead of
            // first moving to a new line.
            service.pending = false;
            markChanged(page);
            return;
        }
    }
    reportRuntimeError(RuntimeError::IllegalFunctionCall);
}

void positionCursor(int row, int column, bool cursorShown, int firstScanLine, int lastScanLine) {
    ScreenPage& page = screenPage();
    // Scan lines must each lie in 0..31; they need no lock, so they are checked before it is
    // taken.
    bool valid = firstScanLine >= 0 && firstScanLine <= 31 && lastScanLine >= 0 && lastScanLine <= 31;
    {
        std::lock_guard guard(page.lock);
        valid = valid && row >= 1 && row <= rowsOf(page.mode) && column >= 1 && column <= kTextColumns;
        if (valid) {
            page.cursorRow = row;
            page.cursorColumn = column;
            page.cursorShown = cursorShown;
            page.firstScanLine = firstScanLine;
            page.lastScanLine = lastScanLine;
            service.pending = false;
            markChanged(page);
            return;
        }
    }
    reportRuntimeError(RuntimeError::IllegalFunctionCall);
}

int cursorRow() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return page.cursorRow;
}

int cursorColumn() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return page.cursorColumn;
}

// An item that does not fit in the rest of the row starts on a new row, unless the cursor is
// already at a row's start; a longer item then wraps character by character. For example, at
// column 75 a 10-character item has room 6, so it begins on the next row at columns 1..10. A
// pending wrap leaves room 0.
void printText(std::string_view item, bool endLine) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    auto length = static_cast<long long>(item.size());
    if (length > 0) {
        long long room = service.pending ? 0 : kTextColumns - page.cursorColumn + 1;
        bool atRowStart = page.cursorColumn == 1 && !service.pending;
        if (length > room && !atRowStart) newLineLocked(page);
        for (char c : item) {
            if (service.pending) newLineLocked(page);
            drawCell(page, page.cursorRow, page.cursorColumn, static_cast<unsigned char>(c));
            if (page.cursorColumn == kTextColumns)
                service.pending = true;
            else
                ++page.cursorColumn;
        }
    }
    // The version is bumped even for an empty item without endLine.
    if (endLine) newLineLocked(page);
    markChanged(page);
}

// Only later drawing uses the new colours; pixels already on the page keep theirs. No lock is
// needed because only the logic thread reads these fields.
void setTextColor(int foreground, int background) {
    if (!validColour(foreground) || !validColour(background)) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    service.foreground = foreground;
    service.background = background;
}

// `colour` holds red in its low byte, green in the next and blue in the third, each 0..63. Each
// level is scaled by 256/63 and capped at 255, so 63 shows as 255 and 32 as 130.
void setPaletteEntry(int entry, long colour) {
    long red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    if (entry < 0 || entry > 15 || colour < 0 || colour > 0x3F3F3F || red > 63 || green > 63 || blue > 63) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    auto shown = [](long level) { return static_cast<std::uint8_t>(std::min(255L, level * 256 / 63)); };
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    page.palette[static_cast<std::size_t>(entry)] = Rgb{shown(red), shown(green), shown(blue)};
    markChanged(page);
}

void drawLine(int x1, int y1, int x2, int y2, int colour, LineStyle style) {
    if (!validColour(colour)) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    auto c = static_cast<std::uint8_t>(colour);
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // The corners are put in order so that either corner may come first for a box. A plain line
    // keeps the given order, because drawClippedLine orders its ends itself.
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    switch (style) {
        case LineStyle::Line:
            drawClippedLine(page, x1, y1, x2, y2, c);
            break;
        case LineStyle::Box:
            fillPixels(page, left, top, right, top, c);
            fillPixels(page, left, bottom, right, bottom, c);
            fillPixels(page, left, top, left, bottom, c);
            fillPixels(page, right, top, right, bottom, c);
            break;
        case LineStyle::FilledBox:
            fillPixels(page, left, top, right, bottom, c);
            break;
    }
    markChanged(page);
}

void plotPixel(int x, int y, int colour) {
    if (!validColour(colour)) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    putPixel(page, x, y, static_cast<std::uint8_t>(colour));
    markChanged(page);
}

// picture[0] is the width and picture[1] the height in pixels. Each following row holds four
// planes of rowBytes bytes, with planes 0..3 adding 1, 2, 4 and 8 to a pixel's colour. Bytes are
// taken from each 16-bit element low byte first. For example, width 10 gives rowBytes 2 and 8
// bytes a row, so height 3 needs 24 bytes, that is, 12 elements after the two sizes.
void blitImage(int x, int y, std::span<const std::int16_t> picture, BlitMode mode) {
    if (picture.size() < 2 || picture[0] < 0 || picture[1] < 0) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    long long width = picture[0], height = picture[1];
    if (width == 0 || height == 0) return;
    long long rowBytes = (width + 7) / 8;
    long long needed = height * 4 * rowBytes;
    long long available = 2 * static_cast<long long>(picture.size() - 2);
    if (needed > available) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    auto byteAt = [&](long long k) {
        auto element = static_cast<std::uint16_t>(picture[static_cast<std::size_t>(2 + k / 2)]);
        return static_cast<std::uint8_t>(k % 2 == 0 ? element & 0xFF : element >> 8);
    };
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    int pageHeight = page.heightInPixels();
    for (long long row = 0; row < height; ++row) {
        long long py = y + row;
        if (py < 0 || py >= pageHeight) continue;
        long long rowStart = row * 4 * rowBytes;
        std::uint8_t* out = &page.pixels[static_cast<std::size_t>(py * kPageWidth)];
        // Columns off the page are skipped a byte (eight pixels) at a time.
        long long firstByte = std::max(0LL, -static_cast<long long>(x) / 8 - 1);
        long long lastByte = std::min(rowBytes - 1, (kPageWidth - 1 - static_cast<long long>(x)) / 8 + 1);
        for (long long b = firstByte; b <= lastByte; ++b) {
            std::uint8_t planes[4];
            for (int plane = 0; plane < 4; ++plane) planes[plane] = byteAt(rowStart + plane * rowBytes + b);
            for (int bit = 0; bit < 8; ++bit) {
                long long column = b * 8 + bit;
                long long px = x + column;
                if (column >= width || px < 0 || px >= kPageWidth) continue;
                int mask = 0x80 >> bit;
                auto value = static_cast<std::uint8_t>(((planes[0] & mask) ? 1 : 0) | ((planes[1] & mask) ? 2 : 0) |
                                                       ((planes[2] & mask) ? 4 : 0) | ((planes[3] & mask) ? 8 : 0));
                // Or mode merges colour indexes bitwise with what is on the page; otherwise the
                // pixel is replaced, even by 0.
                out[px] = mode == BlitMode::Or ? static_cast<std::uint8_t>(out[px] | value) : value;
            }
        }
    }
    markChanged(page);
}

namespace screen_detail {

// Takes a snapshot of the cursor and the colours, so a caller can draw elsewhere and put them back
// with restoreTextState.
TextState textState() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return TextState{page.cursorRow, page.cursorColumn, service.pending, service.foreground, service.background,
                     page.cursorShown, page.firstScanLine, page.lastScanLine};
}

void restoreTextState(const TextState& state) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // Clamped because the mode, and with it the number of rows, may have changed since the
    // snapshot was taken.
    page.cursorRow = std::clamp(state.row, 1, rowsOf(page.mode));
    page.cursorColumn = std::clamp(state.column, 1, kTextColumns);
    service.pending = state.pending;
    service.foreground = state.foreground;
    service.background = state.background;
    page.cursorShown = state.cursorShown;
    page.firstScanLine = state.firstScanLine;
    page.lastScanLine = state.lastScanLine;
    markChanged(page);
}

// The row is clamped to the current mode; its 16 pixel lines and 80 text cells are copied out.
SavedRow saveRow(int row) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    SavedRow saved;
    saved.row = std::clamp(row, 1, rowsOf(page.mode));
    auto first = page.pixels.begin() + (saved.row - 1) * kCellHeight * kPageWidth;
    saved.pixels.assign(first, first + kCellHeight * kPageWidth);
    std::copy_n(page.text.begin() + (saved.row - 1) * kTextColumns, kTextColumns, saved.text.begin());
    return saved;
}

void restoreRow(const SavedRow& saved) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // A row outside the current mode, or a pixel buffer of the wrong size such as a default
    // SavedRow, is ignored.
    if (saved.row < 1 || saved.row > rowsOf(page.mode) || saved.pixels.size() != kCellHeight * kPageWidth) return;
    std::copy(saved.pixels.begin(), saved.pixels.end(), page.pixels.begin() + (saved.row - 1) * kCellHeight * kPageWidth);
    std::copy(saved.text.begin(), saved.text.end(), page.text.begin() + (saved.row - 1) * kTextColumns);
    markChanged(page);
}

// Read without the lock, since only the logic thread changes the count.
std::uint64_t scrollCount() { return service.scrolls; }

// selectScreenMode releases the lock before it is taken again here, so the window may briefly draw
// the page with the cursor settings not yet reset. The values 14..16 match the ones ScreenPage
// starts with.
void resetScreen() {
    selectScreenMode(ScreenMode::Text);
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    page.cursorShown = false;
    page.firstScanLine = 14;
    page.lastScanLine = 16;
    markChanged(page);
}

}  // namespace screen_detail

}  // namespace mapedit
