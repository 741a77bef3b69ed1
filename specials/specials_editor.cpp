#include "specials/specials_editor.h"

#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "shell/console.h"
#include "shell/map_table.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/object_placement.h"
#include "specials/specials_panels.h"
#include "specials/tables.h"

namespace mapedit {

namespace {

constexpr int kLastChest = 30;
constexpr int kLastLink = 50;
constexpr int kLastTool = StairsUpTool;
constexpr int kSelectionColour = 2;

bool treasureTool() { return state.specialTool == TreasureTool; }

// Field f (0 map, 1 x, 2 y) of the selected chest or warp end.
int& selectedRecord(int field) {
    if (treasureTool()) return state.chestTable(state.chestIndex, field);
    return state.warpTable(state.specialTool, state.warpIndex, field);
}

void loadObjectMap() {
    state.currentMap = state.objectMap;
    clearScreen();
    loadMap(state.currentMap);
}

void drawSelectionBox() { drawCellBox(state.cursorX, state.cursorY, kSelectionColour, true); }

// Brings the screen to the selected object; its map is loaded when asked, or when it is not
// the map shown.
void showSelectedObject(bool alwaysLoadMap) {
    state.objectMap = selectedRecord(0);
    if (alwaysLoadMap || state.objectMap != state.currentMap) loadObjectMap();
    state.cursorX = selectedRecord(1);
    state.cursorY = selectedRecord(2);
    if (treasureTool()) state.chestContents = state.chestTable(state.chestIndex, 3);
    drawSpecialsKeyHelp();
    drawSelectionBox();
}

void redrawAfterChange() {
    clearScreen();
    loadMap(state.currentMap);
    drawSpecialsKeyHelp();
    drawSelectionBox();
}

void selectOtherObject(int step) {
    drawAnyCell(state.cursorX, state.cursorY);
    if (treasureTool()) {
        stepWrapped(state.chestIndex, step, kLastChest);
    } else {
        stepWrapped(state.warpIndex, step, kLastLink);
    }
    showSelectedObject(false);
}

void selectOtherTool(int step) {
    stepWrapped(state.specialTool, step, kLastTool);
    showSelectedObject(true);
}

// The record keeps its x and y: they are bytes of the image and are not the new map's to
// clamp.
void moveObjectToOtherMap(int direction) {
    stepMap(direction);
    selectedRecord(0) = state.currentMap;
    redrawAfterChange();
}

void placeObject() {
    // Where the overworld could not be shown, the throne room stands in for it: a cell
    // picked there is no cell of the object's map.
    if (state.currentMap != selectedRecord(0)) {
        playTune(state.errorTune);
        return;
    }
    state.worldCursorX = state.cursorX;
    state.worldCursorY = state.cursorY;
    pickObjectPosition();
    selectedRecord(1) = state.cursorX;
    selectedRecord(2) = state.cursorY;
    redrawAfterChange();
}

void changeChestContents() {
    if (!treasureTool()) {
        playTune(state.errorTune);
        return;
    }
    state.worldCursorX = state.chestContents;
    editChestContents();
    drawLine(488, 43, 639, 479, 0, LineStyle::FilledBox);
    drawSpecialsKeyHelp();
    state.chestTable(state.chestIndex, 3) = state.chestContents;
}

void handleKey(const std::string& key) {
    if (key == kKeyUp) {
        selectOtherObject(-1);
    } else if (key == kKeyDown) {
        selectOtherObject(1);
    } else if (key == kKeyLeft) {
        selectOtherTool(-1);
    } else if (key == kKeyRight) {
        selectOtherTool(1);
    } else if (key == kKeyPageUp) {
        moveObjectToOtherMap(0);
    } else if (key == kKeyPageDown) {
        moveObjectToOtherMap(1);
    } else if (key == "\r") {
        placeObject();
    } else if (key == "Z") {
        changeChestContents();
    } else if (key == "S") {
        saveSpecialTables();
    }
}

// The tables are read back after a save or a no, so what was not saved is gone; a save that
// was refused keeps the edits for a later one instead.
void askToSaveAndLeave() {
    if (!askSaveFirst() || saveSpecialTables()) loadSpecialTables();
    clearScreen();
}

}  // namespace

void editSpecials() {
    // Tables that could not be read are not the image's: nothing to edit and save back.
    if (!specialTablesKnown() && !loadSpecialTables()) return;
    clearScreen();
    showSelectedObject(true);
    for (;;) {
        const std::string key = nextEditorKey();
        if (key == "\x1B") break;
        handleKey(key);
    }
    askToSaveAndLeave();
}

}  // namespace mapedit
