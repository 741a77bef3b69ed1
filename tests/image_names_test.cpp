// The name of the image, as start-up and L check it: what is asked, what is reported, and what
// is left on disk; and a user who may not write the image or the program's side files. Each
// case runs in a child process, so that a case can end the program, or run as a user whom
// file modes bind.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/program.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "specials/music_editor.h"
#include "specials/specials_editor.h"
#include "specials/tables.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

namespace fs = std::filesystem;
using testimage::Bytes;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

// --- What is on disk ---------------------------------------------------------------------------

// What stands under a name, the name itself never followed.
std::string onDisk(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    if (S_ISLNK(info.st_mode)) return "a link to " + fs::read_symlink(path).string();
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (info.st_size == 0) return "an empty file";
    return "a file of " + std::to_string(info.st_size) + " bytes";
}

// Every name in the folder with what stands under it.
std::map<std::string, std::string> listing(const WorkingFolder& folder) {
    std::map<std::string, std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
        names[entry.path().filename().string()] = onDisk(entry.path().string());
    return names;
}

void put(const WorkingFolder& folder, const std::string& name, const Bytes& bytes, mode_t mode = 0644) {
    ASSERT_TRUE(testimage::writeFile(folder / name, bytes)) << name;
    ASSERT_EQ(::chmod((folder / name).c_str(), mode), 0) << name;
}

Bytes fileBytes(const WorkingFolder& folder, const std::string& name) {
    return testimage::readFile(folder / name).value_or(Bytes{});
}

// --- A user whom file modes bind -----------------------------------------------------------------

// Root may read and write any file whatever its mode, so a child that is to meet a file it
// may not read or write becomes this user first.
constexpr uid_t kNobody = 65534;

