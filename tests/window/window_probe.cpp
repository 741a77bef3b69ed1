// A window program whose logic draws known pictures, checks that the window shows exactly the
// page, then echoes every key it gets until Esc. The driver script sends the keys and reads
// the lines this prints:
//   check <name> ok | check <name> FAILED: <why>
//   ready            (drawn and checked; keys are wanted now)
//   key 0+H | key <decimal byte>
//   quit through quitProgram
// Started with an argument it plays tunes through the sound service instead:
//   long-tune   prints "playing", then plays a foreground tune of 32 seconds and waits for a
//               key; closing the window meanwhile must end it long before the tune would
//   recording   plays errorTune and the alert tone in the background and a short foreground
//               tune, then quits, which must leave a complete recording
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/window/window_backend.h"

namespace {

using namespace mapedit;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string describe(Rgb c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// What the window should show at one of its pixels: every colour that is acceptable there.
using Expectation = std::function<std::vector<Rgb>(int x, int y)>;

void check(const std::string& name, const WindowPicture& picture, int width, int height, const Expectation& expected) {
    if (picture.width != width || picture.height != height) {
        say("check " + name + " FAILED: window is " + std::to_string(picture.width) + "x" +
            std::to_string(picture.height) + ", expected " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb got = picture.at(x, y);
            const std::vector<Rgb> allowed = expected(x, y);
            bool found = false;
            for (const Rgb& c : allowed) found = found || c == got;
            if (!found) {
                say("check " + name + " FAILED: pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                    describe(got) + ", expected " + describe(allowed.front()));
                return;
            }
        }
    say("check " + name + " ok");
}

// The page's own colours, read under its lock, as the reference the window must match.
struct PageColours {
    std::vector<std::uint8_t> pixels;
    std::array<Rgb, 16> palette{};
    Rgb at(int x, int y) const { return palette[pixels[static_cast<std::size_t>(y * kPageWidth + x)] & 15]; }
};

PageColours pageColours() {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    return {std::vector<std::uint8_t>(page.pixels.begin(), page.pixels.end()), page.palette};
}

void checkTextScreen(WindowBackend& window) {
    selectScreenMode(ScreenMode::Text);
    setTextColor(14, 1);
    printText("The quick brown fox", kEndLine);
    setTextColor(15, 0);
    printText("jumps over the lazy dog");
    positionCursor(3, 5, true, 14, 16);
    const PageColours page = pageColours();
    // The 640x400 text screen sits in the middle of the 640x480 window, black above and
    // below; the cursor's two lines (14 and 15 of the cell at row 3, column 5) are inverted.
    check("text-screen", window.captureWindow(), 640, 480, [&](int x, int y) -> std::vector<Rgb> {
        if (y < 40 || y >= 440) return {Rgb{0, 0, 0}};
        const int py = y - 40;
        if ((py == 46 || py == 47) && x >= 32 && x < 40)
            return {page.palette[(page.pixels[static_cast<std::size_t>(py * kPageWidth + x)] & 15) ^ 15]};
        return {page.at(x, py)};
    });
    positionCursor(3, 5, false);
}

void drawGraphics() {
    selectScreenMode(ScreenMode::Graphics);
    drawLine(0, 0, 639, 479, 10);
    drawLine(20, 30, 300, 200, 1, LineStyle::FilledBox);
    drawLine(400, 50, 630, 470, 12, LineStyle::Box);
    for (int i = 0; i < 16; ++i) drawLine(8 * i, 460, 8 * i + 7, 479, i, LineStyle::FilledBox);
    positionCursor(28, 62);
    printText("Page=5");
}

void checkGraphicsScreen(WindowBackend& window) {
    drawGraphics();
    // Red 63, green 32, blue 0: shown as 255, 130, 0.
    setPaletteEntry(1, 63 + 256L * 32);
    PageColours page = pageColours();
    WindowPicture picture = window.captureWindow();
    check("graphics", picture, 640, 480, [&](int x, int y) -> std::vector<Rgb> { return {page.at(x, y)}; });
    check("palette", picture, 640, 480, [&](int x, int y) -> std::vector<Rgb> {
        if (x == 100 && y == 100) return {Rgb{255, 130, 0}};
        return {picture.at(x, y)};
    });

    // A palette change alone moves no pixel of the page, yet the window must follow it.
    setPaletteEntry(1, 65536L * 63);
    page = pageColours();
    picture = window.captureWindow();
    check("palette-change", picture, 640, 480, [&](int x, int y) -> std::vector<Rgb> {
        if (x == 100 && y == 100) return {Rgb{0, 0, 255}};
        return {page.at(x, y)};
    });
}

// After the driver has made the window 800x600, the 640x480 page fills it at 5/4 scale. A
// window pixel whose centre falls on the border of two page pixels may show either of them.
void checkScaledGraphics(WindowBackend& window) {
    const PageColours page = pageColours();
    auto sources = [](int windowCoordinate, int limit) {
        const double centre = (windowCoordinate + 0.5) * 4.0 / 5.0;
        const int source = static_cast<int>(std::floor(centre));
        std::vector<int> all{std::min(source, limit - 1)};
        if (centre - source < 0.01 && source > 0) all.push_back(source - 1);
        return all;
    };
    check("scaled", window.captureWindow(), 800, 600, [&](int x, int y) {
        std::vector<Rgb> allowed;
        for (int sy : sources(y, kPageHeight))
            for (int sx : sources(x, kPageWidth)) allowed.push_back(page.at(sx, sy));
        return allowed;
    });
}

void echoKeys() {
    for (;;) {
        const std::string key = awaitKey();
        if (key.size() == 2 && key[0] == '\0')
            say(std::string("key 0+") + key[1]);
        else
            say("key " + std::to_string(static_cast<unsigned char>(key[0])));
        if (key == "\x1b") return;
    }
}

// The window backend as installed, plus a word when quitProgram shuts it down: the process
// must end there, between two steps of the logic, and not from inside the window's event
// loop (freeglut's own reaction to a close), which could cut a write in half.
class QuitWitness final : public Backend {
public:
    explicit QuitWitness(WindowBackend& window) : window_(window) {}
    void sleep(double seconds) override { window_.sleep(seconds); }
    double now() override { return window_.now(); }
    bool quitRequested() override { return window_.quitRequested(); }
    void playTune(const Tune& tune) override { window_.playTune(tune); }
    void shutdown() override {
        // Time enough for an exit from the window's side to win, if there were one.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        say("quit through quitProgram");
        window_.shutdown();
    }

private:
    WindowBackend& window_;
};

void probe(WindowBackend& window) {
    static QuitWitness witness(window);
    installBackend(witness);
    const std::string mode = readCommandLine();
    if (mode == "long-tune") {
        say("playing");
        playTune("MF T60 L1 O3 C D E F G A B > C");
        say("tune over");
        awaitKey();
        quitProgram();
    }
    if (mode == "recording") {
        playTune("MBMLt255l64o3eo3c");
        playAlertTone();
        playTune("MF T120 MN L8 O4 C O2 G");
        say("tunes played");
        quitProgram();
    }
    checkTextScreen(window);
    checkGraphicsScreen(window);
    say("ready");
    echoKeys();
    checkScaledGraphics(window);
    quitProgram();
}

}  // namespace

int main(int argc, char** argv) { return runInWindow(argc, argv, "mapedit window probe", probe); }
