// The music macro notation: which notes each macro gives, which macros are refused, and
// what the settings carry from one macro to the next; and what the sound service hands the
// backend.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/music_macro.h"
#include "platform/sound.h"
#include "tests/support/editor_reset.h"

using namespace mapedit;

namespace {

constexpr double kMiddleC = 261.6256;  // C of octave 3

// Frequency of a note named by octave and semitones above its C.
double pitch(int octave, int semitone) {
    return kMiddleC * std::pow(2.0, ((octave - 3) * 12 + semitone) / 12.0);
}

Note normal(double hz, double seconds) { return {hz, seconds * 7 / 8, seconds / 8}; }
Note legato(double hz, double seconds) { return {hz, seconds, 0}; }
Note staccato(double hz, double seconds) { return {hz, seconds * 3 / 4, seconds / 4}; }
Note rest(double seconds) { return {0, 0, seconds}; }

constexpr double kQuarter = 0.5;            // at the starting tempo of 120
constexpr double kFastest = 240.0 / 255 / 64;  // a 1/64 note at tempo 255, about 14.7 ms

void expectNotes(const std::vector<Note>& expected, const std::vector<Note>& actual, const std::string& macro) {
    ASSERT_EQ(expected.size(), actual.size()) << macro;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(macro + ", note " + std::to_string(i));
        EXPECT_NEAR(expected[i].frequency, actual[i].frequency, expected[i].frequency * 1e-4);
        EXPECT_NEAR(expected[i].soundedSeconds, actual[i].soundedSeconds, 1e-9);
        EXPECT_NEAR(expected[i].silentSeconds, actual[i].silentSeconds, 1e-9);
    }
}

struct MacroCase {
    std::string macro;
    std::vector<Note> notes;
    bool background = false;
};

std::vector<Note> warpTuneNotes() {
    std::vector<Note> notes;
    for (int octave = 1; octave <= 2; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone) notes.push_back(legato(pitch(octave, semitone), kFastest));
    for (int i = 0; i < 3; ++i) notes.push_back(legato(pitch(3, 0), kFastest));
    for (int octave : {2, 1})
        for (int semitone : {7, 4, 2, 0}) notes.push_back(legato(pitch(octave, semitone), kFastest));
    notes.push_back(legato(pitch(0, 7), kFastest));
    notes.push_back(legato(pitch(0, 0), kFastest));
    return notes;
}

}  // namespace

