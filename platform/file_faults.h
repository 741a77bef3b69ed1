#pragma once
// Failures of the system made on purpose, so that a test can meet each way a file service
// call fails (a read error, a full disk at the third write, a close that reports a lost
// write) without a broken disk. Nothing in the editor calls these.
namespace mapedit {

enum class SystemCall { Open, Read, Write, Stat, Sync, Close, Lock };

// The `nth` call of that kind from now on (1: the next one) fails with `systemError` instead
// of reaching the system; each armed failure happens once.
void failSystemCall(SystemCall call, int nth, int systemError);
// Disarms every failure not yet met.
void clearSystemCallFailures();

}  // namespace mapedit
