#include "shell/map_editor.h"

#include <string>
#include <string_view>

#include "overworld/run_editor.h"
#include "overworld/tile_editor.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "shell/console.h"
#include "shell/map_table.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "specials/music_editor.h"
#include "specials/specials_editor.h"
#include "specials/tables.h"
#include "specials/warp_follow.h"

namespace mapedit {

namespace {

constexpr std::string_view kEmulatorProgram = "NESticle";
constexpr int kOverworldMap = 1;
constexpr int kThroneRoom = 5;

// Code page 437 arrows: 27 left, 24 up, 25 down, 26 right.
const std::string kMoveBoxHelp = std::string("\x1B\x18\x19\x1A") + ": Move Box    ";

// Trailing blanks are part of the texts: they erase longer texts left by other screens.
const PanelLine kKeyHelp[] = {
    {3, "Keys:              ", false},
    {4, "Pgup/dn: Change Map", false},
    {5, kMoveBoxHelp, false},
    {6, "+/-: Change Tile   ", false},
    {7, "S: Save Data       ", false},
    {8, "R: Revert          ", false},
    {9, "L: Load new file   ", false},
    {10, "ESC: Quit Program  ", false},
    {11, "Enter: Get Tile    ", true},
    {12, "SPACE: Draw        ", false},
    {13, "N: Run Nesticle", false},
    {14, "W: Warp", false},
    {15, "C: Toggle Roof", false},
    {16, "TAB: ToggleDrawMode", false},
    {17, "O: Edit Overworld", false},
    {18, "T: Edit Specials", true},
    {23, "P: Change Page", true},
    {24, "M: Change Music", true},
    {26, "Specials:", false},
    {27, "Orange=Treasure   4", false},
    {28, "Blue=Entity       7", false},
    {29, "Gray=Searchable   9", false},
    // Never ended: a line end on the last row would scroll the screen.
    {30, "Green=Stairs      5", false},
};

bool isShrineOrCave() { return state.mapKind == Shrine || state.mapKind == Cave; }

void drawCursorCellBox(int colour) {
    int x = 16 * state.cursorX;
    int y = 16 * state.cursorY;
    drawLine(x, y, x + 15, y + 15, colour, LineStyle::Box);
}

// Shrine and cave pictures show a tile and the tile 8 above it alike, and on the maps whose
// bytes double as roof layers the upper half also roofs a town's cell: keep painting in the
// half of the tile under the cursor so that neither changes unseen.
void applyHalfRule() {
    if (!isShrineOrCave()) return;
    int under = state.mapTiles(state.cursorX, state.cursorY);
    if (under > 7 && state.paintTile <= 7) state.paintTile += 8;
    if (under <= 7 && state.paintTile > 7) state.paintTile -= 8;
}

void clampCursor() {
    if (state.cursorX > state.mapExtent(0)) state.cursorX = state.mapExtent(0);
    if (state.cursorY > state.mapExtent(1)) state.cursorY = state.mapExtent(1);
}

void paintCursorCell() {
    state.mapTiles(state.cursorX, state.cursorY) = state.paintTile;
    drawMapCell(state.cursorX, state.cursorY);
}

void moveCursor(int dx, int dy) {
    drawMapCell(state.cursorX, state.cursorY);
    // Each axis wraps inside the map on its own.
    if (dx != 0) stepWrapped(state.cursorX, dx, state.mapExtent(0));
    if (dy != 0) stepWrapped(state.cursorY, dy, state.mapExtent(1));
    applyHalfRule();
    if (state.drawMode != 0) paintCursorCell();
}

void changeMapShown() {
    clearScreen();
    loadMap(state.currentMap);
    clampCursor();
    applyHalfRule();
    drawMapKeyHelp();
}

void stepPaintTile(int step) {
    int tile = state.paintTile;
    if (isShrineOrCave()) {
        tile += step;
        // Each half wraps on itself.
        if (tile == 8 && step > 0) tile = 0;
        if (tile == 16) tile = 8;
        if (tile == 7 && step < 0) tile = 15;
        if (tile == -1) tile = 7;
    } else {
        stepWrapped(tile, step, 15);
    }
    state.paintTile = tile;
    drawMapCell(-1, -1);
    if (state.drawMode != 0) paintCursorCell();
}

// An image name that begins with "-" would reach the emulator as an option.
std::string emulatorArgument(const std::string& imageName) {
    return imageName.starts_with('-') ? "./" + imageName : imageName;
}

// Shows the current map again. The map number stays, but loadMap may fall back to the throne
// room (the overworld without its row-length file), so the cursor is brought inside.
void reloadCurrentMap() {
    loadMap(state.currentMap);
    clampCursor();
}

void rebuildScreen() {
    selectScreenMode(ScreenMode::Graphics);
    loadCheckedTileImages();
    setPalette();
    reloadCurrentMap();
    drawMapKeyHelp();
}

void runEmulator() {
    storeCurrentMap(state.currentMap);
    saveMapBlock();
    runCommand(kEmulatorProgram, {emulatorArgument(resolveFileName(state.romFileName))});
    discardQueuedKeys();
    selectScreenMode(ScreenMode::Text);
    rebuildScreen();
}

void editOverworld() {
    clearScreen();
    state.mapKind = Overworld;
    editOverworldRuns();
    clearScreen();
    loadMap(state.currentMap);
    drawMapKeyHelp();
}

// The map editor never works on the overworld: its browser takes over, and whatever map the
// browser leaves for (the throne room when it is still the overworld) comes back here.
void browseOverworld() {
    editOverworldTiles();
    if (state.currentMap == kOverworldMap) state.currentMap = kThroneRoom;
    reloadCurrentMap();
    drawMapKeyHelp();
}

void askForPage() {
    int previousPage = state.currentMap;
    clearScreen();
    positionCursor(1, 1);
    // Asked again in full after "Redo from start", so the user never faces an empty row.
    state.currentMap = readTypedNumber("Page? ");
    // Page 0 is let through: it shows the 4x4 null map, which can be looked at but not saved.
    if (state.currentMap < 0 || state.currentMap > 28) {
        printText("Invalid Page!", kEndLine);
        state.currentMap = previousPage;
        awaitKey();
    }
    changeMapShown();
}

void handleKey(const std::string& key) {
    if (key == "\t") {
        state.drawMode = ~state.drawMode;
        if (state.drawMode != 0) {
            paintCursorCell();
        } else {
            drawMapCell(state.cursorX, state.cursorY);
            drawCursorCellBox(15);
        }
    } else if (key == "C") {
        if (state.mapKind == RoofedTown) {
            int& roof = state.roofLayer(state.cursorX, state.cursorY);
            roof = (roof + 8) % 16;
            drawMapCell(state.cursorX, state.cursorY);
        } else {
            playTune(state.errorTune);
        }
    } else if (key == "N") {
        runEmulator();
    } else if (key == "S") {
        storeCurrentMap(state.currentMap);
        saveMapBlock();
    } else if (key == "R") {
        reloadCurrentMap();
    } else if (key == "W") {
        followWarp();
        clampCursor();
        drawMapKeyHelp();
    } else if (key == "T") {
        editSpecials();
        // The editor leaves the screen cleared on the map of the object last shown.
        reloadCurrentMap();
        drawMapKeyHelp();
    } else if (key == "M") {
        editMapMusic();
        drawMapKeyHelp();
    } else if (key == "O") {
        editOverworld();
    } else if (key == kKeyPageUp) {
        stepMap(0);
        changeMapShown();
    } else if (key == kKeyPageDown) {
        stepMap(1);
        if (state.currentMap > 32) state.currentMap = 1;
        changeMapShown();
    } else if (key == kKeyUp) {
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
        state.paintTile = state.mapTiles(state.cursorX, state.cursorY);
        drawMapCell(-1, -1);
    } else if (key == " ") {
        paintCursorCell();
    } else if (key == "L") {
        clearScreen();
        openRomFile();
        clearScreen();
        loadSpecialTables();
        reloadCurrentMap();
        drawMapKeyHelp();
    } else if (key == "D") {
        selectScreenMode(ScreenMode::Text);
        waitKeyOrTimeout(1);
        rebuildScreen();
    } else if (key == "P") {
        askForPage();
    }
}

}  // namespace

void drawMapKeyHelp() {
    printPanelLines(kKeyHelp);
    drawMapStatus();
}

void drawMapStatus() {
    if (state.mapKind != Overworld) {
        drawCursorCellBox(15);
        if (state.drawMode != 0) drawCursorCellBox(2);
    } else if (state.cursorX <= 119 && state.cursorY <= 119) {
        // A warp can land on any byte; a cell off the overworld would be boxed in the panel.
        int x = 4 * state.cursorX;
        int y = 4 * state.cursorY;
        drawLine(x, y, x + 3, y + 3, 15, LineStyle::Box);
    }
    positionCursor(20, 62);
    printText("Paint With:", kEndLine);
    positionCursor(20, 76);
    // The blank erases the second digit of an earlier two-digit tile.
    printText(intToText(state.paintTile) + " ", kEndLine);
    drawMapCell(-1, -1);
    positionCursor(21, 62);
    printText("Page=");
    printText(intToText(state.currentMap), kEndLine);
    // Overworld positions have three digits: the field keeps them off the next row.
    printField(21, 70, 80, "X,Y=" + intToText(state.cursorX) + "," + intToText(state.cursorY));
    printText("", kEndLine);
}

void mapEditorLoop() {
    state.cursorX = 0;
    state.cursorY = 0;
    loadMap(state.currentMap);
    state.paintTile = 0;
    drawMapKeyHelp();

    for (;;) {
        const std::string key = nextEditorKey();
        handleKey(key);
        drawMapStatus();
        if (state.mapKind == Overworld) {
            browseOverworld();
            continue;
        }
        if (key == "\x1B") return;
    }
}

}  // namespace mapedit
