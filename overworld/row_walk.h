#pragma once
// The one way the overworld's run bytes are read, shared by the decoder and the run-byte
// drawer so that the screen always shows a row exactly as the decoder will take it.
#include "shell/state.h"

namespace mapedit {

inline constexpr int kOverworldWidth = 120;

// Hands every tile of row `row` to put(x, terrain), west to east, as the game reads it: from
// the row's first byte on, through the bytes of the rows after it if its own give fewer than
// 120 tiles; the budget plays no part, and a run that passes the 120th tile is cut there.
// A byte past the end of the block cannot be read (error 5); the row then ends in terrain 0,
// which is what the refused read gives, instead of asking again for every tile left.
template <class PutTile>
void walkOverworldRow(int row, PutTile put) {
    int x = 0;
    state.mapDataPos = state.overworldRowStart(row);
    for (;;) {
        const int pos = state.mapDataPos;
        if (pos < 0 || pos >= kOverworldBlockSize) {
            state.overworldData.get(pos);  // refused: reported as error 5
            for (; x < kOverworldWidth; ++x) put(x, 0);
            return;
        }
        const int b = state.overworldData.get(pos);
        const int terrain = b / 16;
        const int runLength = b % 16 + 1;
        for (state.scratchCounter = 1; state.scratchCounter <= runLength; ++state.scratchCounter) {
            put(x, terrain);
            ++x;
            if (x == kOverworldWidth) return;
        }
        ++state.mapDataPos;
    }
}

}  // namespace mapedit
