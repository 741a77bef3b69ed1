// Drawing the overworld: the decoded grid with its marks, the run bytes row by row, the
// paint-tile sample and the separator.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "platform/headless/headless.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"

namespace mapedit {
namespace {

using testsupport::pagePixels;

// Terrain t is drawn as a solid 4x4 square of colour t, so a pixel tells which terrain is there.
void installSolidTerrainPictures() {
    for (int t = 0; t <= 15; ++t) {
        const int e = terrainElement(t);
        state.tileImages(e) = 4;
        state.tileImages(e + 1) = 4;
        // Each row: planes 0..3, one byte each, the four pixels in bits 7..4.
        auto plane = [t](int p) { return (t >> p & 1) ? 0xF0 : 0x00; };
        const auto planes01 = static_cast<std::int16_t>(static_cast<std::uint16_t>(plane(0) | plane(1) << 8));
        const auto planes23 = static_cast<std::int16_t>(static_cast<std::uint16_t>(plane(2) | plane(3) << 8));
        for (int row = 0; row < 4; ++row) {
            state.tileImages(e + 2 + 2 * row) = planes01;
            state.tileImages(e + 3 + 2 * row) = planes23;
        }
    }
}

// Pixels that differ from `before`, outside the rectangle (corners inclusive).
int changesOutside(const std::vector<std::uint8_t>& before, int x1, int y1, int x2, int y2) {
    int changes = 0;
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) {
            const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (!inside && pixelAt(x, y) != before[static_cast<std::size_t>(y * kPageWidth + x)]) ++changes;
        }
    return changes;
}

// The colour of each of the 120 tiles of an overworld row on screen, or -1 where the tile's
// 16 pixels are not all one colour.
std::vector<int> rowColours(int row) {
    std::vector<int> colours;
    for (int x = 0; x < 120; ++x) {
        const int c = pixelAt(4 * x, 4 * row);
        colours.push_back(countPixels(c, 4 * x, 4 * row, 4 * x + 3, 4 * row + 3) == 16 ? c : -1);
    }
    return colours;
}

// Runs of (colour, tiles) laid out west to east.
std::vector<int> runsOf(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> colours;
    for (auto [colour, tiles] : runs) colours.insert(colours.end(), static_cast<std::size_t>(tiles), colour);
    return colours;
}

void putBytes(int index, std::initializer_list<int> bytes) {
    for (int b : bytes) state.overworldData.set(index++, b);
}

class OverworldDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        resetEditor();
        selectScreenMode(ScreenMode::Graphics);
        installSolidTerrainPictures();
        state.mapKind = Overworld;
    }
};

