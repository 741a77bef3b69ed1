#pragma once
// Choosing, checking and reading the ROM image, and every read and write of its blocks.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "shell/state.h"

namespace mapedit {

inline constexpr long kMapBlockPosition[2] = {193, 5575};  // by RomVersion, 1-based
extern const std::array<std::array<std::uint8_t, 15>, 2> romSignatures;

void openRomFile();
void checkRomSignature();
void saveMapBlock();

// One block of the image at its 1-based position, and the editor's bytes for it.
struct BlockRead {
    ImageBlock block;
    long position;
    std::span<std::uint8_t> into;
};
struct BlockWrite {
    ImageBlock block;
    long position;
    std::span<const std::uint8_t> from;
};

// Reads the blocks in one opening of the image, which is never created: all of them, or none
// after one report when the image is gone, cannot be read, holds another signature than the
// one it was read with, or ends before a block does. Each block read is kept as what the image
// holds there.
bool readImageBlocks(std::initializer_list<BlockRead> blocks);

// Writes the blocks in one opening of the image, which is never created, and only when the
// image still holds at every one of them exactly what the editor read there or last wrote
// there (and the signature it was read with): otherwise nothing is written, one report says
// why, and the edits stay in memory for a later save. False when nothing, or not everything,
// was written.
bool writeImageBlocks(std::initializer_list<BlockWrite> blocks);

// True when the editor knows what the image holds at the block: its last read there worked.
bool imageBlockKnown(ImageBlock block);

// Takes `bytes` as what the image holds at the block, as a read does (for a caller that has
// the bytes from elsewhere, such as a verified copy).
void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes);

}  // namespace mapedit
