// The stitching view while a run reports: one report that asks for the shown region
// (the mosaic region rendered at screen size by the processor's canvas) and the repaint
// of a 1600 x 1000 canvas with the live frame, outline and quality bar over it, for a
// 1920 x 1080 camera on its 7680 x 4320 mosaic, at 100 % and at the 75 % zoom step.
// Prints last:
//   stitch view repaint 1600x1000 at Z %: M ms (goal <= 10.00)
#include "textdictionary.h"
#include "ztprocessor.h"
#include "ztstitchview.h"
#include "ztstitchwidget.h"

#include <QApplication>
#include <QImage>

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrameW = 1920, kFrameH = 1080;

void BM_StitchRepaint(benchmark::State& state)
{
    const double zoom = double(state.range(0)) / 100.0;
    ZtStitchView view(nullptr);
    ZtStitchWidget* canvas = view.stitchWidget();
    canvas->setFixedSize(1600, 1000);
    view.allocFrame(4 * kFrameW, 4 * kFrameH);
    view.setBusy(true);
    view.setScale(zoom);
    auto processor = std::make_shared<CZtProcessor>(kFrameW, kFrameH, 4 * kFrameW, 4 * kFrameH, 0, nullptr,
                                                    nullptr, nullptr, 0, 0, 2);
    view.setProcessor(processor);
    std::vector<uchar> frame(size_t((kFrameW * 3 + 3) & ~3) * kFrameH, 120);
    QImage target(1600, 1000, QImage::Format_RGB32);
    uchar mosaic = 0;
    int step = 0;
    // One report to start the run and the live frame that goes over it.
    view.setStitchImage(&mosaic, 4 * kFrameW, 4 * kFrameH, kFrameW, kFrameH, 2800, 1600, 1, 0.6f, 1, 0);
    view.setFrame(frame.data(), kFrameW, kFrameH);
    for (auto _ : state) {
        const int x = 2800 + (step % 50) * 8, y = 1600 + (step % 30) * 5;
        ++step;
        view.setStitchImage(&mosaic, 4 * kFrameW, 4 * kFrameH, kFrameW, kFrameH, x, y, 1, 0.6f, 1, 0);
        canvas->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    if (canvas->regionPicture().isNull())
        state.SkipWithError("nothing was rendered");
    view.setBusy(false);
}
BENCHMARK(BM_StitchRepaint)->Arg(100)->Arg(75)->Unit(benchmark::kMillisecond)->UseRealTime();

class GoalReporter : public RunTimesReporter
{
public:
    void printSummary() const
    {
        for (const auto& [name, ms] : times) {
            const std::string zoom = name.substr(name.find('/') + 1, name.rfind('/') - name.find('/') - 1);
            std::printf("stitch view repaint 1600x1000 at %s %%: %.2f ms (goal <= 10.00)\n", zoom.c_str(),
                        ms);
        }
    }

};

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TextDictionary texts;
    setTextDictionary(&texts);
    GoalReporter reporter;
    return runAndReport(argc, argv, reporter, [&] { reporter.printSummary(); });
}
