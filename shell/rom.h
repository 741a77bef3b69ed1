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
// since it was chosen is not made again as a file of zeros around one block, and a file that
// no longer holds the signature the image was read with is not written into: either is
// reported, nothing is left open, and false comes back.
bool openImageForSave(int fileNumber);

// Opens the image under `fileNumber` for a read. An image that has gone (or been emptied) is
// reported and not made again as an empty file; nothing is opened, false comes back, and the
// caller goes on with zeros.
bool openImageForRead(int fileNumber);

}  // namespace mapedit
