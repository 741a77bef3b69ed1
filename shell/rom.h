#pragma once
// Choosing the ROM image at start-up and on L, checking its release, and saving the map block.
// The reads and writes of its blocks are shell/image_blocks.h.
#include <array>
#include <cstdint>

#include "shell/state.h"

namespace mapedit {

inline constexpr long kMapBlockPosition[2] = {193, 5575};  // by RomVersion, 1-based
inline constexpr long kSignaturePosition = 17;              // right after the 16-byte header
extern const std::array<std::array<std::uint8_t, 15>, 2> romSignatures;

void openRomFile();
// False after one report when the signature could not be read: nothing is then decided.
bool checkRomSignature();
void saveMapBlock();

}  // namespace mapedit
