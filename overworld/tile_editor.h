#pragma once
// The overworld tile editor (edit mode, from the run editor) and browser (map 1 current, from
// the map editor): both work on the decoded grid.
namespace mapedit {

void editOverworldTiles();
// Rows 14 to 16 of the panel: cursor, paint tile, runs needed against the row's budget.
void drawOverworldTileStatus();
// One step of the overworld cursor, wrapping around the 120x120 grid.
void moveWorldCursor(int dx, int dy);

}  // namespace mapedit
