// key_latency: how long a key takes to reach the screen. Starts a window program on the
// current display, sends it keys the way an X client does (XSendEvent to its window) and reads
// the window's pixels back in a tight loop (XGetImage) until they change, printing minimum,
// median and maximum for a few series of keys:
//   keys in quick succession (50 ms after the last change), at a typing pace (0.3 s), and each
//   after some seconds of quiet,
// and the time from starting the program to its first picture. Run it under Xvfb, e.g. from
// build/bin:
//   xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" ../bench/key_latency ./mapedit DEMO.NES
// Options before the program: --keys N (per series, default 40), --quiet-keys N (default 12),
// --quiet SECONDS (default 3), --key KEYSYM (default Right: the map editor's cursor moves,
// wrapping, so every key changes the picture), --title TITLE (default mapedit).
// The measured time includes up to one read-back (through MIT-SHM where the server has it);
// its own length is printed as well.
// Exit status 1 when a key changed nothing within a second, or the program did not start.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Options {
    int keys = 40;
    int quietKeys = 12;
    double quietSeconds = 3;
    std::string key = "Right";
    std::string title = "mapedit";
    std::vector<char*> program;
};

bool parse(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--keys") options.keys = std::atoi(value);
        else if (name == "--quiet-keys") options.quietKeys = std::atoi(value);
        else if (name == "--quiet") options.quietSeconds = std::atof(value);
        else if (name == "--key") options.key = value;
        else if (name == "--title") options.title = value;
        else return false;
    }
    for (; i < argc; ++i) options.program.push_back(argv[i]);
    options.program.push_back(nullptr);
    return options.program.size() > 1 && options.keys > 0 && options.quietKeys >= 0;
}

// Xlib reports a window that vanished between listing and asking with an error event; the
// search simply goes on without it.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Window findWindow(Display* display, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], title);
    if (children) XFree(children);
    return found;
}

struct Picture {
    std::vector<char> bytes;
    bool operator==(const Picture&) const = default;
};

