#pragma once
// The built-in table of the game's maps and the order in which they are paged through.
#include <array>
#include <string_view>

namespace mapedit {

struct MapInfo {
    std::string_view name;
    int maxX, maxY;
    int kind;     // MapKind
    int dataPos;  // 1-based position in a Dragon Warrior image; minus 192 the 1-based index in mapBlock
    int roofPos;  // the same for a roofed town's roof layer, else 0
};

extern const std::array<MapInfo, 30> mapTable;
extern const std::array<int, 29> mapTourOrder;

// direction 1: next map of the tour, 0: previous; changes currentMap.
void stepMap(int direction);

}  // namespace mapedit
