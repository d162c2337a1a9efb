// Frame production of the camera-SDK stand-in. RenderFrame: the specimen sampled into a
// frame with the whole sensor model on (noise, fixed pattern, shading, hot pixels), the
// specimen's tiles drawn beforehand, as in a running camera; the goals are 3 ms at
// 1920x1080 and 10 ms at 3840x2160 of one core. CameraFrame: one frame of a camera in
// stepped mode through the library (render, measurements, callback, pull); the stage
// stands still, so the camera keeps the scene and its worker draws the frame's sensor over
// it, in bands on a few threads; the pull copies the finished frame.
// RenderStillField: that drawing alone. SweepFrame: frames of a focus sweep (a new focus
// every frame, so nothing is kept), over the plain specimen as the live cameras sweep it and
// over one with depth steps (third argument, micrometres) as the depth-of-field tests
// sweep it. DrawTile: one tile of the specimen, what a first frame pays per tile
// it needs.
#include "raveradhooks.h"
#include "sdkapi.h"
#include "specimen.h"
#include "specimentiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
SdkDllEnumCameraFn DllEnumCamera;
SdkCam_OpenFn Rvd_Open;
SdkCam_CloseFn Rvd_Close;
SdkCam_StartPullModeWithCallbackFn Rvd_StartPullModeWithCallback;
SdkCam_PullImageFn Rvd_PullImage;
RvdSimConfigureFn RvdSim_Configure;
RvdSimStepFn RvdSim_Step;
}

namespace {

standin::FrameRequest cameraLike(int width, int height)
{
    standin::FrameRequest r;
    r.width = width;
    r.height = height;
    r.red = 1.0;
    r.green = 0.86;
    r.blue = 0.62;
    r.blackLevel = 2;
    r.readNoise = 0.3;
    r.photonNoise = 0.03;
    r.vignetting = 0.12;
    r.sensorSeed = 7;
    r.fixedPattern = 0.7;
    r.hotPixels = 200;
    r.hotLevel = 40;
    return r;
}

void RenderFrame(benchmark::State& state)
{
    standin::FrameRequest r = cameraLike(int(state.range(0)), int(state.range(1)));
    const int64_t stride = sdkFrameStride(r.width);
    std::vector<uint8_t> frame(size_t(stride * r.height));
    r.noiseSeed = 1;
    standin::renderFrame(r, frame.data(), stride); // draws the tiles
    for (auto _ : state) {
        ++r.noiseSeed;
        standin::renderFrame(r, frame.data(), stride);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * r.height);
}
BENCHMARK(RenderFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The same with the scene kept from the frame before, as a camera on a still stage draws.
void RenderStillField(benchmark::State& state)
{
    standin::FrameRequest r = cameraLike(int(state.range(0)), int(state.range(1)));
    const int64_t stride = sdkFrameStride(r.width);
    std::vector<uint8_t> frame(size_t(stride * r.height));
    standin::SceneCache scene;
    r.noiseSeed = 1;
    standin::renderFrame(r, frame.data(), stride, &scene); // draws the tiles, keeps the scene
    for (auto _ : state) {
        ++r.noiseSeed;
        standin::renderFrame(r, frame.data(), stride, &scene);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * r.height);
}
BENCHMARK(RenderStillField)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void SweepFrame(benchmark::State& state)
{
    standin::FrameRequest r = cameraLike(int(state.range(0)), int(state.range(1)));
    r.depthStep = double(state.range(2));
    r.centreX = 1000 + r.width / 2.0;
    r.centreY = 3000 + r.height / 2.0;
    const int64_t stride = sdkFrameStride(r.width);
    std::vector<uint8_t> frame(size_t(stride * r.height));
    // 12 focus positions over the field's depths, steps included, as a sweep takes them.
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y <= r.height; y += 16)
        for (int x = 0; x <= r.width; x += 16) {
            const double d = standin::specimenDepth(1000 + x, 3000 + y);
            lo = std::min(lo, d);
            hi = std::max(hi, d + r.depthStep);
        }
    std::vector<double> focus;
    for (int k = 0; k < 12; ++k)
        focus.push_back(lo - 1 + (hi - lo + 2) * k / 11);
    r.noiseSeed = 1;
    for (double f : focus) { // draws the tiles
        r.focus = f;
        standin::renderFrame(r, frame.data(), stride);
    }
    size_t k = 0;
    for (auto _ : state) {
        ++r.noiseSeed;
        r.focus = focus[k++ % focus.size()];
        standin::renderFrame(r, frame.data(), stride);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stride * r.height);
}
BENCHMARK(SweepFrame)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 6})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 6})
    ->Unit(benchmark::kMillisecond);

void onEvent(uint32_t, void*) {}

void CameraFrame(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::string config =
        "stepped 1\ncamera color resolution=" + std::to_string(width) + "x" + std::to_string(height) + "\n";
    if (RvdSim_Configure(config.c_str()) != SDK_S_OK) {
        state.SkipWithError("configuration refused");
        return;
    }
    std::vector<SdkDeviceRecord> records(SDK_MAX_USB_DEVICES);
    SdkHandle h = DllEnumCamera(records.data()) > 0 ? Rvd_Open(records[0].id) : nullptr;
    if (!h || Rvd_StartPullModeWithCallback(h, onEvent, nullptr) != SDK_S_OK) {
        state.SkipWithError("no camera");
        return;
    }
    std::vector<uint8_t> frame(size_t(sdkFrameStride(width) * height));
    RvdSim_Step(h, 2); // tiles drawn, buffers made
    for (auto _ : state) {
        RvdSim_Step(h, 1);
        int w = 0, hh = 0;
        benchmark::DoNotOptimize(Rvd_PullImage(h, frame.data(), 24, &w, &hh));
    }
    Rvd_Close(h);
}
// The camera renders on its own thread: real time is what a frame costs.
BENCHMARK(CameraFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawTile(benchmark::State& state)
{
    int64_t column = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(standin::TileCache::draw(0, ++column, 17));
}
BENCHMARK(DrawTile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