bool becomeUserBoundByModes() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Empty when a child can run as a user who may not read a file of mode 0000 in a temporary
// folder open to all; else why not, for the skip message.
std::string whyNoUserBoundByModes() {
    testsupport::TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    folder.write("probe", "x");
    ::chmod((folder / "probe").c_str(), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!becomeUserBoundByModes()) std::_Exit(2);
        std::FILE* file = std::fopen((folder / "probe").c_str(), "rb");
        std::_Exit(file == nullptr ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "no child process could be run";
    if (WEXITSTATUS(status) == 2) return "this process cannot become the unprivileged user 65534";
    if (WEXITSTATUS(status) == 3) return "file modes do not bind the user the tests run as";
    return "";
}

#define SKIP_UNLESS_A_USER_BOUND_BY_MODES()                                      \
    do {                                                                         \
        static const std::string why = whyNoUserBoundByModes();                  \
        if (!why.empty()) GTEST_SKIP() << "read-only and unreadable files: " << why; \
    } while (false)

// Runs `scenario` in a child process (as the user whom file modes bind, when asked); passes
// when the child gets to its end with every check in it passed.
constexpr int kChildPassed = 77;
constexpr int kCouldNotBecomeUser = 78;
void expectInChild(bool boundByModes, const std::function<void()>& scenario) {
    EXPECT_EXIT(
        {
            if (boundByModes && !becomeUserBoundByModes()) std::_Exit(kCouldNotBecomeUser);
            // The child's failures are not reported by the parent: they go out on its stderr.
            const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int earlier = result.total_part_count();
            scenario();
            for (int i = earlier; i < result.total_part_count(); ++i) {
                const ::testing::TestPartResult& part = result.GetTestPartResult(i);
                if (part.failed()) std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
            }
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(result.total_part_count() > earlier ? 1 : kChildPassed);
        },
        ::testing::ExitedWithCode(kChildPassed), "");
}

// --- A user at the keyboard ----------------------------------------------------------------------

// Answers whatever the editor waits for, as the screen shows it, and notes each question and
// each error report in `seen`:
//   "asked for a name"                   File Name: (types "game")
//   "asked for an existing image"        Enter EXISTING DW file: (the next of `sources`, then "GAME")
//   "asked to create NEW.NES (nothing)"  the not-found question, with what stood under the name
//                                        on disk while it was asked; answered `answer`
//   "Error 70: <the line above it>"      an error report, answered Y
//   "a key asked for under: <the line>"  any other wait, with the line above the cursor;
//                                        answered Esc
// A run that asks on and on is ended with what it showed.
struct User {
    std::vector<std::string> sources;
    std::string answer = "n";
    std::function<void()> atQuestion;  // in place of the answer
    std::vector<std::string> seen;

    explicit User(HeadlessBackend& headless) {
        headless.onScriptExhausted([this, &headless] { respond(headless); });
    }

private:
    std::size_t nextSource = 0;
    int waits = 0;

    void respond(HeadlessBackend& headless) {
        if (++waits > 20) {
            std::fprintf(stderr, "the editor asked on and on; seen:\n");
            for (const std::string& s : seen) std::fprintf(stderr, "  %s\n", s.c_str());
            std::fprintf(stderr, "screen:\n%s", screenDump().c_str());
            std::fprintf(stderr, "in the folder:\n");
            for (const fs::directory_entry& entry : fs::directory_iterator("."))
                std::fprintf(stderr, "  %s: %s\n", entry.path().filename().c_str(), onDisk(entry.path().string()).c_str());
            std::_Exit(2);
        }
        const std::string bottom = trimmedRow(screenRows());
        if (bottom.rfind("Error ", 0) == 0 && bottom.find("Continue? (Y/N)") != std::string::npos) {
            seen.push_back(bottom.substr(0, bottom.find(':')) + ": " + trimmedRow(screenRows() - 1));
            headless.key("Y");
            return;
        }
        const std::string row = trimmedRow(cursorRow());
        if (row.rfind("File Name:", 0) == 0) {
            seen.push_back("asked for a name");
            headless.type("game").key(kEnter);
            return;
        }
        if (row.rfind("Enter EXISTING DW file:", 0) == 0) {
            seen.push_back("asked for an existing image");
            headless.type(nextSource < sources.size() ? sources[nextSource++] : "GAME").key(kEnter);
            return;
        }
        const std::string above = cursorRow() > 1 ? trimmedRow(cursorRow() - 1) : "";
        const std::string question = " was not found.  Do you want to create it?";
        if (above.rfind("The file, ", 0) == 0 && above.size() > question.size() &&
            above.compare(above.size() - question.size(), question.size(), question) == 0) {
            const std::string name = above.substr(10, above.size() - question.size() - 10);
            seen.push_back("asked to create " + name + " (" + onDisk(name) + ")");
            if (atQuestion) {
                atQuestion();
            } else {
                headless.key(answer);
            }
            return;
        }
        seen.push_back("a key asked for under: " + above);
        headless.key(kEsc);
    }
};

// `seen` against `expected`, where an expected "Error 70 naming X.NES" stands for a report of
// error 70 whose line above names X.NES (an expected "Error * naming ..." for any number), and
// every other entry must be as seen. Empty when they agree.
std::string disagreement(const std::vector<std::string>& expected, const std::vector<std::string>& seen) {
    bool same = expected.size() == seen.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i) {
        const std::string& want = expected[i];
        const std::string& got = seen[i];
        const std::size_t naming = want.find(" naming ");
        if (want.rfind("Error ", 0) != 0 || naming == std::string::npos) {
            same = want == got;
            continue;
        }
        const std::string number = want.substr(6, naming - 6);
        const std::string name = want.substr(naming + 8);
        const std::size_t colon = got.find(": ");
        const std::string detail = colon == std::string::npos ? "" : got.substr(colon + 2);
        // A report without a line of its own leaves whatever stood above it: a prompt.
        same = got.rfind("Error ", 0) == 0 && colon != std::string::npos &&
               (number == "*" || got.substr(6, colon - 6) == number) && detail.find(name) != std::string::npos &&
               detail.find("Do you want") == std::string::npos && detail.find("File Name:") == std::string::npos &&
               detail.find("EXISTING") == std::string::npos;
    }
    if (same) return "";
    std::string text = "expected:\n";
    for (const std::string& s : expected) text += "  " + s + "\n";
    text += "seen:\n";
    for (const std::string& s : seen) text += "  " + s + "\n";
    return text;
}

