#pragma once
// The backend of the real program: a freeglut window on the main thread showing the screen
// page, its key events feeding the key queue, tunes played through OpenAL, a real clock.
// The editor's logic runs on a thread of its own and meets the window only in the page, the
// key queue, the quit flag and a wake-up: when the logic starts to wait (for a key, a pause
// or a foreground tune) with the page changed, it wakes the window thread, which shows the
// page at once. Neither thread wakes while nothing happens.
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

struct _XDisplay;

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

    void keysWanted() override;
    void sleep(double seconds) override;
    void waitKeyOrTimeout(double seconds) override;
    double now() override;
    bool quitRequested() override;
    void playTune(const Tune& tune) override;
    void shutdown() override;

    // Main thread, in this order: the audio device (false when there is none: the program goes
    // on silent), the window, then the event loop, which returns once the window is gone.
    bool openAudio();
    void openWindow(const std::string& programPath, const std::string& title);
    void runEventLoop();

    // From the logic thread: waits until the page as it stands has been drawn, and returns
    // the window's pixels; an empty picture when the window has gone. For tests.
    WindowPicture captureWindow();

    // GLUT callbacks carry no user pointer; they reach the one open window through these.
    void onDisplay();
    void onReshape(int width, int height);
    void onClose();
    void onKey();  // after the key has been queued
    // Xlib's error handler reaches it the same way: true when the error only says that the
    // window is no more (another client destroyed it), which then ends the program as a close.
    bool onXError(unsigned long resource, int code);
    // Xlib's handler of a broken connection, on the window thread: ends the program as a close
    // does, and true then; the caller must never return into Xlib, which would exit at once.
    bool onConnectionLost();

private:
    // Logic side: wakes the window thread when the page has changed since the last call, so
    // that a page shows as soon as the logic waits after drawing it; returns the page's version.
    std::uint64_t showChangedPage();
    void wakeWindow();
    // Window side: takes the page if it changed and posts its redraw (true then); for a
    // capture draws, reads back and swaps at once.
    bool present(bool capture);
    // Window side: reads what the watching connection has heard, noting the window's end.
    void readWatchedEvents();

    PageRenderer renderer_;
    PageImage image_;
    std::uint64_t seenVersion_ = ~std::uint64_t{0};
    int windowWidth_ = kPageWidth, windowHeight_ = kPageHeight;
    std::thread::id windowThread_;
    bool windowOpen_ = true;  // window thread only; false once a close has destroyed it
    // Window thread only: the window's X id; a second X connection that hears of its
    // destruction, which freeglut's own drops; the window seen gone (destroyed by another
    // client), not yet handled as a close; the first of GLX's error numbers.
    unsigned long windowId_ = 0;
    _XDisplay* watchDisplay_ = nullptr;
    bool windowLost_ = false;
    int glxErrorBase_ = -1;
    std::atomic<std::uint64_t> signalledVersion_{~std::uint64_t{0}};
    // Logic thread only: the last poll found no key, and the page's version then.
    bool pollFoundNoKey_ = false;
    std::uint64_t foundNoKeyAt_ = 0;

    std::atomic<bool> quit_{false};
    std::atomic<bool> leaveWanted_{false};

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;  // a capture done, the window or the loop ended
    std::condition_variable woken_;    // a key queued or the window closed
    bool loopRunning_ = false;
    bool loopEnded_ = false;
    bool windowGone_ = false;
    bool captureWanted_ = false;
    std::uint64_t keysArrived_ = 0;  // keys the window has queued
    std::uint64_t keysAtPoll_ = 0;   // ... when the logic's last poll found none
    std::optional<WindowPicture> capture_;

    std::unique_ptr<OpenAlPlayer> player_;
    bool audioOpen_ = false;
    bool shutDown_ = false;
    int wakeFd_ = -1;  // an eventfd: the logic's "a page to show", a capture or a leave wanted
};

// The whole life of a window program: checks the display (one line on stderr and status 1
// without one), keeps the arguments and moves to the program's folder, installs a window
// backend, opens audio and the window, runs `logic` on its own thread and the window's events
// on this one. `logic` ends the program through quitProgram (called for it if it returns),
// so this returns only when the display is missing.
int runInWindow(int argc, char** argv, const std::string& title, std::function<void(WindowBackend&)> logic);

}  // namespace mapedit
