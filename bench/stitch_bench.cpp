// The live-stitching engine at 1920x1080. Registration: the grey conversions and the whole
// registration of one frame against a reference 0.3 frame away, at precision 0, on all cores
// and on 2 threads (goals 30 ms and 60 ms). Paste: the sub-pixel move and the 6-level seam
// blend of one frame over a mosaic covering its left third (goal 40 ms). PushFrame: the copy into
// the queue on the caller's thread while the worker runs (goal 1 ms), beside CopyFrame, the
// plain copy of one frame it cannot avoid. QualityScan: a
// serpentine scan with a pause and a jump, reported as counters (median and 95th percentile
// position error, PSNR of the mosaic, share of the path covered). QualityMaterial: the
// stitching material of stitchmaterial.h, scored against its truth.
#include "stitchscan.h"
#include "ztprocessor.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kW = 1920, kH = 1080;

cv::Mat greyFloat(const cv::Mat& rgb)
{
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(out, CV_32F);
    return out;
}

cv::Mat reduce(const cv::Mat& m, int pct)
{
    cv::Mat out;
    cv::resize(m, out, cv::Size(m.cols * pct / 100, m.rows * pct / 100), 0, 0, cv::INTER_LINEAR);
    return out;
}

void Registration(benchmark::State& state)
{
    cv::setNumThreads(int(state.range(0)));
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(1);
    const cv::Point2d at(-2500, -600);
    const cv::Mat ref = stitchscan::photograph(at, kW, kH, 1);
    const cv::Mat cur = stitchscan::photograph(at + cv::Point2d(0.3 * kW + 0.4, 31.7), kW, kH, 2);
    const cv::Mat refFull = greyFloat(ref), refReduced = greyFloat(reduce(ref, 10));
    const cv::Mat curReduced8 = reduce(cur, 10);
    double dx = 0, dy = 0, mean = 0, score = 0;
    for (auto _ : state) {
        const cv::Mat curFull = greyFloat(cur), curReduced = greyFloat(curReduced8);
        score = p.registerFrame(curFull, curReduced, refFull, refReduced, dx, dy, mean);
        benchmark::DoNotOptimize(score);
    }
    state.counters["dx"] = dx;
    state.counters["dy"] = dy;
    state.counters["score"] = score;
    cv::setNumThreads(-1);
}
BENCHMARK(Registration)->Arg(8)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void Paste(benchmark::State& state)
{
    CStitchCanvas canvas(0, kW, kH, 2 * kW, 2 * kH, kW, kH, 0, 10, nullptr, nullptr);
    const cv::Point2d at(-2500, -600);
    const cv::Mat region = stitchscan::photograph(at, kW, kH, 1);
    const cv::Mat frame = stitchscan::photograph(at, kW, kH, 2);
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask(cv::Rect(0, 0, kW / 3, kH)).setTo(255);
    cv::Mat maskPart, blended;
    for (auto _ : state) {
        mask.copyTo(maskPart);
        blended = canvas.blendSeam(region, maskPart, CStitchCanvas::shiftFrame(frame, {0.3f, -0.4f}));
        benchmark::DoNotOptimize(blended.data);
    }
}
BENCHMARK(Paste)->Unit(benchmark::kMillisecond)->UseRealTime();

void PushFrame(benchmark::State& state)
{
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const cv::Mat frame = stitchscan::photograph({-2500, -600}, kW, kH, 1);
    p.start();
    for (auto _ : state)
        p.pushFrame(frame.data, kW, kH, 8, int(frame.step));
    p.stop();
}
BENCHMARK(PushFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a push cannot avoid: one copy of the frame, under the same load.
void CopyFrame(benchmark::State& state)
{
    const cv::Mat frame = stitchscan::photograph({-2500, -600}, kW, kH, 1);
    cv::Mat copy;
    for (auto _ : state) {
        frame.copyTo(copy);
        benchmark::DoNotOptimize(copy.data);
    }
}
BENCHMARK(CopyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void QualityScan(benchmark::State& state)
{
    stitchscan::ScanResult r;
    for (auto _ : state)
        r = stitchscan::runScan(int(state.range(0)), int(state.range(1)), 60, 20, 34, 12);
    int lost = 0, regained = 0;
    for (int e : r.events) {
        lost += e == CZtProcessor::EventTrackingLost;
        regained += e == CZtProcessor::EventTrackingRegained;
    }
    state.counters["median_px"] = r.medianError;
    state.counters["p95_px"] = r.p95Error;
    state.counters["psnr_dB"] = r.psnr;
    state.counters["covered"] = r.coveredShare;
    state.counters["classified"] = double(r.status.size());
    state.counters["lost"] = lost;
    state.counters["regained"] = regained;
    state.counters["ms_per_frame"] = r.msPerFrame;
}
BENCHMARK(QualityScan)
    ->Args({kW, kH})
    ->Args({640, 480})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The stitching material (stitchmaterial.h) stitched frame by frame as stitch_sequence does:
// position error against the truth, share of the frames on the path placed, whether the jump
// was reported lost and then regained, time per frame.
void QualityMaterial(benchmark::State& state)
{
    stitchmaterial::Options o;
    o.width = int(state.range(0));
    o.height = int(state.range(1));
    const std::vector<stitchmaterial::Frame> path = stitchmaterial::path(o);
    const std::vector<cv::Mat> frames = stitchmaterial::photographs(o, path);
    stitchscan::MaterialRun run;
    for (auto _ : state)
        run = stitchscan::runMaterial(frames);
    const stitchmaterial::Score s = stitchmaterial::score(path, run.found);
    state.counters["frames"] = s.frames;
    state.counters["placed"] = s.placedShare;
    state.counters["median_px"] = s.median;
    state.counters["p95_px"] = s.p95;
    state.counters["jump_lost"] = s.jumpLost;
    state.counters["regained"] = s.regained;
    state.counters["ms_per_frame"] = run.msPerFrame;
}
BENCHMARK(QualityMaterial)
    ->Args({kW, kH})
    ->Args({320, 240})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
