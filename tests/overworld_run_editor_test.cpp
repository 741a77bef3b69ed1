// The overworld run editor driven by scripted keys, opened directly and through the map
// editor's O key: the run cursor and its snap from row to row, the length and terrain keys,
// the byte swap, the named places, the tile editor behind E, saving and leaving, and
// row-length files that cannot describe the block.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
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


// Row r holds terrain r % 16 in its eight canonical bytes, then `spare` bytes it does not need.
std::vector<FixtureRow> plainRows(int spare = 0) {
    std::vector<FixtureRow> rows;
    for (int r = 0; r < 120; ++r) rows.push_back({plainRow(r % 16), spare});
    return rows;
}

// Runs of 16 tiles appended until the row reaches 120 tiles, the last one cut to fit; a row
// already past 120 tiles is left as it is.
RunList padded(RunList runs) {
    int tiles = 0;
    for (auto [t, n] : runs) tiles += n;
    for (int k = 0; tiles < 120; ++k) {
        const int n = std::min(16, 120 - tiles);
        runs.push_back({(k + 9) % 16, n});
        tiles += n;
    }
    return runs;
}

class RunEditor : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;
    ti::Bytes image;  // TEST.NES as the test wrote it
    int version = ti::kDragonWarrior;

    void SetUp() override { startOnBuiltImage(ti::kDragonWarrior); }

    void startOnBuiltImage(int v) {
        version = v;
        headless = &startOnTestImage(folder, v);
        image = ti::buildImage(v);
        state.currentMap = 5;
    }
    void start(const OverworldFixture& fixture, int v = ti::kDragonWarrior) {
        version = v;
        headless = &startOnTestImage(folder, v);
        image = writeImageWithOverworld(folder, v, fixture.block);
        writeRowLengthFile(folder, fixture.rowLengths);
        state.currentMap = 5;
    }

    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    void expect(std::function<void()> step) { headless->check(std::move(step)); }

    // The run editor as the O key starts it, over the script so far, which must leave it.
    void runEditor() {
        clearScreen();
        state.mapKind = Overworld;
        editOverworldRuns();
        EXPECT_TRUE(headless->scriptDone());
    }
    void leaveWith(const std::string& answer) {
        headless->key(kEsc);
        answerQuestion(*headless, answer);
    }
    // The map editor over the script so far, ended with Esc.
    void runMapEditor() {
        headless->key(kEsc);
        mapEditorLoop();
        EXPECT_TRUE(headless->scriptDone());
    }

    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }
    // The block as the image holds it.
    std::vector<int> blockOf(const ti::Bytes& bytes) const {
        std::vector<int> block;
        for (int i = 0; i < kOverworldBlockSize; ++i) block.push_back(bytes[overworldOffset(version, i)]);
        return block;
    }
    static std::vector<int> blockInMemory() {
        return {state.overworldData.bytes().begin(), state.overworldData.bytes().end()};
    }
    static void expectCursor(int row, int index, int column) {
        EXPECT_EQ(state.runCursorRow, row);
        EXPECT_EQ(state.runCursorIndex, index);
        EXPECT_EQ(state.runCursorColumn, column);
        EXPECT_TRUE(panelRowShows(13, "Csr X,Y=" + std::to_string(column) + "," + std::to_string(row)));
    }
};

