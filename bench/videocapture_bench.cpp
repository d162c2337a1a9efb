// Speed of the video-capture port's frame conversions at 1920x1080: YUYV to bottom-up
// BGR next to a memcpy of the BGR output in the same run (goal: at most 2x), and an MJPEG
// frame of 4:2:2 through the size check and the network-camera library's decoder, as the
// port does it (goal: at most 8 ms); and a video-capture camera streaming 1080p60 from the
// simulated port while the GUI thread is blocked for 2 s (goal: at most one frame waits
// for the GUI thread, memory flat).
#include "camerahost.h"
#include "captureport.h"
#include "kestnamsim.h"
#include "simulatedcaptureport.h"
#include "ztscamera.h"
#include "ztscmoscameraport.h"
#include "ztscmosdevicetable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Builds a repeatable YUYV test frame. Even bytes are luma, kept in 16 to 235 by the modulo; odd
// bytes are chroma and wrap at 256. At x = 100, y = 100 the luma is 16 + 800 % 220 = 156.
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
    // Source and destination have the size of the BGR output in BM_YuyvToBgr1080p, so the ratio in
    // printSummary compares equal amounts of written memory.
    std::vector<uint8_t> src(size_t(capture::bgrStride(kWidth)) * kHeight, 7);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Nothing reads dst, so without these two calls the compiler could drop the copy and the
        // loop would time nothing.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
