// The keyboard service: which window keys become which program keys, the waits on the
// virtual clock, and the numeric input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/raw_keys.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"

namespace mapedit {
namespace {

using testsupport::trimEnd;

// Fixture that gives each test a freshly reset headless backend, so keys scripted or queued by one
// test cannot reach the next; headless points at the backend that the reset returns.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override { headless = &resetHeadlessPlatform(); }
    HeadlessBackend* headless = nullptr;
};

TEST(KeyTranslation, CharacterKeys) {
    // Each pair is a byte from the window and the program key expected for it, with an empty
    // string meaning the byte is dropped. Bell, backspace, tab, Enter and Escape pass through as
    // single characters. Other controls such as 0, 10, 26 and 31 are dropped, and a byte above 127
    // such as 0xE9 passes through unchanged.
    const std::vector<std::pair<int, std::string>> table = {
        {7, "\a"},    {8, "\b"},    {9, "\t"},     {13, "\r"},  {27, "\x1b"}, {' ', " "},  {'a', "a"}, {'Z', "Z"},
        {'~', "~"},   {'0', "0"},   {0xE9, "\xE9"}, {0, ""},     {1, ""},      {10, ""},   {26, ""},   {31, ""},
        {127, ""},  // Delete arrives as a character and is not a key of the program
    };
    for (const auto& [code, want] : table) {
        SCOPED_TRACE(code);
        // The cast keeps 0xE9 as the unsigned byte 233, the same form a keyboard callback would
        // pass.
        EXPECT_EQ(translateGlutKey(static_cast<unsigned char>(code)), want);
    }
}

TEST(KeyTranslation, SpecialKeys) {
    using namespace glut_special;
    // Only the arrows and the page keys have a program key. Function keys, Home, End, Insert,
    // Delete and lone modifier keys all translate to empty.
    const std::vector<std::pair<int, std::string>> table = {
        {kUp, kKeyUp},         {kDown, kKeyDown},         {kLeft, kKeyLeft}, {kRight, kKeyRight},
        {kPageUp, kKeyPageUp}, {kPageDown, kKeyPageDown}, {kF1, ""},         {kF12, ""},
        {kHome, ""},           {kEnd, ""},                {kInsert, ""},     {kDelete, ""},
        {kNumLock, ""},        {kBegin, ""},              {kShiftLeft, ""},  {114, ""} /* Ctrl */,
        {116, ""} /* Alt */,   {kSuperRight, ""},
    };
    for (const auto& [code, want] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(translateGlutSpecialKey(code), want);
    }
    // Program special keys are two-byte strings starting with a zero byte, so the expectations
    // give the length explicitly. Without the 2, the constructor would stop at the zero byte and
    // build an empty string.
    EXPECT_EQ(kKeyUp, std::string("\0H", 2));
    EXPECT_EQ(kKeyPageDown, std::string("\0Q", 2));
}

// Shift and Ctrl are already in the character freeglut gives (Ctrl+G is 7); a key typed with
// Alt is another key altogether, which the program does not know.
TEST(KeyTranslation, KeysTypedWithAltAreDropped) {
    using namespace glut_special;
    using namespace glut_modifier;
    // Special chooses translateGlutSpecialKey; otherwise the byte goes through translateGlutKey.
    // Modifiers is the bitmask given with the key.
    struct Case {
        bool special;
        int code, modifiers;
        std::string want;
    };
    const std::vector<Case> table = {
        {false, 's', kAlt, ""},          {false, 'n', kAlt, ""},          {false, 'S', kAlt | kShift, ""},
        {false, 13, kAlt, ""},           {false, 27, kAlt, ""},           {false, 7, kAlt | kCtrl, ""},
        {false, 's', 0, "s"},            {false, 'S', kShift, "S"},       {false, 7, kCtrl, "\a"},
        {true, kUp, kAlt, ""},           {true, kPageDown, kAlt, ""},     {true, kUp, kShift, kKeyUp},
        {true, kPageDown, kCtrl, kKeyPageDown},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(std::to_string(c.code) + (c.special ? " special" : "") + ", modifiers " + std::to_string(c.modifiers));
        EXPECT_EQ(c.special ? translateGlutSpecialKey(c.code, c.modifiers)
                            : translateGlutKey(static_cast<unsigned char>(c.code), c.modifiers),
                  c.want);
    }
    // The same rule is checked through the queue. This plain TEST has no fixture, so it resets the
    // platform itself. Both Alt keys are dropped at push time, so only the Shift 'S' is polled,
    // and the next poll finds the queue empty.
    resetHeadlessPlatform();
    pushGlutKey('s', kAlt);
    pushGlutSpecialKey(kRight, kAlt);
    pushGlutKey('S', kShift);
    EXPECT_EQ(pollKey(), "S");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, PushedWindowKeysArriveWholeAndUnknownOnesAreDropped) {
    // Shift alone and the Delete character translate to nothing and never enter the queue. The
    // right arrow comes out whole in one poll rather than as two separate bytes.
    pushGlutSpecialKey(glut_special::kShiftLeft);
    pushGlutKey(127);
    pushGlutSpecialKey(glut_special::kRight);
    pushGlutKey('q');
    EXPECT_EQ(pollKey(), kKeyRight);
    EXPECT_EQ(pollKey(), "q");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, QueuedKeysComeBeforeTheScript) {
    // Keys pushed into the queue are served before the backend script. scriptDone is still false
    // after the first poll, which shows the script's "s" has not been read yet.
    headless->key("s");
    pushKey("q");
    EXPECT_EQ(pollKey(), "q");
    EXPECT_FALSE(headless->scriptDone());
    EXPECT_EQ(pollKey(), "s");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, AwaitKeyWaitsOnTheClockAndTakesOneKey) {
    // idle(3) places three seconds of virtual time before the first scripted key, so awaitKey
    // advances the clock to about 3 instead of sleeping. Each call returns exactly one key.
    headless->idle(3).key(kKeyPageUp).key("x");
    EXPECT_EQ(awaitKey(), kKeyPageUp);
    EXPECT_NEAR(headless->now(), 3.0, 0.01);
    EXPECT_EQ(awaitKey(), "x");
}

TEST_F(KeysTest, WaitKeyOrTimeoutLeavesTheKeyQueued) {
    // waitKeyOrTimeout returns at the timeout or at the next key, whichever comes first on the
    // virtual clock, and leaves the key unread. With the key due at 5, a 1-second wait ends at 1
    // with nothing queued. A 10-second wait then ends at 5 with "k" still queued for pollKey.
    headless->idle(5).key("k");
    waitKeyOrTimeout(1);
    EXPECT_NEAR(headless->now(), 1.0, 0.01);
    EXPECT_FALSE(keyQueued());
    waitKeyOrTimeout(10);
    EXPECT_NEAR(headless->now(), 5.0, 0.01);
    EXPECT_TRUE(keyQueued());
    EXPECT_EQ(pollKey(), "k");
}

TEST_F(KeysTest, PauseSecondsTakesVirtualTime) {
    // Pauses add exactly to the virtual clock: 2.5 + 0.001 = 2.501. The tight tolerance also
    // checks that a small pause is not rounded away.
    pauseSeconds(2.5);
    pauseSeconds(0.001);
    EXPECT_NEAR(headless->now(), 2.501, 1e-9);
}

TEST_F(KeysTest, CheckStepsRunWhenTheNextKeyIsWanted) {
    std::vector<std::string> seen;
    // A check step runs only when the program asks for the key after it, so its entry lands
    // between "a" and "b". This lets a test inspect state at that point in the script.
    headless->key("a").check([&] { seen.push_back("check after a"); }).key("b");
    seen.push_back(awaitKey());
    seen.push_back(awaitKey());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "check after a", "b"}));
}

