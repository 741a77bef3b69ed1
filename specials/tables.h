#pragma once
// Chest and warp tables in the image.
namespace mapedit {

inline constexpr long kChestBlockPosition[2] = {24030, 61599};    // by RomVersion, 1-based
inline constexpr long kDownEndBlockPosition[2] = {62425, 61723};
inline constexpr long kUpEndBlockPosition[2] = {62578, 61876};

// False after one report when the image could not be read: the tables keep what they held.
bool loadSpecialTables();
// True when the tables in memory came from the image, so that a save has something to hold
// the image to.
bool specialTablesKnown();
// False when nothing was saved (the report has been shown).
bool saveSpecialTables();

}  // namespace mapedit