// UseRealTime adds "/real_time" to the reported name, and printSummary looks the result up under
// that full name.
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
    // Here x counts bytes, so x / 3 is the pixel column and the gradient is the same for all three
    // channels; the modulo adds 0 to 16 of texture. At x = 300, y = 200 the byte is 25 + 8 = 33.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 3; ++x)
            picture[size_t(y) * stride + x] = uint8_t((x / 3 + y) / 12 + ((x * 7 + y * 13) % 17));
    tjhandle compressor = tjInitCompress();
    // A null buffer makes tjCompress2 allocate one itself, which is why it is released with tjFree
    // at the end.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(compressor, picture.data(), kWidth, stride, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_422, 85,
                TJFLAG_BOTTOMUP);
    tjDestroy(compressor);
    // The decoder is opened once, outside the timed loop, so its setup does not count in the time
    // per frame.
    void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, kWidth, kHeight);
    std::vector<uint8_t> out(picture.size());
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        // The size read from the header is checked first, and the || chain skips the decode on a
        // mismatch, because decoder and out are both sized for 1920x1080.
        if (!capture::jpegFrameSize(jpeg, size, &w, &h) || w != kWidth || h != kHeight ||
            MJPGDecoderDecode(decoder, jpeg, int(size), out.data()) < 0) {
            // SkipWithError does not leave the loop by itself; the break does, and the clean-up
            // below still runs.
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

// The live view's side of the hand-over: the picture shown is kept until the next one,
// as the canvas keeps it.
class CopyingHost : public CameraHost
{
public:
    int currentViewKind() const override { return LiveView; }
    void showPicture(const LivePicture& live) override
    {
        picture = live;
        ++shown;
    }
    LivePicture picture;
    int shown = 0;
};

// Takes the resident size from the VmRSS line: "VmRSS:   51234 kB" loses its 6-character label, is
// trimmed and split at the space, giving 51234. Returns -1 when the file cannot be opened or has
// no such line.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Polls the event queue in slices of up to 5 ms until the time is over; a slow handler can make it
// run longer.
void runEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct StalledGui
{
    // Stays at -1 until a run has completed, and printSummary then leaves the stall lines out. The
    // growth cannot serve as that mark, since resident memory may also shrink.
    int pendingMax = -1;
    long growthKiB = -1;
    quint64 replaced = 0;
    int shownAfter = 0;
    int delivered = 0; // by the port while the GUI thread was blocked
};
// Carries the figures from BM_StalledGui1080p60 to printSummary, which otherwise sees only run
// times.
StalledGui stalledGui;

void BM_StalledGui1080p60(benchmark::State& state)
{
    SimulatedDeviceProfile profile;
    const QString id = ZtSCMOSDeviceTable::listedDevices().value(0);
    profile.info.node = QStringLiteral("/dev/video0");
    profile.info.name = QStringLiteral("Bench Scope");
    profile.setUsbIds(id);
    profile.formats = {{capture::FormatRgb24, kWidth, kHeight}};
    // A 16 ms interval is nominally 62.5 frames a second, so about 125 frames fall into the 2 s
    // block.
    profile.frameIntervalMs = 16;
    auto port = std::make_shared<SimulatedCapturePort>();
    port->addDevice(profile);
    ZTSCMOSCAMERAPORT enumerator(port);
    CopyingHost host;
    setCameraHost(&host);
    for (auto _ : state) {
        // Declared inside the loop, so the camera is destroyed before the enumerator and the host
        // it works with.
        ZtSCamera camera(enumerator.enumerateDevices().value(0), &enumerator);
        if (camera.openCamera() != 0) {
            state.SkipWithError("the simulated camera did not open");
            break;
        }
        runEvents(1000); // the hand-over's buffers exist from here on
        const long before = residentKiB();
        const int deliveredBefore = port->framesDelivered(profile.info.node);
        // Sleeping on this thread, the one that runs the event loop, is what blocks the GUI side;
        // no events are handled until runEvents is called again.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Measured before events run again, so that it still includes whatever piled up during the
        // block.
        const long blocked = residentKiB();
        stalledGui.delivered = port->framesDelivered(profile.info.node) - deliveredBefore;
        const int shown = host.shown;
        // Gives the waiting deliveries time to be shown, so shownAfter counts pictures that
        // arrived once the thread was free.
        runEvents(500);
        stalledGui.pendingMax = camera.pendingDeliveriesMax();
        stalledGui.growthKiB = blocked - before;
        stalledGui.replaced = camera.framesReplaced();
        stalledGui.shownAfter = host.shown - shown;
        camera.closeCamera();
    }
    // The host is a local object, so it is uninstalled before it goes out of scope, also after a
    // failed open.
    setCameraHost(nullptr);
    state.counters["pending_max"] = stalledGui.pendingMax;
    state.counters["growth_KiB"] = double(stalledGui.growthKiB);
}
// One iteration is enough, as the result lies in the counters and stalledGui and not in the time.
BENCHMARK(BM_StalledGui1080p60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

class RatioReporter : public RunTimesReporter
{
public:
    void printSummary() const
    {
        const auto copy = times.find("BM_MemcpyBgr1080p/real_time");
        const auto yuyv = times.find("BM_YuyvToBgr1080p/real_time");
        const auto mjpeg = times.find("BM_MjpegDecode1080p/real_time");
        // Either benchmark may be absent, for example when filtered out, and the copy time is a
        // divisor. 300 us against 150 us would print a ratio of 2.00, just within the goal.
        if (copy != times.end() && yuyv != times.end() && copy->second > 0)
            std::printf("YUYV to bottom-up BGR 1920x1080: %.1f us, memcpy of the output %.1f us, ratio %.2f "
                        "(goal <= 2.00)\n",
                        yuyv->second, copy->second, yuyv->second / copy->second);
        if (mjpeg != times.end())
            std::printf("MJPEG 1920x1080 through the decoder: %.2f ms (goal <= 8.00)\n", mjpeg->second);
        if (stalledGui.pendingMax >= 0) {
            std::printf("1080p60 with the GUI thread blocked 2 s: pending frames max %d (goal <= 1)\n",
                        stalledGui.pendingMax);
            std::printf("1080p60 with the GUI thread blocked 2 s: %d frames from the port (%.1f per s), %llu "
                        "replaced before shown\n",
                        stalledGui.delivered, stalledGui.delivered / 2.0,
                        static_cast<unsigned long long>(stalledGui.replaced));
            // The limit is one BGR frame in KiB: with 5760 bytes a row, 5760 * 1080 / 1024 = 6075.
            std::printf("1080p60 with the GUI thread blocked 2 s: memory growth %ld KiB (goal: flat, < %d KiB, "
                        "one frame)\n",
                        stalledGui.growthKiB, capture::bgrStride(kWidth) * kHeight / 1024);
        }
    }

};

} // namespace

int main(int argc, char** argv)
{
    // Must exist before runEvents is used; its thread plays the part of the GUI thread.
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    return runAndReport(argc, argv, reporter, [&] { reporter.printSummary(); });
}
