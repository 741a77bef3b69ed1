// Drawing town, castle, shrine and cave maps: which picture a tile gets, roofs, marks, extent.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "shell/map_view.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "tests/support/editor_reset.h"

namespace mapedit {
namespace {

using Cell = std::array<std::uint8_t, 256>;  // 16x16 colour indexes, row by row
// Picture numbers 0 to 18 are stored in SetUp; 19 stands for the black cell that `tileToPicture`
// gives some cave tiles, and `expectedPicture` turns it into an all-zero cell.
constexpr int kBlack = 19;
// No colour in `kColours` or in the roof pattern is 13, so any backdrop pixel that is left shows a
// place that nothing drew.
constexpr int kBackdrop = 13;  // a colour no drawing here uses, to see what was touched

// Pictures of our own that differ from each other in most pixels, so a wrong picture never
// passes for the right one. They use neither black (0), which only the view itself draws here,
// nor the backdrop colour.
Cell syntheticPicture(int n) {
    // All colours from 1 to 15 except the backdrop.
    static constexpr std::uint8_t kColours[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15};
    Cell cell{};
    for (std::uint32_t k = 0; k < 256; ++k) {
        // The picture number and the pixel index are mixed into one hash, so that two pictures
        // agree in few pixels and no picture is a plain pattern.
        std::uint32_t h = static_cast<std::uint32_t>(n + 1) * 73856093u ^ (k + 1) * 19349663u;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        h ^= h >> 15;
        // `h % 14` picks the colour, so each pixel is one of the 14 allowed ones.
        cell[k] = kColours[h % 14];
    }
    return cell;
}

// A sparse roof pattern (its diagonal), OR-ed over the shaded tile.
Cell roofPicture() {
    // Index 17 * i is pixel (i, i), so the pattern is the main diagonal in colour 8; every other
    // pixel is 0.
    Cell cell{};
    for (int i = 0; i < 16; ++i) cell[static_cast<std::size_t>(17 * i)] = 8;
    return cell;
}

// Writes a 16x16 cell into `tileImages` from `element` on: a width word and a height word of 16,
// then, for each row, four colour planes of two bytes each (left and right halves). That is 4 + 16
// * 4 * 2 = 132 bytes, or 66 words.
void storePlanar(int element, const Cell& cell) {
    std::vector<std::uint8_t> bytes = {16, 0, 16, 0};
    for (int j = 0; j < 16; ++j) {
        for (int plane = 0; plane < 4; ++plane) {
            for (int half = 0; half < 2; ++half) {
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // The leftmost pixel goes in the top bit. A pixel of colour 5 (binary 0101)
                    // sets its bit in planes 0 and 2 and leaves it clear in planes 1 and 3.
                    if (cell[static_cast<std::size_t>(16 * j + 8 * half + bit)] >> plane & 1) byte |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                bytes.push_back(byte);
            }
        }
    }
    // The bytes are packed low byte first, so the header {16, 0, 16, 0} becomes the two words 16
    // and 16.
    for (std::size_t k = 0; k < bytes.size(); k += 2) {
        state.tileImages(element + static_cast<int>(k / 2)) = static_cast<std::int16_t>(bytes[k] | bytes[k + 1] << 8);
    }
}

// The picture that a correctly drawn cell must show: black for 19, the roof pattern for 18,
// otherwise the synthetic picture with that number.
Cell expectedPicture(int picture) {
    if (picture == kBlack) return Cell{};
    return picture == 18 ? roofPicture() : syntheticPicture(picture);
}

// Reads the 16x16 pixels at (px, py) into the same row-by-row layout as a `Cell`, so whole cells
// can be compared.
Cell cellAt(int px, int py) {
    Cell cell{};
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) cell[static_cast<std::size_t>(16 * j + i)] = pixelAt(px + i, py + j);
    return cell;
}

// Covers the whole 640x480 graphics page.
void fillScreen(int colour) { drawLine(0, 0, 639, 479, colour, LineStyle::FilledBox); }

class MapView : public ::testing::Test {
protected:
    // Each test starts on a reset editor, with pictures 0 to 17 stored as synthetic ones, 18 as
    // the roof pattern, and the page filled with the backdrop.
    void SetUp() override {
        resetEditor();
        selectScreenMode(ScreenMode::Graphics);
        for (int picture = 0; picture <= 17; ++picture) storePlanar(pictureElement(picture), syntheticPicture(picture));
        storePlanar(pictureElement(18), roofPicture());
        fillScreen(kBackdrop);
    }
    // Drawing must report no errors, even in the tests that store damaged pictures.
    void TearDown() override { EXPECT_TRUE(reportedErrors().empty()); }
};

// Without this check, two equal pictures could let a wrong choice of picture pass as the right
// one.
TEST_F(MapView, SyntheticPicturesAreAllDifferent) {
    for (int a = 0; a <= 17; ++a)
        for (int b = a + 1; b <= 17; ++b) ASSERT_NE(syntheticPicture(a), syntheticPicture(b)) << a << " and " << b;
}

// Plain and roofed maps draw a tile with the picture of the same number. Shrines and caves map
// some tiles to other pictures, and the cave tiles 7 and 15 to black.
TEST_F(MapView, EachKindShowsATileWithItsPicture) {
    struct Case {
        int kind, tile, picture;
    };
    const std::vector<Case> cases = {
        {Plain, 9, 9},   {Plain, 15, 15},  {RoofedTown, 9, 9}, {Shrine, 9, 1},  {Shrine, 15, 7},
        {Shrine, 3, 3},  {Cave, 0, 4},     {Cave, 4, 3},       {Cave, 5, 11},   {Cave, 6, 16},
        {Cave, 12, 3},   {Cave, 14, 16},   {Cave, 7, kBlack},  {Cave, 15, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", tile " + std::to_string(c.tile));
        state.mapKind = c.kind;
        int t = c.tile;
        // `tileToPicture` turns the tile code into a picture number in place.
        tileToPicture(t);
        EXPECT_EQ(t, c.picture);

        fillScreen(kBackdrop);
        // A cell's top left pixel is at (16x, 16y), so cell (2, 3) lands at pixel (32, 48).
        state.mapTiles(2, 3) = c.tile;
        drawMapCell(2, 3);
        EXPECT_EQ(cellAt(32, 48), expectedPicture(c.picture));
    }
}

TEST_F(MapView, OverworldTilesKeepTheirCodeAsPicture) {
    state.mapKind = Overworld;
    int t = 12;
    tileToPicture(t);
    EXPECT_EQ(t, 12);
}

// Cell (-1, -1) draws the paint-tile preview at (624, 304), with the same tile-to-picture mapping
// as map cells. Only those 256 pixels may change.
TEST_F(MapView, PaintTilePreviewShowsWhatTheMapsCellsShow) {
    struct Case {
        int kind, paintTile, picture;
    };
    const std::vector<Case> cases = {
        {Cave, 7, kBlack}, {Cave, 6, 16}, {Shrine, 9, 1}, {Plain, 7, 7}, {RoofedTown, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", paint tile " + std::to_string(c.paintTile));
        fillScreen(kBackdrop);
        state.mapKind = c.kind;
        state.paintTile = c.paintTile;
        drawMapCell(-1, -1);
        EXPECT_EQ(cellAt(624, 304), expectedPicture(c.picture));
        EXPECT_EQ(countPixels(kBackdrop, 0, 0, 639, 479), 640 * 480 - 256) << "only the preview is drawn";
    }
}

// Roof values 8 to 15 shade a roofed town's cell; 0 to 7 do not, and a plain map ignores the roof
// layer altogether. Cell (29, 29) lies at pixel 16 * 29 = 464.
TEST_F(MapView, RoofedCellsAreShadedInACheckerboardUnderTheRoofPattern) {
    struct Case {
        int kind, nibble;
        bool shaded;
    };
    const std::vector<Case> cases = {
        {RoofedTown, 8, true}, {RoofedTown, 15, true}, {RoofedTown, 0, false}, {RoofedTown, 7, false}, {Plain, 8, false},
    };
    const Cell tile = syntheticPicture(6);
    Cell shaded{};
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            const auto at = static_cast<std::size_t>(16 * j + i);
            // Pixels where i + j is odd become 0, and then the roof pattern is OR-ed in. Pixel (1,
            // 0) ends as 0; pixel (0, 0) ends as tile[0] | 8, because the diagonal always has an
            // even i + j.
            shaded[at] = static_cast<std::uint8_t>(((i + j) % 2 == 1 ? 0 : tile[at]) | roofPicture()[at]);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", roof nibble " + std::to_string(c.nibble));
        state.mapKind = c.kind;
        state.mapTiles(29, 29) = 6;
        state.roofLayer(29, 29) = c.nibble;
        drawMapCell(29, 29);
        EXPECT_EQ(cellAt(464, 464), c.shaded ? shaded : tile);
    }
}

