// The overworld's run-length code: row budgets, encoding, decoding, the row-length file and
// the block in the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "overworld/run_code.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

namespace fs = std::filesystem;

using Runs = std::vector<std::pair<int, int>>;  // (terrain, tiles), west to east
using Bytes = std::vector<int>;

// A run of `times` copies of one byte, used with join to spell out expected codes such as seven
// 0x3F then 0x37.
Bytes repeat(int byte, int times) { return Bytes(static_cast<std::size_t>(times), byte); }
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A byte pattern that changes from position to position, so any byte written outside a row's range
// shows as a mismatch against fillerByte(i).
int fillerByte(int i) { return (i * 151 + 7) & 0xFF; }

// Fills all kOverworldBlockSize bytes of the block with the pattern, which SetUp does before each
// test.
void fillBlock() {
    for (int i = 0; i < kOverworldBlockSize; ++i) state.overworldData.bytes()[static_cast<std::size_t>(i)] = static_cast<unsigned char>(fillerByte(i));
}

int blockByte(int i) { return state.overworldData.bytes()[static_cast<std::size_t>(i)]; }
void setBlockBytes(int start, const Bytes& bytes) {
    for (std::size_t k = 0; k < bytes.size(); ++k) state.overworldData.bytes()[static_cast<std::size_t>(start) + k] = static_cast<unsigned char>(bytes[k]);
}
Bytes blockBytes(int start, int count) {
    Bytes out;
    for (int i = start; i < start + count; ++i) out.push_back(blockByte(i));
    return out;
}

// overworldRowStart from the 120 row budgets, as the row-length file gives them.
void setBudgets(const std::vector<int>& budgets) {
    state.overworldRowStart(0) = 0;
    for (int r = 1; r <= 120; ++r) state.overworldRowStart(r) = state.overworldRowStart(r - 1) + budgets[static_cast<std::size_t>(r - 1)];
}
// Every row gets `others` bytes except `row`, which gets `budget`.
std::vector<int> budgetsWith(int row, int budget, int others = 10) {
    std::vector<int> b(120, others);
    b[static_cast<std::size_t>(row)] = budget;
    return b;
}

// Paints the runs west to east from x = 0; together they must cover exactly the 120 tiles of a
// row.
void paintRow(int y, const Runs& runs) {
    int x = 0;
    for (auto [terrain, tiles] : runs)
        for (int i = 0; i < tiles; ++i) state.mapTiles(x++, y) = terrain;
    ASSERT_EQ(x, 120) << "a row has 120 tiles";
}
std::vector<int> gridRow(int y) {
    std::vector<int> row;
    for (int x = 0; x < 120; ++x) row.push_back(state.mapTiles(x, y));
    return row;
}
std::vector<int> tilesOf(const Runs& runs) {
    std::vector<int> row;
    for (auto [terrain, tiles] : runs) row.insert(row.end(), static_cast<std::size_t>(tiles), terrain);
    return row;
}
// 99 is no terrain a code byte can give, since a byte gives 0 to 15, so any tile a decode fails to
// write keeps it.
void scribbleRow(int y) {
    for (int x = 0; x < 120; ++x) state.mapTiles(x, y) = 99;
}

// 120 single-tile runs, the case where every tile needs its own byte: 120 bytes in all.
Runs alternating(int a, int b) {
    Runs runs;
    for (int i = 0; i < 60; ++i) {
        runs.push_back({a, 1});
        runs.push_back({b, 1});
    }
    return runs;
}

class OverworldCode : public ::testing::Test {
protected:
    void SetUp() override {
        resetEditor();
        fillBlock();
    }
};

struct EncodeCase {
    const char* what;
    Runs runs;
    Bytes bytes;
};

