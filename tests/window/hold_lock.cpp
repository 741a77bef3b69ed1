// Holds a write lock over a whole file the way another program on the machine would: a POSIX
// record lock owned by this process (fcntl F_SETLKW), the kind lockf and most scripts take,
// not an open file description lock as the editor takes. It waits for the lock as lockf does,
// since an editor's save may hold it still for the moment after its bytes are in the file;
// prints "locked" once it holds it, then holds it until its standard input ends or it is
// killed; the system lets the lock go with the process.
//   hold_lock <file>
// Status 0 when it let the lock go because its input ended; 1 when the file could not be
// opened for reading and writing, the lock could not be taken, or its input could not be read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_lock <file>\n");
        return 2;
    }
    // A write lock needs a file open for writing; nothing is written.
    const int descriptor = ::open(argv[1], O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        std::fprintf(stderr, "hold_lock: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;  // from the start, length 0: to the end, however long the file grows
    while (::fcntl(descriptor, F_SETLKW, &range) != 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "hold_lock: cannot lock %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno != EINTR) {
            std::fprintf(stderr, "hold_lock: reading its input failed: %s\n", std::strerror(errno));
            return 1;
        }
    }
    // Closing any descriptor of the file in this process ends a lock of this kind.
    ::close(descriptor);
    return 0;
}
