// The specials editor driven by scripted keys: choosing tools and objects with their wraps,
// moving objects to other maps, the placement mode and the contents dialog, saving and the
// question on leaving (whole-file compares on both releases), and the map editor's T key.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/state.h"
#include "specials/specials_editor.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::differences;
using testsupport::kTestImageName;
using testsupport::shownText;
using testsupport::trimEnd;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;
namespace ti = testimage;

// Key strings in the form the headless script takes, next to the named keys the platform header
// gives.
const std::string kEsc = "\x1B";
const std::string kEnter = "\r";

// A map number and a cell, compared as one value so cursor, records and image places can be
// checked in a single EXPECT_EQ.
struct Place {
    int map, x, y;
    bool operator==(const Place&) const = default;
};
// Lets gtest print a Place in failure messages.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "map " << p.map << " (" << p.x << "," << p.y << ")";
}

// The cell the test image gives the object of `tool` (0 chests, 1 down ends, 2 up ends).
Place imagePlace(int tool, int index) {
    // Reads the test image's own lists rather than the editor's tables, so the expected places do
    // not depend on what the editor loaded.
    if (tool == TreasureTool) {
        const ti::Chest& c = ti::chests()[static_cast<std::size_t>(index)];
        return {c.map, c.x, c.y};
    }
    const ti::WarpLink& link = ti::warps()[static_cast<std::size_t>(index)];
    // Both ends of a link share one index; the tool picks which end is meant.
    const ti::WarpEnd& e = tool == StairsDownTool ? link.down : link.up;
    return {e.map, e.x, e.y};
}

// Only fields 0 to 2 are read, so a chest's contents in field 3 never takes part; for the two
// stairs tools the tool value goes straight in as warpTable's end selector.
Place record(int tool, int index) {
    if (tool == TreasureTool) return {state.chestTable(index, 0), state.chestTable(index, 1), state.chestTable(index, 2)};
    return {state.warpTable(tool, index, 0), state.warpTable(tool, index, 1), state.warpTable(tool, index, 2)};
}
// Writes map and cell only, leaving a chest's contents as they were.
void setRecord(int tool, int index, Place p) {
    if (tool == TreasureTool) {
        state.chestTable(index, 0) = p.map;
        state.chestTable(index, 1) = p.x;
        state.chestTable(index, 2) = p.y;
    } else {
        state.warpTable(tool, index, 0) = p.map;
        state.warpTable(tool, index, 1) = p.x;
        state.warpTable(tool, index, 2) = p.y;
    }
}

Place here() { return {state.currentMap, state.cursorX, state.cursorY}; }

// The panel row as it is seen, blanks at the end dropped.
std::string panelRow(int row) { return trimEnd(shownText(row)); }

// Every pixel of the rectangle's outline has `colour`.
bool outlined(int colour, int x1, int y1, int x2, int y2) {
    // Inclusive bounds: a 16-pixel cell from 16x to 16x+15 gives w = 16.
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    // Each edge is counted on its own, so a single pixel of another colour on any side makes the
    // result false.
    return countPixels(colour, x1, y1, x2, y1) == w && countPixels(colour, x1, y2, x2, y2) == w &&
           countPixels(colour, x1, y1, x1, y2) == h && countPixels(colour, x2, y1, x2, y2) == h;
}
// The specials editor's selection box: two outlines in colour 2 on a 16-pixel cell, one on
// the overworld's 4-pixel cell.
bool selectionBoxAt(int x, int y) {
    // The overworld draws 4 pixels per cell, so cell (58, 80) spans x 232..235 and y 320..323.
    if (state.mapKind == Overworld) return outlined(2, 4 * x, 4 * y, 4 * x + 3, 4 * y + 3);
    // The second outline sits one pixel inside the first, a 14-pixel square.
    return outlined(2, 16 * x, 16 * y, 16 * x + 15, 16 * y + 15) &&
           outlined(2, 16 * x + 1, 16 * y + 1, 16 * x + 14, 16 * y + 14);
}
// The placement box: one white outline.
bool placementBoxAt(int x, int y) {
    if (state.mapKind == Overworld) return outlined(15, 4 * x, 4 * y, 4 * x + 3, 4 * y + 3);
    return outlined(15, 16 * x, 16 * y, 16 * x + 15, 16 * y + 15);
}

// The 256 pixels of one 16-pixel cell, row by row, kept to check a cell is drawn again exactly as
// before.
std::vector<std::uint8_t> cellPixels(int x, int y) {
    std::vector<std::uint8_t> pixels;
    for (int py = 16 * y; py < 16 * y + 16; ++py)
        for (int px = 16 * x; px < 16 * x + 16; ++px) pixels.push_back(pixelAt(px, py));
    return pixels;
}

// A pixel beside the 10x10 maps and below the panel's texts: only a cleared screen wipes it.
constexpr int kMarkX = 300, kMarkY = 300;
// Colour 13 at the mark survives only until the screen is cleared, which tells a reloaded map from
// a panel redraw.
void plotMark() { plotPixel(kMarkX, kMarkY, 13); }
bool markKept() { return pixelAt(kMarkX, kMarkY) == 13; }

