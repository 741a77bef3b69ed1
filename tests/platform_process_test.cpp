// The process service: the command line, running programs with literal arguments, quitting,
// and the error report with its two ways out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"

namespace mapedit {
namespace {

using testsupport::TempFolder;
using testsupport::trimEnd;
using testsupport::WorkingFolder;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { headless = &resetHeadlessPlatform(); }
    HeadlessBackend* headless = nullptr;
};

TEST_F(ProcessTest, CommandLineJoinsTheArgumentsWithSingleBlanks) {
    struct Case {
        std::vector<const char*> argv;
        std::string want;
    };
    const std::vector<Case> cases = {
        {{"mapedit"}, ""},
        {{"mapedit", "dw.nes"}, "dw.nes"},
        {{"mapedit", "My", "Game.nes"}, "My Game.nes"},
        {{"mapedit", "two  blanks", "x"}, "two  blanks x"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        keepCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(readCommandLine(), c.want);
    }
}

TEST_F(ProcessTest, StartingMovesToTheProgramsFolder) {
    // Started from a folder of its own, so that staying put cannot pass for having moved; the
    // folder the build put this program in is where it must end up.
    const WorkingFolder elsewhere;
    char name[] = "mapedit";
    char image[] = "DW.NES";
    char* argv[] = {name, image, nullptr};
    startPlatform(2, argv);
    const std::filesystem::path after = std::filesystem::current_path();
    EXPECT_TRUE(std::filesystem::equivalent(after, MAPEDIT_TEST_PROGRAM_DIR))
        << "in " << after << ", not in " << MAPEDIT_TEST_PROGRAM_DIR;
    EXPECT_EQ(readCommandLine(), "DW.NES");
}

// A program on PATH that writes each argument it gets on a line of its own and ends with
// status 3.
class RunCommandTest : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        folder.write("bin/argdump", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGDUMP_OUT\"\nexit 3\n");
        ::chmod((folder / "bin/argdump").c_str(), 0755);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        ::setenv("PATH", (folder / "bin:" + savedPath).c_str(), 1);
        ::setenv("ARGDUMP_OUT", (folder / "out.txt").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("ARGDUMP_OUT");
    }
    TempFolder folder;
    std::string savedPath;
};

TEST_F(RunCommandTest, ArgumentsArriveWholeAndLiteral) {
    const std::vector<std::string> arguments = {"name with blanks.nes", "-leading", "$HOME", "a;b|c && d", "*", "'q'", ""};
    EXPECT_EQ(runCommand("argdump", arguments), 3);
    std::string want;
    for (const std::string& a : arguments) want += a + "\n";
    EXPECT_EQ(folder.read("out.txt"), want);
    auto log = programRunLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].program, "argdump");
    EXPECT_EQ(log[0].arguments, arguments);
    EXPECT_EQ(log[0].status, 3);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST_F(RunCommandTest, AProgramThatCannotStartIsReported) {
    for (const char* program : {"no-such-program-here", ""}) {
        SCOPED_TRACE(program);
        clearRuntimeErrorLog();
        clearProgramRunLog();
        headless->key("Y");
        EXPECT_EQ(runCommand(program, {"x"}), -1);
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::FileNotFound});
        ASSERT_EQ(programRunLog().size(), 1u);
        EXPECT_EQ(programRunLog()[0].status, -1);
    }
    // A command interpreter's syntax is just a name that no program has.
    headless->key("Y");
    EXPECT_EQ(runCommand("argdump x; touch " + folder / "made", {}), -1);
    EXPECT_FALSE(folder.exists("made"));
}

// ---- Quitting --------------------------------------------------------------------------------

// How many of this process's descriptors are open on files inside `folder`, read from the
// kernel's own table, so a test sees closing that the exit would otherwise hide.
int descriptorsOpenIn(const std::string& folder) {
    std::error_code error;
    std::string prefix = std::filesystem::canonical(folder, error).string() + "/";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(prefix)) ++count;
    }
    return count;
}

// Says on stderr that it was shut down, so a test of a child that quits can see it; with a
// folder to watch, also how many descriptors were still open in it by then.
class TellingBackend : public HeadlessBackend {
public:
    void shutdown() override {
        HeadlessBackend::shutdown();
        if (watchedFolder.empty()) std::fputs("backend shut down\n", stderr);
        else std::fprintf(stderr, "backend shut down, open in the folder: %d\n", descriptorsOpenIn(watchedFolder));
    }
    std::string watchedFolder;
};

