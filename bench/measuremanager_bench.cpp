// The measurement manager on a 3840 x 2160 image holding 1,000 mixed shapes (a tenth of
// them selected): painting them as the canvas does - the whole image at zoom 1 into a
// 3840 x 2160 surface, the whole image fitted to a 1920 x 1080 window (zoom 0.5), and a
// 1920 x 1080 window onto the image's centre at zoom 1 - and the hit tests of one mouse
// move in select mode (handles, labels and outlines of every shape, for the cursor) and
// of one press (the shape under the pointer). A canvas repaints every live frame while
// the shapes stay as they are (paintScene); the first paint after one shape changed
// (paintSceneAfterChange) and every paint while a shape is dragged (paintSceneDragging)
// draw again what that shape covers in the manager's picture of the shapes; after a zoom
// or language change (paintSceneAfterZoom, paintSceneAfterLanguage) every shape is drawn.
#include "measurehost.h"
#include "measuretools.h"
#include "shapedrawstate.h"
#include "shapefactory.h"
#include "textdictionary.h"
#include "ztmeasuremanager.h"
#include "ztscalebar.h"
#include "ztshape.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

const int imageWidth = 3840;
const int imageHeight = 2160;

class BenchHost : public MeasureHost
{
public:
    double zoom = 1.0;
    std::optional<double> currentViewScale() const override { return zoom; }
    double currentResolution() const override { return 2e6; }
    int currentUnitIndex() const override { return 2; }
};

TextDictionary benchTexts{{"ids_perimeter", "Perimeter"}, {"ids_sheet4", "Area"}, {"ids_sheet3", "Diameter"},
                          {"ids_sheet5", "Length"},       {"ids_width", "Width"}, {"ids_abbrum", "um"}};

// 1,000 shapes of ten kinds spread over the image, as a user could draw them.
void fillScene(ZtMeasureManager& manager)
{
    QRandomGenerator random(7);
    QList<ZtShape*> shapes;
    for (int i = 0; i < 1000; ++i) {
        const int kind = i % 10;
        const QPointF a(40 + random.bounded(imageWidth - 400), 80 + random.bounded(imageHeight - 400));
        const QPointF b = a + QPointF(30 + random.bounded(300), 30 + random.bounded(300));
        static const int types[] = {ShapeRect,    ShapeEllipse, ShapePolygon, ShapeHLine, ShapeVLine,
                                    ShapeArbLine, ShapeArrow,   ShapePoint,   ShapeText,  ShapeScaleBar};
        ZtShape* shape = createShape(types[kind]).release();
        if (kind == 2) {
            for (int k = 0; k < 6; ++k)
                shape->setPoint(k, a + QPointF(random.bounded(300), random.bounded(300)));
        } else if (kind == 7) {
            shape->setPoint(0, a);
        } else if (kind == 9) {
            static_cast<ZtScaleBar*>(shape)->setLength(b.x() - a.x());
            shape->setPoint(0, a);
        } else {
            shape->setPoint(0, a);
            shape->setPoint(1, b);
        }
        if (kind == 8)
            shape->setText(QStringLiteral("Note %1").arg(i));
        shape->name = QStringLiteral("S%1").arg(i);
        shapes << shape;
    }
    manager.setShapes(shapes);
    manager.clearSelection();
    for (int i = 0; i < 1000; i += 10)
        manager.shapes().at(i)->selected = true;
}

struct Scene {
    BenchHost host;
    ZtMeasureManager manager;
    // The surface the canvas paints on (a window's backing store).
    QImage image;

    explicit Scene(const QSize& window = QSize(imageWidth, imageHeight), double zoom = 1.0)
        : image(window, QImage::Format_RGB32)
    {
        host.zoom = zoom;
        setMeasureHost(&host);
        setTextDictionary(&benchTexts);
        setShapeImageSize(QSizeF(imageWidth, imageHeight));
        image.fill(Qt::gray);
        fillScene(manager);
        paint();
    }
    ~Scene()
    {
        setMeasureHost(nullptr);
        setTextDictionary(nullptr);
    }
    // As the canvas paints: origin at the window centre scaled by the zoom, the image
    // centred there, shapes offset by minus the image centre.
    void paint()
    {
        QPainter painter(&image);
        painter.translate(image.width() / 2.0, image.height() / 2.0);
        painter.scale(host.zoom, host.zoom);
        setShapeDrawOffset(QPointF(-imageWidth / 2.0, -imageHeight / 2.0));
        manager.paint(&painter);
    }
};

// Arguments: window width and height, zoom in percent.
void paintScene(benchmark::State& state)
{
    Scene scene(QSize(int(state.range(0)), int(state.range(1))), state.range(2) / 100.0);
    scene.paint();
    for (auto _ : state)
        scene.paint();
}

