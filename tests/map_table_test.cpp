// The built-in table of maps and the tour order that pages through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/map_table.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::trimmedRow;

// One expected row per map, indexed by its map number; `bytes` is the size of the map's tile data,
// which `dataBytes` has to reproduce from `maxX` and `maxY`.
struct ExpectedRow {
    int map;
    const char* name;
    int maxX, maxY;
    int kind;
    int dataPos, roofPos;
    int bytes;
    const char* warriorLabel;  // what the side panel shows on a Dragon Warrior image
    const char* questLabel;    // and on a Dragon Quest image
};

// Every row as the game's data lays it out, with the labels a user reads in the panel.
const ExpectedRow kRows[] = {
    {0, "Null Map!", 3, 3, Plain, 2932, 0, 8, "hB73-hB7A, 4x4", "h2079-h2080, 4x4"},
    {1, "Alefgard  h1D6E", 119, 119, Overworld, 0, 0, 0, "", ""},
    {2, "Charlock Castle", 19, 19, Plain, 193, 0, 200, "hC0-h187, 20x20", "h15C6-h168D, 20x20"},
    {3, "Ruins of Hauksness", 19, 19, Plain, 393, 0, 200, "h188-h24F, 20x20", "h168E-h1755, 20x20"},
    {4, "Tantegel Castle", 29, 29, Plain, 593, 0, 450, "h250-h411, 30x30", "h1756-h1917, 30x30"},
    {5, "Throne Room", 9, 9, Plain, 1043, 0, 50, "h412-h443, 10x10", "h1918-h1949, 10x10"},
    {6, "Dragonlord's Lair", 29, 29, Plain, 1093, 0, 450, "h444-h605, 30x30", "h194A-h1B0B, 30x30"},
    {7, "Village of Kol", 23, 23, Plain, 1543, 0, 288, "h606-h725, 24x24", "h1B0C-h1C2B, 24x24"},
    {8, "Town of Breconary", 29, 29, RoofedTown, 1831, 3381, 450, "h726-h8E7, 30x30", "h1C2C-h1DED, 30x30"},
    {9, "Town of Garinham", 19, 19, RoofedTown, 2731, 3831, 200, "hAAA-hB71, 20x20", "h1FB0-h2077, 20x20"},
    {10, "Cantlin Castle town", 29, 29, RoofedTown, 2281, 4031, 450, "h8E8-hAA9, 30x30", "h1DEE-h1FAF, 30x30"},
    {11, "City of Rimuldar", 29, 29, RoofedTown, 2931, 4481, 450, "hB72-hD33, 30x30", "h2078-h2239, 30x30"},
    {12, "Shrine of Sunlight", 9, 9, Shrine, 3381, 0, 50, "hD34-hD65, 10x10", "h223A-h226B, 10x10"},
    {13, "Shrine of Rain", 9, 9, Shrine, 3431, 0, 50, "hD66-hD97, 10x10", "h226C-h229D, 10x10"},
    {14, "Shrine of Rainbow", 9, 9, Shrine, 3481, 0, 50, "hD98-hDC9, 10x10", "h229E-h22CF, 10x10"},
    {15, "Dragonlords Cave B1", 19, 19, Cave, 3531, 0, 200, "hDCA-hE91, 20x20", "h22D0-h2397, 20x20"},
    {16, "Dragonlords Cave B2", 9, 9, Cave, 3731, 0, 50, "hE92-hEC3, 10x10", "h2398-h23C9, 10x10"},
    {17, "Dragonlords Cave B3", 9, 9, Cave, 3781, 0, 50, "hEC4-hEF5, 10x10", "h23CA-h23FB, 10x10"},
    {18, "Dragonlords Cave B4", 9, 9, Cave, 3831, 0, 50, "hEF6-hF27, 10x10", "h23FC-h242D, 10x10"},
    {19, "Dragonlords Cave B5", 9, 9, Cave, 3881, 0, 50, "hF28-hF59, 10x10", "h242E-h245F, 10x10"},
    {20, "Dragonlords Cave B6", 9, 9, Cave, 3931, 0, 50, "hF5A-hF8B, 10x10", "h2460-h2491, 10x10"},
    {21, "Passage to Rimuldar", 5, 29, Cave, 3981, 0, 90, "hF8C-hFE5, 6x30", "h2492-h24EB, 6x30"},
    {22, "Cave W of Tntgel B1", 13, 13, Cave, 4071, 0, 98, "hFE6-h1047, 14x14", "h24EC-h254D, 14x14"},
    {23, "Cave W of Tntgel B2", 13, 13, Cave, 4169, 0, 98, "h1048-h10A9, 14x14", "h254E-h25AF, 14x14"},
    {24, "Garin's Grave B1", 19, 19, Cave, 4267, 0, 200, "h10AA-h1171, 20x20", "h25B0-h2677, 20x20"},
    {25, "Garin's Grave B2", 13, 11, Cave, 4717, 0, 84, "h126C-h12BF, 14x12", "h2772-h27C5, 14x12"},
    {26, "Garin's Grave B3", 19, 19, Cave, 4467, 0, 200, "h1172-h1239, 20x20", "h2678-h273F, 20x20"},
    {27, "Garin's Grave B4", 9, 9, Cave, 4667, 0, 50, "h123A-h126B, 10x10", "h2740-h2771, 10x10"},
    {28, "Erdrick's Cave B1", 9, 9, Cave, 4801, 0, 50, "h12C0-h12F1, 10x10", "h27C6-h27F7, 10x10"},
    {29, "Erdrick's Cave B2", 9, 9, Cave, 4851, 0, 50, "h12F2-h1323, 10x10", "h27F8-h2829, 10x10"},
};

