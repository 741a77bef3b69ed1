// The tile-picture file ("dw1tiles.dw") as start-up loads it, then drawn: a map of every kind
// (plain, roofed town, shrine, cave, the overworld) and the paint-tile preview of every tile.
// The fuzzed bytes are the file; the image is our Dragon Warrior test image.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_run.h"
#include "overworld/drawing.h"
#include "platform/inspect.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/program.h"
#include "shell/state.h"
#include "tools/test_image.h"

using namespace mapedit;

namespace {

constexpr int kMapsOfEveryKind[] = {5, 8, 12, 15, 1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    fuzz::writeFile("TEST.NES", testimage::buildImage(testimage::kDragonWarrior));
    fuzz::writeFile("offset.dw", testimage::overworldRowLengths());
    static char program[] = "mapedit", image[] = "TEST.NES";
    static char* arguments[] = {program, image, nullptr};
    keepCommandLine(2, arguments);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::writeFile("dw1tiles.dw", fuzz::Input(data, size));
    fuzz::runEditor({}, 100, [](HeadlessBackend&) {
        startEditor();
        for (int map : kMapsOfEveryKind) {
            state.currentMap = map;
            loadMap(map);
            for (state.paintTile = 0; state.paintTile < 16; ++state.paintTile) {
                if (map == 1)
                    drawOverworldCell(-1, 0);
                else
                    drawMapCell(-1, 0);
            }
        }
    });
    return 0;
}
