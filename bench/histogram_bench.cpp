// The histogram panel's two costs: taking a new histogram and painting the widget at
// 640 x dpiScaled(120) into an offscreen image (goal: at most 1 ms), and 10,000 setHistogram calls from
// another thread while the GUI thread is blocked, after which at most one block may wait (goal: at most 1).
// Run with QT_QPA_PLATFORM=offscreen.
#include "startup.h"
#include "zthistpanel.h"
#include "zthistwidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

std::array<float, 1024> makeHistogram(int shift)
{
    std::array<float, 1024> h{};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) {
            const double x = (i - 90.0 - 20.0 * c - shift) / 40.0;
            h[size_t(c * 256 + i)] = float(1000.0 * std::exp(-x * x) + 30.0 * ((i * 7 + c) % 5));
        }
    return h;
}

double paintMs = 0.0; // the slower of the two channel choices
int worstPending = 0;

// Counts the queued calls the panel receives.
class CallCounter : public QObject
{
public:
    int calls = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

void BM_HistogramPaint(benchmark::State& state)
{
    ZtHistWidget widget;
    widget.resize(640, dpiScaled(120));
    const auto a = makeHistogram(0);
    const auto b = makeHistogram(12);
    const ushort low[4] = {20, 20, 20, 20};
    const ushort high[4] = {230, 230, 230, 230};
    widget.setLevels(low, high);
    widget.setChannel(state.range(0));
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    // Each paint follows a new histogram, as at the frame rate.
    for (auto _ : state) {
        widget.setHistogram((flip = !flip) ? a.data() : b.data());
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(state.range(0) == 3 ? "rgb" : "grey");
}

void BM_HistogramHandOff(benchmark::State& state)
{
    ZtHistPanel panel(nullptr);
    panel.show();
    CallCounter counter;
    panel.installEventFilter(&counter);
    const auto h = makeHistogram(10);
    for (auto _ : state) {
        counter.calls = 0;
        // The GUI thread blocks in join while the other thread delivers.
        std::thread sdk([&] {
            for (int i = 0; i < 10000; ++i)
                panel.setHistogram(h.data());
        });
        sdk.join();
        const int pending = panel.pendingBlocks();
        QCoreApplication::processEvents();
        worstPending = std::max({worstPending, pending, counter.calls});
    }
    state.counters["pending_blocks"] = worstPending;
}

} // namespace

BENCHMARK(BM_HistogramPaint)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogramHandOff)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                if (run.benchmark_name().rfind("BM_HistogramPaint", 0) == 0 &&
                    run.run_type == Run::RT_Iteration)
                    paintMs = std::max(paintMs, run.GetAdjustedRealTime() / 1000.0);
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("histogram paint 640x%d: %.3f ms (goal: at most 1 ms)\n", dpiScaled(120), paintMs);
    std::printf("pending blocks after 10000 setHistogram calls: %d (goal: at most 1)\n", worstPending);
    return 0;
}