TEST_F(ProcessTest, QuitProgramClosesFilesShutsDownAndEndsWithStatusZero) {
    TempFolder folder;
    EXPECT_EXIT(
        {
            static TellingBackend telling;
            installBackend(telling);
            telling.watchedFolder = folder.path();
            openBinaryFile(folder / "open.bin", 1, FileAccess::ReadWrite);
            openBinaryFile(folder / "other.bin", 2, FileAccess::ReadWrite);
            writeStringAt(1, 1, "kept");
            // The count is seen to work before it is trusted to show the files closed.
            std::fprintf(stderr, "open before quitting: %d\n", descriptorsOpenIn(folder.path()));
            quitProgram();
        },
        ::testing::ExitedWithCode(0), "open before quitting: 2\n(.|\n)*backend shut down, open in the folder: 0\n");
    EXPECT_EQ(folder.read("open.bin"), "kept");
}

// ---- The error report ------------------------------------------------------------------------

TEST_F(ProcessTest, ErrorReportShowsTheErrorAndRestoresWhatItCovered) {
    selectScreenMode(ScreenMode::Graphics);
    positionCursor(30, 1);
    printText("bottom row text");
    plotPixel(600, 470, 12);
    setTextColor(11, 1);
    positionCursor(5, 80);
    printText("p");  // leaves the cursor pending in column 80
    std::vector<std::uint8_t> pixelsBefore(screenPage().pixels.begin(), screenPage().pixels.end());

    std::string shown;
    headless->check([&] { shown = trimEnd(screenRowText(30)); }).key("x").key(kKeyUp).key("y");
    std::vector<std::uint8_t> buffer(4, 0xAA);
    readBytesAt(42, 1, buffer);

    EXPECT_EQ(shown, "Error 52: Bad file name or number. Continue? (Y/N)");
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(4, 0)) << "the failed read gives zeros";
    EXPECT_TRUE(std::equal(pixelsBefore.begin(), pixelsBefore.end(), screenPage().pixels.begin()));
    EXPECT_EQ(trimEnd(screenRowText(30)), "bottom row text");
    // The cursor and the colours are as they were: the next character follows the pending one.
    printText("q");
    EXPECT_EQ(cursorRow(), 6);
    EXPECT_EQ(screenPage().textAt(6, 1), 'q');
    EXPECT_EQ(pixelAt(0, 80), 1) << "background colour 1 still in force";
    EXPECT_TRUE(headless->scriptDone());
}

TEST_F(ProcessTest, ErrorReportOnTheTextScreenUsesItsLastRow) {
    std::string shown;
    headless->check([&] { shown = trimEnd(screenRowText(25)); }).key("Y");
    reportRuntimeError(RuntimeError::SubscriptOutOfRange);
    EXPECT_EQ(shown, "Error 9: Subscript out of range. Continue? (Y/N)");
    EXPECT_EQ(trimEnd(screenRowText(25)), "");
}

// Each error number gives its standard message; one it does not know, "Unprintable error".
TEST_F(ProcessTest, EachErrorNumberGivesItsStandardMessage) {
    const std::vector<std::pair<RuntimeError, const char*>> table = {
        {RuntimeError::IllegalFunctionCall, "Illegal function call"},
        {RuntimeError::SubscriptOutOfRange, "Subscript out of range"},
        {RuntimeError::FileNotFound, "File not found"},
        {RuntimeError::BadFileMode, "Bad file mode"},
        {RuntimeError::PermissionDenied, "Permission denied"},
        {RuntimeError::PathFileAccessError, "Path/File access error"},
        {RuntimeError::PathNotFound, "Path not found"},
        {RuntimeError::TooManyFiles, "Too many files"},
        {static_cast<RuntimeError>(99), "Unprintable error"},
    };
    for (const auto& [error, message] : table) EXPECT_EQ(runtimeErrorMessage(error), message);
}

