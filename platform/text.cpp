#include "platform/text.h"

#include <cstdio>

namespace mapedit {

std::string formatInteger(long value) {
    return (value >= 0 ? " " : "") + std::to_string(value);
}

std::string formatHex(long value) {
    unsigned long bits = value >= -32768 && value < 0 ? static_cast<unsigned long>(value) & 0xFFFFu
                                                        : static_cast<unsigned long>(value);
    char text[20];
    std::snprintf(text, sizeof text, "%lX", bits);
    return text;
}

}  // namespace mapedit
