// Checks the recordings of whole programs' runs in tests/window:
//   program_recording_check <recording.wav> [probe] [gtest options]
//       the window probe's "recording" run: the program's own path to the speaker (playTune
//       and playAlertTone through the window backend, then quitProgram, whose shutdown closes
//       the device) gives a complete WAV file holding the tunes' notes
//   program_recording_check <recording.wav> warp-tune [gtest options]
//       the editor's warp followed with W: a complete file holding the warp tune, each note's
//       pitch measured by zero crossings
//   program_recording_check <recording.wav> sound-ended
//       no test: status 0 once the recording, as far as the writer has got, holds sound and
//       then a quarter second of silence
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/audio/wav_measure.h"

namespace {

using namespace mapedit;
using wav::pitch;

std::string recordingPath;

TEST(ProgramRecording, IsCompleteAndHoldsTheTunesNotes) {
    wav::Recording recording = wav::readWav(recordingPath);
    EXPECT_TRUE(recording.complete) << "the device was not closed on the way out: " << recording.sizes;
    constexpr double kFastest = 240.0 / 255 / 64;  // a 1/64 note at tempo 255
    // errorTune, the alert tone, then "MF T120 MN L8 O4 C O2 G": eighth notes of a quarter
    // second at tempo 120, seven eighths of each sounded.
    const std::vector<wav::ExpectedNote> notes = {
        {"errorTune E3", {pitch(3, 4), kFastest, 0}},
        {"errorTune C3", {pitch(3, 0), kFastest, 0}},
        {"alert tone", {800, 0.25, 0}},
        {"foreground C4", {pitch(4, 0), 0.21875, 0.03125}},
        {"foreground G2", {pitch(2, 7), 0.21875, 0.03125}},
    };
    wav::checkNotes(recording.samples, notes, 0.002);
}

// The warp tune, "t255 ml MB l64 o1", two rising chromatic octaves, "ccc", then G E D C falling
// through octaves 2 and 1, and G C in octave 0: 1/64 notes at tempo 255, legato, so the notes
// follow each other without a gap. Octave 3 begins at middle C (A of octave 3 is 440 Hz); the
// frequencies are those of equal temperament.
struct HandNote {
    const char* name;
    double hertz;
};
constexpr HandNote kWarpTune[] = {
    {"C1", 65.41},   {"C#1", 69.30},  {"D1", 73.42},   {"D#1", 77.78},  {"E1", 82.41},   {"F1", 87.31},
    {"F#1", 92.50},  {"G1", 98.00},   {"G#1", 103.83}, {"A1", 110.00},  {"A#1", 116.54}, {"B1", 123.47},
    {"C2", 130.81},  {"C#2", 138.59}, {"D2", 146.83},  {"D#2", 155.56}, {"E2", 164.81},  {"F2", 174.61},
    {"F#2", 185.00}, {"G2", 196.00},  {"G#2", 207.65}, {"A2", 220.00},  {"A#2", 233.08}, {"B2", 246.94},
    {"C3", 261.63},  {"C3", 261.63},  {"C3", 261.63},
    {"G2", 196.00},  {"E2", 164.81},  {"D2", 146.83},  {"C2", 130.81},
    {"G1", 98.00},   {"E1", 82.41},   {"D1", 73.42},   {"C1", 65.41},
    {"G0", 49.00},   {"C0", 32.70},
};

TEST(WarpRecording, HoldsTheWarpTuneNoteByNote) {
    wav::Recording recording = wav::readWav(recordingPath);
    EXPECT_TRUE(recording.complete) << "the device was not closed on the way out: " << recording.sizes;
    const std::vector<std::int16_t>& s = recording.samples;
    auto loud = [&](long i) { return std::abs(s[static_cast<std::size_t>(i)]) >= 1000; };
    long soundStart = 0, soundEnd = static_cast<long>(s.size());
    while (soundStart < soundEnd && !loud(soundStart)) ++soundStart;
    while (soundEnd > soundStart && !loud(soundEnd - 1)) --soundEnd;
    ASSERT_LT(soundStart, soundEnd) << "nothing was recorded";

    constexpr double kNoteSeconds = 240.0 / 255 / 64;
    const long count = static_cast<long>(std::size(kWarpTune));
    auto noteStart = [&](long k) { return soundStart + std::lround(static_cast<double>(k) * kNoteSeconds * wav::kRate); };
    // A note too many or too few, or another tune beside this one, shows in the length.
    ASSERT_NEAR(static_cast<double>(noteStart(count)), static_cast<double>(soundEnd), 0.002 * wav::kRate)
        << "sounded for " << static_cast<double>(soundEnd - soundStart) / wav::kRate << " s, not the "
        << static_cast<double>(count) * kNoteSeconds << " s of " << count << " notes";

    for (long k = 0; k < count; ++k) {
        const HandNote& note = kWarpTune[k];
        SCOPED_TRACE("note " + std::to_string(k + 1) + ", " + note.name);
        const long begin = noteStart(k), end = std::min(noteStart(k + 1), soundEnd);
        long quietAt = -1, crossings = 0, lastCrossing = begin;
        for (long i = begin; i < end; ++i) {
            if (!loud(i) && quietAt < 0) quietAt = i;
            // The note's own wave starts on its first sample, high; a crossing into that sample
            // belongs to the note before.
            if (i > begin && (s[static_cast<std::size_t>(i)] < 0) != (s[static_cast<std::size_t>(i - 1)] < 0)) {
                ++crossings;
                lastCrossing = i;
            }
        }
        EXPECT_EQ(-1, quietAt) << "a gap " << (quietAt - begin) * 1000.0 / wav::kRate << " ms into the note";
        if (crossings == 0) {
            // One half wave the whole note long: a pitch no higher than one whose half wave
            // just fits.
            EXPECT_LE(note.hertz, wav::kRate / (2.0 * static_cast<double>(end - begin))) << "no crossing in the note";
            continue;
        }
        // Each crossing falls a whole number of half waves after the note's start.
        const double measured = wav::kRate * static_cast<double>(crossings) / (2.0 * static_cast<double>(lastCrossing - begin));
        EXPECT_NEAR(note.hertz, measured, note.hertz * 0.01);
    }
}

// The wave writer writes as it goes and leaves the data's size open until it is closed.
bool soundHasEnded(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 12;
    while (at + 8 <= bytes.size() && std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4) != "data")
        at += 8 + (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | static_cast<std::size_t>(bytes[at + 7]) << 24);
    long lastLoud = -1, samples = 0;
    for (std::size_t i = at + 8; i + 1 < bytes.size(); i += 2, ++samples)
        if (std::abs(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)) >= 1000) lastLoud = samples;
    return lastLoud >= 0 && samples - lastLoud > wav::kRate / 4;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string mode = argc == 3 ? argv[2] : "probe";
    if ((argc != 2 && argc != 3) || (mode != "probe" && mode != "warp-tune" && mode != "sound-ended")) {
        std::fprintf(stderr, "usage: program_recording_check <recording.wav> [probe | warp-tune | sound-ended] [gtest options]\n");
        return 2;
    }
    recordingPath = argv[1];
    if (mode == "sound-ended") return soundHasEnded(recordingPath) ? 0 : 1;
    ::testing::GTEST_FLAG(filter) = mode == "probe" ? "ProgramRecording.*" : "WarpRecording.*";
    return RUN_ALL_TESTS();
}
