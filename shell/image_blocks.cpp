#include "shell/image_blocks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/rom.h"
#include "shell/state.h"

namespace mapedit {

namespace {

// What was asked of the image, which every report ends by saying did not happen.
enum class Task { Read, Save };

std::string_view outcomeClause(Task task) { return task == Task::Read ? "nothing was read" : "nothing was saved"; }
std::string_view outcomeSentence(Task task) { return task == Task::Read ? "Nothing was read." : "Nothing was saved."; }

// A failure of a read or a save, to be reported once the image is closed again: a report
// waits for the user, and an editor on the same image must not wait for the lock meanwhile.
struct Fault {
    RuntimeError error;
    std::string detail;
};

void report(const Fault& fault) { reportRuntimeError(fault.error, fault.detail); }

BlockOnDisk& kept(ImageBlock block) { return state.imageAsRead[static_cast<std::size_t>(block)]; }

Fault gone(Task task) {
    return {RuntimeError::FileNotFound, "The image " + imageNameOnDisk() + " is gone: " + std::string(outcomeClause(task)) + "."};
}

Fault cutShort() {
    return {RuntimeError::InputPastEndOfFile, "The image " + imageNameOnDisk() + " is cut short: nothing was read."};
}

Fault changedOnDisk() {
    return {RuntimeError::BadFileMode, "The image " + imageNameOnDisk() + " has changed on disk since it was read: nothing was saved."};
}

// A call of the system that failed on the open image, with its own words.
Fault systemFault(const FileFailure& failure, std::string_view doing, std::string_view afterwards) {
    return {failure.error,
            "Could not " + std::string(doing) + " the image " + imageNameOnDisk() + ": " + failure.reason + ". " + std::string(afterwards)};
}

// An open of the image that failed.
Fault openFault(const FileFailure& failure, std::string_view doing) {
    const std::string name = imageNameOnDisk();
    if (failure.systemError == EISDIR) return {failure.error, name + " is a folder, not an image."};
    if (failure.systemError == 0) return {failure.error, name + " is not a regular file."};
    if (failure.systemError == ENOENT && fileKindOf(state.romFileName) == FileKind::BrokenLink)
        return {failure.error, name + " is a link to a file that does not exist."};
    return {failure.error, "Could not " + std::string(doing) + " the image " + name + ": " + failure.reason + "."};
}

const std::array<std::uint8_t, 15>& signatureBeingEdited() {
    return state.foreignSignature ? *state.foreignSignature : romSignatures[releaseColumn()];
}

std::string releaseBeingEdited() {
    if (state.foreignSignature) return "the image that was read";
    return state.romVersion == DragonQuest ? "a Dragon Quest image" : "a Dragon Warrior image";
}

// Opens the image, never creating it, locks it for the task, and checks that it is still the
// image that was read: there, not empty, with its signature. Gives the file's length, or the
// fault; the caller closes the file either way.
std::optional<Fault> openKnownImage(int fileNumber, Task task, long& length) {
    const std::string_view doing = task == Task::Read ? "read" : "write";
    const FileAccess access = task == Task::Read ? FileAccess::ReadOnly : FileAccess::WriteExisting;
    if (const auto failure = openBinaryFileQuietly(state.romFileName, fileNumber, access)) {
        if (failure->systemError == ENOENT) return gone(task);
        return openFault(*failure, doing);
    }
    // From here to the closing is one step for every editor that locks the image too: a save
    // of another editor cannot come between this one's check and its write, nor half-way
    // through a read.
    if (const auto failure = lockFile(fileNumber, task == Task::Read ? FileLock::Read : FileLock::Write))
        return systemFault(*failure, "lock", outcomeSentence(task));
    if (const auto failure = fileLengthQuietly(fileNumber, length)) return systemFault(*failure, "read", outcomeSentence(task));
    if (length == 0) return gone(task);
    // Another file copied over the image while the editor ran (the other release, a different
    // game) holds other things at this release's places. A file too short for the signature
    // reads as zeros past its end, as it did when it was chosen.
    std::array<std::uint8_t, 15> found{};
    std::size_t got = 0;
    if (const auto failure = readBytesAtQuietly(fileNumber, kSignaturePosition, found, got))
        return systemFault(*failure, "read", outcomeSentence(task));
    if (found == signatureBeingEdited()) return std::nullopt;
    return Fault{RuntimeError::BadFileMode,
                 "The image " + imageNameOnDisk() + " is no longer " + releaseBeingEdited() + ": " + std::string(outcomeClause(task)) + "."};
}

bool endsWithin(long position, std::size_t size, long length) { return position - 1 + static_cast<long>(size) <= length; }

// The bytes of the open image at every block, or the fault when the file ends before one of
// them or the system fails to read it.
std::optional<Fault> readOpenImage(int fileNumber, long length, std::initializer_list<BlockRead> blocks,
                                   std::vector<std::vector<std::uint8_t>>& found) {
    for (const BlockRead& b : blocks) {
        if (!endsWithin(b.position, b.into.size(), length)) return cutShort();
        found.emplace_back(b.into.size());
        std::size_t got = 0;
        if (const auto failure = readBytesAtQuietly(fileNumber, b.position, found.back(), got))
            return systemFault(*failure, "read", outcomeSentence(Task::Read));
        // Cut after its length was taken, by a program that does not lock it: the zeros past
        // its end are no bytes of the image.
        if (got < b.into.size()) return cutShort();
    }
    return std::nullopt;
}

bool readBlocks(std::initializer_list<BlockRead> blocks, bool chosen) {
    const int fileNumber = availableFileNumber();
    long length = 0;
    std::vector<std::vector<std::uint8_t>> found;
    std::optional<Fault> fault = openKnownImage(fileNumber, Task::Read, length);
    if (!fault) fault = readOpenImage(fileNumber, length, blocks, found);
    closeAllFiles();
    if (fault) {
        report(*fault);
        return false;
    }
    // Blocks read from the image the editor had before say nothing about this one.
    if (chosen) state.imageAsRead = {};
    std::size_t i = 0;
    for (const BlockRead& b : blocks) {
        const std::vector<std::uint8_t>& bytes = found[i++];
        std::copy(bytes.begin(), bytes.end(), b.into.begin());
        rememberImageBlock(b.block, b.position, bytes);
    }
    return true;
}

// Another program, or another editor on the same image, may have written there since: a
// whole block written over that would undo its work unseen. The file cut short would grow
// back around the block with zeros.
std::optional<Fault> checkBlocks(int fileNumber, long length, std::initializer_list<BlockWrite> blocks) {
    for (const BlockWrite& b : blocks) {
        const BlockOnDisk& known = kept(b.block);
        if (known.bytes.empty() || known.position != b.position || known.bytes.size() != b.from.size() ||
            !endsWithin(b.position, b.from.size(), length))
            return changedOnDisk();
        std::vector<std::uint8_t> there(b.from.size());
        std::size_t got = 0;
        if (const auto failure = readBytesAtQuietly(fileNumber, b.position, there, got))
            return systemFault(*failure, "read", outcomeSentence(Task::Save));
        if (got < there.size() || there != known.bytes) return changedOnDisk();
    }
    return std::nullopt;
}

// Puts back the kept bytes over what the save wrote (`reached` bytes of each block, from its
// first on) and onto the disk. True when all of it is back.
bool writeBack(int fileNumber, std::initializer_list<BlockWrite> blocks, const std::vector<std::size_t>& reached) {
    bool back = true;
    bool wroteAny = false;
    std::size_t i = 0;
    for (const BlockWrite& b : blocks) {
        const std::size_t count = reached[i++];
        if (count == 0) continue;
        wroteAny = true;
        std::size_t written = 0;
        if (writeBytesAtQuietly(fileNumber, b.position, std::span(kept(b.block).bytes).first(count), written)) back = false;
    }
    return back && (!wroteAny || !syncFile(fileNumber));
}

// The same after the image was closed: opened again and locked for it.
bool writeBackAfterClosing(std::initializer_list<BlockWrite> blocks, const std::vector<std::size_t>& reached) {
    const int fileNumber = availableFileNumber();
    const bool back = !openBinaryFileQuietly(state.romFileName, fileNumber, FileAccess::WriteExisting) &&
                      !lockFile(fileNumber, FileLock::Write) && writeBack(fileNumber, blocks, reached);
    return !closeFile(fileNumber) && back;
}

// Writes every block into the image checked and locked under `fileNumber`, puts it on the
// disk and closes the image. Nothing when all of it is there; otherwise the fault, after what
// was written has been written back where that could be done.
std::optional<Fault> writeCheckedImage(int fileNumber, std::initializer_list<BlockWrite> blocks) {
    std::vector<std::size_t> reached(blocks.size(), 0);
    std::optional<FileFailure> failure;
    std::size_t i = 0;
    for (const BlockWrite& b : blocks) {
        failure = writeBytesAtQuietly(fileNumber, b.position, b.from, reached[i++]);
        if (failure) break;
    }
    if (!failure) failure = syncFile(fileNumber);
    bool back = !failure || writeBack(fileNumber, blocks, reached);
    const std::optional<FileFailure> closing = closeFile(fileNumber);
    if (closing && !failure) {
        // Written and synced, but the closing says a write may have been lost: the image
        // holds the save only in part, or wholly; put it back as it was.
        failure = closing;
        back = writeBackAfterClosing(blocks, reached);
    } else if (closing) {
        back = false;
    }
    if (!failure) return std::nullopt;
    return systemFault(*failure, "write", back ? "Nothing was saved." : "The image may be partly written.");
}

}  // namespace

std::string imageNameOnDisk() { return resolveFileName(state.romFileName); }

bool openChosenImage(int fileNumber) {
    const auto failure = openBinaryFileQuietly(state.romFileName, fileNumber, FileAccess::ReadOnly);
    if (!failure) return true;
    report(openFault(*failure, "read"));
    return false;
}

bool readImageBlocks(std::initializer_list<BlockRead> blocks) { return readBlocks(blocks, false); }

bool readChosenImageBlocks(std::initializer_list<BlockRead> blocks) { return readBlocks(blocks, true); }

bool writeImageBlocks(std::initializer_list<BlockWrite> blocks) {
    const int fileNumber = availableFileNumber();
    long length = 0;
    std::optional<Fault> fault = openKnownImage(fileNumber, Task::Save, length);
    if (!fault) fault = checkBlocks(fileNumber, length, blocks);
    if (fault) {
        closeAllFiles();
    } else {
        fault = writeCheckedImage(fileNumber, blocks);
    }
    if (fault) {
        report(*fault);
        return false;
    }
    for (const BlockWrite& b : blocks) rememberImageBlock(b.block, b.position, b.from);
    return true;
}

std::span<const std::uint8_t> keptImageBlock(ImageBlock block) { return kept(block).bytes; }

bool imageBlockKnown(ImageBlock block) { return !kept(block).bytes.empty(); }

void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes) {
    kept(block) = BlockOnDisk{position, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace mapedit
