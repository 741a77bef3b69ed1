#pragma once
// Failures of the system made on purpose, so that a test can meet each way a file service
// call fails (a read error, a full disk at the third write, a close that reports a lost
// write, a file cut short by another program between two reads) without a broken disk, and
// can look at the file at the moment of a call. Nothing in the editor calls these.
#include <cstddef>
#include <functional>

namespace mapedit {

// Each call of the system the numbered files make. Lock is one try of a lock: a lock that
// another holds is tried again until it is had or the wait gives up.
enum class SystemCall { Open, Read, Write, Stat, Sync, Close, Lock, Duplicate };

// The `nth` call of that kind from now on (1: the next one) fails with `systemError` instead
// of reaching the system; each armed failure happens once.
void failSystemCall(SystemCall call, int nth, int systemError);
// The `nth` Read or Write from now on moves at most `bytes` bytes: with 0, a read meets the
// end of the file (as one cut short meanwhile by another program) and a write writes nothing.
void cutSystemCallShort(SystemCall call, int nth, std::size_t bytes);
// Runs `action` when the `nth` call of that kind is made: before it reaches the system, or for
// a Close once the descriptor is gone. The action must not call the file service itself.
void onSystemCall(SystemCall call, int nth, std::function<void()> action);
// Disarms every failure, cut and action not yet met.
void clearSystemCallFailures();

}  // namespace mapedit
