#pragma once
// What the file services share beyond their public face: the loop that writes a whole buffer,
// used by the numbered files (at a position) and by the image copy (in sequence).
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <limits>

#include "platform/file_faults.h"

namespace mapedit::files_detail {

// What a test armed for this call (file_faults.h), after running any action armed for it: the
// error it fails with (0: none) and the most bytes a read or write may move.
struct PlannedCall {
    int systemError = 0;
    std::size_t mostBytes = std::numeric_limits<std::size_t>::max();
};
PlannedCall plannedFor(SystemCall call);
// True when a failure armed by failSystemCall falls on this call: errno is then set to its
// error and the caller acts as if the system had failed.
bool failsOnPurpose(SystemCall call);

// Calls writeSome(done), a system write of what is left from byte `done` on, until all `size`
// bytes are written; a call cut short by a signal is made again. False on a failure of the
// system, with errno set. A call that writes nothing of a non-empty rest and gives no reason
// would be made again for ever: it fails, as an error of the device.
template <typename WriteSome>
bool writeAllOf(std::size_t size, WriteSome writeSome) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = writeSome(done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace mapedit::files_detail
