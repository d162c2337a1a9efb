// Many shapes of mixed kinds on one image, through the main window and its result table:
// the time to open the file (its annotation holds the shapes) into the window until the
// table is filled and the window painted, to switch to another tab and back, to undo and
// to redo a removal of all shapes, and the memory each shape takes (memory taken from the
// allocator by opening the file, less what the same image without shapes takes). Prints
// last, for each count:
//   measuretable N shapes: the image without shapes opens in S s
//   measuretable N shapes: open S s (goal <= G s), switch away and back S s, undo delete-all S s,
//     redo delete-all S s, longest wait of the window S s, memory K kB per shape (goal <= 50)
// and, for each step, the time per shape at the larger count over that at the smaller:
//   measuretable per-shape time 10000 / 1000: open R (goal <= 2) ...
#include "mainwindow.h"
#include "measuretools.h"
#include "sdkfunctiontable.h"
#include "shapedrawstate.h"
#include "shapefactory.h"
#include "startup.h"
#include "textdictionary.h"
#include "ztimageannotator.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztscalebar.h"
#include "ztshape.h"
#include "zttabwidget.h"

#include "runtimesreporter.h"
#include "windowbenchmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// A camera's full-HD frame.
const QSize imageSize(1920, 1080);

// The points each kind has when drawn complete; the polygon and the curve take as many
// as the user clicks.
int completePoints(int type)
{
    if (type == ShapePoint || type == ShapeScaleBar)
        return 1;
    if (type == ShapePolygon)
        return 5;
    if (type == ShapeCurve)
        return 6;
    return pointsToComplete(type);
}

// Shapes of every storable kind in turn, each drawn through its rules around a place of
// its own on the image.
QList<ZtShape*> mixedShapes(int count)
{
    QRandomGenerator random(42);
    QList<ZtShape*> shapes;
    for (int i = 0; i < count; ++i) {
        const int type = i % ShapeCalibration;
        ZtShape* shape = createShape(type).release();
        if (auto* bar = dynamic_cast<ZtScaleBar*>(shape))
            bar->setLength(40 + random.bounded(200.0));
        const QPointF centre(100 + random.bounded(imageSize.width() - 200.0),
                             100 + random.bounded(imageSize.height() - 200.0));
        for (int p = 0; p < completePoints(type); ++p)
            shape->setPoint(p, centre + QPointF(random.bounded(120.0) - 60, random.bounded(120.0) - 60));
        if (type == ShapeText)
            shape->setText(QStringLiteral("cell %1").arg(i));
        shapes.append(shape);
    }
    return shapes;
}

QString writeImage(const QString& folder, const QString& name, int shapes)
{
    QImage image(imageSize, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path))
        return QString();
    if (shapes > 0) {
        const QList<ZtShape*> list = mixedShapes(shapes);
        setShapeImageSize(QSizeF(imageSize));
        const bool written = ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, list);
        qDeleteAll(list);
        if (!written)
            return QString();
    }
    return path;
}

// Bytes the process has taken from the allocator (large blocks included).
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Lets the window do what the step left it: posted events, the table's rows, the paint.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Seconds the step and the window's answer to it take.
template <class Step>
double timed(Step step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    settle();
    return clock.nsecsElapsed() / 1e9;
}

struct Figures {
    double plainOpen = -1, open = -1, switching = -1, undo = -1, redo = -1, longest = -1, bytesPerShape = -1;
};

std::map<int, Figures> figures;

