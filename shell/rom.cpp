#include "shell/rom.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/console.h"
#include "shell/state.h"

namespace mapedit {

// The 15 bytes that follow the iNES header in each release.
const std::array<std::array<std::uint8_t, 15>, 2> romSignatures = {{
    {0x00, 0x00, 0x7E, 0xAA, 0xBD, 0xBA, 0x47, 0x99, 0xDA, 0xB6, 0xA2, 0xA7, 0x62, 0xAA, 0x3D},
    {0x0A, 0x00, 0x3C, 0x00, 0xB4, 0x00, 0x30, 0x02, 0xDC, 0x05, 0x48, 0x26, 0x02, 0x00, 0x14},
}};

namespace {

constexpr long kSignaturePosition = 17;  // right after the 16-byte header
constexpr std::string_view kDefaultImage = "DragonW1.NES";
constexpr std::string_view kNothingRead = "nothing was read";
constexpr std::string_view kNothingSaved = "nothing was saved";

long mapBlockPosition() {
    return kMapBlockPosition[releaseColumn()];
}

BlockOnDisk& asRead(ImageBlock block) { return state.imageAsRead[static_cast<std::size_t>(block)]; }

std::string nameFromCommandLine(const std::string& commandLine) {
    std::string name = upperCased(commandLine);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".NES") != 0) name += ".NES";
    return name;
}

void printBlankLines(int count) {
    for (int i = 0; i < count; ++i) printText("", kEndLine);
}

void reportImageGone(std::string_view outcome) {
    reportRuntimeError(RuntimeError::FileNotFound, "The image " + state.romFileName + " is gone: " + std::string(outcome) + ".");
}

// An open of the image that failed, said once with the system's reason.
void reportOpenFailure(const FileFailure& failure, std::string_view doing) {
    if (failure.systemError == EISDIR) {
        reportRuntimeError(failure.error, state.romFileName + " is a folder, not an image.");
    } else if (failure.systemError == ENOENT && fileKindOf(state.romFileName) == FileKind::BrokenLink) {
        reportRuntimeError(failure.error, state.romFileName + " is a link to a file that does not exist.");
    } else {
        reportRuntimeError(failure.error, "Could not " + std::string(doing) + " the image " + state.romFileName + ": " + failure.reason + ".");
    }
}

// The bytes of the open image at every block, or nothing after one report when the file
// ends before one of them (or the system fails to read it).
std::optional<std::vector<std::vector<std::uint8_t>>> readOpenImage(int fileNumber, std::initializer_list<BlockRead> blocks) {
    const long length = fileLength(fileNumber);
    std::vector<std::vector<std::uint8_t>> found;
    for (const BlockRead& b : blocks) {
        if (b.position - 1 + static_cast<long>(b.into.size()) > length) {
            reportRuntimeError(RuntimeError::InputPastEndOfFile, "The image " + state.romFileName + " is cut short: nothing was read.");
            return std::nullopt;
        }
        found.emplace_back(b.into.size());
        if (!readBytesAt(fileNumber, b.position, found.back())) return std::nullopt;
    }
    return found;
}

void takeBlocks(std::initializer_list<BlockRead> blocks, const std::vector<std::vector<std::uint8_t>>& found) {
    std::size_t i = 0;
    for (const BlockRead& b : blocks) {
        const std::vector<std::uint8_t>& bytes = found[i++];
        std::copy(bytes.begin(), bytes.end(), b.into.begin());
        rememberImageBlock(b.block, b.position, bytes);
    }
}

// Reads the chosen image: the signature (with its question) and the map block, in one opening.
// The file is only read, so an image its user may not write opens as well. False after one
// report: the name is asked for again, and nothing of the file has been taken.
bool readChosenImage() {
    if (const auto failure = openBinaryFileQuietly(state.romFileName, state.romFileNumber, FileAccess::ReadOnly)) {
        reportOpenFailure(*failure, "read");
        return false;
    }
    checkRomSignature();
    const std::initializer_list<BlockRead> block = {{ImageBlock::Map, mapBlockPosition(), state.mapBlock.bytes()}};
    const auto found = readOpenImage(state.romFileNumber, block);
    closeAllFiles();
    if (!found) return false;
    // Blocks read from the image the editor had before say nothing about this one.
    state.imageAsRead = {};
    takeBlocks(block, *found);
    return true;
}

