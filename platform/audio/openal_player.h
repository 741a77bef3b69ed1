#pragma once
// Tunes played as square waves through OpenAL Soft: one buffer per tune, all tunes queued on
// one source, so a tune starts when the one before it ends. Between tunes the device rests
// (its mixer stops), so an idle program costs nothing; it wakes before the next tune is queued.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/backend.h"

namespace mapedit {

class OpenAlPlayer {
public:
    OpenAlPlayer();
    ~OpenAlPlayer();
    OpenAlPlayer(const OpenAlPlayer&) = delete;
    OpenAlPlayer& operator=(const OpenAlPlayer&) = delete;

    // False when there is no usable device; play() then does nothing. OpenAL Soft's and ALSA's
    // own error messages are kept off the terminal.
    bool open();
    // A background tune returns at once; a foreground one returns when it and every tune
    // queued before it have finished, or sooner once `stopWaiting` says so (it is asked every
    // few milliseconds; the tune plays on). A closed window must not hold the program for
    // the rest of a long tune.
    void play(const Tune& tune, const std::function<bool()>& stopWaiting = {});
    // Stops what plays and closes the device; a recording is complete only after this.
    void close();

private:
    struct Device;
    // A thread of the player's own, asleep but for one look a second after each tune's end:
    // then the device rests.
    void restWhileQuiet();

    // The program calls play() and close() from its logic thread only; the lock, released
    // while a foreground tune is waited out, lets a close() from any other thread end that
    // wait safely all the same.
    std::mutex mutex_;
    std::unique_ptr<Device> device_;
    std::condition_variable restChanged_;  // a tune queued, or the player closing
    bool stopResting_ = false;
    std::thread rester_;
};

}  // namespace mapedit
