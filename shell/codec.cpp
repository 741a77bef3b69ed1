#include "shell/codec.h"

#include "shell/state.h"

namespace mapedit {

namespace {

// One layer (tiles or roofs) of the current map, two cells a byte, from the 1-based index
// `pos` on; `pos` is left past the last byte, as loadMap relies on.
void unpackLayer(Array2D<int>& grid, int& pos, int maxX, int maxY) {
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 1; x <= maxX; x += 2) {
            const int b = state.mapBlock.get(pos - 1);
            grid(x - 1, y) = b / 16;
            grid(x, y) = b % 16;
            ++pos;
        }
    }
}

void packLayer(const Array2D<int>& grid, int& pos, int maxX, int maxY) {
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 1; x <= maxX; x += 2) {
            const int left = grid(x - 1, y);
            const int right = grid(x, y);
            // A cell outside 0..15 is not half a byte; handing the block a non-byte makes it
            // refuse the write (error 5) instead of smearing the value into the neighbour.
            const bool nibbles = left >= 0 && left <= 15 && right >= 0 && right <= 15;
            state.mapBlock.set(pos - 1, nibbles ? left * 16 + right : -1);
            ++pos;
        }
    }
}

}  // namespace

void unpackMapTiles(int maxX, int maxY) {
    unpackLayer(state.mapTiles, state.mapDataPos, maxX, maxY);
    if (state.mapKind == RoofedTown) unpackLayer(state.roofLayer, state.roofDataPos, maxX, maxY);
}

void packMapTiles(int maxX, int maxY) {
    packLayer(state.mapTiles, state.mapDataPos, maxX, maxY);
    if (state.mapKind == RoofedTown) packLayer(state.roofLayer, state.roofDataPos, maxX, maxY);
}

}  // namespace mapedit
