// Checks the recording that the window probe leaves in its "recording" run: the program's own
// path to the speaker (playTune and playAlertTone through the window backend, then quitProgram,
// whose shutdown closes the device) gives a complete WAV file holding the tunes' notes.
//   program_recording_check <recording.wav> [gtest options]
#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: program_recording_check <recording.wav> [gtest options]\n");
        return 2;
    }
    recordingPath = argv[1];
    return RUN_ALL_TESTS();
}
