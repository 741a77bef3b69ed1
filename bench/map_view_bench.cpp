// Drawing the largest town map: 30 by 30 cells of tiles, roofs and marks.
#include <benchmark/benchmark.h>

#include "platform/page.h"
#include "shell/map_view.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/test_image_start.h"
#include "tools/test_image.h"

namespace {

using namespace mapedit;

// Breconary: 30x30 with a roof layer and marks, so every step of the cell drawer runs.
void DrawLargestTownMap(benchmark::State& bench) {
    testsupport::WorkingFolder folder;
    testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
    state.currentMap = 8;
    loadMap(state.currentMap);
    for (auto _ : bench) {
        drawMap(29, 29);
        benchmark::DoNotOptimize(screenPage().version);
    }
    bench.SetItemsProcessed(bench.iterations() * 30 * 30);
}
BENCHMARK(DrawLargestTownMap)->Unit(benchmark::kMicrosecond);

}  // namespace
