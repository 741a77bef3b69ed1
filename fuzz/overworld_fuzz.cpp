// The overworld block with any row-length file: decoded, drawn (as terrains and straight from
// the run bytes) and coded again. The input is one byte n, then n bytes of the row-length
// file, then the block (zeros past the input's end).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_run.h"
#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "platform/screen.h"
#include "shell/state.h"
#include "shell/tiles.h"

using namespace mapedit;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::size_t rowFileLength = input.empty() ? 0 : std::min<std::size_t>(input[0], input.size() - 1);
    const fuzz::Input rowFile = input.subspan(std::min<std::size_t>(1, input.size()), rowFileLength);
    const fuzz::Input block = input.subspan(std::min<std::size_t>(1 + rowFileLength, input.size()));
    fuzz::writeFile("offset.dw", rowFile);

    fuzz::runEditor({}, 1000, [block](HeadlessBackend&) {
        selectScreenMode(ScreenMode::Graphics);
        loadTileImages();
        setPalette();
        auto bytes = state.overworldData.bytes();
        std::copy_n(block.begin(), std::min(block.size(), bytes.size()), bytes.begin());
        state.mapKind = Overworld;
        state.mapExtent(0) = 119;
        state.mapExtent(1) = 119;
        if (!loadRowTable()) return;
        decodeOverworldRows(0, 119);
        drawOverworld();
        drawOverworldRows(0, 119);
        encodeOverworld();
        decodeOverworldRows(0, 119);
    });
    return 0;
}
