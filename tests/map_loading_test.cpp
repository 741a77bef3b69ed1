// Making a map current (names, labels, grids, the overworld and its side file) and storing the
// edited grid back into the map block; the golden pictures of whole maps.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "shell/map_table.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/golden.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::trimmedRow;
using testsupport::WorkingFolder;
namespace ti = testimage;

// Copies the map block into ints. Taking this copy before an action and another after it lets a
// test compare whole blocks with one check, and a later store cannot change a copy already taken.
std::vector<int> blockBytes() { return {state.mapBlock.bytes().begin(), state.mapBlock.bytes().end()}; }

// The program as start-up leaves it on one of our test images, short of the key loop.
class MapLoading : public ::testing::Test {
protected:
    // Points at the backend that startOnTestImage returns. Each openImage call replaces it, so a
    // test that reopens an image uses the new one.
    HeadlessBackend* headless = nullptr;
    // The folder the image is started in; the row-length tests read and write offset.dw through
    // it.
    WorkingFolder folder;

    // Every test starts on the Dragon Warrior image. Tests that loop over releases, or need a
    // fresh block per case, call openImage again.
    void SetUp() override { openImage(ti::kDragonWarrior); }

    // With withRowLengths false the image starts without its row-length file, which the
    // throne-room fallback test needs.
    void openImage(int version, bool withRowLengths = true) {
        headless = &testsupport::startOnTestImage(folder, version, withRowLengths);
    }

    // Clears first so that rows read afterwards hold only what loadMap drew. currentMap is set
    // before loading, and loadMap may change it again: it is 5 after any refusal.
    void show(int map) {
        clearScreen();
        state.currentMap = map;
        loadMap(state.currentMap);
    }

    // Runs after every test, including those that expect refusals, so those refusals may show only
    // through the error tune and never reach reportedErrors.
    void TearDown() override { EXPECT_TRUE(reportedErrors().empty()); }
};

// One expected header per map: the name on row 1 and a label on row 2, both read from column 62.
// The label has one form per release because the byte ranges differ while the sizes agree. Map 2
// on Dragon Warrior spans hC0 to h187, which is 392 minus 192 or 200 bytes, matching 20x20 cells
// at two cells a byte.
struct MapRowCase {
    int map;
    const char* name;
    const char* dragonWarriorLabel;
    const char* dragonQuestLabel;
};

