#pragma once
// The run editor: works on the overworld's run bytes as the image stores them.
#include <span>
#include <string_view>

namespace mapedit {

struct OverworldPlace {
    std::string_view name;
    int x, y;
};
// The named places the P key shows, in the order they are drawn.
std::span<const OverworldPlace> overworldPlaces();

// Runs until Esc (after the save question), until the row-length file is refused, or until
// the tile editor returns off the overworld.
void editOverworldRuns();
// After runCursorRow changed, with runCursorColumn still the column in the row left: picks
// the run of the new row and sets runCursorIndex and runCursorColumn.
void snapRunCursor();
// runCursorColumn from runCursorRow and runCursorIndex.
void updateRunCursorColumn();
// The box over the run under the cursor and the cursor status line; sets runLengthCode.
void drawRunCursor();
// A box around tile (x, y) and the name beside it.
void markOverworldPlace(int x, int y, std::string_view name);

}  // namespace mapedit
