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
// waits for the user, and an editor on the same image must not find it locked meanwhile.
struct Fault {
    RuntimeError error;
    std::string detail;
};

void report(const Fault& fault) { reportRuntimeError(fault.error, fault.detail); }

BlockOnDisk& kept(ImageBlock block) { return state.imageAsRead[static_cast<std::size_t>(block)]; }

void remember(ImageBlock block, long position, std::span<const std::uint8_t> bytes) {
    kept(block) = BlockOnDisk{position, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

Fault gone(Task task) {
    return {RuntimeError::FileNotFound, "The image " + imageNameOnDisk() + " is gone: " + std::string(outcomeClause(task)) + "."};
}

Fault cutShort() {
    return {RuntimeError::InputPastEndOfFile, "The image " + imageNameOnDisk() + " is cut short: nothing was read."};
}

// Another program held a lock on the image for longer than a save of another editor takes.
Fault lockedByAnother(Task task) {
    return {RuntimeError::PermissionDenied,
            "The image " + imageNameOnDisk() + " is locked by another program: " + std::string(outcomeClause(task)) + "."};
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

// Opens the image for the task, never creating it. The caller closes the file either way.
std::optional<Fault> openImage(int fileNumber, Task task) {
    const FileAccess access = task == Task::Read ? FileAccess::ReadOnly : FileAccess::WriteExisting;
    const auto failure = openBinaryFileQuietly(state.romFileName, fileNumber, access);
    if (!failure) {
        state.romNameGiven = state.romFileName;
        state.romNameOnDisk = resolveFileName(state.romFileName);
        return std::nullopt;
    }
    if (failure->systemError == ENOENT) return gone(task);
    return openFault(*failure, task == Task::Read ? "read" : "write");
}

// Locks the image open under `fileNumber` for the task, and checks that it is still the image
// that was read: there, not empty, with its signature. Gives the file's length, or the fault;
// the caller closes the file either way.
std::optional<Fault> lockKnownImage(int fileNumber, Task task, long& length) {
    // From here to the closing is one step for every editor that locks the image too: a save
    // of another editor cannot come between this one's check and its write, nor half-way
    // through a read.
    if (const auto failure = lockFile(fileNumber, task == Task::Read ? FileLock::Read : FileLock::Write)) {
        if (failure->systemError == EWOULDBLOCK) return lockedByAnother(task);
        return systemFault(*failure, "lock", outcomeSentence(task));
    }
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

// Reads the blocks from the image open under `fileNumber`, under a read lock taken now, and
// closes it; one report when that fails.
bool readOpenedImage(int fileNumber, std::initializer_list<BlockRead> blocks, bool chosen) {
    long length = 0;
    std::vector<std::vector<std::uint8_t>> found;
    std::optional<Fault> fault = lockKnownImage(fileNumber, Task::Read, length);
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
        remember(b.block, b.position, bytes);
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

// How a save that began writing ended.
enum class SaveOutcome {
    Saved,               // every block is on the disk
    PutBack,             // a write, the sync or the closing failed; the image is as it was
    MayBePartlyWritten,  // that failed, and so did putting the image back
};
struct Written {
    SaveOutcome outcome;
    std::optional<FileFailure> failure;  // none when saved
};

// Writes every block into the image checked and locked under `fileNumber`, puts it on the
// disk and closes the image; where that fails, writes back what it had written.
Written writeCheckedImage(int fileNumber, std::initializer_list<BlockWrite> blocks) {
    // A second number of this opening keeps the opening, and its lock, past the closing of the
    // first: a closing that fails may be the first news of a lost write, and what the save
    // wrote is then written back before another editor can read the image or write it.
    const int keeper = availableFileNumber();
    if (const auto failure = duplicateFile(fileNumber, keeper)) {
        closeFile(fileNumber);
        return {SaveOutcome::PutBack, failure};  // nothing written yet
    }
    std::vector<std::size_t> reached(blocks.size(), 0);
    std::optional<FileFailure> failure;
    std::size_t i = 0;
    for (const BlockWrite& b : blocks) {
        failure = writeBytesAtQuietly(fileNumber, b.position, b.from, reached[i++]);
        if (failure) break;
    }
    if (!failure) failure = syncFile(fileNumber);
    const std::optional<FileFailure> closing = closeFile(fileNumber);
    if (!failure) failure = closing;
    const bool back = !failure || writeBack(keeper, blocks, reached);
    const std::optional<FileFailure> lastClosing = closeFile(keeper);
    if (!failure && !lastClosing) return {SaveOutcome::Saved, std::nullopt};
    // The last closing is the only news of how the write-back (or the save) ended on the disk.
    if (!failure) return {SaveOutcome::MayBePartlyWritten, lastClosing};
    return {back && !lastClosing ? SaveOutcome::PutBack : SaveOutcome::MayBePartlyWritten, failure};
}

}  // namespace

std::string imageNameOnDisk() {
    if (state.romNameGiven == state.romFileName && fileKindOf(state.romFileName) == FileKind::Missing) return state.romNameOnDisk;
    return resolveFileName(state.romFileName);
}

bool openImageToRead(int fileNumber) {
    const std::optional<Fault> fault = openImage(fileNumber, Task::Read);
    if (!fault) return true;
    closeAllFiles();
    report(*fault);
    return false;
}

bool readChosenImageBlocks(int fileNumber, std::initializer_list<BlockRead> blocks) {
    return readOpenedImage(fileNumber, blocks, true);
}

bool readImageBlocks(std::initializer_list<BlockRead> blocks) {
    const int fileNumber = availableFileNumber();
    return openImageToRead(fileNumber) && readOpenedImage(fileNumber, blocks, false);
}

bool writeImageBlocks(std::initializer_list<BlockWrite> blocks) {
    const int fileNumber = availableFileNumber();
    long length = 0;
    std::optional<Fault> fault = openImage(fileNumber, Task::Save);
    if (!fault) fault = lockKnownImage(fileNumber, Task::Save, length);
    if (!fault) fault = checkBlocks(fileNumber, length, blocks);
    if (fault) {
        closeAllFiles();
        report(*fault);
        return false;
    }
    const Written written = writeCheckedImage(fileNumber, blocks);
    if (written.outcome != SaveOutcome::Saved) {
        report(systemFault(*written.failure, "write",
                           written.outcome == SaveOutcome::PutBack ? "Nothing was saved." : "The image may be partly written."));
        return false;
    }
    for (const BlockWrite& b : blocks) remember(b.block, b.position, b.from);
    return true;
}

std::span<const std::uint8_t> keptImageBlock(ImageBlock block) { return kept(block).bytes; }

bool imageBlockKnown(ImageBlock block) { return !kept(block).bytes.empty(); }

}  // namespace mapedit
