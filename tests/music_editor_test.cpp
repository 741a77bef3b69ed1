// The music editor: stepping the song value with its wraps, the panel rows, the one byte it
// writes on Enter at each release's position, Esc writing nothing, and the map editor's M key.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/music_editor.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::differences;
using testsupport::kTestImageName;
using testsupport::padded;
using testsupport::pagePixels;
using testsupport::shownText;
using testsupport::WorkingFolder;
namespace ti = testimage;

// Keys go to the headless backend as strings: Esc is the escape character and Enter a carriage
// return, the same string the MusicExit name generator compares against.
const std::string kEsc = "\x1B";
const std::string kEnter = "\r";

// 0-based file offset of map 0's music byte in each release.
struct Release {
    const char* name;
    int version;
    // Adding a map number to map0 gives that map's music byte, as storeMusic and the M-key
    // expectations both do; the two releases keep the table at different offsets.
    std::size_t map0;
};
// Lets GoogleTest print a Release parameter by its name in failure messages instead of as raw
// bytes.
void PrintTo(const Release& c, std::ostream* os) { *os << c.name; }
const Release kDragonWarrior{"DragonWarrior", ti::kDragonWarrior, 0x31BE};
const Release kDragonQuest{"DragonQuest", ti::kDragonQuest, 0x33C1};

class MusicEditor : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;
    Release release = kDragonWarrior;
    // Kept in step with the file by storeMusic; tests compare the file on disk with it to show
    // which bytes the editor wrote.
    ti::Bytes image;  // what the file should hold

    // Starts the headless backend on a fresh test image for the release and builds the same bytes
    // in memory. It then loads map 5, whose byte in the test image is 2 (Throne Room), so every
    // test starts from that song.
    void start(const Release& r) {
        release = r;
        headless = &testsupport::startOnTestImage(folder, r.version);
        image = ti::buildImage(r.version);
        state.currentMap = 5;
        clearScreen();
        loadMap(state.currentMap);
    }
    void SetUp() override { start(kDragonWarrior); }

    // Puts `value` into the image as map `map`'s music byte.
    void storeMusic(int map, int value) {
        // The whole image is written back so the editor, which reads the file, sees the new byte;
        // the ASSERT only returns from this helper, not from the calling test.
        image[release.map0 + static_cast<std::size_t>(map)] = static_cast<std::uint8_t>(value);
        ASSERT_TRUE(ti::writeFile(folder / kTestImageName, image));
    }
    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }
    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    // A check is queued in the key script and runs when the editor reaches that point, so checks
    // must be given before run() starts the editor.
    void expect(std::function<void()> step) { headless->check(std::move(step)); }
    // Row 14 holds the value as 'Song n/255' and row 15 the hex value with the song's name.
    // Padding to the full width means stray characters left by an earlier, longer text also fail
    // the comparison.
    void expectSong(const std::string& row14, const std::string& row15) {
        expect([=] {
            EXPECT_EQ(shownText(14), padded(row14));
            EXPECT_EQ(shownText(15), padded(row15));
        });
    }
    // editMapMusic consumes the queued keys and checks; scriptDone shows none was left over, which
    // catches an editor that returned before reading a key.
    void run() {
        editMapMusic();
        EXPECT_TRUE(headless->scriptDone());
    }
};

// --- What the panel shows --------------------------------------------------------------------

struct ShownCase {
    int value;
    const char* row14;
    const char* row15;
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.value; }

class MusicPanel : public MusicEditor, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(MusicPanel, ShowsTheStoredValueAndItsSong) {
    storeMusic(5, GetParam().value);
    expect([] {
        EXPECT_EQ(shownText(4), padded("\x18\x19: Change Song"));
        EXPECT_EQ(shownText(5), padded("Pg \x18\x19: Inc/Dec 10"));
        EXPECT_EQ(shownText(6), padded("Enter: Finished"));
        EXPECT_EQ(shownText(7), padded("ESC: Cancel"));
        EXPECT_EQ(shownText(13), padded("Music Editor"));
    });
    expectSong(GetParam().row14, GetParam().row15);
    headless->key(kEsc);
    run();
}

// Row 15 shows the value in hex before the dash, with a space after the dash when there is one
// digit: 26 is 0x1A, giving '1A-Level Up', while 0 gives '0- No music'. Every value past 26 is
// named Sound Effect.
INSTANTIATE_TEST_SUITE_P(Values, MusicPanel,
                         ::testing::Values(ShownCase{0, "Song 0/255", "0- No music"},
                                           ShownCase{18, "Song 18/255", "12-Fary Flut"},
                                           ShownCase{26, "Song 26/255", "1A-Level Up"},
                                           ShownCase{27, "Song 27/255", "1B-Sound Effect"},
                                           ShownCase{255, "Song 255/255", "FF-Sound Effect"}),
                         [](const auto& p) { return "Value" + std::to_string(p.param.value); });

