/*
 * Carries the screen page to the window: takePageImage copies it under its lock only when its
 * version has moved, pageImageToRgb looks the colour indexes up in the palette and marks the
 * cursor, and PageRenderer puts that picture in a page-sized texture. create must run first, with
 * the GL context current; upload then refreshes the texture's top rows, draw fits them into the
 * window through fitPicture, and readBack returns what draw left in the back buffer.
 */
#include "platform/window/page_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace mapedit {

bool takePageImage(ScreenPage& page, std::uint64_t& seenVersion, PageImage& image) {
    std::lock_guard guard(page.lock);
    // An unchanged version leaves `image` as it was, so the caller uploads only after a real
    // change.
    if (page.version == seenVersion) return false;
    seenVersion = page.version;
    image.pixels = page.pixels;
    image.palette = page.palette;
    image.height = page.heightInPixels();
    image.cursorShown = page.cursorShown;
    image.cursorRow = page.cursorRow;
    image.cursorColumn = page.cursorColumn;
    image.firstScanLine = page.firstScanLine;
    image.lastScanLine = page.lastScanLine;
    return true;
}

void pageImageToRgb(const PageImage& image, std::vector<Rgb>& picture) {
    // Only the shown rows are converted, 640x400 giving 256000 pixels on the text screen; the mask
    // keeps every index inside the 16-entry palette.
    const int height = std::clamp(image.height, 0, kPageHeight);
    picture.resize(static_cast<std::size_t>(kPageWidth * height));
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = image.palette[image.pixels[i] & 15];

    // A cursor on a row past the shown height, or off the page, is not drawn.
    const int rows = height / kCellHeight;
    if (!image.cursorShown || image.cursorRow < 1 || image.cursorRow > rows || image.cursorColumn < 1 ||
        image.cursorColumn > kTextColumns)
        return;
    // Scan lines beyond the cell (positionCursor allows up to 31) are simply not there.
    const int first = std::max(image.firstScanLine, 0);
    const int last = std::min(image.lastScanLine, kCellHeight - 1);
    const int left = (image.cursorColumn - 1) * kCellWidth;
    for (int line = first; line <= last; ++line) {
        const int y = (image.cursorRow - 1) * kCellHeight + line;
        for (int x = left; x < left + kCellWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kPageWidth + x);
            // XOR with 15 turns index i into 15 - i, so 0 becomes 15 and 7 becomes 8.
            picture[i] = image.palette[(image.pixels[i] & 15) ^ 15];
        }
    }
}

Viewport fitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
    // Compare the two ratios in integers so an exact fit (640x480 in 1280x960) never loses a
    // pixel to rounding.
    Viewport view;
    // True when the window is relatively narrower than the picture, so its width sets the scale.
    if (static_cast<long long>(windowWidth) * pictureHeight <= static_cast<long long>(windowHeight) * pictureWidth) {
        view.width = windowWidth;
        view.height = static_cast<int>(static_cast<long long>(windowWidth) * pictureHeight / pictureWidth);
    } else {
        // Height binds here: a 1000x600 window gives 600 rows, 600*640/480 = 800 columns, centred
        // at x 100.
        view.height = windowHeight;
        view.width = static_cast<int>(static_cast<long long>(windowHeight) * pictureWidth / pictureHeight);
    }
    view.x = (windowWidth - view.width) / 2;
    view.y = (windowHeight - view.height) / 2;
    return view;
}

void PageRenderer::create() {
    // The texture always holds the full page, black at first, so a shorter picture replaces only
    // its top rows.
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rgb is three packed bytes, so rows go to and from GL without padding, even for window widths
    // whose rows are not a multiple of four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<Rgb> black(static_cast<std::size_t>(kPageWidth * kPageHeight), Rgb{0, 0, 0});
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kPageWidth, kPageHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, black.data());
}

void PageRenderer::upload(const PageImage& image) {
    pageImageToRgb(image, picture_);
    pictureHeight_ = static_cast<int>(picture_.size()) / kPageWidth;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageWidth, pictureHeight_, GL_RGB, GL_UNSIGNED_BYTE, picture_.data());
}

void PageRenderer::draw(int windowWidth, int windowHeight) {
    glViewport(0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const Viewport view = fitPicture(windowWidth, windowHeight, kPageWidth, pictureHeight_);
    if (view.width == 0 || view.height == 0) return;

    // GL counts rows from the bottom of the window.
    glViewport(view.x, windowHeight - view.y - view.height, view.width, view.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped so y grows downward and texture row 0 lands at the top.
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // For 400 shown rows this is 400/480, about 0.83, so rows never uploaded are not sampled.
    const float bottom = static_cast<float>(pictureHeight_) / kPageHeight;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, bottom);
    glVertex2f(1, 1);
    glTexCoord2f(0, bottom);
    glVertex2f(0, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

std::vector<Rgb> PageRenderer::readBack(int windowWidth, int windowHeight) const {
    if (windowWidth <= 0 || windowHeight <= 0) return {};
    const auto width = static_cast<std::size_t>(windowWidth);
    std::vector<Rgb> bottomUp(width * static_cast<std::size_t>(windowHeight));
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<Rgb> topDown(bottomUp.size());
    // GL's first row is the window's bottom: source row windowHeight - 1 - y becomes row y.
    for (int y = 0; y < windowHeight; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(windowHeight - 1 - y)),
                    width, topDown.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y)));
    return topDown;
}

}  // namespace mapedit