// Built once and ordered so that each row's index equals its map number, 0 to 29. Map 1 has no
// range in its label, only its size and RLE.
const std::vector<MapRowCase>& everyMap() {
    static const std::vector<MapRowCase> rows = {
        {0, "Null Map!", "hB73-hB7A, 4x4", "h2079-h2080, 4x4"},
        {1, "Alefgard  h1D6E", "120x120, RLE", "120x120, RLE"},
        {2, "Charlock Castle", "hC0-h187, 20x20", "h15C6-h168D, 20x20"},
        {3, "Ruins of Hauksness", "h188-h24F, 20x20", "h168E-h1755, 20x20"},
        {4, "Tantegel Castle", "h250-h411, 30x30", "h1756-h1917, 30x30"},
        {5, "Throne Room", "h412-h443, 10x10", "h1918-h1949, 10x10"},
        {6, "Dragonlord's Lair", "h444-h605, 30x30", "h194A-h1B0B, 30x30"},
        {7, "Village of Kol", "h606-h725, 24x24", "h1B0C-h1C2B, 24x24"},
        {8, "Town of Breconary", "h726-h8E7, 30x30", "h1C2C-h1DED, 30x30"},
        {9, "Town of Garinham", "hAAA-hB71, 20x20", "h1FB0-h2077, 20x20"},
        {10, "Cantlin Castle town", "h8E8-hAA9, 30x30", "h1DEE-h1FAF, 30x30"},
        {11, "City of Rimuldar", "hB72-hD33, 30x30", "h2078-h2239, 30x30"},
        {12, "Shrine of Sunlight", "hD34-hD65, 10x10", "h223A-h226B, 10x10"},
        {13, "Shrine of Rain", "hD66-hD97, 10x10", "h226C-h229D, 10x10"},
        {14, "Shrine of Rainbow", "hD98-hDC9, 10x10", "h229E-h22CF, 10x10"},
        {15, "Dragonlords Cave B1", "hDCA-hE91, 20x20", "h22D0-h2397, 20x20"},
        {16, "Dragonlords Cave B2", "hE92-hEC3, 10x10", "h2398-h23C9, 10x10"},
        {17, "Dragonlords Cave B3", "hEC4-hEF5, 10x10", "h23CA-h23FB, 10x10"},
        {18, "Dragonlords Cave B4", "hEF6-hF27, 10x10", "h23FC-h242D, 10x10"},
        {19, "Dragonlords Cave B5", "hF28-hF59, 10x10", "h242E-h245F, 10x10"},
        {20, "Dragonlords Cave B6", "hF5A-hF8B, 10x10", "h2460-h2491, 10x10"},
        {21, "Passage to Rimuldar", "hF8C-hFE5, 6x30", "h2492-h24EB, 6x30"},
        {22, "Cave W of Tntgel B1", "hFE6-h1047, 14x14", "h24EC-h254D, 14x14"},
        {23, "Cave W of Tntgel B2", "h1048-h10A9, 14x14", "h254E-h25AF, 14x14"},
        {24, "Garin's Grave B1", "h10AA-h1171, 20x20", "h25B0-h2677, 20x20"},
        {25, "Garin's Grave B2", "h126C-h12BF, 14x12", "h2772-h27C5, 14x12"},
        {26, "Garin's Grave B3", "h1172-h1239, 20x20", "h2678-h273F, 20x20"},
        {27, "Garin's Grave B4", "h123A-h126B, 10x10", "h2740-h2771, 10x10"},
        {28, "Erdrick's Cave B1", "h12C0-h12F1, 10x10", "h27C6-h27F7, 10x10"},
        {29, "Erdrick's Cave B2", "h12F2-h1323, 10x10", "h27F8-h2829, 10x10"},
    };
    return rows;
}

TEST_F(MapLoading, EveryMapShowsItsNameAndByteRangeAndFillsTheGridsOnBothReleases) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        openImage(version);
        for (const MapRowCase& row : everyMap()) {
            SCOPED_TRACE("release " + std::to_string(version) + ", map " + std::to_string(row.map));
            // show must set mapDataPos itself; if the -7 survived, the first-byte check below
            // would fail.
            state.mapDataPos = -7;  // whatever the last routine left
            show(row.map);

            // trimmedRow reads one screen row from the given column. Column 62 holds the header
            // that loadMap writes.
            EXPECT_EQ(trimmedRow(1, 62), row.name);
            EXPECT_EQ(trimmedRow(2, 62), version == ti::kDragonWarrior ? row.dragonWarriorLabel : row.dragonQuestLabel);
            const MapInfo& info = mapTable[static_cast<std::size_t>(row.map)];
            EXPECT_EQ(state.mapKind, info.kind);
            EXPECT_EQ(state.currentMap, row.map);
            // Map 1 is run-length coded. Its grid and extent are checked in the overworld test, so
            // the block-position and per-cell checks stop here.
            if (row.map == 1) continue;

            EXPECT_EQ(state.mapExtent(0), info.maxX);
            EXPECT_EQ(state.mapExtent(1), info.maxY);
            // The state's position runs 192 below the table's dataPos. Any offset the load left
            // behind would break this equality.
            EXPECT_EQ(state.mapDataPos, info.dataPos - 192) << "back on the map's first byte";
            if (info.kind == RoofedTown) {
                EXPECT_EQ(state.roofDataPos, info.roofPos - 192);
            }
            const ti::MapPlace place = ti::mapPlace(row.map);
            const std::vector<std::uint8_t> tiles = ti::mapTiles(row.map);
            // An empty roofs vector skips the roof comparison for every kind other than
            // RoofedTown.
            const std::vector<std::uint8_t> roofs =
                info.kind == RoofedTown ? ti::roofNibbles(row.map) : std::vector<std::uint8_t>{};
            int wrongTiles = 0, wrongRoofs = 0;
            // Mismatches are counted rather than checked per cell, so a bad map costs one failure
            // line instead of hundreds.
            for (int y = 0; y < place.height; ++y) {
                for (int x = 0; x < place.width; ++x) {
                    // The generator's grids are row-major with the map's own width, e.g. cell
                    // (3,2) of a 10-wide map is index 23.
                    const auto at = static_cast<std::size_t>(y * place.width + x);
                    wrongTiles += state.mapTiles(x, y) != tiles[at];
                    if (!roofs.empty()) wrongRoofs += state.roofLayer(x, y) != roofs[at];
                }
            }
            EXPECT_EQ(wrongTiles, 0);
            EXPECT_EQ(wrongRoofs, 0);
        }
    }
}