void BM_MeasureTable(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const QString plain = writeImage(folder.path(), QStringLiteral("plain.tif"), 0);
    const QString annotated = writeImage(folder.path(), QStringLiteral("shapes.tif"), count);
    if (plain.isEmpty() || annotated.isEmpty()) {
        state.SkipWithError("the image files could not be written");
        return;
    }
    for (auto _ : state) {
        Figures f;
        auto window = std::make_unique<MainWindow>();
        window->resize(1600, 1000);
        window->show();
        settle();
        // The same image without shapes, opened twice: the first pays what any first
        // image does (fonts, the first paint), the second what opening costs besides the
        // shapes.
        window->onShowImage(QFileInfo(plain));
        settle();
        window->tabWidget->clear();
        settle();
        const double start = heapBytes();
        f.plainOpen = timed([&] { window->onShowImage(QFileInfo(plain)); });
        const double plainBytes = heapBytes() - start;
        const double before = heapBytes();
        f.open = timed([&] { window->onShowImage(QFileInfo(annotated)); });
        const double withShapes = heapBytes() - before;
        f.bytesPerShape = (withShapes - plainBytes) / count;
        ZtMeasureManager* manager = window->currentMeasureManager();
        if (!manager || manager->shapes().size() != count || window->measureInfo->rowCount() != count) {
            state.SkipWithError("the shapes did not all reach the window");
            return;
        }
        // The shortest of three goes, so that a moment of another process's load counts less.
        const int shapesTab = window->tabWidget->currentIndex();
        f.switching = f.undo = f.redo = 1e9;
        for (int go = 0; go < 3; ++go) {
            f.switching = std::min(f.switching, timed([&] {
                window->tabWidget->setCurrentIndex(shapesTab == 0 ? 1 : 0);
                settle();
                window->tabWidget->setCurrentIndex(shapesTab);
            }));
            manager->removeAllShapes();
            settle();
            f.undo = std::min(f.undo, timed([&] { manager->undoStack()->undo(); }));
            if (window->measureInfo->rowCount() != count) {
                state.SkipWithError("the undo did not bring the rows back");
                return;
            }
            f.redo = std::min(f.redo, timed([&] { manager->undoStack()->redo(); }));
            manager->undoStack()->undo();
            settle();
        }
        f.longest = std::max({f.open, f.switching, f.undo, f.redo});
        state.SetIterationTime(f.open);
        figures[count] = f;
        window.reset();
        settle();
    }
    state.counters["open_s"] = figures[count].open;
    state.counters["kB_per_shape"] = figures[count].bytesPerShape / 1000.0;
}
BENCHMARK(BM_MeasureTable)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printLines()
{
    std::printf("\n");
    for (const auto& entry : figures) {
        const Figures& f = entry.second;
        const double goal = entry.first / 1000.0;
        std::printf("measuretable %d shapes: the image without shapes opens in %.2f s\n", entry.first, f.plainOpen);
        std::printf("measuretable %d shapes: open %.2f s (goal <= %.0f s), switch away and back %.2f s, "
                    "undo delete-all %.2f s, redo delete-all %.2f s, longest wait of the window %.2f s, "
                    "memory %.1f kB per shape (goal <= 50)\n",
                    entry.first, f.open, goal, f.switching, f.undo, f.redo, f.longest, f.bytesPerShape / 1000.0);
    }
    const auto small = figures.find(1000);
    const auto large = figures.find(10000);
    if (small != figures.end() && large != figures.end()) {
        auto ratio = [](double big, double little) { return little > 0 ? (big / 10000) / (little / 1000) : -1.0; };
        std::printf("measuretable per-shape time 10000 / 1000: open %.2f, switch %.2f, undo %.2f, redo %.2f "
                    "(goal <= 2 each)\n",
                    ratio(large->second.open, small->second.open),
                    ratio(large->second.switching, small->second.switching),
                    ratio(large->second.undo, small->second.undo), ratio(large->second.redo, small->second.redo));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString english = QStringLiteral(MIRELVA_SOURCE_DIR "/i18n/en.xml");
    return runWindowBench(argc, argv, "measuretable_bench", MIRELVA_APP_DIR, english, [&] {
        {
            // What the first window with shapes pays once (the label fonts of the drawing
            // threads, the first paint) is no figure of either count.
            QTemporaryDir folder;
            const QString warm = writeImage(folder.path(), QStringLiteral("warm.tif"), 200);
            MainWindow window;
            window.resize(1600, 1000);
            window.show();
            window.onShowImage(QFileInfo(warm));
            settle();
        }
        settle();
        RunTimesReporter reporter;
        return runAndReport(argc, argv, reporter, printLines);
    });
}
