#include "shell/rom.h"

#include <string>
#include <string_view>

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

long mapBlockPosition() {
    return kMapBlockPosition[releaseColumn()];
}

void readMapBlock() {
    readBytesAt(state.romFileNumber, mapBlockPosition(), state.mapBlock.bytes());
}

std::string nameFromCommandLine(const std::string& commandLine) {
    std::string name = upperCased(commandLine);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".NES") != 0) name += ".NES";
    return name;
}

void printBlankLines(int count) {
    for (int i = 0; i < count; ++i) printText("", kEndLine);
}

// Asks for an existing image until one is found, then makes a verified copy of it under
// `newName` and reads the map block from the source, which holds the same bytes. `newName` is
// taken by value: romFileName holds each source's name meanwhile. False when the copy could
// not be made (a file has come to stand under the new name, its folder is missing or cannot
// be written, the disk is full): the reason is shown and the caller asks for a name again,
// since another source would fail the same way.
bool createFromExisting(std::string newName) {
    for (;;) {
        state.romFileName = promptFileName("Enter EXISTING DW file:", "NES", kDefaultImage);
        openBinaryFile(state.romFileName, state.romFileNumber);
        if (fileLength(state.romFileNumber) == 0) {
            closeAllFiles();
            deleteFileIfEmpty(state.romFileName);
            printBlankLines(3);
            printText("That file doesn't exist.", kEndLine);
            continue;
        }
        checkRomSignature();
        std::string reason;
        const CopyResult copy = copyFileExact(state.romFileName, newName, &reason);
        if (copy != CopyResult::Made) {
            closeAllFiles();
            printBlankLines(3);
            if (copy == CopyResult::TargetExists) {
                printText("The copy could not be made: " + newName + " already exists.", kEndLine);
            } else {
                printText("The copy could not be made: " + reason + ".", kEndLine);
            }
            return false;
        }
        state.romFileName = newName;
        readMapBlock();
        closeAllFiles();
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
        openBinaryFile(state.romFileName, state.romFileNumber);
        if (fileLength(state.romFileNumber) != 0) {
            checkRomSignature();
            readMapBlock();
            closeAllFiles();
            return;
        }

        closeAllFiles();
        printBlankLines(3);
        printText("The file, ");
        printText(state.romFileName);
        printText(" was not found.  Do you want to create it?", kEndLine);
        const int create = askYesNo();
        // The open above made the file if it was missing; only that empty file goes again.
        // A file that reads as empty only because it could not be read is never removed.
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

// An image deleted or emptied under the editor. An open would make it again as an empty file,
// and a save would then leave a file of zeros around one block: the empty file an earlier open
// made goes, and the caller does without the image.
bool imageIsGone(std::string_view outcome) {
    if (isNonEmptyFile(state.romFileName)) return false;
    deleteFileIfEmpty(state.romFileName);
    reportRuntimeError(RuntimeError::FileNotFound, "The image " + state.romFileName + " is gone: " + std::string(outcome) + ".");
    return true;
}

const std::array<std::uint8_t, 15>& signatureBeingEdited() {
    return state.foreignSignature ? *state.foreignSignature : romSignatures[releaseColumn()];
}

std::string releaseBeingEdited() {
    if (state.foreignSignature) return "the image that was read";
    return state.romVersion == DragonQuest ? "a Dragon Quest image" : "a Dragon Warrior image";
}

}  // namespace

bool openImageForRead(int fileNumber) {
    if (imageIsGone("nothing was read")) return false;
    openBinaryFile(state.romFileName, fileNumber);
    return true;
}

bool openImageForSave(int fileNumber) {
    if (imageIsGone("nothing was saved")) return false;
    openBinaryFile(state.romFileName, fileNumber);
    // Another file copied over the image while the editor ran (the other release, a different
    // game) would get this release's blocks at this release's places: its own bytes there
    // would be lost. The edits stay in memory, to be saved once the image is back.
    std::array<std::uint8_t, 15> found{};
    readBytesAt(fileNumber, kSignaturePosition, found);
    if (found == signatureBeingEdited()) return true;
    closeAllFiles();
    reportRuntimeError(RuntimeError::BadFileMode,
                       "The image " + state.romFileName + " is no longer " + releaseBeingEdited() + ": nothing was saved.");
    return false;
}

void saveMapBlock() {
    state.romFileNumber = availableFileNumber();
    if (!openImageForSave(state.romFileNumber)) return;
    writeBytesAt(state.romFileNumber, mapBlockPosition(), state.mapBlock.bytes());
    closeAllFiles();
}

}  // namespace mapedit
