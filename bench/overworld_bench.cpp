// The overworld on screen: its 120 rows of run bytes decoded into the grid and the grid drawn
// with its marks (what showing map 1 costs), and the run editor's redraw straight from the
// run bytes; then single keys of the run editor and the tile editor, end to end in the
// headless backend.
#include <string>

#include <benchmark/benchmark.h>

#include "overworld/drawing.h"
#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/page.h"
#include "platform/screen.h"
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

constexpr int kKeysPerRun = 200;

// Each run opens the run editor on the test image (row lengths, block read, all rows drawn),
// handles the script's keys, then Esc and N; the opening's cost is spread over the run's keys.
template <class Script>
void runEditorKeys(benchmark::State& bench, Script script) {
    testsupport::WorkingFolder folder;
    for (auto _ : bench) {
        bench.PauseTiming();
        HeadlessBackend& headless = testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
        // As the map editor's O key leaves it.
        state.currentMap = 5;
        clearScreen();
        state.mapKind = Overworld;
        script(headless);
        headless.key("\x1B").key("N");
        bench.ResumeTiming();
        editOverworldRuns();
    }
    bench.SetItemsProcessed(bench.iterations() * kKeysPerRun);
}

// Right and Left across row 0's bytes: each redraws the row from its bytes (erasing the box),
// walks the row to the byte's column and draws the box and the status.
void RunEditorMoveAcrossRow(benchmark::State& bench) {
    runEditorKeys(bench, [](HeadlessBackend& headless) {
        for (int i = 0; i < kKeysPerRun; ++i) headless.key((i / 6) % 2 ? kKeyLeft : kKeyRight);
    });
}
BENCHMARK(RunEditorMoveAcrossRow)->Unit(benchmark::kMicrosecond);

// ] and [ on the first run: each writes the byte back and redraws the row and the box.
void RunEditorChangeRedrawsRow(benchmark::State& bench) {
    runEditorKeys(bench, [](HeadlessBackend& headless) {
        for (int i = 0; i < kKeysPerRun; ++i) headless.key(i % 2 ? "[" : "]");
    });
}
BENCHMARK(RunEditorChangeRedrawsRow)->Unit(benchmark::kMicrosecond);

// The tile editor behind E, in draw mode: each arrow erases the box, paints the new cell,
// counts the row's runs for the status and draws the box. E (decode and draw the whole map)
// and its Esc are spread over the keys.
void TileEditorMoveInDrawMode(benchmark::State& bench) {
    runEditorKeys(bench, [](HeadlessBackend& headless) {
        headless.key("E").key("\t");
        for (int i = 0; i < kKeysPerRun; ++i) headless.key(i % 2 ? kKeyDown : kKeyRight);
        headless.key("\x1B");
    });
}
BENCHMARK(TileEditorMoveInDrawMode)->Unit(benchmark::kMicrosecond);

// The tile editor's S: every row's runs counted against its budget, all 120 rows encoded into
// the block, the screen cleared; each S needs an E before it (decoding and drawing the whole
// map) and is followed by the run editor's redraw of all rows, which are counted in too.
void TileEditorSaveWithReopen(benchmark::State& bench) {
    runEditorKeys(bench, [](HeadlessBackend& headless) {
        for (int i = 0; i < kKeysPerRun; ++i) headless.key("E").key("S");
    });
}
BENCHMARK(TileEditorSaveWithReopen)->Unit(benchmark::kMicrosecond);

// The save check's own work, without the screen: the runs of all 120 rows counted, then all
// encoded.
void SaveCheckAndEncode(benchmark::State& bench) {
    testsupport::WorkingFolder folder;
    if (!startOnOverworld(folder, bench)) return;
    for (auto _ : bench) {
        int runs = 0;
        for (int y = 0; y < 120; ++y) runs += countRowMasses(y);
        encodeOverworld();
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(SaveCheckAndEncode)->Unit(benchmark::kMicrosecond);

}  // namespace
