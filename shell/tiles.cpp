#include "shell/tiles.h"

#include "platform/files.h"
#include "platform/screen.h"
#include "shell/state.h"

namespace mapedit {

namespace {
constexpr const char* kTilesFileName = "dw1tiles.dw";
}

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

void loadTileImages() {
    // Element 0 is never part of a picture: the file's data always lands from element 1, and
    // the file service stops at the array's end whatever length the file claims.
    loadMemoryImage(kTilesFileName, state.tileImages.from(1));
}

void setPalette() {
    for (int entry = 1; entry <= 10; ++entry) {
        const PaletteLevels& levels = editorPalette[static_cast<std::size_t>(entry - 1)];
        setPaletteEntry(entry, levels.red + 256L * levels.green + 65536L * levels.blue);
    }
}

}  // namespace mapedit
