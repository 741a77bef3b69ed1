#include "platform/audio/openal_player.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>
#include <vector>

namespace mapedit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;
constexpr double kAmplitude = 6000;  // about a fifth of full scale: a beep, not a blast
// Bounds one buffer well inside what OpenAL takes, whatever durations a tune claims.
constexpr double kLongestTuneSeconds = 300;
// How long past its expected end a foreground tune is waited for before the player gives up
// on a device that has stopped moving.
constexpr auto kStallAllowance = std::chrono::seconds(2);

double usableSeconds(double seconds) {
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestTuneSeconds) : 0.0;
}

// Each note starts its wave afresh at the rising edge; note boundaries are rounded from the
// running time so that rounding never adds up over a long tune.
std::vector<short> synthesize(const Tune& tune) {
    std::vector<short> samples;
    double elapsed = 0;
    for (const Note& note : tune.notes) {
        double sounded = usableSeconds(note.soundedSeconds);
        double total = sounded + usableSeconds(note.silentSeconds);
        if (elapsed + total > kLongestTuneSeconds) break;
        auto soundedEnd = static_cast<std::size_t>(std::lround((elapsed + sounded) * kSampleRate));
        auto noteEnd = static_cast<std::size_t>(std::lround((elapsed + total) * kSampleRate));
        std::size_t start = samples.size();
        samples.resize(std::max(noteEnd, start), 0);
        double cyclesPerSample = note.frequency / kSampleRate;
        if (std::isfinite(cyclesPerSample) && cyclesPerSample > 0) {
            for (std::size_t i = start; i < soundedEnd && i < samples.size(); ++i) {
                double cycles = static_cast<double>(i - start) * cyclesPerSample;
                double phase = cycles - std::floor(cycles);
                samples[i] = static_cast<short>(phase < 0.5 ? kAmplitude : -kAmplitude);
            }
        }
        elapsed += total;
    }
    return samples;
}

}  // namespace

struct OpenAlPlayer::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::deque<ALuint> queued;  // our buffers on the source, oldest first
    Clock::time_point queueEnd;  // when the last queued tune should have finished

    // Frees the buffers the source has finished with; on a stopped source that is all of them.
    void reclaimPlayed() {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !queued.empty(); --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            auto it = std::find(queued.begin(), queued.end(), buffer);
            if (it == queued.end()) break;
            queued.erase(it);
            alDeleteBuffers(1, &buffer);
        }
    }

    bool playing() {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
};

OpenAlPlayer::OpenAlPlayer() = default;

OpenAlPlayer::~OpenAlPlayer() { close(); }

bool OpenAlPlayer::open() {
    std::lock_guard guard(mutex_);
    if (device_) return true;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // Heard as it is, wherever the listener stands.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    device_ = std::make_unique<Device>();
    device_->device = device;
    device_->context = context;
    device_->source = source;
    device_->queueEnd = Clock::now();
    return true;
}

void OpenAlPlayer::play(const Tune& tune, const std::function<bool()>& stopWaiting) {
    std::unique_lock lock(mutex_);
    if (!device_) return;
    Device& d = *device_;
    std::vector<short> samples = synthesize(tune);
    if (samples.empty()) return;

    d.reclaimPlayed();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return;
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(short)),
                 kSampleRate);
    alSourceQueueBuffers(d.source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return;
    }
    d.queued.push_back(buffer);

    auto now = Clock::now();
    auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples.size()) / kSampleRate));
    if (d.playing()) {
        d.queueEnd = std::max(d.queueEnd, now) + length;
    } else {
        if (d.queued.size() > 1) {
            // The source ran dry between reclaiming and queueing: everything ahead of this
            // tune has played, and playing the source again would repeat it.
            alSourceStop(d.source);
            alSourcei(d.source, AL_BUFFER, 0);
            for (ALuint old : d.queued)
                if (old != buffer) alDeleteBuffers(1, &old);
            d.queued.assign(1, buffer);
            alSourceQueueBuffers(d.source, 1, &buffer);
        }
        alSourcePlay(d.source);
        d.queueEnd = now + length;
    }

    if (tune.background) return;
    auto giveUp = d.queueEnd + kStallAllowance;
    for (;;) {
        if (!device_ || !device_->playing() || Clock::now() >= giveUp) return;
        lock.unlock();
        if (stopWaiting && stopWaiting()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
}

void OpenAlPlayer::close() {
    std::lock_guard guard(mutex_);
    if (!device_) return;
    Device& d = *device_;
    alSourceStop(d.source);
    alSourcei(d.source, AL_BUFFER, 0);
    alDeleteSources(1, &d.source);
    for (ALuint buffer : d.queued) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    device_.reset();
}

}  // namespace mapedit
