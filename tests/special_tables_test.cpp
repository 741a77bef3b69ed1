// The chest and warp tables: where each release keeps them, how their bytes reach the
// arrays and go back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "specials/tables.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

// 0-based file offsets of the three blocks, written out here rather than taken from the code.
struct Release {
    const char* name;
    RomVersion version;
    long chests, downEnds, upEnds;
};
const Release kReleases[] = {
    {"Dragon Warrior", DragonWarrior, 0x5DDD, 0xF3D8, 0xF471},
    {"Dragon Quest", DragonQuest, 0xF09E, 0xF11A, 0xF1B3},
};

// Our test image of that release: its own tables in their blocks, a filler that differs from
// byte to byte everywhere else.
std::string testImage(RomVersion version, std::size_t length = testimage::kImageSize) {
    const testimage::Bytes bytes = testimage::buildImage({.version = version, .length = length});
    return {bytes.begin(), bytes.end()};
}

// Reads through unsigned char so a stored 0xFF compares as 255, the range the tables hold, rather
// than as -1 where char is signed.
int byteOf(const std::string& image, long offset) {
    return static_cast<unsigned char>(image[static_cast<std::size_t>(offset)]);
}

class SpecialTables : public ::testing::Test {
protected:
    // Each test starts from a reset editor; the looping tests also reset inside the loop, because
    // one fixture runs both releases in turn.
    void SetUp() override { resetEditor(); }

    // The release's version goes into the shared state as well as the file name, since the tests
    // expect load and save to pick the block offsets from that version.
    void useImage(const Release& release, const std::string& bytes) {
        folder_.write("GAME.NES", bytes);
        state.romFileName = folder_ / "GAME.NES";
        state.romVersion = release.version;
    }
    // Reads the whole file back so every test can compare all bytes, not only the table blocks.
    std::string image() const { return folder_.read("GAME.NES"); }

private:
    testsupport::TempFolder folder_;
};

TEST_F(SpecialTables, LoadTakesEveryRecordFromItsReleasesBlocks) {
    for (const Release& r : kReleases) {
        SCOPED_TRACE(r.name);
        resetEditor();
        std::string bytes = testImage(r.version);
        // Writing 0xFF checks that the top byte value arrives as 255 and not as a negative number;
        // chest 0's contents is its field 3, at chests + 3.
        bytes[static_cast<std::size_t>(r.chests + 3)] = '\xFF';  // chest 0's contents
        useImage(r, bytes);

        loadSpecialTables();

        EXPECT_EQ(state.chestTable(0, 3), 255);
        // 31 chests of 4 fields each, field f of chest i at chests + 4*i + f; chest 2's field 1,
        // say, is at chests + 9.
        for (int i = 0; i <= 30; ++i)
            for (int f = 0; f <= 3; ++f)
                ASSERT_EQ(state.chestTable(i, f), byteOf(bytes, r.chests + 4 * i + f)) << "chest " << i << " byte " << f;
        // 51 links with one 3-byte record per end in each block; link 10's field 2 is at downEnds
        // + 32 and at upEnds + 32.
        for (int k = 0; k <= 50; ++k)
            for (int f = 0; f <= 2; ++f) {
                ASSERT_EQ(state.warpTable(DownEnd, k, f), byteOf(bytes, r.downEnds + 3 * k + f)) << "link " << k;
                ASSERT_EQ(state.warpTable(UpEnd, k, f), byteOf(bytes, r.upEnds + 3 * k + f)) << "link " << k;
            }
        EXPECT_EQ(image(), bytes) << "loading writes nothing";
        // A clean load reports no error codes at all.
        EXPECT_TRUE(reportedErrors().empty());
    }
}

TEST_F(SpecialTables, SaveWritesTheTablesBackAtTheSamePlacesAndNothingElse) {
    for (const Release& r : kReleases) {
        SCOPED_TRACE(r.name);
        resetEditor();
        const std::string original = testImage(r.version);
        useImage(r, original);
        loadSpecialTables();

        // A save straight after a load is a round trip and must rebuild the file byte for byte.
        saveSpecialTables();
        EXPECT_EQ(image(), original) << "unchanged tables write back the bytes they were read from";

        // Edits touch the first and last fields of the blocks: chest 30's field 3 is chests + 123,
        // the chest block's last byte, and link 50's up-end field 2 is upEnds + 152.
        state.chestTable(0, 0) = 7;
        state.chestTable(30, 3) = 255;
        state.warpTable(DownEnd, 0, 1) = 0;
        state.warpTable(UpEnd, 50, 2) = 119;
        saveSpecialTables();

        std::string expected = original;
        expected[static_cast<std::size_t>(r.chests)] = 7;
        expected[static_cast<std::size_t>(r.chests + 4 * 30 + 3)] = '\xFF';
        expected[static_cast<std::size_t>(r.downEnds + 1)] = 0;
        expected[static_cast<std::size_t>(r.upEnds + 3 * 50 + 2)] = 119;
        EXPECT_EQ(image(), expected);
        EXPECT_TRUE(reportedErrors().empty());
    }
}

TEST_F(SpecialTables, ValueThatIsNotAByteIsRefusedAndLeavesTheImagesByte) {
    const Release& dw = kReleases[0];
    const std::string original = testImage(DragonWarrior);
    useImage(dw, original);
    loadSpecialTables();
    // 256 and -1 lie just outside 0..255; chest 6's valid 3 checks that the refusals do not stop
    // the rest of the save.
    state.chestTable(5, 1) = 256;
    state.warpTable(UpEnd, 7, 0) = -1;
    state.chestTable(6, 1) = 3;

    saveSpecialTables();

    // One entry per refused value, and both refusals report the same code 5.
    EXPECT_EQ(reportedErrors(), (std::vector<int>{5, 5}));
    std::string expected = original;
    expected[static_cast<std::size_t>(dw.chests + 4 * 6 + 1)] = 3;
    EXPECT_EQ(image(), expected) << "neither clamped nor taken modulo 256; the rest is saved";
}

}  // namespace
}  // namespace mapedit
