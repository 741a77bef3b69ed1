#pragma once
// Every read and write of the image's blocks once the image has been chosen. Each read and each
// save is one opening of the image, which is never created; its blocks are read under a read
// lock and written under a write lock, which editors on the same image take in turn (a lock
// another program keeps is waited for kLockWait, then the read or save gives up). Each checks
// that the file is still the image that was read, takes or writes its blocks whole or not at
// all, and says what went wrong in one report that names the image as found on disk.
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

// Opens the image only for reading, under `fileNumber`, taking no lock yet: for an image just
// chosen, its signature is checked in this opening with no lock held (its question may wait
// for the user). False after one report (nothing is left open).
bool openImageToRead(int fileNumber);
// Then reads the blocks from that same opening, under a read lock taken now, and closes it: all
// of them, or none after one report when the image has been emptied, is locked by another
// program, holds another signature than the one just decided on, cannot be read, or ends
// before a block does. What was kept of the image before is forgotten, and each block read is
// kept as what the image holds there.
bool readChosenImageBlocks(int fileNumber, std::initializer_list<BlockRead> blocks);

// Reads the blocks in an opening of their own under a read lock: all of them, or none after
// one report when the image is gone, locked by another program, cannot be read, holds another
// signature than the one it was read with, or ends before a block does. Each block read is
// kept as what the image holds there; a failed read leaves the kept bytes and the editor's as
// they were.
bool readImageBlocks(std::initializer_list<BlockRead> blocks);

// Writes the blocks under a write lock, and only when the image still holds at every one of
// them exactly what the editor kept of it (and the signature it was read with): otherwise
// nothing is written, one report says why, and the edits stay in memory for a later save.
// The save is on the disk before it is called done. Where a write, the sync or the closing
// fails, what the save had written is written back from the kept bytes under the same lock,
// so the image is as it was, and one report says so (or, where the write-back or the closing
// after it fails too, that the image may be partly written). The kept bytes change only when
// the whole save is done. True only then: false when nothing was saved, and also when the
// image may be partly written. A program killed between two writes of a save leaves what it
// had written.
bool writeImageBlocks(std::initializer_list<BlockWrite> blocks);

// What the editor knows the image to hold at the block (its last read or write there); no
// bytes when it does not know.
std::span<const std::uint8_t> keptImageBlock(ImageBlock block);
bool imageBlockKnown(ImageBlock block);
// The image's name as found on disk, which every report about the image shows; once the file
// is gone, the name it was found under at its last opening.
std::string imageNameOnDisk();

}  // namespace mapedit