TEST_F(RunEditor, OpensWithItsPanelAndTheCursorOnTheFirstRunOfRowZero) {
    // Left over from an earlier opening and from the tile editor.
    state.runCursorRow = 57;
    state.runCursorIndex = 500;
    state.runCursorColumn = 33;
    state.worldCursorX = 50;
    state.worldCursorY = 60;
    expect([] {
        const char* panel[] = {"Alefgard  h1D6E", "120x120, 2294 Bytes", "Keys:", "Arrows: Move Around", "ESC: QUIT",
                               "+- Change Length", "[] Change Terrain", "S: Save", "P: Show Specials", "B: Byteswap",
                               "E: Super Editor"};
        for (int row = 1; row <= 11; ++row) EXPECT_TRUE(panelRowShows(row, panel[row - 1])) << "row " << row;
        expectCursor(0, 0, 0);
        EXPECT_EQ(state.worldCursorX, 0);
        EXPECT_EQ(state.worldCursorY, 0);
        // The first run of the test image is sixteen tiles of sea: the box frames exactly them.
        EXPECT_EQ(countPixels(11, 0, 0, 63, 0), 64);
        EXPECT_EQ(countPixels(11, 0, 3, 63, 3), 64);
        EXPECT_EQ(countPixels(11, 0, 0, 0, 3), 4);
        EXPECT_EQ(countPixels(11, 63, 0, 63, 3), 4);
        EXPECT_EQ(countPixels(10, 483, 0, 483, 479), 480) << "the separator";
    });
    leaveWith("N");
    runEditor();
}

// Plain rows of eight bytes each: row r starts at block byte 8r.
TEST_F(RunEditor, ArrowKeysMoveFromRunToRunAndFromRowToRow) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        int row, index, column;
    };
    std::vector<std::string> threeRightsDown = times(3, kKeyRight);
    threeRightsDown.push_back(kKeyDown);
    const Case cases[] = {
        {"Left on a row's first byte stays", {kKeyLeft}, 0, 0, 0},
        {"Right", {kKeyRight}, 0, 1, 16},
        {"Right to the row's last byte", times(7, kKeyRight), 0, 7, 112},
        {"Right on the row's last byte stays", times(9, kKeyRight), 0, 7, 112},
        {"Right then Left", {kKeyRight, kKeyLeft}, 0, 0, 0},
        {"Up from row 0 wraps to row 119", {kKeyUp}, 119, 952, 0},
        {"Down from row 119 wraps to row 0", {kKeyUp, kKeyDown}, 0, 0, 0},
        {"Down", {kKeyDown}, 1, 8, 0},
        {"Down keeps the column of equal runs", threeRightsDown, 1, 11, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(layRows(plainRows()));
        keys(c.keys);
        expect([&] { expectCursor(c.row, c.index, c.column); });
        leaveWith("N");
        runEditor();
    }
}

// A run qualifies when its middle (start column plus half its length, halves kept) lies
// strictly east of the old run's start column; none qualifying leaves the row's last byte.
TEST_F(RunEditor, SnapTakesTheFirstRunWhoseMiddleLiesEastOfTheOldColumn) {
    struct Case {
        const char* what;
        RunList from;  // row 0
        int rights;    // then the cursor's column is the old column
        RunList to;    // rows 1 and 119
        int offset, column;
    };
    const RunList sixteens = {{1, 16}, {2, 16}, {3, 16}, {4, 16}, {5, 16}, {6, 16}, {7, 16}};
    RunList toEastEdge = sixteens, pastEastEdge = sixteens, lastRunAt112 = sixteens;
    toEastEdge.insert(toEastEdge.end(), {{8, 6}, {9, 2}});                  // column 118 after 8 rights
    pastEastEdge.insert(pastEastEdge.end(), {{8, 8}, {9, 16}, {10, 16}});  // column 120 after 8 rights
    lastRunAt112.push_back({11, 8});
    const Case cases[] = {
        {"a middle exactly on the old column is passed over", {{1, 4}, {2, 4}}, 1, {{3, 8}, {4, 16}}, 1, 8},
        {"a middle one column east is taken", {{1, 3}}, 1, {{3, 8}, {4, 16}}, 0, 0},
        {"an odd run's middle half a column east is taken", {{1, 2}}, 1, {{3, 5}, {4, 7}}, 0, 0},
        {"an odd run's middle half a column west is passed over", {{1, 3}}, 1, {{3, 5}, {4, 7}}, 1, 5},
        {"the last run when no run's middle is east", toEastEdge, 8, lastRunAt112, 7, 112},
        {"from past the east edge to the row's last byte", pastEastEdge, 8, lastRunAt112, 7, 112},
    };
    for (const Case& c : cases)
        for (bool down : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (down ? ", Down" : ", Up"));
            std::vector<FixtureRow> rows = plainRows();
            rows[0] = {runBytes(padded(c.from))};
            rows[1] = rows[119] = {runBytes(padded(c.to))};
            const OverworldFixture fixture = layRows(rows);
            start(fixture);
            keys(times(c.rights, kKeyRight));
            const int target = down ? 1 : 119;
            headless->key(down ? kKeyDown : kKeyUp);
            expect([&] {
                expectCursor(target, fixture.rowStart(target) + c.offset, c.column);
                EXPECT_TRUE(reportedErrors().empty());
            });
            leaveWith("N");
            runEditor();
        }
}

