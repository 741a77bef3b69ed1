// The map editor's key loop driven by scripted keys: painting and its wrap and half rules,
// draw mode, roofs, saving, reverting, paging, the page prompt, choosing another image, the
// emulator, and what the letters that double as scan codes must not do.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/screen_internal.h"
#include "shell/map_editor.h"
#include "shell/program.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::kTestImageName;
using testsupport::TempFolder;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;
namespace ti = testimage;

const std::string kEsc = "\x1B";
const std::string kEnter = "\r";
const std::string kTab = "\t";

// A cell of `map` in the test image whose tile lies in the upper (8..15) or lower half.
struct Cell {
    int x, y, tile;
};
Cell cellInHalf(int map, bool upper) {
    ti::MapPlace place = ti::mapPlace(map);
    std::vector<std::uint8_t> tiles = ti::mapTiles(map);
    for (int y = 0; y < place.height; ++y)
        for (int x = 0; x < place.width; ++x) {
            int tile = tiles[static_cast<std::size_t>(y * place.width + x)];
            if ((tile > 7) == upper) return {x, y, tile};
        }
    ADD_FAILURE() << "map " << map << " has no tile in that half";
    return {0, 0, 0};
}

// Arrow keys that take the cursor from (0, 0) to (x, y).
std::vector<std::string> movesTo(int x, int y) {
    std::vector<std::string> keys(static_cast<std::size_t>(x), kKeyRight);
    keys.insert(keys.end(), static_cast<std::size_t>(y), kKeyDown);
    return keys;
}

class MapEditor : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;
    ti::Bytes original;

    void SetUp() override {
        headless = &testsupport::startOnTestImage(folder, ti::kDragonWarrior);
        original = ti::buildImage(ti::kDragonWarrior);
        state.currentMap = 5;
    }

    // Runs the loop over the script so far, which must end it with Esc.
    void run() {
        headless->key(kEsc);
        mapEditorLoop();
        EXPECT_TRUE(headless->scriptDone());
    }

    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    void goToPage(int page) { headless->key("P").type(std::to_string(page)).key(kEnter); }
    void expect(std::function<void()> step) { headless->check(std::move(step)); }

    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }

    // Offset in the image file of map `map`'s byte that holds cell (x, y).
    static std::size_t cellOffset(int map, int x, int y) {
        ti::MapPlace place = ti::mapPlace(map);
        return ti::layout(ti::kDragonWarrior).mapBlock +
               static_cast<std::size_t>(place.blockIndex + y * place.width / 2 + x / 2);
    }
};

TEST_F(MapEditor, PaintTileWrapsOnPlainMapsOverAllSixteenTiles) {
    headless->key("-");
    expect([] { EXPECT_EQ(state.paintTile, 15); });
    headless->key("+");
    expect([] { EXPECT_EQ(state.paintTile, 0); });
    headless->key("=");
    expect([] { EXPECT_EQ(state.paintTile, 1); });
    run();
}

TEST_F(MapEditor, PaintTileOnCavesKeepsToTheHalfOfTheTileUnderTheCursor) {
    const int cave = 15;
    Cell upper = cellInHalf(cave, true);
    goToPage(cave);
    keys({"+", "+", "+"});
    expect([] { EXPECT_EQ(state.paintTile, 3); });
    keys(movesTo(upper.x, upper.y));
    expect([] { EXPECT_EQ(state.paintTile, 11); });
    keys({"+", "+", "+", "+"});
    expect([] { EXPECT_EQ(state.paintTile, 15); });
    headless->key("+");
    expect([] { EXPECT_EQ(state.paintTile, 8); });
    headless->key("-");
    expect([] { EXPECT_EQ(state.paintTile, 15); });
    run();
}

// Tile 7 is the last of the lower half: stepping onto it brings an upper-half paint tile down
// and leaves a lower-half one where it is, on a shrine as on a cave.
TEST_F(MapEditor, TileSevenUnderTheCursorKeepsThePaintTileInTheLowerHalf) {
    struct Case {
        const char* what;
        int map, tileLeft, paintTile, paintTileAfter;
    };
    const Case cases[] = {
        {"shrine, upper-half paint tile", 12, 9, 11, 3},
        {"cave, upper-half paint tile", 15, 15, 15, 7},
        {"cave, lower-half paint tile", 15, 2, 3, 3},
    };
    for (const Case& c : cases) {
        goToPage(c.map);
        expect([&c] {
            state.cursorX = 0;
            state.cursorY = 0;
            state.mapTiles(0, 0) = c.tileLeft;
            state.mapTiles(1, 0) = 7;
            state.paintTile = c.paintTile;
        });
        headless->key(kKeyRight);
        expect([&c] {
            EXPECT_EQ(state.cursorX, 1) << c.what;
            EXPECT_EQ(state.paintTile, c.paintTileAfter) << c.what;
        });
    }
    run();
}

