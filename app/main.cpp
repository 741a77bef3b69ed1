/*
 * Runs programMain through runInWindow under the name "mapedit"; runInWindow's result is the exit
 * status.
 */
#include "platform/window/window_backend.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    return mapedit::runInWindow(argc, argv, "mapedit", [](mapedit::WindowBackend&) { mapedit::programMain(); });
}
