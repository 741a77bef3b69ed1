#pragma once
// The side panel of the specials editor: its key help and its status rows.
#include <string_view>

namespace mapedit {

// What a chest holds, by its contents code; every code without a name of its own is "Tablet".
std::string_view chestContentNames(int code);

// Key help of the current tool, the panel separator, then the status.
void drawSpecialsKeyHelp();
// Page and cursor cell, and the selected chest with its contents or the selected link with
// its other end.
void drawSpecialsStatus();

}  // namespace mapedit
