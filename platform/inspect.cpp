#include "platform/inspect.h"

#include "platform/files.h"
#include "platform/screen_internal.h"

namespace mapedit {

void resetPlatform() {
    closeAllFiles();
    clearKeyQueue();
    screen_detail::resetScreen();
    clearProgramRunLog();
    clearRuntimeErrorLog();
}

}  // namespace mapedit
