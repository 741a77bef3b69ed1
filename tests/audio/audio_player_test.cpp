// The player as a listener meets it: the tunes recorded through OpenAL Soft's wave writer are
// measured from the samples (pitch by zero crossings, lengths from where the sound starts),
// and play() returns at once for background tunes and after the tune for foreground ones.
// The device rests while nothing plays: a tune after a long quiet must still be heard whole.
// ctest runs each suite in its own process with the driver pinned; run by hand, each suite
// skips unless its driver is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/openal_player.h"
#include "platform/music_macro.h"
#include "tests/audio/wav_measure.h"

using namespace mapedit;

namespace {

using Clock = std::chrono::steady_clock;

using wav::ExpectedNote;
using wav::pitch;

constexpr double kFastest = 240.0 / 255 / 64;  // a 1/64 note at tempo 255

const std::string kErrorTune = "MBMLt255l64o3eo3c";
const std::string kWarpTune = std::string("t255mlMBl64o1") + "cc+dd+eff+gg+aa+b>" + "cc+dd+eff+gg+aa+b>" + "ccc<gedc<gedc<gc";
// Long notes at both ends of the range, with the silences of normal articulation between them.
const std::string kForegroundTune = "MF T120 MN L4 O0 C O6 B O3 A";

Tune parsed(const std::string& macro) {
    MusicMacroSettings settings;
    std::optional<Tune> tune = parseMusicMacro(macro, settings);
    EXPECT_TRUE(tune) << macro;
    return tune.value_or(Tune{});
}

Tune alertTone() { return Tune{"", {{800, 0.25, 0}}, true}; }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double lengthOf(const Tune& tune) {
    double total = 0;
    for (const Note& n : tune.notes) total += n.soundedSeconds + n.silentSeconds;
    return total;
}

bool driverIs(const char* name) {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    return drivers && std::string(drivers) == name;
}

// The pitches that the three tunes and the foreground tune should give, worked out from the
// note names rather than from the parser.
std::vector<ExpectedNote> expectedRecording() {
    std::vector<ExpectedNote> notes;
    static const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    auto add = [&](const std::string& tune, int octave, int semitone, double sounded, double silent) {
        notes.push_back({tune + " " + kNames[semitone] + std::to_string(octave), {pitch(octave, semitone), sounded, silent}});
    };
    add("errorTune", 3, 4, kFastest, 0);
    add("errorTune", 3, 0, kFastest, 0);
    for (int octave = 1; octave <= 2; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone) add("warpTune", octave, semitone, kFastest, 0);
    for (int i = 0; i < 3; ++i) add("warpTune", 3, 0, kFastest, 0);
    for (int octave : {2, 1})
        for (int semitone : {7, 4, 2, 0}) add("warpTune", octave, semitone, kFastest, 0);
    add("warpTune", 0, 7, kFastest, 0);
    add("warpTune", 0, 0, kFastest, 0);
    notes.push_back({"alert tone", {800, 0.25, 0}});
    add("foreground", 0, 0, 0.4375, 0.0625);
    add("foreground", 6, 11, 0.4375, 0.0625);
    add("foreground", 3, 9, 0.4375, 0.0625);
    return notes;
}

}  // namespace

TEST(Recording, EveryNoteHasItsPitchAndLengthAndOnlyForegroundTunesWait) {
    const char* recording = std::getenv("MAPEDIT_RECORDING");
    if (!recording) GTEST_SKIP() << "needs OpenAL Soft's wave writer, as ctest sets it up";
    std::remove(recording);

    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    // A silent lead-in, so that a caller held up for a moment between two background tunes
    // cannot leave a gap between them that the measurement would take for a fault.
    const std::vector<Tune> background = {parsed("MB T255 P4"), parsed(kErrorTune), parsed(kWarpTune), alertTone()};
    const Tune foreground = parsed(kForegroundTune);
    // The device rests until the first tune; waking it may take a moment (the wave writer is
    // opened again), so the caller is timed from the second tune on.
    ASSERT_TRUE(background.front().background);
    player.play(background.front());
    double total = lengthOf(foreground) + lengthOf(background.front());
    auto start = Clock::now();
    for (std::size_t i = 1; i < background.size(); ++i) {
        ASSERT_TRUE(background[i].background);
        player.play(background[i]);
        total += lengthOf(background[i]);
    }
    auto before = Clock::now();
    // Together they last over a second; the bound leaves room for a busy machine.
    EXPECT_LT(seconds(before - start), 0.3) << "a background tune held the caller";
    player.play(foreground);
    auto after = Clock::now();
    EXPECT_GE(seconds(after - before), 0.9 * lengthOf(foreground));
    // It waits for the background tunes queued ahead of it too, and no longer than it must.
    EXPECT_GE(seconds(after - start), 0.9 * total);
    EXPECT_LT(seconds(after - start), total + 3);
    player.close();

    wav::Recording wave = wav::readWav(recording);
    EXPECT_TRUE(wave.complete) << wave.sizes;
    wav::checkNotes(wave.samples, expectedRecording(), 0.002);
}

