// Properties of the overworld editors over random grids, row-length files and key sequences,
// each case made from a fixed seed so a failure can be replayed: a grid whose rows fit comes
// back from the editors unchanged, the encoder keeps to its row's bytes, and no key sequence
// reads or writes outside the overworld block, whatever row-length file lies beside the
// program.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/overworld_fixture.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using namespace testsupport;
namespace ti = testimage;

const std::string kEsc = "\x1B";
const std::string kEnter = "\r";
const std::string kTab = "\t";

using Row = std::vector<int>;  // 120 terrain codes, west to east

// Stretches of one terrain, each as runs of 16 tiles from the west with the remainder last.
std::vector<int> codeOf(const Row& row) {
    std::vector<int> bytes;
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t end = x;
        while (end < row.size() && row[end] == row[x]) ++end;
        for (int left = static_cast<int>(end - x); left > 0; left -= 16) bytes.push_back(row[x] * 16 + std::min(left, 16) - 1);
        x = end;
    }
    return bytes;
}

// Stretches of 1 to `longest` tiles of random terrain.
Row randomRow(std::mt19937& rng, int longest) {
    std::uniform_int_distribution<int> terrain(0, 15), length(1, longest);
    Row row;
    while (row.size() < 120) {
        const int t = terrain(rng);
        for (int n = length(rng); n > 0 && row.size() < 120; --n) row.push_back(t);
    }
    return row;
}

int pick(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

class OverworldProperties : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;
    ti::Bytes image;

    void start(const std::vector<int>& block, const std::vector<int>& rowLengths) {
        headless = &startOnTestImage(folder, ti::kDragonWarrior);
        image = writeImageWithOverworld(folder, ti::kDragonWarrior, block);
        writeRowLengthFile(folder, rowLengths);
        state.currentMap = 5;
    }
    void keys(const std::vector<std::string>& list) {
        for (const std::string& k : list) headless->key(k);
    }
    void expect(std::function<void()> step) { headless->check(std::move(step)); }
    void runEditor() {
        clearScreen();
        state.mapKind = Overworld;
        editOverworldRuns();
        EXPECT_TRUE(headless->scriptDone());
    }
    ti::Bytes imageOnDisk() const { return *ti::readFile(folder / kTestImageName); }
    static std::vector<int> blockOf(const ti::Bytes& bytes) {
        std::vector<int> block;
        for (int i = 0; i < kOverworldBlockSize; ++i) block.push_back(bytes[overworldOffset(ti::kDragonWarrior, i)]);
        return block;
    }
    static std::vector<int> blockInMemory() {
        return {state.overworldData.bytes().begin(), state.overworldData.bytes().end()};
    }
};

// Random grids stored in their canonical code, each row owning 0 to 2 spare bytes of random
// value: the tile editor shows the grid, its save takes every row and writes the same bytes
// back, and the run editor's Y writes an image equal to the one it read.
TEST_F(OverworldProperties, GridWhoseRowsFitComesBackThroughTheEditorsUnchanged) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<Row> grid;
        std::vector<FixtureRow> rows;
        int total = 0;
        for (int y = 0; y < 120; ++y) {
            Row row = randomRow(rng, pick(rng, 0, 7) == 0 ? 2 : 30);
            std::vector<int> code = codeOf(row);
            int spare = pick(rng, 0, 2);
            // Room for the rows still to come, each at most eight bytes as one terrain.
            if (total + static_cast<int>(code.size()) + spare + (119 - y) * 8 > kOverworldBlockSize) {
                row = Row(120, pick(rng, 0, 15));
                code = codeOf(row);
                spare = 0;
            }
            total += static_cast<int>(code.size()) + spare;
            grid.push_back(row);
            rows.push_back({code, spare, pick(rng, 0, 255)});
        }
        const OverworldFixture fixture = layRows(rows);
        start(fixture.block, fixture.rowLengths);
        headless->key("E");
        expect([&] {
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x) ASSERT_EQ(state.mapTiles(x, y), grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) << x << "," << y;
        });
        headless->key("S");
        expect([&] {
            EXPECT_TRUE(panelRowShows(6, "+- Change Length")) << "the save was taken";
            EXPECT_EQ(blockInMemory(), blockOf(image));
        });
        headless->key(kEsc);
        answerQuestion(*headless, "Y");
        runEditor();
        EXPECT_EQ(imageOnDisk(), image);
        EXPECT_TRUE(reportedErrors().empty());
    }
}