// Two tiles share each byte, so the size is half the cell count: map 5 with maxX = maxY = 9 gives
// 10 * 10 / 2 = 50, and map 21 with 5 and 29 gives 6 * 30 / 2 = 90.
int dataBytes(const MapInfo& m) { return (m.maxX + 1) * (m.maxY + 1) / 2; }

// The overworld (map 1) has 0 for `dataPos` and `bytes` in its expected row, so its byte count is
// not checked; `dataBytes` would give 120 * 120 / 2 = 7200 for it.
TEST(MapTable, EveryRowHoldsTheGamesData) {
    // An ASSERT, not an EXPECT: if the counts differ, the loop below could index past the end of
    // `mapTable`.
    ASSERT_EQ(std::size(kRows), mapTable.size());
    for (const ExpectedRow& e : kRows) {
        SCOPED_TRACE("map " + std::to_string(e.map));
        // kRows is listed in map order, so `e.map` also serves as the index into `mapTable`.
        const MapInfo& m = mapTable[static_cast<std::size_t>(e.map)];
        EXPECT_EQ(m.name, e.name);
        EXPECT_EQ(m.maxX, e.maxX);
        EXPECT_EQ(m.maxY, e.maxY);
        EXPECT_EQ(m.kind, e.kind);
        EXPECT_EQ(m.dataPos, e.dataPos);
        EXPECT_EQ(m.roofPos, e.roofPos);
        if (e.map != 1) {
            EXPECT_EQ(dataBytes(m), e.bytes);
        }
    }
}