// What the marks of map 1 should be after a build over the whole grid: the chests, then the
// down ends and the up ends from link 50 down, each write replacing what the cell held.
std::map<std::pair<int, int>, int> overworldMarks() {
    // Keyed by (x, y). A later assignment to the same cell replaces the earlier one, which gives
    // the chest, down, up order its meaning.
    std::map<std::pair<int, int>, int> marks;
    for (const ti::Chest& c : ti::chests())
        if (c.map == 1) marks[{c.x, c.y}] = TreasureMark;
    for (int k = ti::kWarpCount - 1; k >= 0; --k) {
        const ti::WarpEnd& end = ti::warps()[static_cast<std::size_t>(k)].down;
        // Down ends are numbered 65 plus the link, so link 0 gives 65 and link 3 gives 68. Going
        // from the last link down lets lower links win a shared cell.
        if (end.map == 1) marks[{end.x, end.y}] = 65 + k;
    }
    for (int k = ti::kWarpCount - 1; k >= 0; --k) {
        const ti::WarpEnd& end = ti::warps()[static_cast<std::size_t>(k)].up;
        // Up ends are numbered 129 plus the link and are written last, so they override a chest or
        // a down end on the same cell.
        if (end.map == 1) marks[{end.x, end.y}] = 129 + k;
    }
    return marks;
}

TEST_F(MapLoading, TheOverworldComesFromTheImageWithItsMarksAndTheMapCursor) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        SCOPED_TRACE("release " + std::to_string(version));
        openImage(version);
        // Set before loading; the checks below expect the overworld load to copy these into
        // worldCursorX and worldCursorY.
        state.cursorX = 37;
        state.cursorY = 81;
        state.mapExtent(0) = 9;  // a small map was shown before
        state.mapExtent(1) = 9;
        // A stale overlay everywhere: a build over the small extent would leave it beyond
        // (0..9, 0..9).
        state.specialMarks.fill(99);
        // Loading map 1 must widen the extent to 119 before building marks, or the 99s beyond 9,9
        // would remain.
        show(1);

        EXPECT_EQ(state.mapKind, Overworld);
        EXPECT_EQ(state.mapExtent(0), 119);
        EXPECT_EQ(state.mapExtent(1), 119);
        EXPECT_EQ(state.worldCursorX, 37);
        EXPECT_EQ(state.worldCursorY, 81);
        int wrong = 0;
        // ti::overworld is indexed by row and then column, the reverse of mapTiles' (x, y).
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) wrong += state.mapTiles(x, y) != ti::overworld()[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        EXPECT_EQ(wrong, 0);
        // Chests are checked on their own so that a missing treasure mark shows as a count rather
        // than one cell among 14,400.
        int chestsShown = 0, chestsOfMap1 = 0;
        for (const ti::Chest& c : ti::chests()) {
            if (c.map != 1) continue;
            ++chestsOfMap1;
            chestsShown += state.specialMarks(c.x, c.y) == TreasureMark;
        }
        EXPECT_EQ(chestsShown, chestsOfMap1);

        const std::map<std::pair<int, int>, int> expected = overworldMarks();
        int warpEnds = 0;
        for (const auto& [cell, mark] : expected) warpEnds += mark > 64;
        // With no warp ends on map 1, the comparison below could not tell whether the marks were
        // written in the right order.
        ASSERT_GT(warpEnds, 0) << "the test image puts warp ends on map 1";
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 120; ++x) {
                const auto found = expected.find({x, y});
                // Every cell not in the expected map must read 0, so any surviving 99 fails here.
                // ASSERT stops at the first wrong cell instead of reporting thousands.
                ASSERT_EQ(state.specialMarks(x, y), found == expected.end() ? 0 : found->second) << x << "," << y;
            }
        }
        // Only the header rows carry text after the overworld is shown; rows 3 to 30 stay blank
        // from column 1.
        for (int row = 3; row <= 30; ++row) EXPECT_EQ(trimmedRow(row, 1), "") << "the screen was cleared; row " << row;
    }
}

