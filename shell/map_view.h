#pragma once
// Drawing the current town, castle, shrine or cave map, its cells and its marks.
#include <array>

namespace mapedit {

extern const std::array<int, 8> cavePictures;

// The line between any map, town or overworld, and the key panel on its right.
void drawPanelSeparator();
void drawMap(int maxX, int maxY);
void drawMapCell(int x, int y);  // x = -1: the paint-tile preview
void drawSpecialMark(int x, int y);
void tileToPicture(int& t);

}  // namespace mapedit