class SpecialsEditor : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;

    void start(int version = ti::kDragonWarrior, bool withRowLengths = true) {
        // Keys and checks are only queued from here; nothing runs until editSpecials or
        // mapEditorLoop plays the script, so state set before that is what the editor opens on.
        headless = &testsupport::startOnTestImage(folder, version, withRowLengths);
        state.currentMap = 5;
    }
    void SetUp() override { start(); }

    // Sets the tool and both indices before the editor starts, so it opens on that object.
    void select(int tool, int chest, int warp) {
        state.specialTool = tool;
        state.chestIndex = chest;
        state.warpIndex = warp;
    }
    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    // The check runs when the script reaches this point, against the state and screen at that
    // moment.
    void expect(std::function<void()> step) { headless->check(std::move(step)); }

    // Leaves with Esc and the answer to "Save First?".
    void run(const std::string& answer = "N") {
        headless->key(kEsc);
        expect([] {
            EXPECT_EQ(panelRow(1), "Save First?");
            EXPECT_EQ(panelRow(2), "Y/N");
        });
        headless->key(answer);
        // Plays every queued key and check; scriptDone then shows the editor consumed the whole
        // script rather than leaving early.
        editSpecials();
        EXPECT_TRUE(headless->scriptDone());
        // All 640*480 pixels must be colour 0 once the editor has returned.
        EXPECT_EQ(countPixels(0, 0, 0, 639, 479), 640 * 480) << "the screen is left cleared";
    }

    // Reads the image back after the editor has written it, for whole-file compares.
    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }
};

// --- Entry and choosing an object ------------------------------------------------------------

TEST_F(SpecialsEditor, FirstOpeningShowsChestOneOnItsMap) {
    const ti::Chest& chest = ti::chests()[0];
    expect([&] {
        EXPECT_EQ(state.specialTool, TreasureTool);
        EXPECT_EQ(here(), (Place{chest.map, chest.x, chest.y}));
        EXPECT_EQ(state.chestContents, chest.contents);
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
        EXPECT_EQ(panelRow(13), "Treasure Editor");
        EXPECT_EQ(panelRow(14), "Chest 1/31");
        EXPECT_EQ(panelRow(16), "Pg=5  X,Y=2,5");
        EXPECT_EQ(panelRow(19), "2- Herb");
        EXPECT_EQ(panelRow(4), "Pgup/dn:Move Object");
        EXPECT_TRUE(selectionBoxAt(chest.x, chest.y));
    });
    run();
}

// One case gives the starting tool and indices, a single key, and the tool, indices and panel rows
// expected after it.
struct SelectCase {
    const char* name;
    int tool, chest, warp;
    std::string key;
    int toTool, toChest, toWarp;
    const char* row13;
    const char* row14;
    const char* row20;  // the other end of the link; "" for a chest
};
// Makes gtest print the case by its name.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectObject : public SpecialsEditor, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectObject, StepsAndWrapsAndShowsTheObjectOnItsMap) {
    const SelectCase& c = GetParam();
    select(c.tool, c.chest, c.warp);
    headless->key(c.key);
    expect([&] {
        EXPECT_EQ(state.specialTool, c.toTool);
        EXPECT_EQ(state.chestIndex, c.toChest);
        EXPECT_EQ(state.warpIndex, c.toWarp);
        // The expected place comes from the image, for whichever index the new tool uses.
        const Place want = imagePlace(c.toTool, c.toTool == TreasureTool ? c.toChest : c.toWarp);
        EXPECT_EQ(here(), want);
        // Map 1 is the overworld in these cases, so the map kind must agree with the map number.
        EXPECT_EQ(state.mapKind == Overworld, want.map == 1);
        EXPECT_TRUE(selectionBoxAt(want.x, want.y));
        EXPECT_EQ(panelRow(13), c.row13);
        EXPECT_EQ(panelRow(14), c.row14);
        EXPECT_EQ(panelRow(20), c.row20);
        // Contents only exist for chests, so stairs cases skip this.
        if (c.toTool == TreasureTool) {
            EXPECT_EQ(state.chestContents, ti::chests()[static_cast<std::size_t>(c.toChest)].contents);
        }
    });
    run();
    EXPECT_TRUE(reportedErrors().empty());
}