TEST_F(MapLoading, WithoutTheRowLengthFileTheThroneRoomIsShownInstead) {
    // Both a missing offset.dw and an empty one must lead to the fallback, and an empty one must
    // be left exactly as written.
    for (bool emptyFileLeftBefore : {false, true}) {
        SCOPED_TRACE(emptyFileLeftBefore ? "empty offset.dw" : "no offset.dw");
        openImage(ti::kDragonWarrior, false);
        if (emptyFileLeftBefore) folder.write("offset.dw", "");
        const std::string message(kRowLengthFileMissing);
        // The check runs while loadMap waits for a key and reads the message and the prompt. The
        // script then supplies "x" to let loading go on.
        headless->check([&] {
                    EXPECT_EQ(trimmedRow(2, 1), message) << "the message does not fit after column 62";
                    EXPECT_EQ(trimmedRow(28, 62), "Press any key");
                    EXPECT_EQ(trimmedRow(29, 62), "to continue");
                })
            .key("x");
        show(1);

        // scriptDone is true only if the scripted key was consumed, which proves loadMap stopped
        // for it.
        EXPECT_TRUE(headless->scriptDone()) << "a key was waited for";
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(state.mapKind, Plain);
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
        // The message keeps its start on row 2. The throne room's label is written from column 62,
        // past the message's length.
        EXPECT_EQ(trimmedRow(2, 1).substr(0, message.size()), message) << "nothing cleared the message";
        EXPECT_EQ(trimmedRow(2, 62), "h412-h443, 10x10");
        // The prompt is gone from column 62 once the key is taken.
        EXPECT_EQ(trimmedRow(28, 62), "");
        // Loading without row lengths neither creates the file nor writes into it.
        EXPECT_TRUE(folder.exists("offset.dw"));
        EXPECT_EQ(folder.read("offset.dw"), "");
    }
}

TEST_F(MapLoading, AMapNumberWithoutARowIsRefusedAndTheThroneRoomShown) {
    const std::vector<int> before = blockBytes();
    // Covers a negative number, one past the last row (29), a byte-sized value and the smallest
    // 16-bit value.
    for (int map : {-1, 30, 255, -32768}) {
        SCOPED_TRACE("map " + std::to_string(map));
        // Tunes are counted before each call so the check proves exactly one error tune per
        // refusal.
        const int tunes = tunesPlayed(*headless, state.errorTune);
        show(map);
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), tunes + 1);
        EXPECT_EQ(state.currentMap, 5);
        EXPECT_EQ(state.mapKind, Plain);
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
    }
    EXPECT_EQ(blockBytes(), before);
}

TEST_F(MapLoading, StoringWithoutEditsLeavesTheBlockAsItWas) {
    const std::vector<int> before = blockBytes();
    // The snapshot is taken once, so every store from map 2 to 29 must write back exactly what it
    // read, with no drift accumulating across maps.
    for (int map = 2; map <= 29; ++map) {
        SCOPED_TRACE("map " + std::to_string(map));
        show(map);
        storeCurrentMap(map);
        EXPECT_EQ(blockBytes(), before);
    }
}

