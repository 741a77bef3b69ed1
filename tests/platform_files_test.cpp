// The file service: numbered files at 1-based positions, zero-filled reads, extending writes,
// names looked up without regard to case, memory-image files, and what each failure reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/screen.h"
#include "tests/support/screen_reading.h"
#include "tests/support/temp_folder.h"

namespace mapedit {
namespace {

using testsupport::TempFolder;

// Each test gets a fresh headless platform from SetUp, and TearDown closes every file number. File
// numbers are shared state of the file service, so a test that stops early must not leave numbers
// taken for the next test, which counts on number 1 being free.
class FilesTest : public ::testing::Test {
public:
    // The tests queue keys on this backend. A reported failure takes one scripted key, so a test
    // that expects a report queues "Y" before the action and later checks that the script was used
    // up.
    void SetUp() override { headless = &resetHeadlessPlatform(); }
    void TearDown() override { closeAllFiles(); }

    // Opens the file of the temp folder under the lowest free number.
    int open(std::string_view relative) {
        // On a fresh fixture the first call gets number 1 and the next gets 2, because
        // availableFileNumber gives the lowest free number. Read-write opening makes the file if
        // it is missing.
        int number = availableFileNumber();
        openBinaryFile(folder / relative, number, FileAccess::ReadWrite);
        return number;
    }
    // The buffer starts as '?' so that any byte the read does not set stays visible. The position
    // is 1-based: readAt(n, 1, 3) gives the first three bytes.
    std::string readAt(int number, long position, std::size_t count) {
        std::string text(count, '?');
        readStringAt(number, position, text);
        return text;
    }