// The label is worked out from the row's columns and the release when the map is loaded; what
// the loader prints on row 2 beside the map is what a user reads.
TEST(MapTable, LoadingEachRowPrintsItsByteRangeLabelOnBothReleases) {
    // One folder serves both releases; `startOnTestImage` starts the editor over on the other
    // release's image in the same folder.
    testsupport::WorkingFolder folder;
    for (int version : {testimage::kDragonWarrior, testimage::kDragonQuest}) {
        testsupport::startOnTestImage(folder, version);
        for (const ExpectedRow& e : kRows) {
            if (e.map == 1) continue;  // the overworld prints fixed texts instead
            SCOPED_TRACE("release " + std::to_string(version) + ", map " + std::to_string(e.map));
            // The screen is cleared so that row 2 holds only what this load printed and nothing
            // left from the map before.
            clearScreen();
            state.currentMap = e.map;
            loadMap(e.map);
            // In the expected labels the first release's range runs from dataPos - 1 for `bytes`
            // bytes, in hex. Map 5: 1042 = h412 to 1091 = h443. The second release's range is the
            // same one moved up by h1506, for example h412 + h1506 = h1918.
            EXPECT_EQ(trimmedRow(2, 62), version == testimage::kDragonWarrior ? e.warriorLabel : e.questLabel);
        }
        // Checked once per release, after all of its maps have loaded.
        EXPECT_TRUE(reportedErrors().empty());
    }
}

// The ten full-width names are "Cantlin Castle town", the six "Dragonlords Cave" floors, "Passage
// to Rimuldar" and the two "Cave W of Tntgel" floors. A longer name would run past column 80.
TEST(MapTable, NamesFitTheSidePanel) {
    // Columns 62 to 80 are the room the panel has for a name.
    int fullWidth = 0;
    // This covers the whole table, the null map and the overworld included.
    for (const MapInfo& m : mapTable) {
        EXPECT_LE(m.name.size(), 19u) << m.name;
        EXPECT_FALSE(m.name.empty());
        if (m.name.size() == 19) ++fullWidth;
    }
    EXPECT_EQ(fullWidth, 10);
}

// Maps 2 to 29 share one block. The null map overlaps map 11 and the overworld's data lies
// elsewhere, so both are left out.
TEST(MapTable, TownMapsFillTheMapBlockWithoutGapOrOverlap) {
    std::vector<std::pair<int, int>> ranges;  // first and last image position of each map's data
    for (int n = 2; n <= 29; ++n) {
        const MapInfo& m = mapTable[static_cast<std::size_t>(n)];
        EXPECT_EQ((m.maxX + 1) % 2, 0) << "map " << n << " must fill whole bytes a row";
        ranges.emplace_back(m.dataPos, m.dataPos + dataBytes(m) - 1);
    }
    // The table's order is not the data's order: map 10 (2281) lies before map 9 (2731), and map
    // 25 (4717) lies after maps 26 and 27.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges.front().first, 193);
    // The last byte is that of map 29: 4851 + 50 - 1 = 4900.
    EXPECT_EQ(ranges.back().second, 4900);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_EQ(ranges[i].first, ranges[i - 1].second + 1) << "after position " << ranges[i - 1].second;
}

// Start of the roof block. Each town's roof layer has the same size as its tile data: 3381 + 450 =
// 3831, + 200 = 4031, + 450 = 4481, + 450 = 4931.
TEST(MapTable, RoofLayersFollowOneAnotherToTheBlocksEnd) {
    int next = 3381;
    for (int n : {8, 9, 10, 11}) {
        const MapInfo& m = mapTable[static_cast<std::size_t>(n)];
        EXPECT_EQ(m.roofPos, next) << "map " << n;
        next = m.roofPos + dataBytes(m);
    }
    // The roof layer of map 11 ends on the block's last byte, 4738 bytes from position 193.
    EXPECT_EQ(next - 1, 4930);
    EXPECT_EQ(next - 1 - 192, kMapBlockSize);
    // Only the roofed towns, maps 8 to 11, have a roof position; every other map must hold 0
    // there.
    for (int n = 0; n <= 29; ++n) {
        if (n >= 8 && n <= 11) continue;
        EXPECT_EQ(mapTable[static_cast<std::size_t>(n)].roofPos, 0) << "map " << n;
    }
}

// Rimuldar's data starts at 2931, so the null map's 8 bytes at 2932 to 2939 are Rimuldar's second
// to ninth bytes.
TEST(MapTable, NullMapIsBytesTwoToNineOfRimuldar) {
    const MapInfo& null = mapTable[0];
    const MapInfo& rimuldar = mapTable[11];
    EXPECT_EQ(null.dataPos, rimuldar.dataPos + 1);
    EXPECT_EQ(dataBytes(null), 8);
}

