#pragma once
// Turns the screen page into what the window shows: a copy taken under the page's lock, its
// colour indexes looked up in its palette, and that picture drawn into the window scaled to
// fit, aspect kept, with sharp (nearest) pixels. Everything here but takePageImage runs on the
// window's thread with its GL context current.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/page.h"

namespace mapedit {

static_assert(sizeof(Rgb) == 3, "the renderer hands Rgb arrays to GL as packed GL_RGB bytes");

// A still copy of the page, so the logic thread holds the lock only for a memcpy.
struct PageImage {
    std::array<std::uint8_t, kPageWidth * kPageHeight> pixels{};
    std::array<Rgb, 16> palette{};
    int height = kPageHeight;  // 400 on the text screen: its 25 rows are all there is to show
    bool cursorShown = false;
    int cursorRow = 1, cursorColumn = 1;
    int firstScanLine = 0, lastScanLine = 0;
};

// Copies the page when its version differs from `seenVersion`, and then moves `seenVersion`
// on; returns whether it copied.
bool takePageImage(ScreenPage& page, std::uint64_t& seenVersion, PageImage& image);

// The picture as shown, top row first, `image.height` rows of kPageWidth pixels. The cursor,
// when shown, inverts the colour indexes of its scan lines (0 the cell's top line), so it
// stays visible on any colour.
void pageImageToRgb(const PageImage& image, std::vector<Rgb>& picture);

// Where a picture of pictureWidth x pictureHeight goes in a window of the given size:
// as large as fits with its aspect kept, centred; x and y from the window's top left.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Viewport&) const = default;
};
Viewport fitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);

class PageRenderer {
public:
    // Needs a current GL context.
    void create();
    void upload(const PageImage& image);
    // Clears the window to black and draws the last uploaded picture into its viewport.
    void draw(int windowWidth, int windowHeight);
    // The window's back buffer as drawn, top row first.
    std::vector<Rgb> readBack(int windowWidth, int windowHeight) const;

private:
    unsigned texture_ = 0;
    int pictureHeight_ = kPageHeight;
    std::vector<Rgb> picture_;
};

}  // namespace mapedit
