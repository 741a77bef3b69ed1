#include "platform/file_faults.h"

#include <array>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/files_internal.h"

namespace mapedit {

namespace {

struct ArmedFailure {
    SystemCall call;
    int callsLeft;  // calls of that kind to let through first
    int systemError;
};

std::mutex faultLock;
std::vector<ArmedFailure> armed;

}  // namespace

void failSystemCall(SystemCall call, int nth, int systemError) {
    std::lock_guard guard(faultLock);
    if (nth >= 1) armed.push_back({call, nth - 1, systemError});
}

void clearSystemCallFailures() {
    std::lock_guard guard(faultLock);
    armed.clear();
}

bool files_detail::failsOnPurpose(SystemCall call) {
    std::lock_guard guard(faultLock);
    int error = 0;
    for (auto it = armed.begin(); it != armed.end();) {
        if (it->call != call) {
            ++it;
        } else if (it->callsLeft > 0) {
            --it->callsLeft;
            ++it;
        } else {
            if (error == 0) error = it->systemError;
            it = armed.erase(it);
        }
    }
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace mapedit
