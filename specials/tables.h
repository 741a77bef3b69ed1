#pragma once
// Chest and warp tables in the image.
namespace mapedit {

inline constexpr long kChestBlockPosition[2] = {24030, 61599};    // by RomVersion, 1-based
inline constexpr long kDownEndBlockPosition[2] = {62425, 61723};
inline constexpr long kUpEndBlockPosition[2] = {62578, 61876};

void loadSpecialTables();
void saveSpecialTables();

}  // namespace mapedit
