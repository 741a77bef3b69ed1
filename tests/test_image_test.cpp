// The test-image builder is the ground truth of most other tests: a fault in it would make them
// pass or fail for the wrong reason. These check what the others take for granted.
#include "tools/test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace mapedit::testimage;

namespace {

// Copies count bytes from offset; the caller keeps the range inside the image.
Bytes bytesAt(const Bytes& image, std::size_t offset, std::size_t count) {
    return Bytes(image.begin() + std::ptrdiff_t(offset), image.begin() + std::ptrdiff_t(offset + count));
}

// Lays the stretches west to east; tiles past the last stretch stay terrain 0.
std::array<std::uint8_t, kOverworldSize> rowOf(std::initializer_list<std::pair<int, int>> stretches) {
    std::array<std::uint8_t, kOverworldSize> row{};
    int x = 0;
    for (auto [terrain, length] : stretches)
        for (int i = 0; i < length; ++i) row[std::size_t(x++)] = std::uint8_t(terrain);
    return row;
}

}  // namespace

TEST(OverworldRunCode, SplitsEachStretchIntoRunsOf16FromTheWest) {
    std::array<std::uint8_t, kOverworldSize> alternating{};
    // Terrain 0 and 6 alternate every tile, so each run is one tile and the code takes 120 bytes.
    for (int x = 0; x < kOverworldSize; ++x) alternating[std::size_t(x)] = std::uint8_t(x % 2 ? 6 : 0);
    struct Case {
        const char* name;
        std::array<std::uint8_t, kOverworldSize> row;
        Bytes code;
    };
    // For "20 then 100", 20 tiles of 1 give 0x1F and 0x13, and 100 of 4 give six 0x4F and 0x43.
    // For "exactly 16, then 17", 17 tiles of 5 give 0x5F and 0x50, and 87 of 4 give five 0x4F and
    // 0x46.
    const Case cases[] = {
        {"one terrain", rowOf({{3, 120}}), {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x37}},
        {"20 then 100", rowOf({{1, 20}, {4, 100}}), {0x1F, 0x13, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x43}},
        {"exactly 16, then 17", rowOf({{2, 16}, {5, 17}, {4, 87}}), {0x2F, 0x5F, 0x50, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x46}},
        {"ends in a single tile", rowOf({{4, 119}, {15, 1}}), {0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x46, 0xF0}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeOverworldRow(c.row), c.code) << c.name;
    EXPECT_EQ(encodeOverworldRow(alternating).size(), 120u);
}

TEST(TestImage, OverworldCodeFitsItsBlockAndDecodesToTheGrid) {
    const Bytes& lengths = overworldRowLengths();
    ASSERT_EQ(lengths.size(), 120u);
    // Lengths summing to the code's size means the rows lie back to back with no gap.
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), std::size_t{0}), overworldCode().size());
    EXPECT_LE(overworldCode().size(), kOverworldBlockSize);
    for (int version : {kDragonWarrior, kDragonQuest}) {
        const Bytes image = buildImage(version);
        // Decoding the image's own block with the lengths must give back the builder's grid in
        // both releases.
        const auto decoded = decodeOverworld(bytesAt(image, layout(version).overworld, kOverworldBlockSize), lengths);
        ASSERT_TRUE(decoded) << version;
        EXPECT_TRUE(*decoded == overworld()) << version;
    }
}

// The places of the game's blocks, written out as the game has them, so that a slip in the
// builder's layout cannot agree with the same slip in the editor.
TEST(TestImage, BlocksLieWhereEachReleaseHasThem) {
    struct Case {
        int version;
        std::size_t mapBlock, overworld, chests, downEnds, upEnds, music;
    };
    const Case cases[] = {
        {kDragonWarrior, 0xC0, 0x1D6D, 0x5DDD, 0xF3D8, 0xF471, 0x31BE},
        {kDragonQuest, 0x15C6, 0xB4A, 0xF09E, 0xF11A, 0xF1B3, 0x33C1},
    };
    for (const Case& c : cases) {
        const Bytes image = buildImage(c.version);
        ASSERT_EQ(image.size(), kImageSize);
        EXPECT_EQ(bytesAt(image, 0, 4), (Bytes{'N', 'E', 'S', 0x1A}));
        EXPECT_EQ(recogniseRelease(image), c.version);
        EXPECT_EQ(bytesAt(image, c.mapBlock, kMapBlockSize), mapBlock());
        EXPECT_EQ(bytesAt(image, c.overworld, overworldCode().size()), overworldCode());
        // Chest 30 lies 30 * 4 = 120 bytes into the table, warp 50 lies 50 * 3 = 150 bytes into
        // each end table, so the last entries check the tables' length too.
        const Chest& last = chests()[30];
        EXPECT_EQ(bytesAt(image, c.chests + 120, 4),
                  (Bytes{std::uint8_t(last.map), std::uint8_t(last.x), std::uint8_t(last.y), std::uint8_t(last.contents)}));
        const WarpLink& link = warps()[50];
        EXPECT_EQ(bytesAt(image, c.downEnds + 150, 3), (Bytes{std::uint8_t(link.down.map), std::uint8_t(link.down.x), std::uint8_t(link.down.y)}));
        EXPECT_EQ(bytesAt(image, c.upEnds + 150, 3), (Bytes{std::uint8_t(link.up.map), std::uint8_t(link.up.x), std::uint8_t(link.up.y)}));
        EXPECT_EQ(bytesAt(image, c.music, kMapCount), Bytes(musicBytes().begin(), musicBytes().end()));
        // Well away from every block, the filler.
        EXPECT_EQ(image[0x10000], fillerByte(0x10000));
    }
}

