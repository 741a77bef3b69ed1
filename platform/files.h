#pragma once
// File service: numbered files, always opened for reading and writing, addressed by 1-based
// byte positions. A missing file is created empty and no file is ever truncated; reading past
// the end gives zero bytes and never grows the file; writing past the end extends the file
// with zero bytes. A name that does not exist as written is looked up case-insensitively,
// folder by folder, the way names behave on the system this editor came from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mapedit {

int availableFileNumber();
void openBinaryFile(std::string_view name, int fileNumber);
long fileLength(int fileNumber);
void readBytesAt(int fileNumber, long position, std::span<std::uint8_t> bytes);
// Fills `text` over its whole present length.
void readStringAt(int fileNumber, long position, std::string& text);
void writeBytesAt(int fileNumber, long position, std::span<const std::uint8_t> bytes);
void writeStringAt(int fileNumber, long position, std::string_view text);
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
// Deletes the file (as deleteFiles does) only if it exists and holds no byte at that moment;
// true when it was deleted.
bool deleteFileIfEmpty(std::string_view name);

// True when the name, looked up as every name is, is a regular file holding a byte or more.
bool isNonEmptyFile(std::string_view name);
// The name as it is found on disk (after the case-insensitive lookup). When no such file
// exists: the folders that do exist as found, the rest as written (where a new file is made).
std::string resolveFileName(std::string_view name);

}  // namespace mapedit
