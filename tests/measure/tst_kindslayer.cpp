// The angle, perpendicular, parallel, circle, two-circle, arc, curve and cross-line kinds
// painted through the manager's kept picture: after each kind of edit made through the
// manager (a handle of every kind dragged, whole shapes dragged by their outline or
// centre square, arrow keys, undo, flips, label drags) the next paint matches drawing
// every shape directly.
#include "managertestsupport.h"

#include "shapefactory.h"
#include "shapelayer.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <functional>

typedef QList<QPointF> Points;

namespace {

// As in the layer's own test: compositing rounds antialiased strokes by a level or two.
const int rounding = 8;

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        if (std::memcmp(p, q, a.bytesPerLine()) == 0)
            continue;
        for (int i = 0; i < a.width() * 4; ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

// Each kind with its points in a 110 x 90 cell.
struct KindCell {
    int type;
    Points points;
};

const QList<KindCell>& kindCells()
{
    static const QList<KindCell> cells = {
        {ShapeAngle, {{90, 70}, {20, 70}, {70, 20}}},
        {Shape4PtAngle, {{10, 80}, {60, 80}, {55, 65}, {100, 20}}},
        {ShapeVertical, {{10, 80}, {70, 80}, {95, 30}}},
        {Shape4PtVertical, {{10, 80}, {100, 65}, {60, 72}, {50, 15}}},
        {ShapeParallel, {{10, 80}, {100, 70}, {15, 40}, {105, 30}}},
        {ShapeTwoParallels, {{10, 20}, {100, 20}, {10, 30}, {100, 30}, {10, 60}, {100, 60}, {100, 75}, {10, 75}}},
        {ShapeCircle, {{55, 50}, {80, 40}}},
        {Shape2PtCircle, {{20, 50}, {90, 50}}},
        {Shape3PtCircle, {{20, 70}, {90, 60}, {50, 15}}},
        {ShapeAnnulus, {{55, 50}, {70, 50}, {90, 50}}},
        {ShapeTwoCircles, {{30, 50}, {30, 70}, {85, 50}, {100, 50}}},
        {Shape3PtTwoCircles, {{10, 50}, {40, 50}, {25, 35}, {70, 55}, {100, 55}, {85, 40}}},
        {ShapeArc, {{100, 75}, {55, 20}, {10, 75}}},
        {ShapeArc, {{10, 75}, {55, 75}, {100, 75}}},
        {ShapeCurve, {{10, 80}, {30, 40}, {50, 70}, {70, 20}, {100, 60}}},
        {ShapeCrossHLine, {{5, 45}, {105, 45}}},
        {ShapeCrossVLine, {{55, 5}, {55, 85}}},
    };
    return cells;
}

// Four copies of every kind on a 1000 x 800 image (enough shapes for the manager to keep
// a picture), the first one of each selected.
struct Scene {
    ManagerFixture f;
    QSize size{1000, 800};

    Scene()
    {
        f.host.scale = 1.0;
        f.host.resolution = 1e6;
        f.host.unit = 2;
        QList<ZtShape*> shapes;
        for (int copy = 0; copy < 4; ++copy) {
            for (int k = 0; k < kindCells().size(); ++k) {
                const int cell = copy * kindCells().size() + k;
                const QPointF origin(10 + 110 * (cell % 9), 10 + 85 * (cell / 9));
                ZtShape* shape = createShape(kindCells().at(k).type).release();
                const Points& points = kindCells().at(k).points;
                for (int i = 0; i < points.size(); ++i)
                    shape->setPoint(i, points.at(i) + origin);
                shapes << shape;
            }
        }
        f.manager.setShapes(shapes);
        f.manager.selectRange(0, kindCells().size() - 1);
    }
    ZtShape* shape(int i) const { return f.manager.shapes().at(i); }
    QImage blank() const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(240, 235, 220));
        return image;
    }
    QImage throughManager()
    {
        QImage image = blank();
        QPainter painter(&image);
        f.manager.paint(&painter);
        return image;
    }
    QImage drawn()
    {
        QImage image = blank();
        QPainter painter(&image);
        for (ZtShape* s : f.manager.shapes())
            s->drawShape(painter);
        return image;
    }
    void select(int i) { f.manager.selectShapeAt(i, false); }
};

} // namespace

