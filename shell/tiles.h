#pragma once
// Tile pictures ("dw1tiles.dw") and the editor's palette entries 1..10.
#include <array>
#include <cstddef>
#include <optional>

#include "platform/screen.h"

namespace mapedit {

struct PaletteLevels { int red, green, blue; };  // 6-bit levels
extern const std::array<PaletteLevels, 10> editorPalette;  // entries 1..10

inline constexpr int pictureElement(int picture) { return 67 * picture + 1; }
inline constexpr int terrainElement(int terrain) { return 1300 + 10 * terrain; }
inline constexpr int kPicturePixels = 16;  // a map cell's picture is this many pixels square
inline constexpr int kTerrainPixels = 4;   // an overworld cell's

// Lays the file's data into tileImages from element 1 on. Gives the number of data bytes
// laid, or nothing when the file could not be loaded (that is reported, naming the file).
std::optional<std::size_t> loadTileImages();
// Every load of the pictures the editor draws with (start-up, D, coming back from the
// emulator): loadTileImages, then a check that each picture is as big as its cell and lies
// within the file's data. A damaged file is reported once, naming it; a picture it holds
// damaged, or stops inside, draws as a black cell, and one it does not reach keeps what the
// array held.
void loadCheckedTileImages();
void setPalette();

// Draws the picture of `size` pixels square that starts at `element` of tileImages, its top
// left corner at (px, py). A picture of any other size is not drawn: the cell is cleared to
// black instead (an OR-ed picture adds nothing), and nothing is reported.
void drawTilePicture(int element, int size, int px, int py, BlitMode mode = BlitMode::Replace);

}  // namespace mapedit
