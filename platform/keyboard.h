#pragma once
// Keyboard service. A key is "" (none), one byte (Enter 13, Esc 27, Tab 9, Backspace 8,
// Ctrl+G 7, printable characters as typed) or a zero byte followed by a scan letter:
// "H" up, "P" down, "K" left, "M" right, "I" Page Up, "Q" Page Down. No other key exists.
#include <string>
#include <string_view>

namespace mapedit {

inline const std::string kKeyUp{'\0', 'H'};
inline const std::string kKeyDown{'\0', 'P'};
inline const std::string kKeyLeft{'\0', 'K'};
inline const std::string kKeyRight{'\0', 'M'};
inline const std::string kKeyPageUp{'\0', 'I'};
inline const std::string kKeyPageDown{'\0', 'Q'};

// The next queued key, without waiting; "" when none.
std::string pollKey();
// Drops every key queued so far: keys typed into the window while another program had the
// user's attention were meant for that program.
void discardQueuedKeys();
// Waits for one key and takes it whole.
std::string awaitKey();
// Waits until a key is queued or the time has passed; the key stays queued.
void waitKeyOrTimeout(double seconds);
void pauseSeconds(double seconds);
// A number typed at the text cursor: echoed, Backspace edits, Enter ends. Decimals and
// exponents are rounded to the nearest integer (halves to even), &H and &O (or &) give
// hexadecimal and octal; an empty entry is 0. A number beyond 16 bits prints "Overflow",
// anything else that is not a number "Redo from start", and the entry is asked for again.
// The prompt is printed before each entry, the first and every one asked for again, and the
// text cursor shows while the number is typed.
int readTypedNumber(std::string_view prompt = {});

}  // namespace mapedit
