#include "overworld/tile_editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/console.h"
#include "shell/map_table.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/music_editor.h"
#include "specials/warp_follow.h"

namespace mapedit {

namespace {

constexpr int kOverworld = 1;
constexpr int kLastCell = 119;
constexpr int kTooLongColour = 12;

const PanelLine kCommonLines[] = {
    {1, "Alefgard  h1D6E", false},
    {2, "120x120, RLE", false},
    {3, "Keys:", true},
    {4, "Arrows: Move Around", true},
};

// No line for P: the run editor's places are not shown here, so the key does nothing.
const PanelLine kEditLines[] = {
    {5, "ESC: Return without", true},
    {6, "     Saving!", true},
    {7, "Enter: Get Tile", true},
    {8, "Space: Paste Tile", true},
    {9, "+/- Change Tile", true},
    {10, "S: Keep Changes", true},
    {12, "TAB: ToggleDrawMode", true},
    {18, "M: Change Music", true},
};

const PanelLine kBrowseLines[] = {
    {5, "ESC: Throne Room", true},
    {6, "W: Warp", true},
    {7, "M: Change Music", true},
    {9, "Just browsing...", true},
    {10, "(not editing!)", true},
};

const PanelLine kStatusLabels[] = {
    {14, "Cursor X,Y=", true},
    {15, "Draw with:", true},
    {16, "Masses: 0/0", true},
};

// What a key did to the loop.
enum class KeyEnd { Box, NoBox, Leave };

// The overworld stays open on map 1 only; the run editor opens it on any other map.
bool browsing() { return state.currentMap == kOverworld; }

int budgetOf(int row) { return state.overworldRowStart(row + 1) - state.overworldRowStart(row); }

// A row that needs more runs than its budget holds would lose its last runs when encoded and
// read the rest of itself from the next row.
bool rowTooLong(int row) { return countRowMasses(row) > budgetOf(row); }

int clampedToMap(int v) { return v < 0 ? 0 : (v > kLastCell ? kLastCell : v); }

// A warp or an object of the image can put any byte into the cursor; keep it on the map.
void clampWorldCursor() {
    state.worldCursorX = clampedToMap(state.worldCursorX);
    state.worldCursorY = clampedToMap(state.worldCursorY);
}

void drawCursorBox(int colour) {
    const int px = 4 * state.worldCursorX;
    const int py = 4 * state.worldCursorY;
    drawLine(px, py, px + 3, py + 3, colour, LineStyle::Box);
}

void drawCursor() {
    drawCursorBox(15);
    if (state.drawMode != 0) drawCursorBox(2);
}

void drawPanel() {
    drawLine(488, 0, 639, 479, 0, LineStyle::FilledBox);
    printPanelLines(kCommonLines);
    if (!browsing()) printPanelLines(kEditLines);
    if (browsing()) printPanelLines(kBrowseLines);
    printPanelLines(kStatusLabels);
    drawOverworldCell(-1, -1);
    drawCursor();
    drawOverworldTileStatus();
}

void paintCursorCell() {
    state.mapTiles(state.worldCursorX, state.worldCursorY) = state.paintTile;
    drawOverworldCell(state.worldCursorX, state.worldCursorY);
}

void moveCursor(int dx, int dy) {
    drawOverworldCell(state.worldCursorX, state.worldCursorY);
    moveWorldCursor(dx, dy);
    if (state.drawMode != 0) paintCursorCell();
    drawOverworldTileStatus();
}

void stepPaintTile(int step) {
    stepWrapped(state.paintTile, step, 15);
    drawOverworldCell(-1, -1);
    if (state.drawMode != 0) paintCursorCell();
    drawOverworldTileStatus();
}

void editMusicOfOverworld() {
    const int keptMap = state.currentMap;
    state.currentMap = kOverworld;
    editMapMusic();
    state.currentMap = keptMap;
    drawPanel();
}

void toggleDrawMode() {
    state.drawMode = ~state.drawMode;
    if (state.drawMode != 0) {
        paintCursorCell();
    } else {
        drawOverworldCell(state.worldCursorX, state.worldCursorY);
        drawCursorBox(15);
    }
    drawOverworldTileStatus();
}

// The cursor walks down the rows as they are checked, so a refusal leaves it on the first
// row that does not fit, where the status shows its count in colour.
KeyEnd keepChanges() {
    drawOverworldCell(state.worldCursorX, state.worldCursorY);
    for (state.worldCursorY = 0; state.worldCursorY <= kLastCell; ++state.worldCursorY) {
        if (rowTooLong(state.worldCursorY)) {
            drawCursorBox(15);
            drawOverworldTileStatus();
            playTune(state.errorTune);
            return KeyEnd::NoBox;
        }
    }
    state.worldCursorY = 0;
    encodeOverworld();
    clearScreen();
    return KeyEnd::Leave;
}

KeyEnd followWarpFromCursor() {
    state.cursorX = state.worldCursorX;
    state.cursorY = state.worldCursorY;
    followWarp();
    if (state.currentMap != kOverworld) return KeyEnd::Leave;
    // Landed on the overworld again: the map loader took the cursor from the warp table.
    clampWorldCursor();
    return KeyEnd::Box;
}

KeyEnd pageTo(int direction) {
    stepMap(direction);
    clearScreen();
    loadMap(state.currentMap);
    return KeyEnd::Leave;
}

// The keys that act alike in both modes; nothing when the key is not one of them.
std::optional<KeyEnd> handleKeyOfBothModes(const std::string& key) {
    if (key == kKeyUp) {
        moveCursor(0, -1);
    } else if (key == kKeyDown) {
        moveCursor(0, 1);
    } else if (key == kKeyLeft) {
        moveCursor(-1, 0);
    } else if (key == kKeyRight) {
        moveCursor(1, 0);
    } else if (key == "+" || key == "=") {
        stepPaintTile(1);
    } else if (key == "-") {
        stepPaintTile(-1);
    } else if (key == "\r") {
        state.paintTile = state.mapTiles(state.worldCursorX, state.worldCursorY);
        drawOverworldCell(-1, -1);
        drawOverworldTileStatus();
    } else if (key == "M") {
        editMusicOfOverworld();
        return KeyEnd::NoBox;
    } else {
        return std::nullopt;
    }
    return KeyEnd::Box;
}

KeyEnd handleEditKey(const std::string& key) {
    if (key == "\t") {
        toggleDrawMode();
    } else if (key == " ") {
        paintCursorCell();
        drawOverworldTileStatus();
    } else if (key == "S") {
        return keepChanges();
    }
    return KeyEnd::Box;
}

KeyEnd handleBrowseKey(const std::string& key) {
    if (key == "W") return followWarpFromCursor();
    if (key == kKeyPageUp) return pageTo(0);
    if (key == kKeyPageDown) return pageTo(1);
    return KeyEnd::Box;
}

KeyEnd handleKey(const std::string& key) {
    if (const std::optional<KeyEnd> end = handleKeyOfBothModes(key)) return *end;
    if (!browsing()) return handleEditKey(key);
    return handleBrowseKey(key);
}

}  // namespace

void editOverworldTiles() {
    clampWorldCursor();
    drawPanel();
    for (;;) {
        if (browsing()) {
            // Browsing shows what lies under the cursor, not a tile to paint with.
            state.paintTile = state.mapTiles(state.worldCursorX, state.worldCursorY);
            drawOverworldCell(-1, -1);
            drawOverworldTileStatus();
        }
        const std::string key = nextEditorKey();
        const KeyEnd end = handleKey(key);
        if (end == KeyEnd::Leave) return;
        if (end == KeyEnd::Box) drawCursor();
        if (key == "\x1B") {
            clearScreen();
            return;
        }
    }
}

void printTileEditorHeading() { printPanelLines(kCommonLines); }

void drawOverworldTileStatus() {
    const int row = state.worldCursorY;
    printField(14, 62, 80, "Cursor X,Y=" + intToText(state.worldCursorX) + ", " + intToText(row));
    printField(15, 62, 80, "Draw with: " + formatInteger(state.paintTile) + " ");
    positionCursor(16, 62);
    printText("Masses: ");
    const int needed = countRowMasses(row);
    if (needed > budgetOf(row)) setTextColor(kTooLongColour, 0);
    printText(intToText(needed));
    setTextColor(15, 0);
    printField(16, cursorColumn(), 80, "/" + intToText(budgetOf(row)));
    drawOverworldCell(-1, -1);
}

void moveWorldCursor(int dx, int dy) {
    stepWrapped(state.worldCursorX, dx, kLastCell);
    stepWrapped(state.worldCursorY, dy, kLastCell);
}

}  // namespace mapedit
