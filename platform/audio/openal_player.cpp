#include "platform/audio/openal_player.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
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
// How long the device stays awake after the last tune should have ended: long enough for the
// sound mixed ahead into the device's buffer to be heard (pausing drops it), and for a run of
// beeps not to pause and wake it for each one. A device awake costs a mixer thread's work.
constexpr auto kRestAfter = std::chrono::seconds(1);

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

// Library noise on the terminal at start, when there is no sound card: OpenAL Soft's own
// log (errors only, by default) and ALSA's error messages. The program says in one line of
// its own that it runs without sound. OpenAL Soft reads its log level once, at its first
// call; a level the user set is kept. ALSA's messages go through a handler that the program
// may replace; ALSA is loaded anyway with OpenAL Soft, and where it is missing there is
// nothing to quiet.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW)) {
        using SetHandler = int (*)(AlsaErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
    }
}

ALCdevice* openDeviceQuietly() {
    // The first open in the process comes before any other thread runs (the window's, the
    // logic's), so the environment can change for it safely; later opens find OpenAL Soft
    // configured.
    static std::once_flag configured;
    ALCdevice* device = nullptr;
    bool opened = false;
    std::call_once(configured, [&] {
        quietenAlsa();
        const bool levelGiven = std::getenv("ALSOFT_LOGLEVEL") != nullptr;
        if (!levelGiven) setenv("ALSOFT_LOGLEVEL", "0", 0);
        device = alcOpenDevice(nullptr);
        // Programs started from the editor (the emulator) get the environment as the user had it.
        if (!levelGiven) unsetenv("ALSOFT_LOGLEVEL");
        opened = true;
    });
    return opened ? device : alcOpenDevice(nullptr);
}

}  // namespace

struct OpenAlPlayer::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::deque<ALuint> queued;  // our buffers on the source, oldest first
    Clock::time_point queueEnd;  // when the last queued tune should have finished
    // The device rests between tunes: paused through ALC_SOFT_pause_device where OpenAL has
    // it, else closed (device, context and source gone) and opened again for the next tune.
    LPALCDEVICEPAUSESOFT pause = nullptr;
    LPALCDEVICERESUMESOFT resume = nullptr;
    bool resting = false;

    // Device, context and source; false (and nothing left open) when any of them fails.
    bool connect() {
        device = openDeviceQuietly();
        if (!device) return false;
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            device = nullptr;
            context = nullptr;
            return false;
        }
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            disconnect();
            return false;
        }
        // Heard as it is, wherever the listener stands.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
        if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device") && !resumesOverItsStart()) {
            pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
            resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        }
        return true;
    }

    void disconnect() {
        if (source) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        for (ALuint buffer : queued) alDeleteBuffers(1, &buffer);
        queued.clear();
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        source = 0;
        context = nullptr;
        device = nullptr;
    }

    bool canPause() const { return pause && resume; }

    // OpenAL Soft's wave writer before 1.20 (a recording in place of a sound card) writes what
    // follows a resume where its pause left the file: over the file's header and first
    // samples. Closed and opened again it starts a fresh, whole file instead.
    bool resumesOverItsStart() const {
        // The device's own name; ALC_DEVICE_SPECIFIER gives only "OpenAL Soft" here.
        const char* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
        const char* version = alGetString(AL_VERSION);  // "1.1 ALSOFT 1.19.1"
        if (!name || std::string_view(name) != "Wave File Writer" || !version) return false;
        const char* release = std::strstr(version, "ALSOFT ");
        int major = 0, minor = 0;
        if (!release || std::sscanf(release, "ALSOFT %d.%d", &major, &minor) != 2) return false;
        return major == 1 && minor < 20;
    }

    void rest() {
        if (resting) return;
        if (canPause())
            pause(device);
        else
            disconnect();
        resting = true;
    }

    // False when a closed device cannot be opened again: the tune is then not heard.
    bool wake() {
        if (!resting) return true;
        if (canPause())
            resume(device);
        else if (!connect())
            return false;
        resting = false;
        return true;
    }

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
    auto device = std::make_unique<Device>();
    if (!device->connect()) return false;
    device->queueEnd = Clock::now();
    // Nothing plays yet.
    device->rest();
    device_ = std::move(device);
    stopResting_ = false;
    rester_ = std::thread([this] { restWhileQuiet(); });
    return true;
}

void OpenAlPlayer::restWhileQuiet() {
    std::unique_lock lock(mutex_);
    while (!stopResting_) {
        if (!device_ || device_->resting) {
            restChanged_.wait(lock);
            continue;
        }
        const auto due = device_->queueEnd + kRestAfter;
        if (Clock::now() < due) {
            restChanged_.wait_until(lock, due);
            continue;
        }
        // A device running behind the clock: look again once it may have caught up.
        if (device_->playing()) {
            device_->queueEnd = Clock::now();
            continue;
        }
        device_->reclaimPlayed();
        device_->rest();
    }
}

void OpenAlPlayer::play(const Tune& tune, const std::function<bool()>& stopWaiting) {
    std::unique_lock lock(mutex_);
    if (!device_) return;
    Device& d = *device_;
    std::vector<short> samples = synthesize(tune);
    if (samples.empty()) return;
    // Awake before the tune is queued: the device mixes from the tune's first sample on.
    if (!d.wake()) return;
    // The resting thread looks at the queue's end once this call lets go of the lock.
    restChanged_.notify_one();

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
    std::unique_lock lock(mutex_);
    if (!device_) return;
    stopResting_ = true;
    restChanged_.notify_one();
    std::thread rester = std::move(rester_);
    lock.unlock();
    if (rester.joinable()) rester.join();
    lock.lock();
    if (!device_) return;
    // Closing completes a recording, resting or not.
    device_->disconnect();
    device_.reset();
}

}  // namespace mapedit