TEST_F(RunEditor, LengthAndTerrainKeysStopAtTheirLimitsAndWriteTheByteBack) {
    struct Case {
        int before;
        std::string key;
        int after;
    };
    const Case cases[] = {
        {0x0F, "+", 0x0F}, {0x0F, "-", 0x0E}, {0x00, "-", 0x00}, {0x00, "+", 0x01},
        {0xF5, "]", 0xF5}, {0xF5, "[", 0xE5}, {0x05, "[", 0x05}, {0x05, "]", 0x15},
        {0x05, "=", 0x05},  // "=" is no "+" here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.before << " " << c.key);
        std::vector<FixtureRow> rows = plainRows();
        rows[0].bytes[0] = c.before;
        start(layRows(rows));
        headless->key(c.key);
        expect([&] {
            std::vector<int> expected = blockOf(image);
            expected[0] = c.after;
            EXPECT_EQ(blockInMemory(), expected);
            EXPECT_EQ(state.runLengthCode, c.after % 16);
            expectCursor(0, 0, 0);
        });
        leaveWith("N");
        runEditor();
    }
}

// The pixels of tile (x, y) that no run cursor box can cover.
std::vector<int> tileInside(int x, int y) {
    std::vector<int> pixels;
    for (int py = 4 * y + 1; py <= 4 * y + 2; ++py)
        for (int px = 4 * x; px <= 4 * x + 3; ++px) pixels.push_back(pixelAt(px, py));
    return pixels;
}
std::vector<int> wholeTile(int x, int y) {
    std::vector<int> pixels;
    for (int py = 4 * y; py <= 4 * y + 3; ++py)
        for (int px = 4 * x; px <= 4 * x + 3; ++px) pixels.push_back(pixelAt(px, py));
    return pixels;
}

// Row 0 is terrain 0 and row 1 terrain 1 (their pictures differ); a changed row shows at once
// what its bytes now say, its last tile taken from the next row when it has grown short.
TEST_F(RunEditor, ChangedRowIsRedrawnFromItsBytes) {
    start(layRows(plainRows()));
    expect([] { ASSERT_NE(tileInside(5, 0), tileInside(5, 1)) << "terrains 0 and 1 must look different"; });
    headless->key("]");
    expect([] { EXPECT_EQ(tileInside(5, 0), tileInside(5, 1)); });
    keys({"[", "-"});
    expect([] { EXPECT_EQ(wholeTile(119, 0), wholeTile(119, 1)) << "tile 119 now comes from row 1's first run"; });
    leaveWith("N");
    runEditor();
}

// Row r's byte k holds terrain (r + k) % 16, so every swap shows.
TEST_F(RunEditor, ByteSwapTakesTheNextByteOfTheBlockWhateverRowItBelongsTo) {
    std::vector<FixtureRow> rows;
    for (int r = 0; r < 120; ++r) {
        std::vector<int> bytes;
        for (int k = 0; k < 8; ++k) bytes.push_back((r + k) % 16 * 16 + (k < 7 ? 15 : 7));
        rows.push_back({bytes});
    }
    const OverworldFixture fixture = layRows(rows);
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        int index;    // the cursor's byte, unchanged by B
        bool swapped; // bytes index and index + 1 exchanged, else nothing changed
    };
    std::vector<std::string> rowLast = times(7, kKeyRight), lastRowLast = {kKeyUp}, twice = {kKeyRight, kKeyRight};
    rowLast.push_back("B");
    lastRowLast.insert(lastRowLast.end(), {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, "b"});
    twice.insert(twice.end(), {"B", "B"});
    const Case cases[] = {
        {"inside a row", {kKeyRight, kKeyRight, "B"}, 2, true},
        {"twice on the same byte", twice, 2, false},
        {"a row's last byte with the next row's first", rowLast, 7, true},
        {"row 119's last byte with the first byte after the rows", lastRowLast, 959, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(fixture);
        keys(c.keys);
        expect([&] {
            std::vector<int> expected = blockOf(image);
            if (c.swapped) std::swap(expected[static_cast<std::size_t>(c.index)], expected[static_cast<std::size_t>(c.index + 1)]);
            EXPECT_EQ(blockInMemory(), expected);
            EXPECT_EQ(state.runCursorIndex, c.index);
            EXPECT_TRUE(reportedErrors().empty());
        });
        leaveWith("N");
        runEditor();
    }
}

