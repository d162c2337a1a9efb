// The cached picture of the shapes: painting through it gives the picture of drawing
// every shape (to within rounding of antialiased edges), every kind of change made after
// it was filled shows on the very next paint, painter states it cannot reproduce are
// drawn directly, and drawing from it leaves the shapes and the painter as drawing does.
#include "managertestsupport.h"
#include "measuretestsupport.h"

#include "shapefactory.h"
#include "shapelayer.h"
#include "shapetypes.h"
#include "ztscalebar.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Compositing the layer rounds differently from blending each stroke onto the target: a
// level or two per antialiased stroke through a pixel. A change of the picture shows by far
// more (see everyChangeShowsOnTheNextPaint).
const int rounding = 8;

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    const int bytes = a.width() * 4;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        if (std::memcmp(p, q, bytes) == 0)
            continue;
        for (int i = 0; i < bytes; ++i) {
            const int d = p[i] > q[i] ? p[i] - q[i] : q[i] - p[i];
            if (d > largest)
                largest = d;
        }
    }
    return largest;
}

// A dozen shapes of every kind, some selected and some overlapping, on a calibrated image
// drawn as a canvas draws it: panned, at zoom 1, with the image centre as the origin.
struct Scene {
    MeasureFixture fixture;
    TextDictionary otherTexts = measureTexts();
    std::vector<std::unique_ptr<ZtShape>> owned;
    QList<ZtShape*> shapes;
    QSize size{640, 480};
    QTransform view = QTransform::fromTranslate(320, 240);
    bool textAntialiasing = true;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    ShapeLayer layer;

    Scene()
    {
        fixture.host.scale = 1.0;
        fixture.host.resolution = 1e6;
        fixture.host.unit = 2;
        setShapeDrawOffset(QPointF(-500, -400));
        add(ShapeRect, {{220, 240}, {330, 330}}, true)->labelsShown = 0x103;
        add(ShapeEllipse, {{350, 250}, {450, 320}});
        add(ShapePolygon, {{480, 260}, {560, 300}, {500, 350}, {470, 330}});
        add(ShapeHLine, {{220, 420}, {320, 420}})->penStyle = 1;
        add(ShapeVLine, {{600, 250}, {600, 360}});
        add(ShapeArbLine, {{360, 400}, {450, 460}}, true);
        add(ShapeArrow, {{470, 410}, {550, 470}});
        add(ShapePoint, {{300.125, 500}});
        add(ShapeText, {{600, 420}, {800, 470}})->setText(QStringLiteral("Note"));
        auto* bar = static_cast<ZtScaleBar*>(add(ShapeScaleBar, {}));
        bar->setLength(120);
        bar->setPoint(0, QPointF(420, 560));
        add(ShapeArbLine, {{700, 300}, {860, 380}});
        add(ShapeRect, {{300, 300}, {380, 380}}, true)->color = QColor(Qt::darkYellow);
        layer.setMinimumShapes(0);
    }

    ZtShape* add(int type, const QList<QPointF>& points, bool selected = false)
    {
        owned.push_back(createShape(type));
        ZtShape* shape = owned.back().get();
        for (int i = 0; i < points.size(); ++i)
            shape->setPoint(i, points.at(i));
        shape->selected = selected;
        shapes << shape;
        return shape;
    }
    // The first shape of the type in the list; a change finding none does nothing.
    ZtShape* find(int type) const
    {
        for (ZtShape* shape : shapes) {
            if (shape->type == type)
                return shape;
        }
        return nullptr;
    }

    // A pattern under the shapes, so that a wrong blend shows.
    QImage background()
    {
        if (pattern.size() != size) {
            pattern = QImage(size, QImage::Format_RGB32);
            for (int y = 0; y < pattern.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(pattern.scanLine(y));
                for (int x = 0; x < pattern.width(); ++x)
                    line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
            }
        }
        return pattern.copy();
    }
    QImage pattern;
    void prepare(QPainter& painter) const
    {
        painter.setTransform(view);
        painter.setRenderHint(QPainter::TextAntialiasing, textAntialiasing);
        painter.setLayoutDirection(direction);
    }
    QImage throughLayer(const std::function<void(QPainter&)>& setUp = {})
    {
        QImage image = background();
        QPainter painter(&image);
        prepare(painter);
        if (setUp)
            setUp(painter);
        layer.paint(painter, shapes);
        return image;
    }
    // What drawing every shape gives.
    QImage drawn(const std::function<void(QPainter&)>& setUp = {})
    {
        QImage image = background();
        QPainter painter(&image);
        prepare(painter);
        if (setUp)
            setUp(painter);
        for (ZtShape* shape : qAsConst(shapes))
            shape->drawShape(painter);
        return image;
    }
};

