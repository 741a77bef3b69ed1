// The specials editor's side panel: its key help by tool, and its status rows for chests and
// links, read back as the screen shows them, including rows printed over longer ones.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "specials/specials_panels.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::padded;
using testsupport::shownText;
using testsupport::WorkingFolder;

// Writes one end of a staircase link into warpTable: column 0 takes the map, column 1 takes x and
// column 2 takes y. The `end` argument picks the DownEnd or UpEnd side and `link` is the link's
// zero-based index.
void setEnd(int end, int link, int map, int x, int y) {
    state.warpTable(end, link, 0) = map;
    state.warpTable(end, link, 1) = x;
    state.warpTable(end, link, 2) = y;
}

// Each test starts on the Dragon Warrior test image and a cleared screen, so whatever the screen
// shows afterwards was drawn by the panel calls under test.
class SpecialsPanels : public ::testing::Test {
protected:
    WorkingFolder folder;

    void SetUp() override {
        testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
        // Clearing after start-up wipes anything start-up printed, so the later blank-row and
        // pixel checks see only the panel's own output.
        clearScreen();
    }

    // Nothing was printed or drawn left of the panel on these rows.
    static void expectMapAreaUntouched(int firstRow, int lastRow) {
        // The first 61 characters of each row must stay blank.
        for (int row = firstRow; row <= lastRow; ++row)
            EXPECT_EQ(screenRowText(row).substr(0, 61), std::string(61, ' ')) << "row " << row;
        // Every pixel from x 0 to 482 and y 0 to 479 must still be colour 0. That area is 483 by
        // 480 = 231,840 pixels, so even one stray pixel fails the check.
        EXPECT_EQ(countPixels(0, 0, 0, 482, 479), 483 * 480);
    }
};

// --- Key help --------------------------------------------------------------------------------

TEST_F(SpecialsPanels, KeyHelpOfEachToolWithTheScreenFontsArrows) {
    // Rows that read the same for every tool. Each text is 19 characters, with trailing blanks, so
    // printing it covers the 19 X's laid down below.
    const std::map<int, std::string> common = {
        {3, "Keys:              "},
        {4, "Pgup/dn:Move Object"},
        {5, "    to another page"},
        {6, "\x18\x19: Change Active  "},
        {8, "S: Save Changes    "},
        {9, "Enter: Move Object "},
        {11, "ESC: Exit w/nosave "},
    };
    // Row 10 changes with the tool and is picked by indexing with the tool's value. This needs
    // TreasureTool, StairsDownTool and StairsUpTool to be 0, 1 and 2.
    const std::string row10[] = {"Z: Change Contents ", "\x1A: Warp            ", "\x1B: Warp            "};
    for (int tool : {TreasureTool, StairsDownTool, StairsUpTool}) {
        SCOPED_TRACE("tool " + std::to_string(tool));
        clearScreen();
        // A longer help left on every row by an earlier screen: the texts' trailing blanks
        // must cover it.
        for (int row = 3; row <= 11; ++row) {
            positionCursor(row, 62);
            printText(std::string(19, 'X'));
        }
        state.specialTool = tool;
        drawSpecialsKeyHelp();
        for (const auto& [row, text] : common) EXPECT_EQ(shownText(row), text) << "row " << row;
        EXPECT_EQ(shownText(7, 62, 79), "\x1B\x1A: Change Tool   ");
        EXPECT_EQ(shownText(10), row10[tool]);
        // The separator is colour 15 down the whole 480-pixel column at x 483.
        EXPECT_EQ(countPixels(15, 483, 0, 483, 479), 480) << "the separator";
        // Drawing the key help also draws the status block. Its title on row 13 starts with
        // "Treasu" only for the treasure tool and with "Stairs" for both stairs tools.
        EXPECT_EQ(shownText(13, 62, 67), tool == TreasureTool ? "Treasu" : "Stairs") << "the status follows";
        expectMapAreaUntouched(3, 21);
    }
}

// --- Status rows -----------------------------------------------------------------------------

