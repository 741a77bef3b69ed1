#include "tests/support/editor_reset.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/file_faults.h"
#include "platform/inspect.h"
#include "platform/screen.h"
#include "shell/state.h"

namespace mapedit {

namespace {

constexpr double kIdleLimitSeconds = 600;

// The error report asks its question on the bottom row of the screen in force.
bool errorReportWaiting() {
    const std::string row = screenRowText(screenRows());
    return row.rfind("Error ", 0) == 0 && row.find("Continue? (Y/N)") != std::string::npos;
}

[[noreturn]] void abortStuck() {
    std::fprintf(stderr, "editor_reset: the key script ran out and the program kept waiting for a key.\nscreen:\n%s",
                 screenDump().c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace

HeadlessBackend& resetEditor() {
    HeadlessBackend& headless = resetHeadlessPlatform();
    clearProgramState();
    clearSystemCallFailures();
    // The handler is asked every time a key is wanted on an empty script, so it keeps its
    // own count of the time waited.
    headless.setIdleLimit(0);
    headless.onScriptExhausted([&headless, idleSince = -1.0]() mutable {
        if (errorReportWaiting()) {
            pushKey("Y");
            idleSince = -1;
            return;
        }
        if (idleSince < 0) idleSince = headless.now();
        if (headless.now() - idleSince >= kIdleLimitSeconds) abortStuck();
    });
    return headless;
}

std::vector<int> reportedErrors() {
    std::vector<int> numbers;
    for (RuntimeError e : runtimeErrorLog()) numbers.push_back(static_cast<int>(e));
    return numbers;
}

int tunesPlayed(const HeadlessBackend& headless, const std::string& macro) {
    int n = 0;
    for (const Tune& t : headless.tunes()) n += t.macro == macro;
    return n;
}

}  // namespace mapedit