// A code byte holds the terrain in its high four bits and the tile count minus one in its low
// four. 120 tiles of terrain 3 are seven 0x3F (16 tiles each) and 0x37 (8 tiles); 17 tiles need
// 0x2F and 0x20.
TEST_F(OverworldCode, RowsEncodeToRunsOfAtMostSixteenTiles) {
    const EncodeCase cases[] = {
        {"one terrain", {{3, 120}}, join({repeat(0x3F, 7), {0x37}})},
        {"20 then 100", {{1, 20}, {4, 100}}, join({{0x1F, 0x13}, repeat(0x4F, 6), {0x43}})},
        {"16 equal tiles", {{2, 16}, {5, 104}}, join({{0x2F}, repeat(0x5F, 6), {0x57}})},
        {"17 equal tiles", {{2, 17}, {5, 103}}, join({{0x2F, 0x20}, repeat(0x5F, 6), {0x56}})},
        {"a single last tile", {{3, 119}, {7, 1}}, join({repeat(0x3F, 7), {0x36, 0x70}})},
        {"terrain 15", {{15, 120}}, join({repeat(0xFF, 7), {0xF7}})},
        {"alternating", alternating(0, 9), [] { Bytes b; for (int i = 0; i < 60; ++i) { b.push_back(0x00); b.push_back(0x90); } return b; }()},
    };
    const int row = 5;
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const int n = static_cast<int>(c.bytes.size());
        // The budget equals the code's size exactly, so the row fills its range and the bytes on
        // both sides must keep the filler.
        setBudgets(budgetsWith(row, n));
        paintRow(row, c.runs);
        // countRowMasses gives the number of code bytes the row needs before anything is encoded.
        EXPECT_EQ(countRowMasses(row), n);

        encodeOverworldRow(row);
        const int start = state.overworldRowStart(row);
        EXPECT_EQ(blockBytes(start, n), c.bytes);
        for (int i = 0; i < kOverworldBlockSize; ++i)
            if (i < start || i >= start + n) {
                ASSERT_EQ(blockByte(i), fillerByte(i)) << "byte " << i << " is not the row's";
            }

        // Scribbling first shows that the decode writes every tile rather than leaving the painted
        // ones in place.
        scribbleRow(row);
        decodeOverworldRow(row);
        EXPECT_EQ(gridRow(row), tilesOf(c.runs));
        EXPECT_TRUE(reportedErrors().empty());
    }
}