// Rows 0..118 own 19 bytes (eight canonical, eleven runs of 16 tiles past the east edge), row
// 119 owns the block's last 59 (eight canonical, 51 one-tile runs): 2320 bytes in all.
TEST_F(RunEditor, BlockFilledToItsLastByteIsNeverReadOrWrittenBeyond) {
    std::vector<FixtureRow> rows;
    for (int r = 0; r < 119; ++r) rows.push_back({plainRow(r % 16), 11, r % 16 * 16 + 15});
    rows.push_back({plainRow(7), 51, 0x00});
    const OverworldFixture fixture = layRows(rows);
    ASSERT_EQ(fixture.block.size(), 2320u);
    start(fixture);
    expect([] { EXPECT_TRUE(panelRowShows(1, "Alefgard  h1D6E")) << "a file whose rows fill the block exactly is taken"; });
    keys({kKeyUp, kKeyUp});
    keys(times(18, kKeyRight));
    // A run that starts east of the map is marked without crossing the separator.
    const auto panelUntouched = [] {
        EXPECT_EQ(countPixels(11, 483, 0, 639, 479), 0);
        EXPECT_EQ(countPixels(10, 483, 0, 483, 479), 480);
    };
    expect([&] {
        expectCursor(118, 2260, 280);
        panelUntouched();
    });
    // No run of row 119 has its middle east of column 280: the cursor settles on its last byte,
    // the block's last, without looking past it.
    headless->key(kKeyDown);
    expect([&] {
        expectCursor(119, 2319, 170);
        panelUntouched();
    });
    keys({kKeyRight, "B"});
    expect([&] {
        expectCursor(119, 2319, 170);
        EXPECT_EQ(blockInMemory(), blockOf(image));
    });
    keys({"+", "S"});
    expect([&] {
        ti::Bytes expected = image;
        expected[overworldOffset(version, 2319)] = 0x01;
        EXPECT_EQ(imageOnDisk(), expected);
        EXPECT_TRUE(reportedErrors().empty());
    });
    leaveWith("N");
    runEditor();
}

struct Place {
    const char* name;
    int x, y, row, column;
};
const Place kPlaces[] = {
    {"Rain Shrine", 81, 1, 1, 43}, {"Garinham", 2, 2, 1, 3},   {"Kol", 104, 10, 3, 54},      {"Erd's Cave", 28, 12, 4, 16},
    {"Breconray", 48, 41, 11, 26}, {"Tantegel", 43, 43, 12, 24}, {"Pass1", 104, 44, 12, 54},   {"Pass2", 104, 49, 13, 54},
    {"Charlock", 48, 48, 13, 26},  {"Cave", 29, 57, 15, 17},     {"Rimuldar", 102, 72, 19, 53}, {"Hauksness", 25, 89, 23, 15},
    {"Cantlin", 73, 102, 26, 39},  {"Rbow", 108, 109, 28, 56},
};