TEST_F(MapEditor, HalfRuleAppliesAfterAMapChangeOnlyOnShrinesAndCaves) {
    const int cave = 15;
    Cell upper = cellInHalf(cave, true);
    // Paint tile 2 taken to the cell on the throne room (plain: no half rule), then paged.
    keys({"+", "+"});
    expect([&] {
        state.cursorX = upper.x;
        state.cursorY = upper.y;
    });
    goToPage(cave);
    expect([] { EXPECT_EQ(state.paintTile, 10); });
    goToPage(4);
    expect([] { EXPECT_EQ(state.paintTile, 10); });
    run();
}

TEST_F(MapEditor, DrawModePaintsAtOnceAndOnEveryMoveUntilSwitchedOff) {
    keys({"+", "+", "+", kTab});
    expect([] {
        EXPECT_EQ(state.drawMode, -1);
        EXPECT_EQ(state.mapTiles(0, 0), 3);
        EXPECT_EQ(pixelAt(0, 0), 2);  // draw mode's box
    });
    keys({kKeyRight, kKeyDown});
    expect([] {
        EXPECT_EQ(state.mapTiles(1, 0), 3);
        EXPECT_EQ(state.mapTiles(1, 1), 3);
    });
    std::vector<std::uint8_t> tiles = ti::mapTiles(5);
    headless->key(kTab);
    expect([] {
        EXPECT_EQ(state.drawMode, 0);
        EXPECT_EQ(pixelAt(16, 16), 15);
    });
    headless->key(kKeyRight);
    expect([&] { EXPECT_EQ(state.mapTiles(2, 1), tiles[10 + 2]); });
    run();
}

TEST_F(MapEditor, RoofToggleWorksOnRoofedTownsOnly) {
    goToPage(8);
    int roof = 0;
    expect([&] { roof = state.roofLayer(0, 0); });
    headless->key("C");
    expect([&] { EXPECT_EQ(state.roofLayer(0, 0), (roof + 8) % 16); });
    headless->key("c");
    expect([&] {
        EXPECT_EQ(state.roofLayer(0, 0), roof);
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 0);
    });
    goToPage(5);
    headless->key("C");
    expect([&] { EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1); });
    run();
}

TEST_F(MapEditor, SaveWritesTheEditedMapAndNothingElse) {
    Cell cell{3, 2, 0};
    int painted = (ti::mapTiles(5)[2 * 10 + 3] + 1) % 16;
    for (int i = 0; i < painted; ++i) headless->key("+");
    keys(movesTo(cell.x, cell.y));
    keys({" ", "S"});
    run();

    ti::Bytes expected = original;
    std::uint8_t& byte = expected[cellOffset(5, cell.x, cell.y)];
    byte = static_cast<std::uint8_t>((byte & 0xF0) | painted);  // x = 3 is the low nibble
    EXPECT_EQ(imageOnDisk(), expected);
}

TEST_F(MapEditor, SaveOnTheNullMapIsRefusedAndWritesTheBlockUnchanged) {
    goToPage(0);
    expect([] { EXPECT_EQ(state.currentMap, 0); });
    keys({"+", " ", "S"});
    expect([&] { EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1); });
    run();
    EXPECT_EQ(imageOnDisk(), original);
}

TEST_F(MapEditor, RevertDropsEditsSinceTheLastSaveAndEscAsksNothing) {
    std::vector<std::uint8_t> tiles = ti::mapTiles(5);
    int first = (tiles[0] + 1) % 16, third = (tiles[0] + 3) % 16;
    for (int i = 0; i < first; ++i) headless->key("+");
    keys({" ", "S"});
    headless->key("+");
    keys({" ", "R"});
    expect([&] { EXPECT_EQ(state.mapTiles(0, 0), first); });
    headless->key("+");
    headless->key(" ");
    expect([&] { EXPECT_EQ(state.mapTiles(0, 0), third); });
    run();  // Esc right after an unsaved edit: the loop ends, nothing is written.
    ti::Bytes expected = original;
    std::uint8_t& byte = expected[cellOffset(5, 0, 0)];
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (first << 4));
    EXPECT_EQ(imageOnDisk(), expected);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

