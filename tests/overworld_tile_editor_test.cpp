// The overworld tile editor driven by scripted keys: as the browser that the map editor hands
// the overworld to (paging, warps, the music of map 1), and in edit mode behind the run
// editor's E (painting, the wraps, the runs each row needs against its budget, the save check).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overworld/run_editor.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/overworld_fixture.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using namespace testsupport;
namespace ti = testimage;

const std::string kEsc = "\x1B";
const std::string kEnter = "\r";
const std::string kTab = "\t";


class TileEditor : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;
    ti::Bytes image;
    int version = ti::kDragonWarrior;

    void SetUp() override { startOnBuiltImage(ti::kDragonWarrior); }

    void startOnBuiltImage(int v) {
        version = v;
        headless = &startOnTestImage(folder, v);
        image = ti::buildImage(v);
        state.currentMap = 5;
    }
    void start(const OverworldFixture& fixture) {
        headless = &startOnTestImage(folder, version);
        image = writeImageWithOverworld(folder, version, fixture.block);
        writeRowLengthFile(folder, fixture.rowLengths);
        state.currentMap = 5;
    }

    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    void expect(std::function<void()> step) { headless->check(std::move(step)); }

    // The map editor over the script so far, ended with Esc.
    void runMapEditor() {
        headless->key(kEsc);
        mapEditorLoop();
        EXPECT_TRUE(headless->scriptDone());
    }
    // The run editor as the O key starts it, over the script so far, then left without saving.
    void runRunEditor() {
        headless->key(kEsc);
        answerQuestion(*headless, "N");
        clearScreen();
        state.mapKind = Overworld;
        editOverworldRuns();
        EXPECT_TRUE(headless->scriptDone());
    }

    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }
    static std::vector<int> blockInMemory() {
        return {state.overworldData.bytes().begin(), state.overworldData.bytes().end()};
    }
    std::vector<int> blockOf(const ti::Bytes& bytes) const {
        std::vector<int> block;
        for (int i = 0; i < kOverworldBlockSize; ++i) block.push_back(bytes[overworldOffset(version, i)]);
        return block;
    }
    static void expectWorldCursor(int x, int y) {
        EXPECT_EQ(state.worldCursorX, x);
        EXPECT_EQ(state.worldCursorY, y);
        EXPECT_TRUE(panelRowShows(14, "Cursor X,Y=" + std::to_string(x) + ", " + std::to_string(y)));
    }
    static void expectBrowsing() {
        EXPECT_EQ(state.currentMap, 1);
        EXPECT_EQ(state.mapKind, Overworld);
        const char* panel[] = {"Alefgard  h1D6E", "120x120, RLE", "Keys:", "Arrows: Move Around", "ESC: Throne Room",
                               "W: Warp", "M: Change Music", "", "Just browsing...", "(not editing!)"};
        for (int row = 1; row <= 10; ++row) EXPECT_TRUE(panelRowShows(row, panel[row - 1]));
    }
    static void expectEditing() {
        const char* panel[] = {"Alefgard  h1D6E", "120x120, RLE", "Keys:", "Arrows: Move Around", "ESC: Return without",
                               "     Saving!", "Enter: Get Tile", "Space: Paste Tile", "+/- Change Tile", "S: Keep Changes"};
        for (int row = 1; row <= 10; ++row) EXPECT_TRUE(panelRowShows(row, panel[row - 1]));
        EXPECT_TRUE(panelRowShows(12, "TAB: ToggleDrawMode"));
        EXPECT_TRUE(panelRowShows(18, "M: Change Music"));
    }
};

// --- Browse mode: the map editor's hand-off ------------------------------------------------

struct PagingCase {
    const char* what;
    int fromMap;
    int x, y;                          // the map editor's cursor before the key
    std::vector<std::string> toWorld;  // the keys that make the overworld current
    int worldX, worldY;                // the browser's cursor on entry
    std::string leave;                 // the browser's key
    int map;                           // current afterwards
    int cursorX, cursorY;              // the map editor's cursor afterwards
};

