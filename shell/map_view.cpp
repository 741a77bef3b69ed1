#include "shell/map_view.h"

#include <algorithm>
#include <string>

#include "overworld/drawing.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "shell/tiles.h"

namespace mapedit {

// Cave maps reuse the town pictures; the game's cave tile 6 is the captive princess and tile 7
// is the unlit floor, which has no picture of its own.
const std::array<int, 8> cavePictures = {4, 5, 6, 7, 3, 11, 16, 19};

namespace {

constexpr int kBlackTile = 19;
constexpr int kRoofPicture = 18;
constexpr int kSeparatorX = 483;
constexpr int kPreviewX = 624;  // right end of text row 20, columns 79 and 80
constexpr int kPreviewY = 304;
constexpr int kWarpFrameColour = 5;

void drawPicture(int picture, int px, int py, BlitMode mode = BlitMode::Replace) {
    drawTilePicture(pictureElement(picture), kPicturePixels, px, py, mode);
}

void drawTileAt(int picture, int px, int py) {
    if (picture >= 0 && picture <= 17) {
        drawPicture(picture, px, py);
    } else if (picture == kBlackTile) {
        drawLine(px, py, px + 15, py + 15, 0, LineStyle::FilledBox);
    }
}

constexpr int kMapAreaEnd = 479;

bool insideMap(int x, int y) { return y >= 0 && x <= state.mapExtent(0) && y <= state.mapExtent(1); }

// An object moved to a smaller map keeps its cell, which can lie beyond the map (or beyond
// the grids, with a byte up to 255): only the part of it inside the map area is wiped, to
// the black that surrounds a map.
void blankOutsideCell(int x, int y) {
    const int size = state.mapKind == Overworld ? 4 : 16;
    const int px = size * x, py = size * y;
    if (px < 0 || px > kMapAreaEnd || py < 0 || py > kMapAreaEnd) return;
    drawLine(px, py, std::min(px + size - 1, kMapAreaEnd), std::min(py + size - 1, kMapAreaEnd), 0, LineStyle::FilledBox);
}

bool picturesByKind() { return state.mapKind == Shrine || state.mapKind == Cave; }

}  // namespace

void tileToPicture(int& t) {
    if (state.mapKind == Shrine) {
        t = t % 8;
    } else if (state.mapKind == Cave) {
        const int index = t % 8;
        if (index < 0) {
            // Only a tile code that no nibble can give lands here; treat it as the table's
            // bounds would.
            reportRuntimeError(RuntimeError::SubscriptOutOfRange);
            t = 0;
            return;
        }
        t = cavePictures[static_cast<std::size_t>(index)];
    }
}

void drawPanelSeparator() { drawLine(kSeparatorX, 0, kSeparatorX, 479, 15); }

void drawMap(int maxX, int maxY) {
    drawPanelSeparator();
    for (int y = 0; y <= maxY; ++y) {
        for (int x = 0; x <= maxX; ++x) drawMapCell(x, y);
    }
}

void drawCellBox(int x, int y, int colour, bool inner) {
    const int size = state.mapKind == Overworld ? 4 : 16;
    const int px = size * x, py = size * y;
    if (x < 0 || y < 0 || px + size - 1 > kMapAreaEnd || py + size - 1 > kMapAreaEnd) return;
    drawLine(px, py, px + size - 1, py + size - 1, colour, LineStyle::Box);
    if (inner && size == 16) drawLine(px + 1, py + 1, px + size - 2, py + size - 2, colour, LineStyle::Box);
}

void drawAnyCell(int x, int y) {
    if (x >= 0 && insideMap(x, y)) {
        drawMapCell(x, y);
    } else {
        blankOutsideCell(x, y);
    }
}

void drawMapCell(int x, int y) {
    if (state.mapKind == Overworld) {
        drawOverworldCell(x, y);
        return;
    }
    if (x == -1) {
        int p = state.paintTile;
        if (picturesByKind()) tileToPicture(p);
        if (p == kBlackTile) {
            drawLine(kPreviewX, kPreviewY, kPreviewX + 15, kPreviewY + 15, 0, LineStyle::FilledBox);
        } else {
            drawPicture(p, kPreviewX, kPreviewY);
        }
        return;
    }

    int p = state.mapTiles(x, y);
    if (picturesByKind()) tileToPicture(p);
    const int px = 16 * x;
    const int py = 16 * y;
    drawTileAt(p, px, py);

    if (state.mapKind == RoofedTown && state.roofLayer(x, y) >= 8 && state.roofLayer(x, y) <= 15) {
        // Half the pixels go black so the tile still shows through the roof pattern.
        for (int j = 1; j <= 15; j += 2) {
            for (int i = 0; i <= 14; i += 2) {
                plotPixel(px + i, py + j, 0);
                plotPixel(px + i + 1, py + j - 1, 0);
            }
        }
        drawPicture(kRoofPicture, px, py, BlitMode::Or);
    }

    if (state.specialMarks(x, y) > 0) drawSpecialMark(x, y);
}

void drawSpecialMark(int x, int y) {
    int m = state.specialMarks(x, y);
    if (state.mapKind == Overworld) {
        drawLine(4 * x, 4 * y, 4 * x + 3, 4 * y + 3, m <= 15 ? m : kWarpFrameColour, LineStyle::Box);
        return;
    }

    const int x1 = 16 * x, y1 = 16 * y;
    const int x2 = x1 + 15, y2 = y1 + 15;
    int c = 0;
    int side = 0;
    if (m <= 15) {
        c = m;
        side = 0;
    }
    if (m > 64 && m < 128) {  // a down end: 65 + link
        c = kWarpFrameColour;
        if (m > 90) m += 6;  // links 26..50 are the small letters a..y
        side = 1;
    }
    if (m > 128 && m < 255) {  // an up end: 129 + link
        c = kWarpFrameColour;
        m -= 64;
        if (m > 90) m += 6;
        side = 2;
    }
    drawLine(x1, y1, x2, y2, c, LineStyle::Box);
    drawLine(x1 + 1, y1 + 1, x2 - 1, y2 - 1, c, LineStyle::Box);
    if (side > 0) {
        positionCursor(y + 1, 2 * x + side);
        printText(std::string(1, static_cast<char>(static_cast<unsigned char>(m))));
        // The letter's text cell painted over half the frame; put its top and bottom back.
        drawLine(x1, y1, x2, y1, c);
        drawLine(x1, y1 + 1, x2, y1 + 1, c);
        drawLine(x1, y2, x2, y2, c);
        drawLine(x1, y2 - 1, x2, y2 - 1, c);
    }
}

}  // namespace mapedit
