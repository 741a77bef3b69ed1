#pragma once
// The 8x16 code page 437 font the screen draws text with (generated at build time).
#include <cstdint>
#include <span>

namespace mapedit {

// Sixteen rows of one glyph, top row first, leftmost pixel in bit 7.
std::span<const std::uint8_t, 16> fontGlyph(unsigned char code);

}  // namespace mapedit
