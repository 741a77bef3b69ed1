// The marks overlay: chests, warp ends and the fixed spots of the castles, towns, shrines and
// the passage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/map_table.h"
#include "shell/state.h"
#include "specials/marks.h"
#include "tests/support/editor_reset.h"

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

std::vector<Cell> fixedCells(int map) {
    std::vector<Cell> cells;
    for (const FixedSpot& s : fixedSpecialMarks())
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

class Marks : public ::testing::Test {
protected:
    void SetUp() override {
        resetEditor();
        // No chest or warp end on any map unless a test puts it there.
        for (int i = 0; i <= 30; ++i) state.chestTable(i, 0) = 200;
        for (int end : {DownEnd, UpEnd})
            for (int k = 0; k <= 50; ++k) state.warpTable(end, k, 0) = 200;
    }
};

struct FixedExpectation {
    int map, count;
    Cell first, last;
};

TEST(FixedSpecialMarks, FourteenMapsHoldTheGamesSpots) {
    const FixedExpectation maps[] = {
        {2, 1, {10, 3, SearchableMark}, {10, 3, SearchableMark}},
        {3, 1, {18, 12, SearchableMark}, {18, 12, SearchableMark}},
        {4, 20, {24, 1, EntityMark}, {12, 27, EntityMark}},
        {5, 5, {3, 3, EntityMark}, {7, 5, EntityMark}},
        {6, 1, {16, 24, EntityMark}, {16, 24, EntityMark}},
        {7, 17, {1, 1, EntityMark}, {9, 6, SearchableMark}},
        {8, 20, {1, 13, EntityMark}, {28, 1, EntityMark}},
        {9, 15, {2, 10, EntityMark}, {17, 15, EntityMark}},
        {10, 20, {8, 3, EntityMark}, {14, 28, EntityMark}},
        {11, 20, {2, 4, EntityMark}, {16, 26, EntityMark}},
        {12, 1, {4, 6, EntityMark}, {4, 6, EntityMark}},
        {13, 1, {4, 4, EntityMark}, {4, 4, EntityMark}},
        {14, 1, {4, 5, EntityMark}, {4, 5, EntityMark}},
        {21, 1, {4, 14, StairsMark}, {4, 14, StairsMark}},
    };
    EXPECT_EQ(fixedSpecialMarks().size(), 124u);
    std::set<int> mapsWithSpots;
    for (const FixedSpot& s : fixedSpecialMarks()) mapsWithSpots.insert(s.map);
    EXPECT_EQ(mapsWithSpots, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 21}));

    for (const FixedExpectation& e : maps) {
        SCOPED_TRACE("map " + std::to_string(e.map));
        const std::vector<Cell> cells = fixedCells(e.map);
        ASSERT_EQ(static_cast<int>(cells.size()), e.count);
        EXPECT_EQ(cells.front(), e.first);
        EXPECT_EQ(cells.back(), e.last);

        const MapInfo& m = mapTable[static_cast<std::size_t>(e.map)];
        std::set<std::pair<int, int>> seen;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            EXPECT_TRUE(c.x >= 0 && c.x <= m.maxX && c.y >= 0 && c.y <= m.maxY) << c.x << "," << c.y << " lies outside the map";
            EXPECT_TRUE(seen.insert({c.x, c.y}).second) << c.x << "," << c.y << " has two spots";
            // The castle and the ruins have searchable spots, Kol one after its entities, the
            // passage its stairs; everything else is an entity.
            int mark = EntityMark;
            if (e.map == 2 || e.map == 3 || (e.map == 7 && i == cells.size() - 1)) mark = SearchableMark;
            if (e.map == 21) mark = StairsMark;
            EXPECT_EQ(c.value, mark) << c.x << "," << c.y;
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

TEST_F(Marks, RecordsOfZerosMarkTheNullMapsCorner) {
    // An image that ends before its tables reads them as zeros: every chest and every warp end
    // then lies at (0, 0) of map 0, and up end 0 is written last.
    resetEditor();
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