struct StatusCase {
    // `chest`, `contents` and `link` are all set for every case, even where the tool shows only
    // one of them. The other fields must then leave the rows unchanged.
    const char* name;
    int tool, chest, contents, link;
    std::map<int, std::string> rows;  // 13 to 20; a row not named must be blank
};
// Lets gtest name a failing case by its `name` rather than by a dump of its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusRows : public SpecialsPanels, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRows, ReadAsTheToolAndSelectionSay) {
    const StatusCase& c = GetParam();
    state.specialTool = c.tool;
    state.chestIndex = c.chest;
    state.chestContents = c.contents;
    state.warpIndex = c.link;
    // Each link end on a map and cell of its own, so the other end is told apart.
    setEnd(DownEnd, 0, 7, 3, 4);
    // Link 0 has a distinct map and cell at each end, which shows which end is printed. With
    // StairsDownTool, row 20 shows the up end as "Pg=1  X,Y=119,119". With StairsUpTool it shows
    // the down end as "Pg=7  X,Y=3,4".
    setEnd(UpEnd, 0, 1, 119, 119);
    setEnd(DownEnd, 50, 12, 9, 0);
    setEnd(UpEnd, 50, 28, 0, 9);
    // These three values produce row 16, "Pg=5  X,Y=2,5", in every case.
    state.currentMap = 5;
    state.cursorX = 2;
    state.cursorY = 5;

    drawSpecialsStatus();

    // Rows 12 and 21 are named in no case, so they must be blank as well, which bounds the block.
    for (int row = 12; row <= 21; ++row) {
        auto it = c.rows.find(row);
        EXPECT_EQ(shownText(row), padded(it == c.rows.end() ? "" : it->second)) << "row " << row;
    }
    expectMapAreaUntouched(12, 21);
}

