#include "platform/backend.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace mapedit {

namespace {

// In force until a real backend is installed (a tool or a benchmark that only draws): real
// time, no window to close, silence.
class QuietBackend final : public Backend {
public:
    void sleep(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool quitRequested() override { return false; }
    void playTune(const Tune&) override {}
    void shutdown() override {}
};

QuietBackend quietBackend;
std::atomic<Backend*> installed{&quietBackend};

}  // namespace

void installBackend(Backend& backend) { installed.store(&backend); }

Backend& backend() { return *installed.load(); }

}  // namespace mapedit
