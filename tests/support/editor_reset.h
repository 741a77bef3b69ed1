#pragma once
// A clean start for editor-logic tests: the shared state as the program creates it, the
// platform as it starts, and a fresh headless backend.
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace mapedit {

// Resets the editor state (clearProgramState) and the platform, and installs a fresh headless
// backend. Key scripts added to it are consumed as usual; once the script is empty, an error
// report waiting on the screen is answered Y (continue), so that a test sees what a refused
// operation left behind and the run goes on as it does for a user who continues. Any other
// wait on an empty script still ends the test program after the backend's idle limit.
HeadlessBackend& resetEditor();

// The numbers of the errors reported since the last reset, in order.
std::vector<int> reportedErrors();

// How many of the tunes played on `headless` so far were `macro`.
int tunesPlayed(const HeadlessBackend& headless, const std::string& macro);

}  // namespace mapedit
