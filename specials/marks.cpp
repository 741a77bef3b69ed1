#include "specials/marks.h"

#include <array>

#include "shell/state.h"
#include "specials/tables.h"

namespace mapedit {

namespace {

// The people, searchable spots and the one stairs spot the game keeps in its code rather
// than in the tables the editor reads; they are shown but never written.
constexpr std::array<FixedSpot, 124> kFixedSpots{{
    // Charlock Castle, Ruins of Hauksness
    {2, 10, 3, SearchableMark},
    {3, 18, 12, SearchableMark},
    // Tantegel Castle
    {4, 24, 1, EntityMark}, {4, 19, 2, EntityMark}, {4, 27, 5, EntityMark}, {4, 8, 6, EntityMark},
    {4, 2, 8, EntityMark}, {4, 8, 8, EntityMark}, {4, 11, 11, EntityMark}, {4, 17, 11, EntityMark},
    {4, 25, 11, EntityMark}, {4, 2, 12, EntityMark}, {4, 8, 13, EntityMark}, {4, 26, 15, EntityMark},
    {4, 18, 18, EntityMark}, {4, 15, 20, EntityMark}, {4, 4, 21, EntityMark}, {4, 24, 21, EntityMark},
    {4, 6, 25, EntityMark}, {4, 20, 26, EntityMark}, {4, 9, 27, EntityMark}, {4, 12, 27, EntityMark},
    // Throne Room
    {5, 3, 3, EntityMark}, {5, 6, 3, EntityMark}, {5, 3, 6, EntityMark}, {5, 5, 6, EntityMark},
    {5, 7, 5, EntityMark},
    // Dragonlord's Lair
    {6, 16, 24, EntityMark},
    // Village of Kol
    {7, 1, 1, EntityMark}, {7, 12, 1, EntityMark}, {7, 19, 4, EntityMark}, {7, 6, 7, EntityMark},
    {7, 20, 8, EntityMark}, {7, 12, 10, EntityMark}, {7, 5, 12, EntityMark}, {7, 2, 12, EntityMark},
    {7, 22, 12, EntityMark}, {7, 20, 13, EntityMark}, {7, 11, 14, EntityMark}, {7, 14, 13, EntityMark},
    {7, 7, 19, EntityMark}, {7, 20, 19, EntityMark}, {7, 14, 21, EntityMark}, {7, 1, 23, EntityMark},
    {7, 9, 6, SearchableMark},
    // Town of Breconary
    {8, 1, 13, EntityMark}, {8, 3, 26, EntityMark}, {8, 4, 7, EntityMark}, {8, 5, 4, EntityMark},
    {8, 9, 4, EntityMark}, {8, 10, 14, EntityMark}, {8, 10, 21, EntityMark}, {8, 10, 26, EntityMark},
    {8, 12, 19, EntityMark}, {8, 15, 9, EntityMark}, {8, 15, 24, EntityMark}, {8, 19, 18, EntityMark},
    {8, 20, 10, EntityMark}, {8, 20, 23, EntityMark}, {8, 24, 4, EntityMark}, {8, 24, 10, EntityMark},
    {8, 25, 22, EntityMark}, {8, 25, 25, EntityMark}, {8, 26, 15, EntityMark}, {8, 28, 1, EntityMark},
    // Town of Garinham
    {9, 2, 10, EntityMark}, {9, 2, 17, EntityMark}, {9, 3, 5, EntityMark}, {9, 5, 5, EntityMark},
    {9, 5, 11, EntityMark}, {9, 14, 1, EntityMark}, {9, 12, 4, EntityMark}, {9, 7, 17, EntityMark},
    {9, 9, 6, EntityMark}, {9, 11, 7, EntityMark}, {9, 12, 8, EntityMark}, {9, 10, 18, EntityMark},
    {9, 12, 12, EntityMark}, {9, 18, 12, EntityMark}, {9, 17, 15, EntityMark},
    // Cantlin Castle town
    {10, 8, 3, EntityMark}, {10, 2, 7, EntityMark}, {10, 5, 6, EntityMark}, {10, 15, 6, EntityMark},
    {10, 22, 5, EntityMark}, {10, 27, 6, EntityMark}, {10, 22, 9, EntityMark}, {10, 2, 12, EntityMark},
    {10, 7, 12, EntityMark}, {10, 24, 12, EntityMark}, {10, 22, 13, EntityMark}, {10, 4, 14, EntityMark},
    {10, 9, 16, EntityMark}, {10, 15, 16, EntityMark}, {10, 20, 15, EntityMark}, {10, 25, 17, EntityMark},
    {10, 22, 22, EntityMark}, {10, 27, 26, EntityMark}, {10, 3, 26, EntityMark}, {10, 14, 28, EntityMark},
    // City of Rimuldar
    {11, 2, 4, EntityMark}, {11, 4, 7, EntityMark}, {11, 11, 8, EntityMark}, {11, 15, 8, EntityMark},
    {11, 27, 0, EntityMark}, {11, 23, 7, EntityMark}, {11, 6, 13, EntityMark}, {11, 14, 11, EntityMark},
    {11, 23, 11, EntityMark}, {11, 22, 14, EntityMark}, {11, 8, 16, EntityMark}, {11, 16, 18, EntityMark},
    {11, 24, 19, EntityMark}, {11, 20, 23, EntityMark}, {11, 3, 23, EntityMark}, {11, 6, 21, EntityMark},
    {11, 6, 23, EntityMark}, {11, 5, 25, EntityMark}, {11, 0, 26, EntityMark}, {11, 16, 26, EntityMark},
    // Shrines of Sunlight, Rain and Rainbow
    {12, 4, 6, EntityMark},
    {13, 4, 4, EntityMark},
    {14, 4, 5, EntityMark},
    // Passage to Rimuldar
    {21, 4, 14, StairsMark},
}};

// An up end wins over a down end or a chest, a down end over a chest; the links run from 50
// down so the lowest link shows. A chest or warp end off the grid (x or y above 119) is
// refused by the grid itself (error 9) and the build goes on.
void markTableObjects(int n) {
    for (int i = 0; i <= 30; ++i)
        if (state.chestTable(i, 0) == n) state.specialMarks(state.chestTable(i, 1), state.chestTable(i, 2)) = TreasureMark;

    for (int end = DownEnd; end <= UpEnd; ++end) {
        const int firstMark = end == DownEnd ? 65 : 129;
        for (int k = 50; k >= 0; --k)
            if (state.warpTable(end, k, 0) == n)
                state.specialMarks(state.warpTable(end, k, 1), state.warpTable(end, k, 2)) = firstMark + k;
    }
}

}  // namespace

std::span<const FixedSpot> fixedSpecialMarks() { return kFixedSpots; }

// Later writes win on a shared cell: a fixed spot over everything the tables put there.
void buildSpecialMarks(int n) {
    for (int x = 0; x <= state.mapExtent(0); ++x)
        for (int y = 0; y <= state.mapExtent(1); ++y) state.specialMarks(x, y) = 0;

    // Tables that could not be read from the image shown are another image's, or none: their
    // chests and links are not on this image's maps.
    if (specialTablesKnown()) markTableObjects(n);

    for (const FixedSpot& spot : kFixedSpots)
        if (spot.map == n) state.specialMarks(spot.x, spot.y) = spot.mark;
}

}  // namespace mapedit
