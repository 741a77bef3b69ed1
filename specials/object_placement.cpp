#include "specials/object_placement.h"

#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/console.h"
#include "shell/map_view.h"
#include "shell/state.h"
#include "specials/specials_panels.h"

namespace mapedit {

namespace {

constexpr int kLastContentsCode = 23;  // the 23 named contents and the tablet

// Below the map's name and range label; rows 1 and 2 stay.
void clearPanelBelowLabel() { drawLine(488, 43, 639, 479, 0, LineStyle::FilledBox); }
void clearPanelFromRow4() { drawLine(488, 48, 639, 479, 0, LineStyle::FilledBox); }

void printHelp(int row, std::string_view text) {
    positionCursor(row, 62);
    printText(text, kEndLine);
}

// Not stepWrapped: a cursor beyond the map (an object moved to a smaller one) wraps at once
// going on, but steps back towards the map going back: each direction wraps only at its own end.
void moveCursorWrappedAtOwnEnd(int& position, int step, int largest) {
    drawAnyCell(state.cursorX, state.cursorY);
    position += step;
    if (step < 0 && position < 0) position = largest;
    if (step > 0 && position > largest) position = 0;
}

}  // namespace

void pickObjectPosition() {
    clearPanelBelowLabel();
    printHelp(4, "Enter: Place Object");
    printHelp(5, "ESC: Cancel");
    for (;;) {
        drawCellBox(state.cursorX, state.cursorY, 15);
        drawSpecialsStatus();
        const std::string key = nextEditorKey();
        if (key == kKeyUp) {
            moveCursorWrappedAtOwnEnd(state.cursorY, -1, state.mapExtent(1));
        } else if (key == kKeyDown) {
            moveCursorWrappedAtOwnEnd(state.cursorY, 1, state.mapExtent(1));
        } else if (key == kKeyLeft) {
            moveCursorWrappedAtOwnEnd(state.cursorX, -1, state.mapExtent(0));
        } else if (key == kKeyRight) {
            moveCursorWrappedAtOwnEnd(state.cursorX, 1, state.mapExtent(0));
        } else if (key == "\x1B") {
            state.cursorX = state.worldCursorX;
            state.cursorY = state.worldCursorY;
            return;
        } else if (key == "\r") {
            return;
        }
    }
}

void editChestContents() {
    clearPanelFromRow4();
    printHelp(4, std::string("\x18\x19") + ": Change Contents");
    printHelp(5, "Enter: Finished");
    printHelp(6, "ESC: Cancel");
    for (;;) {
        drawSpecialsStatus();
        const std::string key = nextEditorKey();
        if (key == kKeyUp) {
            if (--state.chestContents == -1) state.chestContents = kLastContentsCode;
        } else if (key == kKeyDown) {
            // A code above the range, from the image, is not brought in on entry: Down
            // turns it into 0, Up lowers it by one.
            if (++state.chestContents > kLastContentsCode) state.chestContents = 0;
        } else if (key == "\x1B") {
            state.chestContents = state.worldCursorX;
            drawSpecialsStatus();
            return;
        } else if (key == "\r") {
            return;
        }
    }
}

}  // namespace mapedit
