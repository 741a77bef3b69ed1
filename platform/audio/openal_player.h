#pragma once
// Tunes played as square waves through OpenAL Soft: one buffer per tune, all tunes queued on
// one source, so a tune starts when the one before it ends. Used from one thread only.
#include <memory>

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
    std::unique_ptr<Device> device_;
};

}  // namespace mapedit