TEST_F(MapLoading, StoringAnEditChangesOnlyItsNibble) {
    struct Case {
        const char* what;
        int map, x, y;
        bool roof;
        int firstByte, lastByte;  // 1-based mapBlock indexes the change must fall in
    };
    // Bounds are 1-based block indexes. Map 5's label h412-h443 is 1042 to 1091; adding one gives
    // 1043 to 1092, and removing the 192 shift gives 851 to 900.
    const std::vector<Case> cases = {
        // Map 8's roof layer lies on the tiles of maps 12 to 17: these land on a cave (15), a
        // shrine (12) and the last cave (17).
        {"roof toggle on map 8", 8, 13, 21, true, 3381 - 192, 3830 - 192},
        {"roof toggle on map 8 over a shrine", 8, 5, 1, true, 3381 - 192, 3430 - 192},
        {"roof toggle on map 8 over the last cave", 8, 21, 26, true, 3781 - 192, 3830 - 192},
        {"roof toggle on map 11", 11, 29, 29, true, 4930 - 192, 4930 - 192},
        {"tile painted on map 5", 5, 3, 4, false, 1043 - 192, 1092 - 192},
        {"tile painted on map 25", 25, 13, 11, false, 4717 - 192, 4800 - 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openImage(ti::kDragonWarrior);
        const std::vector<int> before = blockBytes();
        show(c.map);
        // XOR 8 flips only bit 3 of a roof nibble, and XOR 5 flips bits 0 and 2 of a tile. Either
        // way one byte must change, in one nibble only.
        if (c.roof) {
            state.roofLayer(c.x, c.y) ^= 8;
        } else {
            state.mapTiles(c.x, c.y) ^= 5;
        }
        storeCurrentMap(c.map);

        const std::vector<int> after = blockBytes();
        std::vector<int> changed;
        // changed holds 1-based indexes, the same counting as firstByte and lastByte.
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) changed.push_back(static_cast<int>(i) + 1);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_GE(changed[0], c.firstByte);
        EXPECT_LE(changed[0], c.lastByte);
        const int difference = after[static_cast<std::size_t>(changed[0] - 1)] ^ before[static_cast<std::size_t>(changed[0] - 1)];
        // Even columns sit in the high nibble and odd columns in the low one. Map 5's x = 3 is
        // odd, so the difference must be 0x05 exactly.
        const int nibble = c.x % 2 == 0 ? difference >> 4 : difference;
        EXPECT_EQ(difference & (c.x % 2 == 0 ? 0x0F : 0xF0), 0) << "the other cell of the byte is untouched";
        EXPECT_EQ(nibble, c.roof ? 8 : 5);

        if (c.roof && c.map == 8) {
            // The toggled nibble is a tile of a shrine or cave map, now 8 away from what it
            // was; that map shows it with the same picture.
            const int index = changed[0] - 1;  // 0-based, as the builder counts
            int holder = -1;
            // Each shrine or cave takes width times height over two bytes from its blockIndex. The
            // map whose span holds the changed byte is the one the roof toggle wrote into.
            for (int m = 12; m <= 17; ++m) {
                const ti::MapPlace p = ti::mapPlace(m);
                if (index >= p.blockIndex && index < p.blockIndex + p.width * p.height / 2) holder = m;
            }
            ASSERT_NE(holder, -1) << "byte " << changed[0] << " lies on no shrine or cave";
            const ti::MapPlace place = ti::mapPlace(holder);
            const int offset = index - place.blockIndex;
            // Each row of the holder takes width/2 bytes. For a 10-wide shrine, offset 12 is row 2
            // and byte 2 of that row, so the column is 4 for a high-nibble change and 5 for a low
            // one.
            const int tx = 2 * (offset % (place.width / 2)) + (difference & 0xF0 ? 0 : 1);
            const int ty = offset / (place.width / 2);
            int tileBefore = ti::mapTiles(holder)[static_cast<std::size_t>(ty * place.width + tx)];
            // Reloading the holder reads its tiles back from the stored block, not from the
            // generator.
            show(holder);
            int tileAfter = state.mapTiles(tx, ty);
            SCOPED_TRACE("map " + std::to_string(holder) + ", tile " + std::to_string(tx) + "," + std::to_string(ty));
            EXPECT_EQ(tileAfter, tileBefore ^ 8);
            // tileToPicture rewrites each value in place as its picture number. The two tiles
            // differ by 8, so they compare equal afterwards only if both draw the same picture.
            tileToPicture(tileBefore);
            tileToPicture(tileAfter);
            EXPECT_EQ(tileAfter, tileBefore) << "the same picture";
        }
    }
}

