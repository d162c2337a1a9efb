// The depth-of-field engine on the camera-SDK stand-in's focus sweep: align + fuse +
// publish of one frame through the processor at 1920x1080 with 8 and 2 OpenCV threads
// (goals 40 ms and 100 ms), and the fusion quality of a 12-frame sweep at 1280x960 and
// 1920x1080 and of a 16-frame textured relief at 960x540 against their all-in-focus truth
// (counters: PSNR gain over the best single frame, at least 4 dB; halo width at the depth
// edges of the sweep, at most 3 px; the stack figures of edfmeasure.h: overshoot_pct,
// glow_levels with the depth estimated as edf_stack does, glow_known_depth, detail_pct).
#include "edfdriver.h"
#include "edfmeasure.h"
#include "edfrelief.h"
#include "edfsweep.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

namespace {

// CPU time of the whole process (every thread), in milliseconds: the work per frame, which
// the load of other programs on the machine does not inflate as it does wall time.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const EdfTest::Sweep& sweep(int width, int height)
{
    static std::map<std::pair<int, int>, EdfTest::Sweep> sweeps;
    auto& s = sweeps[{width, height}];
    if (s.frames.empty())
        s = EdfTest::standinSweep(width, height, 12);
    return s;
}

void BM_EdfFrame(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const int previous = cv::getNumThreads();
    cv::setNumThreads(threads);
    const EdfTest::Sweep& s = sweep(1920, 1080);
    EdfTest::Driver driver(0);
    driver.process(s.frames[0]);
    driver.process(s.frames[1]); // from here on every frame is aligned first
    size_t next = 2;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        if (!driver.process(s.frames[next])) {
            state.SkipWithError("fusion failed");
            break;
        }
        next = next + 1 < s.frames.size() ? next + 1 : 1;
    }
    state.counters["cpu_ms_per_frame"] =
        (processCpuMs() - cpuStart) / double(std::max<int64_t>(1, state.iterations()));
    cv::setNumThreads(previous);
    state.SetLabel(std::to_string(threads) + " threads");
}
BENCHMARK(BM_EdfFrame)->Arg(8)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void reportFigures(benchmark::State& state, const cv::Mat& fused, const std::vector<cv::Mat>& frames,
                   const cv::Mat& truth, const cv::Mat& depth)
{
    const double best = EdfTest::bestSinglePsnr(frames, truth);
    const double psnr = cv::PSNR(fused, truth);
    const EdfTest::StackFigures estimated = EdfTest::measureStack(fused, frames);
    const EdfTest::StackFigures known = EdfTest::measureStack(fused, frames, depth);
    state.counters["psnr_dB"] = psnr;
    state.counters["best_single_dB"] = best;
    state.counters["gain_dB"] = psnr - best;
    state.counters["overshoot_pct"] = 100 * estimated.overshoot;
    state.counters["glow_levels"] = estimated.glow;
    state.counters["glow_known_depth"] = known.glow;
    state.counters["detail_pct"] = 100 * estimated.detail;
}

cv::Mat fuseAll(benchmark::State& state, const std::vector<cv::Mat>& frames)
{
    cv::Mat fused;
    for (auto _ : state) {
        EdfTest::Driver driver(0);
        for (const cv::Mat& f : frames)
            driver.process(f);
        fused = driver.result();
    }
    return fused;
}

void BM_EdfQuality(benchmark::State& state)
{
    const EdfTest::Sweep& s = sweep(int(state.range(0)), int(state.range(1)));
    const cv::Mat fused = fuseAll(state, s.frames);
    reportFigures(state, fused, s.frames, s.truth, s.depth);
    state.counters["halo_px"] = EdfTest::haloWidth(fused, s);
}
BENCHMARK(BM_EdfQuality)->Args({1280, 960})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EdfReliefQuality(benchmark::State& state)
{
    const EdfTest::Relief relief = EdfTest::reliefStack(int(state.range(0)), int(state.range(1)), 16);
    const cv::Mat fused = fuseAll(state, relief.frames);
    reportFigures(state, fused, relief.frames, relief.truth, relief.depth);
}
BENCHMARK(BM_EdfReliefQuality)->Args({960, 540})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
