#pragma once
// The editor as start-up leaves it on one of our test images, short of the key loop.
#include <cstdint>
#include <span>
#include <string>

#include "platform/headless/headless.h"
#include "shell/state.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit::testsupport {

inline constexpr const char* kTestImageName = "TEST.NES";

// Resets the editor and the platform (resetEditor), writes the test image of `version`
// (testimage::kDragonWarrior or kDragonQuest) as TEST.NES into `folder`, with our tile
// pictures and, unless told otherwise, its row-length file "offset.dw". Then sets what
// start-up sets: the tunes, romFileName and romVersion, mapBlock, the chest and warp tables
// (taken from the builder's own lists, not read through the editor), the graphics screen,
// the tile pictures and the palette; the map block and the tables count as read from the
// image. Returns the fresh headless backend.
HeadlessBackend& startOnTestImage(const WorkingFolder& folder, int version, bool withRowLengths = true);

// Takes `bytes` as what the image holds at the block, as a read of it does.
void rememberImageBlock(ImageBlock block, long position, std::span<const std::uint8_t> bytes);

// The offsets where an image read back differs from the one expected, with both bytes (the
// first 24 of them, then how many more), for a readable failure of a whole-file compare; empty
// when they are the same.
std::string differences(const testimage::Bytes& got, const testimage::Bytes& want);

}  // namespace mapedit::testsupport
