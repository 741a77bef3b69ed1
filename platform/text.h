#pragma once
#include <string>

namespace mapedit {

// Decimal, one blank before a value of 0 or more, a minus sign before a negative one.
std::string formatInteger(long value);
// Upper-case hexadecimal without leading zeros; a negative 16-bit value is shown as its
// two's complement (-1 gives FFFF), as the editor's numbers are 16-bit.
std::string formatHex(long value);

}  // namespace mapedit