struct Change {
    const char* name;
    std::function<void(Scene&)> apply;
};

void change(Scene& s, int type, const std::function<void(ZtShape*)>& edit)
{
    if (ZtShape* shape = s.find(type))
        edit(shape);
}

// Changes of every input of painting, each made the way code outside the layer can
// make it, most by writing a field directly.
const std::vector<Change>& changes()
{
    static const std::vector<Change> list = {
        {"point moved in place",
         [](Scene& s) { change(s, ShapeRect, [](ZtShape* r) {
                            r->points[1] += {9, 4};
                        }); }},
        // Two positions no fuzzy comparison tells apart, rounded to different label texts.
        {"point moved by the last bit",
         [](Scene& s) {
             change(s, ShapePoint,
                    [](ZtShape* p) { p->points[0].setX(std::nextafter(p->points[0].x(), 0.0)); });
         }},
        {"decoration moved in place",
         [](Scene& s) { change(s, ShapeArrow, [](ZtShape* a) {
                            a->decorationPoints[0] += {0, 9};
                        }); }},
        {"selected",
         [](Scene& s) { change(s, ShapeEllipse, [](ZtShape* e) { e->selected = !e->selected; }); }},
        {"locked", [](Scene& s) { change(s, ShapeArbLine, [](ZtShape* l) { l->locked = !l->locked; }); }},
        {"hidden", [](Scene& s) { change(s, ShapePolygon, [](ZtShape* p) { p->visible = !p->visible; }); }},
        {"pen width",
         [](Scene& s) {
             change(s, ShapePolygon, [](ZtShape* p) { p->penWidth = p->penWidth == 4 ? 0 : 4; });
         }},
        {"pen style",
         [](Scene& s) { change(s, ShapeVLine, [](ZtShape* l) { l->penStyle = l->penStyle == 1 ? 0 : 1; }); }},
        {"colour",
         [](Scene& s) {
             change(s, ShapeHLine,
                    [](ZtShape* l) { l->color = l->color == Qt::green ? Qt::magenta : Qt::green; });
         }},
        {"labels shown",
         [](Scene& s) { change(s, ShapeEllipse, [](ZtShape* e) { e->labelsShown ^= LabelAxes; }); }},
        {"label offset",
         [](Scene& s) { change(s, ShapeArbLine, [](ZtShape* l) {
                            l->labelOffset += {15, -10};
                        }); }},
        {"text",
         [](Scene& s) {
             change(s, ShapeText, [](ZtShape* t) { t->setText(t->text() + QLatin1Char('x')); });
         }},
        {"scale bar length",
         [](Scene& s) {
             change(s, ShapeScaleBar,
                    [](ZtShape* b) { static_cast<ZtScaleBar*>(b)->setLength(b->length() + 30); });
         }},
        {"label font",
         [](Scene& s) {
             change(s, ShapeRect, [](ZtShape* r) { r->labelFont.setBold(!r->labelFont.bold()); });
         }},
        {"shape removed",
         [](Scene& s) {
             if (s.shapes.size() > 6)
                 s.shapes.removeAt(3);
         }},
        {"shapes reordered", [](Scene& s) { s.shapes.move(0, s.shapes.size() - 1); }},
        {"shape added",
         [](Scene& s) {
             s.add(ShapeHLine, {{250, 380}, {420, 380}});
         }},
        {"zoom", [](Scene& s) { s.fixture.host.scale = *s.fixture.host.scale == 1.0 ? 1.5 : 1.0; }},
        {"view panned", [](Scene& s) { s.view.translate(5, 3); }},
        {"draw offset", [](Scene&) { setShapeDrawOffset(shapeDrawOffset + QPointF(-4, 6)); }},
        {"resolution", [](Scene& s) { s.fixture.host.resolution *= 3; }},
        {"unit", [](Scene& s) { s.fixture.host.unit = s.fixture.host.unit == 3 ? 2 : 3; }},
        {"text changed in place", [](Scene& s) { s.fixture.texts["ids_sheet5"] += QLatin1Char('L'); }},
        {"other texts",
         [](Scene& s) {
             s.otherTexts["ids_width"] = QStringLiteral("Breadth");
             setTextDictionary(textDictionary == &s.otherTexts ? &s.fixture.texts : &s.otherTexts);
         }},
        {"layout direction",
         [](Scene& s) { s.direction = s.direction == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight; }},
        {"larger target", [](Scene& s) { s.size += QSize(80, 40); }},
    };
    return list;
}

} // namespace

