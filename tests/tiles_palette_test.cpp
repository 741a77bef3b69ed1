// Loading the tile pictures into tileImages and setting the editor's palette entries.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/page.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "shell/tiles.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/working_folder.h"

namespace mapedit {
namespace {

using testsupport::trimmedRow;
using testsupport::WorkingFolder;

// A memory-image file: marker, segment, offset, length word, then `data`.
std::string memoryImage(int marker, int length, const std::string& data) {
    std::string bytes{static_cast<char>(marker), '\x12', '\x34', '\x56', '\x78'};
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(length >> 8);
    return bytes + data;
}

class TilePictures : public ::testing::Test {
protected:
    void SetUp() override { resetEditor(); }
    WorkingFolder folder;
};

TEST_F(TilePictures, OurFileFillsEveryPictureSlotFromElementOne) {
    folder.addTilePictures();
    loadTileImages();

    EXPECT_TRUE(reportedErrors().empty());
    EXPECT_EQ(state.tileImages(0), 0) << "element 0 is not part of any picture";
    for (int picture = 0; picture <= 18; ++picture) {
        SCOPED_TRACE("picture " + std::to_string(picture));
        EXPECT_EQ(state.tileImages(pictureElement(picture)), 16);
        EXPECT_EQ(state.tileImages(pictureElement(picture) + 1), 16);
    }
    for (int terrain = 0; terrain <= 15; ++terrain) {
        SCOPED_TRACE("terrain " + std::to_string(terrain));
        EXPECT_EQ(state.tileImages(terrainElement(terrain)), 4);
        EXPECT_EQ(state.tileImages(terrainElement(terrain) + 1), 4);
    }
}

TEST_F(TilePictures, DataIsLaidLowByteFirstFromElementOne) {
    folder.write("dw1tiles.dw", memoryImage(0xFD, 5, std::string("\x10\x00\x20\x81\x7F", 5)));
    loadTileImages();

    EXPECT_TRUE(reportedErrors().empty());
    EXPECT_EQ(state.tileImages(0), 0);
    EXPECT_EQ(state.tileImages(1), 0x0010);
    EXPECT_EQ(static_cast<std::uint16_t>(state.tileImages(2)), 0x8120);
    EXPECT_EQ(state.tileImages(3), 0x007F);
    EXPECT_EQ(state.tileImages(4), 0) << "elements past the data keep their values";
}

// The line above the error report names the file, so the user knows which file to mend.
TEST_F(TilePictures, FaultyFilesAreReportedNamingTheFileAndLoadNothing) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int error;
        const char* detail;
    };
    const char* const kBadHeader = "The file dw1tiles.dw is damaged: its header is not valid.";
    const std::vector<Case> cases = {
        {"missing file", false, "", 53, "The file dw1tiles.dw was not found."},
        {"empty file", true, "", 54, kBadHeader},
        {"wrong marker", true, memoryImage(0xFE, 4, std::string("\x10\x00\x10\x00", 4)), 54, kBadHeader},
        {"fewer data bytes than the length says", true, memoryImage(0xFD, 200, std::string(199, '\x05')), 54,
         "The file dw1tiles.dw is damaged: it is shorter than its header says."},
        {"header cut short", true, std::string("\xFD\x00\x00\x00", 4), 54, kBadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend& headless = resetEditor();
        selectScreenMode(ScreenMode::Graphics);  // as start-up loads the pictures
        std::filesystem::remove(folder / "dw1tiles.dw");
        if (c.present) folder.write("dw1tiles.dw", c.bytes);
        std::string detail, report;
        headless.check([&] {
            detail = trimmedRow(29);
            report = trimmedRow(30);
        }).key("Y");

        loadTileImages();

        EXPECT_EQ(reportedErrors(), std::vector<int>{c.error});
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(report.rfind("Error " + std::to_string(c.error) + ": ", 0), 0u) << report;
        for (int element : {1, 2, 100}) EXPECT_EQ(state.tileImages(element), 0);
    }
}

TEST_F(TilePictures, LengthBeyondTheArrayLoadsWhatFitsAndNoMore) {
    // 3000 bytes claimed and present: elements 1..1470 take the first 2940 of them.
    std::string data;
    for (int k = 0; k < 3000; ++k) data += static_cast<char>(k % 251);
    folder.write("dw1tiles.dw", memoryImage(0xFD, 3000, data));

    loadTileImages();

    EXPECT_TRUE(reportedErrors().empty());
    EXPECT_EQ(state.tileImages(0), 0);
    EXPECT_EQ(state.tileImages(1), (1 << 8) | 0);
    const int last = 2938;  // data byte of the low half of element 1470
    EXPECT_EQ(static_cast<std::uint16_t>(state.tileImages(1470)), ((last + 1) % 251) << 8 | last % 251);
}

// Where each picture the editor draws starts in tileImages, and its size: the 19 map-cell
// pictures, then the 16 overworld terrains.
std::vector<std::pair<int, int>> everyPicture() {
    std::vector<std::pair<int, int>> all;
    for (int n = 0; n <= 18; ++n) all.emplace_back(67 * n + 1, 16);
    for (int t = 0; t <= 15; ++t) all.emplace_back(1300 + 10 * t, 4);
    return all;
}

// The pixels a cell shows for the picture at `element`, drawn over a backdrop no picture
// uses, so a picture left undrawn shows.
std::vector<std::uint8_t> drawnPicture(int element, int size) {
    drawLine(0, 0, 15, 15, 13, LineStyle::FilledBox);
    drawTilePicture(element, size, 0, 0);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) pixels.push_back(pixelAt(x, y));
    return pixels;
}

