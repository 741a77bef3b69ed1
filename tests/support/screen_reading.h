#pragma once
// Reading back what the screen shows, for checks on panels that are printed over, blanked
// with filled boxes, or must be left alone.
#include <cstdint>
#include <string>
#include <vector>

namespace mapedit::testsupport {

// Text row `row` from column `column` on as it was printed (the record of characters), without
// the blanks at its end.
std::string trimmedRow(int row, int column = 1);

// `text` without the blanks at its end.
std::string trimEnd(std::string text);

// `text` filled with blanks to the 19 columns of the side panel (62 to 80), as shownText reads
// a panel row.
std::string padded(const std::string& text);

// Columns first..last of text row `row` as a person sees them: a cell whose pixels are all
// colour 0 reads as a blank whatever character was printed there last (a filled box wipes
// the pixels, not the record of characters); a cell with pixels but no character reads '#'.
std::string shownText(int row, int first = 62, int last = 80);

// Every pixel of the page, row by row, to tell whether anything at all was drawn.
std::vector<std::uint8_t> pagePixels();

}  // namespace mapedit::testsupport
