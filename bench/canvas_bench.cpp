// The live canvas with a 3840 x 2160 camera frame: setFrame next to a memcpy of the same
// frame (goal: at most 2 times, and no allocation); the picture a camera's frame thread
// makes of such a frame as the device delivers it, in its ring of reused buffers, next to
// the same memcpy (no allocation either); and one paint of the live canvas showing that
// picture in a 1600 x 1000 window with 20 measurement shapes, at the fit zoom and at
// 100 % (goal: at most 2 ms each), and at the fit zoom with a new picture fresh from
// memory for every paint, as the live view paints. Allocations are counted by wrapping the C allocator of
// this program.
#include "frameops.h"
#include "measurehost.h"
#include "picturering.h"
#include "shapefactory.h"
#include "shapetypes.h"
#include "textdictionary.h"
#include "ztmeasuremanager.h"
#include "ztpresentwidget.h"
#include "ztscalebar.h"
#include "ztshape.h"
#include "ztvideoview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "runtimesreporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

} // namespace

extern "C" void* malloc(size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    return __libc_realloc(pointer, size);
}

namespace {

constexpr int frameWidth = 3840;
constexpr int frameHeight = 2160;
const QSize window(1600, 1000);

std::vector<uchar> makeFrame()
{
    const size_t stride = (3 * frameWidth + 3) / 4 * 4;
    std::vector<uchar> frame(stride * frameHeight);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uchar(i * 131 + (i >> 12));
    return frame;
}

class BenchHost : public MeasureHost
{
public:
    double zoom = 1.0;
    std::optional<double> currentViewScale() const override { return zoom; }
    double currentResolution() const override { return 2e6; }
    int currentUnitIndex() const override { return 2; }
};

TextDictionary benchTexts{{"ids_perimeter", "Perimeter"}, {"ids_sheet4", "Area"}, {"ids_sheet3", "Diameter"},
                          {"ids_sheet5", "Length"},       {"ids_width", "Width"}, {"ids_abbrum", "um"},
                          {"ids_autoe", "Auto Exposure"}};

// 20 shapes of five kinds with their labels, spread over the frame.
void addShapes(ZtMeasureManager* manager)
{
    static const int types[] = {ShapeRect, ShapeEllipse, ShapeArbLine, ShapeArrow, ShapeText};
    QList<ZtShape*> shapes;
    for (int i = 0; i < 20; ++i) {
        ZtShape* shape = createShape(types[i % 5]).release();
        const QPointF a(100 + (i % 5) * 700, 150 + (i / 5) * 480);
        shape->setPoint(0, a);
        shape->setPoint(1, a + QPointF(420, 260));
        if (types[i % 5] == ShapeText)
            shape->setText(QStringLiteral("Note %1").arg(i));
        shape->name = QStringLiteral("S%1").arg(i);
        shapes << shape;
    }
    manager->setShapes(shapes);
    manager->clearSelection();
}

// The live view as the main window shows it, with one live picture in (as a camera's frame
// thread makes it) and the exposure rectangle on.
struct LiveScene {
    BenchHost host;
    ZtVideoView view{nullptr};
    ZtPresentWidget* canvas = view.presentWidget();
    std::vector<uchar> frame = makeFrame();
    PictureRing pictures;

