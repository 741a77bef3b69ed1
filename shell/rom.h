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

// Opens the image under `fileNumber` for a save. An image that has gone (or been emptied)
// since it was chosen is not made again as a file of zeros around one block: that is
// reported, nothing is opened, and false comes back.
bool openImageForSave(int fileNumber);

}  // namespace mapedit