// The error reports among what a user saw.
int reportCount(const std::vector<std::string>& seen) {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("Error ", 0) == 0; }));
}

HeadlessBackend& freshStart() {
    HeadlessBackend& headless = resetEditor();
    positionCursor(3, 1);
    return headless;
}

// --- Checking a name ----------------------------------------------------------------------------

// Each case starts in a folder open to all that holds GAME.NES, a Dragon Warrior image, and
// what `setUp` puts there; the name comes from the command line. `changes` says what then
// stands under the names whose entry differs from before ("nothing" once gone); `copyOf`
// names the image that NEW.NES must then hold byte for byte.
struct NameCase {
    const char* what;
    std::function<void(const WorkingFolder&)> setUp;
    const char* commandLine;
    std::string answer;
    std::vector<std::string> sources;
    std::vector<std::string> seen;
    std::string opened;
    std::map<std::string, std::string> changes;
    std::string copyOf;
};

const Bytes& gameImage() {
    static const Bytes image = testimage::buildImage(testimage::kDragonWarrior);
    return image;
}
const std::string kAnImage = "a file of " + std::to_string(testimage::kImageSize) + " bytes";

void runNameCase(const NameCase& c, bool boundByModes) {
    SCOPED_TRACE(c.what);
    WorkingFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    put(folder, "GAME.NES", gameImage());
    if (c.setUp) c.setUp(folder);
    const std::map<std::string, std::string> before = listing(folder);
    expectInChild(boundByModes, [&] {
        HeadlessBackend& headless = freshStart();
        User user(headless);
        user.answer = c.answer;
        user.sources = c.sources;
        state.commandLine = c.commandLine;
        openRomFile();

        EXPECT_EQ(disagreement(c.seen, user.seen), "");
        EXPECT_EQ(static_cast<int>(runtimeErrorLog().size()), reportCount(c.seen)) << "a report not shown as one, or more than one";
        EXPECT_EQ(state.romFileName, c.opened);
        EXPECT_EQ(state.romVersion, DragonWarrior);
        const auto held = state.mapBlock.bytes();
        EXPECT_TRUE(Bytes(held.begin(), held.end()) == testimage::mapBlock()) << "the map block was not read";
        EXPECT_EQ(availableFileNumber(), 1) << "a file was left open";

        std::map<std::string, std::string> expected = before;
        for (const auto& [name, now] : c.changes) {
            if (now == "nothing") {
                expected.erase(name);
            } else {
                expected[name] = now;
            }
        }
        EXPECT_EQ(listing(folder), expected);
        if (!c.copyOf.empty()) {
            EXPECT_TRUE(fileBytes(folder, "NEW.NES") == fileBytes(folder, c.copyOf)) << "not a copy of " << c.copyOf;
        }
    });
}

const char* const kAskedForName = "asked for a name";
const char* const kAskedForSource = "asked for an existing image";

