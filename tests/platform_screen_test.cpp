// The screen service: text placement, wrapping and scrolling, modes and palette, lines and
// planar pictures.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/font.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"

namespace mapedit {
namespace {

using testsupport::trimEnd;

// Each test starts from the state that resetHeadlessPlatform gives and then switches to graphics
// mode. The tests below rely on that mode's 30 rows of 80 cells, each cell 8 by 16 pixels on a 640
// by 480 page.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless = &resetHeadlessPlatform();
        selectScreenMode(ScreenMode::Graphics);
    }
    // The next error report is answered with Continue.
    void continueAfterError() { headless->key("Y"); }

    // The backend returned by the reset. Its scripted keys answer the error reports that bad
    // arguments raise.
    HeadlessBackend* headless = nullptr;
};

// ---- Text ------------------------------------------------------------------------------------

struct Item {
    std::string text;
    // Whether printText is given a line end after the text, through its second argument.
    bool endLine;
};

// One printing scenario. Only the rows listed in wantRows are compared; the others may hold
// anything.
struct PrintCase {
    const char* name;
    // Rows and columns count from 1.
    int row, column;  // where the cursor starts
    std::vector<Item> items;
    int wantRow, wantColumn;
    std::vector<std::pair<int, std::string>> wantRows;  // row, its whole text with blanks trimmed at the end
};

TEST_F(ScreenTest, PrintTextPlacesWrapsAndLeavesTheCursor) {
    // Exactly one row's worth, so it fills a row and leaves the cursor pending in column 80
    // instead of moving it down.
    const std::string eighty(80, 'x');
    // 85 characters. From column 10 only 71 columns remain, so the item starts on the next row: 80
    // y's fill row 4, the z's take row 5 columns 1 to 5, and the cursor ends at row 5, column 6.
    const std::string eightyFive = std::string(80, 'y') + "zzzzz";
    const std::vector<PrintCase> cases = {
        {"fits exactly in the rest of the row", 1, 75, {{"abcdef", false}}, 1, 80, {{1, std::string(74, ' ') + "abcdef"}, {2, ""}}},
        {"one too long starts the next row", 1, 76, {{"abcdef", false}}, 2, 7, {{1, ""}, {2, "abcdef"}}},
        {"longer than a row, from column 1", 3, 1, {{eightyFive, false}}, 4, 6, {{3, std::string(80, 'y')}, {4, "zzzzz"}}},
        {"longer than a row, from mid-row", 3, 10, {{eightyFive, false}}, 5, 6, {{3, ""}, {4, std::string(80, 'y')}, {5, "zzzzz"}}},
        {"a character after column 80 goes on below", 1, 80, {{"x", false}, {"y", false}}, 2, 2, {{1, std::string(79, ' ') + "x"}, {2, "y"}}},
        {"80 characters and a line end make one line", 1, 1, {{eighty, true}, {"next", false}}, 2, 5, {{1, eighty}, {2, "next"}}},
        {"a line end alone while pending", 1, 1, {{eighty, false}, {"", true}}, 2, 1, {{1, eighty}, {2, ""}}},
        {"an empty item leaves the cursor pending", 1, 1, {{eighty, false}, {"", false}}, 1, 80, {{1, eighty}, {2, ""}}},
        {"items follow one another", 7, 1, {{"Page", false}, {"? ", false}, {"12", true}}, 8, 1, {{7, "Page? 12"}}},
        // On the last row an item that does not fit starts a new row by scrolling the screen up.
        {"one too long on the last row scrolls", 29, 1, {{"above", true}, {"last", false}, {std::string(77, 'q'), false}},
         30, 78, {{28, "above"}, {29, "last"}, {30, std::string(77, 'q')}}},
        {"longer than a row on the last row scrolls twice", 30, 1, {{"abc", false}, {eightyFive, false}},
         30, 6, {{28, "abc"}, {29, std::string(80, 'y')}, {30, "zzzzz"}}},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Blanks every row and homes the cursor, so anything the previous case printed cannot show
        // up in this case's rows.
        clearScreen();
        positionCursor(c.row, c.column);
        for (const Item& item : c.items) printText(item.text, item.endLine);
        EXPECT_EQ(cursorRow(), c.wantRow);
        EXPECT_EQ(cursorColumn(), c.wantColumn);
        // Trailing blanks are trimmed, so an expected "" means the row is blank.
        for (const auto& [row, text] : c.wantRows) EXPECT_EQ(trimEnd(screenRowText(row)), text) << "row " << row;
    }
}