// Any budgets (none, small, large, windows that reach past the block's end) and any row: the
// row's first min(needed, budget) canonical bytes land at its start and no other byte changes.
TEST_F(OverworldProperties, EncoderNeverWritesOutsideItsRowsWindow) {
    resetEditor();
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        state.overworldRowStart(0) = 0;
        for (int r = 1; r <= 120; ++r) {
            const int kind = pick(rng, 0, 9);
            const int budget = kind == 0 ? 0 : kind == 1 ? pick(rng, 60, 255) : pick(rng, 1, 14);
            state.overworldRowStart(r) = state.overworldRowStart(r - 1) + budget;
        }
        for (int i = 0; i < kOverworldBlockSize; ++i) state.overworldData.bytes()[static_cast<std::size_t>(i)] = static_cast<unsigned char>(pick(rng, 0, 255));
        for (int y = 0; y < 120; ++y) {
            const Row row = randomRow(rng, pick(rng, 0, 3) == 0 ? 2 : 40);
            for (int x = 0; x < 120; ++x) state.mapTiles(x, y) = row[static_cast<std::size_t>(x)];
            const std::vector<int> before = blockInMemory();
            encodeOverworldRow(y);

            std::vector<int> expected = before;
            const std::vector<int> code = codeOf(row);
            const int start = state.overworldRowStart(y), budget = state.overworldRowStart(y + 1) - start;
            for (int k = 0; k < std::min(budget, static_cast<int>(code.size())); ++k)
                if (start + k < kOverworldBlockSize) expected[static_cast<std::size_t>(start + k)] = code[static_cast<std::size_t>(k)];
            ASSERT_EQ(blockInMemory(), expected) << "row " << y << ", budget " << budget << ", needs " << code.size();
        }
        EXPECT_TRUE(reportedErrors().empty());
    }
}

// --- Key sequences ---------------------------------------------------------------------------

std::vector<std::string> tileEditorKeys(std::mt19937& rng) {
    const std::string alphabet[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, "+", "-", "=", kEnter, " ", kTab, "x"};
    std::vector<std::string> keys = {"E"};
    for (int n = pick(rng, 3, 25); n > 0; --n) keys.push_back(alphabet[pick(rng, 0, 10)]);
    keys.push_back(kEsc);
    return keys;
}

// A run editor session: moves (with long runs east, to take the cursor past the map's edge),
// byte changes, swaps, the places, saves and visits to the tile editor.
std::vector<std::string> runEditorKeys(std::mt19937& rng) {
    // First to the far east end of row 118, then down to the last row.
    std::vector<std::string> keys = {kKeyUp, kKeyUp};
    keys.insert(keys.end(), 255, kKeyRight);
    keys.push_back(kKeyDown);
    for (int n = pick(rng, 30, 70); n > 0; --n) {
        const int k = pick(rng, 0, 19);
        if (k <= 3) keys.push_back(kKeyDown);
        else if (k <= 5) keys.push_back(kKeyUp);
        else if (k == 6) keys.push_back(kKeyLeft);
        else if (k <= 8) keys.insert(keys.end(), static_cast<std::size_t>(pick(rng, 1, 60)), kKeyRight);
        else if (k == 9) keys.push_back("+");
        else if (k == 10) keys.push_back("-");
        else if (k == 11) keys.push_back("[");
        else if (k == 12) keys.push_back("]");
        else if (k <= 14) keys.push_back("B");
        else if (k == 15) keys.insert(keys.end(), {"P", "x"});
        else if (k == 16) keys.push_back("S");
        else if (k == 17) {
            const std::vector<std::string> tile = tileEditorKeys(rng);
            keys.insert(keys.end(), tile.begin(), tile.end());
        } else keys.push_back(k == 18 ? "Q" : "=");
    }
    return keys;
}

// 120 budgets of at least one byte adding up to at most `limit`: a few of them large, or
// rows 117 and 118 of 255 bytes, a short last row and `limit` bytes in all, so that the cursor
// can stand far east of what the last row and the block's remaining bytes hold.
std::vector<int> acceptedBudgets(std::mt19937& rng, int limit, bool largeLastRows) {
    std::vector<int> budgets;
    for (int r = 0; r < 120; ++r) budgets.push_back(pick(rng, 0, 11) == 0 && !largeLastRows ? pick(rng, 40, 255) : pick(rng, 1, 16));
    if (largeLastRows) {
        budgets[117] = budgets[118] = 255;
        budgets[119] = pick(rng, 1, 8);
        for (int total = std::accumulate(budgets.begin(), budgets.end(), 0); total < limit; ++total) ++budgets[static_cast<std::size_t>(pick(rng, 0, 116))];
    }
    for (;;) {
        int total = 0;
        for (int b : budgets) total += b;
        if (total <= limit) break;
        auto largest = std::max_element(budgets.begin(), budgets.end());
        *largest = std::max(1, *largest - (total - limit));
    }
    return budgets;
}

