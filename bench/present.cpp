// Our own presenting copy: a 1024 x 768 R5G6B5 frame into a 32-bit window
// surface, at 1:1, scaled to the usual desktop sizes, whole multiples and
// filtered. BM_Present is a steady frame: the surface still holds the black
// borders, so only the picture is drawn; BM_PresentWhole is the first frame
// on a new surface, borders included. The X server's own copy comes on top
// (see scripts/present-cost.py for the whole cost in the real game).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/soft/frame_scale.h"

namespace {

using gfx::scale::Fit;

void present(benchmark::State& state, uint32_t width, uint32_t height, Fit fit, bool whole) {
    std::vector<uint16_t> frame(1024 * 768);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t((i * 2654435761u) >> 13);
    std::vector<uint32_t> target(size_t(width) * height);
    gfx::scale::Scaler scaler(1024, 768, width, height, fit);
    scaler.draw(frame.data(), 1024, target.data(), width);
    for (auto _ : state) {
        if (whole)
            scaler.draw(frame.data(), 1024, target.data(), width);
        else
            scaler.draw_picture(frame.data(), 1024, target.data(), width);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Present(benchmark::State& state, uint32_t width, uint32_t height, Fit fit) {
    present(state, width, height, fit, false);
}

void BM_PresentWhole(benchmark::State& state, uint32_t width, uint32_t height, Fit fit) {
    present(state, width, height, fit, true);
}

BENCHMARK_CAPTURE(BM_Present, 1024x768, 1024, 768, Fit::kAspect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 1280x800, 1280, 800, Fit::kAspect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 1920x1080, 1920, 1080, Fit::kAspect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 2560x1440_integer, 2560, 1440, Fit::kInteger)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 3840x2160, 3840, 2160, Fit::kAspect)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 3840x2160_integer, 3840, 2160, Fit::kInteger)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 800x600_smooth, 800, 600, Fit::kSmooth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 1920x1080_smooth, 1920, 1080, Fit::kSmooth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, 3840x2160_smooth, 3840, 2160, Fit::kSmooth)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentWhole, 3840x2160, 3840, 2160, Fit::kAspect)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentWhole, 3840x2160_integer, 3840, 2160, Fit::kInteger)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
