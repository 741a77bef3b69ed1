#pragma once
// File service: numbered files addressed by 1-based byte positions. The read-write open reads
// and writes and creates a missing file empty; the image is opened only for reading, or for
// writing a file that exists, so that nothing is made that the user did not ask for. No file
// is ever truncated; reading past the end gives zero bytes and never grows the file; writing
// past the end extends the file with zero bytes. A name that does not exist as written is
// looked up case-insensitively, folder by folder: the editor upper-cases a name from the
// command line, and the file it names may be written in any case on disk.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace mapedit {

enum class FileAccess {
    ReadWrite,      // a missing file is created empty
    ReadOnly,       // never creates; a file its user may not write opens too
    WriteExisting,  // reads and writes, never creates
};

// Why a file call failed: the error to report (a number with its standard message), the
// system's error number and the system's own words. The system's number is 0 where the
// system did not fail but the name holds no regular file (a FIFO or a device).
struct FileFailure {
    RuntimeError error;
    int systemError;
    std::string reason;
};

enum class FileLock { Read, Write };

int availableFileNumber();
// Reports a failure (a line naming the file and the system's reason above the error) and
// gives false; the caller must not go on to use the number, which stays free.
bool openBinaryFile(std::string_view name, int fileNumber, FileAccess access);
// The same open without the report, for a caller that words it for its user. Only regular
// files open for ReadOnly and WriteExisting: a folder is a failure (EISDIR), a FIFO or a
// device one of error number 0, and a FIFO never holds the open.
std::optional<FileFailure> openBinaryFileQuietly(std::string_view name, int fileNumber, FileAccess access);
// 0 after a report naming the file when the system failed.
long fileLength(int fileNumber);
std::optional<FileFailure> fileLengthQuietly(int fileNumber, long& length);
// How many bytes the file gave from `position` on (the rest lie past its end and are zeros),
// or nothing after a report naming the file when the system failed; the bytes are then zeros.
std::optional<std::size_t> readBytesAt(int fileNumber, long position, std::span<std::uint8_t> bytes);
// Fills `text` over its whole present length, as readBytesAt does.
std::optional<std::size_t> readStringAt(int fileNumber, long position, std::string& text);
// The same read without the report; `got` is the count readBytesAt gives.
std::optional<FileFailure> readBytesAtQuietly(int fileNumber, long position, std::span<std::uint8_t> bytes, std::size_t& got);
// False after a report naming the file when the write failed; what it had changed is then
// taken back.
bool writeBytesAt(int fileNumber, long position, std::span<const std::uint8_t> bytes);
void writeStringAt(int fileNumber, long position, std::string_view text);
// The same write without the report and without taking anything back, for a caller that
// knows what the file held: on a failure `written` says how many of the bytes, from the
// first on, reached the file.
std::optional<FileFailure> writeBytesAtQuietly(int fileNumber, long position, std::span<const std::uint8_t> bytes,
                                               std::size_t& written);
// How long lockFile tries a lock that another program holds: long enough for another mapedit
// to end a save, which holds the image for milliseconds.
constexpr std::chrono::milliseconds kLockWait{2000};
// Takes a lock of that kind over the whole file for this opening of it, so that programs that
// lock it too take turns: a write lock excludes every other lock, read locks share. Only a
// file opened for writing takes a write lock. While another opening holds a lock that
// excludes it, it tries again for kLockWait, then gives up: error 70, system error
// EWOULDBLOCK (the file is locked by another program). The lock goes when the opening is
// closed under every number it has (duplicateFile). A file system without such locks is no
// failure: the file is then used unlocked. Reports nothing.
std::optional<FileFailure> lockFile(int fileNumber, FileLock lock);
// Makes `newNumber` a second number of the opening under `fileNumber`: both read and write
// the same file, and the opening, with its lock, lasts until both are closed. Reports nothing.
std::optional<FileFailure> duplicateFile(int fileNumber, int newNumber);
// Puts what was written into the file on the disk. Reports nothing.
std::optional<FileFailure> syncFile(int fileNumber);
// Closes the file and frees its number whatever happens; a failure may be the first news of
// a write that did not reach the disk. Reports nothing.
std::optional<FileFailure> closeFile(int fileNumber);
void closeAllFiles();
// Deletes exactly the one file of that name, taken literally (never a pattern).
void deleteFiles(std::string_view name);
// A memory-image file: byte 0xFD, segment, offset and length words (little-endian), then
// the data, laid into `elements` low byte first. Missing file: error 53; bad marker or fewer
// data bytes than the length says: error 54; each report has a line above it that names the
// file. Nothing is written past the end of `elements`. Gives the number of data bytes laid
// into `elements`, or nothing when the file could not be loaded.
std::optional<std::size_t> loadMemoryImage(std::string_view fileName, std::span<std::int16_t> elements);

// Makes `to` a new file holding exactly the bytes of `from`: the new file is created
// exclusively (an existing file is never overwritten), written in full and read back against
// the source. On any failure what was made is removed again. Both
// names are taken literally (never a pattern, never read by a command interpreter) and looked
// up as every other name is. Reports nothing; the caller says what went wrong, with the
// system's reason put in `reason` when the copy failed.
enum class CopyResult { Made, TargetExists, Failed };
CopyResult copyFileExact(std::string_view from, std::string_view to, std::string* reason = nullptr);
// Deletes the file (as deleteFiles does) only if it is a regular file, not a symbolic link,
// and holds no byte at that moment; true when it was deleted.
bool deleteFileIfEmpty(std::string_view name);

// What stands under a name, looked up as every name is, without opening it. A symbolic link
// is taken for what it points to, or BrokenLink when that does not exist.
enum class FileKind { Missing, EmptyFile, File, Folder, BrokenLink, Other };
FileKind fileKindOf(std::string_view name);
// The name as it is found on disk (after the case-insensitive lookup). When no such file
// exists: the folders that do exist as found, the rest as written (where a new file is made).
std::string resolveFileName(std::string_view name);

}  // namespace mapedit
