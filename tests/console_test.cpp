// The console routines: the file-name prompt, the yes/no question, the key note and the
// number and blank helpers, driven through the headless backend's key script.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "shell/console.h"
#include "shell/state.h"
#include "tests/support/screen_reading.h"

namespace mapedit {
namespace {

using testsupport::trimmedRow;

// The key script takes Enter as a carriage return, the code that ends each prompt and question
// below.
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBackspace = "\b";

// Each case starts on a reset headless backend and cleared program state, so keys, screen text and
// tunes from an earlier case cannot reach the next one.
HeadlessBackend& freshConsole() {
    HeadlessBackend& headless = resetHeadlessPlatform();
    clearProgramState();
    return headless;
}

// The flag is read while the page's lock is held, as the page's other fields are.
bool cursorShown() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return page.cursorShown;
}

// Numbers that are not negative get no leading blank, so 7 gives "7"; both ends of the 16-bit
// range come out whole.
TEST(IntToText, DropsTheSignBlankOnly) {
    const struct { int n; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"},
    };
    for (const auto& c : cases) EXPECT_EQ(intToText(c.n), c.text) << c.n;
}

// Only spaces are trimmed: tabs stay where they are, and a text of spaces alone comes out empty.
TEST(TrimText, RemovesBlanksAtBothEndsOnly) {
    const struct { const char* in; const char* out; } cases[] = {
        {"  ab  ", "ab"}, {"a b", "a b"}, {"     ", ""}, {"", ""}, {"\tab \t", "\tab \t"}, {" -5", "-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimText(c.in), c.out) << '"' << c.in << '"';
}

// The keys are scripted before the call. Every key other than Y or N, extended keys included, is
// taken and dropped, so the script ends done and nothing stays queued.
TEST(AskYesNo, WaitsForYOrNInEitherCaseAndDropsEverythingElse) {
    const struct {
        std::vector<std::string> keys;
        int answer;
    } cases[] = {
        {{"y"}, 1},
        {{"Y"}, 1},
        {{"n"}, 0},
        {{"N"}, 0},
        {{"x", kKeyUp, kEnter, kEsc, " ", "1", "Y"}, 1},
        {{kKeyPageDown, "q", "n"}, 0},
    };
    for (const auto& c : cases) {
        HeadlessBackend& headless = freshConsole();
        for (const auto& k : c.keys) headless.key(k);
        positionCursor(5, 7);
        EXPECT_EQ(askYesNo(), c.answer) << c.keys.size() << " keys";
        EXPECT_TRUE(headless.scriptDone());
        EXPECT_FALSE(keyQueued());
        // It prints and echoes nothing.
        EXPECT_EQ(cursorRow(), 5);
        EXPECT_EQ(cursorColumn(), 7);
        EXPECT_EQ(trimmedRow(5), "");
    }
}

TEST(WaitForKey, ShowsItsNoteTakesOneWholeKeyAndErasesTheNote) {
    // One plain key and one extended key: the extended key's codes must all be taken as one key.
    for (const std::string& pressed : {std::string("a"), kKeyUp}) {
        HeadlessBackend& headless = freshConsole();
        selectScreenMode(ScreenMode::Graphics);
        // Longer texts left in the panel's last rows by an earlier screen.
        positionCursor(28, 62);
        printText("XXXXXXXXXXXXXXXXXXX");
        positionCursor(29, 62);
        printText("XXXXXXXXXXXXXXXXXXX");
        // The check runs while the routine waits for its key. The note is written over the X's
        // from column 62 and is not cleared past its own length.
        headless.check([] {
            EXPECT_EQ(screenRowText(28).substr(61, 19), "Press any keyXXXXXX");
            EXPECT_EQ(screenRowText(29).substr(61, 19), "to continueXXXXXXXX");
        });
        headless.key(pressed);
        waitForKey();
        EXPECT_TRUE(headless.scriptDone());
        EXPECT_FALSE(keyQueued()) << "the extended key was not taken whole";
        // After the key, only the note's own 13 and 11 columns are blanked, and the X's beyond
        // them stay.
        EXPECT_EQ(screenRowText(28).substr(61, 19), std::string(13, ' ') + "XXXXXX");
        EXPECT_EQ(screenRowText(29).substr(61, 19), std::string(11, ' ') + "XXXXXXXX");
        // The cursor is left after "to continue": column 62 + 11 = 73.
        EXPECT_EQ(cursorRow(), 29);
        EXPECT_EQ(cursorColumn(), 73);
    }
}

// "File Name:" is 10 characters: the name goes in columns 11 to 18.
constexpr const char* kPrompt = "File Name:";

struct PromptCase {
    const char* what;
    std::vector<std::string> keys;
    std::string result;
    // Underscores mark the free places of the eight.
    std::string promptRow;  // the prompt row as left on the screen
};

// The prompt starts at row 3, column 1, and its hint goes on row 4. The name shown keeps
// everything typed, but the name returned is cut at the first dot. When nothing comes before that
// dot, or Enter is pressed at once, the default is returned.
TEST(PromptFileName, EditsAnEightCharacterNameAndAddsTheExtension) {
    const PromptCase cases[] = {
        {"Enter at once", {kEnter}, "DragonW1.NES", "File Name:________.NES"},
        {"three letters", {"a", "b", "c", kEnter}, "abc.NES", "File Name:abc_____.NES"},
        {"kept as typed, not upper-cased", {"A", "b", kEnter}, "Ab.NES", "File Name:Ab______.NES"},
        {"the ninth letter is dropped",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", kEnter},
         "ABCDEFGH.NES",
         "File Name:ABCDEFGH.NES"},
        {"cut at the first dot", {"a", ".", "b", kEnter}, "a.NES", "File Name:a.b_____.NES"},
        {"cut at the first of two dots", {"a", "b", ".", "c", ".", "d", kEnter}, "ab.NES", "File Name:ab.c.d__.NES"},
        {"nothing before the dot", {".", "x", kEnter}, "DragonW1.NES", "File Name:.x______.NES"},
        {"Backspace", {"a", "b", "c", kBackspace, kEnter}, "ab.NES", "File Name:ab______.NES"},
        {"Backspace on nothing", {kBackspace, "a", kBackspace, kBackspace, "z", kEnter}, "z.NES",
         "File Name:z_______.NES"},
        {"Backspace after the eighth", {"1", "2", "3", "4", "5", "6", "7", "8", "9", kBackspace, "x", kEnter},
         "1234567x.NES", "File Name:1234567x.NES"},
        {"blank, Tab, arrows and other controls ignored",
         {"a", " ", "\t", kKeyLeft, kKeyRight, kKeyUp, kKeyPageDown, "\x01", "\x1f", "b", kEnter},
         "ab.NES",
         "File Name:ab______.NES"},
        {"path separators and high codes accepted", {"d", "/", "\x82", kEnter}, "d/\x82.NES", "File Name:d/\x82_____.NES"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend& headless = freshConsole();
        for (const auto& k : c.keys) headless.key(k);
        positionCursor(3, 1);
        EXPECT_EQ(promptFileName(kPrompt, "NES", "DragonW1.NES"), c.result);
        EXPECT_TRUE(headless.scriptDone());
        EXPECT_EQ(trimmedRow(3), c.promptRow);
        EXPECT_EQ(trimmedRow(4), "     (\"DragonW1.NES\" if no file specified)");
        // None of these keys plays a tune; only Ctrl-G does, as tested below.
        EXPECT_TRUE(headless.tunes().empty());
        // The cursor is hidden again once the prompt returns.
        EXPECT_FALSE(cursorShown());
    }
}

// The checks run while the prompt waits for keys. With nothing typed, the cursor is on the first
// underscore at column 11. After "abc" and Backspace, two letters are left, so it is at column 11
// + 2 = 13.
TEST(PromptFileName, ShowsTheCursorOnTheFirstFreeUnderscore) {
    HeadlessBackend& headless = freshConsole();
    headless.check([] {
        EXPECT_EQ(cursorRow(), 3);
        EXPECT_EQ(cursorColumn(), 11);
        EXPECT_TRUE(cursorShown());
    });
    headless.keys({"a", "b", "c", kBackspace});
    headless.check([] {
        EXPECT_EQ(cursorColumn(), 13);
        EXPECT_TRUE(cursorShown());
    });
    headless.key(kEnter);
    // The keys are only scripted; the prompt takes them once it runs here.
    positionCursor(3, 1);
    promptFileName(kPrompt, "NES", "DragonW1.NES");
    EXPECT_TRUE(headless.scriptDone());
}

TEST(PromptFileName, ClearsItsRowOverThePromptsWidthAndFollowsAScroll) {
    // On the last row the line end after the cleared row scrolls the screen: the prompt row
    // moves up with it, and the hint stands on the last row.
    HeadlessBackend& headless = freshConsole();
    positionCursor(24, 1);
    // Row 24's 40 '#' move up to row 23 with the scroll and are not touched.
    printText(std::string(40, '#'));
    positionCursor(25, 1);
    printText(std::string(40, '='));
    headless.keys({"q", kEnter});
    positionCursor(25, 1);
    EXPECT_EQ(promptFileName(kPrompt, "NES", "DragonW1.NES"), "q.NES");
    // The old row 25 scrolled up to row 24 and was cleared there over 10 + 16 columns.
    EXPECT_EQ(trimmedRow(24), "File Name:q_______.NES    " + std::string(14, '='));
    EXPECT_EQ(trimmedRow(25), "     (\"DragonW1.NES\" if no file specified)");
    EXPECT_EQ(trimmedRow(23), std::string(40, '#'));
}

// The "\a" is not added to the name. It makes exactly one tune, whose macro is empty.
TEST(PromptFileName, CtrlGSoundsTheAlertTone) {
    HeadlessBackend& headless = freshConsole();
    headless.keys({"a", "\a", "b", kEnter});
    positionCursor(3, 1);
    EXPECT_EQ(promptFileName(kPrompt, "NES", "DragonW1.NES"), "ab.NES");
    ASSERT_EQ(headless.tunes().size(), 1u);
    EXPECT_TRUE(headless.tunes()[0].macro.empty()) << "not the alert tone: " << headless.tunes()[0].macro;
}

// Esc hides the cursor and asks its question on the prompt row. N takes the cursor back to where
// typing left off, so "c" follows "ab". The question stays on the row after Enter.
TEST(PromptFileName, EscThenNGoesOnTypingAfterTheName) {
    HeadlessBackend& headless = freshConsole();
    headless.keys({"a", "b", kEsc});
    headless.check([] {
        // Two blank columns after the extension, which ends in column 22.
        EXPECT_EQ(trimmedRow(3), "File Name:ab______.NES  Abort program?");
        EXPECT_FALSE(cursorShown());
    });
    headless.key("n");
    headless.check([] {
        EXPECT_EQ(cursorRow(), 3);
        EXPECT_EQ(cursorColumn(), 13);
        EXPECT_TRUE(cursorShown());
    });
    headless.keys({"c", kEnter});
    positionCursor(3, 1);
    EXPECT_EQ(promptFileName(kPrompt, "NES", "DragonW1.NES"), "abc.NES");
    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(trimmedRow(3), "File Name:abc_____.NES  Abort program?");
}

// Y must end the process with exit code 0. If promptFileName returned instead, the write and abort
// after it would end the child with a different status, and the test would fail.
TEST(PromptFileNameDeathTest, EscThenYEndsTheProgram) {
    EXPECT_EXIT(
        {
            HeadlessBackend& headless = freshConsole();
            headless.keys({"a", kEsc, "y"});
            positionCursor(3, 1);
            promptFileName(kPrompt, "NES", "DragonW1.NES");
            std::fprintf(stderr, "still running");
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mapedit
