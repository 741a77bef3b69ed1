// The player as a listener meets it: the tunes recorded through OpenAL Soft's wave writer are
// measured from the samples (pitch by zero crossings, lengths from where the sound starts),
// and play() returns at once for background tunes and after the tune for foreground ones.
// ctest runs each suite in its own process with the driver pinned; run by hand, each suite
// skips unless its driver is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/openal_player.h"
#include "platform/music_macro.h"

using namespace mapedit;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kMiddleC = 261.6256;  // C of octave 3
constexpr double kFastest = 240.0 / 255 / 64;  // a 1/64 note at tempo 255

double pitch(int octave, int semitone) { return kMiddleC * std::pow(2.0, ((octave - 3) * 12 + semitone) / 12.0); }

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

// The samples of a mono 16-bit PCM WAV file at 44100 Hz.
std::vector<std::int16_t> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    std::vector<std::int16_t> samples;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") {
        ADD_FAILURE() << path << " is no WAV file";
        return samples;
    }
    bool formatSeen = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        std::size_t size = dword(at + 4), body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            EXPECT_EQ(1u, word(body + 2)) << "channels";
            EXPECT_EQ(static_cast<unsigned>(kRate), dword(body + 4)) << "sample rate";
            EXPECT_EQ(16u, word(body + 14)) << "bits per sample";
            formatSeen = true;
        } else if (id == "data") {
            // A writer that was not closed leaves the size open: take what is there.
            std::size_t end = size == 0 || body + size > bytes.size() ? bytes.size() : body + size;
            for (std::size_t i = body; i + 1 < end; i += 2)
                samples.push_back(static_cast<std::int16_t>(word(i)));
            break;
        }
        at = body + size + (size & 1);
    }
    EXPECT_TRUE(formatSeen);
    return samples;
}

struct ExpectedNote {
    std::string name;
    Note note;
};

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

// Checks one note of the recording: sounded from `begin` to `soundedEnd`, silent from there to
// `end`, each boundary allowed to be off by `allowance` samples.
void checkNote(const std::vector<std::int16_t>& s, int threshold, const ExpectedNote& expected, long begin,
               long soundedEnd, long end, long allowance) {
    SCOPED_TRACE(expected.name);
    long from = begin + allowance, to = soundedEnd - allowance, silentTo = end - allowance;
    ASSERT_GT(from, 0);
    ASSERT_LE(silentTo, static_cast<long>(s.size()));
    auto loud = [&](long i) { return std::abs(s[static_cast<std::size_t>(i)]) >= threshold; };

    long quietAt = -1;
    for (long i = from; i < to && quietAt < 0; ++i)
        if (!loud(i)) quietAt = i;
    EXPECT_EQ(-1, quietAt) << "sound missing " << (quietAt - from) * 1000.0 / kRate << " ms into the note";
    long loudAt = -1;
    for (long i = soundedEnd + allowance; i < silentTo && loudAt < 0; ++i)
        if (loud(i)) loudAt = i;
    EXPECT_EQ(-1, loudAt) << "sound in the silence after the note";

    std::vector<long> crossings;
    for (long i = from + 1; i < to; ++i)
        if ((s[static_cast<std::size_t>(i)] < 0) != (s[static_cast<std::size_t>(i - 1)] < 0)) crossings.push_back(i);
    double halfPeriod = kRate / (2 * expected.note.frequency);
    // A note too low to show a whole half wave in so short a time cannot be measured here;
    // the long C of octave 0 in the foreground tune measures the bottom of the range.
    if (crossings.size() < 2) return;
    long foreignAt = -1;
    for (std::size_t i = 1; i < crossings.size() && foreignAt < 0; ++i)
        if (std::abs(static_cast<double>(crossings[i] - crossings[i - 1]) - halfPeriod) > halfPeriod * 0.01 + 1)
            foreignAt = crossings[i - 1];
    EXPECT_EQ(-1, foreignAt) << "a half wave of another pitch " << (foreignAt - from) * 1000.0 / kRate
                             << " ms into the note";
    double measured = static_cast<double>(crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(expected.note.frequency, kRate / (2 * measured), expected.note.frequency * 0.01);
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
    double total = lengthOf(foreground);
    auto start = Clock::now();
    for (const Tune& tune : background) {
        ASSERT_TRUE(tune.background);
        player.play(tune);
        total += lengthOf(tune);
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

    std::vector<std::int16_t> samples = readWav(recording);
    int peak = 0;
    for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    ASSERT_GT(peak, 1000) << "nothing was recorded";
    int threshold = peak / 3;
    long soundStart = 0;
    while (soundStart < static_cast<long>(samples.size()) && std::abs(samples[static_cast<std::size_t>(soundStart)]) < threshold)
        ++soundStart;

    const long allowance = std::lround(0.002 * kRate);
    double at = 0;
    for (const ExpectedNote& e : expectedRecording()) {
        long begin = soundStart + std::lround(at * kRate);
        long soundedEnd = soundStart + std::lround((at + e.note.soundedSeconds) * kRate);
        long end = soundStart + std::lround((at + e.note.soundedSeconds + e.note.silentSeconds) * kRate);
        checkNote(samples, threshold, e, begin, soundedEnd, end, allowance);
        at += e.note.soundedSeconds + e.note.silentSeconds;
    }
    // Nothing after the last note.
    long end = soundStart + std::lround(at * kRate);
    for (long i = end + allowance; i < static_cast<long>(samples.size()); ++i)
        ASSERT_LT(std::abs(samples[static_cast<std::size_t>(i)]), threshold) << "sound after the end, sample " << i;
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