// Asking about a name makes nothing and deletes nothing but the one empty file answered
// about; a name that stands for something that cannot be opened is said to be what it is.
TEST(ImageName, IsAskedAboutWithoutMakingOrDeletingAFileOnItsOwn) {
    const std::vector<NameCase> cases = {
        {"a missing name, N", {}, "new", "n", {},
         {"asked to create NEW.NES (nothing)", kAskedForName}, "game.NES", {}, ""},
        {"a missing name, Y", {}, "new", "y", {},
         {"asked to create NEW.NES (nothing)", kAskedForSource}, "NEW.NES", {{"NEW.NES", kAnImage}}, "GAME.NES"},
        {"an empty file, N: the one file the answer deletes",
         [](const WorkingFolder& folder) { put(folder, "NEW.NES", {}); }, "new", "n", {},
         {"asked to create NEW.NES (an empty file)", kAskedForName}, "game.NES", {{"NEW.NES", "nothing"}}, ""},
        // Its target missing, the link cannot be opened: it is no name that is free to take.
        {"a link to a missing file",
         [](const WorkingFolder& folder) { fs::create_symlink("MISSING.BIN", folder / "NEW.NES"); }, "new", "y", {},
         {"Error * naming NEW.NES", kAskedForName}, "game.NES", {}, ""},
        // The file it leads to is empty, so it is called not found, as an empty file is; but
        // neither the link nor the file it leads to is the user's empty file to delete, and
        // no copy is made through the link.
        {"a link to an empty file, N",
         [](const WorkingFolder& folder) {
             put(folder, "EMPTY.BIN", {});
             fs::create_symlink("EMPTY.BIN", folder / "NEW.NES");
         },
         "new", "n", {}, {"asked to create NEW.NES (a link to EMPTY.BIN)", kAskedForName}, "game.NES", {}, ""},
        {"a link to an empty file, Y",
         [](const WorkingFolder& folder) {
             put(folder, "EMPTY.BIN", {});
             fs::create_symlink("EMPTY.BIN", folder / "NEW.NES");
         },
         "new", "y", {}, {"asked to create NEW.NES (a link to EMPTY.BIN)", kAskedForSource, kAskedForName}, "game.NES",
         {}, ""},
        {"a folder named like an image",
         [](const WorkingFolder& folder) { fs::create_directory(folder / "X.NES"); }, "x", "y", {},
         {"Error 75 naming X.NES", kAskedForName}, "game.NES", {}, ""},
    };
    for (const NameCase& c : cases) runNameCase(c, false);
}

// The same questions, asked of a user who may not read or write every file.
TEST(ImageName, AFileItsUserMayNotReadOrWriteIsSaidToBeWhatItIs) {
    SKIP_UNLESS_A_USER_BOUND_BY_MODES();
    const std::vector<NameCase> cases = {
        {"an image its user may not read",
         [](const WorkingFolder& folder) { put(folder, "X.NES", gameImage(), 0); }, "x", "y", {},
         {"Error 70 naming X.NES", kAskedForName}, "game.NES", {}, ""},
        {"an image its user may read but not write",
         [](const WorkingFolder& folder) { put(folder, "X.NES", gameImage(), 0444); }, "x", "y", {}, {}, "X.NES", {}, ""},
        {"a source its user may read but not write is copied",
         [](const WorkingFolder& folder) {
             Bytes source = gameImage();
             source.back() ^= 0xFF;  // told apart from GAME.NES, the source taken by default
             put(folder, "RO.NES", source, 0444);
         },
         "new", "y", {"RO"}, {"asked to create NEW.NES (nothing)", kAskedForSource}, "NEW.NES",
         {{"NEW.NES", kAnImage}}, "RO.NES"},
        {"a source its user may not read is said so and another asked for",
         [](const WorkingFolder& folder) { put(folder, "SECRET.NES", gameImage(), 0); }, "new", "y", {"SECRET"},
         {"asked to create NEW.NES (nothing)", kAskedForSource, "Error 70 naming SECRET.NES", kAskedForSource},
         "NEW.NES", {{"NEW.NES", kAnImage}}, "GAME.NES"},
        // Whether a name is there cannot be seen through a folder its user may not search: it
        // is not to be called missing, nor offered for creation.
        {"a name in a folder its user may not search",
         [](const WorkingFolder& folder) {
             ASSERT_TRUE(fs::create_directory(folder / "LOCKED"));
             ASSERT_EQ(::chmod((folder / "LOCKED").c_str(), 0), 0);
         },
         "locked/x", "y", {}, {"Error 70 naming LOCKED/X.NES", kAskedForName}, "game.NES", {}, ""},
    };
    for (const NameCase& c : cases) runNameCase(c, true);
}