TEST_F(MapEditor, PagingClampsTheCursorIntoTheNewMap) {
    goToPage(4);
    expect([] {
        state.cursorX = 25;
        state.cursorY = 25;
    });
    headless->key(kKeyPageDown);  // Tantegel Castle -> Town of Breconary (30x30)
    expect([] {
        EXPECT_EQ(state.currentMap, 8);
        EXPECT_EQ(state.cursorX, 25);
    });
    headless->key(kKeyPageUp);
    headless->key(kKeyPageUp);  // -> Throne Room (10x10)
    expect([] {
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(state.cursorX, 9);
        EXPECT_EQ(state.cursorY, 9);
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
    });
    run();
}

TEST_F(MapEditor, CursorWrapsInsideTheMap) {
    headless->key(kKeyLeft);
    expect([] { EXPECT_EQ(state.cursorX, 9); });
    headless->key(kKeyRight);
    expect([] { EXPECT_EQ(state.cursorX, 0); });
    headless->key(kKeyUp);
    expect([] { EXPECT_EQ(state.cursorY, 9); });
    headless->key(kKeyDown);
    expect([] { EXPECT_EQ(state.cursorY, 0); });
    run();
}

TEST_F(MapEditor, PageDownFromANumberBeyondTheTourGoesToTheOverworld) {
    expect([] { state.currentMap = 40; });
    headless->key(kKeyPageDown);
    expect([] {
        EXPECT_EQ(state.currentMap, 1);
        EXPECT_EQ(trimmedRow(1, 62), "Alefgard  h1D6E");
    });
    headless->key(kEsc);  // the overworld's browser took over; its Esc goes back to the throne room
    run();
}

TEST_F(MapEditor, LowerHalfOfCavePaintTilesWrapsOnItself) {
    const int cave = 15;
    Cell lower = cellInHalf(cave, false);
    goToPage(cave);
    keys(movesTo(lower.x, lower.y));
    headless->key("-");
    expect([] { EXPECT_EQ(state.paintTile, 7); });
    headless->key("+");
    expect([] { EXPECT_EQ(state.paintTile, 0); });
    run();
}

TEST_F(MapEditor, EnterTakesTheExactTileWithoutTheHalfRule) {
    const int cave = 15;
    Cell upper = cellInHalf(cave, true);
    goToPage(cave);
    keys(movesTo(upper.x, upper.y));
    headless->key(kEnter);
    expect([&] { EXPECT_EQ(state.paintTile, upper.tile); });
    run();
}

TEST_F(MapEditor, RebuildingTheDisplayKeepsAKeyPressedDuringThePause) {
    headless->key("D");
    expect([] { EXPECT_EQ(currentScreenMode(), ScreenMode::Text); });
    headless->key(kKeyRight);  // pressed during the pause, handled after the rebuild
    expect([] {
        EXPECT_EQ(currentScreenMode(), ScreenMode::Graphics);
        EXPECT_EQ(state.cursorX, 1);
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
    });
    run();
}

// A key typed ahead, before an error report came up, was meant for the editor: it must not
// answer the report, least of all N, which would end the program with the edits unsaved.
// Ending the program ends this test's process, so the run is made in a child.
using MapEditorDeathTest = MapEditor;

