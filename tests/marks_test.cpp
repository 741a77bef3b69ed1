// The marks overlay: chests, warp ends and the fixed spots of the castles, towns, shrines and
// the passage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "shell/map_table.h"
#include "shell/image_blocks.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "specials/marks.h"
#include "specials/tables.h"
#include "tests/support/editor_reset.h"
#include "tests/support/test_image_start.h"

namespace mapedit {
namespace {

struct Cell {
    int x, y, value;
    auto operator<=>(const Cell&) const = default;
};

// Every cell of the overlay that is not 0.
std::vector<Cell> markedCells() {
    std::vector<Cell> cells;
    for (int y = 0; y <= 119; ++y)
        for (int x = 0; x <= 119; ++x)
            if (state.specialMarks(x, y) != 0) cells.push_back({x, y, state.specialMarks(x, y)});
    return cells;
}

// The fixed spots as the game has them, map by map and in the order they are written: one
// mark and its cells for each group.
struct FixedGroup {
    int map, mark;
    std::vector<std::pair<int, int>> cells;
};

const std::vector<FixedGroup>& theGamesFixedSpots() {
    static const std::vector<FixedGroup> groups = {
        {2, SearchableMark, {{10, 3}}},
        {3, SearchableMark, {{18, 12}}},
        {4, EntityMark, {{24, 1}, {19, 2}, {27, 5}, {8, 6}, {2, 8}, {8, 8}, {11, 11}, {17, 11}, {25, 11}, {2, 12},
                         {8, 13}, {26, 15}, {18, 18}, {15, 20}, {4, 21}, {24, 21}, {6, 25}, {20, 26}, {9, 27}, {12, 27}}},
        {5, EntityMark, {{3, 3}, {6, 3}, {3, 6}, {5, 6}, {7, 5}}},
        {6, EntityMark, {{16, 24}}},
        {7, EntityMark, {{1, 1}, {12, 1}, {19, 4}, {6, 7}, {20, 8}, {12, 10}, {5, 12}, {2, 12}, {22, 12}, {20, 13},
                         {11, 14}, {14, 13}, {7, 19}, {20, 19}, {14, 21}, {1, 23}}},
        {7, SearchableMark, {{9, 6}}},
        {8, EntityMark, {{1, 13}, {3, 26}, {4, 7}, {5, 4}, {9, 4}, {10, 14}, {10, 21}, {10, 26}, {12, 19}, {15, 9},
                         {15, 24}, {19, 18}, {20, 10}, {20, 23}, {24, 4}, {24, 10}, {25, 22}, {25, 25}, {26, 15}, {28, 1}}},
        {9, EntityMark, {{2, 10}, {2, 17}, {3, 5}, {5, 5}, {5, 11}, {14, 1}, {12, 4}, {7, 17}, {9, 6}, {11, 7},
                         {12, 8}, {10, 18}, {12, 12}, {18, 12}, {17, 15}}},
        {10, EntityMark, {{8, 3}, {2, 7}, {5, 6}, {15, 6}, {22, 5}, {27, 6}, {22, 9}, {2, 12}, {7, 12}, {24, 12},
                          {22, 13}, {4, 14}, {9, 16}, {15, 16}, {20, 15}, {25, 17}, {22, 22}, {27, 26}, {3, 26}, {14, 28}}},
        {11, EntityMark, {{2, 4}, {4, 7}, {11, 8}, {15, 8}, {27, 0}, {23, 7}, {6, 13}, {14, 11}, {23, 11}, {22, 14},
                          {8, 16}, {16, 18}, {24, 19}, {20, 23}, {3, 23}, {6, 21}, {6, 23}, {5, 25}, {0, 26}, {16, 26}}},
        {12, EntityMark, {{4, 6}}},
        {13, EntityMark, {{4, 4}}},
        {14, EntityMark, {{4, 5}}},
        {21, StairsMark, {{4, 14}}},
    };
    return groups;
}

std::vector<FixedSpot> theGamesFixedSpotList() {
    std::vector<FixedSpot> spots;
    for (const FixedGroup& g : theGamesFixedSpots())
        for (auto [x, y] : g.cells) spots.push_back({g.map, x, y, g.mark});
    return spots;
}

std::vector<Cell> fixedCells(int map) {
    std::vector<Cell> cells;
    for (const FixedSpot& s : theGamesFixedSpotList())
        if (s.map == map) cells.push_back({s.x, s.y, s.mark});
    return cells;
}

// Sets the extent the way the map loader does, then builds.
void buildFor(int map) {
    const MapInfo& m = mapTable[static_cast<std::size_t>(map)];
    state.mapExtent(0) = m.maxX;
    state.mapExtent(1) = m.maxY;
    buildSpecialMarks(map);
}

enum ObjectKind { Chest, Down, Up };
struct Object { ObjectKind kind; int index, map, x, y; };

void place(const Object& o) {
    if (o.kind == Chest) {
        state.chestTable(o.index, 0) = o.map;
        state.chestTable(o.index, 1) = o.x;
        state.chestTable(o.index, 2) = o.y;
    } else {
        const int end = o.kind == Down ? DownEnd : UpEnd;
        state.warpTable(end, o.index, 0) = o.map;
        state.warpTable(end, o.index, 1) = o.x;
        state.warpTable(end, o.index, 2) = o.y;
    }
}

// The tables count as read from the image shown, as start-up leaves them, here as zeros;
// the bytes matter only to a save.
void takeTablesAsRead() {
    const std::vector<std::uint8_t> zeros(153);
    testsupport::rememberImageBlock(ImageBlock::Chests, kChestBlockPosition[DragonWarrior], std::span(zeros).first(124));
    testsupport::rememberImageBlock(ImageBlock::DownEnds, kDownEndBlockPosition[DragonWarrior], zeros);
    testsupport::rememberImageBlock(ImageBlock::UpEnds, kUpEndBlockPosition[DragonWarrior], zeros);
}

class Marks : public ::testing::Test {
protected:
    void SetUp() override {
        resetEditor();
        takeTablesAsRead();
        // No chest or warp end on any map unless a test puts it there.
        for (int i = 0; i <= 30; ++i) state.chestTable(i, 0) = 200;
        for (int end : {DownEnd, UpEnd})
            for (int k = 0; k <= 50; ++k) state.warpTable(end, k, 0) = 200;
    }
};

using SpotTuple = std::tuple<int, int, int, int>;  // map, x, y, mark

std::vector<SpotTuple> asTuples(std::span<const FixedSpot> spots) {
    std::vector<SpotTuple> out;
    for (const FixedSpot& s : spots) out.emplace_back(s.map, s.x, s.y, s.mark);
    return out;
}

TEST(FixedSpecialMarks, FourteenMapsHoldTheGamesSpots) {
    const std::vector<FixedSpot> written = theGamesFixedSpotList();
    EXPECT_EQ(asTuples(fixedSpecialMarks()), asTuples(written)) << "every spot, in the order it is written";

    // The spot counts of the game's table, a check on the list above as well as on the code.
    const std::map<int, int> spotsPerMap = {{2, 1},  {3, 1},   {4, 20},  {5, 5},   {6, 1},   {7, 17}, {8, 20},
                                            {9, 15}, {10, 20}, {11, 20}, {12, 1}, {13, 1}, {14, 1}, {21, 1}};
    EXPECT_EQ(fixedSpecialMarks().size(), 124u);
    std::map<int, int> counted;
    for (const FixedSpot& s : fixedSpecialMarks()) ++counted[s.map];
    EXPECT_EQ(counted, spotsPerMap);
    counted.clear();
    for (const FixedSpot& s : written) ++counted[s.map];
    EXPECT_EQ(counted, spotsPerMap) << "the written-out list";

    for (const auto& entry : spotsPerMap) {
        const int map = entry.first;
        SCOPED_TRACE("map " + std::to_string(map));
        const MapInfo& m = mapTable[static_cast<std::size_t>(map)];
        std::set<std::pair<int, int>> seen;
        for (const Cell& c : fixedCells(map)) {
            EXPECT_TRUE(c.x >= 0 && c.x <= m.maxX && c.y >= 0 && c.y <= m.maxY) << c.x << "," << c.y << " lies outside the map";
            EXPECT_TRUE(seen.insert({c.x, c.y}).second) << c.x << "," << c.y << " has two spots";
        }
    }
}

TEST_F(Marks, AMapWithoutObjectsShowsItsFixedSpotsOnly) {
    for (int map = 0; map <= 29; ++map) {
        SCOPED_TRACE("map " + std::to_string(map));
        state.specialMarks.fill(0);
        buildFor(map);
        std::vector<Cell> expected = fixedCells(map);
        std::sort(expected.begin(), expected.end(), [](const Cell& a, const Cell& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
        EXPECT_EQ(markedCells(), expected);
    }
    state.specialMarks.fill(0);
    buildFor(21);
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{4, 14, StairsMark}}));
    buildFor(15);
    EXPECT_TRUE(markedCells().empty());
    EXPECT_TRUE(reportedErrors().empty());
}

// What a cell shows when several things lie on it: a fixed spot over anything, an up end over
// a down end or a chest, a down end over a chest, and of two ends of one kind the lower link.
TEST_F(Marks, LaterWritesWinOnASharedCell) {
    struct Case {
        const char* what;
        int map;
        std::vector<Object> objects;
        std::vector<Cell> expected;  // besides the map's fixed spots
    };
    const Case cases[] = {
        {"down end 12 and up end 3", 15, {{Down, 12, 15, 4, 4}, {Up, 3, 15, 4, 4}}, {{4, 4, 132}}},
        {"up end 3 and down end 12", 15, {{Up, 3, 15, 4, 4}, {Down, 12, 15, 4, 4}}, {{4, 4, 132}}},
        {"down ends 3 and 17", 15, {{Down, 17, 15, 6, 2}, {Down, 3, 15, 6, 2}}, {{6, 2, 68}}},
        {"up ends 3 and 17", 15, {{Up, 3, 15, 6, 2}, {Up, 17, 15, 6, 2}}, {{6, 2, 132}}},
        {"chest and down end", 15, {{Chest, 0, 15, 1, 1}, {Down, 0, 15, 1, 1}}, {{1, 1, 65}}},
        {"chest and up end 50", 15, {{Chest, 30, 15, 19, 19}, {Up, 50, 15, 19, 19}}, {{19, 19, 179}}},
        {"both ends of link 9", 15, {{Down, 9, 15, 1, 2}, {Up, 9, 15, 3, 4}}, {{1, 2, 74}, {3, 4, 138}}},
        {"chest on the throne room's entity", 5, {{Chest, 7, 5, 3, 3}}, {{3, 3, EntityMark}}},
        {"up end on the passage's stairs", 21, {{Up, 50, 21, 4, 14}}, {{4, 14, StairsMark}}},
        {"other maps' objects", 15, {{Chest, 2, 16, 6, 6}, {Down, 4, 14, 7, 7}, {Up, 5, 1, 8, 8}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const Object& o : c.objects) place(o);
        buildFor(c.map);
        std::map<std::pair<int, int>, int> expected;
        for (const Cell& f : fixedCells(c.map)) expected[{f.x, f.y}] = f.value;
        for (const Cell& e : c.expected) expected[{e.x, e.y}] = e.value;
        std::map<std::pair<int, int>, int> got;
        for (const Cell& m : markedCells()) got[{m.x, m.y}] = m.value;
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(reportedErrors().empty());
    }
}

// Chest 31 is the last of the table; on a cell of its own no warp end hides its mark.
TEST_F(Marks, LastChestAloneOnItsCellIsMarked) {
    place({Chest, 30, 15, 7, 8});
    buildFor(15);
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{7, 8, TreasureMark}}));
}