TEST_F(RunEditor, PShowsTheNamedPlacesUntilAKeyWhichDoesNothingElse) {
    std::vector<std::vector<int>> before;
    expect([&] {
        for (const Place& p : kPlaces) before.push_back(wholeTile(p.x, p.y));
    });
    headless->key("p");
    expect([] {
        for (const Place& p : kPlaces) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(screenRowText(p.row).substr(static_cast<std::size_t>(p.column - 1), std::string(p.name).size()), p.name);
            EXPECT_EQ(countPixels(4, 4 * p.x, 4 * p.y, 4 * p.x + 3, 4 * p.y) + countPixels(4, 4 * p.x, 4 * p.y + 3, 4 * p.x + 3, 4 * p.y + 3) +
                          countPixels(4, 4 * p.x, 4 * p.y + 1, 4 * p.x, 4 * p.y + 2) + countPixels(4, 4 * p.x + 3, 4 * p.y + 1, 4 * p.x + 3, 4 * p.y + 2),
                      12)
                << "a box of colour 4 around the tile";
        }
    });
    headless->key(kKeyRight);  // swallowed
    expect([&] {
        for (std::size_t i = 0; i < std::size(kPlaces); ++i) EXPECT_EQ(wholeTile(kPlaces[i].x, kPlaces[i].y), before[i]) << kPlaces[i].name;
        expectCursor(0, 0, 0);
        EXPECT_EQ(countPixels(11, 0, 0, 63, 0), 64) << "the cursor is drawn again";
    });
    leaveWith("N");
    runEditor();
}

// Plain rows owning one spare byte each (budget 9): the tile editor's save re-encodes row 0
// after one tile is painted, and the run editor goes on with the bytes it wrote.
TEST_F(RunEditor, TileEditorBehindEEncodesIntoTheBlockAndTheCursorFollowsTheNewRuns) {
    start(layRows(plainRows(1)));
    keys({kKeyRight, kKeyRight});
    headless->key("e");
    expect([] {
        EXPECT_TRUE(panelRowShows(2, "120x120, RLE"));
        EXPECT_TRUE(panelRowShows(5, "ESC: Return without"));
        EXPECT_TRUE(panelRowShows(14, "Cursor X,Y=0, 0"));
        EXPECT_TRUE(panelRowShows(15, "Draw with:  0"));
        EXPECT_TRUE(panelRowShows(16, "Masses: 8/9"));
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) ASSERT_EQ(state.mapTiles(x, y), y % 16) << x << "," << y;
    });
    keys({"+", "+", "+", "+", "+", " ", "S"});
    expect([&] {
        EXPECT_TRUE(panelRowShows(6, "+- Change Length")) << "back in the run editor";
        std::vector<int> expected = blockOf(image);
        const std::vector<int> row0 = {0x50, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x06};
        std::copy(row0.begin(), row0.end(), expected.begin());
        EXPECT_EQ(blockInMemory(), expected);
        // Still byte 2, which now starts after runs of 1 and 16 tiles.
        expectCursor(0, 2, 17);
    });
    headless->key("S");
    expect([&] {
        ti::Bytes expected = image;
        const std::vector<int> row0 = {0x50, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x06};
        for (int i = 0; i < 9; ++i) expected[overworldOffset(version, i)] = static_cast<std::uint8_t>(row0[static_cast<std::size_t>(i)]);
        EXPECT_EQ(imageOnDisk(), expected);
    });
    leaveWith("N");
    runEditor();
}

TEST_F(RunEditor, EscFromTheTileEditorKeepsTheBlockAndTheCursor) {
    start(layRows(plainRows(1)));
    keys({kKeyDown, kKeyRight, "E", "+", "+", " ", "\t", kKeyRight, kKeyDown, kEsc});
    expect([&] {
        EXPECT_TRUE(panelRowShows(6, "+- Change Length"));
        EXPECT_EQ(blockInMemory(), blockOf(image));
        expectCursor(1, 10, 16);
    });
    leaveWith("N");
    runEditor();
}