// Accepted files whose rows end at least 120 bytes before the block does, so that even a row
// of one-tile runs is read from bytes of the block; random bytes in the block.
TEST_F(OverworldProperties, NoKeySequenceReadsOrWritesOutsideTheBlock) {
    // A read refused as an error report would take the keys meant for the editor: the run
    // goes in a child, so that it fails instead of waiting for ever.
    expectCompletesWithin(120, [&] {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::vector<int> budgets = acceptedBudgets(rng, kOverworldBlockSize - 120, seed % 2 == 1);
        std::vector<int> block;
        for (int i = 0; i < kOverworldBlockSize; ++i) block.push_back(pick(rng, 0, 255));
        start(block, budgets);
        keys(runEditorKeys(rng));
        headless->key(kEsc);
        answerQuestion(*headless, "Y");
        runEditor();
        EXPECT_TRUE(reportedErrors().empty());
        const ti::Bytes after = imageOnDisk();
        ASSERT_EQ(after.size(), image.size());
        const std::size_t first = overworldOffset(ti::kDragonWarrior, 0), end = first + kOverworldBlockSize;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (i < first || i >= end) {
                ASSERT_EQ(after[i], image[i]) << "offset " << i << " lies outside the block";
            }
        EXPECT_EQ(blockOf(after), blockInMemory());
    }
    });
}

// A row-length file the editors must refuse, and the first row it cannot give bytes of its own
// inside the block, built into the file rather than worked out from it.
struct RefusedFile {
    std::vector<int> bytes;
    int faultyRow;
};

RefusedFile refusedFile(std::mt19937& rng) {
    RefusedFile f;
    switch (pick(rng, 0, 2)) {
    case 0:  // short: budgets of at most 19 stay inside the block, so the first row missing is at fault
        f.faultyRow = pick(rng, 1, 119);
        for (int n = 0; n < f.faultyRow; ++n) f.bytes.push_back(pick(rng, 1, 19));
        break;
    case 1:  // a row with no bytes
        for (int r = 0; r < 120; ++r) f.bytes.push_back(pick(rng, 1, 19));
        f.faultyRow = pick(rng, 0, 119);
        f.bytes[static_cast<std::size_t>(f.faultyRow)] = 0;
        break;
    default: {  // the rows before the faulty one fill the block's 2320 bytes to the last; it takes more
        f.faultyRow = pick(rng, 10, 119);
        const int share = 2320 / f.faultyRow;
        f.bytes.assign(static_cast<std::size_t>(f.faultyRow), share);
        f.bytes[0] += 2320 - share * f.faultyRow;
        // Bytes moved between neighbours keep the total; every budget stays a byte of 1 or more.
        for (std::size_t r = 1; r + 1 < f.bytes.size(); r += 2) {
            const int moved = pick(rng, 0, std::min(share - 1, 255 - share));
            f.bytes[r] += moved;
            f.bytes[r + 1] -= moved;
        }
        for (int r = f.faultyRow; r < 120; ++r) f.bytes.push_back(pick(rng, 1, 40));
    }
    }
    return f;
}

TEST_F(OverworldProperties, RefusedRowLengthFilesNeverOpenTheOverworld) {
    expectCompletesWithin(60, [&] {
        for (unsigned seed = 1; seed <= 16; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            const RefusedFile refused = refusedFile(rng);
            const std::vector<int>& file = refused.bytes;
            const int faultyRow = refused.faultyRow;
            headless = &startOnTestImage(folder, ti::kDragonWarrior);
            image = ti::buildImage(ti::kDragonWarrior);
            writeRowLengthFile(folder, file);
            state.currentMap = 5;
            const std::string anyKey[] = {kKeyDown, kKeyUp, kKeyRight, "x", kEnter, kEsc, "E", "B"};
            headless->key(seed % 2 ? "O" : kKeyPageUp);
            expect([&] {
                EXPECT_TRUE(reportedErrors().empty());
                const std::vector<int> rows = rowsHolding("offset.dw");
                ASSERT_EQ(rows.size(), 1u) << screenDump();
                const std::string message = screenRowText(rows[0]) + " " + screenRowText(rows[0] + 1);
                EXPECT_TRUE(std::regex_search(message, std::regex("(^|[^0-9])" + std::to_string(faultyRow) + "([^0-9]|$)")))
                    << "names row " << faultyRow << ": " << message;
            });
            headless->key(anyKey[pick(rng, 0, 7)]);
            expect([] {
                EXPECT_EQ(state.currentMap, 5);
                EXPECT_TRUE(panelRowShows(1, "Throne Room"));
            });
            headless->key(kEsc);
            mapEditorLoop();
            EXPECT_TRUE(headless->scriptDone());
            EXPECT_TRUE(reportedErrors().empty());
            EXPECT_EQ(imageOnDisk(), image);
        }
    });
}

}  // namespace
}  // namespace mapedit