// Asks for an existing image until one is read, then makes a verified copy of it under
// `newName`, whose map block is the source's. `newName` is taken by value: romFileName holds
// each source's name meanwhile. False when the copy could not be made (a file has come to
// stand under the new name, its folder is missing or cannot be written, the disk is full): the
// reason is shown and the caller asks for a name again, since another source would fail the
// same way.
bool createFromExisting(std::string newName) {
    for (;;) {
        state.romFileName = promptFileName("Enter EXISTING DW file:", "NES", kDefaultImage);
        const FileKind kind = fileKindOf(state.romFileName);
        if (kind == FileKind::Missing || kind == FileKind::EmptyFile) {
            printBlankLines(3);
            printText("That file doesn't exist.", kEndLine);
            continue;
        }
        const std::string source = state.romFileName;
        if (!readChosenImage()) continue;
        std::string reason;
        const CopyResult copy = copyFileExact(source, newName, &reason);
        if (copy != CopyResult::Made) {
            printBlankLines(3);
            if (copy == CopyResult::TargetExists) {
                printText("The copy could not be made: " + newName + " already exists.", kEndLine);
            } else {
                printText("The copy could not be made: " + reason + ".", kEndLine);
            }
            return false;
        }
        // The copy was read back against the source: its blocks are the source's.
        state.romFileName = newName;
        return true;
    }
}

}  // namespace

void openRomFile() {
    for (;;) {
        if (state.commandLine.empty()) {
            state.romFileName = promptFileName("File Name:", "NES", kDefaultImage);
        } else {
            state.romFileName = nameFromCommandLine(state.commandLine);
        }
        state.commandLine.clear();
        state.romFileNumber = availableFileNumber();

        // Only a missing name or an empty file is "not found": the look opens nothing, so no
        // file is left behind whatever happens at the question.
        const FileKind kind = fileKindOf(state.romFileName);
        if (kind != FileKind::Missing && kind != FileKind::EmptyFile) {
            if (readChosenImage()) return;
            continue;
        }
        printBlankLines(3);
        printText("The file, ");
        printText(state.romFileName);
        printText(" was not found.  Do you want to create it?", kEndLine);
        const int create = askYesNo();
        // Only an empty file of that name goes: never a link, nor a file that has come to
        // hold bytes meanwhile.
        deleteFileIfEmpty(state.romFileName);
        if (create == 1 && createFromExisting(state.romFileName)) return;
    }
}

void checkRomSignature() {
    std::array<std::uint8_t, 15> found{};
    readBytesAt(state.romFileNumber, kSignaturePosition, found);
    state.romVersion = DragonWarrior;
    state.foreignSignature.reset();
    if (found == romSignatures[DragonWarrior]) return;
    if (found == romSignatures[DragonQuest]) {
        state.romVersion = DragonQuest;
        return;
    }
    state.foreignSignature = found;

    playAlertTone();
    printBlankLines(3);
    printText("First 15 bytes of ROM are:", kEndLine);
    // Value i at column 3 * i, the grid of the two expected rows below, so a differing byte
    // stands right under its expected value.
    for (int i = 1; i <= 15; ++i) {
        positionCursor(cursorRow(), 3 * i);
        printText(formatHex(found[static_cast<std::size_t>(i - 1)]));
    }
    printBlankLines(2);
    printText("The bytes should be:", kEndLine);
    printText("  0  0  7E AA BD BA 47 99 DA B6 A2 A7 62 AA 3D  for Dragon Warrior and", kEndLine);
    printText("  A  0  3C 0  B4 0  30 2  DC 5  48 26 2  0  14  for Dragon Quest.", kEndLine);
    printText("The loaded ROM might not be Dragon Warrior/Quest.  Continue?", kEndLine);
    if (askYesNo() == 0) quitProgram();
}

