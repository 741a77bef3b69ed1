#include "shell/map_table.h"

#include <algorithm>

#include "shell/state.h"

namespace mapedit {

// Positions are those of a Dragon Warrior image; the map block starts at 193 there, so
// dataPos - 192 indexes mapBlock in either release. The roof layers of the four roofed towns
// lie on the bytes of maps 12 to 29 (and the block's last 30 bytes).
const std::array<MapInfo, 30> mapTable = {{
    {"Null Map!", 3, 3, Plain, 2932, 0},
    {"Alefgard  h1D6E", 119, 119, Overworld, 0, 0},
    {"Charlock Castle", 19, 19, Plain, 193, 0},
    {"Ruins of Hauksness", 19, 19, Plain, 393, 0},
    {"Tantegel Castle", 29, 29, Plain, 593, 0},
    {"Throne Room", 9, 9, Plain, 1043, 0},
    {"Dragonlord's Lair", 29, 29, Plain, 1093, 0},
    {"Village of Kol", 23, 23, Plain, 1543, 0},
    {"Town of Breconary", 29, 29, RoofedTown, 1831, 3381},
    {"Town of Garinham", 19, 19, RoofedTown, 2731, 3831},
    {"Cantlin Castle town", 29, 29, RoofedTown, 2281, 4031},
    {"City of Rimuldar", 29, 29, RoofedTown, 2931, 4481},
    {"Shrine of Sunlight", 9, 9, Shrine, 3381, 0},
    {"Shrine of Rain", 9, 9, Shrine, 3431, 0},
    {"Shrine of Rainbow", 9, 9, Shrine, 3481, 0},
    {"Dragonlords Cave B1", 19, 19, Cave, 3531, 0},
    {"Dragonlords Cave B2", 9, 9, Cave, 3731, 0},
    {"Dragonlords Cave B3", 9, 9, Cave, 3781, 0},
    {"Dragonlords Cave B4", 9, 9, Cave, 3831, 0},
    {"Dragonlords Cave B5", 9, 9, Cave, 3881, 0},
    {"Dragonlords Cave B6", 9, 9, Cave, 3931, 0},
    {"Passage to Rimuldar", 5, 29, Cave, 3981, 0},
    {"Cave W of Tntgel B1", 13, 13, Cave, 4071, 0},
    {"Cave W of Tntgel B2", 13, 13, Cave, 4169, 0},
    {"Garin's Grave B1", 19, 19, Cave, 4267, 0},
    {"Garin's Grave B2", 13, 11, Cave, 4717, 0},
    {"Garin's Grave B3", 19, 19, Cave, 4467, 0},
    {"Garin's Grave B4", 9, 9, Cave, 4667, 0},
    {"Erdrick's Cave B1", 9, 9, Cave, 4801, 0},
    {"Erdrick's Cave B2", 9, 9, Cave, 4851, 0},
}};

// The order the game's world is walked in: the overworld, the castle and towns around it,
// then the dungeons; map 0 is never reached by paging.
const std::array<int, 29> mapTourOrder = {1,  5,  4,  8,  9,  7,  11, 3,  10, 2,  15, 16, 17, 18, 19,
                                          20, 6,  12, 13, 14, 21, 22, 23, 24, 25, 26, 27, 28, 29};

void stepMap(int direction) {
    if (direction != 0 && direction != 1) return;
    const int count = static_cast<int>(mapTourOrder.size());
    if (state.currentMap == 0) {
        // Map 0 sits between the last and the first map of the tour without being part of it.
        state.currentMap = direction == 1 ? mapTourOrder.front() : mapTourOrder.back();
        return;
    }
    const auto found = std::find(mapTourOrder.begin(), mapTourOrder.end(), state.currentMap);
    if (found == mapTourOrder.end()) return;
    const int at = static_cast<int>(found - mapTourOrder.begin());
    const int next = direction == 1 ? (at + 1) % count : (at + count - 1) % count;
    state.currentMap = mapTourOrder[static_cast<std::size_t>(next)];
}

}  // namespace mapedit
