// Start-up: the title and the first question on the text screen, the image from the command
// line or the prompt, and the state in which the map editor's key loop is entered.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/screen.h"
#include "shell/program.h"
#include "shell/state.h"
#include "tests/support/screen_reading.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testimage::Bytes;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

// The program as started with these arguments (the program's own name first).
HeadlessBackend& freshProgram(std::vector<std::string> arguments) {
    HeadlessBackend& headless = resetHeadlessPlatform();
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    keepCommandLine(static_cast<int>(arguments.size()), argv.data());
    return headless;
}

void addImage(const WorkingFolder& folder, const std::string& name, int version) {
    folder.addTilePictures();
    ASSERT_TRUE(testimage::writeFile(folder / name, testimage::buildImage(version)));
}

Bytes mapBlockHeld() {
    const auto bytes = state.mapBlock.bytes();
    return Bytes(bytes.begin(), bytes.end());
}

void expectTablesOfTheTestImage() {
    const auto& chests = testimage::chests();
    for (int i = 0; i < testimage::kChestCount; ++i) {
        const auto& c = chests[static_cast<std::size_t>(i)];
        EXPECT_EQ(state.chestTable(i, 0), c.map) << "chest " << i;
        EXPECT_EQ(state.chestTable(i, 1), c.x) << "chest " << i;
        EXPECT_EQ(state.chestTable(i, 2), c.y) << "chest " << i;
        EXPECT_EQ(state.chestTable(i, 3), c.contents) << "chest " << i;
    }
    const auto& warps = testimage::warps();
    for (int k = 0; k < testimage::kWarpCount; ++k) {
        const auto& w = warps[static_cast<std::size_t>(k)];
        EXPECT_EQ(state.warpTable(DownEnd, k, 0), w.down.map) << "link " << k;
        EXPECT_EQ(state.warpTable(DownEnd, k, 1), w.down.x) << "link " << k;
        EXPECT_EQ(state.warpTable(DownEnd, k, 2), w.down.y) << "link " << k;
        EXPECT_EQ(state.warpTable(UpEnd, k, 0), w.up.map) << "link " << k;
        EXPECT_EQ(state.warpTable(UpEnd, k, 1), w.up.x) << "link " << k;
        EXPECT_EQ(state.warpTable(UpEnd, k, 2), w.up.y) << "link " << k;
    }
}

// What start-up may not have touched: every grid, block and number that neither the image
// choice nor the table reading sets still holds its start value.
void expectUntouchedStartValues() {
    int nonZero = 0;
    for (int y = 0; y <= 119; ++y)
        for (int x = 0; x <= 119; ++x) nonZero += (state.mapTiles(x, y) != 0) + (state.specialMarks(x, y) != 0);
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) nonZero += state.roofLayer(x, y) != 0;
    for (int i = -1; i <= 120; ++i) nonZero += state.overworldRowStart(i) != 0;
    for (int i = 0; i <= 2; ++i) nonZero += state.mapExtent(i) != 0;
    for (unsigned char b : state.overworldData.bytes()) nonZero += b != 0;
    EXPECT_EQ(nonZero, 0) << "grid, block or extent elements not at their start value";

    const struct { const char* name; int value; } numbers[] = {
        {"cursorX", state.cursorX},
        {"cursorY", state.cursorY},
        {"paintTile", state.paintTile},
        {"drawMode", state.drawMode},
        {"specialTool", state.specialTool},
        {"chestIndex", state.chestIndex},
        {"warpIndex", state.warpIndex},
        {"objectMap", state.objectMap},
        {"chestContents", state.chestContents},
        {"worldCursorX", state.worldCursorX},
        {"worldCursorY", state.worldCursorY},
        {"mapKind", state.mapKind},
        {"mapDataPos", state.mapDataPos},
        {"roofDataPos", state.roofDataPos},
        {"runCursorRow", state.runCursorRow},
        {"runCursorColumn", state.runCursorColumn},
        {"runCursorIndex", state.runCursorIndex},
        {"runLengthCode", state.runLengthCode},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.value, 0) << n.name;
}

// Leftovers of an earlier run that the first step of start-up must clear.
void dirtyTheState() {
    state.currentMap = 9;
    state.cursorX = 3;
    state.drawMode = -1;
    state.specialTool = StairsUpTool;
    state.mapTiles(5, 5) = 7;
    state.overworldData.set(10, 0x42);
    state.commandLine = "left over";
}

