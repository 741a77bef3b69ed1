// Two tiles a byte: town, castle, shrine and cave maps between mapBlock and the grids.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shell/codec.h"
#include "shell/map_table.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"

namespace mapedit {
namespace {

// A block in which neighbouring bytes differ in both nibbles, so a byte read or written at
// the wrong place shows.
std::array<unsigned char, kMapBlockSize> fillerBlock() {
    std::array<unsigned char, kMapBlockSize> bytes{};
    // Byte i holds (i * 73 + 29) mod 256 for a 0-based i, so the block's first three bytes are 29
    // (0x1D), 102 (0x66) and 175 (0xAF).
    for (int i = 0; i < kMapBlockSize; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>((i * 73 + 29) & 0xFF);
    return bytes;
}

// Byte i of mapBlock, counted from 1 as the editor counts.
int blockByte(int i) { return state.mapBlock.bytes()[static_cast<std::size_t>(i - 1)]; }
// Rebuilds the whole filler on each call and reads one byte of it; the 1-based i counts as
// mapDataPos does, so fillerByte(1) is 29.
int fillerByte(int i) { return fillerBlock()[static_cast<std::size_t>(i - 1)]; }

// The 1-based indexes at which mapBlock differs from the filler.
std::vector<int> changedBytes() {
    // Compares against a fresh filler, so the result only means something while mapBlock started
    // from the filler, as SetUp arranges; indexes come out in increasing order.
    const auto filler = fillerBlock();
    std::vector<int> changed;
    for (int i = 0; i < kMapBlockSize; ++i)
        if (state.mapBlock.bytes()[static_cast<std::size_t>(i)] != filler[static_cast<std::size_t>(i)]) changed.push_back(i + 1);
    return changed;
}

// Fills the square from (first, first) to (last, last) inclusive; the tests pass 99, which no
// nibble can be, to tell untouched cells from decoded ones.
void fillGrid(Array2D<int>& grid, int first, int last, int value) {
    for (int y = first; y <= last; ++y)
        for (int x = first; x <= last; ++x) grid(x, y) = value;
}

// Makes map n current the way the map loader does: its kind and the 1-based indexes of its
// data and roof layer in mapBlock.
void selectMap(int n) {
    const MapInfo& m = mapTable[static_cast<std::size_t>(n)];
    state.mapKind = m.kind;
    // Both table positions are shifted down by 192 to give mapBlock indexes; the round-trip test
    // checks the advanced mapDataPos against the same shift.
    state.mapDataPos = m.dataPos - 192;
    // Only a roofed town sets roofDataPos; for other kinds it keeps whatever an earlier step left
    // in it.
    if (m.kind == RoofedTown) state.roofDataPos = m.roofPos - 192;
}

class MapCodec : public ::testing::Test {
protected:
    void SetUp() override {
        // After resetEditor the filler is copied into mapBlock; tests that loop over cases call
        // SetUp again, so each case starts from the same block and changedBytes stays meaningful.
        resetEditor();
        const auto filler = fillerBlock();
        std::copy(filler.begin(), filler.end(), state.mapBlock.bytes().begin());
    }
};

TEST_F(MapCodec, HighNibbleIsTheLeftCell) {
    struct Case { int byte, left, right; };
    const Case cases[] = {{0xA7, 10, 7}, {0x00, 0, 0}, {0xFF, 15, 15}, {0x80, 8, 0}, {0x0F, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        // Index 499 of the 0-based array is byte 500 as mapDataPos counts, so a 2-by-1 map at 500
        // is exactly this byte; 0xA7 gives cells 10 and 7.
        state.mapBlock.bytes()[499] = static_cast<unsigned char>(c.byte);
        state.mapKind = Plain;
        state.mapDataPos = 500;
        unpackMapTiles(1, 0);
        EXPECT_EQ(state.mapTiles(0, 0), c.left);
        EXPECT_EQ(state.mapTiles(1, 0), c.right);

        // 0x5A matches no case, so the expectation below can only pass if packing wrote the byte;
        // mapDataPos is set again because unpacking moved it to 501.
        state.mapBlock.bytes()[499] = 0x5A;
        state.mapDataPos = 500;
        packMapTiles(1, 0);
        EXPECT_EQ(blockByte(500), c.byte);
    }
    EXPECT_TRUE(reportedErrors().empty());
}

// Every size of map the game has: the cells come row after row, two a byte, and both
// directions move mapDataPos past exactly the map's bytes.
TEST_F(MapCodec, MapsOfEverySizeUseWidthTimesHeightOverTwoBytes) {
    struct Case { int maxX, maxY, bytes; };
    // Each byte count is (maxX + 1) * (maxY + 1) / 2, for example 14 * 12 / 2 = 84 and 6 * 30 / 2
    // = 90.
    const Case cases[] = {{3, 3, 8},     {9, 9, 50},     {13, 11, 84},   {5, 29, 90},
                          {13, 13, 98},  {19, 19, 200},  {23, 23, 288},  {29, 29, 450}};
    const int start = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxX + 1) + "x" + std::to_string(c.maxY + 1));
        SetUp();
        // Cells past maxX and maxY must keep 99, which the two checks after the decode loop read
        // back.
        fillGrid(state.mapTiles, 0, 119, 99);
        state.mapKind = Cave;
        state.mapDataPos = start;
        unpackMapTiles(c.maxX, c.maxY);
        EXPECT_EQ(state.mapDataPos, start + c.bytes);
        const int rowBytes = (c.maxX + 1) / 2;
        for (int y = 0; y <= c.maxY; ++y)
            for (int x = 0; x <= c.maxX; ++x) {
                // Rows are rowBytes long, with even x in the high nibble; for a 10-by-10 map at
                // 1000, cell (3, 2) is the low nibble of byte 1000 + 2 * 5 + 1 = 1011.
                const int b = fillerByte(start + y * rowBytes + x / 2);
                ASSERT_EQ(state.mapTiles(x, y), x % 2 == 0 ? b / 16 : b % 16) << "cell " << x << "," << y;
            }
        EXPECT_EQ(state.mapTiles(c.maxX + 1, 0), 99);
        EXPECT_EQ(state.mapTiles(0, c.maxY + 1), 99);

        for (int y = 0; y <= c.maxY; ++y)
            for (int x = 0; x <= c.maxX; ++x) state.mapTiles(x, y) = (x * 3 + y * 5) % 16;
        state.mapDataPos = start;
        packMapTiles(c.maxX, c.maxY);
        EXPECT_EQ(state.mapDataPos, start + c.bytes);
        // Walks the whole block: bytes before start, or at start + bytes and beyond, must still be
        // filler, and each byte inside is traced back to its cell pair; with 7-byte rows, offset 9
        // gives y = 1 and x = 4.
        for (int i = 1; i <= kMapBlockSize; ++i) {
            const int offset = i - start;
            if (offset < 0 || offset >= c.bytes) {
                ASSERT_EQ(blockByte(i), fillerByte(i)) << "byte " << i << " lies outside the map";
                continue;
            }
            const int y = offset / rowBytes, x = offset % rowBytes * 2;
            ASSERT_EQ(blockByte(i), state.mapTiles(x, y) * 16 + state.mapTiles(x + 1, y)) << "byte " << i;
        }
        EXPECT_TRUE(reportedErrors().empty());
    }
}

TEST_F(MapCodec, GarinsGraveB2RowOneBeginsAtItsEighthByte) {
    selectMap(25);  // 14 by 12: seven bytes a row
    const int first = state.mapDataPos;
    // The 0-based first + 6 is the map's eighth byte, one past its seven-byte first row, so 0xC3
    // becomes cells (0, 1) and (1, 1).
    state.mapBlock.bytes()[static_cast<std::size_t>(first + 7 - 1)] = 0xC3;
    // The map's seventh byte ends row 0 and holds its cells 12 and 13; 0x1E gives 1 and 14.
    state.mapBlock.bytes()[static_cast<std::size_t>(first + 6 - 1)] = 0x1E;
    unpackMapTiles(13, 11);
    EXPECT_EQ(state.mapTiles(0, 1), 12);
    EXPECT_EQ(state.mapTiles(1, 1), 3);
    EXPECT_EQ(state.mapTiles(12, 0), 1);
    EXPECT_EQ(state.mapTiles(13, 0), 14);
    // 14 * 12 / 2 = 84 bytes consumed.
    EXPECT_EQ(state.mapDataPos, first + 84);
}

TEST_F(MapCodec, UnpackThenPackLeavesEveryMapsBytesAsTheyWere) {
    for (int n = 2; n <= 29; ++n) {
        SCOPED_TRACE("map " + std::to_string(n));
        const MapInfo& m = mapTable[static_cast<std::size_t>(n)];
        // Sizes come from the table, so the expected advance is the cell count halved.
        const int bytes = (m.maxX + 1) * (m.maxY + 1) / 2;
        selectMap(n);
        unpackMapTiles(m.maxX, m.maxY);
        EXPECT_EQ(state.mapDataPos, m.dataPos - 192 + bytes);
        if (m.kind == RoofedTown) {
            EXPECT_EQ(state.roofDataPos, m.roofPos - 192 + bytes);
        }

        // Unpacking moved the positions past the map, so the map is selected again before the
        // unchanged grids are packed back; no byte may differ from the filler.
        selectMap(n);
        packMapTiles(m.maxX, m.maxY);
        EXPECT_TRUE(changedBytes().empty());
    }
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(MapCodec, RoofedTownCarriesItsRoofLayer) {
    state.mapKind = RoofedTown;
    state.mapDataPos = 100;
    state.roofDataPos = 2000;
    // A 4-by-2 map is four bytes, two a row, so both positions advance by four.
    unpackMapTiles(3, 1);
    EXPECT_EQ(state.mapDataPos, 104);
    EXPECT_EQ(state.roofDataPos, 2004);
    for (int y = 0; y <= 1; ++y)
        for (int x = 0; x <= 3; ++x) {
            const int tileByte = fillerByte(100 + y * 2 + x / 2), roofByte = fillerByte(2000 + y * 2 + x / 2);
            EXPECT_EQ(state.mapTiles(x, y), x % 2 == 0 ? tileByte / 16 : tileByte % 16);
            EXPECT_EQ(state.roofLayer(x, y), x % 2 == 0 ? roofByte / 16 : roofByte % 16);
        }

    // Cell (3, 1) is the low nibble of roof offset 1 * 2 + 1 = 3, byte 2003, so only bit 0x08 of
    // that byte changes; tile bytes 100 to 103 are rewritten with their own values.
    state.roofLayer(3, 1) ^= 8;  // toggling a roof flips the nibble's bit 3
    state.mapDataPos = 100;
    state.roofDataPos = 2000;
    packMapTiles(3, 1);
    EXPECT_EQ(changedBytes(), std::vector<int>{2003});
    EXPECT_EQ(blockByte(2003), fillerByte(2003) ^ 0x08);
}

TEST_F(MapCodec, OtherKindsLeaveTheRoofAlone) {
    for (int kind : {Plain, Shrine, Cave}) {
        SCOPED_TRACE(kind);
        SetUp();
        // The roof grid is preset to 11 and roofDataPos to 777, so any roof read or write by these
        // kinds would show.
        fillGrid(state.roofLayer, 0, 29, 11);
        state.roofDataPos = 777;
        state.mapKind = kind;
        state.mapDataPos = 1;
        unpackMapTiles(9, 9);
        state.mapDataPos = 1;
        // A 10-wide row is five bytes, so zeroing row 0 can change bytes 1 to 5 and no others.
        for (int x = 0; x <= 9; ++x) state.mapTiles(x, 0) = 0;
        packMapTiles(9, 9);
        EXPECT_EQ(state.roofDataPos, 777);
        for (int y = 0; y <= 29; ++y)
            for (int x = 0; x <= 29; ++x) ASSERT_EQ(state.roofLayer(x, y), 11) << x << "," << y;
        for (int i : changedBytes()) EXPECT_LE(i, 5) << "only the first row's bytes were repainted";
    }
}

TEST_F(MapCodec, SmallerMapAfterALargerOneRewritesOnlyItsOwnCells) {
    // 99 marks cells outside both maps, which must keep it after both unpacks.
    fillGrid(state.mapTiles, 0, 119, 99);
    selectMap(4);  // 30 by 30
    unpackMapTiles(29, 29);
    std::vector<int> large;
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) large.push_back(state.mapTiles(x, y));

    selectMap(5);  // 10 by 10, elsewhere in the block
    const int first = state.mapDataPos;
    unpackMapTiles(9, 9);
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) {
            if (x <= 9 && y <= 9) {
                // Map 5 is ten wide, so its rows are five bytes; cells outside its 10-by-10 corner
                // must keep map 4's values, stored by y * 30 + x as pushed above.
                const int b = fillerByte(first + y * 5 + x / 2);
                ASSERT_EQ(state.mapTiles(x, y), x % 2 == 0 ? b / 16 : b % 16) << x << "," << y;
            } else {
                ASSERT_EQ(state.mapTiles(x, y), large[static_cast<std::size_t>(y * 30 + x)]) << x << "," << y;
            }
        }
    EXPECT_EQ(state.mapTiles(30, 0), 99);
    EXPECT_EQ(state.mapTiles(119, 119), 99);
}

