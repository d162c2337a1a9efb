// The arc, the curve and the cross lines: the arc's angles, length and bounds in both
// point orders, arcs through collinear points (also while the last point still lies on
// the second), the curve's open polyline, the cross lines' bands and moves, the tools
// that draw them and their painting.
#include "managertestsupport.h"
#include "shapetestsupport.h"

#include "shapefactory.h"
#include "shapegeometry.h"
#include "ztarc.h"
#include "ztcrossline.h"
#include "ztcurve.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Builds arcs, curves and cross lines from literal points and compares what they derive from them
// with values that can be worked out by hand. Most tests call makeShape() and query the shape
// directly; the tool tests send clicks, moves and drags to a ManagerFixture and look at the shape
// that results. An arc has a circle only when its three points are not collinear, so geometry() is
// optional and its quantities are -1 without one, a state the drawing tool passes through as well.
// Painting tests set the shape to black so that its ink can be told from the red of the label.
typedef QList<QPointF> Points;

namespace {

// The difference is absolute and must be strictly below the tolerance. A NaN on either side makes
// the comparison false, so a broken result fails and does not slip through.
bool near(double a, double b, double tolerance = 1e-4)
{
    return std::abs(a - b) < tolerance;
}

// Compares position and size separately, each with the default tolerance; bounds taken from a
// circle carry rounding that an exact comparison would reject.
bool nearRect(const QRectF& a, const QRectF& b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
           near(a.height(), b.height());
}

} // namespace