// One mark: the frame colour it must draw, the link letter it must print (if any), and the half of
// the cell that letter goes in.
struct MarkCase {
    int mark, colour;
    char letter;  // 0: none
    int side;     // 1: left half, 2: right half
};

// In these cases, marks 65 to 90 give 'A' to 'Z' and 91 to 115 give 'a' to 'y', in the left half.
// Adding 64 gives the same letter in the right half; all of them use frame colour 5.
TEST_F(MapView, MarksAreTwoPixelFramesWithTheLinkLetterInItsHalf) {
    const std::vector<MarkCase> cases = {
        {TreasureMark, 4, 0, 0}, {StairsMark, 5, 0, 0}, {EntityMark, 7, 0, 0}, {SearchableMark, 9, 0, 0},
        {65, 5, 'A', 1},         {129, 5, 'A', 2},      {90, 5, 'Z', 1},       {154, 5, 'Z', 2},
        {91, 5, 'a', 1},         {155, 5, 'a', 2},      {115, 5, 'y', 1},      {179, 5, 'y', 2},
    };
    // Cell (7, 4) lies at pixel (16 * 7, 16 * 4).
    const int x = 7, y = 4, px = 112, py = 64;
    const Cell tile = syntheticPicture(2);
    for (const MarkCase& c : cases) {
        SCOPED_TRACE("mark " + std::to_string(c.mark));
        selectScreenMode(ScreenMode::Graphics);  // a clean page and text grid for each mark
        state.mapKind = Plain;
        state.mapTiles(x, y) = 2;
        state.specialMarks(x, y) = c.mark;
        drawMapCell(x, y);

        const Cell cell = cellAt(px, py);
        auto at = [&](int i, int j) { return int{cell[static_cast<std::size_t>(16 * j + i)]}; };
        // The letter takes the 8 pixel columns of one half, between the two frame rows at the top
        // and the bottom.
        const int letterFrom = c.side == 1 ? 0 : 8;
        auto inLetter = [&](int i, int j) { return c.side > 0 && i >= letterFrom && i < letterFrom + 8 && j >= 2 && j <= 13; };
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                // The frame is two pixels thick on each side; the tile shows through the 12x12
                // inside.
                const bool frame = i < 2 || i > 13 || j < 2 || j > 13;
                if (inLetter(i, j)) {
                    // The letter's own pixels depend on the font, so only white or black is
                    // required there.
                    EXPECT_TRUE(at(i, j) == 15 || at(i, j) == 0) << "letter cell pixel (" << i << ", " << j << ")";
                } else if (frame) {
                    EXPECT_EQ(at(i, j), c.colour) << "frame pixel (" << i << ", " << j << ")";
                } else {
                    EXPECT_EQ(at(i, j), tile[static_cast<std::size_t>(16 * j + i)]) << "tile pixel (" << i << ", " << j << ")";
                }
            }
        }
        // A 16x16 cell spans two 8-pixel text columns on one text row. Cell (7, 4) is text row 5,
        // column 15 for the left half and column 16 for the right (indexes 14 and 15).
        const std::string row = screenRowText(y + 1);
        if (c.letter != 0) {
            EXPECT_EQ(row[static_cast<std::size_t>(2 * x + c.side - 1)], c.letter);
            EXPECT_EQ(cursorRow(), y + 1) << "the text cursor stays on the letter's row";
            EXPECT_EQ(cursorColumn(), 2 * x + c.side + 1) << "right of the letter";
            // The cell's other text column must stay blank.
            EXPECT_EQ(row[static_cast<std::size_t>(2 * x + (3 - c.side) - 1)], ' ');
            EXPECT_GT(countPixels(15, px + letterFrom, py, px + letterFrom + 7, py + 15), 0) << "the letter is drawn";
        } else {
            // A mark without a letter prints nothing on the text grid.
            EXPECT_EQ(row, std::string(80, ' '));
        }
    }
}

