// The town, castle, shrine and cave maps of the test image, its chests and warp links.
//
// The maps are drawn by small rules (walls round the edge, houses, moats, corridors) with a
// generator seeded by the map number, so each map looks like what it is and no two maps share
// their bytes. The chests and stairs of the tables stand on chest and stairs tiles.
//
// Maps 12-29 are shrines and caves, whose pictures ignore bit 3 of a tile; their bytes are also
// the roof layers of the roofed towns 8-11. So the shrines and caves are drawn with tiles 0-7
// and bit 3 of each nibble then carries the roof of the town cell that shares it: both views of
// the shared bytes look right, and the roofs hold nibbles of both halves.
#include <algorithm>
#include <vector>

#include "tools/test_image.h"
#include "tools/test_image_design.h"

namespace mapedit::testimage {
namespace design {

const std::array<MapRow, kMapCount>& mapRows() {
    static const std::array<MapRow, kMapCount> rows = {{
        {3, 3, Kind::Plain, 2932, 0},        // 0 null map (inside map 11)
        {119, 119, Kind::Overworld, 0, 0},   // 1 overworld
        {19, 19, Kind::Plain, 193, 0},       // 2 Charlock Castle
        {19, 19, Kind::Plain, 393, 0},       // 3 Ruins of Hauksness
        {29, 29, Kind::Plain, 593, 0},       // 4 Tantegel Castle
        {9, 9, Kind::Plain, 1043, 0},        // 5 Throne Room
        {29, 29, Kind::Plain, 1093, 0},      // 6 Dragonlord's Lair
        {23, 23, Kind::Plain, 1543, 0},      // 7 Village of Kol
        {29, 29, Kind::RoofedTown, 1831, 3381},  // 8 Breconary
        {19, 19, Kind::RoofedTown, 2731, 3831},  // 9 Garinham
        {29, 29, Kind::RoofedTown, 2281, 4031},  // 10 Cantlin
        {29, 29, Kind::RoofedTown, 2931, 4481},  // 11 Rimuldar
        {9, 9, Kind::Shrine, 3381, 0},       // 12 Shrine of Sunlight
        {9, 9, Kind::Shrine, 3431, 0},       // 13 Shrine of Rain
        {9, 9, Kind::Shrine, 3481, 0},       // 14 Shrine of Rainbow
        {19, 19, Kind::Cave, 3531, 0},       // 15 Dragonlord's cave B1
        {9, 9, Kind::Cave, 3731, 0},         // 16 B2
        {9, 9, Kind::Cave, 3781, 0},         // 17 B3
        {9, 9, Kind::Cave, 3831, 0},         // 18 B4
        {9, 9, Kind::Cave, 3881, 0},         // 19 B5
        {9, 9, Kind::Cave, 3931, 0},         // 20 B6
        {5, 29, Kind::Cave, 3981, 0},        // 21 Passage to Rimuldar
        {13, 13, Kind::Cave, 4071, 0},       // 22 Cave west of Tantegel B1
        {13, 13, Kind::Cave, 4169, 0},       // 23 B2
        {19, 19, Kind::Cave, 4267, 0},       // 24 Garin's Grave B1
        {13, 11, Kind::Cave, 4717, 0},       // 25 B2
        {19, 19, Kind::Cave, 4467, 0},       // 26 B3
        {9, 9, Kind::Cave, 4667, 0},         // 27 B4
        {9, 9, Kind::Cave, 4801, 0},         // 28 Erdrick's Cave B1
        {9, 9, Kind::Cave, 4851, 0},         // 29 B2
    }};
    return rows;
}

namespace {

// Town, castle and shrine tile codes (a shrine shows a tile by its value mod 8).
constexpr std::uint8_t Grass = 0, Sand = 1, Water = 2, ChestTile = 3, Wall = 4, StairsUp = 5, Brick = 6,
                       StairsDown = 7, Trees = 8, Swamp = 9, Barrier = 10, Door = 11, WeaponSign = 12,
                       InnSign = 13, Bridge = 14, Counter = 15;
// Cave tile codes (a cave shows a tile by its value mod 8).
constexpr std::uint8_t CaveWall = 0, CaveUp = 1, CaveFloor = 2, CaveDown = 3, CaveChest = 4, CaveDoor = 5,
                       Princess = 6, Dark = 7;

struct Grid {
    int w, h;
    std::vector<std::uint8_t> cells;
    Grid(int width, int height, std::uint8_t fillWith) : w(width), h(height), cells(std::size_t(width * height), fillWith) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void set(int x, int y, std::uint8_t v) { if (inside(x, y)) cells[std::size_t(y * w + x)] = v; }
    std::uint8_t get(int x, int y) const { return inside(x, y) ? cells[std::size_t(y * w + x)] : 0; }
    void fill(int x0, int y0, int x1, int y1, std::uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, v);
    }
    void frame(int x0, int y0, int x1, int y1, std::uint8_t v) {
        for (int x = x0; x <= x1; ++x) { set(x, y0, v); set(x, y1, v); }
        for (int y = y0; y <= y1; ++y) { set(x0, y, v); set(x1, y, v); }
    }
};

struct Point {
    int x, y;
};

// The cells where a map's chests and stairs go: a lattice inside the walls, dealt out in an
// order shuffled per map so the objects do not line up the same way on every map.
class Slots {
public:
    explicit Slots(int map) {
        const MapRow& row = mapRows()[std::size_t(map)];
        for (int y = 2; y <= row.maxY - 1; y += 3)
            for (int x = 2; x <= row.maxX - 1; x += 3) free_.push_back({x, y});
        Rng rng{std::uint32_t(map) * 7919u + 17u};
        for (std::size_t i = free_.size(); i > 1; --i) std::swap(free_[i - 1], free_[std::size_t(rng.below(int(i)))]);
    }
    Point take() {
        // The tables below never ask a map for more cells than its lattice holds.
        Point p = free_.empty() ? Point{1, 1} : free_.back();
        if (!free_.empty()) free_.pop_back();
        return p;
    }

private:
    std::vector<Point> free_;
};

struct Specials {
    std::array<Chest, kChestCount> chests;
    std::array<WarpLink, kWarpCount> warps;
};

const Specials& specials() {
    static const Specials made = [] {
        Specials s{};
        std::vector<Slots> slots;
        for (int m = 0; m < kMapCount; ++m) slots.emplace_back(m);
        auto place = [&](int map) -> Point { return slots[std::size_t(map)].take(); };

        constexpr std::array<int, kChestCount> chestMaps = {5, 5, 5, 5, 1, 4, 4, 4, 2, 2, 3, 6, 6, 7, 8, 9,
                                                            9, 10, 11, 12, 14, 15, 17, 20, 22, 23, 24, 25, 26, 27, 28};
        for (int i = 0; i < kChestCount; ++i) {
            const int map = chestMaps[std::size_t(i)];
            const Point p = map == 1 ? Point{worldChestSite().x, worldChestSite().y} : place(map);
            // 5 is prime to 24, so the first 24 chests hold every contents code 0..23 once.
            s.chests[std::size_t(i)] = {map, p.x, p.y, (i * 5 + 2) % 24};
        }

        // Links 0-14 lead from the overworld into a place; the rest join the maps' own stairs.
        constexpr std::array<int, kEntranceCount> entranceMaps = {4, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 21, 21, 22, 28};
        constexpr std::array<std::array<int, 2>, kWarpCount - kEntranceCount> stairs = {{
            {4, 5}, {2, 15}, {15, 16}, {16, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 6}, {22, 23},
            {9, 24}, {24, 25}, {25, 26}, {26, 27}, {28, 29}, {15, 16}, {15, 17}, {16, 18}, {17, 19},
            {18, 20}, {19, 16}, {20, 15}, {22, 23}, {24, 25}, {24, 26}, {25, 27}, {26, 25}, {26, 27},
            {27, 24}, {2, 15}, {2, 2}, {6, 6}, {4, 4}, {23, 22}, {21, 22}, {13, 21}, {14, 21},
        }};
        for (int k = 0; k < kWarpCount; ++k) {
            WarpLink& link = s.warps[std::size_t(k)];
            if (k < kEntranceCount) {
                const WorldSite& site = entranceSites()[std::size_t(k)];
                const int map = entranceMaps[std::size_t(k)];
                const MapRow& row = mapRows()[std::size_t(map)];
                link.down = {1, site.x, site.y};
                // A castle or town is left by walking out of its gate in the south wall.
                if (row.kind == Kind::Plain || row.kind == Kind::RoofedTown) link.up = {map, (row.maxX + 1) / 2, row.maxY};
                else { const Point p = place(map); link.up = {map, p.x, p.y}; }
            } else {
                const auto [downMap, upMap] = stairs[std::size_t(k - kEntranceCount)];
                const Point d = place(downMap);
                const Point u = place(upMap);
                link.down = {downMap, d.x, d.y};
                link.up = {upMap, u.x, u.y};
            }
        }
        return s;
    }();
    return made;
}

// Chests and stairs of one map, in the tile codes of its kind.
std::vector<std::pair<Point, std::uint8_t>> objectsOf(int map) {
    const bool cave = mapRows()[std::size_t(map)].kind == Kind::Cave;
    std::vector<std::pair<Point, std::uint8_t>> objects;
    for (const Chest& c : specials().chests)
        if (c.map == map) objects.push_back({{c.x, c.y}, cave ? CaveChest : ChestTile});
    for (const WarpLink& link : specials().warps) {
        if (link.down.map == map) objects.push_back({{link.down.x, link.down.y}, cave ? CaveDown : StairsDown});
        if (link.up.map == map && link.down.map != 1) objects.push_back({{link.up.x, link.up.y}, cave ? CaveUp : StairsUp});
        if (link.up.map == map && link.down.map == 1 && cave) objects.push_back({{link.up.x, link.up.y}, CaveUp});
    }
    return objects;
}

// A small house: walls, a brick floor, a door in its south wall and, for a shop, a counter
// and the shop's sign beside the door. Returns the cells its roof covers.
struct Rect {
    int x0, y0, x1, y1;
};
Rect house(Grid& g, int x0, int y0, int w, int h, std::uint8_t sign) {
    const int x1 = x0 + w - 1, y1 = y0 + h - 1, door = x0 + w / 2;
    g.fill(x0, y0, x1, y1, Brick);
    g.frame(x0, y0, x1, y1, Wall);
    g.set(door, y1, Door);
    if (sign != Grass) {
        g.fill(x0 + 1, y0 + 2, x1 - 1, y0 + 2, Counter);
        g.set(door - 1, y1 + 1, sign);
    }
    return {x0, y0, x1, y1};
}

void castle(int map, Grid& g, Rng& rng) {
    const int w = g.w, h = g.h, mid = w / 2;
    const std::uint8_t ground = map == 2 ? Swamp : map == 6 ? Brick : Grass;
    g.fill(0, 0, w - 1, h - 1, ground);
    g.frame(0, 0, w - 1, h - 1, Wall);
    g.frame(2, 2, w - 3, h - 3, Water);  // the moat
    g.set(mid, h - 3, Bridge);
    g.fill(mid, h - 2, mid, h - 1, Grass);  // the gate in the south wall
    g.fill(4, 4, w - 5, h - 5, Brick);
    g.frame(4, 4, w - 5, h - 5, Wall);  // the keep
    g.set(mid, h - 5, Door);
    g.fill(mid - 3, 6, mid + 2, 6, Counter);
    if (map != 4) g.fill(6, h - 8, w - 7, h - 8, Barrier);
    for (int k = 0; k < 3 + rng.below(3); ++k) g.set(5 + rng.below(w - 10), 8 + rng.below(h - 16), Trees);
    g.set(1, 1, Trees);
    g.set(w - 2, 1, Trees);
    if (w > 20) {  // the big castles have a garden and a pool inside the keep
        g.fill(6, 9, 9, 12, Grass);
        g.fill(w - 10, 9, w - 8, 11, Water);
        g.set(7, 10, Trees);
    }
}

void ruins(Grid& g, Rng& rng) {
    g.fill(0, 0, g.w - 1, g.h - 1, Sand);
    for (int k = 0; k < 6; ++k) {
        const int x = rng.below(g.w - 4), y = rng.below(g.h - 4);
        g.fill(x, y, x + 1 + rng.below(2), y + 1, Swamp);
    }
    for (int k = 0; k < 4; ++k) {
        const int x = 1 + rng.below(g.w - 7), y = 1 + rng.below(g.h - 6);
        const Rect r = house(g, x, y, 5, 4, Grass);
        g.set(r.x0 + 1 + rng.below(3), r.y0, Sand);  // broken walls
        g.set(r.x1, r.y0 + 1 + rng.below(2), Sand);
    }
    for (int k = 0; k < 8; ++k) g.set(rng.below(g.w), rng.below(g.h), Trees);
}

void throneRoom(Grid& g) {
    g.fill(0, 0, g.w - 1, g.h - 1, Brick);
    g.frame(0, 0, g.w - 1, g.h - 1, Wall);
    g.fill(2, 3, 7, 3, Counter);
    g.set(4, 1, Barrier);  // the king's dais
    g.set(5, 1, Barrier);
    g.set(5, 9, Door);
}

// A village or town: trees round it with a gate in the south, sand roads, a pond the road
// bridges, and houses; the houses of a roofed town get roofs.
std::vector<Rect> town(int map, Grid& g, Rng& rng) {
    const int w = g.w, h = g.h, mid = w / 2;
    g.fill(0, 0, w - 1, h - 1, Grass);
    g.frame(0, 0, w - 1, h - 1, Trees);
    g.fill(mid, 1, mid, h - 1, Sand);
    g.fill(1, h / 2, w - 2, h / 2, Sand);
    g.fill(mid - 3, h / 2 + 3, mid + 3, h / 2 + 4, Water);
    g.set(mid, h / 2 + 3, Bridge);
    g.set(mid, h / 2 + 4, Bridge);
    if (map == 10 || map == 9) g.fill(2, h - 5, 5, h - 3, Swamp);
    std::vector<Rect> houses;
    const std::array<std::uint8_t, 4> signs = {InnSign, WeaponSign, Grass, Grass};
    // Up to four houses where the grass leaves room for them and their sign, with a margin.
    auto clear = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (!g.inside(x, y) || g.get(x, y) != Grass) return false;
        return true;
    };
    for (int tries = 0; tries < 200 && houses.size() < 4; ++tries) {
        const int hw = 5 + rng.below(2), hh = 4 + rng.below(2);
        const int x = 2 + rng.below(w - hw - 3), y = 2 + rng.below(h - hh - 4);
        if (clear(x - 1, y - 1, x + hw, y + hh + 1))
            houses.push_back(house(g, x, y, hw, hh, signs[(houses.size() + std::size_t(map)) % 4]));
    }
    for (int k = 0; k < 5; ++k) {
        const int x = 1 + rng.below(w - 2), y = 1 + rng.below(h - 2);
        if (g.get(x, y) == Grass) g.set(x, y, Trees);
    }
    return houses;
}

void shrine(int map, Grid& g) {
    g.fill(0, 0, 9, 9, Brick);
    g.frame(0, 0, 9, 9, Wall);
    if (map == 13) g.frame(2, 2, 7, 7, Water);
    if (map == 12) g.fill(3, 3, 6, 6, Sand);
    if (map == 14) { g.fill(1, 1, 2, 2, Grass); g.fill(7, 1, 8, 2, Grass); }
}

void carve(Grid& g, Point a, Point b) {
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) g.set(x, a.y, CaveFloor);
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) g.set(b.x, y, CaveFloor);
}

