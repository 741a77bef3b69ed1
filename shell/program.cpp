#include "shell/program.h"

#include <string>

#include "platform/process.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "specials/tables.h"

namespace mapedit {

void setTunes() {
    // Background, legato, fast: a short low E then C.
    state.errorTune = "MBMLt255l64o3eo3c";
    // Two rising chromatic octaves from octave 1, then C three times and a figure falling
    // through octaves 2, 1 and 0.
    const std::string risingOctave = "cc+dd+eff+gg+aa+b>";
    state.warpTune = "t255mlMBl64o1" + risingOctave + risingOctave + "ccc<gedc<gedc<gc";
}

void startEditor() {
    clearProgramState();
    state.commandLine = readCommandLine();
    setTunes();

    printText("", kEndLine);
    state.scratchRow = cursorRow();
    // The title stands alone on a cleared row, and openRomFile asks its questions below it.
    positionCursor(state.scratchRow, 1);
    printText(std::string(80, ' '));
    positionCursor(state.scratchRow, 1);
    printText(kTitleLine, kEndLine);

    openRomFile();

    selectScreenMode(ScreenMode::Graphics);
    loadCheckedTileImages();
    setPalette();
    loadSpecialTables();
    state.currentMap = 5;  // the throne room
}

void programMain() {
    startEditor();
    mapEditorLoop();
    quitProgram();
}

}  // namespace mapedit