// 4x4 terrain pictures of our own, in the colours of the 16x16 ones.
using Terrain = std::array<std::uint8_t, 16>;
// Numbers 20 and up are not the 16x16 pictures' numbers, so a terrain picture never equals the
// first row of one of them.
Terrain terrainPicture(int t) {
    const Cell source = syntheticPicture(20 + t);
    Terrain picture{};
    std::copy_n(source.begin(), 16, picture.begin());
    return picture;
}

// Same layout as `storePlanar`, with width and height 4 and one byte per plane per row, using its
// top four bits: 4 + 4 * 4 = 20 bytes, or 10 words.
void storeTerrain(int t) {
    const Terrain picture = terrainPicture(t);
    std::vector<std::uint8_t> bytes = {4, 0, 4, 0};
    for (int j = 0; j < 4; ++j) {
        for (int plane = 0; plane < 4; ++plane) {
            std::uint8_t byte = 0;
            for (int i = 0; i < 4; ++i)
                if (picture[static_cast<std::size_t>(4 * j + i)] >> plane & 1) byte |= static_cast<std::uint8_t>(0x80 >> i);
            bytes.push_back(byte);
        }
    }
    for (std::size_t k = 0; k < bytes.size(); k += 2)
        state.tileImages(terrainElement(t) + static_cast<int>(k / 2)) = static_cast<std::int16_t>(bytes[k] | bytes[k + 1] << 8);
}