// The 20 + 100 row needs nine bytes. A bigger budget keeps its spare bytes; a budget one byte
// short loses the final run, and decoding then borrows the next row's first runs.
TEST_F(OverworldCode, BudgetDecidesHowMuchOfARowIsWritten) {
    const Runs runs = {{1, 20}, {4, 100}};
    const Bytes full = join({{0x1F, 0x13}, repeat(0x4F, 6), {0x43}});
    struct Case { int budget, written; std::vector<int> decodedTail; };
    // With budget 8 only 0x1F, 0x13 and six 0x4F are written, 16 + 4 + 96 = 116 tiles. Decoding
    // then takes 0x92 (terrain 9, 3 tiles) and one of 0x51's two tiles (terrain 5) for tiles 116
    // to 119.
    const Case cases[] = {
        {12, 9, {4, 4, 4, 4}},  // the painted row comes back
        {9, 9, {4, 4, 4, 4}},
        {8, 8, {9, 9, 9, 5}},   // tiles 116 to 119 from the next row's runs 0x92, 0x51
        {0, 0, {}},
    };
    const int row = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE("budget " + std::to_string(c.budget));
        SetUp();
        setBudgets(budgetsWith(row, c.budget));
        const int start = state.overworldRowStart(row), next = state.overworldRowStart(row + 1);
        // The next row starts at start + budget, so its first two bytes sit right after the budget
        // and are what a short row borrows.
        setBlockBytes(next, {0x92, 0x51});
        const Bytes before = blockBytes(0, kOverworldBlockSize);
        paintRow(row, runs);
        encodeOverworldRow(row);

        Bytes expected = before;
        std::copy(full.begin(), full.begin() + c.written, expected.begin() + start);
        EXPECT_EQ(blockBytes(0, kOverworldBlockSize), expected);
        // A zero budget writes nothing, and its row is not decoded.
        if (c.budget == 0) continue;

        scribbleRow(row);
        decodeOverworldRow(row);
        const std::vector<int> decoded = gridRow(row);
        const std::vector<int> painted = tilesOf(runs);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 116, painted.begin()));
        EXPECT_EQ(std::vector<int>(decoded.begin() + 116, decoded.end()), c.decodedTail);
    }
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(OverworldCode, DecodingTakesExactly120TilesWhateverTheRowsBytesGive) {
    struct Case {
        const char* what;
        Bytes rowBytes, nextBytes;
        Runs expected;
    };
    // 0x5B is terrain 5 with 12 tiles, of which only 8 fit after 112. 0x49 is terrain 4 with 10
    // tiles, exactly the ten missing, so the following 0x00 is never read. 0x63 and 0xA7 give 4
    // tiles of terrain 6 and 6 of the 8 tiles of terrain 10.
    const Case cases[] = {
        // 112 + 12 tiles: the last run is cut at x = 119.
        {"124 tiles", join({repeat(0x2F, 7), {0x5B}}), {}, {{2, 112}, {5, 8}}},
        // 96 + 14 tiles: the last ten come from the next row's first run.
        {"110 tiles", join({repeat(0x1F, 6), {0x1D}}), {0x49, 0x00}, {{1, 110}, {4, 10}}},
        {"two runs of the next row", join({repeat(0x1F, 6), {0x1D}}), {0x63, 0xA7}, {{1, 110}, {6, 4}, {10, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The row ends on the block's last byte when it has no bytes of the next row to
        // borrow, so reading one byte too many would be refused.
        const int row = c.nextBytes.empty() ? 119 : 50;
        const int start = c.nextBytes.empty() ? kOverworldBlockSize - static_cast<int>(c.rowBytes.size()) : 900;
        // Only this row's start and the next are set; decoding reads from the row's start and may
        // run past the next row's start.
        state.overworldRowStart(row) = start;
        state.overworldRowStart(row + 1) = start + static_cast<int>(c.rowBytes.size());
        setBlockBytes(start, c.rowBytes);
        if (!c.nextBytes.empty()) setBlockBytes(start + static_cast<int>(c.rowBytes.size()), c.nextBytes);
        scribbleRow(row);
        // Scribbling the next row shows that bytes borrowed from it are decoded into this row
        // only.
        if (row < 119) scribbleRow(row + 1);
        decodeOverworldRow(row);
        EXPECT_EQ(gridRow(row), tilesOf(c.expected));
        if (row < 119) {
            EXPECT_EQ(state.mapTiles(0, row + 1), 99) << "the next row is not touched";
        }
        EXPECT_TRUE(reportedErrors().empty());
    }
}

TEST_F(OverworldCode, DecodeRowsRunsOverTheGivenRowsOnly) {
    // Rows sit 8 bytes apart, each of one terrain t = r % 16: seven bytes t*16 + 15 and one byte
    // t*16 + 7 make 7*16 + 8 = 120 tiles.
    for (int r = 0; r <= 120; ++r) state.overworldRowStart(r) = r * 8;
    for (int r = 0; r < 120; ++r) setBlockBytes(r * 8, join({repeat(r % 16 * 16 + 15, 7), {r % 16 * 16 + 7}}));
    for (int y = 0; y < 120; ++y) scribbleRow(y);

    // A first row after the last decodes nothing, so every tile keeps the scribble.
    decodeOverworldRows(5, 4);
    for (int y = 0; y < 120; ++y) ASSERT_EQ(state.mapTiles(0, y), 99);

    // Both bounds are inclusive: rows 2 and 3 are decoded and all others stay 99.
    decodeOverworldRows(2, 3);
    for (int y = 0; y < 120; ++y) {
        const std::vector<int> expected(120, y == 2 || y == 3 ? y % 16 : 99);
        EXPECT_EQ(gridRow(y), expected) << "row " << y;
    }
}

TEST_F(OverworldCode, MassesPastTheLastRowAreZero) {
    // Rows 120 and beyond need no bytes; the count returns 0 without touching the grid, so no
    // error is reported.
    for (int y : {120, 121, 500, 32767}) EXPECT_EQ(countRowMasses(y), 0) << y;
    EXPECT_TRUE(reportedErrors().empty()) << "the grid is not read past row 119";
}

// Reference encoding of a row: each stretch of one terrain in runs of 16 from the west, the
// remainder last.
Bytes canonicalBytes(const std::vector<int>& row) {
    Bytes out;
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t end = x;
        while (end < row.size() && row[end] == row[x]) ++end;
        for (std::size_t left = end - x; left > 0;) {
            const std::size_t run = std::min<std::size_t>(left, 16);
            out.push_back(row[x] * 16 + static_cast<int>(run) - 1);
            left -= run;
        }
        x = end;
    }
    return out;
}

// Busy rows use stretches of 1 to 3 tiles and so need many bytes; other rows use 1 to 40. The last
// stretch is cut at 120 tiles.
std::vector<int> randomRow(std::mt19937& rng, bool busy) {
    std::uniform_int_distribution<int> terrain(0, 15);
    std::uniform_int_distribution<int> length(1, busy ? 3 : 40);
    std::vector<int> row;
    while (row.size() < 120) {
        const int t = terrain(rng);
        for (int n = length(rng); n > 0 && row.size() < 120; --n) row.push_back(t);
    }
    return row;
}

// Any grid whose rows fit their budgets comes back from its code unchanged, the spare bytes
// of each budget keep what they held, and encoding what was decoded changes no byte.
TEST_F(OverworldCode, EncodedGridsDecodeToThemselves) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetUp();
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> slack(0, 3);
        std::uniform_int_distribution<int> busy(0, 9);
        std::vector<std::vector<int>> grid;
        std::vector<Bytes> codes;
        std::vector<int> budgets;
        int total = 0;
        for (int y = 0; y < 120; ++y) {
            std::vector<int> row = randomRow(rng, busy(rng) == 0);
            Bytes code = canonicalBytes(row);
            // Each budget is the row's code plus 0 to 3 spare bytes, which encoding must leave
            // holding the filler.
            int spare = slack(rng);
            // Keep room for the rows still to come, each at least one terrain's eight bytes.
            if (total + static_cast<int>(code.size()) + spare + (119 - y) * 8 > kOverworldBlockSize) {
                // A single-terrain row needs exactly 8 bytes, the least any row can need, so
                // swapping it in with no spare keeps the total within the block.
                row = std::vector<int>(120, y % 16);
                code = canonicalBytes(row);
                spare = 0;
            }
            budgets.push_back(static_cast<int>(code.size()) + spare);
            total += budgets.back();
            grid.push_back(row);
            codes.push_back(code);
        }
        ASSERT_LE(total, kOverworldBlockSize);
        setBudgets(budgets);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) state.mapTiles(x, y) = grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        // The encoder's byte count must agree with the reference encoding for every row before
        // anything is written.
        for (int y = 0; y < 120; ++y) ASSERT_EQ(countRowMasses(y), static_cast<int>(codes[static_cast<std::size_t>(y)].size())) << "row " << y;

        encodeOverworld();
        for (int y = 0; y < 120; ++y) {
            const int start = state.overworldRowStart(y);
            const Bytes& code = codes[static_cast<std::size_t>(y)];
            const int n = static_cast<int>(code.size());
            ASSERT_EQ(blockBytes(start, n), code) << "row " << y;
            for (int i = start + n; i < state.overworldRowStart(y + 1); ++i) ASSERT_EQ(blockByte(i), fillerByte(i)) << "spare byte " << i;
        }
        // The budgets sum to total, so bytes from there to the end of the block belong to no row
        // and must stay untouched.
        for (int i = total; i < kOverworldBlockSize; ++i) ASSERT_EQ(blockByte(i), fillerByte(i)) << "byte " << i << " belongs to no row";

        const Bytes encoded = blockBytes(0, kOverworldBlockSize);
        for (int y = 0; y < 120; ++y) scribbleRow(y);
        decodeOverworldRows(0, 119);
        for (int y = 0; y < 120; ++y) ASSERT_EQ(gridRow(y), grid[static_cast<std::size_t>(y)]) << "row " << y;

        // Encoding the decoded grid again must reproduce the block exactly, spare bytes included.
        encodeOverworld();
        EXPECT_EQ(blockBytes(0, kOverworldBlockSize), encoded);
        EXPECT_TRUE(reportedErrors().empty());
    }
}

