#pragma once
namespace mapedit {

void drawOverworldCell(int x, int y);  // x < 0: the paint-tile sample
void drawOverworld();
void drawOverworldRow(int row);
void drawOverworldRows(int first, int last);

}  // namespace mapedit