// Rock with dark hollows, and corridors that join every object of the cave.
void cave(int map, Grid& g, Rng& rng, const std::vector<std::pair<Point, std::uint8_t>>& objects) {
    g.fill(0, 0, g.w - 1, g.h - 1, CaveWall);
    for (int k = 0; k < g.w * g.h / 40; ++k) {
        const int x = 1 + rng.below(g.w - 2), y = 1 + rng.below(g.h - 2);
        g.fill(x, y, x + rng.below(2), y + rng.below(2), Dark);
    }
    std::vector<Point> points;
    for (const auto& [p, tile] : objects) points.push_back(p);
    points.push_back({1 + rng.below(g.w - 2), 1 + rng.below(g.h - 2)});
    for (std::size_t i = 1; i < points.size(); ++i) carve(g, points[i - 1], points[i]);
    const Point room = {1 + rng.below(g.w - 3), 1 + rng.below(g.h - 3)};
    g.fill(room.x, room.y, room.x + 1, room.y + 1, CaveFloor);
    carve(g, room, points.front());
    g.set(room.x + 1, room.y, CaveDoor);
    if (map == 21) g.set(room.x, room.y + 1, Princess);  // the captive princess
}

void pack(Bytes& block, int index, const Grid& g) {
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; x += 2)
            block[std::size_t(index++)] = std::uint8_t(g.get(x, y) << 4 | g.get(x + 1, y));
}

}  // namespace