TEST_F(OverworldCode, ReadingPastTheBlockIsRefusedAndEnds) {
    // The last row's own two bytes give 32 tiles; the other 88 would lie past the block.
    state.overworldRowStart(119) = kOverworldBlockSize - 2;
    state.overworldRowStart(120) = kOverworldBlockSize;
    // Two 0x3F bytes are 32 tiles of terrain 3; the next byte would be at kOverworldBlockSize,
    // past the block, and reading it reports error 5.
    setBlockBytes(kOverworldBlockSize - 2, {0x3F, 0x3F});
    decodeOverworldRow(119);
    std::vector<int> expected(120, 0);  // a refused read gives a zero byte: one tile of terrain 0
    std::fill(expected.begin(), expected.begin() + 32, 3);
    EXPECT_EQ(gridRow(119), expected);
    EXPECT_EQ(reportedErrors(), std::vector<int>{5}) << "one refused read ends the row";

    // Budgets adding up to more than the block: rows 116 to 119 start past its end.
    SetUp();
    // Twenty bytes per row put row 116 at 116 * 20 = 2320, the block's end, so rows 116 to 119
    // have no byte to read. Though scribbled with 99, each is expected back as all terrain 0, with
    // one error 5 apiece.
    setBudgets(std::vector<int>(120, 20));
    for (int y = 0; y < 120; ++y) scribbleRow(y);
    decodeOverworldRows(0, 119);
    for (int y = 116; y < 120; ++y) EXPECT_EQ(gridRow(y), std::vector<int>(120, 0)) << "row " << y;
    EXPECT_EQ(reportedErrors(), std::vector<int>(4, 5)) << "one refused read for each of rows 116 to 119";
}

