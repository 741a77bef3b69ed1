#include "platform/window/window_backend.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/audio/openal_player.h"
#include "platform/process.h"
#include "platform/raw_keys.h"

namespace mapedit {

namespace {

// How often the window looks at the page: every 20 ms while keys come or the page changes, so
// a change shows within a few hundredths of a second; after two quiet seconds every 200 ms.
// The page changes almost only in answer to keys, and a key brings the fast pace back at
// once; the slow pace is for changes nobody asked for (the editor taking up its work again
// after the emulator ends). Each wake-up of an idle program costs CPU time, on a virtual
// machine a lot of it.
constexpr unsigned kFrameMilliseconds = 20;
constexpr unsigned kQuietFrameMilliseconds = 200;
constexpr auto kQuietAfter = std::chrono::seconds(2);

// Every key wait of the editor polls with pauses of a millisecond. A thousand wake-ups a
// second cost several percent of a core, so a pause that short ends at the first key or
// close instead, and otherwise after at most 50 ms: a key is seen sooner than before, and a
// timed key wait (the D key's second) ends at most that much late.
constexpr double kPollPauseSeconds = 0.001;
constexpr auto kLongestPollPause = std::chrono::milliseconds(50);

// The key translation keeps its own copy of these bits, so that it builds without GLUT.
static_assert(glut_modifier::kShift == GLUT_ACTIVE_SHIFT && glut_modifier::kCtrl == GLUT_ACTIVE_CTRL &&
              glut_modifier::kAlt == GLUT_ACTIVE_ALT);

WindowBackend* openWindowBackend = nullptr;

void displayCallback() { openWindowBackend->onDisplay(); }
void reshapeCallback(int width, int height) { openWindowBackend->onReshape(width, height); }
void timerCallback(int chain) { openWindowBackend->onTimer(chain); }
void closeCallback() { openWindowBackend->onClose(); }
void keyCallback(unsigned char key, int, int) {
    pushGlutKey(key, glutGetModifiers());
    openWindowBackend->onKey();
}
void specialCallback(int key, int, int) {
    pushGlutSpecialKey(key, glutGetModifiers());
    openWindowBackend->onKey();
}

}  // namespace

std::optional<std::string> displayProblem(const std::string& programName) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return programName + ": no display found (DISPLAY is not set); the editor needs a graphical session";
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return programName + ": cannot open display \"" + name + "\"; the editor needs a graphical session";
    XCloseDisplay(display);
    return std::nullopt;
}

WindowBackend::WindowBackend() : player_(std::make_unique<OpenAlPlayer>()) {}

WindowBackend::~WindowBackend() = default;

void WindowBackend::sleep(double seconds) {
    if (seconds <= 0) return;
    auto somethingToSee = [this] { return quit_.load() || keyQueued(); };
    std::unique_lock lock(mutex_);
    // A pause with a key already waiting is not a wait for one: it lasts as asked.
    if (seconds > kPollPauseSeconds || somethingToSee()) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    woken_.wait_for(lock, kLongestPollPause, somethingToSee);
}

double WindowBackend::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WindowBackend::quitRequested() { return quit_.load(); }

void WindowBackend::playTune(const Tune& tune) {
    // Without a device the program goes on silently, and at once: waiting out a foreground
    // tune nobody hears would only make the editor feel stuck. A window closed during a
    // foreground tune ends the wait, so the logic reaches its next wait and quits.
    if (audioOpen_) player_->play(tune, [this] { return quit_.load(); });
}

void WindowBackend::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (audioOpen_) {
        player_->close();
        audioOpen_ = false;
    }
    // The process ends right after this returns; let the window thread get out of GL first,
    // so the exit does not pull the driver away under a frame being drawn.
    if (std::this_thread::get_id() == windowThread_) return;
    leaveWanted_ = true;
    std::unique_lock lock(mutex_);
    if (!loopRunning_) return;
    changed_.wait_for(lock, std::chrono::seconds(2), [this] { return loopEnded_; });
}

void WindowBackend::openAudio() { audioOpen_ = player_->open(); }

