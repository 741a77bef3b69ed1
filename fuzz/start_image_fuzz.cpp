// The image as start-up reads it: the signature, the chest and warp tables, then every map
// loaded and drawn with its marks, as the map editor shows them. The fuzzed bytes are the
// image file; the row-length file is our test image's, so the overworld is read from the
// fuzzed bytes too.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_run.h"
#include "platform/inspect.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/map_table.h"
#include "shell/maps.h"
#include "shell/program.h"
#include "shell/state.h"
#include "tools/test_image.h"

using namespace mapedit;

namespace {

// Enough for every error report that a run of refused reads can bring (each overworld row
// can bring one), and for the signature question.
constexpr int kYesAnswers = 400;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    fuzz::writeFile("offset.dw", testimage::overworldRowLengths());
    static char program[] = "mapedit", image[] = "FUZZ.NES";
    static char* arguments[] = {program, image, nullptr};
    keepCommandLine(2, arguments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile("FUZZ.NES", fuzz::Input(data, size));
    fuzz::runEditor({}, kYesAnswers, [](HeadlessBackend&) {
        startEditor();
        for (int map = 0; map < static_cast<int>(mapTable.size()); ++map) {
            state.cursorX = 0;
            state.cursorY = 0;
            state.currentMap = map;
            clearScreen();
            loadMap(map);
            drawMapKeyHelp();
            drawMapStatus();
        }
    });
    return 0;
}