TEST_F(OverworldCode, WritingPastTheBlockIsDropped) {
    // Row 119 starts 5 bytes before the block's end with a budget of 10, so half its range lies
    // past the block.
    state.overworldRowStart(119) = kOverworldBlockSize - 5;
    state.overworldRowStart(120) = kOverworldBlockSize + 5;
    Runs runs;
    // Twelve runs of 10 tiles, alternating terrain 6 and 8, encode as 0x69 and 0x89 in turn; only
    // the first five fall inside the block, landing in its last five bytes.
    for (int i = 0; i < 12; ++i) runs.push_back({i % 2 == 0 ? 6 : 8, 10});
    paintRow(119, runs);
    const Bytes before = blockBytes(0, kOverworldBlockSize);
    encodeOverworldRow(119);
    Bytes expected = before;
    const Bytes firstFive = {0x69, 0x89, 0x69, 0x89, 0x69};
    std::copy(firstFive.begin(), firstFive.end(), expected.end() - 5);
    EXPECT_EQ(blockBytes(0, kOverworldBlockSize), expected);
    EXPECT_TRUE(reportedErrors().empty()) << "a write past the block is dropped without a report";
}

// The file service looks for "offset.dw" in the working directory; each test gets its own.
class RowLengthFile : public OverworldCode {
protected:
    // Closes every file left open, after each test.
    void TearDown() override { closeAllFiles(); }
    // Each value becomes one byte of offset.dw, so values above 127 check that the loader reads
    // bytes as unsigned.
    void writeRowFile(const std::vector<int>& bytes) {
        std::string text;
        for (int b : bytes) text.push_back(static_cast<char>(b));
        folder_.write("offset.dw", text);
    }
    fs::path file(const char* name) const { return fs::path(folder_ / name); }
    testsupport::WorkingFolder folder_;
};