// Quitting at a report is a failure, which whoever started the program must be able to tell:
// status 1 and a line on stderr that names the error, with the same orderly shutdown as any
// other end.
TEST_F(ProcessTest, AnsweringNoEndsTheProgramWithStatusOneAndTheErrorOnStderr) {
    const struct {
        const char* answer;
        RuntimeError error;
        const char* line;
    } cases[] = {
        {"N", RuntimeError::FileNotFound, "mapedit: Error 53: File not found"},
        {"n", RuntimeError::SubscriptOutOfRange, "mapedit: Error 9: Subscript out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Exactly the two lines, in either order.
        const std::string line = std::string(c.line) + "\n";
        const std::string either = "backend shut down\n" + line + "|" + line + "backend shut down\n";
        EXPECT_EXIT(
            {
                static TellingBackend telling;
                installBackend(telling);
                telling.key("?").key(c.answer);
                reportRuntimeError(c.error);
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(1), ::testing::MatchesRegex(either));
    }
}

// An Esc pressed out of habit must not end the program and lose what was not saved.
TEST_F(ProcessTest, EscDoesNotAnswerTheReport) {
    std::string shownAfterEsc;
    headless->key("\x1b").check([&] { shownAfterEsc = trimEnd(screenRowText(25)); }).key("y");
    reportRuntimeError(RuntimeError::FileNotFound);
    EXPECT_EQ(shownAfterEsc, "Error 53: File not found. Continue? (Y/N)");
    EXPECT_TRUE(headless->scriptDone());
}

// A line that says what failed shows whole above the question, on as many rows as it needs,
// so that its end, the reason, always shows; past six rows only its end shows, said to be
// cut. Every row it covered, and the text state, come back as they were.
TEST_F(ProcessTest, ADetailShowsWholeAboveTheReportAndEveryCoveredRowIsGivenBack) {
    const std::string reason = " Permission denied.";
    const std::string a(80, 'a'), b(80, 'b'), c(80, 'c');
    const struct {
        const char* name;
        std::string detail;
        std::vector<std::string> shown;  // the rows above the question, top one first
    } cases[] = {
        {"shorter than a row", "Could not start NESticle: No such file or directory.",
         {"Could not start NESticle: No such file or directory."}},
        {"exactly a row", a.substr(0, 61) + reason, {a.substr(0, 61) + reason}},
        {"one more than a row", a.substr(0, 62) + reason, {a.substr(0, 62) + " Permission denied", "."}},
        {"several rows", a + b + "/DW.NES" + reason, {a, b, "/DW.NES" + reason}},
        {"more than six rows", "The image /" + std::string(4096, 'c') + "/DW.NES" + reason,
         {"(start left out) ..." + c.substr(0, 60), c, c, c, c, c.substr(0, 54) + "/DW.NES" + reason}},
    };
    const struct {
        ScreenMode mode;
        int rows;
    } screens[] = {{ScreenMode::Graphics, 30}, {ScreenMode::Text, 25}};

    for (const auto& screen : screens) {
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(each.name) + (screen.mode == ScreenMode::Text ? ", text screen" : ", graphics screen"));
            selectScreenMode(screen.mode);
            std::vector<std::string> before;
            for (int row = 1; row <= screen.rows; ++row) {
                positionCursor(row, 1);
                before.push_back("row " + std::to_string(row) + " " + std::string(70, static_cast<char>('A' + row % 26)));
                printText(before.back());
            }
            drawLine(0, 0, 639, 479, 12);
            setTextColor(11, 1);
            positionCursor(7, 80);
            printText("p");  // leaves the cursor pending in column 80
            before[6] += "   p";
            const std::vector<std::uint8_t> pixelsBefore(screenPage().pixels.begin(), screenPage().pixels.end());

            std::vector<std::string> during;
            headless->check([&] {
                for (int row = 1; row <= screen.rows; ++row) during.push_back(trimEnd(screenRowText(row)));
            }).key("y");
            reportRuntimeError(RuntimeError::BadFileMode, each.detail);

            std::vector<std::string> want(before.begin(), before.end() - 1 - static_cast<long>(each.shown.size()));
            for (const std::string& line : each.shown) want.push_back(trimEnd(line));
            want.push_back("Error 54: Bad file mode. Continue? (Y/N)");
            ASSERT_EQ(during.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(during[i], want[i]) << "row " << i + 1 << " during the report";
            for (int row = 1; row <= screen.rows; ++row)
                EXPECT_EQ(trimEnd(screenRowText(row)), before[row - 1]) << "row " << row << " after the report";
            EXPECT_TRUE(std::equal(pixelsBefore.begin(), pixelsBefore.end(), screenPage().pixels.begin()))
                << "the pixels of the covered rows are given back";
            // The cursor and the colours are as they were: the next character follows the
            // pending one, on background colour 1.
            printText("q");
            EXPECT_EQ(cursorRow(), 8);
            EXPECT_EQ(cursorColumn(), 2);
            EXPECT_EQ(pixelAt(0, 7 * 16), 1);
            EXPECT_TRUE(headless->scriptDone());
        }
    }
}

// No way on is left, so it ends as a quit at the report does: a failure, naming the error
// that could not be reported.
TEST_F(ProcessTest, AnErrorDuringTheReportEndsTheProgramAsAFailure) {
    EXPECT_EXIT(
        {
            HeadlessBackend& backend = resetHeadlessPlatform();
            backend.check([] { positionCursor(0, 0); }).key("Y").key("Y");
            reportRuntimeError(RuntimeError::FileNotFound);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "^mapedit: Error 5: Illegal function call\n$");
}

}  // namespace
}  // namespace mapedit