class TestKindsLayer : public QObject
{
    Q_OBJECT

private slots:
    void pictureGivesTheDrawing()
    {
        Scene s;
        QVERIFY(s.f.manager.shapes().size() >= 64);
        for (int paint = 0; paint < 2; ++paint) {
            QVERIFY(largestDifference(s.throughManager(), s.drawn()) <= rounding);
            QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
        }
    }

    // A handle of every kind dragged: the kinds' own point rules (projections, centre
    // squares) change the drawing the way the picture follows.
    void handleDrags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("handle");
        for (int k = 0; k < kindCells().size(); ++k) {
            const int type = kindCells().at(k).type;
            QTest::newRow(qPrintable(QString("type %1 (%2), last point").arg(type).arg(k)))
                << k << kindCells().at(k).points.size() - 1;
            if (type == Shape3PtTwoCircles)
                QTest::newRow("type 20, second centre") << k << 7;
            if (type == Shape2PtCircle || type == Shape3PtCircle)
                QTest::newRow(qPrintable(QString("type %1, first point").arg(type))) << k << 0;
        }
    }
    void handleDrags()
    {
        QFETCH(int, kind);
        QFETCH(int, handle);
        Scene s;
        const int index = kindCells().size() + kind; // a copy that starts unselected
        s.throughManager();
        s.select(index);
        s.throughManager(); // lays out its handles
        ZtShape* shape = s.shape(index);
        const QList<QRectF> handles = shape->handles;
        QVERIFY(!handles.isEmpty());
        handle = std::min(handle, int(handles.size()) - 1); // the curve shows only its ends
        const QImage before = s.drawn();
        const QPointF grip = handles.at(handle).center();
        s.f.drag(grip, grip + QPointF(17, -11), 3);
        const QImage after = s.drawn();
        const QImage painted = s.throughManager();
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
        QVERIFY2(largestDifference(painted, after) <= rounding, "the next paint shows the drag");
        // Every kind with handles that are grabbed changed; the curve and the cross lines
        // grab none.
        if (shape->type != ShapeCurve && shape->type != ShapeCrossHLine && shape->type != ShapeCrossVLine)
            QVERIFY2(largestDifference(before, after) > 64, "the drag changed the drawing");
        s.f.manager.undoStack()->undo();
        QVERIFY(largestDifference(s.throughManager(), s.drawn()) <= rounding);
    }

    void editsOfEveryShape_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("arrow keys") << 0;
        QTest::newRow("dragged by the outline") << 1;
        QTest::newRow("flipped horizontally") << 2;
        QTest::newRow("flipped vertically") << 3;
        QTest::newRow("label dragged") << 4;
        QTest::newRow("unit changed") << 5;
    }
    void editsOfEveryShape()
    {
        QFETCH(int, edit);
        Scene s;
        s.throughManager();
        for (int k = 0; k < kindCells().size(); ++k) {
            const int index = 2 * kindCells().size() + k;
            ZtShape* shape = s.shape(index);
            switch (edit) {
            case 0:
                s.select(index);
                s.f.manager.moveSelectedShapes(4, 7);
                break;
            case 1: {
                s.f.manager.clearSelection();
                s.f.manager.setCurrentShape(nullptr);
                // A point of the outline: the middle of its first hit segment's start.
                QPointF grip = shape->pointAt(0);
                if (!shape->hitTest(grip))
                    grip = shape->pointAt(1);
                if (shape->hitTest(grip))
                    s.f.drag(grip, grip + QPointF(6, 9), 2);
                break;
            }
            case 2:
                if (k == 0)
                    s.f.manager.flipShapesHorizontally();
                break;
            case 3:
                if (k == 0)
                    s.f.manager.flipShapesVertically();
                break;
            case 4: {
                const QRectF label = shape->labelRect();
                if (!label.isEmpty()) {
                    s.select(index);
                    s.f.drag(label.center(), label.center() + QPointF(12, -8), 2);
                }
                break;
            }
            case 5:
                if (k == 0) {
                    s.f.host.unit = 3;
                    s.f.manager.invalidateAll();
                }
                break;
            }
            const int difference = largestDifference(s.throughManager(), s.drawn());
            if (difference > rounding)
                QFAIL(qPrintable(QString("after kind %1 the paint differs by %2").arg(k).arg(difference)));
        }
        s.f.manager.undoStack()->undo();
        QVERIFY(largestDifference(s.throughManager(), s.drawn()) <= rounding);
    }
};

QTEST_MAIN(TestKindsLayer)
#include "tst_kindslayer.moc"