class TestShapeLayer : public QObject
{
    Q_OBJECT

private slots:
    void layerGivesThePictureOfDrawing()
    {
        Scene s;
        const QImage drawn = s.drawn();
        QVERIFY(largestDifference(drawn, s.background()) > 100);
        for (int paint = 0; paint < 3; ++paint) {
            QCOMPARE(largestDifference(s.throughLayer(), drawn) <= rounding, true);
            QVERIFY(s.layer.lastPaintFromLayer());
        }
    }

    // While a shape is dragged the picture changes on every paint: after the first such
    // paint the shapes are drawn directly, until a paint finds nothing changed.
    void aPictureChangingOnEveryPaintIsDrawnDirectly()
    {
        Scene s;
        s.throughLayer();
        s.throughLayer();
        ZtShape* line = s.find(ShapeArbLine);
        for (int paint = 0; paint < 4; ++paint) {
            line->moveBy(QPointF(3, 2));
            QCOMPARE(largestDifference(s.throughLayer(), s.drawn()) <= rounding, true);
            QCOMPARE(s.layer.lastPaintFromLayer(), paint == 0);
        }
        QCOMPARE(largestDifference(s.throughLayer(), s.drawn()) <= rounding, true);
        QVERIFY(s.layer.lastPaintFromLayer());
    }

    void everyChangeShowsOnTheNextPaint_data()
    {
        QTest::addColumn<int>("change");
        for (int i = 0; i < int(changes().size()); ++i)
            QTest::newRow(changes().at(i).name) << i;
    }
    void everyChangeShowsOnTheNextPaint()
    {
        QFETCH(int, change);
        Scene s;
        s.throughLayer();
        s.throughLayer();
        QVERIFY(s.layer.lastPaintFromLayer());
        const QImage before = s.drawn();
        changes().at(change).apply(s);
        const QImage after = s.drawn();
        QVERIFY2(largestDifference(before, after) > 64, "the change shows");
        for (int paint = 0; paint < 2; ++paint) {
            QCOMPARE(largestDifference(s.throughLayer(), after) <= rounding, true);
            QVERIFY(s.layer.lastPaintFromLayer());
        }
    }

    // Changes and paints in random order, every paint checked against drawing.
    void randomChangesNeverShowAnOldPicture()
    {
        Scene s;
        QRandomGenerator random(5);
        int fromLayer = 0;
        for (int step = 0; step < 120; ++step) {
            if (random.bounded(3) != 0)
                changes().at(random.bounded(int(changes().size()))).apply(s);
            for (int paint = random.bounded(1, 4); paint > 0; --paint) {
                const int difference = largestDifference(s.throughLayer(), s.drawn());
                if (difference > rounding)
                    QFAIL(qPrintable(QStringLiteral("step %1 differs by %2").arg(step).arg(difference)));
                fromLayer += s.layer.lastPaintFromLayer() ? 1 : 0;
            }
        }
        QVERIFY(fromLayer > 40);
    }