// Slots share nothing through the class; each creates its fixture first and then its shapes.
class TestArcShapes : public QObject
{
    Q_OBJECT

private slots:
    void arcs_data()
    {
        // Angles are in degrees, counted from the right and growing through the top: with y
        // pointing down, (10, 0) is at 0 and (0, -10) at 90. The start is the smaller value
        // whichever end was placed first, so a reversed row expects the same numbers. The length
        // is 3.1415926 * diameter * sweep / 360, for the quarter 3.1415926 * 20 * 90 / 360 =
        // 15.707963.
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("length");
        QTest::addColumn<QRectF>("bounds");
        // pi is 3.1415926 in the formulas.
        QTest::newRow("upper half") << Points{{10, 0}, {0, -10}, {-10, 0}} << 0.0 << 180.0 << 20.0
                                    << 31.415926 << QRectF(-10, -10, 20, 10);
        QTest::newRow("upper half, reversed") << Points{{-10, 0}, {0, -10}, {10, 0}} << 0.0 << 180.0 << 20.0
                                              << 31.415926 << QRectF(-10, -10, 20, 10);
        QTest::newRow("lower half") << Points{{10, 0}, {0, 10}, {-10, 0}} << 180.0 << 360.0 << 20.0
                                    << 31.415926 << QRectF(-10, 0, 20, 10);
        QTest::newRow("lower half, reversed") << Points{{-10, 0}, {0, 10}, {10, 0}} << 180.0 << 360.0 << 20.0
                                              << 31.415926 << QRectF(-10, 0, 20, 10);
        // The middle point is at 45 degrees. A quarter touches the circle's extremes only at its
        // own two ends, so the bounds are one quadrant, 10 by 10.
        QTest::newRow("quarter") << Points{{10, 0}, {std::sqrt(50.0), -std::sqrt(50.0)}, {0, -10}} << 0.0
                                 << 90.0 << 20.0 << 15.7079630 << QRectF(0, -10, 10, 10);
        // The second point decides which way round the arc goes. It lies at 270, so the arc from
        // 90 to 360 is meant and not the short quarter between the ends. That sweep reaches all
        // four extremes, hence the full 20 by 20 bounds.
        QTest::newRow("three quarters") << Points{{10, 0}, {0, 10}, {0, -10}} << 90.0 << 360.0 << 20.0
                                        << 47.1238890 << QRectF(-10, -10, 20, 20);
        QTest::newRow("three quarters, reversed") << Points{{0, -10}, {0, 10}, {10, 0}} << 90.0 << 360.0
                                                  << 20.0 << 47.1238890 << QRectF(-10, -10, 20, 20);
        // This arc crosses the zero direction, so its end is given as 450 rather than 90. That
        // keeps the end above the start and the sweep a plain difference, 180.
        QTest::newRow("through the right") << Points{{0, -10}, {10, 0}, {0, 10}} << 270.0 << 450.0 << 20.0
                                           << 31.415926 << QRectF(0, -10, 10, 20);
        // Centre (100, 100) and radius 30. It shows that the angles are taken about the arc's own
        // centre and not about the origin.
        QTest::newRow("off the origin") << Points{{130, 100}, {100, 70}, {70, 100}} << 0.0 << 180.0 << 60.0
                                        << 94.247778 << QRectF(70, 70, 60, 30);
    }
    void arcs()
    {
        QFETCH(Points, points);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, diameter);
        QFETCH(double, length);
        QFETCH(QRectF, bounds);
        MeasureFixture fixture;
        auto arc = makeShape<ZtArc>(points);
        // The start is compared by its remainder after full turns, so 360 passes for 0, while the
        // sweep is compared on its own and a whole turn added to both ends cancels out.
        const std::optional<ZtArc::Geometry> g = arc->geometry();
        QVERIFY(g);
        // The same arc may come out a turn further round.
        QVERIFY2(near(std::remainder(g->start - start, 360.0), 0) && near(g->end - g->start, end - start),
                 qPrintable(QString("%1 %2").arg(g->start).arg(g->end)));
        QVERIFY(near(arc->angle(), end - start));
        QVERIFY(near(arc->diameter(), diameter));
        QVERIFY2(near(arc->length(), length), qPrintable(QString::number(arc->length(), 'g', 10)));
        QVERIFY2(nearRect(arc->boundingRect(), bounds), qPrintable(QString("%1 %2 %3 %4")
                                                                         .arg(arc->boundingRect().x())
                                                                         .arg(arc->boundingRect().y())
                                                                         .arg(arc->boundingRect().width())
                                                                         .arg(arc->boundingRect().height())));
        // The label hangs on the first point as it was placed, not on the end with the smaller
        // angle, so it changes ends in the reversed rows.
        QCOMPARE(arc->labelAnchor(), points.first());
        QVERIFY(!arc->labelRect().isEmpty());
    }

    void arcLabel()
    {
        MeasureFixture fixture;
        auto arc = makeShape<ZtArc>({{110, 100}, {100, 90}, {90, 100}});
        // 0xA8 is 0x80 + 0x20 + 0x08: three labels are on offer, and 0x80 alone is shown at first.
        QCOMPARE(arc->labelsAvailable, 0xA8);
        QCOMPARE(arc->labelsShown, 0x80);
        QCOMPARE(arc->labelLineText(QuantityDiameter, 0), QStringLiteral("Diameter:20.00px "));
        QCOMPARE(arc->labelLineText(QuantityAngle, 0), QString::fromUtf8("Angle:180.00\xc2\xb0 "));
        QCOMPARE(arc->labelLineText(QuantityLength, 0), QStringLiteral("Length:31.42px "));
        // Measured while one label is shown. After all three are switched on, the height must be
        // above 2.5 times this one, which two lines of the same height would not reach.
        const QRectF one = arc->labelRect();
        arc->labelsShown = 0xA8;
        QVERIFY(arc->labelRect().height() > 2.5 * one.height());
        MeasureRecord record;
        fillMeasureRecord(*arc, 0, record);
        // The record keeps four decimals where the label shows two: half of pi * 20 is 31.4159
        // here and 31.42 in the label.
        QCOMPARE(record.lengthText, QStringLiteral("31.4159"));
        QVERIFY(near(record.angle, 180.0));
        QVERIFY(near(record.diameter, 20.0));
    }

    // Collinear points make no arc: quantities -1, no label, the two segments drawn and
    // hit. While the third point still lies on the second the same holds.
    void collinearArcs_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("onSegments");
        QTest::addColumn<QPointF>("off");
        // Each row names a point near the segments that must be hit and one that must not. Here
        // (180, 104) is 4 pixels off the second segment and (150, 130) is 30 off.
        QTest::newRow("on a line") << Points{{100, 100}, {150, 100}, {200, 100}} << QPointF(180, 104)
                                   << QPointF(150, 130);
        QTest::newRow("turning back") << Points{{100, 100}, {200, 100}, {150, 100}} << QPointF(180, 96)
                                      << QPointF(150, 130);
        QTest::newRow("third on the second") << Points{{100, 100}, {150, 150}, {150, 150}}
                                             << QPointF(125, 125) << QPointF(150, 100);
        // Three equal points still give a spot to grab: (102, 102) is 2.8 pixels away from them
        // and counts as a hit.
        QTest::newRow("all equal") << Points{{100, 100}, {100, 100}, {100, 100}} << QPointF(102, 102)
                                   << QPointF(120, 100);
    }
    void collinearArcs()
    {
        QFETCH(Points, points);
        QFETCH(QPointF, onSegments);
        QFETCH(QPointF, off);
        MeasureFixture fixture;
        auto arc = makeShape<ZtArc>(points);
        // A circle through points on one line would have no finite radius, so there is no
        // geometry, and everything that depends on it has to cope with that.
        QVERIFY(!arc->geometry());
        QCOMPARE(arc->length(), -1.0);
        QCOMPARE(arc->angle(), -1.0);
        QCOMPARE(arc->diameter(), -1.0);
        QVERIFY(arc->labelRect().isEmpty());
        QCOMPARE(arc->boundingRect(), pointsBoundingRect(points));
        QVERIFY(arc->hitTest(onSegments));
        QVERIFY(!arc->hitTest(off));
        MeasureRecord record;
        fillMeasureRecord(*arc, 0, record);
        // The text stays null, so the -1 that stands for no length does not reach the record as if
        // it were a measurement.
        QVERIFY(record.lengthText.isNull());
        // Without a circle there is no centre to take from it, yet the record must still hold
        // finite coordinates.
        QVERIFY(std::isfinite(record.center.x()) && std::isfinite(record.center.y()));

        using namespace PaintCheck;
        // With a black shape, red pixels can come from a label alone, which the last check counts
        // on.
        arc->color = QColor("black");
        const QImage image = paint(*arc);
        // Three equal points have no extent, and no visible ink is demanded of them; the other
        // rows must show some near the point on the segments.
        if (pointsBoundingRect(points).width() > 0 || pointsBoundingRect(points).height() > 0)
            QVERIFY(count(image, around(onSegments, 4), isInked) > 0);
        QCOMPARE(count(image, around(off, 4), isInked), 0);
        QCOMPARE(count(image, QRect(0, 0, 400, 300), isLabelRed), 0);
    }

    // A shallow arc of a huge circle (three nearly collinear points) is hit along the arc,
    // not far around it.
    void shallowArcHitsAlongItself()
    {
        MeasureFixture fixture;
        // The chord is 800 and the middle only 0.001 off it, so the radius is about 800 * 800 / (8
        // * 0.001) = 8e7 and the diameter 1.6e8. The sweep is then some 0.0006 degrees, so small
        // rounding in the angles becomes a visible error in the length.
        auto arc = makeShape<ZtArc>({{100, 300}, {500, 300.001}, {900, 300}});
        QVERIFY(arc->geometry());
        QVERIFY(arc->diameter() > 1e8);
        // The chord's length, as near as the degrees of so flat an arc can tell.
        QVERIFY2(near(arc->length(), 800.0, 8.0), qPrintable(QString::number(arc->length(), 'g', 12)));
        // Three pixels off the arc is a hit, 20 or 200 off is not, and neither is a point 50
        // pixels before the first end. A region built from the huge circle's bounds would get
        // these wrong.
        QVERIFY(arc->hitTest({500, 303}));
        QVERIFY(arc->hitTest({120, 298}));
        QVERIFY(!arc->hitTest({500, 320}));
        QVERIFY(!arc->hitTest({500, 500}));
        QVERIFY(!arc->hitTest({50, 300}));
        // The image is not examined; the call is there to run the painting code with a circle this
        // large.
        PaintCheck::paint(*arc, QSize(1000, 800));
    }

    void arcHitsAlongTheCircle()
    {
        MeasureFixture fixture;
        auto arc = makeShape<ZtArc>({{300, 200}, {200, 100}, {100, 200}});
        // The circle has centre (200, 200) and radius 100, so this point is 3 pixels inside the
        // line. The next one is on it at 45 degrees, and (298, 200) is 2 pixels from the first
        // point.
        QVERIFY(arc->hitTest({200, 103}));
        QVERIFY(arc->hitTest({200 + 100 / std::sqrt(2.0), 200 - 100 / std::sqrt(2.0)}));
        QVERIFY(arc->hitTest({298, 200}));
        QVERIFY(!arc->hitTest({200, 297})); // the other half of the circle
        QVERIFY(!arc->hitTest({200, 150})); // inside
        auto drawing = makeShape<ZtArc>({{300, 200}, {200, 100}});
        QVERIFY(!drawing->hitTest({250, 150})); // not before the third point
        // The region and the hit test differ while an arc has two points: the region already
        // covers the chord, whose middle is (250, 150), but hitTest() refuses until the third
        // point is there.
        QVERIFY(drawing->hitRegion(5).contains(QPoint(250, 150)));
        QCOMPARE(drawing->boundingRect(), QRectF(200, 100, 100, 100));
        QCOMPARE(drawing->angle(), -1.0);
    }

    void arcFlips()
    {
        MeasureFixture fixture;
        auto arc = makeShape<ZtArc>({{300, 200}, {200, 100}, {100, 200}});
        // The flip turns y into 798 - y: 200 becomes 598 and 100 becomes 698. The upper half turns
        // into a lower one, hence the angles 180 to 360.
        arc->flipVertically();
        QCOMPARE(arc->points, (Points{{300, 598}, {200, 698}, {100, 598}}));
        QVERIFY(near(arc->geometry()->start, 180) && near(arc->geometry()->end, 360));
        QVERIFY(near(arc->angle(), 180));
        QVERIFY(arc->hitTest({200, 695}));
        // The old place must miss now, which shows that the hit region was not kept from before
        // the flip.
        QVERIFY(!arc->hitTest({200, 103}));
    }

    void arcDrawnWithTheTool()
    {
        ManagerFixture f;
        // Two clicks fix two points, pointer moves then carry the third along, and the third click
        // ends the drawing. The shape is current from the start, so it can be watched in between.
        f.manager.setActType(TOOL_ARC);
        f.click({300, 200});
        f.click({200, 100});
        ZtShape* arc = f.manager.currentShape();
        QCOMPARE(arc->type, int(ShapeArc));
        f.move({200, 100}); // the third point starts on the second
        QCOMPARE(arc->points.size(), 3);
        // Two equal points make no circle, so this is the collinear case met while drawing. It is
        // painted next because a user would see this state on the screen.
        QCOMPARE(arc->diameter(), -1.0);
        f.paint();
        f.move({100, 200});
        // The third point follows the pointer, so the angle is right before the click; the click
        // just completes the shape and brings the create state back to 0.
        QVERIFY(near(arc->angle(), 180));
        f.click({100, 200});
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(arc->name, QStringLiteral("Ar1"));
        QVERIFY(near(arc->diameter(), 200));
        // Its middle handle bends it.
        f.manager.setActType(TOOL_SELECT);
        f.paint();
        // Through (300, 200), (200, 150) and (100, 200) the radius is (100 * 100 + 50 * 50) / (2 *
        // 50) = 125 and the sweep about 106 degrees, well under the 180 of before.
        f.drag({200, 100}, {200, 150});
        QCOMPARE(arc->pointAt(1), QPointF(200, 150));
        QVERIFY(arc->angle() < 180);
    }

    void arcPainting()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        // Half-pixel coordinates centre the strokes on pixels. The third check below starts at y
        // 205, far enough under the ends at 200.5 to leave out their own ink.
        auto arc = makeShape<ZtArc>({{300.5, 200.5}, {200.5, 100.5}, {100.5, 200.5}});
        arc->color = QColor("black");
        QImage image = paint(*arc);
        QVERIFY(count(image, around({200.5, 100.5}), isInked) > 0);
        // 70.7 is 100 / sqrt(2), so this is the arc's point at 135 degrees, halfway between the
        // top and the last point.
        QVERIFY(count(image, around({200.5 - 70.7, 200.5 - 70.7}), isInked) > 0);
        QCOMPARE(count(image, QRect(95, 205, 210, 95), isInked), 0); // nothing of the lower half
        QVERIFY(count(image, QRect(240, 160, 120, 40), isLabelRed) > 30); // above p0

        // With two points the arc is painted as a straight segment: nearly all 200 pixels of row
        // 200 are inked, and nothing bulges above it.
        auto two = makeShape<ZtArc>({{100.5, 200.5}, {300.5, 200.5}});
        two->color = QColor("black");
        image = paint(*two);
        QVERIFY(count(image, QRect(100, 200, 200, 1), isInked) > 195);
        QCOMPARE(count(image, QRect(0, 0, 400, 195), isInked), 0);
    }

    void curves_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("length");
        QTest::newRow("none") << Points{} << 0.0;
        QTest::newRow("one point") << Points{{5, 5}} << 0.0;
        // The length adds up the segments, 5 + 6 = 11. In the next row it is 10 + 10 = 20,
        // although the curve ends where it began, so the distance between the ends plays no part.
        QTest::newRow("two segments") << Points{{0, 0}, {3, 4}, {3, 10}} << 11.0;
        QTest::newRow("back and forth") << Points{{0, 0}, {10, 0}, {0, 0}} << 20.0;
    }
    void curves()
    {
        QFETCH(Points, points);
        QFETCH(double, length);
        MeasureFixture fixture;
        auto curve = makeShape<ZtCurve>(points);
        // Fewer than two points give a length of 0, not the -1 an unfinished arc reports. The
        // anchor then falls back to (0, 0) and the label is empty.
        QCOMPARE(curve->length(), length);
        QCOMPARE(curve->labelAnchor(), points.size() >= 2 ? points.first() : QPointF(0, 0));
        QCOMPARE(curve->labelRect().isEmpty(), points.size() < 2);
        // At most two handles are shown however many points there are, and hitHandle() refuses at
        // every point, so a curve cannot be reshaped by them.
        QCOMPARE(curve->handleRects().size(), std::min(int(points.size()), 2));
        for (const QPointF& p : points)
            QVERIFY(!curve->hitHandle(p));
    }

    void curveHits()
    {
        MeasureFixture fixture;
        auto curve = makeShape<ZtCurve>({{100, 100}, {130, 140}, {130, 200}});
        QVERIFY(curve->hitTest({130, 170}));
        // This point is 1.4 pixels from the slanted first segment, so the region has to follow the
        // segments and not just their end points.
        QVERIFY(curve->hitTest({116, 119}));
        // (115, 150) is exactly the middle between the last point and the first. It would be hit
        // if the path were closed or filled.
        QVERIFY(!curve->hitTest({115, 150})); // by the chord from the end back to the start
        auto dot = makeShape<ZtCurve>({{100, 100}});
        QVERIFY(!dot->hitTest({100, 100}));

        // A long drag: one point per pointer move.
        Points many;
        // 5000 points only 0.15 pixels apart in x, on a wave 50 high. The curve is steep at the
        // middle, so the point moved down by 20 is still about 10 pixels away from it, enough to
        // miss.
        for (int i = 0; i < 5000; ++i)
            many << QPointF(100 + i * 0.15, 400 + 50 * std::sin(i / 200.0));
        auto wave = makeShape<ZtCurve>(many);
        QVERIFY(wave->hitTest(many.at(2500)));
        QVERIFY(!wave->hitTest(many.at(2500) + QPointF(0, 20)));
    }

    void curveDrawnByDragging()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_CURVE);
        f.drag({100, 100}, {300, 200}, 10);
        QCOMPARE(f.manager.shapes().size(), 1);
        ZtShape* curve = f.manager.shapes().first();
        QCOMPARE(curve->type, int(ShapeCurve));
        // The press gives the first point and each of the 10 moves adds one, which makes 11. They
        // lie on a straight line, so the length equals the distance between its ends.
        QCOMPARE(curve->points.size(), 11);
        QVERIFY(near(curve->length(), std::hypot(200.0, 100.0)));
        QCOMPARE(curve->name, QStringLiteral("Cv1"));
        QCOMPARE(f.manager.createState(), 0);
        // The tool is not chosen again: it stays active after a curve is finished, and a new press
        // starts a second shape.
        f.drag({100, 300}, {200, 300}, 4);
        QCOMPARE(f.manager.shapes().size(), 2);
        // Its squares are shown but never grabbed: a press on its end moves it whole.
        f.manager.setActType(TOOL_SELECT);
        f.manager.selectShapeAt(0, false);
        f.paint();
        // The press is on the last point. If that were a handle, the end alone would move; instead
        // the first point shifts by (10, 10) as well and the length is unchanged.
        f.drag({300, 200}, {310, 210});
        QCOMPARE(curve->points.first(), QPointF(110, 110));
        QVERIFY(near(curve->length(), std::hypot(200.0, 100.0)));
    }

    void curvePainting()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        auto curve = makeShape<ZtCurve>({{100.5, 100.5}, {200.5, 100.5}, {200.5, 200.5}});
        curve->color = QColor("black");
        const QImage image = paint(*curve);
        // The first segment covers row 100 and the second column 200, each on pixel centres. The
        // limits lie a little below the full count, which leaves the ends some room.
        QVERIFY(count(image, QRect(100, 100, 100, 1), isInked) > 95);
        QVERIFY(count(image, QRect(200, 105, 1, 90), isInked) > 85);
        // The square is centred on the diagonal from the last point to the first, where a closing
        // edge would pass.
        QCOMPARE(count(image, around({150.5, 150.5}, 10), isInked), 0); // open: no closing edge
        QVERIFY(count(image, QRect(40, 60, 120, 38), isLabelRed) > 30);
    }

    void crossLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // Horizontal (0, 50)-(100, 50); the vertical line is the same turned.
        QTest::newRow("4 below") << int(ShapeCrossHLine) << QPointF(30, 54) << true;
        // The band ends before 5 pixels: a distance of 4 is in and 5 is out, on either side.
        QTest::newRow("5 below") << int(ShapeCrossHLine) << QPointF(30, 55) << false;
        QTest::newRow("4 above") << int(ShapeCrossHLine) << QPointF(30, 46) << true;
        // Along its direction the line has no margin, so a single pixel past the end already
        // misses.
        QTest::newRow("past the end") << int(ShapeCrossHLine) << QPointF(101, 50) << false;
        QTest::newRow("vertical, 4 right") << int(ShapeCrossVLine) << QPointF(54, 30) << true;
        QTest::newRow("vertical, 5 left") << int(ShapeCrossVLine) << QPointF(45, 30) << false;
    }
    void crossLines()
    {
        QFETCH(int, type);
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        MeasureFixture fixture;
        std::unique_ptr<ZtShape> line = createShape(type);
        QVERIFY(line);
        QCOMPARE(line->labelsAvailable, 0);
        const bool horizontal = type == ShapeCrossHLine;
        line->setPoint(0, horizontal ? QPointF(0, 50) : QPointF(50, 0));
        line->setPoint(1, horizontal ? QPointF(100, 50) : QPointF(50, 100));
        QCOMPARE(line->hitTest(point), hit);
        // Hit whether hidden or locked; never grabbed by a handle.
        line->visible = false;
        line->locked = true;
        QCOMPARE(line->hitTest(point), hit);
        // The call comes first and the shape's handles are read after it. The third square sits in
        // the middle, between (0, 50) and (100, 50) for the horizontal line.
        QCOMPARE(line->handleRects().size(), 3);
        QCOMPARE(line->handles.at(2).center(), QPointF(50, 50));
        QVERIFY(!line->hitHandle(line->pointAt(0)));
        QVERIFY(line->labelRect().isEmpty());
        // Moved only across its direction, without clamping.
        line->moveBy({20, 7});
        if (horizontal)
            QCOMPARE(line->points, (Points{{0, 57}, {100, 57}}));
        else
            QCOMPARE(line->points, (Points{{70, 0}, {70, 100}}));
        // From y 57 the horizontal line goes to 57 - 500 = -443 and the vertical one from x 70 to
        // -430, each keeping its other coordinate. The copy is taken at this place outside the
        // image and must repeat it.
        line->moveBy({-500, -500});
        QCOMPARE(line->pointAt(0), horizontal ? QPointF(0, -443) : QPointF(-430, 0));
        std::unique_ptr<ZtShape> copy = copyShape(*line);
        QCOMPARE(copy->type, type);
        QCOMPARE(copy->points, line->points);
    }

    void crossLineOfNoLengthHitsNothing()
    {
        MeasureFixture fixture;
        ZtCrossHLine line;
        line.setPoint(0, {50, 50});
        line.setPoint(1, {50, 50});
        // Two equal points span nothing, so even a press exactly on them misses, unlike an arc
        // whose points coincide.
        QVERIFY(!line.hitTest({50, 50}));
        QVERIFY(!line.hitTest({50, 52}));
        ZtCrossVLine one;
        one.setPoint(0, {50, 50});
        QVERIFY(!one.hitTest({50, 50}));
        // With one point the region is empty even when a margin of 5 is asked for, so a line still
        // being placed cannot be hit.
        QVERIFY(one.hitRegion(5).isEmpty());
    }

    void crossLinePainting()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        ZtCrossVLine line;
        // The line runs from the centre of the top pixel to that of the bottom one in column 200.
        // It is unselected, so its squares add no ink to the counts.
        line.setPoint(0, {200.5, 0.5});
        line.setPoint(1, {200.5, 299.5});
        line.selected = false;
        line.color = QColor("black");
        const QImage image = paint(line);
        QVERIFY(count(image, QRect(200, 0, 1, 300), isInked) > 290);
        QCOMPARE(count(image, QRect(0, 0, 195, 300), isInked), 0);
        // Cross lines offer no labels, so no label red may show up anywhere in the image.
        QCOMPARE(count(image, QRect(0, 0, 400, 300), isLabelRed), 0);
    }
};

// Starts the application object that the painting tests need and runs the slots. The .moc include
// must stay, as the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestArcShapes)
#include "tst_arcshapes.moc"
