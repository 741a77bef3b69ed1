#include "specials/tables.h"

#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/rom.h"
#include "shell/state.h"

namespace mapedit {

namespace {

inline constexpr int kChestCount = 31;
inline constexpr int kChestRecordSize = 4;
inline constexpr int kLinkCount = 51;
inline constexpr int kWarpRecordSize = 3;

std::string readImageBlock(long position, int size) {
    std::string block(static_cast<std::size_t>(size), ' ');
    openBinaryFile(state.romFileName, state.romFileNumber);
    readStringAt(state.romFileNumber, position, block);
    closeAllFiles();
    return block;
}

int byteAt(const std::string& block, int i) { return static_cast<unsigned char>(block[static_cast<std::size_t>(i)]); }

// A value that is not a byte cannot be written: it is refused (error 5) and the image keeps
// the byte it held there, which is why the block is read before it is written.
void putByte(std::string& block, int i, int value) {
    if (value < 0 || value > 255) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    block[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<unsigned char>(value));
}

template <class ValueOf>
void writeBlock(long position, int size, ValueOf valueOf) {
    std::string block(static_cast<std::size_t>(size), ' ');
    openBinaryFile(state.romFileName, state.romFileNumber);
    readStringAt(state.romFileNumber, position, block);
    for (int i = 0; i < size; ++i) putByte(block, i, valueOf(i));
    writeStringAt(state.romFileNumber, position, block);
    closeAllFiles();
}

}  // namespace

void loadSpecialTables() {
    state.romFileNumber = availableFileNumber();
    const int release = releaseColumn();
    // A gone image is said once, not once per table; the tables are read as zeros.
    const bool imageThere = openImageForRead(state.romFileNumber);
    closeAllFiles();
    auto readBlock = [imageThere](long position, int size) {
        return imageThere ? readImageBlock(position, size) : std::string(static_cast<std::size_t>(size), '\0');
    };

    const std::string chests = readBlock(kChestBlockPosition[release], kChestCount * kChestRecordSize);
    for (int i = 0; i < kChestCount; ++i)
        for (int f = 0; f < kChestRecordSize; ++f) state.chestTable(i, f) = byteAt(chests, kChestRecordSize * i + f);

    const long warpPositions[] = {kDownEndBlockPosition[release], kUpEndBlockPosition[release]};
    for (int end = DownEnd; end <= UpEnd; ++end) {
        const std::string ends = readBlock(warpPositions[end - DownEnd], kLinkCount * kWarpRecordSize);
        for (int k = 0; k < kLinkCount; ++k)
            for (int f = 0; f < kWarpRecordSize; ++f) state.warpTable(end, k, f) = byteAt(ends, kWarpRecordSize * k + f);
    }
}

// A Dragon Quest image is written at its own positions, where loading reads it, so a save on
// it is never silently dropped.
void saveSpecialTables() {
    state.romFileNumber = availableFileNumber();
    if (!openImageForSave(state.romFileNumber)) return;
    closeAllFiles();
    const int release = releaseColumn();

    writeBlock(kChestBlockPosition[release], kChestCount * kChestRecordSize,
               [](int i) { return state.chestTable(i / kChestRecordSize, i % kChestRecordSize); });

    const long warpPositions[] = {kDownEndBlockPosition[release], kUpEndBlockPosition[release]};
    for (int end = DownEnd; end <= UpEnd; ++end)
        writeBlock(warpPositions[end - DownEnd], kLinkCount * kWarpRecordSize,
                   [end](int i) { return state.warpTable(end, i / kWarpRecordSize, i % kWarpRecordSize); });
}

}  // namespace mapedit
