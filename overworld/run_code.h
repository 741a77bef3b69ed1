#pragma once
// The overworld's run-length code, its block in the image and its row table.
namespace mapedit {

inline constexpr long kOverworldBlockPosition[2] = {7534, 2891};  // by RomVersion, 1-based

// Reads "offset.dw" into overworldRowStart(1..120); false when it is missing or empty
// (the caller then shows the refusal).
bool loadRowTable();
void readOverworldBlock();
void writeOverworldBlock();

int countRowMasses(int y);
void decodeOverworldRow(int row);
void decodeOverworldRows(int first, int last);
void encodeOverworldRow(int row);
void encodeOverworld();

}  // namespace mapedit