// Reads a 4x4 block at (px, py) in the `Terrain` layout.
Terrain terrainAt(int px, int py) {
    Terrain got{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) got[static_cast<std::size_t>(4 * j + i)] = pixelAt(px + i, py + j);
    return got;
}

// On the overworld a cell is a 4x4 terrain picture on the overworld's grid, and x = -1 is the
// tile editor's paint-tile sample, not the 16x16 preview of the other maps.
TEST_F(MapView, OverworldCellsAreDrawnByTheOverworldDrawer) {
    // The pairwise check makes sure a wrong terrain picture can never match.
    for (int t = 0; t <= 15; ++t) {
        storeTerrain(t);
        for (int u = 0; u < t; ++u) ASSERT_NE(terrainPicture(t), terrainPicture(u)) << t << " and " << u;
    }
    struct Case {
        int x, y, terrain;
        int px, py;
    };
    // An overworld cell lies at pixel (4x, 4y): (100, 50) gives (400, 200). With x = -1 the sample
    // lies at (568, 228) whatever y is, as the cases with y = -1 and y = 40 show.
    const std::vector<Case> cases = {
        {0, 0, 3, 0, 0}, {100, 50, 12, 400, 200}, {119, 119, 15, 476, 476}, {7, 4, 9, 28, 16},
        {-1, -1, 6, 568, 228}, {-1, 40, 0, 568, 228},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
        fillScreen(kBackdrop);
        state.mapKind = Overworld;
        // Real cells get paint tile 1, so a sample drawn by mistake would show a different
        // picture.
        state.paintTile = c.x < 0 ? c.terrain : 1;
        if (c.x >= 0) {
            state.mapTiles(c.x, c.y) = c.terrain;
            // The mark is cleared so that no frame is drawn over the terrain.
            state.specialMarks(c.x, c.y) = 0;
        }
        drawMapCell(c.x, c.y);
        EXPECT_EQ(terrainAt(c.px, c.py), terrainPicture(c.terrain));
        EXPECT_EQ(countPixels(kBackdrop, 0, 0, 639, 479), 640 * 480 - 16) << "only the 4x4 picture is drawn";
        if (c.x < 0) {
            // The area of the other maps' 16x16 preview must stay untouched.
            EXPECT_EQ(countPixels(kBackdrop, 624, 304, 639, 319), 256) << "no 16x16 preview";
        }
    }
}

// A frame on the overworld is the outline of the 4x4 cell: 16 - 4 = 12 pixels. Link marks such as
// 65 and 179 print no letter there.
TEST_F(MapView, OverworldMarksAreSmallFramesWithoutLetters) {
    const std::vector<MarkCase> cases = {
        {TreasureMark, 4, 0, 0}, {EntityMark, 7, 0, 0}, {65, 5, 0, 0}, {179, 5, 0, 0},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE("mark " + std::to_string(c.mark));
        fillScreen(kBackdrop);
        state.mapKind = Overworld;
        state.specialMarks(100, 50) = c.mark;
        drawSpecialMark(100, 50);
        EXPECT_EQ(countPixels(c.colour, 400, 200, 403, 203), 12);
        EXPECT_EQ(countPixels(kBackdrop, 401, 201, 402, 202), 4) << "the inside stays";
        EXPECT_EQ(countPixels(kBackdrop, 0, 0, 639, 479), 640 * 480 - 12);
        for (int row = 1; row <= 30; ++row) EXPECT_EQ(screenRowText(row), std::string(80, ' ')) << "row " << row;
    }
}

