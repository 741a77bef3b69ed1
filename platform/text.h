#pragma once
#include <string>

namespace mapedit {

// Decimal, one blank before a value of 0 or more, a minus sign before a negative one.
std::string formatInteger(long value);
// Upper-case hexadecimal without leading zeros; a negative value is shown as its two's
// complement, in 16 bits when it fits them (-1 gives FFFF, as the editor's numbers are
// 16-bit), else in 32 (-40000 gives FFFF63C0).
std::string formatHex(long value);

}  // namespace mapedit
