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
#include "shell/image_blocks.h"
#include "shell/state.h"

namespace mapedit {

// The 15 bytes that follow the iNES header in each release.
const std::array<std::array<std::uint8_t, 15>, 2> romSignatures = {{
    {0x00, 0x00, 0x7E, 0xAA, 0xBD, 0xBA, 0x47, 0x99, 0xDA, 0xB6, 0xA2, 0xA7, 0x62, 0xAA, 0x3D},
    {0x0A, 0x00, 0x3C, 0x00, 0xB4, 0x00, 0x30, 0x02, 0xDC, 0x05, 0x48, 0x26, 0x02, 0x00, 0x14},
}};

namespace {

constexpr std::string_view kDefaultImage = "DragonW1.NES";

long mapBlockPosition() {
    return kMapBlockPosition[releaseColumn()];
}

std::string nameFromCommandLine(const std::string& commandLine) {
    std::string name = upperCased(commandLine);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".NES") != 0) name += ".NES";
    return name;
}

void printBlankLines(int count) {
    for (int i = 0; i < count; ++i) printText("", kEndLine);
}

// Reads the chosen image in one opening: the signature (with its question), then the map
// block. The file is only read, so an image its user may not write opens as well. The
// question is asked with no lock held; the block's read then takes the read lock on the same
// opening and checks under it that the signature is still the one decided on. False after one
// report: the name is asked for again, and nothing of the file has been taken.
bool readChosenImage() {
    if (!openImageToRead(state.romFileNumber)) return false;
    if (!checkRomSignature()) {
        closeAllFiles();
        return false;
    }
    return readChosenImageBlocks(state.romFileNumber, {{ImageBlock::Map, mapBlockPosition(), state.mapBlock.bytes()}});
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
        // The copy was read back against the source file as it was during the copy, not against
        // the map block read from it before; a save checks the copy against that block first,
        // so a source changed in between is caught there.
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

bool checkRomSignature() {
    // A file too short to hold the signature reads as zeros past its end, and is shown so.
    std::array<std::uint8_t, 15> found{};
    std::size_t got = 0;
    if (const auto failure = readBytesAtQuietly(state.romFileNumber, kSignaturePosition, found, got)) {
        reportRuntimeError(failure->error,
                           "Could not read the image " + imageNameOnDisk() + ": " + failure->reason + ". Nothing was read.");
        return false;
    }
    state.romVersion = DragonWarrior;
    state.foreignSignature.reset();
    if (found == romSignatures[DragonWarrior]) return true;
    if (found == romSignatures[DragonQuest]) {
        state.romVersion = DragonQuest;
        return true;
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
    return true;
}

void saveMapBlock() {
    writeImageBlocks({{ImageBlock::Map, mapBlockPosition(), state.mapBlock.bytes()}});
}

}  // namespace mapedit