// The roof layer of Breconary lies on the bytes of the Shrine of Sunlight: roof cell (5, 1)
// is the low nibble of the roof's 18th byte, which is the shrine's tile (5, 3).
TEST_F(MapCodec, RoofedTownsShareTheirRoofBytesWithShrinesAndCaves) {
    selectMap(8);
    unpackMapTiles(29, 29);
    const int roof = state.roofLayer(5, 1);
    state.roofLayer(5, 1) = roof ^ 8;
    selectMap(8);
    packMapTiles(29, 29);
    // Row 1 of a 30-wide roof begins 15 bytes in and x = 5 adds 2, so the cell sits 17 past the
    // roof's first index, taken here as 3381 - 192; the shrine's (5, 3), 3 * 5 + 2 bytes into its
    // data, lands on the same byte.
    const int shared = 3381 - 192 + 17;
    EXPECT_EQ(changedBytes(), std::vector<int>{shared});
    EXPECT_EQ(blockByte(shared), fillerByte(shared) ^ 0x08);

    // Unpacking the shrine reads the byte the roof edit changed, so its tile shows the toggled
    // value.
    selectMap(12);
    unpackMapTiles(9, 9);
    EXPECT_EQ(state.mapTiles(5, 3), roof ^ 8);

    state.mapTiles(5, 3) = roof;  // painting the shrine puts the roof back
    selectMap(12);
    packMapTiles(9, 9);
    EXPECT_TRUE(changedBytes().empty());
    selectMap(8);
    unpackMapTiles(29, 29);
    EXPECT_EQ(state.roofLayer(5, 1), roof);
}