// The window closed while the question is asked, or the program ended there some other way:
// nothing is left under the name.
TEST(ImageName, EndingTheProgramAtTheQuestionLeavesNoFile) {
    constexpr int kEndedThere = 3;
    const struct {
        const char* how;
        std::function<void(HeadlessBackend&)> end;
        int status;
    } ways[] = {
        {"the window closed", [](HeadlessBackend& headless) { headless.closeWindow(); }, 0},
        {"the process ended", [](HeadlessBackend&) { std::_Exit(kEndedThere); }, kEndedThere},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        WorkingFolder folder;
        put(folder, "GAME.NES", gameImage());
        const std::map<std::string, std::string> before = listing(folder);
        EXPECT_EXIT(
            {
                HeadlessBackend& headless = freshStart();
                User user(headless);
                user.atQuestion = [&] {
                    std::fprintf(stderr, "at the question, NEW.NES: %s\n", onDisk("NEW.NES").c_str());
                    way.end(headless);
                };
                state.commandLine = "new";
                openRomFile();
                std::fprintf(stderr, "went on past the question\n");
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(way.status), "at the question");
        EXPECT_EQ(listing(folder), before);
    }
}

// --- A user who may not write every file ---------------------------------------------------------

const std::string kWriteRefused = "Error 70: Could not write the image RO.NES: Permission denied.";

// A user who does not own the program's folder (a shared installation): its side files
// dw1tiles.dw and offset.dw belong to another user and may be read but not written. The image
// is RO.NES, which the user may read but not write, or OWN.NES, the user's own; `setUp`
// changes the folder from there. `act` edits, queues the user's keys and calls the editor
// they reach. Then the reports are `seen`, the image is as it was, and `held`, where the case
// leaves something in memory (an edit, the pictures), says that it is there.
struct ReadOnlyCase {
    const char* what;
    const char* image;  // "RO.NES" or "OWN.NES", also the command line
    std::function<void(const WorkingFolder&)> setUp;
    std::function<void(HeadlessBackend&)> act;
    std::vector<std::string> seen;
    std::function<bool()> held;
};

void runReadOnlyCase(const ReadOnlyCase& c) {
    SCOPED_TRACE(c.what);
    const Bytes image = gameImage();
    const testimage::Layout& at = testimage::layout(testimage::kDragonWarrior);
    WorkingFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    put(folder, "RO.NES", image, 0444);
    put(folder, "OWN.NES", image, 0644);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((folder / "OWN.NES").c_str(), kNobody, kNobody), 0);
    }
    folder.addTilePictures();
    ASSERT_EQ(::chmod((folder / "dw1tiles.dw").c_str(), 0444), 0);
    put(folder, "offset.dw", testimage::overworldRowLengths(), 0444);
    if (c.setUp) c.setUp(folder);
    const std::string name = c.image;
    expectInChild(true, [&] {
        HeadlessBackend& headless = freshStart();
        setTunes();
        User user(headless);
        state.commandLine = c.image;
        openRomFile();
        selectScreenMode(ScreenMode::Graphics);
        loadSpecialTables();
        readOverworldBlock();
        EXPECT_EQ(disagreement({}, user.seen), "");
        EXPECT_TRUE(runtimeErrorLog().empty());
        EXPECT_EQ(state.romFileName, name);
        const auto held = state.mapBlock.bytes();
        EXPECT_TRUE(Bytes(held.begin(), held.end()) == testimage::mapBlock());
        EXPECT_EQ(state.chestTable(0, 3), image[at.chests + 3]);
        EXPECT_EQ(state.overworldData.bytes()[0], image[at.overworld]);

        c.act(headless);
        EXPECT_EQ(disagreement(c.seen, user.seen), "");
        EXPECT_EQ(static_cast<int>(runtimeErrorLog().size()), reportCount(c.seen)) << "a report not shown as one, or more than one";
        if (c.held) {
            EXPECT_TRUE(c.held()) << "not held: the edit dropped, or the pictures not loaded";
        }
        EXPECT_EQ(testsupport::differences(fileBytes(folder, name), image), "");
        EXPECT_EQ(availableFileNumber(), 1) << "a file was left open";
    });
}

