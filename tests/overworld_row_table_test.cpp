// The row-length file's check (a file that cannot describe the block is refused with one
// message naming the first row at fault, the row table left alone) and where the run
// cursor's box may stand east of the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/working_folder.h"

namespace mapedit {
namespace {

std::vector<int> bytesOf(int count, int value) { return std::vector<int>(static_cast<std::size_t>(count), value); }
std::vector<int> with(std::vector<int> bytes, int at, int value) {
    bytes[static_cast<std::size_t>(at)] = value;
    return bytes;
}

class RowTableCheck : public ::testing::Test {
protected:
    void SetUp() override { resetEditor(); }
    void writeRowFile(const std::vector<int>& bytes) {
        std::string text;
        for (int b : bytes) text.push_back(static_cast<char>(b));
        folder_.write("offset.dw", text);
    }
    testsupport::WorkingFolder folder_;
};

TEST_F(RowTableCheck, RefusesAFileThatCannotDescribeTheBlockNamingTheFirstRowAtFault) {
    const std::string file = "The file, `offset.dw', ";
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::string message;
    };
    const Case cases[] = {
        {"100 bytes", bytesOf(100, 19), file + "holds 100 bytes, not 120: row 100 has no length."},
        {"one byte", bytesOf(1, 19), file + "holds 1 byte, not 120: row 1 has no length."},
        {"row 17 of budget 0", with(bytesOf(120, 19), 17, 0), file + "gives row 17 no bytes (its byte 18 is 0)."},
        {"row 0 of budget 0", with(bytesOf(120, 19), 0, 0), file + "gives row 0 no bytes (its byte 1 is 0)."},
        // 9 rows of 255 are 2295 bytes; the tenth passes 2320.
        {"bytes of 0xFF", bytesOf(120, 255), file + "puts row 9 past the 2320 bytes of the overworld."},
        {"one byte too many", with(bytesOf(120, 19), 119, 60), file + "puts row 119 past the 2320 bytes of the overworld."},
        {"a short file whose zero row comes first", with(bytesOf(100, 19), 40, 0), file + "gives row 40 no bytes (its byte 41 is 0)."},
        {"a zero row after the block is passed", with(bytesOf(120, 255), 50, 0), file + "puts row 9 past the 2320 bytes of the overworld."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int r = 0; r <= 120; ++r) state.overworldRowStart(r) = r * 3;
        writeRowFile(c.bytes);
        EXPECT_EQ(loadCheckedRowTable(), c.message);
        EXPECT_LE(c.message.size(), 80u) << "one screen row";
        EXPECT_EQ(state.overworldRowStart(50), 150) << "the row table is left as it was";
        EXPECT_EQ(state.overworldRowStart(120), 360);
    }
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(RowTableCheck, AcceptsEveryFileThatDescribesTheBlock) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        int lastStart, total;
    };
    std::vector<int> exact = bytesOf(120, 19);
    exact[119] = 2320 - 119 * 19;  // 59: the rows fill the block to its last byte
    std::vector<int> longer = bytesOf(130, 0);
    for (int r = 0; r < 120; ++r) longer[static_cast<std::size_t>(r)] = 1;
    const Case cases[] = {
        {"rows filling the block", exact, 119 * 19, 2320},
        {"every row one byte; bytes after the 120th ignored", longer, 119, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRowFile(c.bytes);
        EXPECT_EQ(loadCheckedRowTable(), "");
        EXPECT_EQ(state.overworldRowStart(119), c.lastStart);
        EXPECT_EQ(state.overworldRowStart(120), c.total);
    }
}

TEST_F(RowTableCheck, MissingOrEmptyFileGivesTheRequiredFileMessage) {
    EXPECT_EQ(loadCheckedRowTable(), kRowLengthFileMissing);
    writeRowFile({});
    EXPECT_EQ(loadCheckedRowTable(), kRowLengthFileMissing);
}

// The run cursor's box over runs at and past the east edge: the map ends at pixel 479, the
// panel's separator stands at 483.
TEST(RunCursorBox, NeverCrossesIntoThePanel) {
    resetEditor();
    selectScreenMode(ScreenMode::Graphics);
    // Row 0: eight runs of 16 (the last one passes the edge at 120), then runs past it.
    for (int r = 0; r <= 120; ++r) state.overworldRowStart(r) = r == 0 ? 0 : 12 + (r - 1) * 8;
    for (int i = 0; i < 7; ++i) state.overworldData.set(i, 0x1F);
    state.overworldData.set(7, 0x2F);
    for (int i = 8; i < 12; ++i) state.overworldData.set(i, 0x3F);
    struct Case {
        const char* what;
        int index, column;
        int x1, x2;  // where the box's top edge should lie
    };
    const Case cases[] = {
        {"a run inside the map", 1, 16, 64, 127},
        {"a run across the edge: cut there, open on the east", 7, 112, 448, 479},
        {"a run that starts past the edge", 8, 128, 481, 482},
        {"a run far east", 11, 176, 481, 482},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawLine(0, 0, 639, 479, 0, LineStyle::FilledBox);
        drawLine(483, 0, 483, 479, 10);
        state.runCursorRow = 0;
        state.runCursorIndex = c.index;
        updateRunCursorColumn();
        ASSERT_EQ(state.runCursorColumn, c.column);
        drawRunCursor();
        EXPECT_EQ(countPixels(11, 483, 0, 639, 479), 0) << "nothing of the box on or past the separator";
        EXPECT_EQ(countPixels(10, 483, 0, 483, 479), 480) << "the separator is whole";
        EXPECT_EQ(countPixels(11, c.x1, 0, c.x2, 0), c.x2 - c.x1 + 1) << "the box's top edge";
        EXPECT_EQ(countPixels(11, 480, 0, 480, 479), 0) << "the column right of the map is clear";
    }
    // The gutter mark of a cursor past the east edge goes when the cursor comes back.
    state.runCursorIndex = 1;
    updateRunCursorColumn();
    drawRunCursor();
    EXPECT_EQ(countPixels(11, 480, 0, 482, 479), 0);
}

}  // namespace
}  // namespace mapedit
