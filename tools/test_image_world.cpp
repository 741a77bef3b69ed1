// The overworld of the test image and its run code.
//
// One continent in the sea with a bay in the middle and an island in the bay, drawn from smooth
// shapes (ellipses, ridges, a river) so that rows change terrain a few times rather than at
// every tile: the real block has 2320 bytes for 120 rows, and a row costs one byte per 16 tiles
// of a stretch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/test_image.h"
#include "tools/test_image_design.h"

namespace mapedit::testimage {
namespace design {

namespace {

enum Terrain : std::uint8_t {
    Grass = 0, Desert = 1, Hills = 2, Mountains = 3, Sea = 4, StoneWall = 5, Forest = 6, Swamp = 7,
    Town = 8, CaveMouth = 9, Castle = 10, Bridge = 11, Stairs = 12, Shoal = 13, LakeEdge = 14, Lake = 15,
};

bool inEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy < 1.0;
}

double distanceToSegment(int x, int y, double x0, double y0, double x1, double y1) {
    const double vx = x1 - x0, vy = y1 - y0;
    const double t = std::clamp(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (x0 + t * vx), y - (y0 + t * vy));
}

bool continent(int x, int y) {
    const double dx = (x - 60) / 52.0, dy = (y - 60) / 50.0;
    const double angle = std::atan2(dy, dx);
    const double coast = 1.0 + 0.06 * std::sin(3 * angle + 0.5) + 0.04 * std::sin(7 * angle + 1.3) +
                         0.025 * std::sin(13 * angle + 2.1);
    return std::hypot(dx, dy) < coast;
}

bool bay(int x, int y) { return inEllipse(x, y, 62, 56, 15, 12); }
bool island(int x, int y) { return inEllipse(x, y, 62, 56, 5.5, 4.5); }
int riverX(int y) { return 62 + static_cast<int>(std::lround(2 * std::sin(y / 6.0))); }

}  // namespace

const std::array<WorldSite, kEntranceCount>& entranceSites() {
    static const std::array<WorldSite, kEntranceCount> sites = {{
        {44, 44, Castle},     // 0 Tantegel Castle
        {62, 56, Castle},     // 1 Charlock Castle, on the island in the bay
        {98, 92, Town},       // 2 the ruins of Hauksness, in the desert
        {92, 28, Town},       // 3 Kol
        {20, 60, Town},       // 4 Breconary
        {28, 28, Town},       // 5 Garinham
        {70, 100, Town},      // 6 Cantlin, walled
        {92, 62, Town},       // 7 Rimuldar
        {26, 90, Stairs},     // 8 Shrine of Sunlight
        {38, 18, Stairs},     // 9 Shrine of Rain
        {106, 48, Stairs},    // 10 Shrine of Rainbow
        {84, 42, CaveMouth},  // 11 the passage's north mouth
        {84, 82, CaveMouth},  // 12 its south mouth, in the mountains
        {34, 48, CaveMouth},  // 13 the cave west of Tantegel
        {50, 100, CaveMouth}, // 14 Erdrick's Cave
    }};
    return sites;
}

WorldSite worldChestSite() { return {58, 80, Grass}; }

OverworldGrid designOverworld() {
    // Patches of forest, hills and swamp strewn over the land, the same in every build.
    struct Patch {
        double x, y, rx, ry;
        std::uint8_t terrain;
    };
    std::vector<Patch> patches = {
        {30, 72, 9, 6, Forest}, {80, 24, 8, 5, Forest}, {50, 88, 6, 4, Forest},
        {96, 92, 10, 7, Desert}, {40, 104, 6, 3, Swamp}, {24, 44, 5, 3, Swamp},
    };
    Rng rng{1985};
    for (int k = 0; k < 26; ++k) {
        const std::uint8_t terrain = k % 3 == 2 ? Hills : Forest;
        patches.push_back({12.0 + rng.below(96), 12.0 + rng.below(96), 2.0 + rng.below(5), 1.5 + rng.below(4), terrain});
    }
    OverworldGrid g{};
    for (int y = 0; y < kOverworldSize; ++y)
        for (int x = 0; x < kOverworldSize; ++x) {
            std::uint8_t t = Sea;
            if (continent(x, y) && !bay(x, y)) {
                t = Grass;
                for (const Patch& p : patches)
                    if (inEllipse(x, y, p.x, p.y, p.rx, p.ry)) t = p.terrain;
                const double ridge = std::min({distanceToSegment(x, y, 14, 38, 40, 24),
                                               distanceToSegment(x, y, 74, 84, 104, 76),
                                               distanceToSegment(x, y, 86, 30, 88, 50),
                                               distanceToSegment(x, y, 20, 80, 34, 96)});
                if (ridge < 4.5) t = Hills;
                if (ridge < 2.5) t = Mountains;
                if (inEllipse(x, y, 40, 62, 4, 3)) t = inEllipse(x, y, 40, 62, 3, 2) ? Lake : LakeEdge;
                if (y > 60 && (x == riverX(y) || x == riverX(y) + 1)) t = Sea;
            } else if (island(x, y)) {
                t = Swamp;
            } else if (inEllipse(x, y, 108, 10, 4, 3) || inEllipse(x, y, 10, 108, 3, 4) || inEllipse(x, y, 114, 96, 2, 3)) {
                t = inEllipse(x, y, 108, 10, 2, 1) ? Forest : Grass;  // small islands off the coast
            } else if (inEllipse(x, y, 116, 40, 3, 7)) {
                t = Shoal;
            }
            g[std::size_t(y)][std::size_t(x)] = t;
        }
    // The bridges: over the river twice, and the long one from the west shore to the island.
    for (int y : {80, 96})
        for (int x : {riverX(y), riverX(y) + 1}) g[std::size_t(y)][std::size_t(x)] = Bridge;
    for (int x = 0; x < kOverworldSize; ++x)
        if (x < 62 && g[56][std::size_t(x)] == Sea && bay(x, 56)) g[56][std::size_t(x)] = Bridge;
    // Cantlin's town wall, open to the south.
    const WorldSite& cantlin = entranceSites()[6];
    for (int y = cantlin.y - 2; y <= cantlin.y + 2; ++y)
        for (int x = cantlin.x - 2; x <= cantlin.x + 2; ++x)
            if (std::max(std::abs(x - cantlin.x), std::abs(y - cantlin.y)) == 2)
                g[std::size_t(y)][std::size_t(x)] = (x == cantlin.x && y > cantlin.y) ? Grass : StoneWall;
    for (const WorldSite& site : entranceSites()) g[std::size_t(site.y)][std::size_t(site.x)] = std::uint8_t(site.terrain);
    return g;
}

}  // namespace design

