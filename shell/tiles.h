#pragma once
// Tile pictures ("dw1tiles.dw") and the editor's palette entries 1..10.
#include <array>

namespace mapedit {

struct PaletteLevels { int red, green, blue; };  // 6-bit levels
extern const std::array<PaletteLevels, 10> editorPalette;  // entries 1..10

inline constexpr int pictureElement(int picture) { return 67 * picture + 1; }
inline constexpr int terrainElement(int terrain) { return 1300 + 10 * terrain; }

void loadTileImages();
void setPalette();

}  // namespace mapedit
