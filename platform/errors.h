#pragma once
// The standard report of a failed operation: the error's number and its standard message on
// the screen in force, then a choice between going on and quitting. On going on the failed
// operation has no effect (a read gives zeros, a write writes nothing) and the caller carries
// on with its next step; on quitting the program ends with status 1, the error named on stderr.
#include <string_view>

namespace mapedit {

enum class RuntimeError : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIoError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadRecordNumber = 63,
    TooManyFiles = 67,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// The standard message of an error number ("File not found" for 53); "Unprintable error" for
// a number it does not know.
std::string_view runtimeErrorMessage(RuntimeError error);

// Only Y (go on) and N (quit) answer, and only once the question shows: an Esc pressed out
// of habit, or a key typed ahead for the editor, must not end the program and lose unsaved
// edits.
void reportRuntimeError(RuntimeError error);
// The same report with a line above it that says what failed, e.g. which program could not
// be started. A line longer than a row goes on over the rows above it, so that its end (the
// system's reason) always shows; one longer than six rows shows its end only, and says that
// its start is left out. Every row covered is given back as it was when the user goes on.
void reportRuntimeError(RuntimeError error, std::string_view detail);

}  // namespace mapedit