const OverworldGrid& overworld() {
    static const OverworldGrid grid = design::designOverworld();
    return grid;
}

Bytes encodeOverworldRow(const std::array<std::uint8_t, kOverworldSize>& row) {
    Bytes code;
    for (int x = 0; x < kOverworldSize;) {
        int length = 1;
        while (x + length < kOverworldSize && row[std::size_t(x + length)] == row[std::size_t(x)]) ++length;
        for (int left = length; left > 0; left -= 16)
            code.push_back(std::uint8_t((row[std::size_t(x)] & 15) << 4 | (std::min(left, 16) - 1)));
        x += length;
    }
    return code;
}

namespace {
struct WorldCode {
    Bytes code, rowLengths;
};
const WorldCode& worldCode() {
    static const WorldCode made = [] {
        WorldCode w;
        for (const auto& row : overworld()) {
            const Bytes r = encodeOverworldRow(row);
            w.code.insert(w.code.end(), r.begin(), r.end());
            w.rowLengths.push_back(std::uint8_t(r.size()));  // at most 120, one byte per tile
        }
        return w;
    }();
    return made;
}
}  // namespace

const Bytes& overworldCode() { return worldCode().code; }
const Bytes& overworldRowLengths() { return worldCode().rowLengths; }

std::optional<OverworldGrid> decodeOverworld(const Bytes& block, const Bytes& rowLengths) {
    OverworldGrid grid{};
    std::size_t start = 0;
    for (int y = 0; y < kOverworldSize; ++y) {
        std::size_t at = start;
        for (int x = 0; x < kOverworldSize;) {
            if (at >= block.size()) return std::nullopt;
            const std::uint8_t b = block[at++];
            for (int n = (b & 15) + 1; n > 0 && x < kOverworldSize; --n) grid[std::size_t(y)][std::size_t(x++)] = b >> 4;
        }
        if (std::size_t(y) < rowLengths.size()) start += rowLengths[std::size_t(y)];
    }
    return grid;
}

}  // namespace mapedit::testimage
