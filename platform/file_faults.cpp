/*
 * Keeps a list of armed faults, each aimed at one kind of system call after a count of calls. The
 * three arming functions add entries; plannedFor, asked before each call, counts down the matching
 * entries and takes those that are due, merging their error, byte limit and action into one plan.
 * failsOnPurpose turns a planned error into errno. The list is only touched under one lock.
 */
#include "platform/file_faults.h"

#include <cerrno>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files_internal.h"

namespace mapedit {

namespace {

struct Armed {
    SystemCall call;
    int callsLeft;  // calls of that kind to let through first
    int systemError = 0;
    std::size_t mostBytes = std::numeric_limits<std::size_t>::max();
    std::function<void()> action{};
};

std::mutex faultLock;
std::vector<Armed> armed;

// An nth below 1 arms nothing; nth 1 leaves callsLeft at 0, so the next matching call takes it.
void arm(Armed a, int nth) {
    std::lock_guard guard(faultLock);
    if (nth < 1) return;
    a.callsLeft = nth - 1;
    armed.push_back(std::move(a));
}

}  // namespace

void failSystemCall(SystemCall call, int nth, int systemError) {
    Armed a{call, 0};
    a.systemError = systemError;
    arm(std::move(a), nth);
}

void cutSystemCallShort(SystemCall call, int nth, std::size_t bytes) {
    Armed a{call, 0};
    a.mostBytes = bytes;
    arm(std::move(a), nth);
}

void onSystemCall(SystemCall call, int nth, std::function<void()> action) {
    Armed a{call, 0};
    a.action = std::move(action);
    arm(std::move(a), nth);
}

void clearSystemCallFailures() {
    std::lock_guard guard(faultLock);
    armed.clear();
}

files_detail::PlannedCall files_detail::plannedFor(SystemCall call) {
    PlannedCall planned;
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard guard(faultLock);
        for (auto it = armed.begin(); it != armed.end();) {
            if (it->call != call) {
                ++it;
            } else if (it->callsLeft > 0) {
                --it->callsLeft;
                ++it;
            } else {
                // When several are due at once, the first armed error wins and the smallest limit
                // holds: cuts of 100 and 10 give 10.
                if (planned.systemError == 0) planned.systemError = it->systemError;
                planned.mostBytes = std::min(planned.mostBytes, it->mostBytes);
                if (it->action) actions.push_back(std::move(it->action));
                it = armed.erase(it);
            }
        }
    }
    // Outside the lock: an action may arm what is to come.
    for (const auto& action : actions) action();
    return planned;
}

// Only the error is used here; a byte limit that falls due on such a call is taken off the list
// all the same.
bool files_detail::failsOnPurpose(SystemCall call) {
    const PlannedCall planned = plannedFor(call);
    if (planned.systemError == 0) return false;
    errno = planned.systemError;
    return true;
}

}  // namespace mapedit