TEST_F(TileEditor, BrowserOpensWhereverTheOverworldBecomesCurrentAndPagesAway) {
    const PagingCase cases[] = {
        {"Page Up from the throne room, then Page Up", 5, 3, 4, {kKeyPageUp}, 3, 4, kKeyPageUp, 29, 3, 4},
        {"Page Up from the throne room, then Page Down", 5, 3, 4, {kKeyPageUp}, 3, 4, kKeyPageDown, 5, 3, 4},
        {"Page Up from the throne room, then Esc", 5, 3, 4, {kKeyPageUp}, 3, 4, kEsc, 5, 3, 4},
        {"page 1 at the prompt, then Page Down", 5, 7, 2, {"P", "1", kEnter}, 7, 2, kKeyPageDown, 5, 7, 2},
        {"Page Down from map 29, then Esc", 29, 6, 7, {kKeyPageDown}, 6, 7, kEsc, 5, 6, 7},
        // Tantegel Castle's stairs (link 0) lead up to the overworld at (44, 44).
        {"a warp from Tantegel Castle, then Esc", 4, 15, 29, {"W"}, 44, 44, kEsc, 5, 9, 9},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.what);
        startOnBuiltImage(ti::kDragonWarrior);
        state.currentMap = c.fromMap;
        expect([&] {
            state.cursorX = c.x;
            state.cursorY = c.y;
        });
        keys(c.toWorld);
        expect([&] {
            expectBrowsing();
            expectWorldCursor(c.worldX, c.worldY);
        });
        headless->key(c.leave);
        expect([&] {
            EXPECT_EQ(state.currentMap, c.map);
            EXPECT_NE(state.mapKind, Overworld);
            EXPECT_EQ(state.cursorX, c.cursorX);
            EXPECT_EQ(state.cursorY, c.cursorY);
            if (c.map == 5) {
                EXPECT_TRUE(panelRowShows(1, "Throne Room"));
            }
        });
        runMapEditor();
        EXPECT_EQ(imageOnDisk(), image);
    }
}

// Link 0 joins Tantegel Castle (map 4, 15, 29) and the overworld (44, 44); link 50 is made to
// join two overworld cells.
TEST_F(TileEditor, WarpsLeaveTheOverworldAndComeBack) {
    state.warpTable(DownEnd, 50, 0) = 1;
    state.warpTable(DownEnd, 50, 1) = 45;
    state.warpTable(DownEnd, 50, 2) = 44;
    state.warpTable(UpEnd, 50, 0) = 1;
    state.warpTable(UpEnd, 50, 1) = 100;
    state.warpTable(UpEnd, 50, 2) = 7;
    state.currentMap = 4;
    expect([] {
        state.cursorX = 15;
        state.cursorY = 29;
    });
    headless->key("W");
    expect([] { expectWorldCursor(44, 44); });
    headless->key("w");
    expect([&] {
        EXPECT_EQ(state.currentMap, 4);
        EXPECT_EQ(state.mapKind, Plain);
        EXPECT_EQ(state.cursorX, 15);
        EXPECT_EQ(state.cursorY, 29);
        EXPECT_EQ(tunesPlayed(*headless, state.warpTune), 2);
    });
    headless->key("W");
    expect([] {
        expectBrowsing();
        expectWorldCursor(44, 44);
    });
    // Both ends on the overworld: the browser stays, its key lines cleared by the warp.
    keys({kKeyRight, "W"});
    expect([&] {
        EXPECT_EQ(state.currentMap, 1);
        expectWorldCursor(100, 7);
        EXPECT_EQ(tunesPlayed(*headless, state.warpTune), 4);
    });
    keys({kKeyLeft, "W"});  // (99, 7) is no warp end
    expect([&] {
        EXPECT_EQ(state.currentMap, 1);
        expectWorldCursor(99, 7);
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1);
        EXPECT_EQ(state.cursorX, 99);
        EXPECT_EQ(state.cursorY, 7);
    });
    headless->key(kEsc);
    expect([] {
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(state.cursorX, 9);
        EXPECT_EQ(state.cursorY, 7);
    });
    runMapEditor();
    EXPECT_EQ(imageOnDisk(), image);
    EXPECT_TRUE(reportedErrors().empty());
}

