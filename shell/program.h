#pragma once
#include <string_view>

namespace mapedit {

inline constexpr std::string_view kTitleLine = "Quillmap, Version 3.1, 10/19/1999";

// Sets errorTune and builds warpTune.
void setTunes();

// Everything before the map editor's key loop: the state, the command line, the tunes, the
// title, the image, the graphics screen, the pictures and palette, the tables and map 5.
void startEditor();

// The program's main routine: start-up, the map editor's key loop, then the end.
[[noreturn]] void programMain();

}  // namespace mapedit
