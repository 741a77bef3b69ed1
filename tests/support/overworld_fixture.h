#pragma once
// Overworld scenarios on our test image with an overworld block and a row-length file of the
// test's own making, small enough that every expected byte can be worked out by hand.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit::testsupport {

// (terrain, tiles) west to east; tiles 1..16, one run byte each.
using RunList = std::vector<std::pair<int, int>>;
// The run bytes of a run list: terrain * 16 + tiles - 1.
std::vector<int> runBytes(const RunList& runs);
// A row of one terrain: seven runs of 16 tiles and one of 8, the 120 tiles in eight bytes.
std::vector<int> plainRow(int terrain);
// The same key n times, for a key script.
std::vector<std::string> times(int n, const std::string& key);

// One row as the block holds it: its bytes, then `spare` more bytes of `spareByte` that the
// row owns but its runs do not need. The row's budget is bytes + spare.
struct FixtureRow {
    std::vector<int> bytes;
    int spare = 0;
    int spareByte = 0xA5;
};

// The rows laid back to back from the block's first byte: the bytes they cover and the
// row-length file that describes them.
struct OverworldFixture {
    std::vector<int> block;
    std::vector<int> rowLengths;
    int rowStart(int row) const;  // 0-based block index of the row's first byte
};
OverworldFixture layRows(const std::vector<FixtureRow>& rows);

// 0-based file offset of byte i of the overworld block in an image of `version`.
std::size_t overworldOffset(int version, int i);

// The test image of `version` with `block` over the start of its overworld block (the image's
// own bytes after it), written as TEST.NES in the folder; returns the bytes written.
testimage::Bytes writeImageWithOverworld(const WorkingFolder& folder, int version, const std::vector<int>& block);
// "offset.dw" in the folder, holding exactly these bytes.
void writeRowLengthFile(const WorkingFolder& folder, const std::vector<int>& bytes);

// Empty when panel row `row` shows `text` from column 62 and nothing after it, else what it
// shows. The panels are wiped by a filled box, which leaves the characters of the text grid
// behind: what stands after the text is told by its pixels.
std::string panelRowMismatch(int row, const std::string& text);
inline ::testing::AssertionResult panelRowShows(int row, const std::string& text) {
    const std::string mismatch = panelRowMismatch(row, text);
    if (mismatch.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatch;
}
// The rows of the screen (1-based numbers) whose text holds `part`.
std::vector<int> rowsHolding(const std::string& part);

// Scripts `answer` to one of the editor's Y/N questions. An error report waiting in its place
// would take the key as its own answer, and N there ends the test program with status 0, as
// if every test had passed: the run is stopped with the report on stderr instead.
void answerQuestion(HeadlessBackend& headless, const std::string& answer);

// Runs `scenario` in a child process that is killed after `seconds` of real time, so a loop
// that never asks for a key fails the test instead of hanging it; passes when the child ends
// with every check in it passed (with a status of its own: the program's quit also ends with 0).
// Here in the header because the benchmarks share the helpers' source files but not GoogleTest.
inline constexpr int kChildPassed = 77;
[[noreturn]] inline void runInChild(unsigned seconds, const std::function<void()>& scenario) {
    alarm(seconds);
    scenario();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : kChildPassed);
}
inline void expectCompletesWithin(unsigned seconds, const std::function<void()>& scenario) {
    EXPECT_EXIT(runInChild(seconds, scenario), ::testing::ExitedWithCode(kChildPassed), "");
}

}  // namespace mapedit::testsupport
