#pragma once
// What tests and the headless backend read of the services' own state, and the reset that
// puts every service back to how the program starts.
#include <string>
#include <vector>

#include "platform/errors.h"

namespace mapedit {

struct ProgramRun {
    std::string program;
    std::vector<std::string> arguments;
    int status = 0;  // exit status; -1 when it could not be started
};

// Every program runCommand was asked to start, in order.
std::vector<ProgramRun> programRunLog();
// Every error handed to reportRuntimeError, in order.
std::vector<RuntimeError> runtimeErrorLog();

// Text screen, default palette and colours, cursor at 1,1 and hidden; every file closed; the
// key queue emptied; both logs cleared; the music settings back to their defaults. The
// backend stays as installed.
void resetPlatform();

// The pieces of resetPlatform, for a test that wants only one of them.
void clearKeyQueue();
void clearProgramRunLog();
void clearRuntimeErrorLog();

// Keeps the arguments for readCommandLine without moving to the program's folder.
void keepCommandLine(int argc, char** argv);

}  // namespace mapedit