TEST_F(RowLengthFile, RowStartsAreTheRunningSumsOfTheBudgets) {
    struct Case {
        const char* what;
        std::vector<int> file;
        std::vector<std::pair<int, int>> starts;  // (row, start)
    };
    // 130 bytes, of which only the first 120 count: row 119 starts at 119 * 255 = 30345 and row
    // 120 at 120 * 255 = 30600, and the ten trailing 1s are ignored.
    std::vector<int> longFile(120, 255);
    longFile.insert(longFile.end(), 10, 1);
    std::vector<int> mixed(120, 0);
    for (int i = 0; i < 120; ++i) mixed[static_cast<std::size_t>(i)] = (i * 37) % 256;
    // A short file gives budgets only to its first rows: after 100 bytes of 7, rows 100 to 120 all
    // start at 700. In the mixed file row 4's budget is 148, above 127, so rows 4 and 5 start at
    // 222 and 370.
    const Case cases[] = {
        {"120 bytes of 19", std::vector<int>(120, 19), {{0, 0}, {1, 19}, {2, 38}, {119, 2261}, {120, 2280}}},
        {"100 bytes", std::vector<int>(100, 7), {{99, 693}, {100, 700}, {101, 700}, {119, 700}, {120, 700}}},
        {"bytes after the 120th", longFile, {{1, 255}, {119, 30345}, {120, 30600}}},
        {"bytes above 127", mixed, {{4, 0 + 37 + 74 + 111}, {5, 0 + 37 + 74 + 111 + 148}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRowFile(c.file);
        EXPECT_TRUE(loadRowTable());
        for (auto [row, start] : c.starts) EXPECT_EQ(state.overworldRowStart(row), start) << "row " << row;
    }
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(RowLengthFile, MissingOrEmptyFileIsRefused) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "empty" : "missing");
        if (present) writeRowFile({});
        // Starts of r * 3 put row 120 at 360, so any change made by a failed load shows.
        for (int r = 0; r <= 120; ++r) state.overworldRowStart(r) = r * 3;
        EXPECT_FALSE(loadRowTable());
        EXPECT_EQ(state.overworldRowStart(120), 360) << "the row table is left as it was";
        // A missing file is left behind as an empty one, so both cases end with an empty
        // offset.dw.
        ASSERT_TRUE(fs::exists(file("offset.dw")));
        EXPECT_EQ(fs::file_size(file("offset.dw")), 0u);
    }
}

// The block lies at image position 7534 of a Dragon Warrior image and 2891 of a Dragon Quest
// image; reading and writing touch those 2320 bytes and no others.
TEST_F(RowLengthFile, BlockIsReadAndWrittenAtItsReleasesPosition) {
    struct Case { int version; long position; };
    for (const Case& c : {Case{DragonWarrior, 7534}, Case{DragonQuest, 2891}}) {
        SCOPED_TRACE(c.version);
        std::vector<unsigned char> image(12000);
        // A varying fill makes visible any byte read from the wrong place or written outside the
        // block.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>((i * 7 + 3) & 0xFF);
        // Only an image that still bears its release's signature is saved into.
        const auto& signature = testimage::signature(c.version);
        std::copy(signature.begin(), signature.end(), image.begin() + testimage::kSignatureOffset);
        const fs::path path = file("IMAGE.NES");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        EXPECT_EQ(kOverworldBlockPosition[c.version], c.position);
        state.romFileName = path.string();
        state.romVersion = c.version;
        readOverworldBlock();
        // Positions count from 1, so the block starts at file byte position - 1, 7533 for Dragon
        // Warrior.
        const auto first = image.begin() + (c.position - 1);
        EXPECT_TRUE(std::equal(first, first + kOverworldBlockSize, state.overworldData.bytes().begin()));

        // A second pattern unlike the file's lets the write be checked against the original image
        // with only the block's 2320 bytes replaced.
        for (int i = 0; i < kOverworldBlockSize; ++i) state.overworldData.bytes()[static_cast<std::size_t>(i)] = static_cast<unsigned char>(255 - (i & 0xFF));
        writeOverworldBlock();
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<unsigned char> expected = image;
        std::copy(state.overworldData.bytes().begin(), state.overworldData.bytes().end(), expected.begin() + (c.position - 1));
        EXPECT_EQ(after, expected);
    }
    EXPECT_TRUE(reportedErrors().empty());
}

}  // namespace
}  // namespace mapedit