// Reads the window back, through shared memory where the server offers it: a read then costs
// the server one copy, not a megabyte written down the socket, so that the reading disturbs
// the server (which also has to take the program's frames) as little as it can.
class Grabber {
public:
    Grabber(Display* display, Window window, int width, int height)
        : display_(display), window_(window), width_(width), height_(height) {
        if (!XShmQueryExtension(display)) return;
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        image_ = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                 &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image_) return;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        // Marked for removal at once: it goes when both sides have let go of it.
        const bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_);
        XSync(display, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached) release();
    }
    // The server lets go of the segment when the connection closes.
    ~Grabber() { release(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    bool sharedMemory() const { return image_ != nullptr; }

    // Empty when the window cannot be read (not yet mapped, or partly off the screen).
    Picture grab() const {
        Picture picture;
        if (image_) {
            if (XShmGetImage(display_, window_, image_, 0, 0, AllPlanes))
                picture.bytes.assign(image_->data, image_->data + static_cast<std::ptrdiff_t>(image_->bytes_per_line) * image_->height);
            return picture;
        }
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                                  AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.bytes.assign(image->data, image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return picture;
    }

private:
    void release() {
        if (!image_) return;
        if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
        image_->data = nullptr;  // not the image's to free
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* display_;
    Window window_;
    int width_, height_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

bool anyLit(const Picture& picture) {
    return std::any_of(picture.bytes.begin(), picture.bytes.end(), [](char c) { return c != 0; });
}

void sendKey(Display* display, Window window, KeyCode code) {
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = code;
    event.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

struct Series {
    std::string name;
    double gapSeconds;
    int keys;
    std::vector<double> milliseconds;
    int unchanged = 0;
};

void report(const Series& series) {
    std::vector<double> times = series.milliseconds;
    std::sort(times.begin(), times.end());
    std::printf("%-28s", series.name.c_str());
    if (times.empty()) {
        std::printf(" no key changed the picture\n");
        return;
    }
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf(" min %5.1f  median %5.1f  max %5.1f ms  (%zu keys", times.front(), median, times.back(), n);
    if (series.unchanged) std::printf(", %d changed nothing within 1 s", series.unchanged);
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: key_latency [--keys N] [--quiet-keys N] [--quiet SECONDS] [--key KEYSYM] "
                             "[--title TITLE] <program> [arguments...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_latency: no display; run it under xvfb-run\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    const KeySym keysym = XStringToKeysym(options.key.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (!keycode) {
        std::fprintf(stderr, "key_latency: no key %s on this display\n", options.key.c_str());
        return 2;
    }

    const auto started = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, options.program[0], nullptr, nullptr, options.program.data(), environ) != 0) {
        std::fprintf(stderr, "key_latency: cannot start %s\n", options.program[0]);
        return 1;
    }
    auto childAlive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };
    auto giveUp = [&](const char* why) {
        std::fprintf(stderr, "key_latency: %s\n", why);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return 1;
    };

    Window window = 0;
    while (!window) {
        if (!childAlive() || millisecondsSince(started) > 10000) return giveUp("no window with that title within 10 s");
        window = findWindow(display, DefaultRootWindow(display), options.title);
        if (!window) pause(0.001);
    }
    // Without a window manager the window stands partly off the screen, where it cannot be read.
    XMoveWindow(display, window, 0, 0);
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const Grabber grabber(display, window, attributes.width, attributes.height);
    Picture shown;
    double firstPicture = -1;
    while (firstPicture < 0) {
        if (!childAlive() || millisecondsSince(started) > 10000) return giveUp("nothing drawn within 10 s");
        shown = grabber.grab();
        if (anyLit(shown)) firstPicture = millisecondsSince(started);
    }
    // Settled: the same picture for half a second.
    for (auto same = Clock::now(); millisecondsSince(same) < 500;) {
        pause(0.05);
        Picture now = grabber.grab();
        if (!(now == shown)) {
            shown = std::move(now);
            same = Clock::now();
        }
    }

    auto grabStart = Clock::now();
    for (int i = 0; i < 10; ++i) grabber.grab();
    const double grabMilliseconds = millisecondsSince(grabStart) / 10;

    std::vector<Series> all = {
        {"keys 50 ms apart", 0.05, options.keys, {}},
        {"keys 0.3 s apart", 0.3, options.keys, {}},
        {"each after " + std::to_string(static_cast<int>(options.quietSeconds)) + " s of quiet", options.quietSeconds,
         options.quietKeys, {}},
    };
    for (Series& series : all) {
        for (int k = 0; k < series.keys; ++k) {
            pause(series.gapSeconds);
            if (!childAlive()) return giveUp("the program ended during the measurement");
            const auto sent = Clock::now();
            sendKey(display, window, keycode);
            for (;;) {
                Picture now = grabber.grab();
                if (!(now == shown)) {
                    series.milliseconds.push_back(millisecondsSince(sent));
                    shown = std::move(now);
                    break;
                }
                if (millisecondsSince(sent) > 1000) {
                    ++series.unchanged;
                    break;
                }
            }
            // A key whose drawing reaches the window in more than one frame would be timed to
            // its first part: wait for the rest before the next key.
            pause(0.01);
            shown = grabber.grab();
        }
    }

    std::printf("start to first picture       %.0f ms\n", firstPicture);
    std::printf("one read-back of the window  %.2f ms (%dx%d%s)\n", grabMilliseconds, attributes.width, attributes.height,
                grabber.sharedMemory() ? ", shared memory" : "");
    int unchanged = 0;
    for (const Series& series : all) {
        report(series);
        unchanged += series.unchanged;
    }

    sendKey(display, window, XKeysymToKeycode(display, XStringToKeysym("Escape")));
    for (int i = 0; i < 100 && childAlive(); ++i) pause(0.05);
    if (childAlive()) return giveUp("the program did not end on Esc");
    XCloseDisplay(display);
    return unchanged ? 1 : 0;
}
