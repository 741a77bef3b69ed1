/*
 * Draws the overworld at 4 pixels per tile, either from the decoded grid in state.mapTiles with
 * its special marks, or straight from the run bytes through walkOverworldRow, so a row looks
 * exactly as the decoder will take it.
 */
#include "overworld/drawing.h"

#include "overworld/row_walk.h"
#include "platform/screen.h"
#include "shell/map_view.h"
#include "shell/state.h"
#include "shell/tiles.h"

namespace mapedit {

namespace {

// Tile (142, 57) of the 4-pixel grid: the "Draw with: " line of the tile editor's status.
inline constexpr int kSampleX = 568;
inline constexpr int kSampleY = 228;

void blitTerrain(int terrain, int px, int py) {
    drawTilePicture(terrainElement(terrain), kTerrainPixels, px, py);
}

}  // namespace

void drawOverworldCell(int x, int y) {
    // A negative x draws state.paintTile at the fixed sample spot instead, and y is then ignored.
    if (x < 0) {
        blitTerrain(state.paintTile, kSampleX, kSampleY);
        return;
    }
    blitTerrain(state.mapTiles(x, y), 4 * x, 4 * y);
    if (state.specialMarks(x, y) > 0) drawSpecialMark(x, y);
}

void drawOverworld() {
    drawPanelSeparator();
    for (int y = 0; y < kOverworldWidth; ++y)
        for (int x = 0; x < kOverworldWidth; ++x) drawOverworldCell(x, y);
}

void drawOverworldRow(int row) {
    // This reads run bytes, not mapTiles, so byte edits show before any decode.
    walkOverworldRow(row, [row](int x, int terrain) { blitTerrain(terrain, 4 * x, 4 * row); });
}

void drawOverworldRows(int first, int last) {
    for (int row = first; row <= last; ++row) drawOverworldRow(row);
}

}  // namespace mapedit
