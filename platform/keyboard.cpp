#include "platform/keyboard.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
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

enum class Entry { Number, Overflow, NotANumber };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// &H hex, &O or a bare & octal: the 16 bits as written, so &HFFFF is -1.
Entry parseRadixConstant(std::string_view text, int& value) {
    text.remove_prefix(1);
    int radix = 8;
    if (!text.empty() && (upper(text.front()) == 'H' || upper(text.front()) == 'O')) {
        radix = upper(text.front()) == 'H' ? 16 : 8;
        text.remove_prefix(1);
    }
    if (text.empty()) return Entry::NotANumber;
    long bits = 0;
    bool tooWide = false;
    for (char c : text) {
        int digit = isDigit(c) ? c - '0' : (upper(c) >= 'A' && upper(c) <= 'F') ? upper(c) - 'A' + 10 : radix;
        if (digit >= radix) return Entry::NotANumber;
        bits = bits * radix + digit;
        if (bits > 0xFFFF) {
            tooWide = true;
            bits = 0x10000;  // stays bounded however many digits follow
        }
    }
    if (tooWide) return Entry::Overflow;
    value = bits >= 0x8000 ? static_cast<int>(bits - 0x10000) : static_cast<int>(bits);
    return Entry::Number;
}

// A decimal number with an optional fraction and an E or D exponent, rounded to the nearest
// integer with halves going to the even one. The rounding works on the digits as typed, so
// 2.5000000001 rounds up where a binary fraction would have lost the tail.
Entry parseDecimal(std::string_view text, int& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string digits;  // the significant digits, without leading zeros
    long long pointAt = 0;  // how many of `digits` stand before the decimal point
    bool anyDigit = false, seenPoint = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (isDigit(c)) {
            anyDigit = true;
            if (digits.empty() && c == '0') {
                if (seenPoint) --pointAt;
            } else {
                digits += c;
                if (!seenPoint) ++pointAt;
            }
        } else {
            break;
        }
    }
    if (!anyDigit) return Entry::NotANumber;
    if (i < text.size()) {
        if (upper(text[i]) != 'E' && upper(text[i]) != 'D') return Entry::NotANumber;
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == text.size()) return Entry::NotANumber;
        long long exponent = 0;
        for (; i < text.size(); ++i) {
            if (!isDigit(text[i])) return Entry::NotANumber;
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000LL);
        }
        pointAt += negativeExponent ? -exponent : exponent;
    }
    if (digits.empty()) {
        value = 0;
        return Entry::Number;
    }
    if (pointAt > 6) return Entry::Overflow;  // a million or more
    long magnitude = 0;
    for (long long k = 0; k < pointAt; ++k)
        magnitude = magnitude * 10 + (k < static_cast<long long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0);
    // The fraction against one half: its first digit, then whether anything follows it. With
    // zeros between the point and the digits it is below one tenth.
    int firstFraction = 0;
    bool restNonZero = false;
    if (pointAt >= 0 && static_cast<std::size_t>(pointAt) < digits.size()) {
        auto at = static_cast<std::size_t>(pointAt);
        firstFraction = digits[at] - '0';
        restNonZero = digits.find_first_not_of('0', at + 1) != std::string::npos;
    }
    bool roundUp = firstFraction > 5 || (firstFraction == 5 && (restNonZero || magnitude % 2 == 1));
    if (roundUp) ++magnitude;
    long result = negative ? -magnitude : magnitude;
    if (result < -32768 || result > 32767) return Entry::Overflow;
    value = static_cast<int>(result);
    return Entry::Number;
}

// What a typed number accepts for a 16-bit integer; blanks around the entry are ignored and
// an empty entry is 0.
Entry parseTypedNumber(std::string_view text, int& value) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        value = 0;
        return Entry::Number;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.front() == '&') return parseRadixConstant(text, value);
    return parseDecimal(text, value);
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

namespace {

// Shows or hides the cursor where it stands, keeping a pending column 80 pending so the echo
// still wraps as it should.
void showTextCursor(bool shown) {
    auto at = screen_detail::textState();
    at.cursorShown = shown;
    screen_detail::restoreTextState(at);
}

}  // namespace

void discardQueuedKeys() { clearKeyQueue(); }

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
        backend().waitKeyOrTimeout(left);
    }
}

void pauseSeconds(double seconds) {
    quitIfAsked();
    if (seconds > 0) backend().sleep(seconds);
}

int readTypedNumber(std::string_view prompt) {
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
        if (!prompt.empty()) printText(prompt);
        showTextCursor(true);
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
        showTextCursor(false);
        printText("", kEndLine);
        int value = 0;
        Entry entry = parseTypedNumber(typed, value);
        if (entry == Entry::Number) return value;
        if (entry == Entry::Overflow) printText("Overflow", kEndLine);
        printText("Redo from start", kEndLine);
    }
}

}  // namespace mapedit
