// Time of turning a live frame upright and into RGB order (flipVertical, then
// swapRedBlue, in place) next to a memcpy of the same frame into another buffer, at
// 1920 x 1080 and 3840 x 2160, and the ratio of the two for each size (goal: at most 2).
#include "frameops.h"

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The buffer holds frameStride(width) bytes per row, so any row padding is part of the frame and
// of the byte counts the benchmarks report.
std::vector<uchar> makeFrame(int width, int height)
{
    std::vector<uchar> frame(size_t(frameStride(width) * height));
    // The cast keeps the low 8 bits: i = 0, 1, 2 give 7, 138 and 13 (269 - 256). As 131 is odd,
    // all 256 values occur before the pattern repeats.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uchar(i * 131 + 7);
    return frame;
}

void setSizes(benchmark::internal::Benchmark* b)
{
    // The sizes and UseRealTime shape the run names, such as "BM_Memcpy/1920/1080/real_time".
    // printRatios looks these up as text, so a change here must be made there too, or its lines
    // silently vanish.
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void BM_Memcpy(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> src = makeFrame(w, h);
    std::vector<uchar> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Nothing reads dst, so without this and the clobber below the compiler could drop the
        // copy and time an empty loop.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Memcpy)->Apply(setSizes);

void BM_FlipAndSwap(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> frame = makeFrame(w, h);
    for (auto _ : state) {
        // The frame is not refilled between iterations, since that would count towards the time;
        // each pass works on what the previous one left.
        flipVertical(frame.data(), w, h);
        swapRedBlue(frame.data(), w, h);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // Counts the frame once per iteration although two calls work on it, which keeps the
    // throughput comparable with that of BM_Memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_FlipAndSwap)->Apply(setSizes);

void BM_FlipSwapOnePass(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> frame = makeFrame(w, h);
    for (auto _ : state) {
        flipVerticalSwapRedBlue(frame.data(), w, h);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_FlipSwapOnePass)->Apply(setSizes);

// Times one half of BM_FlipAndSwap alone, as BM_Swap does the other; printRatios uses neither.
void BM_Flip(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> frame = makeFrame(w, h);
    for (auto _ : state) {
        flipVertical(frame.data(), w, h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Flip)->Apply(setSizes);

void BM_Swap(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> frame = makeFrame(w, h);
    for (auto _ : state) {
        swapRedBlue(frame.data(), w, h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Swap)->Apply(setSizes);

void BM_Mirror(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uchar> frame = makeFrame(w, h);
    for (auto _ : state) {
        mirrorRows(frame.data(), w, h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mirror)->Apply(setSizes);

// Keeps the time per iteration of every run so the ratios can be printed at the end.
class RatioReporter : public RunTimesReporter
{
public:
    void printRatios() const
    {
        for (const char* size : {"1920/1080", "3840/2160"}) {
            const auto copy = times.find(std::string("BM_Memcpy/") + size + "/real_time");
            const auto conv = times.find(std::string("BM_FlipAndSwap/") + size + "/real_time");
            const auto fused = times.find(std::string("BM_FlipSwapOnePass/") + size + "/real_time");
            // A benchmark filter can leave either run out, and a zero copy time would break the
            // division; such a size is skipped.
            if (copy == times.end() || conv == times.end() || copy->second <= 0)
                continue;
            // For example, 900 us against a 500 us memcpy prints ratio 1.80, within the goal.
            std::printf("flipVertical + swapRedBlue at %s: %.1f us, memcpy %.1f us, ratio %.2f "
                        "(goal <= 2.00)\n",
                        size, conv->second, copy->second, conv->second / copy->second);
            // The one-pass figure is optional: its absence does not hold back the line above.
            if (fused != times.end())
                std::printf("flipVerticalSwapRedBlue at %s: %.1f us, ratio %.2f\n", size, fused->second,
                            fused->second / copy->second);
        }
    }

};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    // printRatios returns nothing, so a ratio over the goal is only printed and does not alter the
    // exit code.
    return runAndReport(argc, argv, reporter, [&] { reporter.printRatios(); });
}
