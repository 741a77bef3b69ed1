#pragma once
// The pieces the test-image builder is designed from, shared by its source files.
#include <array>
#include <cstdint>

#include "tools/test_image.h"

namespace mapedit::testimage::design {

enum class Kind { Plain, Shrine, Cave, RoofedTown, Overworld };

// The game's table of maps: size, kind, and 1-based positions in a Dragon Warrior image, which
// minus 193 are 0-based indexes into the map block of either release.
struct MapRow {
    int maxX, maxY;
    Kind kind;
    int dataPos, roofPos;
};
const std::array<MapRow, kMapCount>& mapRows();

// A small deterministic generator, so every build makes the same image.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed * 2654435761u + 0x6D2B79F5u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

// The overworld places that warp links 0..14 lead down from, with the terrain that marks them,
// and the cell of the overworld's one chest.
struct WorldSite {
    int x, y, terrain;
};
constexpr int kEntranceCount = 15;
const std::array<WorldSite, kEntranceCount>& entranceSites();
WorldSite worldChestSite();

// The map block, designed around chests() and warps() (their cells hold chests and stairs).
Bytes designMapBlock();
// The overworld, with the entrance sites in place.
OverworldGrid designOverworld();

}  // namespace mapedit::testimage::design