// A damaged image can send a warp to any byte of the overworld; the browser's cursor stays on
// the map, whether the map editor's W lands there or the browser's own. Link 0 joins
// Tantegel Castle (map 4, 15, 29) and the overworld (44, 44); link 50 is made to lead from the
// overworld's (45, 44) to the landing. Each showing of the overworld refuses the landing's
// mark, which lies off the grid, with error 9.
TEST_F(TileEditor, WarpLandingOffTheOverworldLeavesTheWorldCursorClamped) {
    struct Case {
        const char* what;
        bool fromBrowser;
        int landingX, landingY;
        int clampedX, clampedY;
    };
    const Case cases[] = {
        {"the map editor's W, both beyond", false, 200, 130, 119, 119},
        {"the browser's W, both beyond", true, 130, 250, 119, 119},
        {"the browser's W, x beyond", true, 255, 7, 119, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOnBuiltImage(ti::kDragonWarrior);
        if (c.fromBrowser) {
            state.warpTable(DownEnd, 50, 0) = 1;
            state.warpTable(DownEnd, 50, 1) = 45;
            state.warpTable(DownEnd, 50, 2) = 44;
            state.warpTable(UpEnd, 50, 0) = 1;
            state.warpTable(UpEnd, 50, 1) = c.landingX;
            state.warpTable(UpEnd, 50, 2) = c.landingY;
        } else {
            state.warpTable(DownEnd, 0, 1) = c.landingX;
            state.warpTable(DownEnd, 0, 2) = c.landingY;
        }
        state.currentMap = 4;
        expect([] {
            state.cursorX = 15;
            state.cursorY = 29;
        });
        keys({"W", "Y"});
        if (c.fromBrowser) keys({kKeyRight, "W", "Y"});
        expect([&] {
            EXPECT_EQ(state.currentMap, 1);
            EXPECT_EQ(state.mapKind, Overworld);
            expectWorldCursor(c.clampedX, c.clampedY);
            EXPECT_EQ(tunesPlayed(*headless, state.warpTune), c.fromBrowser ? 2 : 1);
            EXPECT_EQ(reportedErrors(), std::vector<int>(c.fromBrowser ? 2 : 1, 9));
        });
        headless->key(kEsc);
        runMapEditor();
        EXPECT_EQ(imageOnDisk(), image);
    }
}

// The pixels of overworld cell (x, y) from `from` to `to` pixels into it, row by row.
std::vector<int> cellPixels(int x, int y, int from = 0, int to = 3) {
    std::vector<int> pixels;
    for (int py = from; py <= to; ++py)
        for (int px = from; px <= to; ++px) pixels.push_back(pixelAt(4 * x + px, 4 * y + py));
    return pixels;
}

// Draw mode switched on in the map editor stays on in the browser: each move copies the
// terrain of the cell left into the cell entered, in the grid and on the screen, never in the
// image. The overworld's (23, 26) is sea, (24, 26) and (24, 27) are grass.
TEST_F(TileEditor, BrowserEnteredWithDrawModeOnCopiesTheTerrainOfTheCellLeft) {
    const int sea = 4, grass = 0;
    ASSERT_EQ(ti::overworld()[26][23], sea);
    ASSERT_EQ(ti::overworld()[26][24], grass);
    ASSERT_EQ(ti::overworld()[27][24], grass);
    state.currentMap = 4;  // 30 by 30, so the map editor's cursor can stand on (23, 26)
    expect([] {
        state.cursorX = 23;
        state.cursorY = 26;
    });
    keys({kTab, "P", "1", kEnter});
    expect([] {
        expectBrowsing();
        expectWorldCursor(23, 26);
        EXPECT_NE(state.drawMode, 0);
    });
    headless->key(kKeyRight);
    expect([] {
        expectWorldCursor(24, 26);
        // Inside the cursor's box, the cell entered shows sea at once.
        EXPECT_EQ(cellPixels(24, 26, 1, 2), cellPixels(23, 26, 1, 2));
    });
    headless->key(kKeyDown);
    expect([&] {
        expectWorldCursor(24, 27);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const bool painted = x == 24 && (y == 26 || y == 27);
                ASSERT_EQ(state.mapTiles(x, y), painted ? sea : ti::overworld()[std::size_t(y)][std::size_t(x)])
                    << x << "," << y;
            }
        EXPECT_EQ(cellPixels(24, 26), cellPixels(23, 26));
        EXPECT_NE(cellPixels(24, 26), cellPixels(25, 26)) << "grass and sea look different";
    });
    headless->key(kEsc);
    runMapEditor();
    EXPECT_EQ(imageOnDisk(), image);
}