TEST_F(OverworldDrawing, NegativeXDrawsOnlyThePaintTileSample) {
    state.paintTile = 9;
    state.mapTiles(0, 0) = 6;
    state.specialMarks(0, 0) = TreasureMark;
    for (auto [x, y] : {std::pair{-1, -1}, {-1, 0}, {-7, 57}, {-1, 500}}) {
        SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
        drawLine(0, 0, 639, 479, 12, LineStyle::FilledBox);
        const auto before = pagePixels();
        drawOverworldCell(x, y);
        EXPECT_EQ(countPixels(9, 568, 228, 571, 231), 16);
        EXPECT_EQ(changesOutside(before, 568, 228, 571, 231), 0);
    }
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(OverworldDrawing, MarkedCellGetsAFrameInItsColourAndNoLetter) {
    struct Case { int mark; int frame; };  // frame -1: none
    const Case cases[] = {
        {0, -1}, {TreasureMark, 4}, {StairsMark, 5}, {EntityMark, 7}, {SearchableMark, 9},
        {65, 5},   // link 0's down end
        {179, 5},  // link 50's up end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mark " << c.mark);
        drawLine(0, 0, 639, 479, 0, LineStyle::FilledBox);
        state.mapTiles(10, 20) = 3;
        state.specialMarks(10, 20) = c.mark;
        drawOverworldCell(10, 20);
        const int px = 40, py = 80;
        EXPECT_EQ(countPixels(3, px + 1, py + 1, px + 2, py + 2), 4) << "the picture shows inside the frame";
        if (c.frame < 0) {
            EXPECT_EQ(countPixels(3, px, py, px + 3, py + 3), 16);
        } else {
            EXPECT_EQ(countPixels(c.frame, px, py, px + 3, py + 3), 12) << "a one-pixel outline of the 4x4 cell";
        }
        EXPECT_EQ(screenRowText(6), std::string(80, ' '));
    }
}

TEST_F(OverworldDrawing, RowIsDrawnFromItsRunBytesAsTheDecoderReadsThem) {
    // Row 7 owns bytes 100..107; row 8 begins with a run of 16 tiles of terrain 1.
    struct Case { const char* what; int lastByte; std::vector<int> colours; };
    const Case cases[] = {
        {"bytes give exactly 120 tiles", 0x3C, runsOf({{5, 16}, {2, 11}, {3, 93}})},
        {"one tile short: the last comes from the next row", 0x3B, runsOf({{5, 16}, {2, 11}, {3, 92}, {1, 1}})},
        {"three tiles too many: the run is cut at the edge", 0x3F, runsOf({{5, 16}, {2, 11}, {3, 93}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawLine(0, 0, 639, 479, 12, LineStyle::FilledBox);
        state.overworldRowStart(7) = 100;
        state.overworldRowStart(8) = 108;
        putBytes(100, {0x5F, 0x2A, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, c.lastByte});
        putBytes(108, {0x1F});
        state.mapTiles(50, 7) = 9;
        state.specialMarks(50, 7) = TreasureMark;
        const auto before = pagePixels();

        drawOverworldRow(7);

        EXPECT_EQ(rowColours(7), c.colours);
        EXPECT_EQ(changesOutside(before, 0, 28, 479, 31), 0);
        EXPECT_EQ(state.mapTiles(50, 7), 9);
        EXPECT_EQ(state.specialMarks(50, 7), TreasureMark);
    }
}

TEST_F(OverworldDrawing, RunBytesAndDecodedGridBothShowTheRowsWrittenOut) {
    // Four rows written out byte by byte and tile by tile. Drawing from the run bytes and
    // drawing the grid the decoder filled share one row walker, so each is held to these
    // terrains rather than to the other.
    struct FixtureRow { int start; std::vector<int> bytes; std::vector<int> terrains; };
    const FixtureRow rows[] = {
        {0, {0x52, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x74}, runsOf({{5, 3}, {1, 112}, {7, 5}})},
        {9, {0xA0, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0xF6}, runsOf({{10, 1}, {0, 112}, {15, 7}})},
        // One tile short: the last comes from row 3's first byte.
        {18, {0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x36}, runsOf({{4, 112}, {3, 7}, {9, 1}})},
        // The last run is cut at the edge.
        {26, {0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0x9F, 0xCF}, runsOf({{9, 112}, {12, 8}})},
    };
    for (int r = 0; r < 4; ++r) {
        const FixtureRow& row = rows[r];
        state.overworldRowStart(r) = row.start;
        for (std::size_t i = 0; i < row.bytes.size(); ++i) state.overworldData.set(row.start + static_cast<int>(i), row.bytes[i]);
    }
    state.overworldRowStart(4) = 34;

    // Colour 13 is no terrain of the fixture, so a tile left undrawn shows.
    drawLine(0, 0, 639, 479, 13, LineStyle::FilledBox);
    drawOverworldRows(0, 3);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rowColours(r), rows[r].terrains) << "from the run bytes, row " << r;

    drawLine(0, 0, 639, 479, 13, LineStyle::FilledBox);
    decodeOverworldRows(0, 3);
    drawOverworld();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rowColours(r), rows[r].terrains) << "from the decoded grid, row " << r;
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(OverworldDrawing, SeparatorComesFromTheGridDrawerOnly) {
    drawLine(483, 0, 483, 479, 10);
    drawOverworldRows(0, 119);
    EXPECT_EQ(countPixels(10, 483, 0, 483, 479), 480);

    drawOverworld();
    EXPECT_EQ(countPixels(15, 483, 0, 483, 479), 480);
    EXPECT_EQ(countPixels(15, 480, 0, 482, 479), 0);
}

TEST_F(OverworldDrawing, RowRunningPastTheBlockEndsAfterOneRefusedRead) {
    // Row 119 starts on the block's last two bytes, which give 32 tiles of terrain 6.
    state.overworldRowStart(119) = kOverworldBlockSize - 2;
    state.overworldRowStart(120) = kOverworldBlockSize;
    putBytes(kOverworldBlockSize - 2, {0x6F, 0x6F});
    drawLine(0, 0, 639, 479, 12, LineStyle::FilledBox);

    drawOverworldRow(119);

    EXPECT_EQ(reportedErrors(), std::vector<int>{5});
    EXPECT_EQ(rowColours(119), runsOf({{6, 32}, {0, 88}})) << "the refused read gives zeros: terrain 0";
}

}  // namespace
}  // namespace mapedit
