#pragma once
// The marks overlay: chests, warp ends and the fixed spots of a map.
#include <span>

namespace mapedit {

struct FixedSpot { int map, x, y, mark; };
std::span<const FixedSpot> fixedSpecialMarks();  // in the order they are written

// The chests and warp ends come only from tables read from the image shown.
void buildSpecialMarks(int n);

}  // namespace mapedit
