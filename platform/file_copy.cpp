// Making a new image as a verified copy of another, and removing a file only while it is
// empty. Both work on the disk directly, so that what they decide on is the file as it is
// now, not what an earlier open of it reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace mapedit {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The result of close() matters for a file just written: it may be the first report of
    // a failed write.
    bool close() {
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// As many bytes as the file still gives, up to the buffer's size; -1 on a read error.
long readSome(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

bool writeAll(int fd, const unsigned char* buffer, std::size_t size) {
    return files_detail::writeAllOf(size, [&](std::size_t done) { return ::write(fd, buffer + done, size - done); });
}

bool copyBytes(int from, int to) {
    std::array<unsigned char, kChunk> buffer;
    for (;;) {
        const long n = readSome(from, buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// Both files read from their first byte must give the same bytes and end together.
bool sameBytes(int first, int second) {
    std::array<unsigned char, kChunk> a;
    std::array<unsigned char, kChunk> b;
    if (::lseek(first, 0, SEEK_SET) != 0 || ::lseek(second, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const long na = readSome(first, a.data(), a.size());
        const long nb = readSome(second, b.data(), b.size());
        if (na < 0 || nb < 0 || na != nb) return false;
        if (na == 0) return true;
        if (!std::equal(a.begin(), a.begin() + na, b.begin())) return false;
    }
}

}  // namespace

CopyResult copyFileExact(std::string_view from, std::string_view to, std::string* reason) {
    // The system's own words for why, taken before anything else can change errno.
    auto failed = [reason](int error) {
        if (reason != nullptr) *reason = error != 0 ? std::strerror(error) : "the copy did not read back the same";
        return CopyResult::Failed;
    };
    const std::string source = resolveFileName(from);
    // The folder of the new name is looked up as every name is, so the copy lands where the
    // later opening of that name finds it; a file that already answers to it is never replaced.
    const std::string target = resolveFileName(to);
    if (target.empty()) return failed(ENOENT);

    Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!in.valid()) return failed(errno);
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0) return failed(errno);
    if (!S_ISREG(sourceInfo.st_mode)) return failed(EINVAL);

    Descriptor out{::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    // Nothing was made, so nothing to remove.
    if (!out.valid()) return errno == EEXIST ? CopyResult::TargetExists : failed(errno);

    errno = 0;
    bool made = copyBytes(in.get(), out.get()) && ::fsync(out.get()) == 0;
    made = made && sameBytes(in.get(), out.get());
    made = out.close() && made;
    const int error = errno;
    if (!made) {
        ::unlink(target.c_str());
        return failed(error);
    }
    return CopyResult::Made;
}

FileKind fileKindOf(std::string_view name) {
    const std::string found = resolveFileName(name);
    struct stat info {};
    // A folder that may not be searched hides whether the name exists: that is no "missing".
    if (::lstat(found.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    if (::stat(found.c_str(), &info) != 0) return FileKind::BrokenLink;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    if (!S_ISREG(info.st_mode)) return FileKind::Other;
    return info.st_size == 0 ? FileKind::EmptyFile : FileKind::File;
}

bool deleteFileIfEmpty(std::string_view name) {
    const std::string found = resolveFileName(name);
    // A link is the user's, whatever it points to: removing it would lose the link, and the
    // empty file it may lead to is not the name that was asked about.
    struct stat info {};
    if (::lstat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) return false;
    deleteFiles(name);
    return ::lstat(found.c_str(), &info) != 0;
}

}  // namespace mapedit
