/*
 * Runs tests without a window. Steps scripted through key, keys, type, check, idle and closeWindow
 * reach the logic one key at a time in keysWanted, while sleep and foreground tunes only move a
 * virtual clock. lastActivity_ holds the clock at the last step taken, so an empty script that
 * keeps the logic waiting past idleLimit_ calls the exhausted handler. By default that handler
 * prints the screen and aborts. The free functions read the shared screen page under its lock, so
 * a check step sees what the previous key left there.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/errors.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/screen.h"

namespace mapedit {

namespace {

// A stuck scripted run says where it stood, then stops the test program.
void reportStuckAndAbort(double waited) {
    std::fprintf(stderr, "headless backend: the key script ran out and the program waited %.0f virtual seconds for "
                         "another key.\n", waited);
    auto errors = runtimeErrorLog();
    if (!errors.empty())
        std::fprintf(stderr, "last error reported: %d (%s)\n", static_cast<int>(errors.back()),
                     std::string(runtimeErrorMessage(errors.back())).c_str());
    std::fprintf(stderr, "screen:\n%s", screenDump().c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

HeadlessBackend::HeadlessBackend() {
    // The default handler reports how long the run has waited since the last step taken.
    exhausted_ = [this] { reportStuckAndAbort(clock_ - lastActivity_); };
}

HeadlessBackend& HeadlessBackend::key(const std::string& key) {
    script_.push_back(Step{Step::Key, key, {}, 0});
    return *this;
}

HeadlessBackend& HeadlessBackend::keys(std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) key(k);
    return *this;
}

HeadlessBackend& HeadlessBackend::type(std::string_view text) {
    for (char c : text) key(std::string(1, c));
    return *this;
}

HeadlessBackend& HeadlessBackend::check(std::function<void()> step) {
    script_.push_back(Step{Step::Check, {}, std::move(step), 0});
    return *this;
}

HeadlessBackend& HeadlessBackend::idle(double seconds) {
    script_.push_back(Step{Step::Idle, {}, {}, seconds});
    return *this;
}

HeadlessBackend& HeadlessBackend::closeWindow() {
    script_.push_back(Step{Step::Close, {}, {}, 0});
    return *this;
}

void HeadlessBackend::keysWanted() {
    while (!script_.empty()) {
        // Check and Idle steps go on to the next step in the same call. A Key returns at once, so
        // each request queues at most one key. Close returns and leaves the rest of the script
        // untouched.
        Step& step = script_.front();
        switch (step.kind) {
            case Step::Key:
                pushKey(step.key);
                script_.pop_front();
                lastActivity_ = clock_;
                return;
            case Step::Check: {
                // The check is taken off the script before it runs, so any steps it adds come
                // after the rest.
                auto check = std::move(step.check);
                script_.pop_front();
                if (check) check();
                lastActivity_ = clock_;
                break;
            }
            case Step::Idle:
                // An idleUntil_ of -1 means no idle is under way. The first call sets the
                // deadline: at clock 10, idle(5) gives 15. Later calls return until sleep has
                // moved the clock that far.
                if (idleUntil_ < 0) idleUntil_ = clock_ + step.seconds;
                if (clock_ < idleUntil_) return;
                idleUntil_ = -1;
                script_.pop_front();
                lastActivity_ = clock_;
                break;
            case Step::Close:
                quitRequested_ = true;
                script_.pop_front();
                return;
        }
    }
    // This is reached only with the script empty. With the limit at 600 and the last step at 20,
    // the handler fires at 620. The reset then makes a handler that returns wait a full limit
    // before it fires again.
    if (clock_ - lastActivity_ >= idleLimit_) {
        if (exhausted_) exhausted_();
        lastActivity_ = clock_;
    }
}

void HeadlessBackend::sleep(double seconds) {
    // No real time passes, and a wait of zero or less leaves the clock as it is.
    if (seconds > 0) clock_ += seconds;
}

void HeadlessBackend::playTune(const Tune& tune) {
    tunes_.push_back(tune);
    double length = 0;
    for (const Note& note : tune.notes) length += note.soundedSeconds + note.silentSeconds;
    // A tune starts when those queued before it end, or now if they already have.
    audioEnd_ = std::max(audioEnd_, clock_) + length;
    // A 2-second tune queued at clock 5, behind tunes that end at 6, ends at 8. A foreground tune
    // moves the clock to 8; a background one leaves it at 5.
    if (!tune.background) clock_ = audioEnd_;
}

HeadlessBackend& resetHeadlessPlatform() {
    // The new backend is installed before the old one is released, so the installed backend is
    // never one already destroyed.
    static std::unique_ptr<HeadlessBackend> current;
    auto fresh = std::make_unique<HeadlessBackend>();
    installBackend(*fresh);
    current = std::move(fresh);
    resetPlatform();
    return *current;
}

std::string screenRowText(int row) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // Rows outside 1 to 30 give an empty string. Row 2 starts kTextColumns characters into
    // page.text.
    if (row < 1 || row > 30) return {};
    return std::string(page.text.begin() + (row - 1) * kTextColumns, page.text.begin() + row * kTextColumns);
}

std::string screenDump() {
    std::string dump;
    for (int row = 1; row <= screenRows(); ++row) {
        std::string text = screenRowText(row);
        // On an all-blank row, npos + 1 wraps to 0 and erases everything, so the row is skipped.
        text.erase(text.find_last_not_of(' ') + 1);
        if (text.empty()) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        dump += number + text + "\n";
    }
    return dump;
}

std::uint8_t pixelAt(int x, int y) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // Points off the page read as colour 0.
    if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return 0;
    return page.pixel(x, y);
}

int countPixels(int colour, int x1, int y1, int x2, int y2) {
    ScreenPage& page = screenPage();
    std::lock_guard guard(page.lock);
    // The corners are put in order and clipped to the page, so x1 = 10 and x2 = -5 count columns 0
    // through 10.
    int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kPageWidth - 1);
    int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kPageHeight - 1);
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (page.pixel(x, y) == colour) ++count;
    return count;
}

}  // namespace mapedit
