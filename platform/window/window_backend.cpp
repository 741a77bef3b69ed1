#include "platform/window/window_backend.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/audio/openal_player.h"
#include "platform/process.h"
#include "platform/raw_keys.h"

namespace mapedit {

namespace {

// Every key wait of the editor polls with pauses of a millisecond. Such a pause right after a
// poll that found no key, with nothing drawn since, is a wait for a key: it ends at the first
// key or close, and only then, so an idle editor wakes nothing. Any other pause lasts as asked
// (a loop may take a key and pause before acting on it). A key wait with a time limit says so
// through waitKeyOrTimeout.
constexpr double kPollPauseSeconds = 0.001;

// The key translation keeps its own copy of these bits, so that it builds without GLUT.
static_assert(glut_modifier::kShift == GLUT_ACTIVE_SHIFT && glut_modifier::kCtrl == GLUT_ACTIVE_CTRL &&
              glut_modifier::kAlt == GLUT_ACTIVE_ALT);

WindowBackend* openWindowBackend = nullptr;

void displayCallback() { openWindowBackend->onDisplay(); }
void reshapeCallback(int width, int height) { openWindowBackend->onReshape(width, height); }
void closeCallback() { openWindowBackend->onClose(); }
void keyCallback(unsigned char key, int, int) {
    pushGlutKey(key, glutGetModifiers());
    openWindowBackend->onKey();
}
void specialCallback(int key, int, int) {
    pushGlutSpecialKey(key, glutGetModifiers());
    openWindowBackend->onKey();
}

// X reports an error long after the call that caused it, and Xlib's own handler then ends the
// process with status 1. A window destroyed by another client causes such errors from a frame
// already on its way, and from glutExit's own XDestroyWindow: those the backend takes.
XErrorHandler xlibErrorHandler = nullptr;

// GLX's errors past its first number that say a drawable or window is not one (the protocol's
// GLXBadDrawable, GLXBadCurrentWindow, GLXBadCurrentDrawable and GLXBadWindow).
constexpr int kGlxBadDrawable = 2, kGlxBadCurrentWindow = 5, kGlxBadCurrentDrawable = 11, kGlxBadWindow = 12;

int errorCallback(Display* display, XErrorEvent* error) {
    if (openWindowBackend != nullptr && openWindowBackend->onXError(error->resourceid, error->error_code)) return 0;
    return xlibErrorHandler != nullptr ? xlibErrorHandler(display, error) : 0;
}

// A broken X connection (another client's XKillClient, the server ending) is no error to
// report: the window is gone, as after a close. Xlib's own handler prints and ends the process
// with status 1 from the thread that met it; and so does Xlib itself when a handler returns.
XIOErrorHandler xlibConnectionLostHandler = nullptr;

int connectionLostCallback(Display* display) {
    if (openWindowBackend != nullptr && openWindowBackend->onConnectionLost()) {
        // Parked for good: the logic thread ends the process through quitProgram at its next
        // wait, between two writes.
        for (;;) ::pause();
    }
    return xlibConnectionLostHandler != nullptr ? xlibConnectionLostHandler(display) : 0;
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

WindowBackend::WindowBackend()
    : player_(std::make_unique<OpenAlPlayer>()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WindowBackend::~WindowBackend() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void WindowBackend::keysWanted() {
    foundNoKeyAt_ = showChangedPage();
    pollFoundNoKey_ = true;
    // A key may still come before the poll looks again, and be taken by it: the wait that
    // follows must not wait for yet another.
    std::lock_guard guard(mutex_);
    keysAtPoll_ = keysArrived_;
}

void WindowBackend::sleep(double seconds) {
    if (seconds <= 0) return;
    const std::uint64_t version = showChangedPage();
    const bool waitingForKey = pollFoundNoKey_ && version == foundNoKeyAt_;
    pollFoundNoKey_ = false;
    if (seconds > kPollPauseSeconds || !waitingForKey) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    waitKeyOrTimeout(std::numeric_limits<double>::infinity());
}

void WindowBackend::waitKeyOrTimeout(double seconds) {
    showChangedPage();
    pollFoundNoKey_ = false;
    auto somethingToSee = [this] { return quit_.load() || keyQueued() || keysArrived_ != keysAtPoll_; };
    std::unique_lock lock(mutex_);
    // Beyond a day the wait is as good as endless, and the clock's arithmetic stays in range.
    if (!(seconds < 86400))
        woken_.wait(lock, somethingToSee);
    else if (seconds > 0)
        woken_.wait_for(lock, std::chrono::duration<double>(seconds), somethingToSee);
}

double WindowBackend::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WindowBackend::quitRequested() { return quit_.load(); }

void WindowBackend::playTune(const Tune& tune) {
    // A foreground tune holds the logic for its length: what it drew before shows meanwhile.
    if (!tune.background) showChangedPage();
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
    wakeWindow();
    std::unique_lock lock(mutex_);
    if (!loopRunning_) return;
    changed_.wait_for(lock, std::chrono::seconds(2), [this] { return loopEnded_; });
}

bool WindowBackend::openAudio() {
    audioOpen_ = player_->open();
    return audioOpen_;
}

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
    // freeglut makes the new window current, and leaves it so.
    Display* display = glXGetCurrentDisplay();
    windowId_ = glXGetCurrentDrawable();
    int glxEventBase = 0;
    if (!glXQueryExtension(display, &glxErrorBase_, &glxEventBase)) glxErrorBase_ = -1;
    xlibErrorHandler = XSetErrorHandler(errorCallback);
    // freeglut reads the DestroyNotify of a window that another client destroys (xdotool
    // windowclose, a window manager's kill) and does nothing with it: the program would live on
    // without a window. A connection of the backend's own, to the display glutInit opened
    // (both read DISPLAY), hears of it as well; if the window is already gone, its error says so.
    watchDisplay_ = XOpenDisplay(nullptr);
    if (watchDisplay_ != nullptr) {
        XSelectInput(watchDisplay_, windowId_, StructureNotifyMask);
        XSync(watchDisplay_, False);
    }
    // The renderer needs nothing past OpenGL 1.1, so a GLEW failure is no reason to stop.
    glewInit();
    renderer_.create();

    glutDisplayFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutCloseFunc(closeCallback);
    glutKeyboardFunc(keyCallback);
    glutSpecialFunc(specialCallback);
}

void WindowBackend::runEventLoop() {
    {
        std::lock_guard guard(mutex_);
        loopRunning_ = true;
    }
    // Only now that the logic runs, which is what ends the program once the window thread is
    // parked; a start that loses its display earlier ends as Xlib ends it.
    xlibConnectionLostHandler = XSetIOErrorHandler(connectionLostCallback);
    // freeglut's own loop sleeps on the X connection alone; this one also wakes when the logic
    // has a page to show, and otherwise sleeps for as long as nothing happens.
    Display* display = glXGetCurrentDisplay();
    pollfd watched[3] = {{wakeFd_, POLLIN, 0},
                         {display ? ConnectionNumber(display) : -1, POLLIN, 0},
                         {watchDisplay_ ? ConnectionNumber(watchDisplay_) : -1, POLLIN, 0}};
    bool pageWaiting = true;  // whatever the logic drew before the loop began
    for (;;) {
        glutMainLoopEvent();
        // A window destroyed by another client is closed for good: the same way out.
        if (windowLost_ && windowOpen_) onClose();
        // Any GLUT call without a window ends the process from inside freeglut, the logic cut
        // off wherever it stood: after a close nothing more is done here.
        if (!windowOpen_ || leaveWanted_.load()) break;
        if (pageWaiting) {
            pageWaiting = false;
            bool captureWanted;
            {
                std::lock_guard guard(mutex_);
                captureWanted = captureWanted_ && !capture_;
            }
            // A page shown posts its redraw: the next turn draws it before sleeping.
            if (present(captureWanted)) continue;
        }
        // Xlib may have read events off the connection already (while waiting for a reply):
        // the connection would not wake poll() for them. This also sends what was drawn.
        if (display && XPending(display) > 0) continue;
        readWatchedEvents();
        if (windowLost_) continue;
        // Without the X connection's descriptor, look at X every 10 ms as well.
        if (::poll(watched, 3, display ? -1 : 10) < 0 && errno != EINTR) break;
        if (watched[0].revents & POLLIN) {
            std::uint64_t signals = 0;
            if (::read(wakeFd_, &signals, sizeof signals) > 0) pageWaiting = true;
        }
    }
    glutExit();
    if (watchDisplay_ != nullptr) {
        XCloseDisplay(watchDisplay_);
        watchDisplay_ = nullptr;
    }
    std::lock_guard guard(mutex_);
    loopEnded_ = true;
    changed_.notify_all();
}

WindowPicture WindowBackend::captureWindow() {
    std::unique_lock lock(mutex_);
    captureWanted_ = true;
    capture_.reset();
    wakeWindow();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return capture_.has_value() || windowGone_ || loopEnded_; });
    captureWanted_ = false;
    if (!capture_) return {};
    WindowPicture picture = std::move(*capture_);
    capture_.reset();
    return picture;
}

std::uint64_t WindowBackend::showChangedPage() {
    ScreenPage& page = screenPage();
    std::uint64_t version;
    {
        std::lock_guard guard(page.lock);
        version = page.version;
    }
    if (signalledVersion_.exchange(version) != version) wakeWindow();
    return version;
}

void WindowBackend::wakeWindow() {
    const std::uint64_t one = 1;
    // A full counter (never reached) or a missing descriptor leaves the wake-up to the next one.
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) return;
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
    // Taking the lock orders this after a sleeper's look at the queue: it is either still
    // looking, or already waiting and woken here.
    std::lock_guard guard(mutex_);
    ++keysArrived_;
    woken_.notify_all();
}

