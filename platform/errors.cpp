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

// A detail runs on over as many rows above the question as it needs, each filled out with
// blanks to hide what it covers: its end holds the reason, which must show. One too long for
// kMostDetailRows keeps its end and says that its start is left out, so that the report never
// hides the whole screen (a name may be thousands of characters long).
constexpr std::size_t kMostDetailRows = 6;
constexpr std::string_view kStartLeftOut = "(start left out) ...";

std::vector<std::string> detailRows(std::string_view detail) {
    const std::size_t room = kMostDetailRows * kTextColumns;
    std::string text(detail);
    if (text.size() > room) text = std::string(kStartLeftOut) + text.substr(text.size() - (room - kStartLeftOut.size()));
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size(); at += kTextColumns) {
        rows.push_back(text.substr(at, kTextColumns));
        rows.back().resize(kTextColumns, ' ');
    }
    return rows;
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

    const int questionRow = screenRows();
    const std::vector<std::string> rows = detailRows(detail);
    const int firstRow = questionRow - static_cast<int>(rows.size());
    auto before = screen_detail::textState();
    std::vector<screen_detail::SavedRow> covered;
    for (int row = firstRow; row <= questionRow; ++row) covered.push_back(screen_detail::saveRow(row));
    setTextColor(15, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        positionCursor(firstRow + static_cast<int>(i), 1, false);
        printText(rows[i]);
    }
    std::string line = "Error " + std::to_string(static_cast<int>(error)) + ": " +
                       std::string(runtimeErrorMessage(error)) + ". Continue? (Y/N)";
    line.resize(kTextColumns, ' ');
    positionCursor(questionRow, 1, false);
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

    for (const auto& row : covered) screen_detail::restoreRow(row);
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
