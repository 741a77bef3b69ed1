#pragma once
// Making a map current (loading it onto the screen) and storing the edited grid.
#include <string_view>

namespace mapedit {

inline constexpr std::string_view kRowLengthFileName = "offset.dw";
inline constexpr std::string_view kRowLengthFileMissing =
    "The file, `offset.dw', is required for overworld editing.";

// How a refusal of the row-length file waits for the reader: silently, or under the
// "Press any key" prompt of the panel's foot.
enum class RefusalWait { AnyKey, PressAnyKeyPrompt };
// Loads the overworld's row table from the row-length file. A file that cannot describe the
// block is refused: its message is printed at the cursor with a line end, a key is waited
// for, the files are closed, and the answer is false.
bool loadRowTableOrShowRefusal(RefusalWait wait);

void loadMap(int mapNumber);
void storeCurrentMap(int mapNumber);

}  // namespace mapedit
