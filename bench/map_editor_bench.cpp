// One key handled end to end by the map editor in the headless backend: from the key queue
// through the loop's handling and the status panel to the page.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "shell/map_editor.h"
#include "shell/state.h"
#include "tests/support/test_image_start.h"
#include "tools/test_image.h"

namespace {

using namespace mapedit;

constexpr int kKeysPerRun = 200;

// Each run enters the loop on `map` (loading it once), then handles the keys and Esc; the
// entry's cost is spread over the run's keys.
template <class Script>
void runKeys(benchmark::State& bench, int map, Script script) {
    testsupport::WorkingFolder folder;
    for (auto _ : bench) {
        bench.PauseTiming();
        HeadlessBackend& headless = testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
        state.currentMap = map;
        script(headless);
        headless.key("\x1B");
        bench.ResumeTiming();
        mapEditorLoop();
    }
    bench.SetItemsProcessed(bench.iterations() * kKeysPerRun);
}

// Breconary, 30x30: every move in draw mode erases the box, paints the new cell and redraws
// the status.
void ArrowMoveInDrawMode(benchmark::State& bench) {
    runKeys(bench, 8, [](HeadlessBackend& headless) {
        headless.key("\t");
        for (int i = 1; i < kKeysPerRun; ++i) headless.key(i % 2 ? kKeyRight : kKeyDown);
    });
}
BENCHMARK(ArrowMoveInDrawMode)->Unit(benchmark::kMicrosecond);

// Tantegel Castle (30x30) <-> Town of Breconary (30x30), the largest maps, neighbours in the
// tour: each key clears the screen, loads, unpacks, marks and draws a whole map and the help.
void MapChangeToLargestMap(benchmark::State& bench) {
    runKeys(bench, 4, [](HeadlessBackend& headless) {
        for (int i = 0; i < kKeysPerRun; ++i) headless.key(i % 2 ? kKeyPageUp : kKeyPageDown);
    });
}
BENCHMARK(MapChangeToLargestMap)->Unit(benchmark::kMillisecond);

// W on the throne room's stairs (8,5) and on their other end, (20,17) of Tantegel Castle
// (30x30), there and back: each W starts the warp tune (in the background, so it is not waited
// for), clears the screen, loads and draws the other map and the help. The 13 arrow keys that
// first bring the cursor onto the stairs count in the time but not as keys: a few microseconds
// against a map load for each of the run's W keys.
void WarpThereAndBack(benchmark::State& bench) {
    runKeys(bench, 5, [](HeadlessBackend& headless) {
        for (int i = 0; i < 8; ++i) headless.key(kKeyRight);
        for (int i = 0; i < 5; ++i) headless.key(kKeyDown);
        for (int i = 0; i < kKeysPerRun; ++i) headless.key("W");
    });
}
BENCHMARK(WarpThereAndBack)->Unit(benchmark::kMillisecond);

// The music editor on the throne room, stepping down through the songs (past 255 to 0): each
// key changes the number and prints the song's row, number, hex code and name. M (one byte
// read from the image) and the Esc that leaves without writing are spread over the keys.
void MusicEditorArrow(benchmark::State& bench) {
    runKeys(bench, 5, [](HeadlessBackend& headless) {
        headless.key("M");
        for (int i = 0; i < kKeysPerRun; ++i) headless.key(kKeyDown);
        headless.key("\x1B");
    });
}
BENCHMARK(MusicEditorArrow)->Unit(benchmark::kMicrosecond);

}  // namespace
