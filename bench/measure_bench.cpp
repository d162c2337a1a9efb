// Hit testing of measurement shapes, which runs for every shape on every mouse move: a
// test against the cached outline region, and the region rebuilt after each change.
#include "shapedrawstate.h"
#include "shapegeometry.h"
#include "ztellipse.h"
#include "ztpolygon.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

ZtPolygon makePolygon(int vertices)
{
    ZtPolygon polygon;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * M_PI * i / vertices;
        polygon.setPoint(i, QPointF(500 + 300 * std::cos(a), 400 + 300 * std::sin(a)));
    }
    return polygon;
}

void polygonHitCached(benchmark::State& state)
{
    ZtPolygon polygon = makePolygon(int(state.range(0)));
    polygon.hitTest(QPointF(0, 0));
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(polygon.hitTest(QPointF(200 + x, 400)));
        x = x < 50 ? x + 1 : 0;
    }
}
BENCHMARK(polygonHitCached)->Arg(8)->Arg(64);

void polygonHitAfterChange(benchmark::State& state)
{
    ZtPolygon polygon = makePolygon(int(state.range(0)));
    for (auto _ : state) {
        polygon.regionStale = true;
        benchmark::DoNotOptimize(polygon.hitTest(QPointF(200, 400)));
    }
}
BENCHMARK(polygonHitAfterChange)->Arg(8)->Arg(64);

// The hit band of a line across a large (stitched) image.
void diagonalBand(benchmark::State& state)
{
    const double length = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(segmentRegion(QPointF(0, 0), QPointF(length, length * 0.75), 5));
}
BENCHMARK(diagonalBand)->Arg(1000)->Arg(16000);

void ellipseHitCached(benchmark::State& state)
{
    ZtEllipse ellipse;
    ellipse.points = {{100, 100}, {900, 700}};
    ellipse.hitTest(QPointF(0, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ellipse.hitTest(QPointF(101, 400)));
}
BENCHMARK(ellipseHitCached);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setShapeImageSize(QSizeF(1000, 800));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
