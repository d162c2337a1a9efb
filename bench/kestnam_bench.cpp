// Speed of the network-camera library's video writer and MJPEG decoder on 1920x1080
// camera frames: .ser writing against a plain write of the same bytes to the same
// folder, both until the data is on the disk (the ratio shows what the writer adds to
// the disk's own time), .mp4 encoding at 60 frames per second in frames per second,
// and the decoding time of one 4:2:2 MJPEG frame.
// The files go to $KESTNAM_BENCH_DIR, else the current folder.
#include "kestnamsim.h"
#include "specimen.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 60;

std::string benchFile(const char* name)
{
    const char* dir = std::getenv("KESTNAM_BENCH_DIR");
    return std::string(dir && *dir ? dir : ".") + "/" + name;
}

// Camera-like frames: the specimen panning across the field, with sensor noise.
const std::vector<std::vector<uint8_t>>& cameraFrames()
{
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> out;
        const int64_t stride = sdkFrameStride(kWidth);
        uint32_t noise = 12345;
        for (int i = 0; i < kFrames; ++i) {
            std::vector<uint8_t> frame(size_t(stride * kHeight));
            standin::FrameRequest request;
            request.width = kWidth;
            request.height = kHeight;
            request.centreX = 4.0 * i;
            request.centreY = 2.0 * i;
            request.noiseSeed = uint64_t(i) + 1;
            standin::renderFrame(request, frame.data(), stride);
            for (uint8_t& b : frame) {
                noise = noise * 1664525u + 1013904223u;
                b = uint8_t(std::min(255, std::max(0, int(b) + int(noise >> 29) - 4)));
            }
            out.push_back(std::move(frame));
        }
        return out;
    }();
    return frames;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void BM_SerWrite1080p(benchmark::State& state)
{
    const auto& frames = cameraFrames();
    const std::string serPath = benchFile("kestnam_bench.ser");
    const std::string rawPath = benchFile("kestnam_bench.raw");
    const size_t frameBytes = size_t(kWidth) * 3 * kHeight;
    double serSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        void* writer = Ksn_OpenVideo(kWidth, kHeight, 60, 10000000, 100, serPath.c_str(), 0);
        if (!writer) {
            state.SkipWithError("cannot create the .ser file");
            return;
        }
        for (int i = 0; i < kFrames; ++i)
            Ksn_WriteVideo(writer, frames[size_t(i)].data(), i * 16);
        Ksn_CloseVideo(writer);
        syncFile(serPath); // both sides end with their bytes on the disk
        const double ser = seconds(start);
        state.SetIterationTime(ser);
        serSeconds += ser;

        // The same pictures written straight to the same folder (at this width the
        // rows have no padding, so the frames are the bytes a .ser file holds).
        start = std::chrono::steady_clock::now();
        const int fd = ::open(rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; i < kFrames; ++i)
            if (::write(fd, frames[size_t(i)].data(), frameBytes) < 0)
                break;
        ::fdatasync(fd);
        ::close(fd);
        rawSeconds += seconds(start);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(frameBytes));
    state.counters["ratio_to_plain_write"] = serSeconds / rawSeconds;
    std::remove(serPath.c_str());
    std::remove(rawPath.c_str());
}
BENCHMARK(BM_SerWrite1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Mp4Encode1080p(benchmark::State& state)
{
    const auto& frames = cameraFrames();
    const std::string path = benchFile("kestnam_bench.mp4");
    constexpr int kEncoded = 2 * kFrames;
    for (auto _ : state) {
        void* writer = Ksn_OpenVideo(kWidth, kHeight, 60, 10000000, 100, path.c_str(), 0);
        if (!writer) {
            state.SkipWithError("cannot create the .mp4 file");
            return;
        }
        for (int i = 0; i < kEncoded; ++i)
            Ksn_WriteVideo(writer, frames[size_t(i % kFrames)].data(), i * 16);
        Ksn_CloseVideo(writer); // waits for the last frame to be encoded and written
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEncoded);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kEncoded, benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_Mp4Encode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_MjpegDecode1080p422(benchmark::State& state)
{
    // The picture as a camera would send it: BGR bottom-up turned into a JPEG of 4:2:2.
    const std::vector<uint8_t>& frame = cameraFrames()[0];
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, frame.data(), kWidth, int(sdkFrameStride(kWidth)), kHeight, TJPF_BGR, &jpeg,
                &size, TJSAMP_422, 85, TJFLAG_BOTTOMUP);
    tjDestroy(compressor);
    void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, kWidth, kHeight);
    std::vector<uint8_t> out(frame.size());
    for (auto _ : state) {
        if (MJPGDecoderDecode(decoder, jpeg, int(size), out.data()) != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["jpeg_bytes"] = double(size);
    MJPGDecoderClose(decoder);
    tjFree(jpeg);
}
BENCHMARK(BM_MjpegDecode1080p422)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