TEST_F(MusicEditor, EverySongHasItsName) {
    const char* names[] = {"No music",     "Title Fanfare",    "Throne Room",     "Castle Theme",     "Town Theme",
                           "Overworld Tune", "Cave 1",         "Cave 2",          "Cave 3",           "Cave 4",
                           "Cave 5",       "Cave 6",           "Cave 7",          "Cave 8",           "Battle Music",
                           "Dragonlord",   "Ending Song",      "Silver Harp",     "Fary Flut",        "Rainbow Drop",
                           "Thou art dead", "Inn",             "Princess Gwaelin", "Curse",           "Battle w/o intro",
                           "Win Battle",   "Level Up"};
    // Values 0 to 26 have their own names in this order; the next loop checks that values past 26
    // fall back to one shared name.
    for (int value = 0; value <= 26; ++value) EXPECT_EQ(songNames(value), names[value]) << value;
    for (int value : {27, 28, 100, 254, 255}) EXPECT_EQ(songNames(value), "Sound Effect") << value;
}

// --- Stepping --------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    int start;
    std::string key;
    const char* row14;
    const char* row15;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class MusicStep : public MusicEditor, public ::testing::WithParamInterface<StepCase> {};

// Up and Page Up count down, Down and Page Down count up, all modulo 256, and the page step is 16,
// the '10' of the panel read in hex. Page Up from 10 gives 10 - 16 = -6, which wraps to 250 (FA),
// and Page Down from 250 gives 266 - 256 = 10.
TEST_P(MusicStep, WrapsModulo256AndLeavesNoTraceOfTheLongerText) {
    const StepCase& c = GetParam();
    storeMusic(5, c.start);
    headless->key(c.key);
    expectSong(c.row14, c.row15);
    headless->key(kEsc);
    run();
    // Esc after a step must leave the file byte for byte as storeMusic wrote it.
    EXPECT_EQ(differences(imageOnDisk(), image), "") << "Esc writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MusicStep,
    ::testing::Values(StepCase{"UpFrom0Is255", 0, kKeyUp, "Song 255/255", "FF-Sound Effect"},
                      StepCase{"DownFrom255Is0", 255, kKeyDown, "Song 0/255", "0- No music"},
                      StepCase{"PageUpFrom10Is250", 10, kKeyPageUp, "Song 250/255", "FA-Sound Effect"},
                      StepCase{"PageDownFrom250Is10", 250, kKeyPageDown, "Song 10/255", "A- Cave 5"},
                      StepCase{"PageUpFrom5Is245", 5, kKeyPageUp, "Song 245/255", "F5-Sound Effect"},
                      StepCase{"DownFrom21Is22", 21, kKeyDown, "Song 22/255", "16-Princess Gwaelin"},
                      StepCase{"LongNameThenOneDigit", 22, kKeyPageUp, "Song 6/255", "6- Cave 1"},
                      StepCase{"OtherLongNameThenOneDigit", 24, kKeyPageUp, "Song 8/255", "8- Cave 3"},
                      StepCase{"ThreeDigitsThenTwo", 100, kKeyPageUp, "Song 84/255", "54-Sound Effect"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MusicEditor, LettersOfTheScanCodesDoNotStep) {
    // Neither the lower nor the upper case of these letters steps the song, so Enter afterwards
    // writes back the unchanged 2 and the file does not differ.
    keys({"h", "p", "k", "m", "i", "q", "H", "P", "K", "M", "I", "Q"});
    expectSong("Song 2/255", "2- Throne Room");
    headless->key(kEnter);
    run();
    EXPECT_EQ(differences(imageOnDisk(), image), "");
}

// --- Writing ---------------------------------------------------------------------------------

class MusicWrite : public MusicEditor, public ::testing::WithParamInterface<Release> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_P(MusicWrite, EnterWritesTheOneByteOfTheMapAtOnce) {
    // The throne room's byte is the test image's own; every map's byte differs from the others.
    expectSong("Song 2/255", "2- Throne Room");
    // Down, Down, Up leaves the value at 2 + 1 = 3; Enter writes it at map0 + 5 for map 5 and
    // changes no other byte.
    keys({kKeyDown, kKeyDown, kKeyUp, kEnter});
    run();
    ti::Bytes expected = ti::buildImage(GetParam().version);
    expected[GetParam().map0 + 5] = 3;
    EXPECT_EQ(differences(imageOnDisk(), expected), "");
}

TEST_P(MusicWrite, EscWritesNothingAndTheNextCallShowsTheStoredValue) {
    // The stepped value would be 2 + 1 + 16 - 1 = 18, but Esc drops it; the second run starts
    // again from the stored 2, so the editor keeps no value between calls.
    keys({kKeyDown, kKeyPageDown, kKeyUp, kEsc});
    run();
    EXPECT_EQ(differences(imageOnDisk(), image), "");
    expectSong("Song 2/255", "2- Throne Room");
    headless->key(kEsc);
    run();
}

INSTANTIATE_TEST_SUITE_P(Releases, MusicWrite, ::testing::Values(kDragonWarrior, kDragonQuest),
                         [](const auto& p) { return std::string(p.param.name); });

class MusicExit : public MusicEditor, public ::testing::WithParamInterface<std::string> {};

TEST_P(MusicExit, LeavesThePanelBoxBlankAndEverythingElseAsItWas) {
    // The map editor's key help is drawn first so the snapshot holds the screen the editor returns
    // to.
    drawMapKeyHelp();
    const std::vector<std::uint8_t> before = pagePixels();
    keys({kKeyDown, GetParam()});
    run();
    const std::vector<std::uint8_t> after = pagePixels();
    int changedOutside = 0, litInside = 0;
    // The page is 640 by 480 with one byte per pixel, indexed y * 640 + x. The panel box lies from
    // x 488 and y 48 and must end unlit; every other pixel must match the snapshot.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 640 + x);
            if (x >= 488 && y >= 48)
                litInside += after[i] != 0;
            else
                changedOutside += after[i] != before[i];
        }
    EXPECT_EQ(litInside, 0) << "the panel from row 4 down is blank";
    EXPECT_EQ(changedOutside, 0) << "the map view, the separator and rows 1 to 3 are as before";
}

INSTANTIATE_TEST_SUITE_P(Keys, MusicExit, ::testing::Values(kEnter, kEsc),
                         [](const auto& p) { return std::string(p.param == "\r" ? "Enter" : "Esc"); });


// --- The map editor's M key ------------------------------------------------------------------

struct MKeyCase {
    const char* name;
    int map;
    bool refused;
    int written;  // the byte afterwards, when not refused
};
void PrintTo(const MKeyCase& c, std::ostream* os) { *os << c.name; }

class MKey : public MusicEditor, public ::testing::WithParamInterface<MKeyCase> {};

TEST_P(MKey, EditsTheCurrentMapsByteOrIsRefusedOutsideTheMusicTable) {
    const MKeyCase& c = GetParam();
    // The current map is set inside a check so the change happens while the map editor loop runs,
    // before M is pressed.
    expect([&] { state.currentMap = c.map; });
    headless->key("M");
    // Maps 0 to 29 open the music editor; Down then Enter writes the stored byte plus one and
    // returns to the map editor's key help.
    if (!c.refused) {
        expect([] { EXPECT_EQ(shownText(13), padded("Music Editor")); });
        keys({kKeyDown, kEnter});
        expect([] { EXPECT_EQ(shownText(4), padded("Pgup/dn: Change Map")) << "the map editor's key help again"; });
    } else {
        // A refused M leaves the map editor's help in place and sounds the error tune, which the
        // count after the loop checks.
        expect([] {
            EXPECT_NE(shownText(13), padded("Music Editor"));
            EXPECT_EQ(shownText(4), padded("Pgup/dn: Change Map"));
        });
        headless->key(kKeyDown);  // reaches the map editor, not a music panel
        expect([] { EXPECT_EQ(state.cursorY, 1); });
    }
    headless->key(kEsc);
    mapEditorLoop();
    EXPECT_TRUE(headless->scriptDone());

    // The error tune plays once only for a refused map; the file changes only for an accepted one,
    // at map0 plus the map number.
    EXPECT_EQ(tunesPlayed(*headless, state.errorTune), c.refused ? 1 : 0);
    ti::Bytes expected = image;
    if (!c.refused) expected[release.map0 + static_cast<std::size_t>(c.map)] = static_cast<std::uint8_t>(c.written);
    EXPECT_EQ(differences(imageOnDisk(), expected), "");
}

// The last map's expected byte is reduced modulo 256, so a stored 255 expects 0; -1, 30 and 255
// lie outside maps 0 to 29 and are refused.
INSTANTIATE_TEST_SUITE_P(Maps, MKey,
                         ::testing::Values(MKeyCase{"NullMap", 0, false, ti::musicBytes()[0] + 1},
                                           MKeyCase{"LastMap", 29, false, (ti::musicBytes()[29] + 1) % 256},
                                           MKeyCase{"Map30Refused", 30, true, 0},
                                           MKeyCase{"MinusOneRefused", -1, true, 0},
                                           MKeyCase{"Map255Refused", 255, true, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mapedit