// The whole page is first filled with colour 9. Every pixel of the character cell must then be 14
// or 1, with none left at 9. The cell at row 2, column 3 starts at x = (3-1)*8 = 16 and y =
// (2-1)*16 = 16.
TEST_F(ScreenTest, CellsAreDrawnOpaqueInTheTextColours) {
    drawLine(0, 0, 639, 479, 9, LineStyle::FilledBox);
    setTextColor(14, 1);
    positionCursor(2, 3);
    printText("A");
    auto glyph = fontGlyph('A');
    int mismatches = 0;
    for (int line = 0; line < 16; ++line)
        for (int bit = 0; bit < 8; ++bit) {
            // Loop bit 0 is the leftmost pixel, which is the glyph byte's high bit.
            int want = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) ? 14 : 1;
            if (pixelAt(16 + bit, 16 + line) != want) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    // The neighbouring cells are not touched.
    EXPECT_EQ(pixelAt(15, 16), 9);
    EXPECT_EQ(pixelAt(24, 16), 9);
    EXPECT_EQ(screenPage().textAt(2, 3), 'A');
}

TEST_F(ScreenTest, ColumnEightyOfTheLastRowDoesNotScrollUntilMoreFollows) {
    positionCursor(1, 1);
    printText("top row");
    // y 16 is the top line of row 2, so one scroll should move this pixel to y 0.
    plotPixel(5, 16, 12);  // in row 2, to follow the pixels up
    positionCursor(30, 1);
    // 80 characters from column 1 exactly fill the last row. The cursor waits at column 80, and
    // the check on row 1 shows that nothing has scrolled yet.
    printText(std::string(80, 'b'));
    EXPECT_EQ(trimEnd(screenRowText(1)), "top row");
    EXPECT_EQ(cursorRow(), 30);
    EXPECT_EQ(cursorColumn(), 80);

    // The colours change after the row is filled and before the line end, so the blank row that
    // scrolls in takes background 4.
    setTextColor(15, 4);
    printText("", kEndLine);
    EXPECT_EQ(trimEnd(screenRowText(1)), "");
    EXPECT_EQ(screenRowText(29), std::string(80, 'b'));
    EXPECT_EQ(trimEnd(screenRowText(30)), "");
    EXPECT_EQ(pixelAt(5, 0), 12);
    // y 464 to 479 is row 30, which is 640*16 pixels.
    EXPECT_EQ(countPixels(4, 0, 464, 639, 479), 640 * 16) << "the new last row is blank in the background colour";
    EXPECT_EQ(cursorRow(), 30);
    EXPECT_EQ(cursorColumn(), 1);
}

