// Start-up: the title and the first question on the text screen, the image from the command
// line or the prompt, and the state in which the map editor's key loop is entered.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/screen.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/program.h"
#include "shell/state.h"
#include "shell/tiles.h"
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

// Our tile-picture file with three pictures damaged: picture 3 claims 1000 rows (more than
// the whole array holds), picture 9 is one pixel too wide for its cell, and the data stops
// four bytes short, inside the last row of terrain 15.
void damageTilePictures(const WorkingFolder& folder) {
    std::string bytes = folder.read("dw1tiles.dw");
    auto setWord = [&bytes](std::size_t at, int value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    // Element e of tileImages is loaded from data bytes 2(e - 1) and 2(e - 1) + 1, after
    // the 7 header bytes.
    auto elementAt = [](int element) { return static_cast<std::size_t>(7 + 2 * (element - 1)); };
    setWord(elementAt(203), 1000);  // height of picture 3, which starts at element 202
    setWord(elementAt(604), 17);    // width of picture 9
    constexpr int kDataKept = 2 * 1459 - 4;  // terrain 15 ends with element 1459
    setWord(5, kDataKept);
    bytes.resize(elementAt(1) + kDataKept);
    folder.write("dw1tiles.dw", bytes);
}

std::vector<std::uint8_t> cellPixels(int px, int py, int size) {
    std::vector<std::uint8_t> pixels;
    for (int y = py; y < py + size; ++y)
        for (int x = px; x < px + size; ++x) pixels.push_back(pixelAt(x, y));
    return pixels;
}

// The cell of `tile` on a plain map at (2, 3) and of `terrain` on the overworld at (5, 6),
// drawn over a backdrop no picture uses, so a cell left undrawn shows.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> drawnCells(int tile, int terrain) {
    drawLine(0, 0, 639, 479, 13, LineStyle::FilledBox);
    state.mapKind = Plain;
    state.mapTiles(2, 3) = tile;
    state.specialMarks(2, 3) = 0;
    drawMapCell(2, 3);
    state.mapKind = Overworld;
    state.mapTiles(5, 6) = terrain;
    state.specialMarks(5, 6) = 0;
    drawMapCell(5, 6);
    return {cellPixels(32, 48, 16), cellPixels(20, 24, 4)};
}

// A picture file with a good header but damaged pictures is reported once, naming the file;
// after that every map draws without another report, a damaged picture as a black cell.
TEST(StartUp, DamagedTilePicturesAreReportedOnceAndDrawnAsBlackCells) {
    WorkingFolder folder;
    addImage(folder, "GAME.NES", testimage::kDragonWarrior);
    ASSERT_TRUE(testimage::writeFile(folder / "offset.dw", testimage::overworldRowLengths()));
    damageTilePictures(folder);
    HeadlessBackend& headless = freshProgram({"mapedit", "game"});
    std::string detail, report;
    headless.check([&] {
        detail = trimmedRow(29);
        report = trimmedRow(30);
    }).key("Y");

    startEditor();

    EXPECT_EQ(detail, "The tile pictures in dw1tiles.dw are damaged: 3 of 35 show as blank cells.");
    EXPECT_EQ(report, "Error 5: Illegal function call. Continue? (Y/N)");
    EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::IllegalFunctionCall});

    for (int map : {5, 8, 12, 15, 1}) {
        SCOPED_TRACE("map " + std::to_string(map));
        loadMap(map);
        for (state.paintTile = 0; state.paintTile < 16; ++state.paintTile) drawMapCell(-1, -1);
    }
    const std::vector<std::uint8_t> black16(256, 0), black4(16, 0);
    for (auto [tile, terrain] : {std::pair{3, 15}, std::pair{9, 15}}) {
        SCOPED_TRACE("tile " + std::to_string(tile));
        auto [cell, terrainCell] = drawnCells(tile, terrain);
        EXPECT_EQ(cell, black16);
        EXPECT_EQ(terrainCell, black4);
    }
    EXPECT_EQ(runtimeErrorLog().size(), 1u) << "only the one report at start-up";

    // The undamaged pictures draw as they do from the whole file.
    const auto damagedFile = drawnCells(2, 14);
    folder.addTilePictures();
    loadTileImages();
    const auto wholeFile = drawnCells(2, 14);
    EXPECT_NE(wholeFile.first, black16);
    EXPECT_NE(wholeFile.second, black4);
    EXPECT_EQ(damagedFile, wholeFile);
    EXPECT_EQ(runtimeErrorLog().size(), 1u);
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
