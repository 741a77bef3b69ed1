#pragma once
#include <string_view>

namespace mapedit {

inline constexpr std::string_view kTitleLine = "Quillmap, Version 3.1, 10/19/1999";

// Sets errorTune and builds warpTune.
void setTunes();

// The program's main routine: start-up, the map editor's key loop, then the end.
[[noreturn]] void programMain();

}  // namespace mapedit
