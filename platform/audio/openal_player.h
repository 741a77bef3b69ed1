#pragma once
// Tunes played as square waves through OpenAL Soft: one buffer per tune, all tunes queued on
// one source, so a tune starts when the one before it ends.
#include <memory>
#include <mutex>

#include "platform/backend.h"

namespace mapedit {

class OpenAlPlayer {
public:
    OpenAlPlayer();
    ~OpenAlPlayer();
    OpenAlPlayer(const OpenAlPlayer&) = delete;
    OpenAlPlayer& operator=(const OpenAlPlayer&) = delete;

    // False when there is no usable device; play() then does nothing.
    bool open();
    // A background tune returns at once; a foreground one returns when it and every tune
    // queued before it have finished.
    void play(const Tune& tune);
    // Stops what plays and closes the device; a recording is complete only after this.
    void close();

private:
    struct Device;
    // close() may come from the window's thread while the logic thread waits out a tune.
    std::mutex mutex_;
    std::unique_ptr<Device> device_;
};

}  // namespace mapedit
