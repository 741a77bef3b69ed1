// The window's picture of the page, without a window: where it goes and what it holds.
#include <gtest/gtest.h>

#include "platform/window/page_renderer.h"

namespace mapedit {
namespace {

struct FitCase {
    const char* what;
    int windowWidth, windowHeight, pictureHeight;
    Viewport expected;
};

TEST(FitPicture, KeepsTheAspectAndCentres) {
    const FitCase cases[] = {
        {"graphics screen, exact", 640, 480, 480, {0, 0, 640, 480}},
        {"text screen letterboxed", 640, 480, 400, {0, 40, 640, 400}},
        {"doubled", 1280, 960, 480, {0, 0, 1280, 960}},
        {"wide window: bars left and right", 800, 480, 480, {80, 0, 640, 480}},
        {"tall window: bars above and below", 640, 600, 480, {0, 60, 640, 480}},
        {"odd size never overflows", 641, 481, 480, {0, 0, 641, 480}},
        {"shrunk", 320, 240, 480, {0, 0, 320, 240}},
        {"minimised", 0, 0, 480, {}},
        {"nonsense size", -5, 100, 480, {}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(fitPicture(c.windowWidth, c.windowHeight, kPageWidth, c.pictureHeight), c.expected) << c.what;
}

PageImage twoColourImage() {
    PageImage image;
    image.palette.fill(Rgb{0, 0, 0});
    image.palette[0] = {1, 2, 3};
    image.palette[3] = {30, 30, 30};
    image.palette[12] = {120, 0, 0};
    image.palette[15] = {250, 250, 250};
    image.pixels.fill(3);
    return image;
}

Rgb shown(const std::vector<Rgb>& picture, int x, int y) { return picture[static_cast<std::size_t>(y * kPageWidth + x)]; }

TEST(PageImageToRgb, LooksUpThePaletteOverTheScreensHeight) {
    PageImage image = twoColourImage();
    image.pixels[5 * kPageWidth + 7] = 15;
    image.pixels[399 * kPageWidth + 639] = 0;
    image.height = 400;
    std::vector<Rgb> picture;
    pageImageToRgb(image, picture);
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kPageWidth * 400));
    EXPECT_EQ(shown(picture, 7, 5), (Rgb{250, 250, 250}));
    EXPECT_EQ(shown(picture, 639, 399), (Rgb{1, 2, 3}));
    EXPECT_EQ(shown(picture, 8, 5), (Rgb{30, 30, 30}));
}

struct CursorCase {
    const char* what;
    int row, column, firstScanLine, lastScanLine;
    int invertedFrom, invertedTo;  // page rows whose cell pixels show colour 3 ^ 15 = 12; none when From > To
    bool shown = true;
};

TEST(PageImageToRgb, InvertsTheCursorsScanLinesOnly) {
    const CursorCase cases[] = {
        {"underline", 2, 3, 14, 16, 30, 31},
        {"block", 1, 1, 0, 15, 0, 15},
        {"scan lines past the cell stop at its bottom", 30, 80, 10, 31, 474, 479},
        {"first after last: nothing", 2, 3, 9, 4, 1, 0},
        {"below the text screen: nothing", 26, 1, 0, 15, 1, 0},
        {"right of the screen: nothing", 1, 81, 0, 15, 1, 0},
        {"hidden: nothing", 1, 1, 0, 15, 1, 0, false},
    };
    for (const CursorCase& c : cases) {
        PageImage image = twoColourImage();
        image.height = c.row == 26 ? 400 : 480;
        image.cursorShown = c.shown;
        image.cursorRow = c.row;
        image.cursorColumn = c.column;
        image.firstScanLine = c.firstScanLine;
        image.lastScanLine = c.lastScanLine;
        std::vector<Rgb> picture;
        pageImageToRgb(image, picture);
        const int left = (std::min(c.column, 80) - 1) * kCellWidth;
        const int rows = static_cast<int>(picture.size()) / kPageWidth;
        int inverted = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < kPageWidth; ++x) {
                const bool inCursor = y >= c.invertedFrom && y <= c.invertedTo && x >= left && x < left + kCellWidth;
                const Rgb expected = inCursor ? Rgb{120, 0, 0} : Rgb{30, 30, 30};
                if (shown(picture, x, y) != expected) {
                    ADD_FAILURE() << c.what << ": pixel " << x << "," << y;
                    y = rows;
                    break;
                }
                inverted += inCursor;
            }
        EXPECT_EQ(inverted, c.invertedFrom <= c.invertedTo ? (c.invertedTo - c.invertedFrom + 1) * kCellWidth : 0) << c.what;
    }
}

}  // namespace
}  // namespace mapedit