Bytes designMapBlock() {
    Bytes block(kMapBlockSize, 0);
    std::array<std::vector<Rect>, kMapCount> roofs;
    for (int map = 2; map < kMapCount; ++map) {
        const MapRow& row = mapRows()[std::size_t(map)];
        Grid g(row.maxX + 1, row.maxY + 1, 0);
        Rng rng{std::uint32_t(map)};
        const auto objects = objectsOf(map);
        switch (map) {
            case 2: case 4: case 6: castle(map, g, rng); break;
            case 3: ruins(g, rng); break;
            case 5: throneRoom(g); break;
            case 7: case 8: case 9: case 10: case 11: roofs[std::size_t(map)] = town(map, g, rng); break;
            case 12: case 13: case 14: shrine(map, g); break;
            default: cave(map, g, rng, objects); break;
        }
        for (const auto& [p, tile] : objects) g.set(p.x, p.y, tile);
        pack(block, row.dataPos - 193, g);
    }
    // The 30 bytes after map 29 belong to map 11's roof layer alone.
    Rng tail{99};
    for (std::size_t i = 4708; i < kMapBlockSize; ++i) block[i] = std::uint8_t(tail.below(8) << 4 | tail.below(8));
    // Bit 3 of each shared nibble: the roof of the roofed town's cell.
    for (int map = 8; map <= 11; ++map) {
        const MapRow& row = mapRows()[std::size_t(map)];
        const int w = row.maxX + 1;
        for (int y = 0; y <= row.maxY; ++y)
            for (int x = 0; x <= row.maxX; ++x) {
                bool roofed = false;
                for (const Rect& r : roofs[std::size_t(map)]) roofed |= x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
                const std::size_t i = std::size_t(row.roofPos - 193 + (y * w + x) / 2);
                const int shift = x % 2 ? 0 : 4;
                block[i] = std::uint8_t((block[i] & ~(8 << shift)) | (roofed ? 8 << shift : 0));
            }
    }
    return block;
}

}  // namespace design