TEST(MusicMacro, GivesTheNotesOfEachMacro) {
    const std::string warpTune = std::string("t255mlMBl64o1") + "cc+dd+eff+gg+aa+b>" + "cc+dd+eff+gg+aa+b>" + "ccc<gedc<gedc<gc";
    const std::vector<MacroCase> cases = {
        // The editor's two tunes.
        {"MBMLt255l64o3eo3c", {legato(329.63, kFastest), legato(261.63, kFastest)}, true},
        {warpTune, warpTuneNotes(), true},
        // Starting settings: octave 4, quarter notes, tempo 120, normal, foreground.
        {"C", {normal(523.25, kQuarter)}},
        {"", {}},
        // Sharps, flats, and the semitone across an octave's edge.
        {"O3 C# C+ D- E- B+ C-", {normal(pitch(3, 1), kQuarter), normal(pitch(3, 1), kQuarter),
                                  normal(pitch(3, 1), kQuarter), normal(pitch(3, 3), kQuarter),
                                  normal(pitch(4, 0), kQuarter), normal(pitch(2, 11), kQuarter)}},
        {"O6B O0C", {normal(3951.07, kQuarter), normal(32.70, kQuarter)}},
        // Note numbers: N1 is C of octave 0, N37 middle C, N46 A at 440 Hz, N0 a rest.
        {"N1N37N46N84N0", {normal(32.70, kQuarter), normal(261.63, kQuarter), normal(440, kQuarter),
                           normal(3951.07, kQuarter), rest(kQuarter)}},
        // Lengths: after a note for that note only, L for the notes that follow.
        {"C8 C L16 C C2 L1C L64C", {normal(523.25, 0.25), normal(523.25, kQuarter), normal(523.25, 0.125),
                                   normal(523.25, 1.0), normal(523.25, 2.0), normal(523.25, 2.0 / 64)}},
        // Dots: each multiplies the length by 3/2.
        {"C. C.. C8... L2N37.", {normal(523.25, 0.75), normal(523.25, 0.5 * 9 / 4), normal(523.25, 0.25 * 27 / 8),
                                 normal(261.63, 1.5)}},
        {"P4 P8. P1", {rest(kQuarter), rest(0.375), rest(2.0)}},
        // Octaves and the steps that stay within 0..6.
        {"O6>C O0<C O3>C<<C", {normal(pitch(6, 0), kQuarter), normal(pitch(0, 0), kQuarter),
                              normal(pitch(4, 0), kQuarter), normal(pitch(2, 0), kQuarter)}},
        // Tempo limits.
        {"T32C T255C", {normal(523.25, 240.0 / 32 / 4), normal(523.25, 240.0 / 255 / 4)}},
        // Articulation, which a rest does not have.
        {"MNC MLC MSC MSP4", {normal(523.25, kQuarter), legato(523.25, kQuarter), staccato(523.25, kQuarter),
                              rest(kQuarter)}},
        // The mode left at the end decides.
        {"MB C MF", {normal(523.25, kQuarter)}, false},
        {"MF C MB", {normal(523.25, kQuarter)}, true},
        // Either case, blanks anywhere between commands and before numbers and marks.
        {" o 2 l 8 t 240 c # 4 . ms n 0 ", {normal(pitch(2, 1), 0.375), rest(0.125)}},
    };
    for (const MacroCase& c : cases) {
        MusicMacroSettings settings;
        std::optional<Tune> tune = parseMusicMacro(c.macro, settings);
        ASSERT_TRUE(tune) << c.macro;
        EXPECT_EQ(c.macro, tune->macro);
        EXPECT_EQ(c.background, tune->background) << c.macro;
        expectNotes(c.notes, tune->notes, c.macro);
    }
}

TEST(MusicMacro, RefusesAFaultyMacroWholeAndKeepsTheSettings) {
    const std::vector<std::string> faulty = {
        // Unknown commands and marks without a note.
        "X", "H", "C$", "#", "+C", ".", "5", "MX", "M", "C ; D", "C++",
        // Numbers missing where one is required.
        "O", "L", "T", "N", "P", "O-1", "L.",
        // Values out of range.
        "O7", "L0", "L65", "T31", "T256", "N85", "P0", "P65", "C0", "C65", "T99999999999999999999",
        // A sharp or flat beyond the 84 notes.
        "O6B+", "O0C-", "O0<C-",
        // A fault after good commands: nothing of the macro counts.
        "O1L8T60MSMBCDE Z",
    };
    MusicMacroSettings before;
    before.octave = 2;
    before.length = 16;
    before.tempo = 200;
    before.style = NoteStyle::Legato;
    before.background = true;
    for (const std::string& macro : faulty) {
        MusicMacroSettings settings = before;
        EXPECT_FALSE(parseMusicMacro(macro, settings)) << macro;
        EXPECT_EQ(before, settings) << macro;
    }
}

TEST(MusicMacro, SettingsCarryOverToTheNextMacro) {
    MusicMacroSettings settings;
    ASSERT_TRUE(parseMusicMacro("MB ML T240 L8 O2 >", settings));
    EXPECT_EQ((MusicMacroSettings{3, 8, 240, NoteStyle::Legato, true}), settings);

    std::optional<Tune> tune = parseMusicMacro("C", settings);
    ASSERT_TRUE(tune);
    EXPECT_TRUE(tune->background);
    expectNotes({legato(261.63, 0.125)}, tune->notes, "C");

    // A length after a note is for that note only.
    ASSERT_TRUE(parseMusicMacro("C2", settings));
    EXPECT_EQ(8, settings.length);
}

TEST(PlayTune, HandsTheNotesAndTheMacroToTheBackendAndKeepsTheSettings) {
    HeadlessBackend& headless = resetEditor();
    playTuneSettings() = {};
    playTune("MBMLt255l64o3eo3c");
    playTune("c");
    ASSERT_EQ(2u, headless.tunes().size());
    EXPECT_EQ("MBMLt255l64o3eo3c", headless.tunes()[0].macro);
    expectNotes({legato(329.63, kFastest), legato(261.63, kFastest)}, headless.tunes()[0].notes, "errorTune");
    // The second tune plays on with the first one's octave, length, tempo and modes.
    EXPECT_TRUE(headless.tunes()[1].background);
    expectNotes({legato(261.63, kFastest)}, headless.tunes()[1].notes, "c");
    EXPECT_TRUE(reportedErrors().empty());
}