// Up and Down step the current tool's index within 0..30 for chests or 0..50 for links and wrap at
// each end; Left and Right cycle tools 0, 1 and 2 and wrap, keeping both indices, so link index 7
// shows as Staircase 8/51 after a switch.
INSTANTIATE_TEST_SUITE_P(
    Keys, SelectObject,
    ::testing::Values(
        SelectCase{"ChestDown", 0, 0, 0, kKeyDown, 0, 1, 0, "Treasure Editor", "Chest 2/31", ""},
        SelectCase{"ChestUpFromFirstWrapsToLast", 0, 0, 0, kKeyUp, 0, 30, 0, "Treasure Editor", "Chest 31/31", ""},
        SelectCase{"ChestDownFromLastWrapsToFirst", 0, 30, 0, kKeyDown, 0, 0, 0, "Treasure Editor", "Chest 1/31", ""},
        SelectCase{"ChestOnTheOverworld", 0, 3, 0, kKeyDown, 0, 4, 0, "Treasure Editor", "Chest 5/31", ""},
        SelectCase{"LinkUpFromFirstWrapsToLast", 1, 0, 0, kKeyUp, 1, 0, 50, "Stairs Down Editor", "Staircase 51/51",
                   "Pg=21 X,Y=2,8"},
        SelectCase{"LinkDownFromLastWrapsToFirst", 2, 0, 50, kKeyDown, 2, 0, 0, "Stairs Up Editor", "Staircase 1/51",
                   "Pg=1  X,Y=44,44"},
        SelectCase{"ToolLeftFromTreasureWrapsToStairsUp", 0, 3, 7, kKeyLeft, 2, 3, 7, "Stairs Up Editor",
                   "Staircase 8/51", "Pg=1  X,Y=92,62"},
        SelectCase{"ToolRightFromStairsUpWrapsToTreasure", 2, 3, 7, kKeyRight, 0, 3, 7, "Treasure Editor",
                   "Chest 4/31", ""},
        SelectCase{"ToolRightFromTreasureIsStairsDown", 0, 3, 7, kKeyRight, 1, 3, 7, "Stairs Down Editor",
                   "Staircase 8/51", "Pg=11 X,Y=15,29"},
        SelectCase{"StairsDownRightShowsTheSameLinksUpEnd", 1, 0, 22, kKeyRight, 2, 0, 22, "Stairs Up Editor",
                   "Staircase 23/51", "Pg=20 X,Y=5,5"},
        SelectCase{"StairsUpLeftShowsTheSameLinksDownEnd", 2, 0, 22, kKeyLeft, 1, 0, 22, "Stairs Down Editor",
                   "Staircase 23/51", "Pg=6  X,Y=26,14"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpecialsEditor, UpAndDownOnOneMapMoveTheBoxWhileLeftAndRightAlwaysReloadTheMap) {
    select(TreasureTool, 0, 15);  // chests 0 and 1 and link 15's up end all lie on the throne room
    std::vector<std::uint8_t> chest1Cell;
    expect([&] {
        // Chest 1's cell is captured before any box is drawn on it, to compare after the box moves
        // away.
        chest1Cell = cellPixels(8, 2);
        plotMark();
    });
    headless->key(kKeyDown);
    expect([&] {
        EXPECT_EQ(here(), (Place{5, 8, 2}));
        EXPECT_TRUE(selectionBoxAt(8, 2));
        EXPECT_TRUE(markKept()) << "the same map is not loaded again";
    });
    headless->key(kKeyUp);
    expect([&] {
        EXPECT_EQ(here(), (Place{5, 2, 5}));
        EXPECT_TRUE(cellPixels(8, 2) == chest1Cell) << "the cell left is drawn again without its box";
        EXPECT_TRUE(markKept());
    });
    // Left from tool 0 wraps to the stairs-up tool; link 15's up end is also on map 5, yet the map
    // is loaded again.
    headless->key(kKeyLeft);
    expect([&] {
        EXPECT_EQ(state.specialTool, StairsUpTool);
        EXPECT_EQ(here(), (Place{5, 8, 5}));
        EXPECT_FALSE(markKept()) << "a change of tool clears the screen and loads the map";
    });
    run();
}

// --- Moving an object to another map --------------------------------------------------------

struct MoveCase {
    const char* name;
    int tool, index;
    std::optional<Place> preset;
    std::string key;
    Place moved;
    const char* mapName;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveToMap : public SpecialsEditor, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveToMap, PageKeysGiveTheRecordTheNextMapOfTheTourAndKeepItsCell) {
    const MoveCase& c = GetParam();
    // The index goes into the chest or the warp slot according to the tool, the other slot staying
    // 0.
    select(c.tool, c.tool == TreasureTool ? c.index : 0, c.tool == TreasureTool ? 0 : c.index);
    if (c.preset) setRecord(c.tool, c.index, *c.preset);
    headless->key(c.key);
    expect([&] {
        // Record and cursor move to the new map together, keeping the cell.
        EXPECT_EQ(record(c.tool, c.index), c.moved);
        EXPECT_EQ(here(), c.moved);
        EXPECT_EQ(trimmedRow(1, 62), c.mapName);
        EXPECT_EQ(state.mapKind == Overworld, c.moved.map == 1);
        // The box is only checked where the cell fits the 480-pixel map area: overworld cell (58,
        // 80) needs 4*81 = 324 pixels and fits, while the same cell on a 16-pixel map would need
        // 1296.
        const bool onTheMapArea = (c.moved.map == 1 ? 4 : 16) * (std::max(c.moved.x, c.moved.y) + 1) <= 480;
        if (onTheMapArea) {
            EXPECT_TRUE(selectionBoxAt(c.moved.x, c.moved.y));
        }
        // Compares the prefix "Pg=" plus the map number plus one blank; for map 29 that is the
        // first six characters, "Pg=29 ".
        EXPECT_EQ(panelRow(16).substr(0, 3 + std::to_string(c.moved.map).size() + 1),
                  "Pg=" + std::to_string(c.moved.map) + " ");
    });
    run();
    EXPECT_TRUE(reportedErrors().empty()) << "nothing outside the grids or the page is touched";
}

// The page keys go round a fixed order of maps: PageUp from map 5 and PageDown from map 29 both
// give the overworld, PageUp from it gives map 29, map 4 goes to 8 and map 6 to 7; the cell is
// kept even when it lies outside the new map.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoveToMap,
    ::testing::Values(
        MoveCase{"ThroneRoomPageUpIsTheOverworld", 0, 0, std::nullopt, kKeyPageUp, {1, 2, 5}, "Alefgard  h1D6E"},
        MoveCase{"Map29PageDownIsTheOverworld", 2, 28, std::nullopt, kKeyPageDown, {1, 8, 2}, "Alefgard  h1D6E"},
        MoveCase{"OverworldPageUpIsMap29", 0, 4, std::nullopt, kKeyPageUp, {29, 58, 80}, "Erdrick's Cave B2"},
        MoveCase{"GarinhamPageDownIsKol", 1, 24, std::nullopt, kKeyPageDown, {7, 5, 8}, "Village of Kol"},
        MoveCase{"CastlePageDownIsBreconary", 0, 5, std::nullopt, kKeyPageDown, {8, 11, 8}, "Town of Breconary"},
        MoveCase{"CastleCell25PageUpKeepsItOnTheThroneRoom", 0, 5, Place{4, 25, 25}, kKeyPageUp, {5, 25, 25},
                 "Throne Room"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpecialsEditor, CellBeyondASmallMapGetsItsBoxWhereTheCellWouldBe) {
    select(TreasureTool, 5, 0);
    setRecord(TreasureTool, 5, {4, 25, 25});
    headless->key(kKeyPageUp);
    expect([] {
        EXPECT_EQ(state.currentMap, 5);
        // Cell (25, 25) on a 16-pixel map starts at 16*25 = 400.
        EXPECT_TRUE(outlined(2, 400, 400, 415, 415));
        EXPECT_TRUE(outlined(2, 401, 401, 414, 414));
        // The outer 16-pixel square has 4*16 - 4 = 60 pixels and the inner 14-pixel one 4*14 - 4 =
        // 52; 112 in all shows nothing else in colour 2 was drawn there.
        EXPECT_EQ(countPixels(2, 400, 400, 415, 415), 60 + 52) << "two outlines and nothing else there";
    });
    run();
}

// --- Placing an object -----------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    int tool, index;
    std::optional<Place> preset;
    std::vector<std::string> moves;
    Place cursor;        // after the moves
    std::string ending;  // Enter or Esc
    Place stored;        // the record afterwards
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public SpecialsEditor, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, ArrowsWrapInsideTheMapAndEnterOrEscEndIt) {
    const PlaceCase& c = GetParam();
    select(c.tool, c.tool == TreasureTool ? c.index : 0, c.tool == TreasureTool ? 0 : c.index);
    if (c.preset) setRecord(c.tool, c.index, *c.preset);
    // Enter opens the placement mode on the object's current cell.
    headless->key(kEnter);
    expect([] {
        EXPECT_EQ(panelRow(4), "Enter: Place Object");
        EXPECT_EQ(panelRow(5), "ESC: Cancel");
        EXPECT_EQ(panelRow(6), "") << "the rest of the key help is cleared";
    });
    keys(c.moves);
    expect([&] {
        EXPECT_EQ(here(), c.cursor);
        const std::string cell = "X,Y=" + std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y);
        // Columns 68 to 80 of row 16 hold the cell text padded to 13 characters; "X,Y=0,9" takes
        // 7, so 6 blanks must follow and no digit of a longer earlier text may remain.
        EXPECT_EQ(shownText(16, 68, 80), cell + std::string(13 - cell.size(), ' ')) << "the status follows the cursor";
        if ((state.mapKind == Overworld ? 4 : 16) * (std::max(c.cursor.x, c.cursor.y) + 1) <= 480) {
            EXPECT_TRUE(placementBoxAt(c.cursor.x, c.cursor.y));
        }
        // The record stays at the preset, or at the image's place, until the ending key.
        EXPECT_EQ(record(c.tool, c.index), c.preset.value_or(imagePlace(c.tool, c.index)))
            << "nothing is stored while the cell is chosen";
        // A pixel in the screen's corner that only a cleared screen removes.
        plotPixel(630, 470, 13);
    });
    headless->key(c.ending);
    expect([&] {
        EXPECT_EQ(record(c.tool, c.index), c.stored);
        EXPECT_EQ(here(), c.stored);
        EXPECT_EQ(pixelAt(630, 470), 0) << "the map is loaded again, Enter or Esc";
        EXPECT_EQ(panelRow(4), "Pgup/dn:Move Object");
    });
    run();
    EXPECT_TRUE(reportedErrors().empty());
}

// Short names for the arrow keys in the key lists below.
const std::string U = kKeyUp, D = kKeyDown, L = kKeyLeft, R = kKeyRight;

// Chest 1 sits at (8, 2) on the 10x10 map 5: R, R gives 9 then wraps to 0, and U, U, U from 2
// gives 1, 0, 9; the overworld wraps between 0 and 119; from cell 25, outside the map, Down and
// Right wrap to 0 while Up and Left step by one; Esc keeps the record where it was.
INSTANTIATE_TEST_SUITE_P(
    Keys, Placement,
    ::testing::Values(
        PlaceCase{"TenByTenRightAndUpWrap", 0, 1, std::nullopt, {R, R, U, U, U}, {5, 0, 9}, kEnter, {5, 0, 9}},
        PlaceCase{"TenByTenLeftAndDownWrap", 0, 0, std::nullopt, {L, L, L, D, D, D, D, D}, {5, 9, 0}, kEnter, {5, 9, 0}},
        PlaceCase{"OverworldWrapsAt119", 1, 0, Place{1, 119, 0}, {R, U}, {1, 0, 119}, kEnter, {1, 0, 119}},
        PlaceCase{"OverworldWrapsBackTo119", 1, 0, Place{1, 0, 119}, {L, D}, {1, 119, 0}, kEnter, {1, 119, 0}},
        PlaceCase{"From25DownGoesToRow0", 0, 5, Place{5, 25, 25}, {D}, {5, 25, 0}, kEnter, {5, 25, 0}},
        PlaceCase{"From25RightGoesToColumn0", 0, 5, Place{5, 25, 25}, {R}, {5, 0, 25}, kEnter, {5, 0, 25}},
        PlaceCase{"From25UpStepsTowardsTheMap", 0, 5, Place{5, 25, 25}, {U}, {5, 25, 24}, kEnter, {5, 25, 24}},
        PlaceCase{"From25LeftStepsTowardsTheMap", 0, 5, Place{5, 25, 25}, {L}, {5, 24, 25}, kEnter, {5, 24, 25}},
        PlaceCase{"EscPutsTheCellBack", 0, 1, std::nullopt, {R, D}, {5, 9, 3}, kEsc, {5, 8, 2}},
        PlaceCase{"EscOnAStairsEnd", 2, 15, std::nullopt, {L, U}, {5, 7, 4}, kEsc, {5, 8, 5}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpecialsEditor, EnterIsRefusedWhileTheMapShownIsNotTheObjectsMap) {
    // Starts again without the row-length file, replacing the start made by SetUp.
    start(ti::kDragonWarrior, false);
    select(TreasureTool, 4, 0);  // chest 4 lies on the overworld, which cannot be shown here
    const Place chest4 = imagePlace(TreasureTool, 4);
    headless->key(" ");  // the message that the row-length file is missing waits for a key
    // The editor stays on map 5, the overworld not being shown.
    expect([] { EXPECT_EQ(state.currentMap, 5); });
    headless->key(kEnter);
    expect([&] {
        // Enter is refused with the error tune and the record is left alone.
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1);
        EXPECT_EQ(record(TreasureTool, 4), chest4);
        EXPECT_EQ(panelRow(4), "Pgup/dn:Move Object") << "no placement mode";
    });
    headless->key(kKeyDown);  // in the placement mode this would move the cursor
    // Down stepped the chest index from 4 to 5, so the editor is still in its normal mode.
    expect([] { EXPECT_EQ(state.chestIndex, 5); });
    run();
    // The refused Enter was the only tune of the whole run.
    EXPECT_EQ(headless->tunes().size(), 1u);
}

// --- Chest contents --------------------------------------------------------------------------

struct ContentsCase {
    const char* name;
    int start;  // chest 0's code in the table when the editor opens
    std::string open;
    std::vector<std::string> steps;
    int shown;
    const char* row19;
    std::string ending;
    int stored;
};
void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.name; }

class Contents : public SpecialsEditor, public ::testing::WithParamInterface<ContentsCase> {};

TEST_P(Contents, StepsThroughTheCodesAndEnterOrEscEndsIt) {
    const ContentsCase& c = GetParam();
    // Set in memory before the editor opens on chest 0.
    state.chestTable(0, 3) = c.start;
    // The mark shows later whether the map was drawn again.
    expect(plotMark);
    headless->key(c.open);
    expect([] {
        EXPECT_EQ(shownText(4), "\x18\x19: Change Contents");
        EXPECT_EQ(panelRow(5), "Enter: Finished");
        EXPECT_EQ(panelRow(6), "ESC: Cancel");
    });
    keys(c.steps);
    expect([&] {
        EXPECT_EQ(state.chestContents, c.shown);
        EXPECT_EQ(panelRow(19), c.row19);
        // The table keeps its code until the ending key.
        EXPECT_EQ(state.chestTable(0, 3), c.start) << "nothing is stored while the code is chosen";
    });
    headless->key(c.ending);
    expect([&] {
        EXPECT_EQ(state.chestTable(0, 3), c.stored);
        EXPECT_EQ(state.chestContents, c.stored);
        EXPECT_EQ(panelRow(4), "Pgup/dn:Move Object");
        EXPECT_EQ(panelRow(13), "Treasure Editor");
        EXPECT_TRUE(markKept()) << "the map is not drawn again";
        // Chest 0's cell is (2, 5) in the test image.
        EXPECT_TRUE(selectionBoxAt(2, 5));
    });
    run();
    EXPECT_TRUE(headless->tunes().empty());
}

// Codes step within 0..23 and wrap, Up from 0 giving 23; a larger code from the image such as 30
// goes down by one on Up but to 0 on Down; in the Esc case D, D, U, U, U takes 2 to 1 and Esc
// stores 2 back.
INSTANTIATE_TEST_SUITE_P(
    Keys, Contents,
    ::testing::Values(ContentsCase{"UpFrom0WrapsTo23", 0, "Z", {U}, 23, "17-Tablet", kEnter, 23},
                      ContentsCase{"DownFrom22Reaches23", 22, "Z", {D}, 23, "17-Tablet", kEnter, 23},
                      ContentsCase{"DownFrom23WrapsTo0", 23, "Z", {D}, 0, "0- Axe Ghost *", kEnter, 0},
                      ContentsCase{"DownFromImageCode30Is0", 30, "Z", {D}, 0, "0- Axe Ghost *", kEnter, 0},
                      ContentsCase{"UpFromImageCode30Is29", 30, "Z", {U}, 29, "1D-Tablet", kEnter, 29},
                      ContentsCase{"LowerCaseZOpensIt", 9, "z", {D, D, D, D, D}, 14, "E- GP: 100-130", kEnter, 14},
                      ContentsCase{"EscPutsTheCodeBack", 2, "Z", {D, D, U, U, U}, 1, "1- Bamboo Pole *", kEsc, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpecialsEditor, ZWithAStairsToolIsRefused) {
    select(StairsDownTool, 0, 3);
    state.chestContents = 7;  // a stairs tool leaves it as it was
    headless->key("Z");
    expect([] {
        EXPECT_EQ(panelRow(4), "Pgup/dn:Move Object") << "no contents dialog";
        EXPECT_EQ(state.chestContents, 7);
    });
    headless->key(kKeyDown);  // in the dialog this would step a code
    expect([] { EXPECT_EQ(state.warpIndex, 4); });
    run();
    // Z with a stairs tool plays the error tune once, and no other tune is played.
    EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1);
    EXPECT_EQ(headless->tunes().size(), 1u);
    // The refused Z stored nothing in chest 0.
    EXPECT_EQ(state.chestTable(0, 3), ti::chests()[0].contents);
}

// The same letters in both cases are sent in the normal mode, in the placement mode and in the
// contents dialog, and none of them may change anything.
TEST_F(SpecialsEditor, LettersOfTheScanCodesAreNotArrowsOrPageKeys) {
    const std::vector<std::string> letters = {"h", "p", "k", "m", "i", "q", "H", "P", "K", "M", "I", "Q"};
    const Place chest0 = imagePlace(TreasureTool, 0);
    auto unchanged = [&] {
        EXPECT_EQ(state.specialTool, TreasureTool);
        EXPECT_EQ(state.chestIndex, 0);
        EXPECT_EQ(here(), chest0);
        EXPECT_EQ(record(TreasureTool, 0), chest0);
        EXPECT_EQ(state.chestContents, ti::chests()[0].contents);
    };
    expect(plotMark);
    keys(letters);
    expect([&] {
        unchanged();
        EXPECT_TRUE(markKept());
    });
    // Enter opens the placement mode; the letters must not move its cursor.
    headless->key(kEnter);
    keys(letters);
    expect(unchanged);
    // Enter places the object on its unchanged cell, then Z opens the contents dialog.
    headless->key(kEnter);
    headless->key("Z");
    keys(letters);
    expect(unchanged);
    // Enter stores the unchanged code and closes the dialog.
    headless->key(kEnter);
    expect(unchanged);
    run();
    // The letters are ignored without any error tune.
    EXPECT_TRUE(headless->tunes().empty());
}

// --- Status rows that shrink -----------------------------------------------------------------

TEST_F(SpecialsEditor, ShorterStatusTextsLeaveNothingOfTheLongerOnes) {
    // Chests 9 and 8 both lie in Charlock Castle, so Up redraws the panel without a clear.
    select(TreasureTool, 9, 0);
    expect([] { EXPECT_EQ(panelRow(14), "Chest 10/31"); });
    headless->key(kKeyUp);
    // The row is read untrimmed, so any character left from "Chest 10/31" would show among the
    // blanks.
    expect([] { EXPECT_EQ(shownText(14), "Chest 9/31         "); });
    run();
}

TEST_F(SpecialsEditor, ThreeDigitCoordinatesShrinkingLeaveNothingBehind) {
    select(StairsDownTool, 0, 0);
    // Links 0 and 1 both get down ends on the overworld, so Down stays on one map and redraws only
    // the panel.
    setRecord(StairsDownTool, 0, {1, 119, 119});
    setRecord(StairsDownTool, 1, {1, 5, 5});
    expect([] { EXPECT_EQ(panelRow(16), "Pg=1  X,Y=119,119"); });
    headless->key(kKeyDown);
    expect([] {
        EXPECT_EQ(here(), (Place{1, 5, 5}));
        // Read untrimmed so a leftover digit from "119,119" would show.
        EXPECT_EQ(shownText(16), "Pg=1  X,Y=5,5      ");
    });
    run();
}

// --- Saving and leaving ----------------------------------------------------------------------

// 0-based offsets of the three blocks, as the game's two releases keep them.
struct Release {
    const char* name;
    int version;
    std::size_t chests, downEnds, upEnds;
};
void PrintTo(const Release& c, std::ostream* os) { *os << c.name; }
const Release kReleases[] = {
    {"DragonWarrior", ti::kDragonWarrior, 0x5DDD, 0xF3D8, 0xF471},
    {"DragonQuest", ti::kDragonQuest, 0xF09E, 0xF11A, 0xF1B3},
};

class Saving : public SpecialsEditor, public ::testing::WithParamInterface<Release> {
protected:
    // Each release's case restarts the editor on that release's test image.
    void SetUp() override { start(GetParam().version); }

    // From chest 0 of the throne room: chest 0 to Tantegel Castle, one cell right, code + 1;
    // link 1's down end to map 29; link 1's up end one row up. Ends on link 1's up end.
    void firstChanges() {
        headless->key(kKeyPageDown);
        keys({kEnter, kKeyRight, kEnter});
        keys({"Z", kKeyDown, kEnter});
        keys({kKeyRight, kKeyDown, kKeyPageUp});
        keys({kKeyRight, kEnter, kKeyUp, kEnter});
    }
    // Then: link 2's down end to the throne room, chest 0's code back down.
    void secondChanges() {
        // Left back to stairs down, Down to link 2, PageDown moving its down end to map 5; Left to
        // the chest tool, still on chest 0, and Z, Up, Enter lowering its code again.
        keys({kKeyLeft, kKeyDown, kKeyPageDown});
        keys({kKeyLeft, "Z", kKeyUp, kEnter});
    }
    // A fresh image with exactly the bytes firstChanges alters: chest 0's map becomes 4, its x one
    // more and its code one more; link 1's records start 3 bytes into each block, so downEnds + 3
    // is its map byte and upEnds + 5 its y.
    ti::Bytes withFirstChanges() const {
        const Release& r = GetParam();
        ti::Bytes image = ti::buildImage(r.version);
        const ti::Chest& chest0 = ti::chests()[0];
        image[r.chests + 0] = 4;
        image[r.chests + 1] = static_cast<std::uint8_t>(chest0.x + 1);
        image[r.chests + 3] = static_cast<std::uint8_t>(chest0.contents + 1);
        image[r.downEnds + 3] = 29;
        image[r.upEnds + 3 + 2] = static_cast<std::uint8_t>(ti::warps()[1].up.y - 1);
        return image;
    }
    // Compares every field of both tables in memory with the given image at the release's offsets.
    void expectTablesAre(const ti::Bytes& image) const {
        const Release& r = GetParam();
        for (int i = 0; i <= 30; ++i)
            for (int f = 0; f <= 3; ++f)
                ASSERT_EQ(state.chestTable(i, f), image[r.chests + std::size_t(4 * i + f)]) << "chest " << i;
        for (int k = 0; k <= 50; ++k)
            for (int f = 0; f <= 2; ++f) {
                ASSERT_EQ(state.warpTable(DownEnd, k, f), image[r.downEnds + std::size_t(3 * k + f)]) << "link " << k;
                ASSERT_EQ(state.warpTable(UpEnd, k, f), image[r.upEnds + std::size_t(3 * k + f)]) << "link " << k;
            }
    }
};

TEST_P(Saving, SaveWritesOnlyTheTablesAndNDropsWhatCameAfter) {
    firstChanges();
    expect([this] {
        EXPECT_EQ(state.specialTool, StairsUpTool);
        EXPECT_EQ(state.warpIndex, 1);
    });
    headless->key("S");
    // differences gives an empty text when the two images agree byte for byte.
    expect([this] { EXPECT_EQ(differences(imageOnDisk(), withFirstChanges()), ""); });
    secondChanges();
    expect([] {
        EXPECT_EQ(state.warpTable(DownEnd, 2, 0), 5);
        EXPECT_EQ(state.chestTable(0, 3), ti::chests()[0].contents);
    });
    run("N");
    EXPECT_EQ(differences(imageOnDisk(), withFirstChanges()), "");
    // After N the tables in memory hold the saved values again, not those of secondChanges.
    expectTablesAre(withFirstChanges());
}

TEST_P(Saving, LowerCaseSSaves) {
    firstChanges();
    headless->key("s");
    run("N");
    EXPECT_EQ(differences(imageOnDisk(), withFirstChanges()), "");
}

TEST_P(Saving, EscWithYWritesEveryChange) {
    firstChanges();
    run("Y");
    EXPECT_EQ(differences(imageOnDisk(), withFirstChanges()), "");
    expectTablesAre(withFirstChanges());
}

// Nothing was saved, so N leaves both the file and the tables as the untouched image.
TEST_P(Saving, EscWithNDropsEveryChangeSinceTheLastSave) {
    firstChanges();
    secondChanges();
    run("N");
    const ti::Bytes original = ti::buildImage(GetParam().version);
    EXPECT_EQ(differences(imageOnDisk(), original), "");
    expectTablesAre(original);
}

INSTANTIATE_TEST_SUITE_P(Releases, Saving, ::testing::ValuesIn(kReleases),
                         [](const auto& p) { return std::string(p.param.name); });

// --- The map editor's T key ------------------------------------------------------------------

struct TKeyCase {
    const char* name;
    std::optional<Place> chest5;  // chest 5's cell in memory before T (the image keeps its own)
    std::vector<std::string> inEditor;
    Place after;             // the map editor's map and cursor afterwards
    Place chest0or5;         // the chest's record afterwards: chest 0 for the first two rows
    int chest;
};
void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

class TKey : public SpecialsEditor, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(TKey, MapEditorGoesOnOnTheMapLastShownWithTheCursorInside) {
    const TKeyCase& c = GetParam();
    if (c.chest5) setRecord(TreasureTool, 5, *c.chest5);
    // T in the map editor opens the specials editor; the inEditor keys act there, and Esc with N
    // comes back.
    headless->key("T");
    keys(c.inEditor);
    // key returns the backend, so calls can be chained.
    headless->key(kEsc).key("N");
    expect([&] {
        EXPECT_EQ(here(), c.after);
        EXPECT_EQ(trimmedRow(4, 62), "Pgup/dn: Change Map") << "the map editor's key help";
        EXPECT_EQ(record(TreasureTool, c.chest), c.chest0or5);
    });
    headless->key(kEsc);
    // The map editor's loop plays the whole script, specials editor included; the last Esc ends
    // it.
    mapEditorLoop();
    EXPECT_TRUE(headless->scriptDone());
}

// Five Downs reach chest 5 at (4, 11, 8); PageDown moves chest 0 to map 4 and N puts its record
// back to (5, 2, 5) while the map editor stays on map 4; a chest on (25, 25) moved to map 5 leaves
// the cursor at (9, 9) and N restores the image's record.
INSTANTIATE_TEST_SUITE_P(
    Cases, TKey,
    ::testing::Values(
        TKeyCase{"OnTheLastObjectsMap", std::nullopt, {D, D, D, D, D}, {4, 11, 8}, {4, 11, 8}, 5},
        TKeyCase{"MapKeptWhenNDroppedTheMove", std::nullopt, {kKeyPageDown}, {4, 2, 5}, {5, 2, 5}, 0},
        TKeyCase{"CursorClampedIntoTheThroneRoom", Place{4, 25, 25}, {D, D, D, D, D, kKeyPageUp}, {5, 9, 9},
                 {4, 11, 8}, 5}),
    [](const auto& p) { return std::string(p.param.name); });

// Chest 4 lies on the overworld at (58, 80): the map editor never shows the overworld itself,
// so its browser takes over with its cursor on the chest, and Esc there brings the throne room.
TEST_F(SpecialsEditor, TLeftOnAnOverworldObjectOpensTheBrowserOnIt) {
    // Starts on chest 3 so that Down reaches chest 4 on the overworld.
    select(TreasureTool, 3, 0);
    headless->key("T");
    headless->key(kKeyDown);
    headless->key(kEsc).key("N");
    expect([] {
        EXPECT_EQ(here(), (Place{1, 58, 80}));
        EXPECT_EQ(state.mapKind, Overworld);
        EXPECT_EQ(state.worldCursorX, 58);
        EXPECT_EQ(state.worldCursorY, 80);
        EXPECT_EQ(panelRow(9), "Just browsing...");
        EXPECT_EQ(panelRow(14), "Cursor X,Y=58, 80");
        // Cell (58, 80) on the overworld's 4-pixel cells is the square from (232, 320) to (235,
        // 323).
        EXPECT_TRUE(outlined(15, 4 * 58, 4 * 80, 4 * 58 + 3, 4 * 80 + 3)) << "the browser's cursor box";
    });
    headless->key(kEsc);
    expect([] {
        EXPECT_EQ(here(), (Place{5, 9, 9}));
        EXPECT_EQ(trimmedRow(4, 62), "Pgup/dn: Change Map");
    });
    headless->key(kEsc);
    mapEditorLoop();
    EXPECT_TRUE(headless->scriptDone());
    // N dropped nothing here, since only the selection changed, and chest 4's record is still the
    // image's place.
    EXPECT_EQ(record(TreasureTool, 4), imagePlace(TreasureTool, 4));
}

}  // namespace
}  // namespace mapedit
