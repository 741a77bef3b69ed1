#pragma once
// Process service.
#include <string>
#include <string_view>
#include <vector>

namespace mapedit {

// The program's arguments joined by single blanks; empty when there are none.
std::string readCommandLine();

// Starts `program`, found on PATH, with each argument passed whole (no command interpreter
// ever reads them), and waits for it to end. Returns its exit status, or -1 when it could
// not be started (which is also reported as error 53).
int runCommand(std::string_view program, const std::vector<std::string>& arguments);

// Closes every file, the audio device and the window, and ends the program with status 0.
[[noreturn]] void quitProgram();

// The same end for a program the user left because something failed: `status` is not 0, so
// whatever started the editor learns that unsaved edits may have been lost.
[[noreturn]] void quitProgramWithStatus(int status);

}  // namespace mapedit