void WindowBackend::onClose() {
    windowOpen_ = false;
    quit_ = true;
    std::lock_guard guard(mutex_);
    windowGone_ = true;
    changed_.notify_all();
    woken_.notify_all();
}

bool WindowBackend::onConnectionLost() {
    // Only the window thread speaks X. Were another thread ever to meet the broken connection,
    // parking it could leave no thread to end the program: Xlib's own exit is the lesser harm.
    if (std::this_thread::get_id() != windowThread_) return false;
    quit_ = true;
    std::lock_guard guard(mutex_);
    windowGone_ = true;
    // The loop never comes back to say that it has ended: shutdown must not wait for it.
    loopEnded_ = true;
    changed_.notify_all();
    woken_.notify_all();
    return true;
}

bool WindowBackend::onXError(unsigned long resource, int code) {
    if (resource != windowId_) return false;
    const int glx = glxErrorBase_ >= 0 ? code - glxErrorBase_ : -1;
    // Each says that the window named is not (or no longer) a window or a drawable.
    if (code != BadWindow && code != BadDrawable && glx != kGlxBadDrawable && glx != kGlxBadWindow &&
        glx != kGlxBadCurrentWindow && glx != kGlxBadCurrentDrawable)
        return false;
    windowLost_ = true;
    return true;
}

void WindowBackend::readWatchedEvents() {
    if (watchDisplay_ == nullptr) return;
    while (XPending(watchDisplay_) > 0) {
        XEvent event;
        XNextEvent(watchDisplay_, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == windowId_) windowLost_ = true;
    }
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
    return false;
}

int runInWindow(int argc, char** argv, const std::string& title, std::function<void(WindowBackend&)> logic) {
    const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "mapedit";
    const std::string programName = std::filesystem::path(programPath).filename().string();
    if (auto problem = displayProblem(programName)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    startPlatform(argc, argv);
    // Never destroyed: the logic thread ends the process through quitProgram while the window
    // thread may still be inside this object.
    auto* window = new WindowBackend;
    installBackend(*window);
    if (!window->openAudio()) std::fprintf(stderr, "%s: no sound device; running without sound\n", programName.c_str());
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