TEST_F(MapEditorDeathTest, AKeyTypedBeforeAnErrorReportDoesNotAnswerIt) {
    EXPECT_EXIT(
        {
            expect([] {
                // A chest off the 120x120 grid of marks: rebuilding the throne room reports it.
                state.chestTable(0, 0) = 5;
                state.chestTable(0, 1) = 200;
            });
            headless->key("D");
            headless->key("N");  // typed during the pause: queued when the report comes up
            headless->key("Y");
            run();
            std::fprintf(stderr, "editing went on after %zu report\n", reportedErrors().size());
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "editing went on after 1 report");
}

struct PagePromptCase {
    const char* name;
    const char* typed;
    int shown;         // currentMap afterwards
    bool refused;      // "Invalid Page!" and one key to go on
    bool redo = false; // not a number: asked again, then 7 is typed
};
void PrintTo(const PagePromptCase& c, std::ostream* os) { *os << c.name; }

class PagePrompt : public MapEditor, public ::testing::WithParamInterface<PagePromptCase> {};

TEST_P(PagePrompt, ShowsTheMapOrRefusesTheNumber) {
    const PagePromptCase& c = GetParam();
    keys({kKeyRight, kKeyRight, "P"});
    expect([] { EXPECT_EQ(trimmedRow(1), "Page?"); });
    headless->type(c.typed).key(kEnter);
    if (c.redo) {
        expect([] { EXPECT_EQ(trimmedRow(2), "Redo from start"); });
        headless->type("7").key(kEnter);
    }
    if (c.refused) {
        expect([] { EXPECT_EQ(trimmedRow(2), "Invalid Page!"); });
        headless->key(kKeyDown);  // consumed by the refusal: the cursor does not move
    }
    expect([&] {
        EXPECT_EQ(state.currentMap, c.shown);
        EXPECT_EQ(state.cursorX, 2);
        EXPECT_EQ(state.cursorY, 0);
    });
    if (c.shown == 1) headless->key(kEsc);  // the overworld's browser took over
    run();
}

// The user types where a cursor shows, and after a refused entry faces the whole question
// again, not an empty row.
TEST_F(MapEditor, PagePromptShowsItsCursorAndAsksAgainInFull) {
    headless->key("P");
    expect([] {
        EXPECT_EQ(trimmedRow(1), "Page?");
        EXPECT_TRUE(screen_detail::textState().cursorShown);
        EXPECT_EQ(cursorColumn(), 7);
    });
    headless->type("x").key(kEnter);
    expect([] {
        EXPECT_EQ(trimmedRow(2), "Redo from start");
        EXPECT_EQ(trimmedRow(3), "Page?");
        EXPECT_TRUE(screen_detail::textState().cursorShown);
        EXPECT_EQ(cursorRow(), 3);
        EXPECT_EQ(cursorColumn(), 7);
    });
    headless->type("7").key(kEnter);
    expect([] {
        EXPECT_EQ(state.currentMap, 7);
        EXPECT_FALSE(screen_detail::textState().cursorShown);
    });
    run();
}

INSTANTIATE_TEST_SUITE_P(Numbers, PagePrompt,
                         ::testing::Values(PagePromptCase{"ZeroIsTheNullMap", "0", 0, false},
                                           PagePromptCase{"OneIsTheOverworld", "1", 1, false},
                                           PagePromptCase{"TwentyEightIsTheLast", "28", 28, false},
                                           PagePromptCase{"TwentyNineIsRefused", "29", 5, true},
                                           PagePromptCase{"MinusThreeIsRefused", "-3", 5, true},
                                           PagePromptCase{"LettersAreAskedAgain", "abc", 7, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MapEditor, LettersThatShareAScanCodeNeverMoveOrPage) {
    keys({"h", "k", "m", "i", "q", "H", "K", "M", "I", "Q"});
    expect([] {
        EXPECT_EQ(state.cursorX, 0);
        EXPECT_EQ(state.cursorY, 0);
        EXPECT_EQ(state.currentMap, 5);
    });
    // P is the page prompt, never Down.
    goToPage(5);
    expect([] { EXPECT_EQ(state.cursorY, 0); });
    run();
}

TEST_F(MapEditor, LoadingAnotherImageReadsItsTablesBeforeShowingTheMap) {
    ASSERT_TRUE(ti::writeFile(folder / "OTHER.NES", ti::buildImage(ti::kDragonQuest)));
    expect([] {
        state.chestTable(0, 3) = 99;
        state.warpTable(DownEnd, 0, 1) = 99;
    });
    headless->key("L").type("OTHER").key(kEnter);
    expect([] {
        EXPECT_EQ(state.romFileName, "OTHER.NES");
        EXPECT_EQ(state.romVersion, DragonQuest);
        EXPECT_EQ(state.chestTable(0, 3), ti::chests()[0].contents);
        EXPECT_EQ(state.warpTable(DownEnd, 0, 1), ti::warps()[0].down.x);
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(trimmedRow(2, 62), "h1918-h1949, 10x10");
    });
    run();
}

// The signature of an image of neither release, kept with Y at the question, is what its saves
// are checked against; L to an image of a known release leaves it behind, so that image's
// saves land.
TEST_F(MapEditor, AfterAnImageOfNeitherReleaseLoadingAKnownOneSavesIntoIt) {
    ti::Bytes foreign = original;
    foreign[ti::kSignatureOffset + 3] ^= 0xFF;
    ASSERT_TRUE(ti::writeFile(folder / "FOREIGN.NES", foreign));
    ASSERT_TRUE(ti::writeFile(folder / "OTHER.NES", original));
    headless->key("L").type("FOREIGN").key(kEnter).key("Y");  // "Continue?" under the bytes found
    headless->key("L").type("OTHER").key(kEnter);
    const int painted = (ti::mapTiles(5)[0] + 1) % 16;
    for (int i = 0; i < painted; ++i) headless->key("+");
    keys({" ", "S"});
    // Runs at the next key wanted, inside the report that a refused save would bring.
    expect([] { EXPECT_TRUE(runtimeErrorLog().empty()) << "the save was refused"; });
    run();

    ti::Bytes expected = original;
    std::uint8_t& byte = expected[cellOffset(5, 0, 0)];
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (painted << 4));  // x = 0 is the high nibble
    EXPECT_EQ(testsupport::differences(*ti::readFile(folder / "OTHER.NES"), expected), "");
    EXPECT_EQ(testsupport::differences(*ti::readFile(folder / "FOREIGN.NES"), foreign), "");
}

// An image cut after its map block, before its tables (a copy stopped part way). Reached by
// start-up or by L from the whole image, its tables were not read, so the ones in memory are
// none or the whole image's: nothing of them is marked or followed, T is refused with the
// read's report, and the map block, read whole, is saved into it.
struct UnreadTablesCase {
    const char* name;
    bool byL;       // else start-up names the cut image
    int map, x, y;  // a cell where the tables in memory hold a link end
};
void PrintTo(const UnreadTablesCase& c, std::ostream* os) { *os << c.name; }

class UnreadTables : public MapEditor, public ::testing::WithParamInterface<UnreadTablesCase> {};

TEST_P(UnreadTables, NoMarksNoLinkNoSpecialsEditorAndTheMapBlockIsSaved) {
    const UnreadTablesCase& c = GetParam();
    ti::Bytes cut = original;
    cut.resize(20000);
    ASSERT_TRUE(ti::writeFile(folder / "CUT.NES", cut));
    std::string detail;
    const auto readReport = [&] { detail = testsupport::trimEnd(screenRowText(screenRows() - 1)); };
    if (c.byL) {
        headless->key("L").type("CUT").key(kEnter);
        expect(readReport);
        headless->key("Y");
    } else {
        headless = &resetEditor();
        std::string program = "mapedit", name = "cut";
        char* argv[] = {program.data(), name.data(), nullptr};
        keepCommandLine(2, argv);
        headless->check(readReport).key("Y");
        startEditor();
    }
    goToPage(c.map);
    keys(movesTo(c.x, c.y));
    expect([&] {
        EXPECT_EQ(detail, "The image CUT.NES is cut short: nothing was read.");
        EXPECT_EQ(reportedErrors(), std::vector<int>{62});
        for (int y = 0; y <= state.mapExtent(1); ++y)
            for (int x = 0; x <= state.mapExtent(0); ++x) {
                const int mark = state.specialMarks(x, y);
                EXPECT_TRUE(mark == 0 || mark == EntityMark) << x << "," << y << " holds " << mark;
            }
    });
    headless->key("W");
    expect([&] {
        EXPECT_EQ(state.currentMap, c.map);
        EXPECT_EQ(state.cursorX, c.x);
        EXPECT_EQ(state.cursorY, c.y);
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1);
        EXPECT_EQ(tunesPlayed(*headless, state.warpTune), 0);
    });
    headless->key("T").key("Y");  // the tables' read is refused again
    expect([] {
        EXPECT_EQ(reportedErrors(), (std::vector<int>{62, 62}));
        EXPECT_EQ(trimmedRow(4, 62), "Pgup/dn: Change Map") << "the specials editor opened";
    });
    goToPage(5);
    const int painted = (ti::mapTiles(5)[static_cast<std::size_t>(c.y * 10 + c.x)] + 1) % 16;
    for (int i = 0; i < painted; ++i) headless->key("+");
    keys({" ", "S"});
    run();

    EXPECT_EQ(reportedErrors(), (std::vector<int>{62, 62}));
    ti::Bytes expected = cut;
    std::uint8_t& byte = expected[cellOffset(5, c.x, c.y)];
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (painted << 4));  // an even x is a high nibble
    EXPECT_EQ(testsupport::differences(*ti::readFile(folder / "CUT.NES"), expected), "");
}

