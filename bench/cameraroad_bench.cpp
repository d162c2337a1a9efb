// The USB camera's per-frame steps at 3840 x 2160 on its frame thread (dark-field
// correction when on, the live picture made straight from the frame as the device
// delivers it) next to a memcpy of the same frame; dark-field subtraction and repair of a
// 20 Mpixel frame next to its memcpy; and the recorder's writeVideoFrame at 1920 x 1080,
// which must return within 1 ms while the frame waits in the recorder's queue for its
// thread and the writer encodes on its own. Ratios are printed at the end.
#include "camerahost.h"
#include "frameops.h"
#include "picturering.h"
#include "sdkfunctiontable.h"
#include "ztcamera.h"
#include "ztdfc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> makeFrame(int width, int height, uint8_t base)
{
    std::vector<uint8_t> frame(size_t(frameStride(width)) * size_t(height));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(base + (i * 131 + 7) % 64);
    return frame;
}

// A dark-field corrector holding a dark frame with a few hundred hot pixels.
std::unique_ptr<ZtDfc> darkCorrector(int width, int height)
{
    auto dfc = std::make_unique<ZtDfc>();
    std::vector<uint8_t> dark = makeFrame(width, height, 0);
    for (size_t i = 0; i < dark.size(); ++i)
        dark[i] = uint8_t(dark[i] / 8);
    for (int k = 0; k < 400; ++k) {
        const int x = 1 + (k * 7919) % (width - 2), y = 1 + (k * 104729) % (height - 2);
        uint8_t* p = dark.data() + size_t(y) * size_t(frameStride(width)) + size_t(x) * 3;
        p[0] = p[1] = p[2] = 250;
    }
    dfc->beginCapture(width, height, 1, nullptr, nullptr);
    dfc->addFrame(dark.data());
    dfc->enabled = true;
    return dfc;
}

void BM_Memcpy(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint8_t> src = makeFrame(w, h, 10), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Args({3840, 2160})->Args({5472, 3648})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The steps of one live frame after the pull, as the USB camera's frame thread runs them
// when no step needs the frame upright; the canvas holds the picture before.
void BM_UsbFrameSteps(benchmark::State& state)
{
    const int w = 3840, h = 2160;
    const bool darkField = state.range(0) != 0;
    std::vector<uint8_t> frame = makeFrame(w, h, 10);
    std::unique_ptr<ZtDfc> dfc = darkField ? darkCorrector(w, h) : nullptr;
    PictureRing pictures;
    LivePicture shown;
    for (auto _ : state) {
        if (dfc && dfc->addFrame(frame.data(), w, h))
            dfc->apply(frame.data(), w, h);
        pictures.publish(frame.data(), w, h, true);
        shown = pictures.take();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UsbFrameSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DarkFieldApply(benchmark::State& state)
{
    const int w = 5472, h = 3648; // 20 Mpixel
    std::vector<uint8_t> frame = makeFrame(w, h, 40);
    std::unique_ptr<ZtDfc> dfc = darkCorrector(w, h);
    for (auto _ : state) {
        dfc->apply(frame.data(), w, h);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DarkFieldApply)->Unit(benchmark::kMicrosecond)->UseRealTime();

class NoHost : public CameraHost
{
public:
    QString path;
    int currentViewKind() const override { return LiveView; }
    QString quickSavePath(bool) override { return path; }
};

void BM_WriteVideoFrame(benchmark::State& state)
{
    static SdkFunctionTable table;
    static const bool loaded = loadSdkLibraries(&table, QStringLiteral(MIRELVA_APP_DIR));
    if (!loaded) {
        state.SkipWithError("camera libraries not found");
        return;
    }
    NoHost host;
    host.path = QDir::temp().filePath(QStringLiteral("cameraroad_bench.mp4"));
    setCameraHost(&host);
    const int w = 1920, h = 1080;
    std::vector<uint8_t> frame = makeFrame(w, h, 30);
    {
        ZtCamera camera;
        camera.recordFrameRate = 30.0f;
        camera.frameClock.start();
        camera.startRecording(w, h);
        for (auto _ : state) {
            camera.writeVideoFrame(frame.data(), w, h);
            // 30 frames a second, as a 1080p camera delivers them.
            state.PauseTiming();
            QThread::usleep(33000);
            state.ResumeTiming();
        }
        camera.stopRecording();
    }
    setCameraHost(nullptr);
    QFile::remove(host.path);
}
BENCHMARK(BM_WriteVideoFrame)->Iterations(120)->Unit(benchmark::kMicrosecond)->UseRealTime();

class RatioReporter : public RunTimesReporter
{
public:
    void printRatios() const
    {
        const double copy4k = at("BM_Memcpy/3840/2160/real_time");
        const double copy20m = at("BM_Memcpy/5472/3648/real_time");
        const double off = at("BM_UsbFrameSteps/0/real_time");
        const double on = at("BM_UsbFrameSteps/1/real_time");
        const double dfc = at("BM_DarkFieldApply/real_time");
        const double write = at("BM_WriteVideoFrame/iterations:120/real_time");
        if (copy4k > 0 && off > 0)
            std::printf("USB frame steps 3840x2160, dark field off: %.0f us, memcpy %.0f us, ratio %.2f (goal <= 4.00)\n",
                        off, copy4k, off / copy4k);
        if (copy4k > 0 && on > 0)
            std::printf("USB frame steps 3840x2160, dark field on: %.0f us, memcpy %.0f us, ratio %.2f\n", on,
                        copy4k, on / copy4k);
        if (copy20m > 0 && dfc > 0)
            std::printf("dark-field subtract and repair 20 Mpixel: %.0f us, memcpy %.0f us, ratio %.2f (goal <= 3.00)\n",
                        dfc, copy20m, dfc / copy20m);
        if (write > 0)
            std::printf("writeVideoFrame 1920x1080: %.0f us (goal <= 1000)\n", write);
    }

};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RatioReporter reporter;
    return runAndReport(argc, argv, reporter, [&] { reporter.printRatios(); });
}