// Painting a shrine's tiles each within its half (0 to 7, 8 to 15) keeps bit 3 of every
// nibble, which is all that a roofed town reads from the bytes it shares with the shrine.
TEST_F(MapLoading, StoringAShrineLeavesTheRoofedCellsOfMap8AsTheyWere) {
    // A roof nibble of 8 or more counts as roofed; this records both that flag and the exact
    // values of all 900 cells.
    show(8);
    std::vector<bool> roofedBefore;
    std::vector<int> roofsBefore;
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) {
            roofedBefore.push_back(state.roofLayer(x, y) >= 8);
            roofsBefore.push_back(state.roofLayer(x, y));
        }

    show(12);
    // XOR 5 never touches bit 3, so 2 becomes 7 and 9 becomes 12; each tile stays in its half.
    for (int y = 0; y <= 9; ++y)
        for (int x = 0; x <= 9; ++x) state.mapTiles(x, y) ^= 5;
    storeCurrentMap(12);

    show(8);
    std::vector<bool> roofedAfter;
    int roofsChanged = 0;
    for (int y = 0; y <= 29; ++y)
        for (int x = 0; x <= 29; ++x) {
            roofedAfter.push_back(state.roofLayer(x, y) >= 8);
            roofsChanged += state.roofLayer(x, y) != roofsBefore[static_cast<std::size_t>(30 * y + x)];
        }
    // Exactly 100 changed cells means all 10x10 shrine nibbles fall among map 8's roof nibbles,
    // and none lie elsewhere.
    EXPECT_EQ(roofsChanged, 100) << "every nibble of the shrine is one of map 8's roof nibbles";
    EXPECT_EQ(roofedAfter, roofedBefore);
}

TEST_F(MapLoading, MapsWithoutAPlaceInTheBlockAreNeverStored) {
    show(0);
    // Map 0's grid is edited so that a store which wrongly went ahead would have something
    // different to write.
    state.mapTiles(1, 1) ^= 3;
    const std::vector<int> before = blockBytes();
    // Map 0 and the run-length-coded map 1 have no place to store into, just as the out-of-range
    // numbers do. Each attempt must play the error tune once and leave the block untouched.
    for (int map : {0, 1, -1, 30}) {
        SCOPED_TRACE("map " + std::to_string(map));
        const int tunes = tunesPlayed(*headless, state.errorTune);
        storeCurrentMap(map);
        EXPECT_EQ(tunesPlayed(*headless, state.errorTune), tunes + 1);
        EXPECT_EQ(blockBytes(), before);
    }
}

// The pictures a person sees: whole pages after a map is shown (see tests/data/golden/README.md).
TEST_F(MapLoading, GoldenPictures) {
    struct Case {
        int map;
        const char* golden;
    };
    // Map 5 is Plain and map 1 the Overworld, as other tests check, and map 8 has a roof layer.
    // Each page is matched against the stored picture of the given name.
    for (const Case& c : std::vector<Case>{{5, "throne_room"}, {8, "roofed_town"}, {24, "cave"}, {1, "overworld"}}) {
        SCOPED_TRACE(c.golden);
        show(c.map);
        EXPECT_TRUE(testsupport::pageMatchesGolden(screenPage(), c.golden));
    }
}

}  // namespace
}  // namespace mapedit