// Indexes are shown counting from one: chest 0 reads "Chest 1/31" and link 50 reads "Staircase
// 51/51". The page field keeps "X,Y" in one column whatever the page's width: "Pg=5  X", "Pg=28
// X".
INSTANTIATE_TEST_SUITE_P(
    Selections, StatusRows,
    ::testing::Values(
        StatusCase{"Chest1",
                   TreasureTool, 0, 0, 7,
                   {{13, "Treasure Editor"}, {14, "Chest 1/31"}, {16, "Pg=5  X,Y=2,5"}, {18, "Inside Chest:"},
                    {19, "0- Axe Ghost *"}}},
        StatusCase{"Chest31",
                   TreasureTool, 30, 14, 7,
                   {{13, "Treasure Editor"}, {14, "Chest 31/31"}, {16, "Pg=5  X,Y=2,5"}, {18, "Inside Chest:"},
                    {19, "E- GP: 100-130"}}},
        StatusCase{"Link1StairsDownShowsItsUpEnd",
                   StairsDownTool, 3, 2, 0,
                   {{13, "Stairs Down Editor"}, {14, "Staircase 1/51"}, {16, "Pg=5  X,Y=2,5"}, {18, "Other Stairs:"},
                    {20, "Pg=1  X,Y=119,119"}}},
        StatusCase{"Link1StairsUpShowsItsDownEnd",
                   StairsUpTool, 3, 2, 0,
                   {{13, "Stairs Up Editor"}, {14, "Staircase 1/51"}, {16, "Pg=5  X,Y=2,5"}, {18, "Other Stairs:"},
                    {20, "Pg=7  X,Y=3,4"}}},
        StatusCase{"Link51StairsDown",
                   StairsDownTool, 3, 2, 50,
                   {{13, "Stairs Down Editor"}, {14, "Staircase 51/51"}, {16, "Pg=5  X,Y=2,5"}, {18, "Other Stairs:"},
                    {20, "Pg=28 X,Y=0,9"}}},
        StatusCase{"Link51StairsUp",
                   StairsUpTool, 3, 2, 50,
                   {{13, "Stairs Up Editor"}, {14, "Staircase 51/51"}, {16, "Pg=5  X,Y=2,5"}, {18, "Other Stairs:"},
                    {20, "Pg=12 X,Y=9,0"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpecialsPanels, EveryContentsCodeShowsItsLabelOverTheLongerOneBefore) {
    // From the highest code down, so that each label is printed over a longer or equal one
    // wherever the names allow (Erdrick's Token, then Fighter's Ring).
    const std::vector<std::pair<int, std::string>> rows = {
        {255, "FF-Tablet"},         {100, "64-Tablet"},          {24, "18-Tablet"},
        {23, "17-Tablet"},          {22, "16-GP: 120"},          {21, "15-GP: 512-784"},
        {20, "14-GP: 10-18"},       {19, "13-GP: 7-13"},         {18, "12-GP: 5-21"},
        {17, "11-Erdrick's Sword"}, {16, "10-Staff of Rain"},    {15, "F- Sunlight Stones"},
        {14, "E- GP: 100-130"},     {13, "D- Silver Harp"},      {12, "C- Cursed Belt"},
        {11, "B- Gwaelin's Love"},  {10, "A- Erdrick's Token"},  {9, "9- Fighter's Ring"},
        {8, "8- Fairy Flute"},      {7, "7- Dragon's Scale"},    {6, "6- Wings"},
        {5, "5- Fairy Water"},      {4, "4- Torch"},             {3, "3- Magic Key"},
        {2, "2- Herb"},             {1, "1- Bamboo Pole *"},     {0, "0- Axe Ghost *"},
    };
    state.specialTool = TreasureTool;
    // The status is redrawn without clearing between codes. A label shorter than the one before
    // must therefore blank the rest of that label, and padded compares the whole row width.
    for (const auto& [code, row19] : rows) {
        state.chestContents = code;
        drawSpecialsStatus();
        EXPECT_EQ(shownText(19), padded(row19)) << "code " << code;
    }
}

// --- Shorter texts over longer ones ----------------------------------------------------------

struct OverCase {
    // `first` sets a state whose text is longer, and `second` shortens it. `shown` is what `row`
    // must read after both draws.
    const char* name;
    std::function<void()> first, second;
    int row;
    std::string shown;
};
void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

class PrintedOver : public SpecialsPanels, public ::testing::WithParamInterface<OverCase> {};

TEST_P(PrintedOver, LeavesNothingOfTheLongerText) {
    const OverCase& c = GetParam();
    // Page and cursor start from known values, so row 16 is predictable unless a case sets them
    // itself.
    state.currentMap = 5;
    state.cursorX = 2;
    state.cursorY = 5;
    c.first();
    drawSpecialsStatus();
    c.second();
    drawSpecialsStatus();
    EXPECT_EQ(shownText(c.row), padded(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintedOver,
    ::testing::Values(
        OverCase{"Chest10ThenChest9", [] { state.chestIndex = 9; }, [] { state.chestIndex = 8; }, 14, "Chest 9/31"},
        OverCase{"Staircase51ThenStaircase9", [] { state.specialTool = 1; state.warpIndex = 50; },
                 [] { state.warpIndex = 8; }, 14, "Staircase 9/51"},
        OverCase{"StairsTitleThenTreasureTitle", [] { state.specialTool = 1; }, [] { state.specialTool = 0; }, 13,
                 "Treasure Editor"},
        OverCase{"StaircaseThenChest", [] { state.specialTool = 2; state.warpIndex = 50; },
                 [] { state.specialTool = 0; state.chestIndex = 0; }, 14, "Chest 1/31"},
        OverCase{"ThreeDigitCellThenOneDigit",
                 [] { state.currentMap = 1; state.cursorX = 119; state.cursorY = 119; },
                 [] { state.cursorX = 5; state.cursorY = 5; }, 16, "Pg=1  X,Y=5,5"},
        OverCase{"TwoDigitPageThenOneDigit", [] { state.currentMap = 28; }, [] { state.currentMap = 5; }, 16,
                 "Pg=5  X,Y=2,5"},
        OverCase{"OtherEndThreeDigitsThenOne",
                 [] { state.specialTool = 1; state.warpIndex = 4; setEnd(UpEnd, 4, 1, 119, 119); },
                 [] { setEnd(UpEnd, 4, 7, 3, 4); }, 20, "Pg=7  X,Y=3,4"}),
    [](const auto& p) { return std::string(p.param.name); });

// A three-digit page fills the page field completely, giving "Pg=255X,Y=" with no space. The
// longest row here is 17 characters.
TEST_F(SpecialsPanels, ThreeDigitMapNumbersStayOnTheirRows) {
    state.specialTool = StairsDownTool;
    state.warpIndex = 0;
    setEnd(UpEnd, 0, 200, 100, 100);
    state.currentMap = 255;
    state.cursorX = 119;
    state.cursorY = 119;
    drawSpecialsStatus();
    EXPECT_EQ(shownText(16), padded("Pg=255X,Y=119,119"));
    EXPECT_EQ(shownText(20), padded("Pg=200X,Y=100,100"));
    // All 80 columns of row 21 are checked, the panel's included, so any spill past the end of row
    // 20 would show.
    EXPECT_EQ(screenRowText(21), std::string(80, ' ')) << "nothing runs on into the next row";
    expectMapAreaUntouched(12, 22);
}

}  // namespace
}  // namespace mapedit