// The whole image's link 15 has its up end on the throne room's (8, 5); before anything is
// read every record is zeros, on the null map's (0, 0).
INSTANTIATE_TEST_SUITE_P(Reached, UnreadTables,
                         ::testing::Values(UnreadTablesCase{"ByLFromTheWholeImage", true, 5, 8, 5},
                                           UnreadTablesCase{"AtStartUp", false, 0, 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// A stand-in for the emulator on PATH: it records its arguments and a copy of the image it
// was given, as the image was when it started.
class Emulator : public MapEditor {
protected:
    TempFolder bin;
    std::string savedPath;

    void SetUp() override {
        MapEditor::SetUp();
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        bin.write("NESticle",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + bin / "args" + "\"\n"
                  "cat -- \"$1\" > \"" + bin / "image" + "\"\n");
        std::filesystem::permissions(bin / "NESticle", std::filesystem::perms::owner_all);
        setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void renameImage(const std::string& name) {
        std::filesystem::rename(folder / kTestImageName, folder / name);
        state.romFileName = name;
    }
};

struct EmulatorCase {
    const char* name;
    const char* imageName;
    const char* argument;
};
void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

class EmulatorNames : public Emulator, public ::testing::WithParamInterface<EmulatorCase> {};

TEST_P(EmulatorNames, GetsTheSavedImageAsOneArgumentAndEditingGoesOn) {
    renameImage(GetParam().imageName);
    int painted = (ti::mapTiles(5)[0] + 5) % 16;
    for (int i = 0; i < painted; ++i) headless->key("+");
    keys({" ", "N"});
    expect([] { EXPECT_EQ(trimmedRow(1, 62), "Throne Room"); });
    headless->key(kKeyRight);
    expect([] { EXPECT_EQ(state.cursorX, 1); });
    run();

    EXPECT_EQ(bin.read("args"), std::string(GetParam().argument) + "\n");
    ti::Bytes expected = original;
    std::uint8_t& byte = expected[cellOffset(5, 0, 0)];
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (painted << 4));
    std::string seen = bin.read("image");
    EXPECT_EQ(ti::Bytes(seen.begin(), seen.end()), expected);
    ASSERT_EQ(programRunLog().size(), 1u);
    EXPECT_EQ(programRunLog()[0].program, "NESticle");
}

INSTANTIATE_TEST_SUITE_P(Names, EmulatorNames,
                         ::testing::Values(EmulatorCase{"Plain", "TEST.NES", "TEST.NES"},
                                           EmulatorCase{"WithABlank", "MY ROM.NES", "MY ROM.NES"},
                                           EmulatorCase{"StartingWithADash", "-X.NES", "./-X.NES"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Emulator, OnTheNullMapTheStoreIsRefusedButTheBlockIsSavedAndTheEmulatorRuns) {
    goToPage(0);
    keys({"+", " ", "N"});
    expect([&] { EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 1); });
    run();
    std::string seen = bin.read("image");
    EXPECT_EQ(ti::Bytes(seen.begin(), seen.end()), original);
    EXPECT_EQ(imageOnDisk(), original);
}

TEST_F(Emulator, MissingEmulatorIsReportedAndEditingGoesOn) {
    setenv("PATH", TempFolder().path().c_str(), 1);
    headless->key("N");
    expect([] { EXPECT_EQ(trimmedRow(29), "Could not start NESticle: No such file or directory."); });
    headless->key("Y");  // the error report's "Continue?"
    expect([] {
        EXPECT_EQ(reportedErrors(), std::vector<int>{53});
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
    });
    headless->key(kKeyDown);
    expect([] { EXPECT_EQ(state.cursorY, 1); });
    run();
    EXPECT_EQ(imageOnDisk(), original);
}

// Keys typed into the window while the emulator had the user's attention were meant for the
// emulator: an Esc among them must not quit the editor when it comes back.
TEST_F(Emulator, KeysTypedWhileTheEmulatorRunsAreDropped) {
    bin.write("NESticle", "#!/bin/sh\n: > \"" + bin / "started" + "\"\n"
                          "while [ ! -e \"" + bin / "go" + "\" ]; do sleep 0.01; done\n");
    std::filesystem::permissions(bin / "NESticle", std::filesystem::perms::owner_all);
    std::thread typist([&] {
        while (!bin.exists("started")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pushKey("\x1B");
        pushKey(kKeyDown);
        bin.write("go", "");
    });
    headless->key("N");
    expect([] { EXPECT_EQ(state.cursorY, 0) << "the Down typed meanwhile moved the cursor"; });
    headless->key(kKeyRight);
    expect([] { EXPECT_EQ(state.cursorX, 1); });
    run();
    typist.join();
}

}  // namespace
}  // namespace mapedit