    HeadlessBackend* headless = nullptr;
    TempFolder folder;
};

// A missing file is made at length 0. An existing file keeps its five bytes through opening and
// closing, and neither step reports an error.
TEST_F(FilesTest, OpeningCreatesAMissingFileEmptyAndNeverTruncates) {
    int made = open("new.bin");
    EXPECT_EQ(fileLength(made), 0);
    EXPECT_TRUE(folder.exists("new.bin"));

    folder.write("old.bin", "hello");
    int old = open("old.bin");
    EXPECT_EQ(fileLength(old), 5);
    closeAllFiles();
    EXPECT_EQ(folder.read("old.bin"), "hello");
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// The file holds "abc" and positions are 1-based. Position 2 with count 5 gives "bc" and three
// zeros, and the call returns 2, the bytes that came from the file. The last case has position
// plus count beyond what a long holds, and it still gives zeros with no report.
TEST_F(FilesTest, ReadsPastTheEndGiveZerosAndDoNotGrowTheFile) {
    folder.write("abc.bin", "abc");
    int number = open("abc.bin");
    struct Case {
        long position;
        std::size_t count;
        std::string want;
        // The value readStringAt returns, compared against this field.
        std::size_t fromFile;  // the count the read gives: bytes that were in the file
    };
    const std::vector<Case> cases = {
        {1, 3, "abc", 3},
        {2, 5, std::string("bc\0\0\0", 5), 2},
        {4, 2, std::string(2, '\0'), 0},
        {1000000, 4, std::string(4, '\0'), 0},
        {0x7FFFFFFFFFFFFFF0, 64, std::string(64, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::string text(c.count, '?');
        EXPECT_EQ(readStringAt(number, c.position, text), c.fromFile);
        EXPECT_EQ(text, c.want);
    }
    // The buffer starts as 0xAA, so zeros after 'c' show that the tail past the end is filled with
    // zeros and not left as it was.
    std::vector<std::uint8_t> bytes(4, 0xAA);
    readBytesAt(number, 3, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'c', 0, 0, 0}));
    // None of the reads above, even the far ones, changed the length.
    EXPECT_EQ(fileLength(number), 3);
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// Trace: "abc" becomes "Xbc" after the first write. "Z" at 6 pushes the length to 6 and fills 4
// and 5 with zeros: "Xbc\0\0Z". Then FF 80 at 3 overwrites 'c' and the first zero, giving
// "Xb\xFF\x80\0Z" at length 6.
TEST_F(FilesTest, WritesOverwriteInPlaceAndExtendWithZeros) {
    folder.write("abc.bin", "abc");
    int number = open("abc.bin");
    writeStringAt(number, 1, "X");
    writeStringAt(number, 6, "Z");
    const std::vector<std::uint8_t> bytes = {0xFF, 0x80};
    writeBytesAt(number, 3, bytes);
    EXPECT_EQ(fileLength(number), 6);
    closeAllFiles();
    EXPECT_EQ(folder.read("abc.bin"), std::string("Xb\xFF\x80\0Z", 6));
}

// With 1 and 3 taken, the lowest free number is 2. Once 2 is taken too, it is 4. Gaps are filled
// before higher numbers are used.
TEST_F(FilesTest, FileNumbersAreTheLowestFree) {
    EXPECT_EQ(availableFileNumber(), 1);
    openBinaryFile(folder / "a", 1, FileAccess::ReadWrite);
    openBinaryFile(folder / "b", 3, FileAccess::ReadWrite);
    EXPECT_EQ(availableFileNumber(), 2);
    openBinaryFile(folder / "c", 2, FileAccess::ReadWrite);
    EXPECT_EQ(availableFileNumber(), 4);
    closeAllFiles();
    EXPECT_EQ(availableFileNumber(), 1);
}

// Each case starts with no number open and an empty log. It must give exactly one report, must use
// the one scripted "Y", and must leave data.bin, the folder and the absence of "x" as they were.
TEST_F(FilesTest, FailuresAreReportedAndHaveNoEffect) {
    folder.write("data.bin", "data");
    std::filesystem::create_directory(folder / "folder");
    struct Case {
        const char* name;
        std::function<void(FilesTest&)> action;
        RuntimeError want;
    };
    const std::vector<Case> cases = {
        {"file number 0", [](FilesTest& t) { openBinaryFile(t.folder / "x", 0, FileAccess::ReadWrite); }, RuntimeError::BadFileNameOrNumber},
        {"file number 256", [](FilesTest& t) { openBinaryFile(t.folder / "x", 256, FileAccess::ReadWrite); }, RuntimeError::BadFileNameOrNumber},
        {"empty name", [](FilesTest&) { openBinaryFile("", 1, FileAccess::ReadWrite); }, RuntimeError::BadFileNameOrNumber},
        {"number already open", [](FilesTest& t) { t.open("data.bin"); openBinaryFile(t.folder / "x", 1, FileAccess::ReadWrite); },
         RuntimeError::FileAlreadyOpen},
        {"a folder", [](FilesTest& t) { t.open("folder"); }, RuntimeError::PathFileAccessError},
        {"a missing folder", [](FilesTest& t) { t.open("nowhere/x.bin"); }, RuntimeError::PathNotFound},
        {"length of a closed number", [](FilesTest&) { EXPECT_EQ(fileLength(7), 0); }, RuntimeError::BadFileNameOrNumber},
        {"read from a closed number",
         [](FilesTest& t) { EXPECT_EQ(t.readAt(7, 1, 3), std::string(3, '\0')); }, RuntimeError::BadFileNameOrNumber},
        {"read at position 0",
         [](FilesTest& t) { EXPECT_EQ(t.readAt(t.open("data.bin"), 0, 2), std::string(2, '\0')); },
         RuntimeError::BadRecordNumber},
        {"write to a closed number", [](FilesTest&) { writeStringAt(9, 1, "no"); }, RuntimeError::BadFileNameOrNumber},
        {"write at position 0", [](FilesTest& t) { writeStringAt(t.open("data.bin"), 0, "no"); },
         RuntimeError::BadRecordNumber},
        {"write past what a file can hold",
         [](FilesTest& t) { writeStringAt(t.open("data.bin"), 0x7FFFFFFFFFFFFFFF, "no"); }, RuntimeError::BadRecordNumber},
        // Every write to this device fails as a full disk does.
        {"write on a full device",
         [](FilesTest&) {
             // /dev/full accepts opening but fails every write with ENOSPC, which must be reported
             // as DiskFull.
             const int number = availableFileNumber();
             openBinaryFile("/dev/full", number, FileAccess::ReadWrite);
             writeStringAt(number, 1, "no");
         },
         RuntimeError::DiskFull},
        {"no number left",
         [](FilesTest& t) {
             // Valid numbers run from 1 to 255, as the number 0 and 256 cases show, and one file
             // may be open under all of them. With every number taken, availableFileNumber gives 0
             // and reports TooManyFiles.
             for (int number = 1; number <= 255; ++number) openBinaryFile(t.folder / "data.bin", number, FileAccess::ReadWrite);
             EXPECT_EQ(availableFileNumber(), 0);
         },
         RuntimeError::TooManyFiles},
        {"delete a missing file", [](FilesTest& t) { deleteFiles(t.folder / "missing"); }, RuntimeError::FileNotFound},
        {"delete a folder", [](FilesTest& t) { deleteFiles(t.folder / "folder"); }, RuntimeError::PathFileAccessError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing first matters for the "number already open" case: its open must land on number 1
        // so that the second opening under 1 collides.
        closeAllFiles();
        clearRuntimeErrorLog();
        headless->key("Y");
        c.action(*this);
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{c.want});
        EXPECT_TRUE(headless->scriptDone());
    }
    EXPECT_EQ(folder.read("data.bin"), "data");
    EXPECT_FALSE(folder.exists("x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder"));
}

// The child's exit code for "no namespace allowed". It is kept apart from the codes 2, 3 and 4 so
// that the parent skips the test instead of failing it.
constexpr int kNoNamespaces = 99;

// The whole text must go in one write. A short write counts as failure, as does a file that will
// not open.
bool writeSystemFile(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

// For a child process: a user and mount namespace of its own, where a file system of `size`
// bytes is mounted on `folder`; it goes with the child. False where the system allows no such
// namespace.
bool mountSmallFileSystem(const std::string& folder, long size) {
    // The ids are read before unshare, because the maps written below must name the caller's ids
    // as seen from outside the new user namespace.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process must deny setgroups before it may write gid_map. Each map makes id 0
    // inside the namespace stand for the caller's one id outside.
    if (!writeSystemFile("/proc/self/setgroups", "deny") ||
        !writeSystemFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeSystemFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    // Making every mount private keeps the tmpfs mounted below from spreading back into the
    // parent's mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The tmpfs is limited to `size` bytes. The caller passes one page.
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) == 0;
}

// A disk with room for one page: the file fills it but for 96 bytes, and a write of 200
// bytes from the file's 10 last bytes gets part way (it changes those 10 bytes) before the
// disk is full. The write is reported as a full disk and the file keeps every old byte.
TEST_F(FilesTest, AWriteThatFillsTheDiskIsReportedAsDiskFullAndTakenBack) {
    // Worked numbers for a 4096-byte page: the file is 4000 bytes. The write starts at position
    // 3991, covering the last 10 bytes, and runs through byte 4190. That needs room beyond the one
    // page the disk has.
    const long page = ::sysconf(_SC_PAGESIZE);
    std::filesystem::create_directory(folder / "disk");
    std::string old(static_cast<std::size_t>(page - 96), ' ');
    // Cycling letters, not spaces, make any old byte that is lost or moved show in the comparison.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('A' + i % 26);

    // The namespace and the mount live only in the forked child, so the parent's view of the temp
    // folder never changes. std::_Exit ends the child without running the destructors or exit
    // handlers of the copied test process.
    const pid_t child = ::fork();
    if (child == 0) {
        if (!mountSmallFileSystem(folder / "disk", page)) std::_Exit(kNoNamespaces);
        folder.write("disk/image.bin", old);
        // Exit code 4 means the setup itself failed, because the old file did not fit on the small
        // disk.
        if (folder.read("disk/image.bin") != old) std::_Exit(4);
        headless->key("Y");
        const int number = availableFileNumber();
        openBinaryFile(folder / "disk/image.bin", number, FileAccess::ReadWrite);
        writeStringAt(number, static_cast<long>(old.size()) - 9, std::string(200, 'z'));
        closeAllFiles();
        const bool diskFull = runtimeErrorLog() == std::vector<RuntimeError>{RuntimeError::DiskFull};
        const bool kept = folder.read("disk/image.bin") == old;
        if (!diskFull)
            for (RuntimeError e : runtimeErrorLog()) std::fprintf(stderr, "reported error %d\n", static_cast<int>(e));
        std::fflush(stderr);
        // The exit code tells the parent which check failed: 2 when the log is not exactly
        // DiskFull, 3 when old bytes were lost, and 0 when both checks pass.
        std::_Exit(!diskFull ? 2 : !kept ? 3 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A skip, not a failure, where the system refuses unprivileged user and mount namespaces.
    if (WEXITSTATUS(status) == kNoNamespaces) GTEST_SKIP() << "no user and mount namespace to make a small disk in";
    EXPECT_NE(WEXITSTATUS(status), 4) << "the old file did not fit on the small disk";
    EXPECT_NE(WEXITSTATUS(status), 2) << "not reported as error 61 alone";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the file lost some of its old bytes";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// "a*.nes" is a literal name, not a pattern. Only the file with the star goes, and "ab.nes" and
// "a?.nes" stay.
TEST_F(FilesTest, DeleteTakesTheNameLiterally) {
    folder.write("a*.nes", "1");
    folder.write("ab.nes", "2");
    folder.write("a?.nes", "3");
    deleteFiles(folder / "a*.nes");
    EXPECT_FALSE(folder.exists("a*.nes"));
    EXPECT_TRUE(folder.exists("ab.nes"));
    EXPECT_TRUE(folder.exists("a?.nes"));
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// Each part of the path that exists is matched without regard to case and replaced by its name on
// disk. A part with no match is kept as asked, and so is every part after it: "NEW/X.NES" stays as
// it is. "." and ".." pass through, and a part after ".." is matched in the folder ".." leads to.
TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
    folder.write("roms/dw.nes", "rom");
    folder.write("Side.DW", "side");
    struct Case {
        const char* name;
        std::string asked;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"as written", folder / "roms/dw.nes", folder / "roms/dw.nes"},
        {"upper-cased file", folder / "roms/DW.NES", folder / "roms/dw.nes"},
        {"upper-cased folder too", folder / "ROMS/DW.NES", folder / "roms/dw.nes"},
        {"mixed", folder / "side.dw", folder / "Side.DW"},
        {"a new file in a found folder", folder / "ROMS/NEW.NES", folder / "roms/NEW.NES"},
        {"nothing matches", folder / "NEW/X.NES", folder / "NEW/X.NES"},
        {"dots pass", folder / "roms/../ROMS/./Dw.nes", folder / "roms/../roms/./dw.nes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveFileName(c.asked), c.found);
    }

    // Opening under the upper-cased name must reach the existing file and read "rom", not make a
    // new file beside it.
    int number = availableFileNumber();
    openBinaryFile(folder / "ROMS/DW.NES", number, FileAccess::ReadWrite);
    EXPECT_EQ(readAt(number, 1, 3), "rom");
    closeAllFiles();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "roms"), {}), 1) << "no second file was made";
}

// A relative name is resolved against the current folder, for opening and for deleting. The
// current folder is restored at the end because it is shared by the whole process.
TEST_F(FilesTest, RelativeNamesAreFoundWithoutRegardToCase) {
    folder.write("dragonw1.nes", "rom");
    auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    EXPECT_EQ(resolveFileName("DRAGONW1.NES"), "dragonw1.nes");
    int number = availableFileNumber();
    openBinaryFile("DRAGONW1.NES", number, FileAccess::ReadWrite);
    EXPECT_EQ(readAt(number, 1, 3), "rom");
    closeAllFiles();
    deleteFiles("DragonW1.NES");
    EXPECT_FALSE(folder.exists("dragonw1.nes"));
    std::filesystem::current_path(before);
}

// ---- Failures of the system, made on purpose ------------------------------------------------

// The detail line above the last report, as shown.
std::string reportDetail() { return testsupport::trimEnd(screenRowText(screenRows() - 1)); }

// The arm step makes the first Read, Stat or Write call fail with the given errno. Each failure
// must give one report whose detail line names the full path and the system's reason, and the file
// must keep "data".
TEST_F(FilesTest, AFailedReadOrWriteIsOneReportNamingTheFileWithTheSystemsReason) {
    folder.write("data.bin", "data");
    const std::string path = folder / "data.bin";
    struct Case {
        const char* name;
        std::function<void()> arm;
        std::function<void(int number)> action;
        RuntimeError want;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"read", [] { failSystemCall(SystemCall::Read, 1, EIO); },
         [](int number) {
             std::vector<std::uint8_t> bytes(4, 0xAA);
             EXPECT_FALSE(readBytesAt(number, 1, bytes));
             EXPECT_EQ(bytes, std::vector<std::uint8_t>(4, 0)) << "a failed read gives zeros";
         },
         RuntimeError::DeviceIoError, "Could not read " + path + ": Input/output error."},
        {"length", [] { failSystemCall(SystemCall::Stat, 1, EIO); }, [](int number) { EXPECT_EQ(fileLength(number), 0); },
         RuntimeError::DeviceIoError, "Could not read " + path + ": Input/output error."},
        {"write", [] { failSystemCall(SystemCall::Write, 1, ENOSPC); }, [](int number) { writeStringAt(number, 2, "XY"); },
         RuntimeError::DiskFull, "Could not write " + path + ": No space left on device."},
        // A write that moves no byte and gives no reason would be tried again for ever.
        {"write that writes one byte, then nothing",
         [] {
             // The first write moves one byte and the second moves none. The write then ends as
             // DeviceIoError with EIO's words, even though the system gave no errno.
             cutSystemCallShort(SystemCall::Write, 1, 1);
             cutSystemCallShort(SystemCall::Write, 2, 0);
         },
         [](int number) { writeStringAt(number, 2, "XY"); }, RuntimeError::DeviceIoError,
         "Could not write " + path + ": Input/output error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuntimeErrorLog();
        const int number = open("data.bin");
        std::string detail;
        // The check is queued ahead of the "Y", so it reads the screen while the report is still
        // shown, before the key dismisses it.
        headless->check([&] { detail = reportDetail(); }).key("Y");
        c.arm();
        c.action(number);
        // Failures are cleared before closing, so the calls made by closeAllFiles run normally.
        clearSystemCallFailures();
        closeAllFiles();
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{c.want});
        EXPECT_EQ(detail, c.detail);
        // Even the write that got one byte in leaves "data" unchanged.
        EXPECT_EQ(folder.read("data.bin"), "data");
    }
}

// Open file descriptors of this process, to see that a file is closed.
long openDescriptors() {
    // The count includes the directory iterator's own descriptor. Because that is true of every
    // count, comparing two counts still works.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
}

// A lock that the file system does not keep is no failure: the file is used unlocked. Any
// other failure of the lock, the sync or the close is given back with the system's words; a
// close that fails still closes.
TEST_F(FilesTest, LockSyncAndCloseGiveBackTheSystemsFailure) {
    folder.write("data.bin", "data");
    struct Case {
        const char* name;
        SystemCall call;
        int systemError;
        std::function<std::optional<FileFailure>(int number)> action;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"lock on a file system without locks", SystemCall::Lock, ENOLCK,
         [](int number) { return lockFile(number, FileLock::Write); }, false},
        {"lock where the file system does not support it", SystemCall::Lock, EOPNOTSUPP,
         [](int number) { return lockFile(number, FileLock::Write); }, false},
        {"lock where the system has no such call", SystemCall::Lock, ENOSYS,
         [](int number) { return lockFile(number, FileLock::Read); }, false},
        {"lock that fails", SystemCall::Lock, EIO, [](int number) { return lockFile(number, FileLock::Write); }, true},
        {"sync", SystemCall::Sync, EIO, [](int number) { return syncFile(number); }, true},
        {"close", SystemCall::Close, EIO, [](int number) { return closeFile(number); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = openDescriptors();
        const int number = open("data.bin");
        failSystemCall(c.call, 1, c.systemError);
        const std::optional<FileFailure> failure = c.action(number);
        clearSystemCallFailures();
        EXPECT_EQ(failure.has_value(), c.fails);
        if (failure) {
            EXPECT_EQ(failure->systemError, c.systemError);
            // The reason is the system's text without the final period. The report's detail line
            // adds that period.
            EXPECT_EQ(failure->reason, "Input/output error");
        }
        closeAllFiles();
        EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
        // After a failed close, the descriptor and number 1 must both be free again.
        EXPECT_EQ(availableFileNumber(), 1);
    }
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// The lock another open of the file meets, seen through a descriptor of its own: F_UNLCK when
// a lock of `type` could be had.
short lockMet(const std::string& path, short type) {
    // F_OFD_GETLK asks as a separate open of the file. Locks held by other opens of this same
    // process therefore conflict with it, which classic per-process record locks would not. The
    // zeroed struct covers the whole file. The call gives -1 if the query fails.
    const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    const bool asked = ::fcntl(probe, F_OFD_GETLK, &range) == 0;
    ::close(probe);
    return asked ? range.l_type : -1;
}

TEST_F(FilesTest, ALockExcludesOtherOpensOfTheFileUntilItsClosing) {
    folder.write("data.bin", "data");
    const std::string path = folder / "data.bin";
    struct Case {
        FileLock lock;
        short readerMeets, writerMeets;
    };
    // Read locks share with readers; a write lock excludes everyone.
    const std::vector<Case> cases = {{FileLock::Read, F_UNLCK, F_RDLCK}, {FileLock::Write, F_WRLCK, F_WRLCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock == FileLock::Read ? "read lock" : "write lock");
        const int number = open("data.bin");
        ASSERT_FALSE(lockFile(number, c.lock));
        EXPECT_EQ(lockMet(path, F_RDLCK), c.readerMeets);
        EXPECT_EQ(lockMet(path, F_WRLCK), c.writerMeets);
        EXPECT_FALSE(closeFile(number));
        // Closing the number must release the lock, so a write probe then meets nothing.
        EXPECT_EQ(lockMet(path, F_WRLCK), F_UNLCK) << "the lock outlived the closing";
    }
}

// True once the thread sleeps in the system (or is gone), as one waiting for a lock does.
bool threadAsleep(pid_t thread) {
    // The state letter follows the ") " that ends the thread's name. rfind is used because the
    // name itself may contain ')'. A missing stat file, meaning the thread is gone, counts as
    // asleep so the caller's wait loop ends.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || line.compare(end + 2, 1, "S") == 0;
}

// Two opens of one file in one program, as two editors on one image: the second write lock
// waits until the first open closes.
TEST_F(FilesTest, TwoOpensOfOneFileTakeTurnsAtTheWriteLock) {
    folder.write("data.bin", "data");
    const int first = open("data.bin");
    const int second = open("data.bin");
    ASSERT_FALSE(lockFile(first, FileLock::Write));
    // The thread publishes its id, and the main thread yields until that thread sleeps, presumed
    // blocked in lockFile, or has returned. Only then does it set `released` and close the first
    // opening. If the lock came back before the release, grantedAfterRelease stays false.
    std::atomic<pid_t> waiter = 0;
    std::atomic<bool> returned = false;
    std::atomic<bool> released = false;
    bool grantedAfterRelease = false;
    std::optional<FileFailure> failure;
    std::thread other([&] {
        waiter = ::gettid();
        failure = lockFile(second, FileLock::Write);
        grantedAfterRelease = released;
        returned = true;
    });
    while (!returned && (waiter == 0 || !threadAsleep(waiter))) std::this_thread::yield();
    released = true;
    EXPECT_FALSE(closeFile(first));
    other.join();
    EXPECT_FALSE(failure);
    EXPECT_TRUE(grantedAfterRelease) << "the second open was not made to wait";
    // After the thread's lock was granted, a read probe must meet a write lock, which is held by
    // the second opening.
    EXPECT_EQ(lockMet(folder / "data.bin", F_RDLCK), F_WRLCK) << "the second open holds no lock";
}

// Another opening that keeps its write lock for the whole wait, as a program stopped while it
// holds the file: the lock is given up, for a read as for a write, and the holder keeps its own.
TEST_F(FilesTest, ALockAnotherOpeningKeepsPastTheWaitIsGivenUp) {
    // The holder keeps its write lock throughout. Both a read and a write lock asked for by the
    // other opening must come back as PermissionDenied carrying EWOULDBLOCK, without any report in
    // the log.
    folder.write("data.bin", "data");
    const int holder = open("data.bin");
    const int other = open("data.bin");
    ASSERT_FALSE(lockFile(holder, FileLock::Write));
    for (FileLock lock : {FileLock::Read, FileLock::Write}) {
        SCOPED_TRACE(lock == FileLock::Read ? "read lock" : "write lock");
        const std::optional<FileFailure> failure = lockFile(other, lock);
        ASSERT_TRUE(failure) << "a lock was had while another opening held the file";
        EXPECT_EQ(failure->error, RuntimeError::PermissionDenied);
        EXPECT_EQ(failure->systemError, EWOULDBLOCK);
    }
    EXPECT_EQ(lockMet(folder / "data.bin", F_RDLCK), F_WRLCK) << "the holder lost its lock";
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// A second number of an opening is that opening: the lock taken under the first lasts until
// both numbers are closed, and the second reads the file.
TEST_F(FilesTest, ASecondNumberOfAnOpeningKeepsItsLockUntilBothAreClosed) {
    // duplicateFile puts the same opening under a second number. The lock belongs to the opening,
    // so it survives closing the first number and goes only when both numbers are closed.
    folder.write("data.bin", "data");
    const std::string path = folder / "data.bin";
    const int first = open("data.bin");
    ASSERT_FALSE(lockFile(first, FileLock::Write));
    const int second = availableFileNumber();
    ASSERT_FALSE(duplicateFile(first, second));
    EXPECT_FALSE(closeFile(first));
    EXPECT_EQ(lockMet(path, F_RDLCK), F_WRLCK) << "the lock went with the first number";
    EXPECT_EQ(readAt(second, 1, 4), "data");
    EXPECT_FALSE(closeFile(second));
    EXPECT_EQ(lockMet(path, F_WRLCK), F_UNLCK) << "the lock outlived both closings";
    EXPECT_TRUE(runtimeErrorLog().empty());
}

// ---- Memory-image files ------------------------------------------------------------------------

std::string memoryImage(int length, std::string_view data, unsigned char marker = 0xFD) {
    // Layout: a marker byte, four header bytes, a 16-bit little-endian length, then the data. For
    // example memoryImage(3, "\x01\x02\x83") gives FD 00 A0 00 00 03 00 01 02 83.
    std::string bytes;
    bytes += static_cast<char>(marker);
    bytes.append("\x00\xA0\x00\x00", 4);  // segment A000, offset 0: ignored
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    bytes += data;
    return bytes;
}

TEST_F(FilesTest, LoadMemoryImage) {
    constexpr std::int16_t kUntouched = 0x5A5A;
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
        std::size_t spanLength;  // of the 4 elements, how many the call may fill
        std::vector<std::int16_t> want;
        std::vector<RuntimeError> errors;
    };
    // Data bytes pair up little-endian into each element, so 01 02 gives 0x0201 and FF FF gives
    // -1. With an odd length, the last element's high byte keeps 0x5A. Every failing case leaves
    // all four elements untouched, even where some data bytes were present.
    const std::vector<Case> cases = {
        {"four bytes", memoryImage(4, "\x01\x02\x03\x04"), 4, {0x0201, 0x0403, kUntouched, kUntouched}, {}},
        {"odd length keeps the high byte", memoryImage(3, "\x01\x02\x83"), 4, {0x0201, 0x5A83, kUntouched, kUntouched}, {}},
        {"bytes beyond the length are ignored", memoryImage(2, "\xFF\xFF\x09\x09"), 4,
         {-1, kUntouched, kUntouched, kUntouched}, {}},
        {"longer than the array: what fits", memoryImage(8, "\x01\x02\x03\x04\x05\x06\x07\x08"), 2,
         {0x0201, 0x0403, kUntouched, kUntouched}, {}},
        {"missing file", std::nullopt, 4, {kUntouched, kUntouched, kUntouched, kUntouched}, {RuntimeError::FileNotFound}},
        {"bad marker", memoryImage(2, "\x01\x02", 0xFE), 4, {kUntouched, kUntouched, kUntouched, kUntouched},
         {RuntimeError::BadFileMode}},
        {"fewer data bytes than the length", memoryImage(10, "\x01\x02\x03\x04"), 4,
         {kUntouched, kUntouched, kUntouched, kUntouched}, {RuntimeError::BadFileMode}},
        {"empty file", std::string(), 4, {kUntouched, kUntouched, kUntouched, kUntouched}, {RuntimeError::BadFileMode}},
        {"header cut short", std::string("\xFD\x00\xA0", 3), 4, {kUntouched, kUntouched, kUntouched, kUntouched},
         {RuntimeError::BadFileMode}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRuntimeErrorLog();
        // The file from the previous case is removed so that the "missing file" case finds none.
        std::filesystem::remove(folder / "pictures.dw");
        bool present = c.file.has_value();
        if (present) folder.write("pictures.dw", *c.file);
        // Only the failing cases expect a report, and each of those expects exactly one.
        if (!c.errors.empty()) headless->key("Y");
        std::vector<std::int16_t> elements(4, kUntouched);
        // The upper-cased name must find "pictures.dw" through the lookup that ignores case.
        loadMemoryImage(folder / "PICTURES.DW", std::span(elements).first(c.spanLength));
        EXPECT_EQ(elements, c.want);
        EXPECT_EQ(runtimeErrorLog(), c.errors);
        EXPECT_EQ(folder.exists("pictures.dw"), present) << "loading never makes the file";
    }
}

// A FIFO or a folder named like the picture file is not a picture file: it is refused at
// once as "Bad file mode", never waited on for a writer that will not come.
TEST_F(FilesTest, LoadMemoryImageRefusesWhatIsNotAPlainFile) {
    constexpr std::int16_t kUntouched = 0x5A5A;
    // Opening a FIFO for reading blocks until a writer opens it, so the loader runs on its own
    // thread with a 10-second deadline.
    ASSERT_EQ(::mkfifo((folder / "pipe.dw").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.dw");
    for (const char* name : {"PIPE.DW", "FOLDER.DW"}) {
        SCOPED_TRACE(name);
        clearRuntimeErrorLog();
        headless->key("Y");
        std::vector<std::int16_t> elements(4, kUntouched);
        std::atomic<bool> returned = false;
        std::thread loader([&] {
            loadMemoryImage(folder / name, elements);
            returned = true;
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(returned) << "still waiting on it after 10 seconds";
        if (!returned) {
            // Let a loader stuck in opening the FIFO go, so the test ends rather than hangs.
            int writer = ::open((folder / "pipe.dw").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        loader.join();
        EXPECT_EQ(elements, std::vector<std::int16_t>(4, kUntouched));
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::BadFileMode});
        EXPECT_TRUE(headless->scriptDone());
    }
}

}  // namespace
}  // namespace mapedit
