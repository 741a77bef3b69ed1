#pragma once
// The overworld tile editor (edit mode, from the run editor) and browser (map 1 current, from
// the map editor): both work on the decoded grid.
namespace mapedit {

void editOverworldTiles();
// The panel's first rows, alike in both modes: the run editor shows them on its way in.
void printTileEditorHeading();
// Rows 14 to 16 of the panel: cursor, paint tile, runs needed against the row's budget.
void drawOverworldTileStatus();
// One step of the overworld cursor, wrapping around the 120x120 grid.
void moveWorldCursor(int dx, int dy);

}  // namespace mapedit
