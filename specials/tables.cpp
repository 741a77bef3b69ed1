#include "specials/tables.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/errors.h"
#include "shell/image_blocks.h"
#include "shell/state.h"

namespace mapedit {

namespace {

inline constexpr int kChestCount = 31;
inline constexpr int kChestRecordSize = 4;
inline constexpr int kLinkCount = 51;
inline constexpr int kWarpRecordSize = 3;

using ChestBytes = std::array<std::uint8_t, kChestCount * kChestRecordSize>;
using WarpEndBytes = std::array<std::uint8_t, kLinkCount * kWarpRecordSize>;

long downEndPosition() { return kDownEndBlockPosition[releaseColumn()]; }
long upEndPosition() { return kUpEndBlockPosition[releaseColumn()]; }
long chestPosition() { return kChestBlockPosition[releaseColumn()]; }

// A value that is not a byte cannot be written: it is refused (error 5) and the image keeps
// the byte the editor knows it to hold there.
template <std::size_t N, class ValueOf>
std::array<std::uint8_t, N> tableBytes(ImageBlock block, ValueOf valueOf) {
    std::array<std::uint8_t, N> bytes{};
    const std::span<const std::uint8_t> known = keptImageBlock(block);
    for (std::size_t i = 0; i < N; ++i) {
        const int value = valueOf(static_cast<int>(i));
        if (value >= 0 && value <= 255) {
            bytes[i] = static_cast<std::uint8_t>(value);
            continue;
        }
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        if (i < known.size()) bytes[i] = known[i];
    }
    return bytes;
}

}  // namespace

bool loadSpecialTables() {
    ChestBytes chests{};
    WarpEndBytes downEnds{};
    WarpEndBytes upEnds{};
    // One opening for the three: a gone image is said once, and the tables are taken whole or
    // not at all.
    if (!readImageBlocks({{ImageBlock::Chests, chestPosition(), chests},
                          {ImageBlock::DownEnds, downEndPosition(), downEnds},
                          {ImageBlock::UpEnds, upEndPosition(), upEnds}}))
        return false;

    for (int i = 0; i < kChestCount; ++i)
        for (int f = 0; f < kChestRecordSize; ++f)
            state.chestTable(i, f) = chests[static_cast<std::size_t>(kChestRecordSize * i + f)];
    const WarpEndBytes* ends[] = {&downEnds, &upEnds};
    for (int end = DownEnd; end <= UpEnd; ++end)
        for (int k = 0; k < kLinkCount; ++k)
            for (int f = 0; f < kWarpRecordSize; ++f)
                state.warpTable(end, k, f) = (*ends[end - DownEnd])[static_cast<std::size_t>(kWarpRecordSize * k + f)];
    return true;
}

bool specialTablesKnown() {
    return imageBlockKnown(ImageBlock::Chests) && imageBlockKnown(ImageBlock::DownEnds) && imageBlockKnown(ImageBlock::UpEnds);
}

// A Dragon Quest image is written at its own positions, where loading reads it, so a save on
// it is never silently dropped.
bool saveSpecialTables() {
    const auto chests = tableBytes<kChestCount * kChestRecordSize>(
        ImageBlock::Chests, [](int i) { return state.chestTable(i / kChestRecordSize, i % kChestRecordSize); });
    const auto downEnds = tableBytes<kLinkCount * kWarpRecordSize>(
        ImageBlock::DownEnds, [](int i) { return state.warpTable(DownEnd, i / kWarpRecordSize, i % kWarpRecordSize); });
    const auto upEnds = tableBytes<kLinkCount * kWarpRecordSize>(
        ImageBlock::UpEnds, [](int i) { return state.warpTable(UpEnd, i / kWarpRecordSize, i % kWarpRecordSize); });
    return writeImageBlocks({{ImageBlock::Chests, chestPosition(), chests},
                             {ImageBlock::DownEnds, downEndPosition(), downEnds},
                             {ImageBlock::UpEnds, upEndPosition(), upEnds}});
}

}  // namespace mapedit
