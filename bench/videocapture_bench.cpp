// Speed of the video-capture port's frame conversions at 1920x1080: YUYV to bottom-up
// BGR next to a memcpy of the BGR output in the same run (goal: at most 2x), and an MJPEG
// frame of 4:2:2 through the size check and the network-camera library's decoder, as the
// port does it (goal: at most 8 ms).
#include "captureport.h"
#include "kestnamsim.h"

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<uint8_t> yuyvFrame()
{
    std::vector<uint8_t> f(size_t(kWidth) * kHeight * 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 2; ++x)
            f[size_t(y) * kWidth * 2 + x] = uint8_t(x & 1 ? (x * 3 + y) : (16 + (x + y * 7) % 220));
    return f;
}

void BM_MemcpyBgr1080p(benchmark::State& state)
{
    std::vector<uint8_t> src(size_t(capture::bgrStride(kWidth)) * kHeight, 7);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBgr1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_YuyvToBgr1080p(benchmark::State& state)
{
    const std::vector<uint8_t> src = yuyvFrame();
    std::vector<uint8_t> dst(size_t(capture::bgrStride(kWidth)) * kHeight);
    for (auto _ : state) {
        capture::yuyvToBottomUpBgr(src.data(), kWidth * 2, dst.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_YuyvToBgr1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MjpegDecode1080p(benchmark::State& state)
{
    // A camera-like picture: smooth gradients with fine texture, JPEG 4:2:2 at quality 85.
    const int stride = capture::bgrStride(kWidth);
    std::vector<uint8_t> picture(size_t(stride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 3; ++x)
            picture[size_t(y) * stride + x] = uint8_t((x / 3 + y) / 12 + ((x * 7 + y * 13) % 17));
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, picture.data(), kWidth, stride, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_422, 85,
                TJFLAG_BOTTOMUP);
    tjDestroy(compressor);
    void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, kWidth, kHeight);
    std::vector<uint8_t> out(picture.size());
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        if (!capture::jpegFrameSize(jpeg, size, &w, &h) || w != kWidth || h != kHeight ||
            MJPGDecoderDecode(decoder, jpeg, int(size), out.data()) < 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["jpeg_bytes"] = double(size);
    MJPGDecoderClose(decoder);
    tjFree(jpeg);
}
BENCHMARK(BM_MjpegDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public RunTimesReporter
{
public:
    void printSummary() const
    {
        const auto copy = times.find("BM_MemcpyBgr1080p/real_time");
        const auto yuyv = times.find("BM_YuyvToBgr1080p/real_time");
        const auto mjpeg = times.find("BM_MjpegDecode1080p/real_time");
        if (copy != times.end() && yuyv != times.end() && copy->second > 0)
            std::printf("YUYV to bottom-up BGR 1920x1080: %.1f us, memcpy of the output %.1f us, ratio %.2f "
                        "(goal <= 2.00)\n",
                        yuyv->second, copy->second, yuyv->second / copy->second);
        if (mjpeg != times.end())
            std::printf("MJPEG 1920x1080 through the decoder: %.2f ms (goal <= 8.00)\n", mjpeg->second);
    }

};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
