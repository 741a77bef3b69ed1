// The window's picture of the page, without a window: where it goes and what it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/window/page_renderer.h"

namespace mapedit {
namespace {

// One fit case: the window's size, the picture's height and the viewport expected; the picture's
// width is always kPageWidth.
struct FitCase {
    const char* what;
    int windowWidth, windowHeight, pictureHeight;
    Viewport expected;
};

// The offsets centre the picture; for example, a 400-line picture in a 480-line window leaves (480
// - 400) / 2 = 40 lines above. With 641x481, 641 * 480 / 640 = 480.75 rounds down to 480 so the
// picture stays inside, and (481 - 480) / 2 = 0. Zero or negative sizes give the empty viewport.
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

// Every pixel is index 3, so any pixel left unchanged must show (30,30,30).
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

// The picture is row-major with a stride of kPageWidth, whatever the image's height.
Rgb shown(const std::vector<Rgb>& picture, int x, int y) { return picture[static_cast<std::size_t>(y * kPageWidth + x)]; }

TEST(PageImageToRgb, LooksUpThePaletteOverTheScreensHeight) {
    PageImage image = twoColourImage();
    image.pixels[5 * kPageWidth + 7] = 15;
    image.pixels[399 * kPageWidth + 639] = 0;
    // Only the first 400 rows are converted, so (639,399) is the picture's last pixel.
    image.height = 400;
    std::vector<Rgb> picture;
    pageImageToRgb(image, picture);
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kPageWidth * 400));
    EXPECT_EQ(shown(picture, 7, 5), (Rgb{250, 250, 250}));
    EXPECT_EQ(shown(picture, 639, 399), (Rgb{1, 2, 3}));
    // The neighbour of the changed pixel keeps the fill colour, so only the pixel written is
    // looked up differently.
    EXPECT_EQ(shown(picture, 8, 5), (Rgb{30, 30, 30}));
}

struct CursorCase {
    const char* what;
    int row, column, firstScanLine, lastScanLine;
    int invertedFrom, invertedTo;  // page rows of the cursor's cell that show inverted; none when From > To
    int invertedPixels;            // how many pixels of the picture that makes
    bool shown = true;
};

// Every colour index of the page, in a pattern that puts all sixteen into each cell, each
// with a colour of its own: inverting a pixel gives a colour it did not have.
PageImage patternedImage() {
    PageImage image;
    for (int i = 0; i < 16; ++i)
        image.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(100 + i),
                                                      static_cast<std::uint8_t>(255 - 17 * i)};
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) image.pixels[static_cast<std::size_t>(y * kPageWidth + x)] = (x + 3 * y) % 16;
    return image;
}

TEST(PageImageToRgb, InvertsTheCursorsScanLinesOnly) {
    const CursorCase cases[] = {
        {"underline", 2, 3, 14, 16, 30, 31, 16},
        {"block", 1, 1, 0, 15, 0, 15, 128},
        {"scan lines past the cell stop at its bottom", 30, 80, 10, 31, 474, 479, 48},
        {"first after last: nothing", 2, 3, 9, 4, 1, 0, 0},
        {"below the text screen: nothing", 26, 1, 0, 15, 1, 0, 0},
        {"right of the screen: nothing", 1, 81, 0, 15, 1, 0, 0},
        {"hidden: nothing", 1, 1, 0, 15, 1, 0, 0, false},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.what);
        PageImage image = patternedImage();
        image.height = c.row == 26 ? 400 : 480;
        image.cursorShown = c.shown;
        image.cursorRow = c.row;
        image.cursorColumn = c.column;
        image.firstScanLine = c.firstScanLine;
        image.lastScanLine = c.lastScanLine;
        std::vector<Rgb> picture;
        pageImageToRgb(image, picture);
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(kPageWidth * image.height));
        // Column 81 is clamped so that left stays on the page; its inverted range is empty anyway.
        const int left = (std::min(c.column, 80) - 1) * kCellWidth;
        int inverted = 0;
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < kPageWidth; ++x) {
                const int colour = image.pixels[static_cast<std::size_t>(y * kPageWidth + x)];
                const bool inCursor = y >= c.invertedFrom && y <= c.invertedTo && x >= left && x < left + kCellWidth;
                // The opposite index: black for white, blue for yellow.
                const Rgb expected = image.palette[static_cast<std::size_t>(inCursor ? 15 - colour : colour)];
                const Rgb seen = shown(picture, x, y);
                // This counts every pixel that differs from its own colour, whether it was
                // expected to be inverted or not.
                if (seen != image.palette[static_cast<std::size_t>(colour)]) ++inverted;
                // Only the first mismatch is reported, to avoid thousands of failures for a single
                // fault.
                if (seen != expected && wrong++ == 0) ADD_FAILURE() << "first wrong pixel " << x << "," << y;
            }
        EXPECT_EQ(inverted, c.invertedPixels);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace mapedit
