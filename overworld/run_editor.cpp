#include "overworld/run_editor.h"

#include <array>
#include <string>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "overworld/tile_editor.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/console.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/marks.h"

namespace mapedit {

namespace {

constexpr int kOverworld = 1;
constexpr int kLastRow = 119;
constexpr int kCursorColour = 11;
constexpr int kSeparatorColour = 10;
constexpr int kPlaceColour = 4;
// The map ends at pixel 479 and the panel's separator stands at 483; the three pixel columns
// between them are the gutter where a cursor on bytes past the east edge is shown.
constexpr int kMapEndX = 480;
constexpr int kGutterEndX = 482;

constexpr std::array<OverworldPlace, 14> kPlaces = {{
    {"Rain Shrine", 81, 1},
    {"Garinham", 2, 2},
    {"Kol", 104, 10},
    {"Erd's Cave", 28, 12},
    {"Breconray", 48, 41},
    {"Tantegel", 43, 43},
    {"Pass1", 104, 44},
    {"Pass2", 104, 49},
    {"Charlock", 48, 48},
    {"Cave", 29, 57},
    {"Rimuldar", 102, 72},
    {"Hauksness", 25, 89},
    {"Cantlin", 73, 102},
    {"Rbow", 108, 109},
}};

const PanelLine kPanel[] = {
    {1, "Alefgard  h1D6E", false},
    {2, "120x120, 2294 Bytes", false},
    {3, "Keys:", true},
    {4, "Arrows: Move Around", true},
    {5, "ESC: QUIT", true},
    {6, "+- Change Length", true},
    {7, "[] Change Terrain", true},
    {8, "S: Save", true},
    {9, "P: Show Specials", true},
    {10, "B: Byteswap", true},
    {11, "E: Super Editor", true},
};

int rowStart(int row) { return state.overworldRowStart(row); }
int rowEnd(int row) { return state.overworldRowStart(row + 1); }  // one past the row's last byte

int cursorByte() { return state.overworldData.get(state.runCursorIndex); }
void setCursorByte(int b) { state.overworldData.set(state.runCursorIndex, b); }

void drawRunPanel() {
    drawLine(483, 0, 483, 479, kSeparatorColour);
    printPanelLines(kPanel);
}

void redrawCursorRow() { drawOverworldRow(state.runCursorRow); }

void moveToRow(int step) {
    redrawCursorRow();
    stepWrapped(state.runCursorRow, step, kLastRow);
    snapRunCursor();
    drawRunCursor();
}

void moveAlongRow(int step) {
    redrawCursorRow();
    const int target = state.runCursorIndex + step;
    if (target >= rowStart(state.runCursorRow) && target < rowEnd(state.runCursorRow)) {
        state.runCursorIndex = target;
        updateRunCursorColumn();
    }
    drawRunCursor();
}

// The byte is written back and the row redrawn even when the value stays at its limit.
void changeCursorByte(int terrain, int lengthCode) {
    state.runLengthCode = lengthCode;
    setCursorByte(terrain * 16 + lengthCode);
    redrawCursorRow();
    drawRunCursor();
}

int clampedNibble(int v) { return v < 0 ? 0 : (v > 15 ? 15 : v); }

void stepLength(int step) {
    const int b = cursorByte();
    changeCursorByte(b / 16, clampedNibble(b % 16 + step));
}

void stepTerrain(int step) {
    const int b = cursorByte();
    changeCursorByte(clampedNibble(b / 16 + step), b % 16);
}

// The byte after the cursor's, whatever row holds it; the block's last byte has none.
void swapWithNextByte() {
    const int next = state.runCursorIndex + 1;
    if (state.runCursorIndex >= 0 && next < kOverworldBlockSize) {
        const int b = cursorByte();
        setCursorByte(state.overworldData.get(next));
        state.overworldData.set(next, b);
    }
    redrawCursorRow();
    drawRunCursor();
}

void showPlaces() {
    for (const OverworldPlace& place : kPlaces) markOverworldPlace(place.x, place.y, place.name);
    awaitKey();
    drawOverworldRows(0, kLastRow);
    drawRunCursor();
}

// False when the tile editor left the overworld (it cannot from edit mode, but a map change
// there would leave nothing here to go back to).
bool editTiles() {
    clearScreen();
    decodeOverworldRows(0, kLastRow);
    drawOverworld();
    state.paintTile = 0;
    printTileEditorHeading();
    buildSpecialMarks(kOverworld);
    editOverworldTiles();
    if (state.mapKind != Overworld) return false;
    drawRunPanel();
    drawOverworldRows(0, kLastRow);
    // A save in the tile editor re-encoded the cursor's row: its byte may start elsewhere now.
    updateRunCursorColumn();
    drawRunCursor();
    return true;
}

void askToSave() {
    if (askSaveFirst()) writeOverworldBlock();
}

// True while the editor stays open.
bool handleKey(const std::string& key) {
    if (key == "\x1B") {
        askToSave();
        return false;
    } else if (key == kKeyUp) {
        moveToRow(-1);
    } else if (key == kKeyDown) {
        moveToRow(1);
    } else if (key == kKeyLeft) {
        moveAlongRow(-1);
    } else if (key == kKeyRight) {
        moveAlongRow(1);
    } else if (key == "-") {
        stepLength(-1);
    } else if (key == "+") {
        stepLength(1);
    } else if (key == "[") {
        stepTerrain(-1);
    } else if (key == "]") {
        stepTerrain(1);
    } else if (key == "S") {
        writeOverworldBlock();
    } else if (key == "P") {
        showPlaces();
    } else if (key == "B") {
        swapWithNextByte();
    } else if (key == "E") {
        return editTiles();
    }
    return true;
}

}  // namespace

std::span<const OverworldPlace> overworldPlaces() { return kPlaces; }

void editOverworldRuns() {
    state.mapExtent(0) = kLastRow;
    state.mapExtent(1) = kLastRow;
    buildSpecialMarks(kOverworld);
    state.worldCursorX = 0;
    state.worldCursorY = 0;
    state.mapDataPos = 0;
    state.overworldRowStart(-1) = 0;
    state.overworldRowStart(0) = 0;
    if (!loadRowTableOrShowRefusal(RefusalWait::AnyKey)) return;
    if (!readOverworldBlock()) return;
    drawOverworldRows(0, kLastRow);
    state.runCursorRow = 0;
    state.runCursorColumn = 0;
    state.runCursorIndex = 0;
    drawRunPanel();
    drawRunCursor();
    while (handleKey(nextEditorKey())) {
    }
}

// The first run of the new row whose middle lies strictly east of the old run's start; when
// none does, the row's last byte. Only the row's own bytes are read.
void snapRunCursor() {
    const int first = rowStart(state.runCursorRow);
    const int end = rowEnd(state.runCursorRow);
    int runEnd = 0;
    int runStart = 0;
    for (state.mapDataPos = first; state.mapDataPos < end && state.mapDataPos < kOverworldBlockSize;) {
        const int length = state.overworldData.get(state.mapDataPos) % 16 + 1;
        runEnd += length;
        ++state.mapDataPos;
        // Halves count: a middle exactly on the old column is not east of it.
        if (2 * runEnd > 2 * state.runCursorColumn + length) {
            state.runCursorIndex = state.mapDataPos - 1;
            state.runCursorColumn = runStart;
            return;
        }
        runStart = runEnd;
    }
    state.runCursorIndex = end - 1;
    updateRunCursorColumn();
}

void updateRunCursorColumn() {
    state.runCursorColumn = 0;
    for (state.mapDataPos = rowStart(state.runCursorRow);
         state.mapDataPos < state.runCursorIndex && state.mapDataPos < kOverworldBlockSize; ++state.mapDataPos)
        state.runCursorColumn += state.overworldData.get(state.mapDataPos) % 16 + 1;
}

void drawRunCursor() {
    state.runLengthCode = cursorByte() % 16;
    int x1 = 4 * state.runCursorColumn;
    const int y1 = 4 * state.runCursorRow;
    int x2 = x1 + 4 * state.runLengthCode + 3;
    const int y2 = y1 + 3;
    if (x2 > kMapEndX - 1) x2 = kMapEndX;
    // A run that starts past the east edge is shown as a mark in the gutter, never in the panel.
    if (x1 >= kMapEndX) {
        x1 = kMapEndX + 1;
        x2 = kGutterEndX;
    }
    drawLine(kMapEndX, 0, kGutterEndX, 479, 0, LineStyle::FilledBox);
    drawLine(x1, y1, x2, y2, kCursorColour, LineStyle::Box);
    // The column right of the map stays clear, so a box cut at the east edge is left open there.
    drawLine(kMapEndX, 0, kMapEndX, 479, 0);
    printField(13, 62, 80, "Csr X,Y=" + intToText(state.runCursorColumn) + "," + intToText(state.runCursorRow));
}

void markOverworldPlace(int x, int y, std::string_view name) {
    drawLine(4 * x, 4 * y, 4 * x + 3, 4 * y + 3, kPlaceColour, LineStyle::Box);
    positionCursor((y + 1) / 4 + 1, (x + 1) / 2 + 2);
    printText(name, kEndLine);
}

}  // namespace mapedit