void WindowBackend::openWindow(const std::string& programPath, const std::string& title) {
    openWindowBackend = this;
    windowThread_ = std::this_thread::get_id();
    // glutInit sees the program's name only: the command line is the image's name, and none
    // of it may be taken as an X option.
    std::string path = programPath;
    char* glutArguments[] = {path.data(), nullptr};
    int glutArgumentCount = 1;
    glutInit(&glutArgumentCount, glutArguments);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(kPageWidth, kPageHeight);
    // Closing the window must not end the process from inside freeglut while the logic may be
    // halfway through writing the image; the loop returns and the logic quits at its next wait.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutCreateWindow(title.c_str());
    // The renderer needs nothing past OpenGL 1.1, so a GLEW failure is no reason to stop.
    glewInit();
    renderer_.create();

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutCloseFunc(closeCallback);
    glutKeyboardFunc(keyCallback);
    glutSpecialFunc(specialCallback);
    lastActivity_ = std::chrono::steady_clock::now();
    glutTimerFunc(kFrameMilliseconds, timerCallback, timerChain_);
}

void WindowBackend::runEventLoop() {
    {
        std::lock_guard guard(mutex_);
        loopRunning_ = true;
    }
    glutMainLoop();
    std::lock_guard guard(mutex_);
    loopEnded_ = true;
    changed_.notify_all();
}

WindowPicture WindowBackend::captureWindow() {
    std::unique_lock lock(mutex_);
    captureWanted_ = true;
    capture_.reset();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return capture_.has_value() || windowGone_ || loopEnded_; });
    captureWanted_ = false;
    if (!capture_) return {};
    WindowPicture picture = std::move(*capture_);
    capture_.reset();
    return picture;
}

void WindowBackend::onDisplay() {
    renderer_.draw(windowWidth_, windowHeight_);
    glutSwapBuffers();
}

void WindowBackend::onReshape(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
    glutPostRedisplay();
}

void WindowBackend::onKey() {
    lastActivity_ = std::chrono::steady_clock::now();
    if (quietPace_) {
        // A timer cannot be taken back; the slow one still pending ends when it sees that
        // its chain is no longer the current one.
        quietPace_ = false;
        glutTimerFunc(kFrameMilliseconds, timerCallback, ++timerChain_);
    }
    // Taking the lock orders this after a sleeper's look at the queue: it is either still
    // looking, or already waiting and woken here.
    std::lock_guard guard(mutex_);
    woken_.notify_all();
}

void WindowBackend::onClose() {
    quit_ = true;
    std::lock_guard guard(mutex_);
    windowGone_ = true;
    changed_.notify_all();
    woken_.notify_all();
}

void WindowBackend::onTimer(int chain) {
    // A close destroys the window in the same turn of freeglut's loop that may still run a
    // timer due then; any drawing call without a window ends the process from inside freeglut
    // (status 1, the logic cut off wherever it stood). The loop ends by itself once the window
    // is gone.
    if (chain != timerChain_ || quit_.load()) return;
    if (leaveWanted_) {
        glutLeaveMainLoop();
        return;
    }
    bool captureWanted;
    {
        std::lock_guard guard(mutex_);
        captureWanted = captureWanted_ && !capture_;
    }
    const auto now = std::chrono::steady_clock::now();
    if (present(captureWanted)) lastActivity_ = now;
    quietPace_ = now - lastActivity_ > kQuietAfter;
    glutTimerFunc(quietPace_ ? kQuietFrameMilliseconds : kFrameMilliseconds, timerCallback, timerChain_);
}

bool WindowBackend::present(bool capture) {
    const bool changed = takePageImage(screenPage(), seenVersion_, image_);
    if (changed) renderer_.upload(image_);
    if (!capture) {
        if (changed) glutPostRedisplay();
        return changed;
    }
    renderer_.draw(windowWidth_, windowHeight_);
    glFinish();
    WindowPicture picture{windowWidth_, windowHeight_, renderer_.readBack(windowWidth_, windowHeight_)};
    glutSwapBuffers();
    std::lock_guard guard(mutex_);
    capture_ = std::move(picture);
    changed_.notify_all();
    return changed;
}

int runInWindow(int argc, char** argv, const std::string& title, std::function<void(WindowBackend&)> logic) {
    const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "mapedit";
    if (auto problem = displayProblem(std::filesystem::path(programPath).filename().string())) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    startPlatform(argc, argv);
    // Never destroyed: the logic thread ends the process through quitProgram while the window
    // thread may still be inside this object.
    auto* window = new WindowBackend;
    installBackend(*window);
    window->openAudio();
    window->openWindow(programPath, title);
    std::thread logicThread([window, logic = std::move(logic)] {
        logic(*window);
        quitProgram();
    });
    window->runEventLoop();
    logicThread.join();
    return 0;
}

}  // namespace mapedit