// 25 rows in text mode: the line end on row 25 scrolls once, so row 2 moves to row 1 and row 25
// moves to row 24.
TEST_F(ScreenTest, TextScreenScrollsAtRowTwentyFive) {
    selectScreenMode(ScreenMode::Text);
    EXPECT_EQ(screenRows(), 25);
    positionCursor(2, 1);
    printText("second");
    positionCursor(25, 1);
    printText("last", kEndLine);
    EXPECT_EQ(trimEnd(screenRowText(1)), "second");
    EXPECT_EQ(trimEnd(screenRowText(24)), "last");
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ScreenTest, ModeChangeClearsAndRestoresDefaults) {
    // Palette entry 1 is changed here so that the default, 0x0000AA, can be seen coming back after
    // each mode change.
    setPaletteEntry(1, 63);
    setTextColor(3, 5);
    positionCursor(4, 9, true, 0, 15);
    printText("left over");
    for (ScreenMode mode : {ScreenMode::Text, ScreenMode::Graphics}) {
        selectScreenMode(mode);
        EXPECT_EQ(currentScreenMode(), mode);
        // The whole page is colour 0, although background 5 was in force before the switch.
        EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480);
        EXPECT_EQ(trimEnd(screenRowText(4)), "");
        EXPECT_EQ(cursorRow(), 1);
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(screenPage().palette[1], (Rgb{0x00, 0x00, 0xAA}));
        EXPECT_EQ(screenPage().palette[6], (Rgb{0xAA, 0x55, 0x00}));
        EXPECT_EQ(screenPage().palette[15], (Rgb{0xFF, 0xFF, 0xFF}));
        // Text is white on black again.
        printText("A");
        // lit counts the set bits of the glyph. The top-left 8 by 16 cell must hold exactly that
        // many pixels of 15 and 128-lit pixels of 0.
        int lit = 0;
        for (std::uint8_t bits : fontGlyph('A')) lit += std::popcount(bits);
        EXPECT_EQ(countPixels(15, 0, 0, 7, 15), lit);
        EXPECT_EQ(countPixels(0, 0, 0, 7, 15), 128 - lit);
    }
}

TEST_F(ScreenTest, ClearScreenUsesTheBackgroundAndHomesTheCursor) {
    positionCursor(10, 10);
    printText("gone");
    setTextColor(15, 2);
    clearScreen();
    // clearScreen fills with the current background (2), not with colour 0.
    EXPECT_EQ(countPixels(2, 0, 0, 639, 479), 640 * 480);
    EXPECT_EQ(trimEnd(screenRowText(10)), "");
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ScreenTest, OutOfRangeArgumentsAreReportedAndChangeNothing) {
    // A known cursor position, so it can be checked at the end that no rejected positionCursor
    // moved it.
    positionCursor(3, 4);
    // Plain function pointers, so the lambdas cannot capture anything; each one holds its bad
    // value literally.
    const std::vector<std::pair<const char*, void (*)()>> calls = {
        {"row 0", [] { positionCursor(0, 1); }},
        {"row 31", [] { positionCursor(31, 1); }},
        {"column 81", [] { positionCursor(1, 81, true); }},
        {"scan line 32", [] { positionCursor(1, 1, true, 0, 32); }},
        {"colour 16", [] { setTextColor(16, 0); }},
        {"background -1", [] { setTextColor(1, -1); }},
        {"palette entry 16", [] { setPaletteEntry(16, 0); }},
        {"level 64", [] { setPaletteEntry(1, 64); }},
        {"negative colour", [] { setPaletteEntry(1, -1); }},
        {"line colour 16", [] { drawLine(0, 0, 5, 5, 16); }},
        {"pixel colour -1", [] { plotPixel(0, 0, -1); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        clearRuntimeErrorLog();
        // A Y is queued before the call so that the report it raises is answered with Continue.
        // The log is cleared so each call must add exactly one IllegalFunctionCall.
        continueAfterError();
        call();
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::IllegalFunctionCall});
    }
    EXPECT_EQ(cursorRow(), 3);
    EXPECT_EQ(cursorColumn(), 4);
    EXPECT_EQ(screenPage().palette[1], (Rgb{0x00, 0x00, 0xAA}));
    // All pixels are still 0, so the rejected drawLine and plotPixel drew nothing.
    EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480);
}

// ---- Palette ---------------------------------------------------------------------------------

TEST_F(ScreenTest, PaletteLevelsAreShownAsEightBitIntensities) {
    // The levels run 0 to 63 and are scaled to 0 to 255 rounded to the nearest value. For example,
    // 32*255/63 ≈ 129.5 gives 130, and 62*255/63 ≈ 250.95 gives 251.
    const std::vector<std::pair<int, int>> levels = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (auto [level, shown] : levels) {
        SCOPED_TRACE(level);
        setPaletteEntry(3, level);
        // One value carries all three levels: red in the lowest 8 bits, green times 256, blue
        // times 65536.
        setPaletteEntry(4, 256L * level);
        setPaletteEntry(5, 65536L * level);
        auto s = static_cast<std::uint8_t>(shown);
        EXPECT_EQ(screenPage().palette[3], (Rgb{s, 0, 0}));
        EXPECT_EQ(screenPage().palette[4], (Rgb{0, s, 0}));
        EXPECT_EQ(screenPage().palette[5], (Rgb{0, 0, s}));
    }
    // Red 63, green 21 and blue 42 decode to 255, 85 and 170.
    setPaletteEntry(7, 63 + 256L * 21 + 65536L * 42);
    EXPECT_EQ(screenPage().palette[7], (Rgb{255, 85, 170}));
}

