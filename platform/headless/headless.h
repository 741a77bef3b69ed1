#pragma once
// The backend for tests: an in-memory page (the services' own), a key script with check
// steps between the keys, a virtual clock that waits cost no time on, and logs of the tunes
// played and of the shutdown. Programs run and errors reported are logged by the services
// themselves (platform/inspect.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace mapedit {

class HeadlessBackend : public Backend {
public:
    HeadlessBackend();

    // The script, consumed in order as the logic asks for keys: a key is handed over only
    // when the key queue is empty, and the steps before it run just then, so a check sees
    // the screen as the previous key left it.
    HeadlessBackend& key(const std::string& key);
    HeadlessBackend& keys(std::initializer_list<std::string> keys);
    HeadlessBackend& type(std::string_view text);  // one key for each character
    HeadlessBackend& check(std::function<void()> step);
    HeadlessBackend& idle(double seconds);  // no key for that much virtual time
    HeadlessBackend& closeWindow();         // from here on quitRequested() is true

    bool scriptDone() const { return script_.empty(); }
    void requestQuit() { quitRequested_ = true; }

    // When the script has run out and the logic has waited this long (virtual seconds) for
    // a key, the run is stuck: the handler runs (by default it prints the screen and aborts,
    // so a scripted test never hangs).
    void setIdleLimit(double seconds) { idleLimit_ = seconds; }
    void onScriptExhausted(std::function<void()> handler) { exhausted_ = std::move(handler); }

    const std::vector<Tune>& tunes() const { return tunes_; }
    bool shutdownCalled() const { return shutdown_; }

    void keysWanted() override;
    void sleep(double seconds) override;
    double now() override { return clock_; }
    bool quitRequested() override { return quitRequested_; }
    // A foreground tune waits on the virtual clock until it and every tune queued before it
    // have played, as the real player does.
    void playTune(const Tune& tune) override;
    void shutdown() override { shutdown_ = true; }

private:
    struct Step {
        enum Kind { Key, Check, Idle, Close } kind;
        std::string key;
        std::function<void()> check;
        double seconds = 0;
    };
    std::deque<Step> script_;
    double clock_ = 0;
    double audioEnd_ = 0;  // when the tunes played so far have all ended, on the clock
    double lastActivity_ = 0;
    double idleUntil_ = -1;
    double idleLimit_ = 600;
    std::function<void()> exhausted_;
    std::vector<Tune> tunes_;
    bool quitRequested_ = false;
    bool shutdown_ = false;
};

// Puts every service back to how the program starts (platform/inspect.h resetPlatform) and
// installs a fresh headless backend, which it returns.
HeadlessBackend& resetHeadlessPlatform();

// Row `row` (1-based) of the characters last printed, 80 characters.
std::string screenRowText(int row);
// The rows that hold text, each as "NN|text", for a message about a stuck or failed run.
std::string screenDump();
std::uint8_t pixelAt(int x, int y);
// Pixels of that colour index in the rectangle (corners inclusive, any order, clipped).
int countPixels(int colour, int x1, int y1, int x2, int y2);

}  // namespace mapedit
