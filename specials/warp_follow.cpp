#include "specials/warp_follow.h"

#include "platform/screen.h"
#include "platform/sound.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/tables.h"

namespace mapedit {

namespace {

constexpr int kLinkCount = 51;

bool cursorIsOn(int end, int link) {
    return state.warpTable(end, link, 0) == state.currentMap && state.warpTable(end, link, 1) == state.cursorX &&
           state.warpTable(end, link, 2) == state.cursorY;
}

void jumpTo(int end, int link) {
    state.currentMap = state.warpTable(end, link, 0);
    state.cursorX = state.warpTable(end, link, 1);
    state.cursorY = state.warpTable(end, link, 2);
    // The tune is a background one: the map is loaded while it plays.
    playTune(state.warpTune);
    clearScreen();
    loadMap(state.currentMap);
}

}  // namespace

void followWarp() {
    // Links that could not be read from the image shown lead nowhere in it.
    if (!specialTablesKnown()) {
        playTune(state.errorTune);
        return;
    }
    for (int link = 0; link < kLinkCount; ++link) {
        if (cursorIsOn(DownEnd, link)) {
            jumpTo(UpEnd, link);
            return;
        }
        if (cursorIsOn(UpEnd, link)) {
            jumpTo(DownEnd, link);
            return;
        }
    }
    playTune(state.errorTune);
}

}  // namespace mapedit
