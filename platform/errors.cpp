#include "platform/errors.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/screen_internal.h"
#include "platform/backend.h"

namespace mapedit {

namespace {

std::mutex logLock;
std::vector<RuntimeError> errorLog;
bool reporting = false;

// The report's answer N is a way out of a failure, not a normal end: say which failure on the
// way out, where a script or a terminal keeps it after the window has gone.
[[noreturn]] void quitAfterError(RuntimeError error) {
    std::fprintf(stderr, "mapedit: Error %d: %s\n", static_cast<int>(error),
                 std::string(runtimeErrorMessage(error)).c_str());
    quitProgramWithStatus(1);
}

}  // namespace

std::string_view runtimeErrorMessage(RuntimeError error) {
    switch (error) {
        case RuntimeError::IllegalFunctionCall: return "Illegal function call";
        case RuntimeError::Overflow: return "Overflow";
        case RuntimeError::SubscriptOutOfRange: return "Subscript out of range";
        case RuntimeError::BadFileNameOrNumber: return "Bad file name or number";
        case RuntimeError::FileNotFound: return "File not found";
        case RuntimeError::BadFileMode: return "Bad file mode";
        case RuntimeError::FileAlreadyOpen: return "File already open";
        case RuntimeError::DeviceIoError: return "Device I/O error";
        case RuntimeError::DiskFull: return "Disk full";
        case RuntimeError::InputPastEndOfFile: return "Input past end of file";
        case RuntimeError::BadRecordNumber: return "Bad record number";
        case RuntimeError::TooManyFiles: return "Too many files";
        case RuntimeError::PermissionDenied: return "Permission denied";
        case RuntimeError::PathFileAccessError: return "Path/File access error";
        case RuntimeError::PathNotFound: return "Path not found";
    }
    return "Unprintable error";
}

void reportRuntimeError(RuntimeError error) { reportRuntimeError(error, {}); }

void reportRuntimeError(RuntimeError error, std::string_view detail) {
    {
        std::lock_guard guard(logLock);
        errorLog.push_back(error);
    }
    // A failure while the report itself is on the screen leaves no sound way to go on.
    if (reporting) quitAfterError(error);
    reporting = true;

    const int row = screenRows();
    const bool withDetail = !detail.empty();
    auto before = screen_detail::textState();
    auto covered = screen_detail::saveRow(row);
    auto detailCovered = screen_detail::saveRow(withDetail ? row - 1 : row);
    setTextColor(15, 0);
    if (withDetail) {
        std::string text(detail.substr(0, kTextColumns));
        text.resize(kTextColumns, ' ');
        positionCursor(row - 1, 1, false);
        printText(text);
    }
    std::string line = "Error " + std::to_string(static_cast<int>(error)) + ": " +
                       std::string(runtimeErrorMessage(error)) + ". Continue? (Y/N)";
    line.resize(kTextColumns, ' ');
    positionCursor(row, 1, false);
    // 80 characters end pending in column 80, so the bottom row does not scroll.
    printText(line);

    // Keys typed before the question showed were meant for the editor; an N among them would
    // quit without the user ever having seen what it answered.
    discardQueuedKeys();
    for (;;) {
        std::string key = pollKey();
        if (key == "y" || key == "Y") break;
        if (key == "n" || key == "N") quitAfterError(error);
        if (key.empty()) backend().sleep(0.001);
    }

    screen_detail::restoreRow(covered);
    screen_detail::restoreRow(detailCovered);
    screen_detail::restoreTextState(before);
    reporting = false;
}

std::vector<RuntimeError> runtimeErrorLog() {
    std::lock_guard guard(logLock);
    return errorLog;
}

void clearRuntimeErrorLog() {
    std::lock_guard guard(logLock);
    errorLog.clear();
    reporting = false;
}

}  // namespace mapedit
