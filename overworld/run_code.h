#pragma once
// The overworld's run-length code, its block in the image and its row table.
#include <string>

namespace mapedit {

inline constexpr long kOverworldBlockPosition[2] = {7534, 2891};  // by RomVersion, 1-based

// Reads "offset.dw" into overworldRowStart(1..120); false when it is missing or empty
// (the caller then shows the refusal).
bool loadRowTable();
// The same, for a file that can describe the block: 120 bytes, a byte or more for every row,
// and all rows inside the block's 2320 bytes. "" when the table is loaded; otherwise the one
// message to show (the missing file's, or the first row at fault), the table left as it was.
std::string loadCheckedRowTable();
// False after one report when the image could not be read; overworldData keeps what it held.
bool readOverworldBlock();
// False when nothing was saved (the report has been shown).
bool writeOverworldBlock();

int countRowMasses(int y);
void decodeOverworldRow(int row);
void decodeOverworldRows(int first, int last);
void encodeOverworldRow(int row);
void encodeOverworld();

}  // namespace mapedit