// Each save on an image its user may not write is one report naming the image, and keeps
// the edit in memory; the side files, only read, serve a user who may not write them.
TEST(ReadOnlyFiles, TheImageAndSideFilesServeAndEachSaveIsOneReportKeepingTheEdit) {
    SKIP_UNLESS_A_USER_BOUND_BY_MODES();
    const testimage::Layout& at = testimage::layout(testimage::kDragonWarrior);
    const Bytes image = gameImage();
    const std::uint8_t firstMapByte = image[at.mapBlock];
    const std::uint8_t firstChestContents = image[at.chests + 3];
    const std::uint8_t secondChestContents = image[at.chests + 4 + 3];
    const std::uint8_t firstRun = image[at.overworld];
    const std::vector<ReadOnlyCase> cases = {
        {"map block", "RO.NES", {},
         [&](HeadlessBackend&) {
             state.mapBlock.set(0, firstMapByte ^ 0xFF);
             saveMapBlock();
         },
         {kWriteRefused}, [&] { return state.mapBlock.bytes()[0] == (firstMapByte ^ 0xFF); }},
        {"chest and warp tables", "RO.NES", {},
         [&](HeadlessBackend&) {
             state.chestTable(0, 3) = firstChestContents ^ 0xFF;
             saveSpecialTables();
         },
         {kWriteRefused}, [&] { return state.chestTable(0, 3) == (firstChestContents ^ 0xFF); }},
        // Reading the tables back after the refused save would drop the edit.
        {"Y at the specials editor's Save First?", "RO.NES", {},
         [](HeadlessBackend& headless) {
             headless.keys({kKeyDown, "Z", kKeyDown, kEnter, kEsc, "Y"});
             editSpecials();
         },
         {kWriteRefused}, [&] { return state.chestTable(1, 3) != secondChestContents; }},
        // The music editor closes at the refused Enter and its value is not kept: there is no
        // edit left to hold, and a wait for another key would be seen.
        {"music byte", "RO.NES", {},
         [](HeadlessBackend& headless) {
             state.currentMap = 5;
             headless.keys({kKeyDown, kEnter});
             editMapMusic();
         },
         {kWriteRefused}, {}},
        {"overworld block", "RO.NES", {},
         [&](HeadlessBackend&) {
             state.overworldData.set(0, firstRun ^ 0xFF);
             writeOverworldBlock();
         },
         {kWriteRefused}, [&] { return state.overworldData.bytes()[0] == (firstRun ^ 0xFF); }},
        // The pictures and the row lengths are only read: another user's files serve.
        {"the pictures loaded and O, on the user's own image", "OWN.NES", {},
         [](HeadlessBackend& headless) {
             loadCheckedTileImages();
             headless.check([] { EXPECT_EQ(trimmedRow(13, 62), "Csr X,Y=0,0") << "the run editor did not open"; })
                 .keys({kEsc, "N"});
             clearScreen();
             editOverworldRuns();
         },
         {},
         [] {
             return state.tileImages(pictureElement(0)) == kPicturePixels &&
                    state.tileImages(terrainElement(0)) == kTerrainPixels;
         }},
        // A row-length file that could not be opened describes no rows: its one report, then
        // the refusal, and nothing goes on to use the file.
        {"O with a folder named offset.dw", "RO.NES",
         [](const WorkingFolder& folder) {
             fs::remove(folder / "offset.dw");
             fs::create_directory(folder / "offset.dw");
         },
         [](HeadlessBackend&) {
             clearScreen();
             editOverworldRuns();
         },
         {"Error * naming offset.dw", "a key asked for under: The file, `offset.dw', is required for overworld editing."},
         {}},
    };
    for (const ReadOnlyCase& c : cases) runReadOnlyCase(c);
}

}  // namespace
}  // namespace mapedit
