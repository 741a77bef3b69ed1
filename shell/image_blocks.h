#pragma once
// Every read and write of the image's blocks once the image has been chosen. Each is one
// opening of the image, which is never created, under a lock that editors on the same image
// take in turn; each checks that the file is still the image that was read; each is all or
// nothing, and says what went wrong in one report that names the image as found on disk.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "shell/state.h"

namespace mapedit {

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

// Opens the image just chosen, only for reading, under `fileNumber`, for its signature to be
// checked. False after one report (nothing is left open).
bool openChosenImage(int fileNumber);

// Reads the blocks under a read lock: all of them, or none after one report when the image is
// gone, cannot be read, holds another signature than the one it was read with, or ends before
// a block does. Each block read is kept as what the image holds there; a failed read leaves
// the kept bytes and the editor's as they were.
bool readImageBlocks(std::initializer_list<BlockRead> blocks);
// The same read of an image just chosen: what was kept of the image before is then forgotten.
bool readChosenImageBlocks(std::initializer_list<BlockRead> blocks);

// Writes the blocks under a write lock, and only when the image still holds at every one of
// them exactly what the editor kept of it (and the signature it was read with): otherwise
// nothing is written, one report says why, and the edits stay in memory for a later save.
// The save is on the disk before it is called done. Where a write fails, what the save had
// written is written back from the kept bytes, so the image is as it was, and one report says
// so (or, where even that fails, that the image may be partly written). The kept bytes change
// only when the whole save is done. False when nothing was saved.
bool writeImageBlocks(std::initializer_list<BlockWrite> blocks);

// What the editor knows the image to hold at the block (its last read or write there); no
// bytes when it does not know.
std::span<const std::uint8_t> keptImageBlock(ImageBlock block);
bool imageBlockKnown(ImageBlock block);
// Takes `bytes` as what the image holds at the block, as a read does (for a caller that has
// the bytes from elsewhere).
void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes);

// The image's name as found on disk, which every report about the image shows.
std::string imageNameOnDisk();

}  // namespace mapedit