    void painterStatesTheLayerCannotReproduce_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("composition mode") << 0;
        QTest::newRow("opacity") << 1;
        QTest::newRow("opaque background") << 2;
    }
    void painterStatesTheLayerCannotReproduce()
    {
        QFETCH(int, state);
        const std::function<void(QPainter&)> setUp = [state](QPainter& painter) {
            if (state == 0)
                painter.setCompositionMode(QPainter::CompositionMode_Difference);
            else if (state == 1)
                painter.setOpacity(0.5);
            else
                painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(QColor(Qt::yellow));
        };
        Scene s;
        const QImage drawn = s.drawn(setUp);
        for (int paint = 0; paint < 3; ++paint) {
            QCOMPARE(largestDifference(s.throughLayer(setUp), drawn), 0);
            QVERIFY(!s.layer.lastPaintFromLayer());
        }
        // A plain painter uses the layer again.
        s.throughLayer();
        QVERIFY(s.layer.lastPaintFromLayer());
    }

    void clippedPaintsStayInsideTheClip()
    {
        Scene s;
        const auto clip = [](QPainter& painter) { painter.setClipRect(QRect(100, 60, 300, 200)); };
        const QImage clipped = s.throughLayer(clip);
        QVERIFY(s.layer.lastPaintFromLayer());
        QCOMPARE(largestDifference(clipped, s.drawn(clip)) <= rounding, true);
        QImage outside = clipped;
        QPainter(&outside).fillRect(QRect(100, 60, 300, 200), Qt::black);
        QImage untouched = s.background();
        QPainter(&untouched).fillRect(QRect(100, 60, 300, 200), Qt::black);
        QCOMPARE(largestDifference(outside, untouched), 0);
        // The whole picture after a clipped one.
        QCOMPARE(largestDifference(s.throughLayer(), s.drawn()) <= rounding, true);
    }

    void paintingFromTheLayerLeavesWhatDrawingLeaves()
    {
        Scene s;
        s.throughLayer();
        ZtShape* rect = s.find(ShapeRect);
        const QList<QRectF> handles = rect->handles;
        QCOMPARE(handles.size(), 8);
        rect->handles.clear();
        QImage image = s.background();
        QPainter painter(&image);
        s.prepare(painter);
        s.layer.paint(painter, s.shapes);
        QVERIFY(s.layer.lastPaintFromLayer());
        QCOMPARE(rect->handles, handles);
        QImage other = s.background();
        QPainter drawing(&other);
        for (ZtShape* shape : qAsConst(s.shapes))
            shape->drawShape(drawing);
        QCOMPARE(painter.font(), drawing.font());
        // A copy's label font is sized for the zoom before the snapshot is taken.
        s.fixture.host.scale = 2.0;
        s.owned.push_back(copyShape(*rect));
        s.shapes << s.owned.back().get();
        s.layer.paint(painter, s.shapes);
        QCOMPARE(s.shapes.last()->labelFont.pointSizeF(), 10.0);
    }

    void fewShapesAreDrawnDirectly()
    {
        Scene s;
        s.layer.setMinimumShapes(s.shapes.size());
        s.throughLayer();
        QVERIFY(s.layer.lastPaintFromLayer());
        // Hidden shapes do not count.
        s.find(ShapeVLine)->visible = false;
        for (int paint = 0; paint < 3; ++paint) {
            QCOMPARE(largestDifference(s.throughLayer(), s.drawn()), 0);
            QVERIFY(!s.layer.lastPaintFromLayer());
        }
    }

    // A manager holding more shapes than the layer's threshold: changes made through its
    // operations and by undo show at once, over the calibration line drawn first.
    void managerPaintsItsShapesThroughTheLayer()
    {
        ManagerFixture f;
        QList<ZtShape*> list;
        for (int i = 0; i < 80; ++i) {
            ZtShape* shape = createShape(i % 2 ? ShapeRect : ShapeArbLine).release();
            const QPointF corner(40 + (i % 10) * 90, 60 + (i / 10) * 90);
            shape->setPoint(0, corner);
            shape->setPoint(1, corner + QPointF(60, 40));
            list << shape;
        }
        f.manager.setShapes(list);
        f.manager.setCalibrating(true);
        int lengths = 0;
        QObject::connect(&f.manager, &ZtMeasureManager::calibrationLengthChanged, [&lengths] { ++lengths; });
        const auto drawn = [&f] {
            QImage image(1000, 800, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            f.manager.calibrationLine()->drawShape(painter);
            for (ZtShape* shape : f.manager.shapes())
                shape->drawShape(painter);
            return image;
        };
        for (int paint = 0; paint < 3; ++paint)
            QCOMPARE(largestDifference(f.paint(), drawn()) <= rounding, true);
        QCOMPARE(lengths, 3);
        f.manager.selectShapeAt(11, false);
        f.manager.moveSelectedShapes(2, 25);
        QCOMPARE(largestDifference(f.paint(), drawn()) <= rounding, true);
        f.manager.undoStack()->undo();
        QCOMPARE(largestDifference(f.paint(), drawn()) <= rounding, true);
        QCOMPARE(largestDifference(f.paint(), drawn()) <= rounding, true);
        f.manager.setShapeColor(f.manager.shapes().at(20), QColor(Qt::red));
        QCOMPARE(largestDifference(f.paint(), drawn()) <= rounding, true);
        QCOMPARE(lengths, 7);
    }
};

QTEST_MAIN(TestShapeLayer)
#include "tst_shapelayer.moc"
