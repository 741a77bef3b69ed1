#include "overworld/run_code.h"

#include <algorithm>
#include <optional>
#include <string>

#include "overworld/row_walk.h"
#include "platform/files.h"
#include "shell/maps.h"
#include "shell/image_blocks.h"
#include "shell/state.h"

namespace mapedit {

namespace {

inline constexpr int kRowCount = 120;

// The file is only read, so one that its user may not write (a shared installation's) serves
// as well. A missing one is created empty, and stays beside the program for the refusal to
// name.
bool openRowLengthFile(int fileNumber) {
    const bool missing = fileKindOf(kRowLengthFileName) == FileKind::Missing;
    return openBinaryFile(kRowLengthFileName, fileNumber, missing ? FileAccess::ReadWrite : FileAccess::ReadOnly);
}

// The file's length, and its first 120 bytes in `budgets` (zero bytes past its end); 0 when
// it holds nothing or could not be read (that has been reported), as it describes no rows.
long readRowLengthFile(std::string& budgets) {
    const int fileNumber = availableFileNumber();
    if (!openRowLengthFile(fileNumber)) return 0;
    long length = fileLength(fileNumber);
    if (length != 0) {
        budgets.assign(kRowCount, ' ');
        const std::optional<std::size_t> got = readStringAt(fileNumber, 1, budgets);
        // A file cut since its length was taken holds only what was read.
        length = !got ? 0 : *got < static_cast<std::size_t>(kRowCount) ? static_cast<long>(*got) : length;
    }
    closeAllFiles();
    return length;
}

int budgetOf(const std::string& budgets, int row) { return static_cast<unsigned char>(budgets[static_cast<std::size_t>(row)]); }

void setRowTable(const std::string& budgets) {
    state.overworldRowStart(0) = 0;
    for (int r = 1; r <= kRowCount; ++r) state.overworldRowStart(r) = state.overworldRowStart(r - 1) + budgetOf(budgets, r - 1);
}

// Every row needs a byte of its own for the run cursor to stand on, and every row must lie
// inside the block, or the decoder and the editors would work on bytes that are not there.
// Rows are named as the editors number them, from 0.
std::string rowLengthFault(long length, const std::string& budgets) {
    const std::string file = "The file, `" + std::string(kRowLengthFileName) + "', ";
    int end = 0;
    for (int row = 0; row < kRowCount; ++row) {
        if (row >= length)
            return file + "holds " + std::to_string(length) + (length == 1 ? " byte" : " bytes") + ", not 120: row " +
                   std::to_string(row) + " has no length.";
        const int budget = budgetOf(budgets, row);
        if (budget == 0)
            return file + "gives row " + std::to_string(row) + " no bytes (its byte " + std::to_string(row + 1) + " is 0).";
        end += budget;
        if (end > kOverworldBlockSize)
            return file + "puts row " + std::to_string(row) + " past the " + std::to_string(kOverworldBlockSize) +
                   " bytes of the overworld.";
    }
    return {};
}

}  // namespace

bool loadRowTable() {
    // A short file reads on as zero bytes: the rows it does not cover get no bytes of their own.
    std::string budgets;
    if (readRowLengthFile(budgets) == 0) return false;
    setRowTable(budgets);
    return true;
}

std::string loadCheckedRowTable() {
    std::string budgets;
    const long length = readRowLengthFile(budgets);
    if (length == 0) return std::string(kRowLengthFileMissing);
    std::string fault = rowLengthFault(length, budgets);
    if (fault.empty()) setRowTable(budgets);
    return fault;
}

bool readOverworldBlock() {
    return readImageBlocks({{ImageBlock::Overworld, kOverworldBlockPosition[releaseColumn()], state.overworldData.bytes()}});
}

bool writeOverworldBlock() {
    return writeImageBlocks({{ImageBlock::Overworld, kOverworldBlockPosition[releaseColumn()], state.overworldData.bytes()}});
}

int countRowMasses(int y) {
    if (y > 119) return 0;
    int last = -1;  // no terrain: the first tile always opens a run
    int count = 0;
    int masses = 0;
    for (int x = 0; x < kOverworldWidth; ++x) {
        const int t = state.mapTiles(x, y);
        if (t == last) ++count;
        if (count == 16 || t != last) {
            last = t;
            ++masses;
            count = 0;
        }
    }
    return masses;
}

void decodeOverworldRow(int row) {
    walkOverworldRow(row, [row](int x, int terrain) { state.mapTiles(x, row) = terrain; });
}

void decodeOverworldRows(int first, int last) {
    for (int row = first; row <= last; ++row) decodeOverworldRow(row);
}

// The row goes into its own budget only: when the budget runs out the rest of the row is
// dropped, so a row that does not fit never spills into the next one. Budget bytes after a
// row that fits keep what they held.
void encodeOverworldRow(int row) {
    state.mapDataPos = state.overworldRowStart(row);
    const int budgetEnd = state.overworldRowStart(row + 1);
    int x = 0;
    int last = state.mapTiles(0, row);
    int count = 0;  // tiles of the current run beyond its first
    for (;;) {
        if (state.mapDataPos >= budgetEnd) return;
        ++x;
        if (x == kOverworldWidth) {
            state.overworldData.set(state.mapDataPos, last * 16 + count);
            return;
        }
        const int t = state.mapTiles(x, row);
        if (t == last) ++count;
        if (count == 16) {
            // A full run of 16; the tile at x opens the next run of the same terrain.
            count = 0;
            state.overworldData.set(state.mapDataPos, last * 16 + 15);
            ++state.mapDataPos;
        }
        if (t != last) {
            state.overworldData.set(state.mapDataPos, last * 16 + count);
            count = 0;
            last = t;
            ++state.mapDataPos;
        }
    }
}

void encodeOverworld() {
    for (int row = 0; row < kRowCount; ++row) encodeOverworldRow(row);
}

}  // namespace mapedit