// The samples from the end of the last stretch of quiet of at least a quarter second before
// the last sound: the last tune of a recording, whatever came long before it.
std::vector<std::int16_t> lastTune(const std::vector<std::int16_t>& samples, int threshold) {
    const long gap = wav::kRate / 4;
    auto quiet = [&](long i) { return std::abs(samples[static_cast<std::size_t>(i)]) < threshold; };
    long start = 0, quietRun = 0;
    long i = static_cast<long>(samples.size()) - 1;
    while (i >= 0 && quiet(i)) --i;
    for (; i >= 0; --i) {
        quietRun = quiet(i) ? quietRun + 1 : 0;
        if (quietRun == gap) {
            start = i + gap;
            break;
        }
    }
    return {samples.begin() + start, samples.end()};
}

long fileSize(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size;
}

TEST(Recording, ATuneAfterALongQuietPlaysFromItsFirstNote) {
    const char* recording = std::getenv("MAPEDIT_RECORDING");
    if (!recording) GTEST_SKIP() << "needs OpenAL Soft's wave writer, as ctest sets it up";
    std::remove(recording);

    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    player.play(parsed("MF T255 L16 O2 C"));
    // The device, awake, writes the wave file as it goes (silence too); resting, nothing. It
    // rests about a second after the tune.
    bool resting = false;
    for (auto until = Clock::now() + std::chrono::seconds(8); !resting && Clock::now() < until;) {
        const long before = fileSize(recording);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        resting = before > 0 && fileSize(recording) == before;
    }
    EXPECT_TRUE(resting) << "the device went on writing with nothing to play";
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Short legato notes, each of another pitch: a first note cut at its start would move every
    // boundary after it, and the next note's pitch would show within the first note's time.
    player.play(parsed("MF T255 ML L32 O4 G O3 C E G"));
    player.close();

    wav::Recording wave = wav::readWav(recording);
    EXPECT_TRUE(wave.complete) << wave.sizes;
    int peak = 0;
    for (std::int16_t v : wave.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    constexpr double kThirtySecond = 240.0 / 255 / 32;
    wav::checkNotes(lastTune(wave.samples, peak / 3),
                    {{"G4", {pitch(4, 7), kThirtySecond, 0}},
                     {"C3", {pitch(3, 0), kThirtySecond, 0}},
                     {"E3", {pitch(3, 4), kThirtySecond, 0}},
                     {"G3", {pitch(3, 7), kThirtySecond, 0}}},
                    0.002);
}

TEST(SilentDevice, PlaysInTimeAndCloses) {
    if (!driverIs("null")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    Tune tune = parsed("MF T255 L16 O3 C D E");
    auto before = Clock::now();
    player.play(tune);
    double took = seconds(Clock::now() - before);
    EXPECT_GE(took, 0.9 * lengthOf(tune));
    EXPECT_LT(took, lengthOf(tune) + 3);
    before = Clock::now();
    player.play(parsed("MB T120 L1 C"));  // two seconds
    EXPECT_LT(seconds(Clock::now() - before), 0.5);
    player.close();
    player.close();
}

// The device rests from the start and after each tune; one that did not wake for the next
// tune would leave the source standing still, and a foreground tune would be waited for up to
// the player's allowance for a stalled device (two seconds past its end).
TEST(SilentDevice, WakesForATuneAfterALongQuiet) {
    if (!driverIs("null")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    const Tune tune = parsed("MF T255 L16 O3 C D E");
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        auto before = Clock::now();
        player.play(tune);
        double took = seconds(Clock::now() - before);
        EXPECT_GE(took, 0.9 * lengthOf(tune));
        EXPECT_LT(took, lengthOf(tune) + 1.5) << "the tune was waited out as if the device had stalled";
    }
    player.close();
}

TEST(SilentDevice, AForegroundWaitEndsOnceTheCallerNeedNotWait) {
    if (!driverIs("null")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    const Tune tune = parsed("MF T60 L1 O3 C D E F");  // sixteen seconds
    auto before = Clock::now();
    player.play(tune, [&] { return Clock::now() - before > std::chrono::milliseconds(200); });
    double took = seconds(Clock::now() - before);
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, lengthOf(tune) / 4) << "the wait went on after the caller had stopped it";
    player.close();
}

// The window's thread may close the player while the logic thread waits out a foreground
// tune: the wait ends with the device, long before the tune would have, and a tune after the
// close plays nothing.
TEST(SilentDevice, ACloseFromAnotherThreadEndsAForegroundWait) {
    if (!driverIs("null")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
    OpenAlPlayer player;
    ASSERT_TRUE(player.open());
    const Tune tune = parsed("MF T60 L1 O3 C D E F");  // sixteen seconds
    auto before = Clock::now();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        player.close();
    });
    player.play(tune);
    double took = seconds(Clock::now() - before);
    closer.join();
    EXPECT_LT(took, lengthOf(tune) / 4) << "the wait outlived the device";
    player.play(tune);
    EXPECT_LT(seconds(Clock::now() - before), lengthOf(tune) / 4) << "a closed player waited for a tune";
}

TEST(NoDevice, CarriesOnSilently) {
    if (!driverIs("nonexistent")) GTEST_SKIP() << "needs ALSOFT_DRIVERS=nonexistent";
    OpenAlPlayer player;
    EXPECT_FALSE(player.open());
    auto before = Clock::now();
    player.play(parsed("MF T60 L1 C"));  // four seconds that nobody would hear
    player.play(alertTone());
    EXPECT_LT(seconds(Clock::now() - before), 1.0);
    player.close();
}