// A picture file whose data stops early is damaged: it is reported once, and a picture it
// stops inside draws as a black cell. The elements it does not reach keep their values, so
// on a reload (D, the return from the emulator) the pictures loaded before stay.
TEST_F(TilePictures, AFileCutShortKeepsWhatItDoesNotReachAndBlanksThePictureItStopsIn) {
    folder.addTilePictures();
    const std::string whole = folder.read("dw1tiles.dw");
    selectScreenMode(ScreenMode::Graphics);
    loadCheckedTileImages();
    ASSERT_TRUE(reportedErrors().empty());
    const std::vector<std::uint8_t> black16(256, 0), black4(16, 0);
    std::vector<std::vector<std::uint8_t>> wholeDrawn;
    for (auto [element, size] : everyPicture()) {
        wholeDrawn.push_back(drawnPicture(element, size));
        ASSERT_NE(wholeDrawn.back(), size == 16 ? black16 : black4) << "our picture at " << element << " is all black";
    }

    constexpr int kPicture11 = 2 * 737;  // the data byte of picture 11's width, which lands in element 738
    struct Case {
        const char* what;
        bool reload;              // the whole file was loaded before
        int kept;                 // data bytes the file holds
        const char* detail;       // nothing: no report
        std::vector<int> blanks;  // those of everyPicture() that draw as black cells: 34 is terrain 15
    };
    std::vector<int> fromPicture11;  // pictures 11 to 18 and every terrain
    for (int i = 11; i < 35; ++i) fromPicture11.push_back(i);
    const std::vector<Case> cases = {
        {"data ending at the last picture's last byte", false, 2918, nullptr, {}},
        {"one byte short of it", false, 2917, "1 of 35", {34}},
        {"cut inside picture 11", false, kPicture11 + 10, "24 of 35", fromPicture11},
        {"cut inside picture 11, on a reload", true, kPicture11 + 10, "1 of 35", {11}},
        {"cut after the low byte of picture 11's width, on a reload", true, kPicture11 + 1, "1 of 35", {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend& headless = resetEditor();
        selectScreenMode(ScreenMode::Graphics);
        if (c.reload) {
            folder.write("dw1tiles.dw", whole);
            loadCheckedTileImages();
        }
        const std::vector<std::int16_t> before(state.tileImages.from(0).begin(), state.tileImages.from(0).end());
        std::string cut = whole.substr(0, 7 + static_cast<std::size_t>(c.kept));
        cut[5] = static_cast<char>(c.kept & 0xFF);
        cut[6] = static_cast<char>(c.kept >> 8);
        folder.write("dw1tiles.dw", cut);
        std::string detail;
        if (c.detail) headless.check([&] { detail = trimmedRow(29); }).key("Y");

        loadCheckedTileImages();

        if (c.detail) {
            EXPECT_EQ(reportedErrors(), std::vector<int>{5});
            EXPECT_EQ(detail, "The tile pictures in dw1tiles.dw are damaged: " + std::string(c.detail) + " show as blank cells.");
        } else {
            EXPECT_TRUE(reportedErrors().empty());
        }
        // Data byte k lands in element 1 + k / 2.
        int changed = 0;
        for (int e = 1 + (c.kept + 1) / 2; e <= 1470; ++e) changed += state.tileImages(e) != before[static_cast<std::size_t>(e)];
        EXPECT_EQ(changed, 0) << "elements past the data";
        EXPECT_EQ(state.tileImages(0), before[0]);

        for (int i = 0; i < 35; ++i) {
            SCOPED_TRACE("picture " + std::to_string(i));
            auto [element, size] = everyPicture()[static_cast<std::size_t>(i)];
            const std::vector<std::uint8_t>& black = size == 16 ? black16 : black4;
            const bool blank = std::find(c.blanks.begin(), c.blanks.end(), i) != c.blanks.end();
            EXPECT_TRUE(drawnPicture(element, size) == (blank ? black : wholeDrawn[static_cast<std::size_t>(i)]))
                << (blank ? "not a black cell" : "not as drawn from the whole file");
        }
    }
}

TEST(EditorPalette, EntriesOneToTenTakeTheEditorColoursTheRestKeepTheirDefaults) {
    resetEditor();
    selectScreenMode(ScreenMode::Graphics);
    setPalette();

    const std::vector<std::pair<int, Rgb>> expected = {
        {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0x00}}, {2, {0xCB, 0x20, 0x00}},  {3, {0x00, 0x82, 0x00}},
        {4, {0xFF, 0x92, 0x34}},  {5, {0xBA, 0xFB, 0x18}}, {6, {0x7D, 0x7D, 0x82}},  {7, {0x00, 0x49, 0xFF}},
        {8, {0xFF, 0xE3, 0xAA}},  {9, {0xBE, 0xBE, 0xCB}}, {10, {0xFF, 0xFF, 0xFF}}, {11, {0x55, 0xFF, 0xFF}},
        {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}}, {14, {0xFF, 0xFF, 0x55}}, {15, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [entry, rgb] : expected) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        EXPECT_EQ(screenPage().palette[static_cast<std::size_t>(entry)], rgb);
    }
    EXPECT_TRUE(reportedErrors().empty());

    // A change of mode brings the defaults back until setPalette runs again: the graphics
    // screen's standard 16 colours, blue to light green for entries 1 to 10.
    selectScreenMode(ScreenMode::Graphics);
    const std::vector<std::pair<int, Rgb>> defaults = {
        {1, {0x00, 0x00, 0xAA}}, {2, {0x00, 0xAA, 0x00}}, {3, {0x00, 0xAA, 0xAA}}, {4, {0xAA, 0x00, 0x00}},
        {5, {0xAA, 0x00, 0xAA}}, {6, {0xAA, 0x55, 0x00}}, {7, {0xAA, 0xAA, 0xAA}}, {8, {0x55, 0x55, 0x55}},
        {9, {0x55, 0x55, 0xFF}}, {10, {0x55, 0xFF, 0x55}},
    };
    for (const auto& [entry, rgb] : defaults) {
        SCOPED_TRACE("default entry " + std::to_string(entry));
        EXPECT_EQ(screenPage().palette[static_cast<std::size_t>(entry)], rgb);
    }
}

}  // namespace
}  // namespace mapedit
