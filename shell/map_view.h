#pragma once
// Drawing the current town, castle, shrine or cave map, its cells and its marks.
#include <array>

namespace mapedit {

extern const std::array<int, 8> cavePictures;

// The line between any map, town or overworld, and the key panel on its right.
void drawPanelSeparator();
void drawMap(int maxX, int maxY);
void drawMapCell(int x, int y);  // x = -1: the paint-tile preview
// Redraws a cell that may lie beyond the map shown (an object moved to a smaller map keeps
// its cell, a byte up to 255): such a cell is wiped to black inside the map area and never
// read from the grids.
void drawAnyCell(int x, int y);
// An outline around cell (x, y) of the map shown, 16 pixels a cell (4 on the overworld);
// `inner` adds a second outline one pixel inside (not on the overworld's small cells). A cell
// whose box would reach beyond the map area, over the separator, gets none.
void drawCellBox(int x, int y, int colour, bool inner = false);
void drawSpecialMark(int x, int y);
void tileToPicture(int& t);

}  // namespace mapedit
