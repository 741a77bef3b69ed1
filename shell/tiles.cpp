#include "shell/tiles.h"

#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shell/state.h"

namespace mapedit {

namespace {

constexpr const char* kTilesFileName = "dw1tiles.dw";

struct DrawnPicture {
    int element, size;
};

// Pictures 0 to 17 are the tiles of the town, castle, shrine and cave maps and 18 the roof
// pattern; then the overworld's 16 terrains.
const std::vector<DrawnPicture>& drawnPictures() {
    static const std::vector<DrawnPicture> pictures = [] {
        std::vector<DrawnPicture> all;
        for (int picture = 0; picture <= 18; ++picture) all.push_back({pictureElement(picture), kPicturePixels});
        for (int terrain = 0; terrain <= 15; ++terrain) all.push_back({terrainElement(terrain), kTerrainPixels});
        return all;
    }();
    return pictures;
}

// The size words, then four bit planes of whole bytes for each row.
std::size_t pictureBytes(int size) { return static_cast<std::size_t>(4 + size * 4 * ((size + 7) / 8)); }

bool pictureFits(std::span<const std::int16_t> picture, int size) {
    return picture.size() * 2 >= pictureBytes(size) && picture[0] == size && picture[1] == size;
}

bool pictureFits(int element, int size) { return pictureFits(state.tileImages.from(element), size); }

// Every picture the editor draws must be as big as its cell and lie wholly within the file's
// data. A picture the file does not reach at all keeps what the array held: nothing at
// start-up, the picture of an earlier load on a reload. One the file stops inside would be
// drawn from its own start and the array's older bytes; it loses the low byte of its width
// (which the file did give), and so draws as a black cell, as a picture of the wrong size does.
void checkTileImages(std::size_t loadedBytes) {
    int damaged = 0, blank = 0;
    for (const DrawnPicture& picture : drawnPictures()) {
        const std::size_t first = 2 * static_cast<std::size_t>(picture.element - 1);  // data byte of its width
        const std::size_t end = first + pictureBytes(picture.size);
        if (end <= loadedBytes && pictureFits(picture.element, picture.size)) continue;
        ++damaged;
        if (first < loadedBytes && loadedBytes < end) {
            std::int16_t& width = state.tileImages(picture.element);
            width = static_cast<std::int16_t>(width & 0xFF00);
        }
        if (!pictureFits(picture.element, picture.size)) ++blank;
    }
    if (damaged == 0) return;
    reportRuntimeError(RuntimeError::IllegalFunctionCall,
                       "The tile pictures in " + std::string(kTilesFileName) + " are damaged: " + std::to_string(blank) +
                           " of " + std::to_string(drawnPictures().size()) + " show as blank cells.");
}

}  // namespace

// Entries 1..10 as 6-bit levels; 0 and 11..15 keep the graphics screen's defaults, which the
// pictures also use.
const std::array<PaletteLevels, 10> editorPalette = {{
    {0, 0, 0},
    {50, 8, 0},
    {0, 32, 0},
    {63, 36, 13},  // orange: treasure frames
    {46, 62, 6},   // green: stairs and warp-end frames
    {31, 31, 32},
    {0, 18, 63},   // blue: entity frames
    {63, 56, 42},
    {47, 47, 50},  // gray: searchable frames
    {63, 63, 63},
}};

std::optional<std::size_t> loadTileImages() {
    // Element 0 is never part of a picture: the file's data always lands from element 1, and
    // the file service stops at the array's end whatever length the file claims.
    return loadMemoryImage(kTilesFileName, state.tileImages.from(1));
}

void loadCheckedTileImages() {
    // A file that could not be loaded at all was reported already, and left the array as it was.
    if (const std::optional<std::size_t> loadedBytes = loadTileImages()) checkTileImages(*loadedBytes);
}

void drawTilePicture(int element, int size, int px, int py, BlitMode mode) {
    std::span<const std::int16_t> picture = state.tileImages.from(element);
    if (pictureFits(picture, size)) {
        blitImage(px, py, picture, mode);
    } else if (mode == BlitMode::Replace) {
        // What a cell shows when it holds no picture, as the black tile of caves does.
        drawLine(px, py, px + size - 1, py + size - 1, 0, LineStyle::FilledBox);
    }
}

void setPalette() {
    for (int entry = 1; entry <= 10; ++entry) {
        const PaletteLevels& levels = editorPalette[static_cast<std::size_t>(entry - 1)];
        setPaletteEntry(entry, levels.red + 256L * levels.green + 65536L * levels.blue);
    }
}

}  // namespace mapedit