TEST(PlayTune, AFaultyMacroIsIllegalFunctionCallAndPlaysNothing) {
    HeadlessBackend& headless = resetEditor();
    playTuneSettings() = {};
    playTune("O2 MB C X");
    EXPECT_EQ(std::vector<int>{5}, reportedErrors());
    EXPECT_TRUE(headless.tunes().empty());
    EXPECT_EQ(MusicMacroSettings{}, playTuneSettings());
}

TEST(PlayAlertTone, IsAQuarterSecondAt800HzInTheBackground) {
    HeadlessBackend& headless = resetEditor();
    playTuneSettings() = {};
    playAlertTone();
    ASSERT_EQ(1u, headless.tunes().size());
    EXPECT_TRUE(headless.tunes()[0].background);
    expectNotes({legato(800, 0.25)}, headless.tunes()[0].notes, "alert tone");
    EXPECT_EQ(MusicMacroSettings{}, playTuneSettings());
}

// A foreground tune holds the program for its whole length, silences included; a background
// one returns at once. The headless clock shows it, so the editors' waits can be tested.
TEST(PlayTune, AForegroundTuneTakesItsLengthAndABackgroundOneNone) {
    struct Case {
        std::string macro;
        double seconds;
    };
    const std::vector<Case> cases = {
        {"C D P4", 3 * kQuarter},
        {"MF ML T255 L64 O3 E C", 2 * kFastest},
        {"MS C2.", 2 * kQuarter * 3 / 2},
        {"MB C D P4", 0},
        {"C MB", 0},
        {"MB C MF", kQuarter},  // the mode left at the end decides
    };
    for (const Case& c : cases) {
        HeadlessBackend& headless = resetEditor();
        playTuneSettings() = {};
        double before = headless.now();
        playTune(c.macro);
        EXPECT_NEAR(c.seconds, headless.now() - before, 1e-9) << c.macro;
    }
    HeadlessBackend& headless = resetEditor();
    double before = headless.now();
    playAlertTone();
    EXPECT_EQ(before, headless.now());
}

// The player queues every tune behind those still playing, so a foreground tune returns only
// when the background tunes before it have played too; the headless clock must agree, or a
// test of an editor's wait would pass where the real program waits longer.
TEST(PlayTune, AForegroundTuneAlsoWaitsForTheBackgroundTunesQueuedBeforeIt) {
    const double quarter = kQuarter;  // "MF MN T120 L4 C": a quarter note, its silence included
    const std::string foreground = "MF MN T120 L4 C";
    struct Case {
        std::string name;
        std::vector<std::string> steps;  // a macro, "alert", or "pause <seconds>"
        double clockAfter;
    };
    const std::vector<Case> cases = {
        {"behind errorTune", {"MBMLt255l64o3eo3c", foreground}, 2 * kFastest + quarter},
        {"behind the alert tone, partly played", {"alert", "pause 0.1", foreground}, 0.25 + quarter},
        {"after the alert tone has ended", {"alert", "pause 1", foreground}, 1 + quarter},
        {"behind two background tunes", {"alert", "MB MN T120 L2 C", foreground}, 0.25 + 2 * quarter + quarter},
        {"two foreground tunes", {foreground, foreground}, 2 * quarter},
        {"a background tune between two foreground ones", {foreground, "alert", foreground}, 2 * quarter + 0.25},
        {"a background tune after the last", {foreground, "alert"}, quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend& headless = resetEditor();
        playTuneSettings() = {};
        for (const std::string& step : c.steps) {
            if (step == "alert")
                playAlertTone();
            else if (step.rfind("pause ", 0) == 0)
                headless.sleep(std::stod(step.substr(6)));
            else
                playTune(step);
        }
        EXPECT_NEAR(c.clockAfter, headless.now(), 1e-9);
        EXPECT_TRUE(reportedErrors().empty());
    }
}
