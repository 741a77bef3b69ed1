#pragma once
// The backend of the real program: a freeglut window on the main thread showing the screen
// page, its key events feeding the key queue, tunes played through OpenAL, a real clock.
// The editor's logic runs on a thread of its own and meets the window only in the page, the
// key queue and the quit flag.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/window/page_renderer.h"

namespace mapedit {

class OpenAlPlayer;

// The window as read back from GL, top row first.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Why the program cannot open its window, as one line for stderr; nullopt when an X display
// can be opened. freeglut would otherwise end the process with a vaguer message of its own.
std::optional<std::string> displayProblem(const std::string& programName);

class WindowBackend final : public Backend {
public:
    WindowBackend();
    ~WindowBackend() override;

    void sleep(double seconds) override;
    double now() override;
    bool quitRequested() override;
    void playTune(const Tune& tune) override;
    void shutdown() override;

    // Main thread, in this order: the audio device (a missing one leaves the program silent),
    // the window, then the event loop, which returns once the window is gone.
    void openAudio();
    void openWindow(const std::string& programPath, const std::string& title);
    void runEventLoop();

    // From the logic thread: waits until the page as it stands has been drawn, and returns
    // the window's pixels; an empty picture when the window has gone. For tests.
    WindowPicture captureWindow();

    // GLUT callbacks carry no user pointer; they reach the one open window through these.
    void onDisplay();
    void onReshape(int width, int height);
    void onTimer(int chain);
    void onClose();
    void onKey();  // after the key has been queued

private:
    // Shows the page if it changed (and draws and reads back the window for a capture);
    // true when it had changed.
    bool present(bool capture);

    PageRenderer renderer_;
    PageImage image_;
    std::uint64_t seenVersion_ = ~std::uint64_t{0};
    int windowWidth_ = kPageWidth, windowHeight_ = kPageHeight;
    std::thread::id windowThread_;
    std::chrono::steady_clock::time_point lastActivity_;
    bool quietPace_ = false;
    int timerChain_ = 0;  // the one timer chain still alive; older ones stop at their next tick

    std::atomic<bool> quit_{false};
    std::atomic<bool> leaveWanted_{false};

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;  // a capture done, the window or the loop ended
    std::condition_variable woken_;    // a key queued or the window closed
    bool loopRunning_ = false;
    bool loopEnded_ = false;
    bool windowGone_ = false;
    bool captureWanted_ = false;
    std::optional<WindowPicture> capture_;

    std::unique_ptr<OpenAlPlayer> player_;
    bool audioOpen_ = false;
    bool shutDown_ = false;
};

// The whole life of a window program: checks the display (one line on stderr and status 1
// without one), keeps the arguments and moves to the program's folder, installs a window
// backend, opens audio and the window, runs `logic` on its own thread and the window's events
// on this one. `logic` ends the program through quitProgram (called for it if it returns),
// so this returns only when the display is missing.
int runInWindow(int argc, char** argv, const std::string& title, std::function<void(WindowBackend&)> logic);

}  // namespace mapedit
