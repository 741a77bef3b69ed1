#include "platform/text.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace mapedit {

std::string formatInteger(long value) {
    return (value >= 0 ? " " : "") + std::to_string(value);
}

// A negative value shows its two's complement in the narrower of 16 and 32 bits that holds it:
// 16 bits for the editor's own numbers, 32 bits beyond them.
std::string formatHex(long value) {
    auto bits = static_cast<unsigned long>(value);
    if (value < 0 && value >= -32768) bits &= 0xFFFFu;
    else if (value < 0 && value >= std::numeric_limits<std::int32_t>::min()) bits &= 0xFFFFFFFFu;
    char text[20];
    std::snprintf(text, sizeof text, "%lX", bits);
    return text;
}

}  // namespace mapedit