TEST_F(MapCodec, RimuldarsRoofEndsOnTheBlocksLastByte) {
    selectMap(11);
    unpackMapTiles(29, 29);
    // Roof cells of 5 make every roof byte 0x55; the 450 roof bytes end on the block's last byte,
    // so the first is kMapBlockSize - 449 and the byte before it stays filler.
    fillGrid(state.roofLayer, 0, 29, 5);
    selectMap(11);
    packMapTiles(29, 29);
    EXPECT_EQ(state.roofDataPos, kMapBlockSize + 1);
    EXPECT_EQ(blockByte(kMapBlockSize), 0x55);
    EXPECT_EQ(blockByte(kMapBlockSize - 449), 0x55);
    EXPECT_EQ(blockByte(kMapBlockSize - 450), fillerByte(kMapBlockSize - 450));
    EXPECT_TRUE(reportedErrors().empty());
}

// A grid value that is not a nibble cannot become a byte: the byte is refused and left as it
// was, and packing goes on with the next one. (0, 16) and (3, -1) would each make a valid byte
// by arithmetic, with the wrong neighbour's nibble.
TEST_F(MapCodec, GridValueOutsideANibbleIsRefused) {
    struct Case { int left, right; };
    const Case cases[] = {{16, 0}, {0, 16}, {-1, 0}, {3, -1}, {255, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.right));
        SetUp();
        state.mapKind = Plain;
        // Only the first byte, cells 0 and 1, holds a bad value; cells 2 and 3 give 0x56 in the
        // next byte.
        state.mapTiles(0, 0) = c.left;
        state.mapTiles(1, 0) = c.right;
        state.mapTiles(2, 0) = 5;
        state.mapTiles(3, 0) = 6;
        state.mapDataPos = 300;
        packMapTiles(3, 0);
        // Each case reports code 5 once, for its one refused byte.
        EXPECT_EQ(reportedErrors(), std::vector<int>{5});
        EXPECT_EQ(blockByte(300), fillerByte(300));
        EXPECT_EQ(blockByte(301), 0x56);
        EXPECT_EQ(changedBytes(), std::vector<int>{301});
    }
}

