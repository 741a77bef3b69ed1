// The hot paths of the screen service: a full screen of text and a full map of 16x16 tiles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/page.h"
#include "platform/screen.h"

namespace {

using namespace mapedit;

void PrintFullScreen(benchmark::State& state) {
    resetHeadlessPlatform();
    selectScreenMode(ScreenMode::Graphics);
    std::string line(80, 'M');
    for (auto _ : state) {
        positionCursor(1, 1);
        for (int row = 1; row <= 30; ++row) printText(line);
        benchmark::DoNotOptimize(screenPage().version);
    }
    state.SetItemsProcessed(state.iterations() * 80 * 30);
}
BENCHMARK(PrintFullScreen);

// The map view: 30 by 30 tiles of 16 by 16 pixels, as the town maps are drawn.
void BlitMapOfTiles(benchmark::State& state) {
    resetHeadlessPlatform();
    selectScreenMode(ScreenMode::Graphics);
    std::vector<std::int16_t> tile(2 + 16 * 4 * 2 / 2);
    tile[0] = 16;
    tile[1] = 16;
    for (std::size_t i = 2; i < tile.size(); ++i) tile[i] = static_cast<std::int16_t>(i * 2654435761u);
    auto mode = state.range(0) ? BlitMode::Or : BlitMode::Replace;
    for (auto _ : state) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) blitImage(x * 16, y * 16, tile, mode);
        benchmark::DoNotOptimize(screenPage().version);
    }
    state.SetItemsProcessed(state.iterations() * 900);
}
BENCHMARK(BlitMapOfTiles)->Arg(0)->Arg(1);

}  // namespace
