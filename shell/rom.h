#pragma once
// Choosing, checking and reading the ROM image, and writing the map block back.
#include <array>
#include <cstdint>

namespace mapedit {

inline constexpr long kMapBlockPosition[2] = {193, 5575};  // by RomVersion, 1-based
extern const std::array<std::array<std::uint8_t, 15>, 2> romSignatures;

void openRomFile();
void checkRomSignature();
void saveMapBlock();

}  // namespace mapedit
