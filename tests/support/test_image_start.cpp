/*
 * Puts the editor in the state start-up would leave on a test image without using the editor's own
 * reads. startOnTestImage resets, writes the image and helper files into the working folder,
 * copies the builder's map block, chest and warp lists into the shared state and records each
 * block's image bytes as read, so later saves compare against them. differences formats a
 * byte-by-byte compare of two images for failure messages.
 */
#include "tests/support/test_image_start.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/screen.h"
#include "shell/program.h"
#include "shell/image_blocks.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "tests/support/editor_reset.h"
#include "tools/test_image.h"

namespace mapedit::testsupport {

void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes) {
    // Stored under the block's index, replacing any earlier record of it.
    state.imageAsRead[static_cast<std::size_t>(block)] = BlockOnDisk{position, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

HeadlessBackend& startOnTestImage(const WorkingFolder& folder, int version, bool withRowLengths) {
    namespace ti = testimage;
    HeadlessBackend& headless = resetEditor();
    setTunes();
    folder.addTilePictures();
    ti::writeFile(folder / kTestImageName, ti::buildImage(version));
    std::error_code ignored;
    // A row-length file from earlier steps is removed first, so withRowLengths false means no file
    // at all; the error is ignored when there is none.
    std::filesystem::remove(folder / "offset.dw", ignored);
    if (withRowLengths) ti::writeFile(folder / "offset.dw", ti::overworldRowLengths());

    state.romFileName = kTestImageName;
    state.romVersion = version;
    std::copy(ti::mapBlock().begin(), ti::mapBlock().end(), state.mapBlock.bytes().begin());
    for (int i = 0; i < ti::kChestCount; ++i) {
        const ti::Chest& c = ti::chests()[static_cast<std::size_t>(i)];
        state.chestTable(i, 0) = c.map;
        state.chestTable(i, 1) = c.x;
        state.chestTable(i, 2) = c.y;
        state.chestTable(i, 3) = c.contents;
    }
    for (int k = 0; k < ti::kWarpCount; ++k) {
        const ti::WarpLink& link = ti::warps()[static_cast<std::size_t>(k)];
        // Each warp link fills both tables, the down end and the up end, with map, x and y.
        for (auto [end, place] : {std::pair{DownEnd, link.down}, std::pair{UpEnd, link.up}}) {
            state.warpTable(end, k, 0) = place.map;
            state.warpTable(end, k, 1) = place.x;
            state.warpTable(end, k, 2) = place.y;
        }
    }
    // What start-up's reads would have kept as the image's bytes, so that saves hold to them.
    const ti::Bytes image = ti::buildImage(version);
    const ti::Layout& at = ti::layout(version);
    const auto remember = [&image](ImageBlock block, std::size_t offset, std::size_t size) {
        // Positions are recorded as offset + 1.
        rememberImageBlock(block, static_cast<long>(offset) + 1, std::span(image).subspan(offset, size));
    };
    remember(ImageBlock::Map, at.mapBlock, kMapBlockSize);
    // Four bytes a chest and three a warp end, matching the table columns filled above.
    remember(ImageBlock::Chests, at.chests, 4 * ti::kChestCount);
    remember(ImageBlock::DownEnds, at.downEnds, 3 * ti::kWarpCount);
    remember(ImageBlock::UpEnds, at.upEnds, 3 * ti::kWarpCount);
    selectScreenMode(ScreenMode::Graphics);
    loadCheckedTileImages();
    setPalette();
    return headless;
}

std::string differences(const testimage::Bytes& got, const testimage::Bytes& want) {
    // A whole block written where it should not be would list thousands of bytes; the first
    // ones and the count say as much.
    constexpr std::size_t kListed = 24;
    std::string out;
    if (got.size() != want.size()) out += "size " + std::to_string(got.size()) + " ";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i] && ++differing <= kListed) {
            char text[40];
            // One entry reads as offset, byte got, byte wanted, for example "0x1D6D:4F(not 3F) ".
            std::snprintf(text, sizeof text, "0x%zX:%02X(not %02X) ", i, got[i], want[i]);
            out += text;
        }
    // With 30 differing bytes this adds "and 6 more (30 bytes differ)".
    if (differing > kListed) out += "and " + std::to_string(differing - kListed) + " more (" + std::to_string(differing) + " bytes differ)";
    return out;
}

}  // namespace mapedit::testsupport
