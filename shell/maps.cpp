#include "shell/maps.h"

#include <string>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/codec.h"
#include "shell/console.h"
#include "shell/map_table.h"
#include "shell/map_view.h"
#include "shell/state.h"
#include "specials/marks.h"

namespace mapedit {

namespace {

constexpr int kThroneRoom = 5;
constexpr int kOverworld = 1;
constexpr std::string_view kOverworldLabel = "120x120, RLE";

// mapTable's positions are those of a Dragon Warrior image; the block starts at position 193.
constexpr int kBlockBase = 192;
// 0-based image offset of mapBlock's byte 1 is 192 in a Dragon Warrior image, 5574 in a
// Dragon Quest one.
constexpr int kLabelOffset[2] = {191, 5573};

bool inTable(int mapNumber) { return mapNumber >= 0 && mapNumber < static_cast<int>(mapTable.size()); }

const MapInfo& rowOf(int mapNumber) { return mapTable[static_cast<std::size_t>(mapNumber)]; }

int byteCount(const MapInfo& info) { return (info.maxX + 1) * (info.maxY + 1) / 2; }

void showThroneRoomInstead() {
    state.currentMap = kThroneRoom;
    loadMap(state.currentMap);
}

void printRangeLabel(const MapInfo& info) {
    const int first = state.mapDataPos + kLabelOffset[releaseColumn()];
    const int last = first + byteCount(info) - 1;
    printText("h");
    printText(formatHex(first));
    printText("-h");
    printText(formatHex(last));
    printText(", ");
    printText(intToText(info.maxX + 1));
    printText("x");
    printText(intToText(info.maxY + 1), kEndLine);
}

void loadOverworld() {
    positionCursor(1, 62);
    state.mapKind = Overworld;
    state.mapExtent(0) = 119;
    state.mapExtent(1) = 119;
    // The cursor stands at column 62, so a refusal starts on row 2 and stays visible beside
    // and below the throne room until the screen is next cleared.
    // An overworld that could not be read is not shown: the grid would hold none of its runs.
    if (!loadRowTableOrShowRefusal(RefusalWait::PressAnyKeyPrompt) || !readOverworldBlock()) {
        showThroneRoomInstead();
        return;
    }
    buildSpecialMarks(kOverworld);
    state.worldCursorX = state.cursorX;
    state.worldCursorY = state.cursorY;
    clearScreen();
    positionCursor(1, 62);
    printText(rowOf(kOverworld).name);
    positionCursor(2, 62);
    printText(kOverworldLabel);
    decodeOverworldRows(0, 119);
    drawOverworld();
}

void loadBlockMap(int mapNumber) {
    const MapInfo& info = rowOf(mapNumber);
    positionCursor(1, 62);
    printText(info.name);
    state.mapExtent(0) = info.maxX;
    state.mapExtent(1) = info.maxY;
    state.mapKind = info.kind;
    state.mapDataPos = info.dataPos - kBlockBase;
    if (info.kind == RoofedTown) state.roofDataPos = info.roofPos - kBlockBase;
    positionCursor(2, 62);
    printRangeLabel(info);
    unpackMapTiles(state.mapExtent(0), state.mapExtent(1));
    buildSpecialMarks(mapNumber);
    drawMap(state.mapExtent(0), state.mapExtent(1));
    // The codec leaves its positions past the map; callers find them on its first byte.
    state.mapDataPos = info.dataPos - kBlockBase;
    if (info.kind == RoofedTown) state.roofDataPos = info.roofPos - kBlockBase;
}

}  // namespace

bool loadRowTableOrShowRefusal(RefusalWait wait) {
    const std::string refusal = loadCheckedRowTable();
    if (refusal.empty()) return true;
    printText(refusal, kEndLine);
    if (wait == RefusalWait::PressAnyKeyPrompt) {
        waitForKey();
    } else {
        awaitKey();
    }
    closeAllFiles();
    return false;
}

void loadMap(int mapNumber) {
    if (!inTable(mapNumber)) {
        // Only a map byte of the image's chest or warp tables can bring such a number here;
        // it has no place in mapBlock, so refuse it and show the throne room.
        playTune(state.errorTune);
        showThroneRoomInstead();
        return;
    }
    if (mapNumber == kOverworld) {
        loadOverworld();
    } else {
        loadBlockMap(mapNumber);
    }
}

void storeCurrentMap(int mapNumber) {
    // Map 0 shares its bytes with map 11 and the overworld has a code of its own; neither is
    // ever packed into the block, nor is a number without a row.
    if (mapNumber <= kOverworld || !inTable(mapNumber)) {
        playTune(state.errorTune);
        return;
    }
    const MapInfo& info = rowOf(mapNumber);
    state.mapDataPos = info.dataPos - kBlockBase;
    state.mapExtent(0) = info.maxX;
    state.mapExtent(1) = info.maxY;
    if (info.kind == RoofedTown) state.roofDataPos = info.roofPos - kBlockBase;
    packMapTiles(state.mapExtent(0), state.mapExtent(1));
}

}  // namespace mapedit