    LiveScene()
    {
        setMeasureHost(&host);
        setTextDictionary(&benchTexts);
        canvas->setFixedSize(window);
        view.resize(window + QSize(40, 40));
        view.show();
        view.allocFrame(frameWidth, frameHeight);
        pictures.publish(frame.data(), frameWidth, frameHeight, true);
        view.setPicture(pictures.take());
        view.setAuxRect(AUX_RECT_AE, QRect(QPoint(1200, 700), QPoint(2600, 1500)));
        view.setAuxRectHidden(AUX_RECT_AE, false);
        if (!qEnvironmentVariableIsSet("CANVAS_BENCH_NO_SHAPES"))
            addShapes(canvas->measureManager());
        QCoreApplication::processEvents();
    }
    ~LiveScene()
    {
        setMeasureHost(nullptr);
        setTextDictionary(nullptr);
    }
};

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uchar> src = makeFrame();
    std::vector<uchar> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SetFrame(benchmark::State& state)
{
    LiveScene scene;
    // The first repaint request after a paint lets Qt note the widget as dirty; what is
    // counted is the copy of the frames that follow.
    scene.canvas->setFrame(scene.frame.data(), frameWidth, frameHeight);
    allocationCount = 0;
    countingAllocations = true;
    for (auto _ : state) {
        scene.canvas->setFrame(scene.frame.data(), frameWidth, frameHeight);
        benchmark::ClobberMemory();
    }
    countingAllocations = false;
    state.counters["allocations"] = double(allocationCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.frame.size()));
}
BENCHMARK(BM_SetFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame thread's part: a device frame (bottom-up BGR) into the ring's next free
// buffer, while the canvas holds the picture before it.
void BM_PublishPicture(benchmark::State& state)
{
    std::vector<uchar> frame = makeFrame();
    PictureRing ring;
    LivePicture shown;
    for (int i = 0; i < 3; ++i) { // the buffers exist from here on
        ring.publish(frame.data(), frameWidth, frameHeight, true);
        shown = ring.take();
    }
    allocationCount = 0;
    countingAllocations = true;
    for (auto _ : state) {
        ring.publish(frame.data(), frameWidth, frameHeight, true);
        shown = ring.take();
        benchmark::ClobberMemory();
    }
    countingAllocations = false;
    state.counters["allocations"] = double(allocationCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_PublishPicture)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One paint of the canvas into a surface of the window's size, as a backing store gets it.
// With `fresh`, every paint shows a new picture the frame thread has just written (so it
// comes from memory, as a live picture does), made outside the timing.
void paintAt(benchmark::State& state, bool fit, bool fresh = false)
{
    LiveScene scene;
    if (fit)
        scene.view.fitToWindow();
    else
        scene.view.zoomToIndex(8);
    scene.host.zoom = scene.view.scale();
    QImage surface(window, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            scene.pictures.publish(scene.frame.data(), frameWidth, frameHeight, true);
            scene.view.setPicture(scene.pictures.take());
            state.ResumeTiming();
        }
        scene.canvas->render(&surface, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::ClobberMemory();
    }
    state.counters["zoom %"] = scene.view.scale() * 100.0;
}

void BM_PaintFit(benchmark::State& state)
{
    paintAt(state, true);
}
BENCHMARK(BM_PaintFit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PaintFitFresh(benchmark::State& state)
{
    paintAt(state, true, true);
}
BENCHMARK(BM_PaintFitFresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Paint100(benchmark::State& state)
{
    paintAt(state, false);
}
BENCHMARK(BM_Paint100)->Unit(benchmark::kMicrosecond)->UseRealTime();

class RatioReporter : public RunTimesReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto allocations = run.counters.find("allocations");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && allocations != run.counters.end())
                (run.benchmark_name().rfind("BM_Publish", 0) == 0 ? publishAllocations
                                                                  : setFrameAllocations) =
                    allocations->second.value;
        }
        RunTimesReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const double copy = at("BM_Memcpy/real_time");
        const double set = at("BM_SetFrame/real_time");
        if (copy > 0 && set > 0)
            std::printf("setFrame 3840x2160: %.1f us, memcpy %.1f us, ratio %.2f (goal <= 2.00), "
                        "allocations %.0f (goal 0)\n",
                        set, copy, set / copy, setFrameAllocations);
        const double publish = at("BM_PublishPicture/real_time");
        if (copy > 0 && publish > 0)
            std::printf("picture of a 3840x2160 device frame: %.1f us, memcpy %.1f us, ratio %.2f, "
                        "allocations %.0f (goal 0)\n",
                        publish, copy, publish / copy, publishAllocations);
        const double fit = at("BM_PaintFit/real_time");
        const double full = at("BM_Paint100/real_time");
        const double fresh = at("BM_PaintFitFresh/real_time");
        if (fit > 0)
            std::printf("paint 1600x1000 at fit zoom, 20 shapes: %.2f ms (goal <= 2.00)\n", fit / 1000.0);
        if (fresh > 0)
            std::printf("paint 1600x1000 at fit zoom of a new live picture each time: %.2f ms\n",
                        fresh / 1000.0);
        if (full > 0)
            std::printf("paint 1600x1000 at 100 %%, 20 shapes: %.2f ms (goal <= 2.00)\n", full / 1000.0);
    }

private:
    double setFrameAllocations = -1;
    double publishAllocations = -1;
};

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform's notes about window hints say nothing about the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    RatioReporter reporter;
    return runAndReport(argc, argv, reporter, [&] { reporter.printSummary(); });
}