TEST_F(Marks, RecordsOfZerosMarkTheNullMapsCorner) {
    // Tables whose bytes are all zero put every chest and every warp end at (0, 0) of map 0,
    // and up end 0 is written last.
    resetEditor();
    takeTablesAsRead();
    buildFor(0);
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{0, 0, 129}}));
}

TEST_F(Marks, OverworldBuildClearsTheWholeGrid) {
    state.specialMarks.fill(99);
    place({Chest, 4, 1, 100, 110});
    place({Down, 7, 1, 119, 119});
    place({Up, 7, 1, 0, 0});
    place({Chest, 5, 5, 3, 4});
    buildFor(1);
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{0, 0, 136}, {100, 110, TreasureMark}, {119, 119, 72}}));
}

// The overlay is cleared only over the extent in force, so a small map built after a large
// one leaves the large one's marks beyond it; an object outside the extent is marked anyway.
TEST_F(Marks, ClearingStopsAtTheExtent) {
    state.specialMarks.fill(99);
    buildFor(4);  // 30 by 30
    Array2D<int> large = state.specialMarks;

    place({Chest, 0, 5, 50, 60});
    buildFor(5);  // 10 by 10
    std::map<std::pair<int, int>, int> throneRoom;
    for (const Cell& f : fixedCells(5)) throneRoom[{f.x, f.y}] = f.value;
    for (int y = 0; y <= 119; ++y)
        for (int x = 0; x <= 119; ++x) {
            int expected = large(x, y);
            if (x <= 9 && y <= 9) expected = throneRoom.count({x, y}) ? throneRoom[{x, y}] : 0;
            if (x == 50 && y == 60) expected = TreasureMark;
            ASSERT_EQ(state.specialMarks(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(state.specialMarks(24, 1), EntityMark) << "Tantegel's first entity stays";
    EXPECT_EQ(state.specialMarks(30, 0), 99);
}

// Coordinates are bytes: a record beyond the grid is refused as a subscript out of range, and
// the build carries on with the next record without writing anywhere else.
TEST_F(Marks, ObjectsBeyondTheGridAreRefusedOneByOne) {
    place({Chest, 0, 15, 120, 3});
    place({Chest, 1, 15, 2, 2});
    place({Down, 5, 15, 3, 200});
    place({Down, 4, 15, 9, 9});
    place({Up, 6, 15, 255, 255});
    place({Up, 7, 15, 5, 5});
    buildFor(15);
    EXPECT_EQ(reportedErrors(), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(markedCells(), (std::vector<Cell>{{2, 2, TreasureMark}, {5, 5, 136}, {9, 9, 69}}));
}

}  // namespace
}  // namespace mapedit