// Runs stepMap once from `start`.
int stepFrom(int start, int direction) {
    // `stepMap` reads and writes the shared `state.currentMap`, so the start is put there first
    // and the result read back from it.
    state.currentMap = start;
    stepMap(direction);
    return state.currentMap;
}

// Direction 1 steps forward along `mapTourOrder` and 0 steps back. A start or a direction outside
// the table leaves the map as it was.
TEST(StepMap, MovesAlongTheTour) {
    struct Case { int start, direction, expected; };
    const Case cases[] = {
        {29, 1, 1},  {1, 0, 29},                // the tour is a cycle
        {0, 1, 1},   {0, 0, 29},                // map 0 sits between 29 and 1
        {5, 1, 4},   {5, 0, 1},                 // from the throne room, the map shown at start
        {20, 1, 6},  {6, 1, 12}, {14, 1, 21},
        {10, 1, 2},  {2, 1, 15},
        {15, 0, 2},  {21, 0, 14},
        {30, 1, 30}, {30, 0, 30},               // no such map: nothing moves
        {-1, 1, -1}, {-1, 0, -1},
        {5, 2, 5},   {0, 2, 0},    {29, 2, 29}, {29, -1, 29},  // no such direction
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepFrom(c.start, c.direction), c.expected)
            << "from " << c.start << " in direction " << c.direction;
}

// The tour has 29 entries: every map from 1 to 29 once, and no null map.
TEST(StepMap, TourVisitsEveryMapOnceInTheGamesOrder) {
    const std::vector<int> order = {1,  5,  4,  8,  9,  7,  11, 3,  10, 2,  15, 16, 17, 18, 19,
                                    20, 6,  12, 13, 14, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    // The four-iterator form of `std::equal` also fails when the lengths differ.
    EXPECT_TRUE(std::equal(order.begin(), order.end(), mapTourOrder.begin(), mapTourOrder.end()));

    std::vector<int> forward{1};
    state.currentMap = 1;
    // 29 forward steps from map 1 make a full cycle, so the last value pushed is 1 again; it is
    // popped so that `forward` can be compared with `order`.
    for (int i = 0; i < 29; ++i) {
        stepMap(1);
        forward.push_back(state.currentMap);
    }
    EXPECT_EQ(forward.back(), 1);
    forward.pop_back();
    EXPECT_EQ(forward, order);

    std::vector<int> backward;
    state.currentMap = 1;
    for (int i = 0; i < 29; ++i) {
        stepMap(0);
        backward.push_back(state.currentMap);
    }
    // Stepping back from 1 first gives 29 and ends on 1. The expected list is therefore `order`
    // reversed without its first entry (the 1 that `rend() - 1` leaves out), followed by 1.
    std::vector<int> reversed(order.rbegin(), order.rend() - 1);
    reversed.push_back(1);
    EXPECT_EQ(backward, reversed);
}

// Map 0 is outside the tour, so a step from it lands on the tour's ends: forward on 1, back on 29.
TEST(StepMap, NeverArrivesAtTheNullMap) {
    // Every step from maps 0 to 29 lands on 1 to 29, so no sequence of steps reaches 0.
    for (int start = 0; start <= 29; ++start)
        for (int direction : {0, 1}) {
            const int reached = stepFrom(start, direction);
            EXPECT_GE(reached, 1) << "from " << start << " in direction " << direction;
            EXPECT_LE(reached, 29) << "from " << start << " in direction " << direction;
            // From map 0 the step lands on 1 or 29, never on 0 itself. For maps 1 to 29, each step
            // in either direction must change the map.
            if (start != 0) {
                EXPECT_NE(reached, start);
            }
        }
}

}  // namespace
}  // namespace mapedit
