#include "platform/keyboard.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/process.h"
#include "platform/raw_keys.h"
#include "platform/screen.h"
#include "platform/screen_internal.h"

namespace mapedit {

namespace {

std::mutex queueLock;
std::deque<std::string> queue;

std::string takeQueued() {
    std::lock_guard guard(queueLock);
    if (queue.empty()) return {};
    std::string key = std::move(queue.front());
    queue.pop_front();
    return key;
}

// Closing the window only sets a flag; the logic notices it here, between two whole steps,
// so no file write is ever cut in half.
void quitIfAsked() {
    if (backend().quitRequested()) quitProgram();
}

// A classic numeric input takes a 16-bit integer, blanks around it allowed.
bool parseTypedNumber(std::string_view text, int& value) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        value = 0;
        return true;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    long magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 32768) return false;
    }
    long result = negative ? -magnitude : magnitude;
    if (result > 32767) return false;
    value = static_cast<int>(result);
    return true;
}

}  // namespace

void pushKey(const std::string& key) {
    if (key.empty()) return;
    std::lock_guard guard(queueLock);
    queue.push_back(key);
}

bool keyQueued() {
    std::lock_guard guard(queueLock);
    return !queue.empty();
}

void clearKeyQueue() {
    std::lock_guard guard(queueLock);
    queue.clear();
}

std::string translateGlutKey(unsigned char key, int modifiers) {
    if (modifiers & glut_modifier::kAlt) return {};
    switch (key) {
        case 7:   // Ctrl+G, the bell
        case 8:   // Backspace
        case 9:   // Tab
        case 13:  // Enter
        case 27:  // Esc
            return std::string(1, static_cast<char>(key));
        default:
            // Other control codes and Delete (127) are keys the program does not know.
            if (key < 32 || key == 127) return {};
            return std::string(1, static_cast<char>(key));
    }
}

std::string translateGlutSpecialKey(int key, int modifiers) {
    if (modifiers & glut_modifier::kAlt) return {};
    switch (key) {
        case glut_special::kUp: return kKeyUp;
        case glut_special::kDown: return kKeyDown;
        case glut_special::kLeft: return kKeyLeft;
        case glut_special::kRight: return kKeyRight;
        case glut_special::kPageUp: return kKeyPageUp;
        case glut_special::kPageDown: return kKeyPageDown;
        default: return {};
    }
}

void pushGlutKey(unsigned char key, int modifiers) { pushKey(translateGlutKey(key, modifiers)); }
void pushGlutSpecialKey(int key, int modifiers) { pushKey(translateGlutSpecialKey(key, modifiers)); }

std::string pollKey() {
    quitIfAsked();
    std::string key = takeQueued();
    if (!key.empty()) return key;
    backend().keysWanted();
    return takeQueued();
}

std::string awaitKey() {
    for (;;) {
        std::string key = pollKey();
        if (!key.empty()) return key;
        backend().sleep(0.001);
    }
}

void waitKeyOrTimeout(double seconds) {
    Backend& clock = backend();
    double start = clock.now();
    for (;;) {
        quitIfAsked();
        if (!keyQueued()) backend().keysWanted();
        if (keyQueued()) return;
        double left = seconds - (backend().now() - start);
        if (left <= 0) return;
        backend().sleep(std::min(left, 0.001));
    }
}

void pauseSeconds(double seconds) {
    quitIfAsked();
    if (seconds > 0) backend().sleep(seconds);
}

int readTypedNumber() {
    // Where each echoed character went, and how often the screen had scrolled by then, so
    // that Backspace finds it again after the echo wrapped onto a new last row.
    struct Echo {
        int row, column;
        std::uint64_t scrolls;
    };
    constexpr std::size_t kLongestEntry = 255;
    for (;;) {
        std::string typed;
        std::vector<Echo> echoes;
        for (;;) {
            std::string key = awaitKey();
            if (key.size() != 1) continue;
            auto code = static_cast<unsigned char>(key[0]);
            if (code == 13) break;
            if (code == 8) {
                if (typed.empty()) continue;
                typed.pop_back();
                Echo echo = echoes.back();
                echoes.pop_back();
                auto scrolledBy = static_cast<long long>(screen_detail::scrollCount() - echo.scrolls);
                long long row = echo.row - scrolledBy;
                if (row < 1) continue;  // scrolled off the screen: nothing left to erase
                auto shown = screen_detail::textState();
                positionCursor(static_cast<int>(row), echo.column, shown.cursorShown, shown.firstScanLine,
                               shown.lastScanLine);
                printText(" ");
                positionCursor(static_cast<int>(row), echo.column, shown.cursorShown, shown.firstScanLine,
                               shown.lastScanLine);
                continue;
            }
            if (code < 32 || code == 127 || typed.size() >= kLongestEntry) continue;
            printText(key);
            auto after = screen_detail::textState();
            echoes.push_back({after.row, after.pending ? after.column : after.column - 1, screen_detail::scrollCount()});
            typed += key;
        }
        printText("", kEndLine);
        int value = 0;
        if (parseTypedNumber(typed, value)) return value;
        printText("Redo from start", kEndLine);
    }
}

}  // namespace mapedit