// ---- Lines -----------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    LineStyle style;
    // Counted after a single draw in colour 13 on a cleared page, where nothing else has that
    // colour.
    int wantPixels;  // pixels of the colour on the whole page
};

TEST_F(ScreenTest, LinesAndBoxesAreClippedToThePage) {
    // Worked counts: the 10 by 10 outline has 4*10-4 = 36 pixels. The box over the top-left corner
    // keeps only its right side x 9 and bottom side y 9, each 10 pixels long and sharing a corner,
    // which gives 19. The box around the page has all its sides off the page, so it draws 0. The
    // filled box 10..19 by 10..14 gives 10*5 = 50. The corner box clips to 630..639 by 470..479,
    // which gives 100. The far diagonal keeps (0,0) to (479,479), which gives 480.
    const std::vector<LineCase> cases = {
        {"a point", 5, 5, 5, 5, LineStyle::Line, 1},
        {"horizontal", 10, 10, 20, 10, LineStyle::Line, 11},
        {"horizontal, reversed", 20, 10, 10, 10, LineStyle::Line, 11},
        {"steep", 0, 0, 3, 10, LineStyle::Line, 11},
        // Slopes whose halfway pixels fall on a rounding tie.
        {"shallow with a tie", 0, 0, 2, 1, LineStyle::Line, 3},
        {"steep with a tie", 0, 0, 1, 2, LineStyle::Line, 3},
        {"rising with ties", 0, 9, 6, 6, LineStyle::Line, 7},
        {"steep rising with ties", 30, 40, 33, 34, LineStyle::Line, 7},
        {"sloped, clipped at both sides with ties", -5, 100, 645, 101, LineStyle::Line, 640},
        {"across the whole row and beyond", -10, 5, 700, 5, LineStyle::Line, 640},
        {"diagonal from far off the page", -100, -100, 1000, 1000, LineStyle::Line, 480},
        {"wholly off the page", 700, 0, 800, 100, LineStyle::Line, 0},
        {"extreme coordinates", INT_MIN, 0, INT_MAX, 0, LineStyle::Line, 640},
        {"extreme diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, LineStyle::Line, 480},
        {"box outline", 10, 10, 19, 19, LineStyle::Box, 36},
        {"box, corners swapped", 19, 10, 10, 19, LineStyle::Box, 36},
        {"box over the top left corner", -5, -5, 9, 9, LineStyle::Box, 19},
        {"box around the page", -1, -1, 640, 480, LineStyle::Box, 0},
        {"filled box", 10, 10, 19, 14, LineStyle::FilledBox, 50},
        {"filled box over the bottom right corner", 630, 470, 700, 500, LineStyle::FilledBox, 100},
        {"filled box, extreme", INT_MIN, INT_MIN, INT_MAX, INT_MAX, LineStyle::FilledBox, 640 * 480},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearScreen();
        drawLine(c.x1, c.y1, c.x2, c.y2, 13, c.style);
        EXPECT_EQ(countPixels(13, 0, 0, 639, 479), c.wantPixels);
        // The same pixels whichever corner comes first.
        const auto forwards = screenPage().pixels;
        clearScreen();
        drawLine(c.x2, c.y2, c.x1, c.y1, 13, c.style);
        EXPECT_TRUE(screenPage().pixels == forwards) << "drawn with the corners swapped";
    }
    // No case raises an error, not even a line wholly off the page or one with INT_MIN or INT_MAX
    // ends.
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST_F(ScreenTest, LineEndsAndClippedLinesKeepTheirCourse) {
    // Both end points are drawn.
    drawLine(0, 0, 3, 10, 13);
    EXPECT_EQ(pixelAt(0, 0), 13);
    EXPECT_EQ(pixelAt(3, 10), 13);
    clearScreen();
    // Slope one half, starting 100 pixels left of the page: it enters at (0, 100).
    drawLine(-100, 50, 300, 250, 13);
    EXPECT_EQ(pixelAt(0, 100), 13);
    EXPECT_EQ(pixelAt(300, 250), 13);
    // A shallow line sets one pixel per column, so x 0 to 300 gives 301 pixels.
    EXPECT_EQ(countPixels(13, 0, 0, 639, 479), 301);
}

TEST_F(ScreenTest, TheTextScreenClipsAtItsOwnHeight) {
    selectScreenMode(ScreenMode::Text);
    // The text screen is 25*16 = 400 pixels tall, so this box clips to y 390..399: 10*10 = 100
    // pixels. The pixel at y 400 adds none.
    drawLine(0, 390, 9, 479, 13, LineStyle::FilledBox);
    plotPixel(0, 400, 13);
    EXPECT_EQ(countPixels(13, 0, 0, 639, 479), 100);
}

// ---- Planar pictures -------------------------------------------------------------------------

// An 8 by 1 picture whose planes (bit 0 first) are F0, CC, AA, 00: the pixels 7 3 5 1 6 2 4 0.
std::vector<std::int16_t> eightPixels() {
    // Width, then height, then the planes of each row as 16-bit words, low byte first: 0xCCF0
    // holds F0 then CC. Pixel 0 has the high bits of F0, CC and AA set, giving 1+2+4 = 7.
    return {8, 1, static_cast<std::int16_t>(0xCCF0), static_cast<std::int16_t>(0x00AA)};
}

// Reads count pixels going right from (x, y).
std::vector<int> rowOfPixels(int x, int y, int count) {
    std::vector<int> row;
    for (int i = 0; i < count; ++i) row.push_back(pixelAt(x + i, y));
    return row;
}

TEST_F(ScreenTest, BlitDecodesPlanesLowByteFirst) {
    auto picture = eightPixels();
    blitImage(100, 50, picture);
    EXPECT_EQ(rowOfPixels(100, 50, 8), (std::vector<int>{7, 3, 5, 1, 6, 2, 4, 0}));
    // Seven of the eight pixels are non-zero; the last one is 0, so it does not change the count.
    EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480 - 7);
}

TEST_F(ScreenTest, BlitIgnoresThePaddingBitsOfANarrowPicture) {
    // 3 by 2: row 0 has plane 0 all set (padding bits too), row 1 has plane 3 on pixels 0 and 2.
    std::vector<std::int16_t> picture = {3, 2, 0x00FF, 0x0000, 0x0000, static_cast<std::int16_t>(0xA000)};
    drawLine(0, 0, 20, 20, 6, LineStyle::FilledBox);
    blitImage(0, 0, picture);
    EXPECT_EQ(rowOfPixels(0, 0, 4), (std::vector<int>{1, 1, 1, 6}));
    EXPECT_EQ(rowOfPixels(0, 1, 4), (std::vector<int>{8, 0, 8, 6}));
}

TEST_F(ScreenTest, BlitOrModeCombinesWithThePage) {
    auto picture = eightPixels();
    drawLine(0, 0, 7, 0, 8);
    drawLine(0, 1, 7, 1, 8);
    blitImage(0, 0, picture, BlitMode::Or);
    blitImage(0, 1, picture, BlitMode::Replace);
    // Or mode: the page's 8 combined with each picture pixel, so 7|8 = 15 and 0|8 = 8. Replace
    // mode below writes even the 0.
    EXPECT_EQ(rowOfPixels(0, 0, 8), (std::vector<int>{15, 11, 13, 9, 14, 10, 12, 8}));
    EXPECT_EQ(rowOfPixels(0, 1, 8), (std::vector<int>{7, 3, 5, 1, 6, 2, 4, 0}));
}

TEST_F(ScreenTest, BlitClipsAtTheEdgesOfThePage) {
    auto picture = eightPixels();
    // Only 4 columns fit at x 636, so 7 3 5 1 are drawn. At x -4 the first four are cut, leaving 6
    // 2 4 0. At y 479 the one row fits, and at y -1 the one row is off the page.
    blitImage(636, 10, picture);
    blitImage(-4, 20, picture);
    blitImage(0, 479, picture);
    blitImage(0, -1, picture);
    blitImage(INT_MIN, 30, picture);
    blitImage(INT_MAX, 30, picture);
    blitImage(30, INT_MIN, picture);
    EXPECT_EQ(rowOfPixels(636, 10, 4), (std::vector<int>{7, 3, 5, 1}));
    // The pixels cut at x 640 must not appear at the start of row 11.
    EXPECT_EQ(rowOfPixels(0, 11, 4), (std::vector<int>{0, 0, 0, 0})) << "nothing wraps onto the next row";
    EXPECT_EQ(rowOfPixels(0, 20, 4), (std::vector<int>{6, 2, 4, 0}));
    EXPECT_EQ(rowOfPixels(0, 479, 3), (std::vector<int>{7, 3, 5}));
    // The non-zero pixels drawn are 4 at x 636, 3 at x -4 and 7 at y 479. The INT_MIN and INT_MAX
    // placements draw nothing.
    EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480 - 4 - 3 - 7);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST_F(ScreenTest, EmptyPicturesDrawNothing) {
    // Zero width or zero height draws nothing and raises no error.
    std::vector<std::int16_t> noWidth = {0, 16}, noHeight = {16, 0};
    blitImage(0, 0, noWidth);
    blitImage(0, 0, noHeight);
    EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST_F(ScreenTest, PicturesThatClaimMoreThanTheirArrayAreRefused) {
    // The elements after the span are set, so any read past it would show on the page.
    std::vector<std::int16_t> array(200, -1);
    array[0] = 16;
    array[1] = 16;
    // A negative width is refused even though the array holds the elements the header claims.
    std::vector<std::int16_t> negative = {-8, 1, -1, -1};
    const std::vector<std::pair<const char*, std::span<const std::int16_t>>> pictures = {
        {"16 by 16 in 65 elements", std::span<const std::int16_t>(array).first(65)},
        {"one element", std::span<const std::int16_t>(array).first(1)},
        {"no element", std::span<const std::int16_t>()},
        {"negative width", negative},
    };
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        clearRuntimeErrorLog();
        continueAfterError();
        blitImage(0, 0, picture);
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::IllegalFunctionCall});
        EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480);
    }
    blitImage(0, 0, std::span<const std::int16_t>(array).first(66));
    // Every word is -1, so all four planes are set and every pixel of the 16 by 16 square is 15.
    EXPECT_EQ(countPixels(15, 0, 0, 15, 15), 256) << "exactly enough elements draw";
}

TEST_F(ScreenTest, EveryChangeMovesThePageVersion) {
    // Kept outside the list because the lambdas convert to function pointers and cannot capture
    // it. The blit is therefore checked on its own after the loop.
    auto picture = eightPixels();
    const std::vector<std::pair<const char*, void (*)()>> changes = {
        {"print", [] { printText("x"); }},
        {"clear", [] { clearScreen(); }},
        {"palette", [] { setPaletteEntry(2, 5); }},
        {"line", [] { drawLine(0, 0, 1, 1, 3); }},
        {"pixel", [] { plotPixel(1, 1, 3); }},
        {"cursor", [] { positionCursor(2, 2, true); }},
        {"mode", [] { selectScreenMode(ScreenMode::Graphics); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto before = screenPage().version;
        change();
        // The version must grow even for changes that leave the pixels as they were, such as
        // moving the cursor or selecting graphics mode again.
        EXPECT_GT(screenPage().version, before);
    }
    auto before = screenPage().version;
    blitImage(0, 0, picture);
    EXPECT_GT(screenPage().version, before);
}

}  // namespace
}  // namespace mapedit