TEST(StartUp, ShowsTheTitleOnRowTwoAsksOnRowThreeAndEntersTheKeyLoopFromAFreshState) {
    WorkingFolder folder;
    addImage(folder, "GAME.NES", testimage::kDragonWarrior);
    HeadlessBackend& headless = freshProgram({"mapedit"});
    dirtyTheState();
    headless.check([] {
        EXPECT_EQ(currentScreenMode(), ScreenMode::Text);
        EXPECT_EQ(trimmedRow(1), "");
        EXPECT_EQ(trimmedRow(2), "Quillmap, Version 3.1, 10/19/1999");
        EXPECT_EQ(trimmedRow(3), "File Name:________.NES");
        EXPECT_EQ(trimmedRow(4), "     (\"DragonW1.NES\" if no file specified)");
    });
    headless.type("game").key(kEnter);

    startEditor();

    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(currentScreenMode(), ScreenMode::Graphics);
    EXPECT_EQ(state.currentMap, 5);
    EXPECT_TRUE(state.commandLine.empty());
    EXPECT_EQ(state.errorTune, "MBMLt255l64o3eo3c");
    EXPECT_EQ(state.warpTune,
              "t255mlMBl64o1cc+dd+eff+gg+aa+b>cc+dd+eff+gg+aa+b>ccc<gedc<gedc<gc");
    EXPECT_EQ(state.romFileName, "game.NES");
    EXPECT_EQ(state.romVersion, DragonWarrior);
    EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
    expectTablesOfTheTestImage();
    expectUntouchedStartValues();
    int pictureElements = 0;
    for (int i = 1; i <= 1470; ++i) pictureElements += state.tileImages(i) != 0;
    EXPECT_GT(pictureElements, 0) << "the tile pictures were not loaded";
    EXPECT_EQ(availableFileNumber(), 1) << "a file was left open";
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST(StartUp, JoinsTheArgumentsIntoTheImagesName) {
    WorkingFolder folder;
    addImage(folder, "MY ROM.NES", testimage::kDragonQuest);
    HeadlessBackend& headless = freshProgram({"mapedit", "my", "rom"});

    startEditor();

    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(state.romFileName, "MY ROM.NES");
    EXPECT_EQ(state.romVersion, DragonQuest);
    EXPECT_TRUE(state.commandLine.empty());
    EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
    expectTablesOfTheTestImage();
    EXPECT_EQ(state.currentMap, 5);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST(ProgramMainDeathTest, EscInTheKeyLoopEndsTheProgramAtOnce) {
    WorkingFolder folder;
    addImage(folder, "GAME.NES", testimage::kDragonWarrior);
    EXPECT_EXIT(
        {
            HeadlessBackend& headless = freshProgram({"mapedit", "game"});
            headless.check([] {
                if (screenRowText(1).substr(61, 11) == "Throne Room") std::fputs("in the throne room\n", stderr);
            });
            headless.key(kEsc);
            // Any question after Esc would wait here for a key that never comes.
            headless.setIdleLimit(1);
            headless.onScriptExhausted([] { std::_Exit(3); });
            programMain();
        },
        ::testing::ExitedWithCode(0), "in the throne room");
}

// Only quitting at an error report is a failure: status 1 and one line on stderr naming the
// error. Every other way out ends with status 0 and says nothing on stderr.
TEST(ProgramMainDeathTest, OnlyNAtAnErrorReportEndsWithStatusOneAndALineOnStderr) {
    const struct {
        const char* what;
        const char* image;  // named on the command line
        std::vector<std::string> keys;
        int status;
        std::string errors;
    } cases[] = {
        {"Esc in the map editor", "GAME", {kEsc}, 0, ""},
        {"N at the signature question", "ODD", {"N"}, 0, ""},
        // N in the map editor starts the emulator, which is on no folder of PATH here.
        {"N at an error report", "GAME", {"N", "N"}, 1, "mapedit: Error 53: File not found\n"},
        {"Y at an error report, then Esc", "GAME", {"N", "Y", kEsc}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        addImage(folder, "GAME.NES", testimage::kDragonWarrior);
        ASSERT_TRUE(testimage::writeFile(folder / "ODD.NES", Bytes(31, 0)));
        folder.write("bin/.keep", "");
        EXPECT_EXIT(
            {
                ::setenv("PATH", (folder / "bin").c_str(), 1);
                HeadlessBackend& headless = freshProgram({"mapedit", c.image});
                for (const std::string& key : c.keys) headless.key(key);
                // A question the case did not expect would wait here for a key that never comes.
                headless.setIdleLimit(1);
                headless.onScriptExhausted([] { std::_Exit(3); });
                programMain();
            },
            ::testing::ExitedWithCode(c.status), ::testing::Eq(c.errors));
    }
}

}  // namespace
}  // namespace mapedit
