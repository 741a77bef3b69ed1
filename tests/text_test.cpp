// The text service: the editor's numbers as it prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace mapedit {
namespace {

struct NumberText {
    long value;
    std::string text;
};

TEST(Text, FormatIntegerLeavesABlankWhereAMinusWouldGo) {
    const std::vector<NumberText> cases = {
        {0, " 0"}, {7, " 7"}, {-7, "-7"}, {32767, " 32767"}, {-32768, "-32768"}, {100000, " 100000"},
    };
    for (const NumberText& c : cases) EXPECT_EQ(formatInteger(c.value), c.text) << c.value;
}

TEST(Text, FormatHexIsUpperCaseWithoutLeadingZeros) {
    const std::vector<NumberText> cases = {
        {0, "0"},
        {10, "A"},
        {255, "FF"},
        {0x1A2B, "1A2B"},
        {32767, "7FFF"},
        // Negatives of 16 bits stay 4 digits.
        {-1, "FFFF"},
        {-256, "FF00"},
        {-32768, "8000"},
        // Beyond 16 bits but within 32: positives as they are, negatives in 32-bit two's complement.
        {65535, "FFFF"},
        {65536, "10000"},
        {0x7FFFFFFF, "7FFFFFFF"},
        {-32769, "FFFF7FFF"},
        {-40000, "FFFF63C0"},
        {-2147483647L - 1, "80000000"},
    };
    for (const NumberText& c : cases) EXPECT_EQ(formatHex(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace mapedit