TEST_F(TileEditor, BrowserIgnoresTheEditKeys) {
    keys({kKeyPageUp, "+", "+", " ", kTab, "S", kKeyRight});
    expect([] {
        expectBrowsing();
        EXPECT_EQ(state.drawMode, 0);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(state.mapTiles(x, y), ti::overworld()[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) << x << "," << y;
        // "Draw with:" follows the terrain under the cursor, (1, 0) of the image's overworld.
        EXPECT_EQ(state.paintTile, static_cast<int>(ti::overworld()[0][1]));
    });
    headless->key(kEsc);
    runMapEditor();
    EXPECT_EQ(imageOnDisk(), image);
}

// --- The music of map 1 ----------------------------------------------------------------------

struct MusicCase {
    const char* name;
    int version;
    bool browsing;  // else edit mode, from the run editor opened on map 7
    std::size_t offset;
};
void PrintTo(const MusicCase& c, std::ostream* os) { *os << c.name; }

class OverworldMusic : public TileEditor, public ::testing::WithParamInterface<MusicCase> {};

// Map 1's music byte is 5 in the test image; Down then Enter makes it 6.
TEST_P(OverworldMusic, MEditsMapOnesByteAndNothingElse) {
    const MusicCase& c = GetParam();
    startOnBuiltImage(c.version);
    ASSERT_EQ(image[c.offset], 0x05);
    if (c.browsing) {
        keys({kKeyPageUp, "M"});
    } else {
        state.currentMap = 7;
        keys({"O", "E", "m"});
    }
    expect([] { EXPECT_TRUE(panelRowShows(13, "Music Editor")); });
    keys({kKeyDown, kEnter});
    expect([&] {
        if (c.browsing) {
            expectBrowsing();
        } else {
            EXPECT_EQ(state.currentMap, 7);
            expectEditing();
        }
    });
    keys(c.browsing ? std::vector<std::string>{kEsc} : std::vector<std::string>{kEsc, kEsc});
    if (!c.browsing) answerQuestion(*headless, "N");
    runMapEditor();
    ti::Bytes expected = image;
    expected[c.offset] = 0x06;
    EXPECT_EQ(imageOnDisk(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, OverworldMusic,
                         ::testing::Values(MusicCase{"BrowsingDragonWarrior", ti::kDragonWarrior, true, 0x31BF},
                                           MusicCase{"BrowsingDragonQuest", ti::kDragonQuest, true, 0x33C2},
                                           MusicCase{"EditingDragonWarrior", ti::kDragonWarrior, false, 0x31BF},
                                           MusicCase{"EditingDragonQuest", ti::kDragonQuest, false, 0x33C2}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Edit mode, behind the run editor's E ----------------------------------------------------

// Row r holds terrain r % 16 in eight canonical bytes and owns one spare byte (budget 9),
// except rows 10, 20 and the last, 119, which own no spare byte (budget 8).
OverworldFixture editFixture() {
    std::vector<FixtureRow> rows;
    for (int r = 0; r < 120; ++r) rows.push_back({plainRow(r % 16), r == 10 || r == 20 || r == 119 ? 0 : 1});
    return layRows(rows);
}

class EditMode : public TileEditor {
protected:
    OverworldFixture fixture = editFixture();
    void SetUp() override {
        TileEditor::SetUp();
        start(fixture);
        headless->key("E");
        expect([] { expectEditing(); });
    }
};

TEST_F(EditMode, PaintGetAndPasteTiles) {
    keys({"+", "+", "+"});
    expect([] {
        EXPECT_EQ(state.paintTile, 3);
        EXPECT_TRUE(panelRowShows(15, "Draw with:  3"));
    });
    keys({" ", kKeyRight});
    expect([] {
        EXPECT_EQ(state.mapTiles(0, 0), 3);
        EXPECT_EQ(state.mapTiles(1, 0), 0) << "moving without draw mode paints nothing";
    });
    keys({kKeyDown, kEnter});
    expect([] {
        EXPECT_EQ(state.paintTile, 1) << "the terrain of row 1";
        EXPECT_TRUE(panelRowShows(15, "Draw with:  1"));
    });
    keys({kKeyUp, kTab});
    expect([] {
        EXPECT_EQ(state.drawMode, -1);
        EXPECT_EQ(state.mapTiles(1, 0), 1) << "switching draw mode on paints at once";
        EXPECT_EQ(pixelAt(4, 0), 2) << "draw mode's box";
    });
    keys({kKeyRight, kKeyRight});
    expect([] {
        EXPECT_EQ(state.mapTiles(2, 0), 1);
        EXPECT_EQ(state.mapTiles(3, 0), 1);
    });
    keys({kTab, kKeyRight});
    expect([] {
        EXPECT_EQ(state.drawMode, 0);
        EXPECT_EQ(state.mapTiles(3, 0), 1) << "switching draw mode off paints nothing";
        EXPECT_EQ(state.mapTiles(4, 0), 0);
        EXPECT_EQ(pixelAt(16, 0), 15) << "the plain box";
    });
    headless->key(kEsc);
    expect([&] { EXPECT_EQ(blockInMemory(), blockOf(image)) << "Esc keeps the painting out of the block"; });
    runRunEditor();
}

TEST_F(EditMode, CursorAndPaintTileWrapAround) {
    struct Step {
        std::string key;
        int x, y, paint;
    };
    const Step steps[] = {
        {kKeyLeft, 119, 0, 0}, {kKeyUp, 119, 119, 0}, {kKeyRight, 0, 119, 0}, {kKeyDown, 0, 0, 0},
        {"-", 0, 0, 15},       {"+", 0, 0, 0},         {"=", 0, 0, 1},        {"-", 0, 0, 0},
    };
    for (const Step& s : steps) {
        headless->key(s.key);
        expect([s] {
            expectWorldCursor(s.x, s.y);
            EXPECT_EQ(state.paintTile, s.paint);
        });
    }
    headless->key(kEsc);
    runRunEditor();
}

// The runs a row needs against its budget; only a row that needs more than its budget shows
// the count in colour 12. Painting one tile at the west end of a plain row makes it need 9.
TEST_F(EditMode, MassesShowATooLongRowsCountInColourTwelve) {
    struct Case {
        const char* what;
        int row;
        std::vector<int> painted;  // columns of the row painted with terrain 1
        const char* masses;
        bool tooLong;
    };
    const Case cases[] = {
        {"as stored", 5, {}, "Masses: 8/9", false},
        {"one run more, within the budget", 5, {0}, "Masses: 9/9", false},
        {"as stored, budget 8", 10, {}, "Masses: 8/8", false},
        {"one run over the budget", 10, {0}, "Masses: 9/8", true},
        {"three runs over the budget", 10, {0, 2}, "Masses: 11/8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        headless->key("+");
        keys(times(c.row, kKeyDown));
        int x = 0;
        for (int column : c.painted) {
            keys(times(column - x, kKeyRight));
            headless->key(" ");
            x = column;
        }
        expect([&] {
            EXPECT_TRUE(panelRowShows(16, c.masses));
            const int countEnd = 62 + static_cast<int>(std::string(c.masses).find('/'));  // 1-based column of "/"
            const int count12 = countPixels(12, 8 * 69, 240, 8 * (countEnd - 1) - 1, 255);
            if (c.tooLong) {
                EXPECT_GT(count12, 0) << "the count in colour 12";
            } else {
                EXPECT_EQ(count12, 0);
            }
            EXPECT_EQ(countPixels(12, 8 * (countEnd - 1), 240, 639, 255), 0) << "the budget in colour 15";
            EXPECT_EQ(countPixels(12, 488, 0, 639, 223), 0);
        });
        headless->key(kEsc);
        runRunEditor();
    }
}

// Save: every row within its budget encodes the grid into the block and goes back to the
// run editor; a row over it is refused with the cursor moved to the first such row.
TEST_F(EditMode, SaveIsRefusedOnTheFirstRowOverItsBudget) {
    struct Case {
        const char* what;
        std::vector<int> paintedRows;  // column 0 painted with terrain 1
        int x, y;                      // the cursor when S is pressed
        int refusedRow;                // -1: accepted
    };
    const Case cases[] = {
        {"every row within its budget", {5}, 4, 5, -1},
        {"one row one run over", {5, 10}, 7, 30, 10},
        {"two rows over stop at the lower-numbered", {20, 10}, 3, 40, 10},
        {"the last row over", {119}, 6, 50, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        headless->key("+");
        int y = 0;
        for (int row : c.paintedRows) {
            keys(times((row - y + 120) % 120, kKeyDown));
            headless->key(" ");
            y = row;
        }
        keys(times(c.x, kKeyRight));
        keys(times((c.y - y + 120) % 120, kKeyDown));
        headless->key("S");
        if (c.refusedRow >= 0) {
            expect([&] {
                expectEditing();
                expectWorldCursor(c.x, c.refusedRow);
                EXPECT_TRUE(panelRowShows(16, "Masses: 9/8"));
                EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1);
                EXPECT_EQ(blockInMemory(), blockOf(image)) << "nothing encoded";
            });
            headless->key(kKeyRight);
            expect([&] { expectWorldCursor(c.x + 1, c.refusedRow); });
            headless->key(kEsc);
        } else {
            expect([&] {
                EXPECT_TRUE(panelRowShows(6, "+- Change Length")) << "back in the run editor";
                // Row 5 begins at byte 45: one tile of terrain 1, then 119 of terrain 5.
                std::vector<int> expected = blockOf(image);
                const std::vector<int> row5 = {0x10, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x56};
                std::copy(row5.begin(), row5.end(), expected.begin() + 45);
                EXPECT_EQ(blockInMemory(), expected);
                EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 0);
            });
            headless->key("E");
            expect([&] { expectWorldCursor(c.x, 0); });
            headless->key(kEsc);
        }
        runRunEditor();
        EXPECT_EQ(imageOnDisk(), image) << "only the run editor writes the image";
    }
}

// --- The cursor on entry ---------------------------------------------------------------------

struct ClampCase {
    int x, y;
    int clampedX, clampedY;
};

// The map editor's cursor (which a warp or an object of the image can set to any byte) becomes
// the browser's cursor; a cursor left out of range before E becomes the edit mode's.
TEST_F(TileEditor, WorldCursorIsClampedIntoTheMapOnEntry) {
    const ClampCase browse[] = {{300, 250, 119, 119}, {130, 4, 119, 4}, {5, 200, 5, 119}};
    for (const ClampCase& c : browse) {
        SCOPED_TRACE(testing::Message() << "browse " << c.x << "," << c.y);
        startOnBuiltImage(ti::kDragonWarrior);
        expect([c] {
            state.cursorX = c.x;
            state.cursorY = c.y;
        });
        keys({"P", "1", kEnter});
        expect([c] {
            expectBrowsing();
            expectWorldCursor(c.clampedX, c.clampedY);
            EXPECT_TRUE(reportedErrors().empty());
        });
        headless->key(kEsc);
        runMapEditor();
    }
    const ClampCase edit[] = {{-3, 500, 0, 119}, {200, 60, 119, 60}, {-1, -1, 0, 0}};
    for (const ClampCase& c : edit) {
        SCOPED_TRACE(testing::Message() << "edit " << c.x << "," << c.y);
        start(editFixture());
        expect([c] {
            state.worldCursorX = c.x;
            state.worldCursorY = c.y;
        });
        headless->key("E");
        expect([c] {
            expectEditing();
            expectWorldCursor(c.clampedX, c.clampedY);
            EXPECT_TRUE(reportedErrors().empty());
        });
        headless->key(kEsc);
        runRunEditor();
    }
}

}  // namespace
}  // namespace mapedit