TEST(TestImage, ChestsAndWarpEndsLieInsideTheirMaps) {
    auto inside = [](int map, int x, int y) {
        // Map 1 is the overworld, kOverworldSize tiles each way; other maps must be 2 up to
        // kMapCount - 1 and lie inside mapPlace's width and height.
        if (map == 1) return x >= 0 && x < kOverworldSize && y >= 0 && y < kOverworldSize;
        const MapPlace p = mapPlace(map);
        return map >= 2 && map < kMapCount && x >= 0 && x < p.width && y >= 0 && y < p.height;
    };
    bool chestOnThroneRoom = false, chestOnOverworld = false;
    for (const Chest& c : chests()) {
        EXPECT_TRUE(inside(c.map, c.x, c.y)) << c.map << ' ' << c.x << ',' << c.y;
        // Chest contents must lie in 0..23.
        EXPECT_TRUE(c.contents >= 0 && c.contents <= 23) << c.contents;
        chestOnThroneRoom |= c.map == 5;
        chestOnOverworld |= c.map == 1;
    }
    EXPECT_TRUE(chestOnThroneRoom);
    EXPECT_TRUE(chestOnOverworld);
    for (const WarpLink& link : warps()) {
        EXPECT_TRUE(inside(link.down.map, link.down.x, link.down.y)) << link.down.map << ' ' << link.down.x << ',' << link.down.y;
        EXPECT_TRUE(inside(link.up.map, link.up.x, link.up.y)) << link.up.map << ' ' << link.up.x << ',' << link.up.y;
    }
}

// Maps 12-29 double as the roof layers of towns 8-11; tests of that sharing need roofs of both
// kinds, and shrine and cave tiles with bit 3 both clear and set.
TEST(TestImage, RoofLayersHoldNibblesOfBothHalves) {
    // Nibbles below 8 have bit 3 clear and those of 8 or more have it set; each of towns 8 to 11
    // must have both.
    for (int map = 8; map <= 11; ++map) {
        const auto roof = roofNibbles(map);
        ASSERT_EQ(roof.size(), std::size_t(mapPlace(map).width * mapPlace(map).height));
        EXPECT_TRUE(std::any_of(roof.begin(), roof.end(), [](int n) { return n < 8; })) << map;
        EXPECT_TRUE(std::any_of(roof.begin(), roof.end(), [](int n) { return n >= 8; })) << map;
    }
}

TEST(TestImage, DamagedVariants) {
    const Bytes whole = buildImage(kDragonQuest);
    // With false as the second field the signature range holds filler, and every other byte must
    // match the whole image.
    const Bytes noSignature = buildImage(ImageSpec{kDragonQuest, false, kImageSize});
    EXPECT_EQ(recogniseRelease(noSignature), -1);
    for (std::size_t i = 0; i < kImageSize; ++i)
        ASSERT_EQ(noSignature[i], i >= kSignatureOffset && i < kSignatureOffset + kSignatureSize ? fillerByte(i) : whole[i]) << i;

    // A size of 20 keeps just the first 20 bytes, too few for the release to be recognised.
    const Bytes cut = buildImage(ImageSpec{kDragonQuest, true, 20});
    EXPECT_EQ(cut, bytesAt(whole, 0, 20));
    EXPECT_EQ(recogniseRelease(cut), -1);
}

TEST(DeriveRowLengths, GivesBackTheRowLengthsOfEitherRelease) {
    for (int version : {kDragonWarrior, kDragonQuest}) {
        const RowLengthResult result = deriveRowLengths(buildImage(version), version);
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.lengths, overworldRowLengths()) << version;
    }
}

TEST(DeriveRowLengths, RefusesNamingTheFirstRowThatDoesNotFit) {
    const Bytes& lengths = overworldRowLengths();
    // The block offset of a row: the sum of the lengths of the rows before it.
    auto rowStart = [&](int row) { return std::accumulate(lengths.begin(), lengths.begin() + row, std::size_t{0}); };
    for (int version : {kDragonWarrior, kDragonQuest}) {
        const std::size_t block = layout(version).overworld;
        // One run made a tile longer: the row's runs pass its 120th tile.
        for (int row : {0, 17, 119}) {
            Bytes image = buildImage(version);
            std::size_t at = block + rowStart(row);
            while ((image[at] & 15) == 15) ++at;
            ++image[at];
            const RowLengthResult result = deriveRowLengths(image, version);
            EXPECT_EQ(result.error, "row " + std::to_string(row) + " does not end at its 120th tile");
            // The result keeps the lengths of the rows measured before the failing one.
            EXPECT_TRUE(result.lengths.size() == std::size_t(row)) << "rows before it were measured";
        }
        // An image that ends inside the block: the first row cut off is named.
        const std::size_t kept = 50;
        int cutRow = 0;
        while (rowStart(cutRow + 1) <= kept) ++cutRow;
        const RowLengthResult result = deriveRowLengths(buildImage(ImageSpec{version, true, block + kept}), version);
        EXPECT_EQ(result.error, "row " + std::to_string(cutRow) + " runs past the end of the overworld block");
    }
}
