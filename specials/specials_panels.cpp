/*
 * Draws the specials editor's side panel from column 62: fixed key help rows, one help line on row
 * 10 that depends on the tool, and status rows 16 to 20 read from the shared state.
 * drawSpecialsKeyHelp draws all of it and finishes through drawSpecialsStatus, which also stands
 * alone. The status shows the selected chest's contents for the treasure tool, and for a stairs
 * tool the far end of the selected warp link.
 */
#include "specials/specials_panels.h"

#include <array>
#include <string>

#include "platform/screen.h"
#include "platform/text.h"
#include "shell/console.h"
#include "shell/map_view.h"
#include "shell/state.h"

namespace mapedit {

namespace {

// Code page 437 arrows: 24 up, 25 down, 26 right, 27 left. Trailing blanks are part of the
// texts: they erase what the map editor's longer help left on the same rows.
const std::string kChangeActiveHelp = std::string("\x18\x19") + ": Change Active  ";
const std::string kChangeToolHelp = std::string("\x1B\x1A") + ": Change Tool   ";
const PanelLine kKeyHelp[] = {
    {3, "Keys:              "},
    {4, "Pgup/dn:Move Object"},
    {5, "    to another page"},
    {6, kChangeActiveHelp},
    {7, kChangeToolHelp},
    {8, "S: Save Changes    "},
    {9, "Enter: Move Object "},
    {11, "ESC: Exit w/nosave "},
};

constexpr int kToolHelpRow = 10;
// The arrow that switches a stairs tool to the other end of the same link.
const std::string kToolHelp[] = {
    "Z: Change Contents ",
    std::string("\x1A") + ": Warp            ",
    std::string("\x1B") + ": Warp            ",
};

constexpr std::array<std::string_view, 23> kContentNames = {
    "Axe Ghost *",     "Bamboo Pole *",   "Herb",           "Magic Key",      "Torch",
    "Fairy Water",     "Wings",           "Dragon's Scale", "Fairy Flute",    "Fighter's Ring",
    "Erdrick's Token", "Gwaelin's Love",  "Cursed Belt",    "Silver Harp",    "GP: 100-130",
    "Sunlight Stones", "Staff of Rain",   "Erdrick's Sword", "GP: 5-21",      "GP: 7-13",
    "GP: 10-18",       "GP: 512-784",     "GP: 120",
};

constexpr int kLastColumn = 80;

std::string cellText(int x, int y) { return "X,Y=" + intToText(x) + "," + intToText(y); }

void drawChestStatus() {
    printField(13, 62, kLastColumn, "Treasure Editor");
    // chestIndex counts from 0 and is shown from 1, so index 0 reads "Chest 1/31".
    printField(14, 62, kLastColumn, "Chest " + intToText(state.chestIndex + 1) + "/31");
    printField(18, 62, kLastColumn, "Inside Chest:");
    // The contents code in hex fills columns 62 to 64, and its name starts at column 65.
    printField(19, 62, 64, formatHex(state.chestContents) + "-");
    printField(19, 65, kLastColumn, chestContentNames(state.chestContents));
}

void drawStairsStatus() {
    // Every tool other than TreasureTool comes here, and any of them that is not StairsDownTool is
    // labelled Up.
    const bool down = state.specialTool == StairsDownTool;
    // The panel shows the opposite end: the down tool shows the link's up end.
    const int otherEnd = down ? UpEnd : DownEnd;
    printField(13, 62, kLastColumn, std::string("Stairs ") + (down ? "Down" : "Up") + " Editor");
    printField(14, 62, kLastColumn, "Staircase " + intToText(state.warpIndex + 1) + "/51");
    printField(18, 62, kLastColumn, "Other Stairs:");
    // Field 0 of a warp record is the map page, and fields 1 and 2 are its x and y.
    printField(20, 62, 67, "Pg=" + intToText(state.warpTable(otherEnd, state.warpIndex, 0)));
    printField(20, 68, kLastColumn,
               cellText(state.warpTable(otherEnd, state.warpIndex, 1), state.warpTable(otherEnd, state.warpIndex, 2)));
}

}  // namespace

std::string_view chestContentNames(int code) {
    // Negative codes and codes from 23 up all fall through to "Tablet".
    if (code >= 0 && code < static_cast<int>(kContentNames.size())) return kContentNames[static_cast<std::size_t>(code)];
    return "Tablet";
}

void drawSpecialsKeyHelp() {
    printPanelLines(kKeyHelp);
    positionCursor(kToolHelpRow, 62);
    const int tool = state.specialTool;
    // kToolHelp is indexed by the tool's value. Any value outside the two stairs tools shows the
    // treasure tool's line.
    printText(kToolHelp[tool >= StairsDownTool && tool <= StairsUpTool ? tool : TreasureTool]);
    drawPanelSeparator();
    drawSpecialsStatus();
}

void drawSpecialsStatus() {
    printField(16, 62, 67, "Pg=" + intToText(state.currentMap));
    printField(16, 68, kLastColumn, cellText(state.cursorX, state.cursorY));
    if (state.specialTool == TreasureTool) {
        drawChestStatus();
    } else {
        drawStairsStatus();
    }
}

}  // namespace mapedit