namespace {

const std::array<std::uint8_t, 15>& signatureBeingEdited() {
    return state.foreignSignature ? *state.foreignSignature : romSignatures[releaseColumn()];
}

std::string releaseBeingEdited() {
    if (state.foreignSignature) return "the image that was read";
    return state.romVersion == DragonQuest ? "a Dragon Quest image" : "a Dragon Warrior image";
}

// Opens the image, never creating it, and checks that it is still the image that was read:
// there, not empty, with its signature. False after one report, nothing left open.
bool openKnownImage(int fileNumber, FileAccess access, std::string_view outcome) {
    if (const auto failure = openBinaryFileQuietly(state.romFileName, fileNumber, access)) {
        if (failure->systemError == ENOENT) {
            reportImageGone(outcome);
        } else {
            reportOpenFailure(*failure, access == FileAccess::ReadOnly ? "read" : "write");
        }
        return false;
    }
    if (fileLength(fileNumber) == 0) {
        closeAllFiles();
        reportImageGone(outcome);
        return false;
    }
    // Another file copied over the image while the editor ran (the other release, a different
    // game) holds other things at this release's places.
    std::array<std::uint8_t, 15> found{};
    if (!readBytesAt(fileNumber, kSignaturePosition, found)) {
        closeAllFiles();
        return false;
    }
    if (found == signatureBeingEdited()) return true;
    closeAllFiles();
    reportRuntimeError(RuntimeError::BadFileMode,
                       "The image " + state.romFileName + " is no longer " + releaseBeingEdited() + ": " + std::string(outcome) + ".");
    return false;
}

// True when the open image holds at the block exactly what the editor last read or wrote there.
bool holdsWhatWasRead(int fileNumber, const BlockWrite& b) {
    const BlockOnDisk& known = asRead(b.block);
    if (known.position != b.position || known.bytes.size() != b.from.size() || known.bytes.empty()) return false;
    if (b.position - 1 + static_cast<long>(b.from.size()) > fileLength(fileNumber)) return false;
    std::vector<std::uint8_t> there(b.from.size());
    return readBytesAt(fileNumber, b.position, there) && there == known.bytes;
}

}  // namespace

bool readImageBlocks(std::initializer_list<BlockRead> blocks) {
    const int fileNumber = availableFileNumber();
    if (!openKnownImage(fileNumber, FileAccess::ReadOnly, kNothingRead)) return false;
    const auto found = readOpenImage(fileNumber, blocks);
    closeAllFiles();
    if (!found) return false;
    takeBlocks(blocks, *found);
    return true;
}

bool writeImageBlocks(std::initializer_list<BlockWrite> blocks) {
    const int fileNumber = availableFileNumber();
    if (!openKnownImage(fileNumber, FileAccess::WriteExisting, kNothingSaved)) return false;
    // Another program, or another editor on the same image, may have written there since: a
    // whole block written over that would undo its work unseen. The file cut short would
    // grow back around the block with zeros.
    for (const BlockWrite& b : blocks) {
        if (holdsWhatWasRead(fileNumber, b)) continue;
        closeAllFiles();
        reportRuntimeError(RuntimeError::BadFileMode,
                           "The image " + state.romFileName + " has changed on disk since it was read: nothing was saved.");
        return false;
    }
    bool written = true;
    for (const BlockWrite& b : blocks) {
        // A failed write is taken back and reported; what follows it is not written.
        written = writeBytesAt(fileNumber, b.position, b.from);
        if (!written) break;
        rememberImageBlock(b.block, b.position, b.from);
    }
    closeAllFiles();
    return written;
}

bool imageBlockKnown(ImageBlock block) { return !asRead(block).bytes.empty(); }

void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes) {
    asRead(block) = BlockOnDisk{position, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

void saveMapBlock() {
    state.romFileNumber = availableFileNumber();
    writeImageBlocks({{ImageBlock::Map, mapBlockPosition(), state.mapBlock.bytes()}});
}

}  // namespace mapedit
