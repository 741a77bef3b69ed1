#pragma once
// Making a map current (loading it onto the screen) and storing the edited grid.
#include <string_view>

namespace mapedit {

inline constexpr std::string_view kRowLengthFileName = "offset.dw";
inline constexpr std::string_view kRowLengthFileMissing =
    "The file, `offset.dw', is required for overworld editing.";

void loadMap(int mapNumber);
void storeCurrentMap(int mapNumber);

}  // namespace mapedit
