// The overworld on screen: its 120 rows of run bytes decoded into the grid and the grid drawn
// with its marks (what showing map 1 costs), and the run editor's redraw straight from the
// run bytes.
#include <benchmark/benchmark.h>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "platform/page.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "tests/support/test_image_start.h"
#include "tools/test_image.h"

namespace {

using namespace mapedit;

// Loading map 1 reads the test image's row lengths and overworld block and builds its marks.
bool startOnOverworld(testsupport::WorkingFolder& folder, benchmark::State& bench) {
    testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
    state.currentMap = 1;
    loadMap(state.currentMap);
    if (state.currentMap == 1) return true;
    bench.SkipWithError("the overworld did not load");
    return false;
}

void DecodeAndDrawOverworld(benchmark::State& bench) {
    testsupport::WorkingFolder folder;
    if (!startOnOverworld(folder, bench)) return;
    for (auto _ : bench) {
        decodeOverworldRows(0, 119);
        drawOverworld();
        benchmark::DoNotOptimize(screenPage().version);
    }
    bench.SetItemsProcessed(bench.iterations() * 120 * 120);
}
BENCHMARK(DecodeAndDrawOverworld)->Unit(benchmark::kMicrosecond);

void DrawOverworldFromRunBytes(benchmark::State& bench) {
    testsupport::WorkingFolder folder;
    if (!startOnOverworld(folder, bench)) return;
    for (auto _ : bench) {
        drawOverworldRows(0, 119);
        benchmark::DoNotOptimize(screenPage().version);
    }
    bench.SetItemsProcessed(bench.iterations() * 120 * 120);
}
BENCHMARK(DrawOverworldFromRunBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
