// What the window costs: a look at an unchanged page (a wake-up with nothing to show), the
// page turned into RGB, and a whole frame presented (copy, convert, upload, draw, swap). The
// last needs a display; run it under xvfb-run.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include "platform/page.h"
#include "platform/screen.h"
#include "platform/window/page_renderer.h"
#include "platform/window/window_backend.h"

namespace mapedit {
namespace {

void drawSomething() {
    selectScreenMode(ScreenMode::Graphics);
    for (int i = 0; i < 16; ++i) drawLine(i * 40, 0, i * 40 + 39, 479, i, LineStyle::FilledBox);
    printText("mapedit");
}

void BM_IdleTick(benchmark::State& state) {
    drawSomething();
    PageImage image;
    std::uint64_t seen = 0;
    takePageImage(screenPage(), seen, image);
    for (auto _ : state) benchmark::DoNotOptimize(takePageImage(screenPage(), seen, image));
}
BENCHMARK(BM_IdleTick);

void BM_PageToRgb(benchmark::State& state) {
    drawSomething();
    PageImage image;
    std::uint64_t seen = ~std::uint64_t{0};
    takePageImage(screenPage(), seen, image);
    std::vector<Rgb> picture;
    for (auto _ : state) {
        pageImageToRgb(image, picture);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_PageToRgb);

void BM_PresentFrame(benchmark::State& state) {
    if (displayProblem("window_bench")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    static bool windowOpen = false;
    static PageRenderer renderer;
    if (!windowOpen) {
        char name[] = "window_bench";
        char* arguments[] = {name, nullptr};
        int count = 1;
        glutInit(&count, arguments);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
        glutInitWindowSize(kPageWidth, kPageHeight);
        glutCreateWindow("window_bench");
        glutDisplayFunc([] {});  // frames are drawn by the benchmark loop
        glewInit();
        renderer.create();
        glutMainLoopEvent();
        windowOpen = true;
    }
    drawSomething();
    PageImage image;
    std::uint64_t seen = 0;
    int x = 0;
    for (auto _ : state) {
        plotPixel(x++ % kPageWidth, 240, 15);  // a change, so every frame is a real upload
        takePageImage(screenPage(), seen, image);
        renderer.upload(image);
        renderer.draw(kPageWidth, kPageHeight);
        glutSwapBuffers();
        glFinish();
    }
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mapedit