// One shape dragged with the mouse: it moves a pixel before every paint.
void paintSceneDragging(benchmark::State& state)
{
    Scene scene(QSize(int(state.range(0)), int(state.range(1))), state.range(2) / 100.0);
    const QPointF grip = scene.manager.shapes().at(500)->pointAt(0);
    const auto mouse = [&scene](QEvent::Type type, const QPointF& p) {
        QMouseEvent event(type, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            scene.manager.mousePress(&event, p);
        else if (type == QEvent::MouseMove)
            scene.manager.mouseMove(&event, p);
        else
            scene.manager.mouseRelease(&event, p);
    };
    mouse(QEvent::MouseMove, grip);
    mouse(QEvent::MouseButtonPress, grip);
    mouse(QEvent::MouseMove, grip + QPointF(1.0, 0.0));
    scene.paint();
    double step = -1.0;
    for (auto _ : state) {
        mouse(QEvent::MouseMove, grip + QPointF(step < 0 ? 0.0 : 1.0, 0.0));
        step = -step;
        scene.paint();
    }
    mouse(QEvent::MouseButtonRelease, grip);
}

// The first paint after one shape moved (a table edit), with unchanged paints before
// and after it.
void paintSceneAfterChange(benchmark::State& state)
{
    Scene scene(QSize(int(state.range(0)), int(state.range(1))), state.range(2) / 100.0);
    ZtShape* moved = scene.manager.shapes().at(500);
    double step = 1.0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.paint();
        QList<QPointF> points = moved->points;
        for (QPointF& p : points)
            p.rx() += step;
        scene.manager.setShapePoints(moved, points);
        step = -step;
        state.ResumeTiming();
        scene.paint();
    }
}

// The first paint after every shape changed: the zoom changes by a step before each
// paint (label fonts, handles and one-pixel pens follow it), and the language changes
// before each paint (every label text is new).
void paintSceneAfterZoom(benchmark::State& state)
{
    Scene scene(QSize(int(state.range(0)), int(state.range(1))), state.range(2) / 100.0);
    const double zoom = scene.host.zoom;
    for (auto _ : state) {
        state.PauseTiming();
        scene.paint();
        scene.host.zoom = scene.host.zoom == zoom ? zoom * 1.05 : zoom;
        state.ResumeTiming();
        scene.paint();
    }
}

void paintSceneAfterLanguage(benchmark::State& state)
{
    Scene scene(QSize(int(state.range(0)), int(state.range(1))), state.range(2) / 100.0);
    TextDictionary otherTexts = benchTexts;
    for (auto it = otherTexts.begin(); it != otherTexts.end(); ++it)
        it.value() = it.value().toUpper();
    for (auto _ : state) {
        state.PauseTiming();
        scene.paint();
        setTextDictionary(textDictionary == &benchTexts ? &otherTexts : &benchTexts);
        scene.manager.invalidateAll();
        state.ResumeTiming();
        scene.paint();
    }
    setTextDictionary(&benchTexts);
}

void paintArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({imageWidth, imageHeight, 100})
        ->Args({imageWidth / 2, imageHeight / 2, 50})
        ->Args({imageWidth / 2, imageHeight / 2, 100})
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(paintScene)->Apply(paintArguments);
BENCHMARK(paintSceneDragging)->Apply(paintArguments);
BENCHMARK(paintSceneAfterChange)->Apply(paintArguments);
BENCHMARK(paintSceneAfterZoom)->Apply(paintArguments);
BENCHMARK(paintSceneAfterLanguage)->Apply(paintArguments);

// For comparison: what the canvas spends drawing a 3840 x 2160 frame before the shapes.
void paintFrame(benchmark::State& state)
{
    QImage frame(imageWidth, imageHeight, QImage::Format_RGB888);
    frame.fill(Qt::darkGray);
    QImage target(imageWidth, imageHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, frame);
    }
}
BENCHMARK(paintFrame)->Unit(benchmark::kMillisecond);

QList<QPointF> pointerPath()
{
    QRandomGenerator random(11);
    QList<QPointF> path;
    for (int i = 0; i < 256; ++i)
        path << QPointF(random.bounded(imageWidth), random.bounded(imageHeight));
    return path;
}

// One mouse move without a button: the cursor rule tests handles, every label and every
// outline.
void hoverMove(benchmark::State& state)
{
    Scene scene;
    const QList<QPointF> path = pointerPath();
    int i = 0;
    for (auto _ : state) {
        const QPointF p = path.at(i++ & 255);
        QMouseEvent event(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        scene.manager.mouseMove(&event, p);
    }
}
BENCHMARK(hoverMove)->Unit(benchmark::kMicrosecond);

// One press and release in select mode: the shape under the pointer becomes current.
void pressRelease(benchmark::State& state)
{
    Scene scene;
    const QList<QPointF> path = pointerPath();
    int i = 0;
    for (auto _ : state) {
        const QPointF p = path.at(i++ & 255);
        QMouseEvent press(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        scene.manager.mousePress(&press, p);
        QMouseEvent release(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        scene.manager.mouseRelease(&release, p);
    }
}
BENCHMARK(pressRelease)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