// A picture whose size words do not make it exactly its cell (a damaged picture file, or one
// that was never loaded) shows as a black cell and is not reported: the one report of a
// damaged file comes when it is loaded, not once per cell drawn.
TEST_F(MapView, PicturesThatDoNotFillTheirCellExactlyDrawBlackWithoutAReport) {
    for (int t = 0; t <= 15; ++t) storeTerrain(t);
    struct Case {
        const char* what;
        int width, height;                // of the 16x16 pictures
        int terrainWidth, terrainHeight;  // of the 4x4 one
    };
    const std::vector<Case> cases = {
        {"more rows than the array holds", 16, 1000, 4, 1000},
        {"one pixel too wide", 17, 16, 5, 4},
        {"smaller than its cell", 8, 8, 2, 2},
        {"never loaded", 0, 0, 0, 0},
        {"negative height", 16, -1, 4, -1},
    };
    const Cell black{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storePlanar(pictureElement(5), syntheticPicture(5));
        storePlanar(pictureElement(18), roofPicture());
        storeTerrain(7);
        // Only the width and height words are damaged; the pixel data stored just before stays
        // valid.
        state.tileImages(pictureElement(5)) = static_cast<std::int16_t>(c.width);
        state.tileImages(pictureElement(5) + 1) = static_cast<std::int16_t>(c.height);
        state.tileImages(pictureElement(18)) = static_cast<std::int16_t>(c.width);
        state.tileImages(pictureElement(18) + 1) = static_cast<std::int16_t>(c.height);
        state.tileImages(terrainElement(7)) = static_cast<std::int16_t>(c.terrainWidth);
        state.tileImages(terrainElement(7) + 1) = static_cast<std::int16_t>(c.terrainHeight);
        fillScreen(kBackdrop);

        state.mapKind = Plain;
        state.mapTiles(2, 3) = 5;
        drawMapCell(2, 3);
        // Both the map cell and the preview show black, because picture 5 no longer fits its cell.
        EXPECT_EQ(cellAt(32, 48), black);
        state.paintTile = 5;
        drawMapCell(-1, -1);
        EXPECT_EQ(cellAt(624, 304), black) << "the paint-tile preview";

        // The roof pattern is OR-ed over the shaded tile: without it the shading shows alone.
        state.mapKind = RoofedTown;
        // Tile 6 is undamaged; only the roof picture 18 is damaged here, and the expected cell
        // keeps just the even (i + j) tile pixels.
        state.mapTiles(4, 4) = 6;
        state.roofLayer(4, 4) = 8;
        drawMapCell(4, 4);
        const Cell tile = syntheticPicture(6);
        Cell shaded{};
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                if ((i + j) % 2 == 0) shaded[static_cast<std::size_t>(16 * j + i)] = tile[static_cast<std::size_t>(16 * j + i)];
        EXPECT_EQ(cellAt(64, 64), shaded) << "the roofed cell";

        state.mapKind = Overworld;
        state.mapTiles(100, 50) = 7;
        state.specialMarks(100, 50) = 0;
        drawMapCell(100, 50);
        // Terrain 7's header is damaged, so its 4x4 block is all black.
        EXPECT_EQ(terrainAt(400, 200), Terrain{}) << "the overworld cell";
        state.mapTiles(100, 51) = 8;
        drawMapCell(100, 51);
        // A damaged picture must not disturb the drawing of its neighbours.
        EXPECT_EQ(terrainAt(400, 204), terrainPicture(8)) << "an undamaged terrain beside it";
        // Three 16x16 areas (the map cell, the preview and the roofed cell) and two 4x4 terrain
        // cells.
        EXPECT_EQ(countPixels(kBackdrop, 0, 0, 639, 479), 640 * 480 - 3 * 256 - 2 * 16) << "nothing beyond the cells";
    }
}

// `drawMap(9, 9)` draws cells 0 to 9 both ways, which are pixels 0 to 159. It also draws the white
// separator at column 483 and leaves the panel from column 484 on untouched.
TEST_F(MapView, DrawingASmallMapTouchesOnlyItsCellsAndTheSeparator) {
    state.mapKind = Plain;
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) state.mapTiles(x, y) = (x + y) % 16;

    drawMap(9, 9);

    // Tile (x + y) % 16: cell (0, 0) gives 0, cell (9, 9) gives 18 % 16 = 2, and cell (9, 0) gives
    // 9.
    EXPECT_EQ(cellAt(0, 0), syntheticPicture(0));
    EXPECT_EQ(cellAt(144, 144), syntheticPicture(2));
    EXPECT_EQ(cellAt(144, 0), syntheticPicture(9));
    // Columns 160 to 482 are 323 pixels wide.
    EXPECT_EQ(countPixels(kBackdrop, 160, 0, 482, 479), 323 * 480) << "right of the map, up to the separator";
    EXPECT_EQ(countPixels(kBackdrop, 0, 160, 159, 479), 160 * 320) << "below the map";
    EXPECT_EQ(countPixels(15, 483, 0, 483, 479), 480) << "the separator";
    EXPECT_EQ(countPixels(kBackdrop, 484, 0, 639, 479), 156 * 480) << "the panel";
}

}  // namespace
}  // namespace mapedit
