#pragma once
// The music byte of each map, edited straight in the image.
#include <string_view>

namespace mapedit {

// The song the game plays for a music byte value (27 and above are sound effects).
std::string_view songNames(int value);

// Edits the music byte of currentMap in the side panel: Enter writes it into the image at
// once, Esc writes nothing. Changes no shared variable; leaves the panel below row 3 blank.
void editMapMusic();

}  // namespace mapedit
