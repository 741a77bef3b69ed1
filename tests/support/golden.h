#pragma once
// Golden pictures: the screen page's 640x480 colour indexes compared with a stored PNG under
// tests/data/golden/. When they differ (or the stored file is missing) the actual page is
// written beside it as <name>.actual.png for a person to look at. With the environment
// variable MAPEDIT_UPDATE_GOLDEN=1 the stored file is (re)written instead of compared.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/page.h"

namespace mapedit::testsupport {

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> indexes;  // row-major, 0..15
    std::array<Rgb, 16> palette{};
};

// A 4-bit palette PNG; false when the file cannot be written.
bool writeIndexedPng(const std::string& path, const IndexedPicture& picture);
// Reads a 4-bit palette PNG such as writeIndexedPng makes; false (with `error` set) when the
// file is missing or not of that form.
bool readIndexedPng(const std::string& path, IndexedPicture& picture, std::string& error);

IndexedPicture pictureOfPage(const ScreenPage& page);

// name: the file's base name under tests/data/golden/, e.g. "throne_room". Empty when the page
// matches, else what differs and where the actual picture was written.
std::string goldenMismatch(const ScreenPage& page, std::string_view name);

inline ::testing::AssertionResult pageMatchesGolden(const ScreenPage& page, std::string_view name) {
    const std::string mismatch = goldenMismatch(page, name);
    if (mismatch.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatch;
}

}  // namespace mapedit::testsupport
