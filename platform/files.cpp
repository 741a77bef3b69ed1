#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/files_internal.h"

namespace mapedit {

namespace {

constexpr int kFirstFileNumber = 1;
constexpr int kLastFileNumber = 255;

struct OpenFile {
    int descriptor = -1;
    std::string path;
};

std::array<OpenFile, kLastFileNumber + 1> openFiles;  // index 0 unused: numbers start at 1

// The error number (and so standard message) closest to what the system said.
RuntimeError errorFromErrno(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR: return RuntimeError::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return RuntimeError::PermissionDenied;
        case EMFILE:
        case ENFILE: return RuntimeError::TooManyFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return RuntimeError::DiskFull;
        case ENAMETOOLONG: return RuntimeError::BadFileNameOrNumber;
        case EIO: return RuntimeError::DeviceIoError;
        default: return RuntimeError::PathFileAccessError;
    }
}

// The system calls of the numbered files, each of which a test may make fail on purpose.
int systemOpen(const char* path, int flags, mode_t mode) {
    return files_detail::failsOnPurpose(SystemCall::Open) ? -1 : ::open(path, flags, mode);
}
// A read or write of `size` bytes as a test may have planned it: failed, or cut short.
template <typename Move>
ssize_t moveBytes(SystemCall call, std::size_t size, Move move) {
    const files_detail::PlannedCall planned = files_detail::plannedFor(call);
    if (planned.systemError != 0) {
        errno = planned.systemError;
        return -1;
    }
    return move(std::min(size, planned.mostBytes));
}
ssize_t systemPread(int descriptor, void* into, std::size_t size, off_t offset) {
    return moveBytes(SystemCall::Read, size, [&](std::size_t most) { return ::pread(descriptor, into, most, offset); });
}
ssize_t systemPwrite(int descriptor, const void* from, std::size_t size, off_t offset) {
    return moveBytes(SystemCall::Write, size, [&](std::size_t most) { return ::pwrite(descriptor, from, most, offset); });
}
int systemFstat(int descriptor, struct stat* info) {
    return files_detail::failsOnPurpose(SystemCall::Stat) ? -1 : ::fstat(descriptor, info);
}
int systemFsync(int descriptor) {
    return files_detail::failsOnPurpose(SystemCall::Sync) ? -1 : ::fsync(descriptor);
}
// The descriptor goes whatever close says, as the system's own close does on a failure.
int systemClose(int descriptor) {
    const int result = ::close(descriptor);
    return files_detail::failsOnPurpose(SystemCall::Close) ? -1 : result;
}
// One try, never a wait in the system: a lock that another program holds for ever (a stale
// lock on a network file system, an editor stopped in mid-save) must not hold this one.
int systemLock(int descriptor, struct flock* lock) {
    return files_detail::failsOnPurpose(SystemCall::Lock) ? -1 : ::fcntl(descriptor, F_OFD_SETLK, lock);
}
int systemDuplicate(int descriptor) {
    return files_detail::failsOnPurpose(SystemCall::Duplicate) ? -1 : ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

FileFailure failureOf(int code) { return FileFailure{errorFromErrno(code), code, std::strerror(code)}; }
// A call the program made wrongly (no file under the number, a position no file has).
FileFailure misuseOf(RuntimeError error) {
    return FileFailure{error, error == RuntimeError::BadRecordNumber ? EINVAL : EBADF, std::string(runtimeErrorMessage(error))};
}

// What the file system says when it keeps no locks of that kind.
bool locksNotKept(int code) {
    return code == EINVAL || code == ENOLCK || code == EOPNOTSUPP || code == ENOTSUP || code == ENOSYS;
}

bool validName(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

// The open file under that number, or nullptr when no file is open under it.
OpenFile* openFile(int fileNumber) {
    if (fileNumber >= kFirstFileNumber && fileNumber <= kLastFileNumber &&
        openFiles[static_cast<std::size_t>(fileNumber)].descriptor >= 0)
        return &openFiles[static_cast<std::size_t>(fileNumber)];
    return nullptr;
}

// A failure said once: a wrong number or position has no file or reason to name.
void reportFailure(const FileFailure& failure, int fileNumber, std::string_view doing) {
    const OpenFile* file = openFile(fileNumber);
    if (file == nullptr || failure.error == RuntimeError::BadFileNameOrNumber || failure.error == RuntimeError::BadRecordNumber) {
        reportRuntimeError(failure.error);
        return;
    }
    reportRuntimeError(failure.error, "Could not " + std::string(doing) + " " + file->path + ": " + failure.reason + ".");
}

// The 0-based offset of a range of `size` bytes at a 1-based position that a file can hold.
std::optional<long long> offsetOf(long position, std::size_t size) {
    if (position < 1) return std::nullopt;
    const long long offset = position - 1;
    if (offset > std::numeric_limits<off_t>::max() - static_cast<long long>(size)) return std::nullopt;
    return offset;
}

// Reads up to bytes.size() bytes at a 0-based offset; stops early only at the end of the
// file. False on a failure of the system, with errno set.
bool readFully(int descriptor, long long offset, std::span<std::uint8_t> bytes, std::size_t& got) {
    got = 0;
    while (got < bytes.size()) {
        ssize_t n = systemPread(descriptor, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFully(int descriptor, long long offset, std::span<const std::uint8_t> bytes) {
    return files_detail::writeAllOf(bytes.size(), [&](std::size_t done) {
        return systemPwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    });
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool existsAsWritten(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string joinPath(const std::string& folder, std::string_view entry) {
    if (folder.empty()) return std::string(entry);
    if (folder.back() == '/') return folder + std::string(entry);
    return folder + "/" + std::string(entry);
}

// The entry of `folder` whose name equals `entry` when case is ignored; the first in sorted
// order when several do, so the choice does not depend on the order the folder lists them.
std::string findIgnoringCase(const std::string& folder, std::string_view entry) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return {};
    std::string best;
    while (dirent* item = ::readdir(listing)) {
        std::string_view candidate(item->d_name);
        if (sameIgnoringCase(candidate, entry) && (best.empty() || candidate < best)) best = candidate;
    }
    ::closedir(listing);
    return best;
}

}  // namespace

std::string resolveFileName(std::string_view name) {
    std::string written(name);
    if (!validName(name) || existsAsWritten(written)) return written;
    std::string resolved = written.front() == '/' ? "/" : "";
    std::size_t start = resolved.size();
    while (start <= written.size()) {
        std::size_t end = written.find('/', start);
        if (end == std::string::npos) end = written.size();
        std::string_view part = std::string_view(written).substr(start, end - start);
        bool last = end == written.size();
        if (!part.empty()) {
            std::string direct = joinPath(resolved, part);
            if (part == "." || part == ".." || existsAsWritten(direct)) {
                resolved = direct;
            } else if (std::string found = findIgnoringCase(resolved, part); !found.empty()) {
                resolved = joinPath(resolved, found);
            } else {
                // Nothing of that name here: the rest stands as written (a new file is made
                // in the folder that was found).
                return joinPath(resolved, std::string_view(written).substr(start));
            }
        }
        if (last) break;
        start = end + 1;
    }
    if (written.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
    return resolved;
}

int availableFileNumber() {
    for (int number = kFirstFileNumber; number <= kLastFileNumber; ++number)
        if (openFiles[static_cast<std::size_t>(number)].descriptor < 0) return number;
    reportRuntimeError(RuntimeError::TooManyFiles);
    return 0;
}

std::optional<FileFailure> openBinaryFileQuietly(std::string_view name, int fileNumber, FileAccess access) {
    // A write beyond the file-size limit must fail with EFBIG, which is reported and taken
    // back, not end the program with the signal's default action.
    static std::once_flag ignoreSizeSignal;
    std::call_once(ignoreSizeSignal, [] { ::signal(SIGXFSZ, SIG_IGN); });
    if (fileNumber < kFirstFileNumber || fileNumber > kLastFileNumber || !validName(name))
        return FileFailure{RuntimeError::BadFileNameOrNumber, EINVAL, "Bad file name or number"};
    OpenFile& slot = openFiles[static_cast<std::size_t>(fileNumber)];
    if (slot.descriptor >= 0) return FileFailure{RuntimeError::FileAlreadyOpen, EBUSY, "File already open"};
    std::string path = resolveFileName(name);
    // Never O_TRUNC: the image is edited in place. Without waiting: a FIFO under the name
    // would otherwise hold the program until something opened its other end.
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (access) {
        case FileAccess::ReadWrite: flags |= O_RDWR | O_CREAT; break;
        case FileAccess::ReadOnly: flags |= O_RDONLY | O_NONBLOCK; break;
        case FileAccess::WriteExisting: flags |= O_RDWR | O_NONBLOCK; break;
    }
    int descriptor = systemOpen(path.c_str(), flags, 0666);
    int code = errno;
    if (descriptor >= 0 && access != FileAccess::ReadWrite) {
        struct stat info {};
        const bool known = systemFstat(descriptor, &info) == 0;
        code = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
        if (code == 0 && !S_ISREG(info.st_mode)) {
            ::close(descriptor);
            return FileFailure{RuntimeError::BadFileMode, 0, "Not a regular file"};
        }
        if (code != 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
    if (descriptor < 0) return failureOf(code);
    slot.descriptor = descriptor;
    slot.path = std::move(path);
    return std::nullopt;
}

bool openBinaryFile(std::string_view name, int fileNumber, FileAccess access) {
    const std::optional<FileFailure> failure = openBinaryFileQuietly(name, fileNumber, access);
    if (!failure) return true;
    if (failure->error == RuntimeError::BadFileNameOrNumber || failure->error == RuntimeError::FileAlreadyOpen) {
        reportRuntimeError(failure->error);
    } else {
        reportRuntimeError(failure->error, "Could not open " + resolveFileName(name) + ": " + failure->reason + ".");
    }
    return false;
}

std::optional<FileFailure> fileLengthQuietly(int fileNumber, long& length) {
    length = 0;
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    struct stat info {};
    if (systemFstat(file->descriptor, &info) != 0) return failureOf(errno);
    length = static_cast<long>(info.st_size);
    return std::nullopt;
}

long fileLength(int fileNumber) {
    long length = 0;
    if (const auto failure = fileLengthQuietly(fileNumber, length)) reportFailure(*failure, fileNumber, "read");
    return length;
}

std::optional<FileFailure> readBytesAtQuietly(int fileNumber, long position, std::span<std::uint8_t> bytes, std::size_t& got) {
    got = 0;
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    if (position < 1) return misuseOf(RuntimeError::BadRecordNumber);
    // A range that ends beyond what a file can hold lies past the end: zeros.
    const std::optional<long long> offset = offsetOf(position, bytes.size());
    if (!offset) return std::nullopt;
    if (!readFully(file->descriptor, *offset, bytes, got)) {
        const int code = errno;
        got = 0;
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        return failureOf(code);
    }
    return std::nullopt;
}

std::optional<std::size_t> readBytesAt(int fileNumber, long position, std::span<std::uint8_t> bytes) {
    std::size_t got = 0;
    if (const auto failure = readBytesAtQuietly(fileNumber, position, bytes, got)) {
        reportFailure(*failure, fileNumber, "read");
        return std::nullopt;
    }
    return got;
}

std::optional<std::size_t> readStringAt(int fileNumber, long position, std::string& text) {
    return readBytesAt(fileNumber, position, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

std::optional<FileFailure> writeBytesAtQuietly(int fileNumber, long position, std::span<const std::uint8_t> bytes,
                                               std::size_t& written) {
    written = 0;
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    const std::optional<long long> offset = offsetOf(position, bytes.size());
    if (!offset) return misuseOf(RuntimeError::BadRecordNumber);
    const bool whole = files_detail::writeAllOf(bytes.size(), [&](std::size_t done) {
        // Each call starts where the last one ended: everything before it reached the file.
        written = done;
        return systemPwrite(file->descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(*offset) + static_cast<off_t>(done));
    });
    if (whole) {
        written = bytes.size();
        return std::nullopt;
    }
    return failureOf(errno);
}

bool writeBytesAt(int fileNumber, long position, std::span<const std::uint8_t> bytes) {
    OpenFile* file = openFile(fileNumber);
    const std::optional<long long> offset = offsetOf(position, bytes.size());
    if (file == nullptr || !offset) {
        reportRuntimeError(file == nullptr ? RuntimeError::BadFileNameOrNumber : RuntimeError::BadRecordNumber);
        return false;
    }
    long oldLength = 0;
    if (const auto failure = fileLengthQuietly(fileNumber, oldLength)) {
        reportFailure(*failure, fileNumber, "write");
        return false;
    }
    // What the write may overwrite, kept so that a failed write can be taken back whole.
    std::vector<std::uint8_t> before;
    if (*offset < oldLength) {
        before.resize(static_cast<std::size_t>(std::min<long long>(oldLength - *offset, static_cast<long long>(bytes.size()))));
        std::size_t got = 0;
        if (!readFully(file->descriptor, *offset, before, got)) {
            reportFailure(failureOf(errno), fileNumber, "write");
            return false;
        }
        before.resize(got);
    }
    std::size_t written = 0;
    const auto failure = writeBytesAtQuietly(fileNumber, position, bytes, written);
    if (!failure) return true;
    writeFully(file->descriptor, *offset, before);
    if (::ftruncate(file->descriptor, static_cast<off_t>(oldLength)) != 0) {
        // The failure already goes to the report; the file keeps what it could not undo.
    }
    reportFailure(*failure, fileNumber, "write");
    return false;
}

void writeStringAt(int fileNumber, long position, std::string_view text) {
    writeBytesAt(fileNumber, position, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<FileFailure> lockFile(int fileNumber, FileLock lock) {
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    // The whole file, held by this open of it rather than by the process, so that two opens
    // in one program take turns as two programs do.
    struct flock range {};
    range.l_type = lock == FileLock::Write ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (systemLock(file->descriptor, &range) == 0) return std::nullopt;
        const int code = errno;
        if (code == EINTR) continue;
        if (locksNotKept(code)) return std::nullopt;
        if (code != EAGAIN && code != EACCES) return failureOf(code);
        if (std::chrono::steady_clock::now() >= giveUp)
            return FileFailure{RuntimeError::PermissionDenied, EWOULDBLOCK, std::strerror(EWOULDBLOCK)};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<FileFailure> duplicateFile(int fileNumber, int newNumber) {
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr || newNumber < kFirstFileNumber || newNumber > kLastFileNumber) return misuseOf(RuntimeError::BadFileNameOrNumber);
    OpenFile& slot = openFiles[static_cast<std::size_t>(newNumber)];
    if (slot.descriptor >= 0) return FileFailure{RuntimeError::FileAlreadyOpen, EBUSY, "File already open"};
    const int descriptor = systemDuplicate(file->descriptor);
    if (descriptor < 0) return failureOf(errno);
    slot = OpenFile{descriptor, file->path};
    return std::nullopt;
}

std::optional<FileFailure> syncFile(int fileNumber) {
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    if (systemFsync(file->descriptor) != 0) return failureOf(errno);
    return std::nullopt;
}

std::optional<FileFailure> closeFile(int fileNumber) {
    OpenFile* file = openFile(fileNumber);
    if (file == nullptr) return misuseOf(RuntimeError::BadFileNameOrNumber);
    const int descriptor = file->descriptor;
    *file = OpenFile{};
    // EINTR too: the descriptor is gone, and what was written may not have reached the disk.
    if (systemClose(descriptor) != 0) return failureOf(errno);
    return std::nullopt;
}

void closeAllFiles() {
    for (OpenFile& slot : openFiles) {
        if (slot.descriptor >= 0) systemClose(slot.descriptor);
        slot = OpenFile{};
    }
}

void deleteFiles(std::string_view name) {
    if (!validName(name)) {
        reportRuntimeError(RuntimeError::BadFileNameOrNumber);
        return;
    }
    std::string path = resolveFileName(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        reportRuntimeError(errno == ENOENT ? RuntimeError::FileNotFound : errorFromErrno(errno));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        reportRuntimeError(RuntimeError::PathFileAccessError);
        return;
    }
    if (::unlink(path.c_str()) != 0) reportRuntimeError(errorFromErrno(errno));
}

std::optional<std::size_t> loadMemoryImage(std::string_view fileName, std::span<std::int16_t> elements) {
    const std::string name(fileName);
    auto fail = [&name](RuntimeError error, const std::string& what) {
        reportRuntimeError(error, what);
        return std::nullopt;
    };
    auto systemFailure = [&](const char* doing, int code) {
        return fail(errorFromErrno(code), std::string("Could not ") + doing + " " + name + ": " + std::strerror(code) + ".");
    };
    if (!validName(fileName)) return fail(RuntimeError::BadFileNameOrNumber, "The file name \"" + name + "\" is not valid.");
    std::string path = resolveFileName(fileName);
    // Opened for reading only: a missing picture file must not be left behind empty. Without
    // waiting: a FIFO or device under the picture's name would otherwise hold the program
    // until something wrote to it; fstat below refuses it.
    int descriptor = systemOpen(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (descriptor < 0) {
        if (errno == ENOENT) return fail(RuntimeError::FileNotFound, "The file " + name + " was not found.");
        return systemFailure("open", errno);
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat info {};
    if (systemFstat(descriptor, &info) != 0) return systemFailure("read", errno);
    if (!S_ISREG(info.st_mode)) return fail(RuntimeError::BadFileMode, name + " is a folder or a device, not a file.");
    std::array<std::uint8_t, 7> header{};
    std::size_t got = 0;
    if (!readFully(descriptor, 0, header, got)) return systemFailure("read", errno);
    std::size_t length = static_cast<std::size_t>(header[5] | header[6] << 8);
    if (got < header.size() || header[0] != 0xFD)
        return fail(RuntimeError::BadFileMode, "The file " + name + " is damaged: its header is not valid.");
    std::vector<std::uint8_t> data(length);
    if (!readFully(descriptor, static_cast<long long>(header.size()), data, got)) return systemFailure("read", errno);
    if (got < length)
        return fail(RuntimeError::BadFileMode, "The file " + name + " is damaged: it is shorter than its header says.");
    // Only what fits in the array is laid down; an odd last byte sets only the low half.
    std::size_t fits = std::min(length, 2 * elements.size());
    for (std::size_t k = 0; k < fits; ++k) {
        auto element = static_cast<std::uint16_t>(elements[k / 2]);
        element = k % 2 == 0 ? static_cast<std::uint16_t>((element & 0xFF00) | data[k])
                             : static_cast<std::uint16_t>((element & 0x00FF) | data[k] << 8);
        elements[k / 2] = static_cast<std::int16_t>(element);
    }
    return fits;
}

}  // namespace mapedit