TEST_F(KeysTest, AClosedWindowEndsTheProgramAtTheNextWait) {
    // Runs in a child process. The closed window makes the second awaitKey exit with code 0, so
    // "never" is not read. _Exit(3) is reached only if that wait returns, and code 3 would fail
    // the match.
    EXPECT_EXIT(
        {
            HeadlessBackend& backend = resetHeadlessPlatform();
            backend.key("a").closeWindow().key("never");
            awaitKey();
            awaitKey();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KeysTest, AScriptThatRunsOutFailsInsteadOfHanging) {
    // Once the script is spent, another wait dies instead of blocking. The message must show the
    // screen text printed at row 5 after the "key script ran out" words; (.|\n)* allows line
    // breaks between them.
    EXPECT_DEATH(
        {
            resetHeadlessPlatform().key("a");
            positionCursor(5, 1);
            printText("waiting here");
            awaitKey();
            awaitKey();
        },
        "key script ran out(.|\n)*waiting here");
}

// ---- Numeric input ---------------------------------------------------------------------------

struct NumberCase {
    const char* name;
    // Keys are scripted one by one and each entry ends with Enter. A refused entry needs a second
    // entry after it, or the read would run out of script.
    std::vector<std::string> keys;
    int want;
    std::vector<std::string> rows;  // rows 1.. after the input, blanks trimmed at the end
};

// Each case prints the "? " prompt itself, and readTypedNumber echoes the keys after it, writing
// its messages on the following rows. In the overflow case, 40000 exceeds 32767, so row 2 holds
// "Overflow", row 3 "Redo from start", row 4 the next entry "5", and the result is 5. In "blanks
// around", the leading blank shows as "?  8" and trimEnd removes the trailing one.
TEST_F(KeysTest, ReadTypedNumber) {
    const std::vector<NumberCase> cases = {
        {"digits", {"1", "2", "\r"}, 12, {"? 12", ""}},
        {"empty entry", {"\r"}, 0, {"?", ""}},
        {"not a number, then one", {"a", "b", "c", "\r", "7", "\r"}, 7, {"? abc", "Redo from start", "7", ""}},
        {"backspace edits", {"1", "5", "\b", "3", "\r"}, 13, {"? 13", ""}},
        {"backspace on nothing", {"\b", "\b", "5", "\r"}, 5, {"? 5", ""}},
        {"negative", {"-", "4", "2", "\r"}, -42, {"? -42", ""}},
        {"blanks around", {" ", "8", " ", "\r"}, 8, {"?  8", ""}},
        {"too big for 16 bits", {"4", "0", "0", "0", "0", "\r", "5", "\r"}, 5, {"? 40000", "Overflow", "Redo from start", "5", ""}},
        {"smallest 16-bit", {"-", "3", "2", "7", "6", "8", "\r"}, -32768, {"? -32768"}},
        {"a sign alone", {"-", "\r", "1", "\r"}, 1, {"? -", "Redo from start", "1"}},
        {"a blank inside", {"1", " ", "2", "\r", "3", "\r"}, 3, {"? 1 2", "Redo from start", "3"}},
        {"letters after digits", {"1", "2", "x", "\r", "3", "\r"}, 3, {"? 12x", "Redo from start", "3"}},
        {"a hex digit without &H", {"1", "F", "\r", "3", "\r"}, 3, {"? 1F", "Redo from start", "3"}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend& backend = resetHeadlessPlatform();
        for (const std::string& key : c.keys) backend.key(key);
        printText("? ");
        EXPECT_EQ(readTypedNumber(), c.want);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(trimEnd(screenRowText(static_cast<int>(i + 1))), c.rows[i]) << "row " << i + 1;
        // An empty script at the end shows the read consumed exactly the scripted keys, no fewer.
        EXPECT_TRUE(backend.scriptDone());
    }
}

// What counts as a number, typed whole and ended with Enter: the value taken, or the entry
// that is refused ("Redo from start", with "Overflow" before it when it is a number too big
// for 16 bits) and then the 1 typed after it.
struct EntryCase {
    const char* typed;
    std::optional<int> want;  // none when refused
    bool overflow = false;
};

TEST_F(KeysTest, ReadTypedNumberTakesDecimalHexAndOctalWithinSixteenBits) {
    // Refused entries get "1" and Enter appended so the read can finish, and the expected rows are
    // built from the entry. Worked values: "0.00032767E5" is 32.767 and rounds to 33; "25D-1" is
    // 2.5 and rounds to the even 2. "-32768.5" rounds to the even -32768, which is in range, while
    // "32767.5" rounds to 32768 and overflows. "&HFFFF" is 65535 read as 16 bits, giving -1, and
    // "&777" is octal 511.
    constexpr std::nullopt_t kRefused = std::nullopt;
    const std::vector<EntryCase> cases = {
        // Signs, points and exponents.
        {"+17", 17},
        {"-0", 0},
        {"12.", 12},
        {".4", 0},
        {"1.25E2", 125},
        {"1e3", 1000},
        {"25D-1", 2},
        {"-4.5e+0", -4},
        {"0.00032767E5", 33},
        {"3276.7d1", 32767},
        {"1E-400", 0},
        {"0E999", 0},
        // Rounding to the nearest, halves to the even neighbour, the tail of a fraction counted.
        {"2.4", 2},
        {"2.6", 3},
        {"0.5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.5000000000000000001", 3},
        {"32767.49", 32767},
        {"-32768.5", -32768},
        // Too big for 16 bits, before or after rounding.
        {"32767.5", kRefused, true},
        {"-32768.51", kRefused, true},
        {"32768", kRefused, true},
        {"1E5", kRefused, true},
        {"1E99999999999999999999", kRefused, true},
        {"123456789012345678901234567890", kRefused, true},
        // Hex and octal give the 16 bits as written.
        {"&H1F", 31},
        {"&hff", 255},
        {"&H7FFF", 32767},
        {"&HFFFF", -1},
        {"&H8000", -32768},
        {"&H0000000A", 10},
        {"&O17", 15},
        {"&o177777", -1},
        {"&777", 511},
        {"&H10000", kRefused, true},
        {"&O200000", kRefused, true},
        // Not numbers at all.
        {".", kRefused},
        {"+", kRefused},
        {"E5", kRefused},
        {"1E", kRefused},
        {"1E+", kRefused},
        {"1.2.3", kRefused},
        {"1E2.5", kRefused},
        {"--1", kRefused},
        {"&", kRefused},
        {"&H", kRefused},
        {"&HG", kRefused},
        {"&O8", kRefused},
        {"&9", kRefused},
        {"-&H1", kRefused},
        {"0x10", kRefused},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.typed);
        HeadlessBackend& backend = resetHeadlessPlatform();
        for (char ch : std::string(c.typed)) backend.key(std::string(1, ch));
        backend.key("\r");
        if (!c.want) backend.keys({"1", "\r"});
        printText("? ");
        // Refused entries expect the 1 typed after them.
        EXPECT_EQ(readTypedNumber(), c.want.value_or(1));
        std::vector<std::string> rows = {std::string("? ") + c.typed};
        if (c.overflow) rows.push_back("Overflow");
        if (!c.want) rows.insert(rows.end(), {"Redo from start", "1"});
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(trimEnd(screenRowText(static_cast<int>(i + 1))), rows[i]) << "row " << i + 1;
        EXPECT_TRUE(backend.scriptDone());
    }
}

TEST_F(KeysTest, ReadTypedNumberEndsTheLine) {
    headless->keys({"9", "\r"});
    // Enter moves the cursor to column 1 of the next row, here from (4,10) to (5,1).
    positionCursor(4, 10);
    EXPECT_EQ(readTypedNumber(), 9);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(KeysTest, BackspaceFindsTheEchoAcrossAWrap) {
    // Rows are 80 columns wide here. Starting at column 79, "1" and "2" fill columns 79 and 80,
    // and "3" wraps to row 2. The two backspaces must erase back across the wrap, leaving "14" at
    // columns 79–80 and row 2 blank.
    selectScreenMode(ScreenMode::Graphics);
    headless->keys({"1", "2", "3", "\b", "\b", "4", "\r"});
    positionCursor(1, 79);
    EXPECT_EQ(readTypedNumber(), 14);
    EXPECT_EQ(screenRowText(1).substr(78), "14");
    EXPECT_EQ(trimEnd(screenRowText(2)), "");
}

TEST_F(KeysTest, BackspaceFindsTheEchoAfterTheScreenScrolled) {
    // Starting at the last cell of the screen, the echo scrolls. Backspace has to follow the "1"
    // up to row 29, and row 30 must end blank.
    selectScreenMode(ScreenMode::Graphics);
    headless->keys({"1", "2", "\b", "\b", "9", "\r"});
    positionCursor(30, 80);
    EXPECT_EQ(readTypedNumber(), 9);
    // "1" went into column 80 of the last row; "2" scrolled it up to row 29, where the
    // "9" now stands in its place.
    EXPECT_EQ(screenRowText(29).substr(79), "9");
    EXPECT_EQ(trimEnd(screenRowText(30)), "");
}

}  // namespace
}  // namespace mapedit