const std::array<Chest, kChestCount>& chests() { return design::specials().chests; }
const std::array<WarpLink, kWarpCount>& warps() { return design::specials().warps; }

MapPlace mapPlace(int map) {
    if (map < 0 || map >= kMapCount || map == 1) return {0, 0, -1, -1};
    const design::MapRow& row = design::mapRows()[std::size_t(map)];
    return {row.maxX + 1, row.maxY + 1, row.dataPos - 193, row.roofPos ? row.roofPos - 193 : -1};
}

namespace {
std::vector<std::uint8_t> unpack(int index, int width, int height) {
    std::vector<std::uint8_t> cells;
    if (index < 0) return cells;
    for (int i = 0; i < width * height / 2; ++i) {
        const std::uint8_t b = mapBlock()[std::size_t(index + i)];
        cells.push_back(b >> 4);
        cells.push_back(b & 15);
    }
    return cells;
}
}  // namespace

std::vector<std::uint8_t> mapTiles(int map) {
    const MapPlace p = mapPlace(map);
    return unpack(p.blockIndex, p.width, p.height);
}

std::vector<std::uint8_t> roofNibbles(int map) {
    const MapPlace p = mapPlace(map);
    return unpack(p.roofIndex, p.width, p.height);
}

}  // namespace mapedit::testimage
