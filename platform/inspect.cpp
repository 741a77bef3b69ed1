#include "platform/inspect.h"

#include "platform/files.h"
#include "platform/music_macro.h"
#include "platform/screen_internal.h"

namespace mapedit {

void resetPlatform() {
    closeAllFiles();
    clearKeyQueue();
    screen_detail::resetScreen();
    clearProgramRunLog();
    clearRuntimeErrorLog();
    // The macro language keeps octave, tempo and modes from one tune to the next.
    playTuneSettings() = {};
}

}  // namespace mapedit
