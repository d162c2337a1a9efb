// live_rate [--seconds N]: the live roads at 1920x1080 and 30 frames a second, in real time.
// A feeder thread pushes a frame every 1/30 s, as the camera does, for N seconds (default
// 10); the processor keeps what it can and drops the rest. Prints how many results the
// depth-of-field processor published a second (the camera-SDK stand-in's focus sweep, played
// forth and back) and how many frames the stitching processor placed a second (registered
// and found good, painted or not; the stand-in's serpentine scan, played forth and back).
#include "cztedfprocessor.h"
#include "edfsweep.h"
#include "stitchscan.h"
#include "ztprocessor.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30;

// Frame k of a forth-and-back play of n frames.
size_t pingPong(size_t k, size_t n)
{
    if (n < 2)
        return 0;
    const size_t period = 2 * (n - 1);
    const size_t i = k % period;
    return i < n ? i : period - i;
}

// Pushes frames at 30 a second for the given seconds through push(frame); returns the
// seconds it took.
template <typename Push> double feed(const std::vector<cv::Mat>& frames, double seconds, const Push& push)
{
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration<double>(1.0 / kFps);
    const size_t count = size_t(seconds * kFps);
    for (size_t k = 0; k < count; ++k) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * double(k)));
        push(frames[pingPong(k, frames.size())]);
    }
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * double(count)));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct EdfCounter {
    std::atomic<int> results{0}, failures{0};
    static void onResult(void* self, int, void*, int, int, int, int)
    {
        ++static_cast<EdfCounter*>(self)->results;
    }
    static void onEvent(void* self, int) { ++static_cast<EdfCounter*>(self)->failures; }
};

double liveDepthOfField(double seconds)
{
    const EdfTest::Sweep sweep = EdfTest::standinSweep(kW, kH, 12);
    EdfCounter counter;
    double elapsed = 0;
    int results = 0;
    {
        CZtEdfProcessor processor(0, &EdfCounter::onResult, &EdfCounter::onEvent, &counter, 0);
        processor.start();
        // The first second warms the buffers up and is not counted.
        feed(sweep.frames, 1.0,
             [&](const cv::Mat& f) { processor.pushFrame(f.data, f.cols, f.rows, 8, int(f.step)); });
        const int before = counter.results;
        elapsed = feed(sweep.frames, seconds, [&](const cv::Mat& f) {
            processor.pushFrame(f.data, f.cols, f.rows, 8, int(f.step));
        });
        results = counter.results - before;
    }
    if (counter.failures)
        std::fprintf(stderr, "live_rate: the depth-of-field processor reported a failure\n");
    return results / elapsed;
}

struct StitchCounter {
    std::atomic<int> processed{0}, placed{0}, failures{0};
    static void show(void* self, const uint8_t*, int, int, int, int, int, int, int, int, int status, float,
                     bool, bool)
    {
        auto* c = static_cast<StitchCounter*>(self);
        ++c->processed;
        if (status == CZtProcessor::StatusPainted || status == CZtProcessor::StatusGoodNotPainted)
            ++c->placed;
    }
    static void event(void* self, int code)
    {
        if (code == CZtProcessor::EventFailure || code == CZtProcessor::EventOutOfMemory)
            ++static_cast<StitchCounter*>(self)->failures;
    }
};

double liveStitching(double seconds, double& processedPerSecond)
{
    // Two seconds of the scan, played forth and back: the stage moves on without a jump.
    const std::vector<stitchscan::ScanFrame> path =
        stitchscan::serpentine(kW, kH, 2 * kFps, 1 << 30, 1 << 30, 0);
    std::vector<cv::Mat> frames;
    for (size_t i = 0; i < path.size(); ++i)
        frames.push_back(stitchscan::photograph(path[i].topLeft, kW, kH, 1000 + i));
    StitchCounter counter;
    double elapsed = 0;
    int placed = 0, processed = 0;
    {
        CZtProcessor processor(kW, kH, 4 * kW, 4 * kH, 0, &StitchCounter::show, &StitchCounter::event,
                               &counter, 0, 0, 2);
        processor.seedRandom(7);
        processor.start();
        feed(frames, 1.0,
             [&](const cv::Mat& f) { processor.pushFrame(f.data, f.cols, f.rows, 8, int(f.step)); });
        const int placedBefore = counter.placed, processedBefore = counter.processed;
        elapsed = feed(frames, seconds, [&](const cv::Mat& f) {
            processor.pushFrame(f.data, f.cols, f.rows, 8, int(f.step));
        });
        placed = counter.placed - placedBefore;
        processed = counter.processed - processedBefore;
        processor.stop();
    }
    if (counter.failures)
        std::fprintf(stderr, "live_rate: the stitching processor reported a failure\n");
    processedPerSecond = processed / elapsed;
    return placed / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (!end || *end || !(seconds >= 1 && seconds <= 600)) {
                std::fprintf(stderr, "live_rate: --seconds takes a number from 1 to 600\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: live_rate [--seconds N]\n");
            return 2;
        }
    }
    const double edf = liveDepthOfField(seconds);
    std::printf("live depth of field %dx%d at %d fps: %.1f results a second\n", kW, kH, kFps, edf);
    std::fflush(stdout);
    double processed = 0;
    const double placed = liveStitching(seconds, processed);
    std::printf("live stitching %dx%d at %d fps: %.1f placed a second\n", kW, kH, kFps, placed);
    std::printf("live stitching %dx%d at %d fps: %.1f registered a second (placed or not)\n", kW, kH, kFps,
                processed);
    return 0;
}