struct LeaveCase {
    const char* name;
    int version;
    bool changed;  // "]" on the first run before Esc
    const char* answer;
    int firstByte;  // in the image afterwards
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTheRunEditor : public RunEditor, public ::testing::WithParamInterface<LeaveCase> {};

// Through the map editor's O key; the test image's first run byte is 0x4F (16 tiles of sea).
TEST_P(LeavingTheRunEditor, AsksSaveFirstAndWritesTheBlockOnlyOnY) {
    const LeaveCase& c = GetParam();
    startOnBuiltImage(c.version);
    ASSERT_EQ(image[overworldOffset(version, 0)], 0x4F);
    headless->key("O");
    if (c.changed) headless->key("]");
    headless->key(kEsc);
    expect([] {
        // The panel is wiped by a filled box, which leaves the characters of the text grid.
        EXPECT_EQ(screenRowText(1).substr(61, 11), "Save First?");
        EXPECT_EQ(screenRowText(2).substr(61, 3), "Y/N");
        EXPECT_EQ(countPixels(15, 8 * 72, 0, 639, 15), 0);
        EXPECT_EQ(countPixels(15, 8 * 64, 16, 639, 31), 0);
        EXPECT_EQ(countPixels(15, 488, 32, 639, 479), 0) << "the rest of the panel is blank";
    });
    answerQuestion(*headless, c.answer);
    expect([] {
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(state.mapKind, Plain);
        EXPECT_TRUE(panelRowShows(1, "Throne Room"));
    });
    runMapEditor();
    ti::Bytes expected = image;
    expected[overworldOffset(version, 0)] = static_cast<std::uint8_t>(c.firstByte);
    EXPECT_EQ(imageOnDisk(), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingTheRunEditor,
                         ::testing::Values(LeaveCase{"ChangedYesDragonWarrior", ti::kDragonWarrior, true, "Y", 0x5F},
                                           LeaveCase{"ChangedNoDragonWarrior", ti::kDragonWarrior, true, "N", 0x4F},
                                           LeaveCase{"ChangedLowerYesDragonQuest", ti::kDragonQuest, true, "y", 0x5F},
                                           LeaveCase{"ChangedLowerNoDragonQuest", ti::kDragonQuest, true, "n", 0x4F},
                                           LeaveCase{"UnchangedYesDragonWarrior", ti::kDragonWarrior, false, "Y", 0x4F}),
                         [](const auto& p) { return std::string(p.param.name); });

// The run editor hands back to the map it was opened from, with the map editor's cursor
// where it stood.
TEST_F(RunEditor, LeavingComesBackToTheMapOIsPressedOn) {
    struct Case {
        int map;
        const char* name;
        int x, y;
    };
    const Case cases[] = {{7, "Village of Kol", 20, 15}, {21, "Passage to Rimuldar", 4, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnBuiltImage(ti::kDragonWarrior);
        state.currentMap = c.map;
        expect([&] {
            state.cursorX = c.x;
            state.cursorY = c.y;
        });
        headless->key("O");
        expect([] { EXPECT_TRUE(panelRowShows(6, "+- Change Length")) << "in the run editor"; });
        leaveWith("N");
        expect([&] {
            EXPECT_EQ(state.currentMap, c.map);
            EXPECT_NE(state.mapKind, Overworld);
            EXPECT_EQ(state.cursorX, c.x);
            EXPECT_EQ(state.cursorY, c.y);
            EXPECT_TRUE(panelRowShows(1, c.name));
            EXPECT_TRUE(panelRowShows(4, "Pgup/dn: Change Map")) << "the map editor's key help";
        });
        runMapEditor();
        EXPECT_EQ(imageOnDisk(), image);
    }
}

class SavingTheBlock : public RunEditor, public ::testing::WithParamInterface<int> {};

// S writes the 2320 bytes at the release's place and nothing else; later edits stay in memory.
TEST_P(SavingTheBlock, WritesExactlyTheOverworldBlock) {
    startOnBuiltImage(GetParam());
    keys({"O", "]", "S"});
    ti::Bytes expected = image;
    expected[overworldOffset(version, 0)] = 0x5F;
    expect([&] { EXPECT_EQ(imageOnDisk(), expected); });
    keys({kKeyRight, "]"});
    leaveWith("N");
    runMapEditor();
    EXPECT_EQ(imageOnDisk(), expected);
    EXPECT_TRUE(reportedErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Releases, SavingTheBlock, ::testing::Values(ti::kDragonWarrior, ti::kDragonQuest),
                         [](const auto& p) { return std::string(p.param == ti::kDragonWarrior ? "DragonWarrior" : "DragonQuest"); });

TEST_F(RunEditor, OpeningAgainStartsOnRowZero) {
    start(layRows(plainRows()));
    keys(times(57, kKeyDown));
    keys({kKeyRight});
    leaveWith("N");
    runEditor();
    expect([] { expectCursor(0, 0, 0); });
    leaveWith("N");
    runEditor();
}

// --- Row-length files that cannot describe the block ---------------------------------------

struct RefusedFile {
    const char* what;
    bool exists;
    std::vector<int> bytes;
    int faultyRow;  // -1: missing or empty, which has its own message
};

std::vector<int> rowBudgets(int value, int count = 120) { return std::vector<int>(static_cast<std::size_t>(count), value); }
std::vector<int> withByte(std::vector<int> bytes, int index, int value) {
    bytes[static_cast<std::size_t>(index)] = value;
    return bytes;
}

const RefusedFile kRefusedFiles[] = {
    {"missing", false, {}, -1},
    {"empty", true, {}, -1},
    {"100 bytes", true, rowBudgets(19, 100), 100},
    {"row 1 with no bytes", true, withByte(rowBudgets(13), 1, 0), 1},
    {"120 budgets of 20 (2400 bytes)", true, rowBudgets(20), 116},
    {"120 bytes of 0xFF", true, rowBudgets(0xFF), 9},
    {"2321 bytes", true, withByte(rowBudgets(19), 119, 60), 119},
};

bool holdsNumber(const std::string& text, int n) {
    return std::regex_search(text, std::regex("(^|[^0-9])" + std::to_string(n) + "([^0-9]|$)"));
}

// Shown where the overworld is edited (O) or shown (Page Up from the throne room): one message
// that names the file, one key, and the map editor goes on with the throne room.
class RefusedRowLengthFile : public RunEditor, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedRowLengthFile, GivesOneMessageThenTheThroneRoom) {
    const std::string path = GetParam();
    for (const RefusedFile& f : kRefusedFiles) {
        SCOPED_TRACE(f.what);
        expectCompletesWithin(20, [&] {
            startOnBuiltImage(ti::kDragonWarrior);
            std::filesystem::remove(folder / "offset.dw");
            if (f.exists) writeRowLengthFile(folder, f.bytes);
            headless->key(path == "O" ? "O" : kKeyPageUp);
            expect([&] {
                EXPECT_TRUE(reportedErrors().empty()) << "no error report";
                const std::vector<int> rows = rowsHolding("offset.dw");
                ASSERT_EQ(rows.size(), 1u) << screenDump();
                const std::string message = screenRowText(rows[0]) + " " + screenRowText(rows[0] + 1);
                if (f.faultyRow < 0) {
                    EXPECT_NE(message.find("The file, `offset.dw', is required for overworld editing."), std::string::npos) << message;
                } else {
                    EXPECT_TRUE(holdsNumber(message, f.faultyRow)) << "names row " << f.faultyRow << ": " << message;
                }
            });
            // One key ends the message; on a file with a row of no bytes, Down would also put
            // the run cursor on that row.
            headless->key(kKeyDown);
            expect([] {
                EXPECT_EQ(state.currentMap, 5);
                EXPECT_EQ(state.mapKind, Plain);
                EXPECT_TRUE(panelRowShows(1, "Throne Room"));
                EXPECT_TRUE(reportedErrors().empty());
            });
            runMapEditor();
            EXPECT_EQ(imageOnDisk(), image);
            if (!f.exists) {
                EXPECT_EQ(folder.read("offset.dw"), "") << "the missing file is left behind, empty";
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedRowLengthFile, ::testing::Values("O", "PageUp"),
                         [](const auto& p) { return p.param == "O" ? std::string("OKey") : p.param; });

}  // namespace
}  // namespace mapedit
