// The keyboard service: which window keys become which program keys, the waits on the
// virtual clock, and the numeric input.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/raw_keys.h"
#include "platform/screen.h"

namespace mapedit {
namespace {

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override { headless = &resetHeadlessPlatform(); }
    HeadlessBackend* headless = nullptr;
};

TEST(KeyTranslation, CharacterKeys) {
    const std::vector<std::pair<int, std::string>> table = {
        {7, "\a"},    {8, "\b"},    {9, "\t"},     {13, "\r"},  {27, "\x1b"}, {' ', " "},  {'a', "a"}, {'Z', "Z"},
        {'~', "~"},   {'0', "0"},   {0xE9, "\xE9"}, {0, ""},     {1, ""},      {10, ""},   {26, ""},   {31, ""},
        {127, ""},  // Delete arrives as a character and is not a key of the program
    };
    for (const auto& [code, want] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(translateGlutKey(static_cast<unsigned char>(code)), want);
    }
}

TEST(KeyTranslation, SpecialKeys) {
    using namespace glut_special;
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
    EXPECT_EQ(kKeyUp, std::string("\0H", 2));
    EXPECT_EQ(kKeyPageDown, std::string("\0Q", 2));
}

// Shift and Ctrl are already in the character freeglut gives (Ctrl+G is 7); a key typed with
// Alt is another key altogether, which the program does not know.
TEST(KeyTranslation, KeysTypedWithAltAreDropped) {
    using namespace glut_special;
    using namespace glut_modifier;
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
    resetHeadlessPlatform();
    pushGlutKey('s', kAlt);
    pushGlutSpecialKey(kRight, kAlt);
    pushGlutKey('S', kShift);
    EXPECT_EQ(pollKey(), "S");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, PushedWindowKeysArriveWholeAndUnknownOnesAreDropped) {
    pushGlutSpecialKey(glut_special::kShiftLeft);
    pushGlutKey(127);
    pushGlutSpecialKey(glut_special::kRight);
    pushGlutKey('q');
    EXPECT_EQ(pollKey(), kKeyRight);
    EXPECT_EQ(pollKey(), "q");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, QueuedKeysComeBeforeTheScript) {
    headless->key("s");
    pushKey("q");
    EXPECT_EQ(pollKey(), "q");
    EXPECT_FALSE(headless->scriptDone());
    EXPECT_EQ(pollKey(), "s");
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeysTest, AwaitKeyWaitsOnTheClockAndTakesOneKey) {
    headless->idle(3).key(kKeyPageUp).key("x");
    EXPECT_EQ(awaitKey(), kKeyPageUp);
    EXPECT_NEAR(headless->now(), 3.0, 0.01);
    EXPECT_EQ(awaitKey(), "x");
}

TEST_F(KeysTest, WaitKeyOrTimeoutLeavesTheKeyQueued) {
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
    pauseSeconds(2.5);
    pauseSeconds(0.001);
    EXPECT_NEAR(headless->now(), 2.501, 1e-9);
}

TEST_F(KeysTest, CheckStepsRunWhenTheNextKeyIsWanted) {
    std::vector<std::string> seen;
    headless->key("a").check([&] { seen.push_back("check after a"); }).key("b");
    seen.push_back(awaitKey());
    seen.push_back(awaitKey());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "check after a", "b"}));
}

TEST_F(KeysTest, AClosedWindowEndsTheProgramAtTheNextWait) {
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
    std::vector<std::string> keys;
    int want;
    std::vector<std::string> rows;  // rows 1.. after the input, blanks trimmed at the end
};

std::string trimEnd(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(KeysTest, ReadTypedNumber) {
    const std::vector<NumberCase> cases = {
        {"digits", {"1", "2", "\r"}, 12, {"? 12", ""}},
        {"empty entry", {"\r"}, 0, {"?", ""}},
        {"not a number, then one", {"a", "b", "c", "\r", "7", "\r"}, 7, {"? abc", "Redo from start", "7", ""}},
        {"backspace edits", {"1", "5", "\b", "3", "\r"}, 13, {"? 13", ""}},
        {"backspace on nothing", {"\b", "\b", "5", "\r"}, 5, {"? 5", ""}},
        {"negative", {"-", "4", "2", "\r"}, -42, {"? -42", ""}},
        {"blanks around", {" ", "8", " ", "\r"}, 8, {"?  8", ""}},
        {"too big for 16 bits", {"4", "0", "0", "0", "0", "\r", "5", "\r"}, 5, {"? 40000", "Redo from start", "5", ""}},
        {"smallest 16-bit", {"-", "3", "2", "7", "6", "8", "\r"}, -32768, {"? -32768"}},
        {"a sign alone", {"-", "\r", "1", "\r"}, 1, {"? -", "Redo from start", "1"}},
        {"extended and control keys are ignored", {"4", kKeyLeft, "\t", "\x1b", "2", "\r"}, 42, {"? 42"}},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend& backend = resetHeadlessPlatform();
        for (const std::string& key : c.keys) backend.key(key);
        printText("? ");
        EXPECT_EQ(readTypedNumber(), c.want);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(trimEnd(screenRowText(static_cast<int>(i + 1))), c.rows[i]) << "row " << i + 1;
        EXPECT_TRUE(backend.scriptDone());
    }
}

TEST_F(KeysTest, ReadTypedNumberEndsTheLine) {
    headless->keys({"9", "\r"});
    positionCursor(4, 10);
    EXPECT_EQ(readTypedNumber(), 9);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(KeysTest, BackspaceFindsTheEchoAcrossAWrap) {
    selectScreenMode(ScreenMode::Graphics);
    headless->keys({"1", "2", "3", "\b", "\b", "4", "\r"});
    positionCursor(1, 79);
    EXPECT_EQ(readTypedNumber(), 14);
    EXPECT_EQ(screenRowText(1).substr(78), "14");
    EXPECT_EQ(trimEnd(screenRowText(2)), "");
}

TEST_F(KeysTest, BackspaceFindsTheEchoAfterTheScreenScrolled) {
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
