#pragma once
// Reading a recording of OpenAL Soft's wave writer and measuring its notes from the samples:
// pitch by zero crossings, lengths from where the sound starts. Shared by the tests that
// record through the player directly and through the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace mapedit::wav {

constexpr int kRate = 44100;
constexpr double kMiddleC = 261.6256;  // C of octave 3

// Frequency of a note named by octave and semitones above its C.
inline double pitch(int octave, int semitone) {
    return kMiddleC * std::pow(2.0, ((octave - 3) * 12 + semitone) / 12.0);
}

struct Recording {
    std::vector<std::int16_t> samples;
    // Whether the sizes in the header agree with the file: a writer that was never closed
    // leaves them open, and a player whose device is not closed on the way out leaves a file
    // that other programs may read short or not at all.
    bool complete = false;
    std::string sizes;  // the sizes as declared and as found, for a failure message
};

// A mono 16-bit PCM WAV file at 44100 Hz.
inline Recording readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto word = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    Recording recording;
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") {
        ADD_FAILURE() << path << " is no WAV file";
        return recording;
    }
    const std::size_t riffSize = dword(4);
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
            // The writer puts the data last; an open size takes what is there.
            std::size_t end = size == 0 || body + size > bytes.size() ? bytes.size() : body + size;
            for (std::size_t i = body; i + 1 < end; i += 2)
                recording.samples.push_back(static_cast<std::int16_t>(word(i)));
            recording.complete = riffSize == bytes.size() - 8 && size > 0 && body + size == bytes.size();
            recording.sizes = "RIFF size " + std::to_string(riffSize) + ", data size " + std::to_string(size) +
                              ", file of " + std::to_string(bytes.size()) + " bytes with the data from byte " +
                              std::to_string(body);
            break;
        }
        at = body + size + (size & 1);
    }
    EXPECT_TRUE(formatSeen);
    return recording;
}

struct ExpectedNote {
    std::string name;
    Note note;
};

// Checks one note of the recording: sounded from `begin` to `soundedEnd`, silent from there to
// `end`, each boundary allowed to be off by `allowance` samples.
inline void checkNote(const std::vector<std::int16_t>& s, int threshold, const ExpectedNote& expected, long begin,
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
    // a long low note elsewhere in the recording has to measure the bottom of the range.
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

// The recording holds exactly these notes, one after the other from where the sound starts,
// and nothing after them; each boundary may be off by `allowanceSeconds`.
inline void checkNotes(const std::vector<std::int16_t>& samples, const std::vector<ExpectedNote>& expected,
                       double allowanceSeconds) {
    int peak = 0;
    for (std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    ASSERT_GT(peak, 1000) << "nothing was recorded";
    int threshold = peak / 3;
    long soundStart = 0;
    while (soundStart < static_cast<long>(samples.size()) && std::abs(samples[static_cast<std::size_t>(soundStart)]) < threshold)
        ++soundStart;

    const long allowance = std::lround(allowanceSeconds * kRate);
    double at = 0;
    for (const ExpectedNote& e : expected) {
        long begin = soundStart + std::lround(at * kRate);
        long soundedEnd = soundStart + std::lround((at + e.note.soundedSeconds) * kRate);
        long end = soundStart + std::lround((at + e.note.soundedSeconds + e.note.silentSeconds) * kRate);
        checkNote(samples, threshold, e, begin, soundedEnd, end, allowance);
        at += e.note.soundedSeconds + e.note.silentSeconds;
    }
    long end = soundStart + std::lround(at * kRate);
    for (long i = end + allowance; i < static_cast<long>(samples.size()); ++i)
        ASSERT_LT(std::abs(samples[static_cast<std::size_t>(i)]), threshold) << "sound after the end, sample " << i;
}

}  // namespace mapedit::wav
