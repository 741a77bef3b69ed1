/*
 * Defines the one shared editor state, and resets it to its start values while closing every open
 * file.
 */
#include "shell/state.h"

#include "platform/files.h"

namespace mapedit {

EditorState state;

void clearProgramState() {
    state = EditorState{};
    closeAllFiles();
}

}  // namespace mapedit
