/*
 * Builds the small overworld scenarios the tests lay over the test image: run bytes from (terrain,
 * tiles) pairs, rows packed back to back with their spare bytes, and the row-length file
 * describing them. It also reads side-panel and screen rows back from the text grid and pixels,
 * and scripts answers to the editor's Y/N questions with a guard against a waiting error report.
 */
#include "tests/support/overworld_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/screen.h"

namespace mapedit::testsupport {

namespace ti = testimage;

std::vector<int> runBytes(const RunList& runs) {
    std::vector<int> bytes;
    // (4, 16) gives 0x4F and (1, 1) gives 0x10; tiles outside 1..16 spill into the terrain nibble.
    for (auto [terrain, tiles] : runs) bytes.push_back(terrain * 16 + tiles - 1);
    return bytes;
}

std::vector<std::string> times(int n, const std::string& key) { return std::vector<std::string>(static_cast<std::size_t>(n), key); }

std::vector<int> plainRow(int terrain) {
    // Seven runs of 16 and one of 8 make 120 tiles; terrain 3 gives 0x3F seven times, then 0x37.
    std::vector<int> bytes(7, terrain * 16 + 15);
    bytes.push_back(terrain * 16 + 7);
    return bytes;
}

int OverworldFixture::rowStart(int row) const {
    int start = 0;
    // The sum of the lengths of all earlier rows; row must be below rowLengths.size().
    for (int r = 0; r < row; ++r) start += rowLengths[static_cast<std::size_t>(r)];
    return start;
}

OverworldFixture layRows(const std::vector<FixtureRow>& rows) {
    OverworldFixture fixture;
    for (const FixtureRow& row : rows) {
        fixture.block.insert(fixture.block.end(), row.bytes.begin(), row.bytes.end());
        // The spare bytes follow the row's own bytes, and the recorded length counts both.
        fixture.block.insert(fixture.block.end(), static_cast<std::size_t>(row.spare), row.spareByte);
        fixture.rowLengths.push_back(static_cast<int>(row.bytes.size()) + row.spare);
    }
    return fixture;
}

std::size_t overworldOffset(int version, int i) { return ti::layout(version).overworld + static_cast<std::size_t>(i); }

ti::Bytes writeImageWithOverworld(const WorkingFolder& folder, int version, const std::vector<int>& block) {
    ti::Bytes image = ti::buildImage(version);
    for (std::size_t i = 0; i < block.size() && i < ti::kOverworldBlockSize; ++i)
        image[overworldOffset(version, static_cast<int>(i))] = static_cast<std::uint8_t>(block[i]);
    ti::writeFile(folder / "TEST.NES", image);
    return image;
}

void writeRowLengthFile(const WorkingFolder& folder, const std::vector<int>& bytes) {
    std::string text;
    // Each value is stored as one byte, so only its low 8 bits reach the file.
    for (int b : bytes) text.push_back(static_cast<char>(b));
    folder.write("offset.dw", text);
}

std::string panelRowMismatch(int row, const std::string& text) {
    // Column 62 is index 61 in the row text.
    const std::string shown = screenRowText(row).substr(61, text.size());
    if (shown != text) return "row " + std::to_string(row) + " shows \"" + shown + "\"";
    // x1 is the first pixel after the text: column 62 starts at 8 * 61 = 488, so three characters
    // give 512. Every pixel from there to the right edge over the row's 16 lines must be colour 0.
    const int x1 = 488 + 8 * static_cast<int>(text.size()), y1 = 16 * (row - 1);
    if (x1 <= 639 && countPixels(0, x1, y1, 639, y1 + 15) != (640 - x1) * 16)
        return "row " + std::to_string(row) + " has more after \"" + text + "\": " + screenRowText(row).substr(61);
    return {};
}

std::vector<int> rowsHolding(const std::string& part) {
    std::vector<int> rows;
    for (int r = 1; r <= screenRows(); ++r)
        if (screenRowText(r).find(part) != std::string::npos) rows.push_back(r);
    return rows;
}

void answerQuestion(HeadlessBackend& headless, const std::string& answer) {
    headless.check([] {
        const std::string bottom = screenRowText(screenRows());
        // An error report is told by a bottom row starting with "Error " and holding "Continue?
        // (Y/N)"; abort ends the run with a failing status after the screen dump.
        if (bottom.rfind("Error ", 0) == 0 && bottom.find("Continue? (Y/N)") != std::string::npos) {
            std::fprintf(stderr, "An error report waits where the editor's question was expected:\n%s", screenDump().c_str());
            std::fflush(stderr);
            std::abort();
        }
    });
    headless.key(answer);
}

}  // namespace mapedit::testsupport
