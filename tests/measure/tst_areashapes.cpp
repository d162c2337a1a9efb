// Rectangle, ellipse and polygon: quantities from hand-computed cases, hit bands just
// inside and just outside, the eight-handle frame, labels and incomplete shapes.
#include "measuretestsupport.h"

#include "ztellipse.h"
#include "ztpolygon.h"
#include "ztrect.h"

#include <QtTest>

#include <cmath>

// Gives rectangles, ellipses and polygons known points and compares their quantities, hit tests,
// handles and labels with values worked out by hand. A slot whose name ends in _data fills a
// table, and Qt Test then runs the slot of the matching name once per row. Points go in through
// setPoint or straight into the points list. With fewer than two points a shape is incomplete: its
// quantities read -1 and its label is empty. Test slots share no state, since each builds its own
// fixture and shapes.
typedef QList<QPointF> Points;

namespace {

bool near(double a, double b, double tolerance = 5e-4)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class TestAreaShapes : public QObject
{
    Q_OBJECT

private slots:
    // The three 100 x 50 rows describe one rectangle from different corners, so a sign left over
    // from p1 - p0 would show up as a negative side.
    void rectangleFromEitherCorner_data()
    {
        QTest::addColumn<QPointF>("p0");
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("perimeter");
        QTest::addColumn<double>("area");
        QTest::newRow("top left first")
            << QPointF(10, 20) << QPointF(110, 70) << 100.0 << 50.0 << 300.0 << 5000.0;
        QTest::newRow("bottom right first")
            << QPointF(110, 70) << QPointF(10, 20) << 100.0 << 50.0 << 300.0 << 5000.0;
        QTest::newRow("bottom left first")
            << QPointF(10, 70) << QPointF(110, 20) << 100.0 << 50.0 << 300.0 << 5000.0;
        // The sides 2.5 and 1.75 give 2 * 4.25 = 8.5 and 2.5 * 1.75 = 4.375, so nothing may be
        // rounded to whole pixels on the way.
        QTest::newRow("fractional") << QPointF(0.5, 0.25) << QPointF(3, 2) << 2.5 << 1.75 << 8.5 << 4.375;
        // Two points on one line still make a complete rectangle: the perimeter is 2 * (20 + 0) =
        // 40 and the area 0, not -1. QCOMPARE tolerates only a relative error in doubles, so an
        // expected zero must be met exactly.
        QTest::newRow("flat") << QPointF(5, 5) << QPointF(25, 5) << 20.0 << 0.0 << 40.0 << 0.0;
    }
    void rectangleFromEitherCorner()
    {
        QFETCH(QPointF, p0);
        QFETCH(QPointF, p1);
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(double, perimeter);
        QFETCH(double, area);
        // Declared ahead of the shape and so destroyed after it; the other test slots keep the
        // same order.
        MeasureFixture fixture;
        ZtRect rect;
        rect.setPoint(0, p0);
        rect.setPoint(1, p1);
        QCOMPARE(rect.length(), length);
        QCOMPARE(rect.width(), width);
        QCOMPARE(rect.perimeter(), perimeter);
        QCOMPARE(rect.area(), area);
        // The corners come back in the order they were set. Only the derived values are
        // independent of that order.
        QCOMPARE(rect.startPoint(), p0);
        QCOMPARE(rect.endPoint(), p1);
        QCOMPARE(rect.center(), (p0 + p1) / 2);
        // The label sits above the middle of the upper edge.
        QCOMPARE(rect.labelAnchor(), QPointF((p0.x() + p1.x()) / 2, std::min(p0.y(), p1.y())));
        const QRectF label = rect.labelRect();
        QVERIFY(near(label.center().x(), rect.labelAnchor().x(), 1.0));
        QVERIFY(label.bottom() <= rect.labelAnchor().y() + 1);
        QVERIFY(label.bottom() >= rect.labelAnchor().y() - 1);
    }

    void rectangleLabelLines()
    {
        MeasureFixture fixture;
        ZtRect rect;
        rect.points = {{100, 200}, {200, 250}};
        const QRectF two = rect.labelRect(); // width and length
        rect.labelsShown = LabelLengthWidth | LabelArea | LabelPerimeter;
        const QRectF four = rect.labelRect();
        // The default flags give two lines and these give four, so the height doubles, with two
        // pixels of slack.
        QVERIFY(near(four.height(), 2 * two.height(), 2.0));
        // Added lines must grow upward: the bottom stays tied to the anchor, or the label would
        // cover the rectangle.
        QCOMPARE(four.bottom(), two.bottom());
        rect.labelsShown = LabelLength; // the plain length flag shows both lines too
        QCOMPARE(rect.labelRect(), two);
        rect.labelsShown = 0;
        QVERIFY(rect.labelRect().isEmpty());
    }

    // At whole pixels the band around an edge runs from 5 before it to 4 after it. For the edge at
    // 100 that means 95 and 104 hit while 94 and 105 miss; for the edge at 200 the limits are 195
    // and 204.
    void rectangleHitBand_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // The 100 x 100 rectangle (100, 100)-(200, 200): columns 95 .. 104 and 195 .. 204.
        QTest::newRow("on the left edge") << QPointF(100, 150) << true;
        QTest::newRow("just outside left") << QPointF(95, 150) << true;
        QTest::newRow("beyond left") << QPointF(94, 150) << false;
        QTest::newRow("just inside left") << QPointF(104, 150) << true;
        QTest::newRow("inner area, left") << QPointF(105, 150) << false;
        QTest::newRow("centre") << QPointF(150, 150) << false;
        QTest::newRow("inner area, right") << QPointF(194, 150) << false;
        QTest::newRow("just inside right") << QPointF(195, 150) << true;
        QTest::newRow("just outside right") << QPointF(204, 150) << true;
        QTest::newRow("beyond right") << QPointF(205, 150) << false;
        QTest::newRow("just outside top") << QPointF(150, 95) << true;
        QTest::newRow("beyond top") << QPointF(150, 94) << false;
        QTest::newRow("beyond bottom") << QPointF(150, 205) << false;
        QTest::newRow("outer corner") << QPointF(204, 204) << true;
    }
    void rectangleHitBand()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        MeasureFixture fixture;
        ZtRect rect;
        // The lower right corner comes first, so the band must be built from the sorted box and
        // not from the raw point order.
        rect.points = {{200, 200}, {100, 100}};
        QCOMPARE(rect.hitTest(point), hit);
    }

    // With sides of 10 the two bands meet: 95 to 104 around the left edge and 105 to 114 around
    // the right one. No inner area is left, and 94 and 115 are the first misses.
    void smallRectangleIsHitAllOver()
    {
        MeasureFixture fixture;
        ZtRect rect;
        rect.points = {{100, 100}, {110, 110}};
        for (const QPointF& p : {QPointF(105, 105), QPointF(95, 95), QPointF(114, 114), QPointF(114, 95)})
            QVERIFY2(rect.hitTest(p), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(!rect.hitTest({94, 105}));
        QVERIFY(!rect.hitTest({115, 105}));
    }

    void frameHandles()
    {
        MeasureFixture fixture;
        ZtRect rect;
        // A single corner spans no frame, so there are no handles until the second point is set.
        rect.setPoint(0, {100, 200});
        QVERIFY(rect.handleRects().isEmpty());
        rect.setPoint(1, {300, 260});
        const QList<QRectF> handles = rect.handleRects();
        // The index order is left column from top to bottom, then the upper and lower middle, then
        // the right column. The centre of the box has no handle. Code that maps an index to a drag
        // direction depends on this order.
        const Points centres{{100, 200}, {100, 230}, {100, 260}, {200, 200},
                             {200, 260}, {300, 200}, {300, 230}, {300, 260}};
        QCOMPARE(handles.size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(handles.at(i).center(), centres.at(i));
            // The probe is 3 pixels off centre both ways, so a handle must reach at least that far
            // and still report its own index.
            QCOMPARE(rect.handleIndexAt(centres.at(i) + QPointF(3, -3)), i);
        }
        QCOMPARE(rect.handles, handles);
        ZtEllipse ellipse;
        // The ellipse gets the same two points and must produce the same frame, because its
        // handles sit on the bounding box and not on the curve.
        ellipse.points = rect.points;
        QCOMPARE(ellipse.handleRects(), handles);
    }

    // axisA is the longer full diameter whichever way the box lies: 200 x 100 and 100 x 200 both
    // expect 200 and 100. The area is pi * A * B / 4, for example pi * 200 * 100 / 4 = 15707.963.
    void ellipseQuantities_data()
    {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<double>("axisA");
        QTest::addColumn<double>("axisB");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("perimeter");
        // From (0, 0); pi is 3.1415926.
        QTest::newRow("200 x 100") << QPointF(200, 100) << 200.0 << 100.0 << 15707.963 << 484.422;
        QTest::newRow("100 x 200") << QPointF(100, 200) << 200.0 << 100.0 << 15707.963 << 484.422;
        QTest::newRow("100 x 10") << QPointF(100, 10) << 100.0 << 10.0 << 785.398 << 203.196;
        // The perimeters follow Ramanujan's second approximation. With half axes 50 and 0 it gives
        // pi * 50 * (1 + 3 / 11) = 199.920, slightly less than the 200 of a line traced there and
        // back, so an exact method would fail this row.
        QTest::newRow("100 x 0") << QPointF(100, 0) << 100.0 << 0.0 << 0.0 << 199.920;
        QTest::newRow("circle 50") << QPointF(50, 50) << 50.0 << 50.0 << 1963.495 << 157.080;
        // Both half axes are zero, so a formula that divides by their sum has to treat this case
        // separately to return 0 and not NaN.
        QTest::newRow("0 x 0") << QPointF(0, 0) << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void ellipseQuantities()
    {
        QFETCH(QPointF, p1);
        QFETCH(double, axisA);
        QFETCH(double, axisB);
        QFETCH(double, area);
        QFETCH(double, perimeter);
        MeasureFixture fixture;
        ZtEllipse ellipse;
        ellipse.points = {{0, 0}, p1};
        QCOMPARE(ellipse.axisA(), axisA);
        QCOMPARE(ellipse.axisB(), axisB);
        QVERIFY2(near(ellipse.area(), area), qPrintable(QString::number(ellipse.area(), 'f', 4)));
        QVERIFY2(near(ellipse.perimeter(), perimeter),
                 qPrintable(QString::number(ellipse.perimeter(), 'f', 4)));
        // Drawn from the other corner it is the same ellipse.
        ellipse.points = {p1, {0, 0}};
        QCOMPARE(ellipse.axisA(), axisA);
        QVERIFY(near(ellipse.perimeter(), perimeter));
    }

    void ellipseLabelShowsBothAxes()
    {
        MeasureFixture fixture;
        ZtEllipse ellipse;
        ellipse.points = {{100, 300}, {300, 400}};
        // The text carries two decimals, the unit and a trailing space, and all of it is compared.
        QCOMPARE(ellipse.labelLineText(QuantityAxisA, 0), QString("DiameterA:200.00px "));
        QCOMPARE(ellipse.labelLineText(QuantityAxisB, 0), QString("DiameterB:100.00px "));
        QCOMPARE(ellipse.labelAnchor(), QPointF(200, 300));
        const QRectF label = ellipse.labelRect();
        QVERIFY(label.height() > 40); // two lines
        ellipse.labelsShown = 0;
        QVERIFY(ellipse.labelRect().isEmpty());
    }

    // The outline is tested as a ring between two ellipses. At the top, 97 lies inside the outer
    // one, which begins at 95, and 103 is still in the ring, while 108 is already within the inner
    // one.
    void ellipseHitBand_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        // The ellipse in (100, 100)-(300, 200): outer ellipse in (95, 95)-(305, 205).
        QTest::newRow("top of the outline") << QPointF(200, 100) << true;
        QTest::newRow("just outside the top") << QPointF(200, 97) << true;
        QTest::newRow("beyond the top") << QPointF(200, 93) << false;
        QTest::newRow("just inside the top") << QPointF(200, 103) << true;
        QTest::newRow("inside") << QPointF(200, 108) << false;
        QTest::newRow("centre") << QPointF(200, 150) << false;
        QTest::newRow("left of the outline") << QPointF(100, 150) << true;
        QTest::newRow("beyond the left") << QPointF(93, 150) << false;
        // Measured from the centre (200, 150) with outer half axes 105 and 55, this point gives
        // (98 / 105)^2 + (48 / 55)^2 = 1.63. That is above 1, so it lies outside although it is
        // inside the box.
        QTest::newRow("box corner, off the curve") << QPointF(102, 102) << false;
    }
    void ellipseHitBand()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        MeasureFixture fixture;
        ZtEllipse ellipse;
        ellipse.points = {{100, 100}, {300, 200}};
        QCOMPARE(ellipse.hitTest(point), hit);
    }

    void polygonQuantities_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("perimeter");
        QTest::newRow("triangle") << Points{{0, 0}, {4, 0}, {4, 3}} << 6.0 << 12.0;
        // Reversing the order flips the sign of a cross-product sum, so the area has to be taken
        // as an absolute value.
        QTest::newRow("triangle, other order") << Points{{4, 3}, {4, 0}, {0, 0}} << 6.0 << 12.0;
        QTest::newRow("square") << Points{{10, 10}, {20, 10}, {20, 20}, {10, 20}} << 100.0 << 40.0;
        // The cross products add up to 16 + 8 = 24, half of which is 12. The notch at (2, 2)
        // contributes two sides of 2 * sqrt(2) each.
        QTest::newRow("concave") << Points{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}} << 12.0
                                 << 12.0 + 4 * std::sqrt(2.0);
        // The closing edge counts even here: 5 out and 5 back make 10, around an area of 0.
        QTest::newRow("two points") << Points{{0, 0}, {3, 4}} << 0.0 << 10.0;
        QTest::newRow("one point") << Points{{1, 1}} << -1.0 << -1.0;
        QTest::newRow("none") << Points{} << -1.0 << -1.0;
    }
    void polygonQuantities()
    {
        QFETCH(Points, points);
        QFETCH(double, area);
        QFETCH(double, perimeter);
        MeasureFixture fixture;
        ZtPolygon polygon;
        // An index equal to the current size appends, so the polygon grows by one point per call.
        for (const QPointF& p : points)
            polygon.setPoint(polygon.points.size(), p);
        QCOMPARE(polygon.area(), area);
        QVERIFY(near(polygon.perimeter(), perimeter, 1e-9));
        QCOMPARE(polygon.labelAnchor(), points.size() >= 2 ? points.first() : QPointF(0, 0));
        QCOMPARE(polygon.labelRect().isEmpty(), points.size() < 2);
    }

    void polygonHitBandFollowsEveryEdge()
    {
        MeasureFixture fixture;
        ZtPolygon polygon;
        polygon.points = {{100, 100}, {300, 100}, {300, 300}};
        QVERIFY(polygon.hitTest({200, 104}));  // first edge
        QVERIFY(polygon.hitTest({303, 200}));  // second edge
        QVERIFY(polygon.hitTest({200, 200}));  // the closing edge
        // The closing edge is the line x = y, and this point is 70 / sqrt(2), about 49.5, away
        // from it. A filled polygon would report a hit.
        QVERIFY(!polygon.hitTest({250, 180})); // inside, away from the edges
        QVERIFY(!polygon.hitTest({200, 94}));

        ZtPolygon segment; // both edges coincide
        segment.points = {{100, 400}, {200, 500}};
        // The outward and the closing edge cover the same strip, and the overlap must not cancel
        // itself out. The next point is 6 / sqrt(2) = 4.2 away and still hits; the last is 14.1
        // away and misses.
        QVERIFY(segment.hitTest({150, 450}));
        QVERIFY(segment.hitTest({153, 447}));
        QVERIFY(!segment.hitTest({160, 440}));
        // A polygon has one handle per point, not the eight-handle frame.
        QCOMPARE(segment.handleRects().size(), 2);
    }

    void incompleteShapesAnswerNotApplicable()
    {
        MeasureFixture fixture;
        ZtRect rect;
        ZtEllipse ellipse;
        ZtPolygon polygon;
        // Going through the base pointer checks that the three shapes give the same answers to the
        // shared interface.
        for (ZtShape* shape : QList<ZtShape*>{&rect, &ellipse, &polygon}) {
            shape->setPoint(0, {50, 50});
            // Even the one stored point is no hit while the shape is incomplete.
            QVERIFY(!shape->hitTest({50, 50}));
            QVERIFY(shape->labelRect().isEmpty());
            QCOMPARE(shape->perimeter(), -1.0);
            QCOMPARE(shape->area(), -1.0);
            QCOMPARE(shape->labelAnchor(), QPointF(0, 0));
        }
        QCOMPARE(rect.length(), -1.0);
        QCOMPARE(rect.width(), -1.0);
        // A missing end point reads as (0, 0), the same as a real point at the origin, so the
        // value alone does not tell whether the point exists.
        QCOMPARE(rect.endPoint(), QPointF(0, 0));
        QCOMPARE(rect.startPoint(), QPointF(50, 50));
        QCOMPARE(ellipse.axisA(), -1.0);
        QCOMPARE(ellipse.axisB(), -1.0);
        QVERIFY(polygon.hitRegion(5).isEmpty());
    }
};

QTEST_MAIN(TestAreaShapes)
#include "tst_areashapes.moc"