TEST_F(MapCodec, ReadsOutsideTheBlockAreRefusedAndGiveZero) {
    struct Case { int tileStart, roofStart, kind, maxX, maxY, refused; };
    // The refused counts follow from the indexes each map needs: a 4-by-2 map at -100 needs -100
    // to -97, all refused, and at 0 only index 0 lies before the block.
    const Case cases[] = {
        {4710, 0, Cave, 9, 9, 21},            // runs 21 bytes past the block's end
        {0, 0, Cave, 3, 1, 1},                // index 0 lies before the block
        {-100, 0, Plain, 3, 1, 4},
        {30000, 0, Shrine, 9, 9, 50},
        {1, 4735, RoofedTown, 3, 3, 4},       // the roof pass runs off the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tileStart) + " " + std::to_string(c.roofStart));
        SetUp();
        state.mapKind = c.kind;
        state.mapDataPos = c.tileStart;
        state.roofDataPos = c.roofStart;
        unpackMapTiles(c.maxX, c.maxY);
        const std::vector<int> errors = reportedErrors();
        // One report with code 5 per refused byte, from a single unpack.
        EXPECT_EQ(errors, std::vector<int>(static_cast<std::size_t>(c.refused), 5));
        const int rowBytes = (c.maxX + 1) / 2;
        // A roofed town's tile pass starts at 1 and stays inside the block, so only the roof pass
        // is checked; a refused byte reads as 0, giving two 0 cells.
        const bool roofPass = c.kind == RoofedTown;
        const int start = roofPass ? c.roofStart : c.tileStart;
        const Array2D<int>& grid = roofPass ? state.roofLayer : state.mapTiles;
        for (int y = 0; y <= c.maxY; ++y)
            for (int x = 0; x <= c.maxX; ++x) {
                const int i = start + y * rowBytes + x / 2;
                const int b = i >= 1 && i <= kMapBlockSize ? fillerByte(i) : 0;
                ASSERT_EQ(grid(x, y), x % 2 == 0 ? b / 16 : b % 16) << x << "," << y;
            }
        // In each case the reads leave the block as the filler.
        EXPECT_TRUE(changedBytes().empty());
    }
}

