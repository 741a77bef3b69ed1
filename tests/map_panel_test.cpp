// The map editor's side panel: key help, legend, status block and cursor box. The texts are
// printed over whatever stood there, so what their trailing blanks erase, and what they leave,
// is part of what a user sees.
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::WorkingFolder;

// Columns `first`..`last` (1-based) of a text row.
std::string columns(int row, int first, int last) {
    return screenRowText(row).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

class MapPanel : public ::testing::Test {
protected:
    WorkingFolder folder;

    void SetUp() override {
        testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
        state.currentMap = 5;
        loadMap(state.currentMap);
    }
};

TEST_F(MapPanel, KeyHelpAndLegendStandOnTheirRowsWithTheirTrailingBlanks) {
    // Something left on the panel by another screen, to see what the help erases and keeps.
    for (int row = 3; row <= 30; ++row) {
        positionCursor(row, 62);
        printText(std::string(19, '#'));
    }
    drawMapKeyHelp();

    const struct {
        int row;
        std::string text;  // 19 columns from column 62
    } rows[] = {
        {3, "Keys:              "},
        {4, "Pgup/dn: Change Map"},
        {5, "\x1B\x18\x19\x1A: Move Box    #"},  // 18 characters: column 80 keeps what stood there
        {6, "+/-: Change Tile   "},
        {7, "S: Save Data       "},
        {8, "R: Revert          "},
        {9, "L: Load new file   "},
        {10, "ESC: Quit Program  "},
        {11, "Enter: Get Tile    "},
        {12, "SPACE: Draw        "},
        {13, "N: Run Nesticle####"},
        {14, "W: Warp############"},
        {15, "C: Toggle Roof#####"},
        {16, "TAB: ToggleDrawMode"},
        {17, "O: Edit Overworld##"},
        {18, "T: Edit Specials###"},
        {19, "###################"},
        {22, "###################"},
        {23, "P: Change Page#####"},
        {24, "M: Change Music####"},
        {25, "###################"},
        {26, "Specials:##########"},
        {27, "Orange=Treasure   4"},
        {28, "Blue=Entity       7"},
        {29, "Gray=Searchable   9"},
        {30, "Green=Stairs      5"},
    };
    for (const auto& r : rows) EXPECT_EQ(columns(r.row, 62, 80), r.text) << "row " << r.row;
    // Row 30 is never ended, so nothing scrolled: row 1 still holds the map's name.
    EXPECT_EQ(columns(1, 62, 72), "Throne Room");
}

TEST_F(MapPanel, StatusNumbersOverwriteEachOtherAsTheirBlanksAllow) {
    const struct {
        int paintTile, page, x, y;
        const char* tileColumns;  // columns 76..78 of row 20
        const char* pageColumns;  // columns 62..68 of row 21
        const char* xyColumns;    // columns 70..80 of row 21
    } steps[] = {
        {12, 28, 29, 29, "12 ", "Page=28", "X,Y=29,29  "},
        {3, 5, 9, 9, "3  ", "Page=58", "X,Y=9,9    "},
    };
    for (const auto& s : steps) {
        state.paintTile = s.paintTile;
        state.currentMap = s.page;
        state.cursorX = s.x;
        state.cursorY = s.y;
        drawMapStatus();
        EXPECT_EQ(columns(20, 62, 72), "Paint With:");
        EXPECT_EQ(columns(20, 76, 78), s.tileColumns);
        EXPECT_EQ(columns(21, 62, 68), s.pageColumns);
        EXPECT_EQ(columns(21, 70, 80), s.xyColumns);
        EXPECT_EQ(cursorRow(), 22);
        EXPECT_EQ(cursorColumn(), 1);
    }
}

TEST_F(MapPanel, CursorBoxColourFollowsDrawModeExceptOnTheOverworld) {
    const struct {
        int kind, drawMode, x, y, size, colour;
    } cases[] = {
        {Plain, 0, 3, 4, 16, 15},
        {Plain, -1, 3, 4, 16, 2},
        {Overworld, 0, 10, 20, 4, 15},
        {Overworld, -1, 10, 20, 4, 15},
    };
    for (const auto& c : cases) {
        clearScreen();
        state.mapKind = c.kind;
        state.drawMode = c.drawMode;
        state.cursorX = c.x;
        state.cursorY = c.y;
        drawMapStatus();
        const int left = c.size * c.x, top = c.size * c.y;
        const int right = left + c.size - 1, bottom = top + c.size - 1;
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " draw mode " + std::to_string(c.drawMode));
        // The whole outline in the box's colour, nothing of it outside the cell.
        EXPECT_EQ(countPixels(c.colour, left, top, right, bottom), 4 * (c.size - 1));
        EXPECT_EQ(countPixels(c.colour, left + 1, top + 1, right - 1, bottom - 1), 0);
        EXPECT_EQ(pixelAt(right + 1, top), 0);
    }
}

}  // namespace
}  // namespace mapedit