TEST_F(MapCodec, WritesOutsideTheBlockAreDropped) {
    struct Case { int tileStart, roofStart, kind; std::vector<int> written; };
    const Case cases[] = {
        {4735, 0, Cave, {4735, 4736, 4737, 4738}},
        {-3, 0, Plain, {1}},
        {20000, 0, Shrine, {}},
        {1, 4737, RoofedTown, {1, 2, 3, 4, 5, 4737, 4738}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tileStart) + " " + std::to_string(c.roofStart));
        SetUp();
        // Values chosen so that every byte written differs from the filler.
        for (int y = 0; y <= 9; ++y)
            for (int x = 0; x <= 9; ++x) {
                // Both grids are zero, so every packed byte is 0, and block bytes that were
                // already 0 are set to 1 below so that each write changes something.
                state.mapTiles(x, y) = 0;
                state.roofLayer(x, y) = 0;
            }
        for (int i = 1; i <= kMapBlockSize; ++i)
            if (fillerByte(i) == 0) state.mapBlock.bytes()[static_cast<std::size_t>(i - 1)] = 1;
        const auto before = std::vector<unsigned char>(state.mapBlock.bytes().begin(), state.mapBlock.bytes().end());
        state.mapKind = c.kind;
        state.mapDataPos = c.tileStart;
        state.roofDataPos = c.roofStart;
        // Ten cells in one row pack to five bytes; the cases start them at or near the block's
        // ends, so only those inside are kept, as from -3 only index 1 lands.
        packMapTiles(9, 0);  // one row of five bytes
        std::vector<int> written;
        for (int i = 1; i <= kMapBlockSize; ++i)
            if (state.mapBlock.bytes()[static_cast<std::size_t>(i - 1)] != before[static_cast<std::size_t>(i - 1)]) {
                written.push_back(i);
                // Every byte that changed must be one of the packed zeros.
                EXPECT_EQ(blockByte(i), 0);
            }
        EXPECT_EQ(written, c.written);
        EXPECT_TRUE(reportedErrors().empty()) << "a byte outside the block is dropped without a report";
    }
}

}  // namespace
}  // namespace mapedit
