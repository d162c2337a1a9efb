// Horizontal, vertical and arbitrary lines, the arrow and the point: lengths, the point
// rules of the axis-parallel lines, hit bands, arrowheads and the point marker.
#include "measuretestsupport.h"

#include "ztarrow.h"
#include "ztlineshape.h"
#include "ztpoint.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Checks the measuring shapes by building them directly, giving them points and comparing the
// geometry they report with numbers worked out by hand. Qt Test pairs a slot with the one of the
// same name ending in _data and runs it once per row, fetching the columns by name. Expected
// values are in image pixels until the last test switches the resolution and unit. The shapes are
// built without being handed the fixture, yet their label text follows its host settings, so a
// fixture is declared first and outlives them.
typedef QList<QPointF> Points;

namespace {

// Any value without its own case gives an arbitrary line, so the caller compares the built shape's
// type with the requested one to catch a missing case.
std::unique_ptr<ZtShape> lineOfType(int type)
{
    switch (type) {
    case ShapeHLine:
        return std::make_unique<ZtHLine>();
    case ShapeVLine:
        return std::make_unique<ZtVLine>();
    case ShapeArrow:
        return std::make_unique<ZtArrow>();
    default:
        return std::make_unique<ZtArbLine>();
    }
}

// Absolute tolerance per axis, because barb positions come from floating-point arithmetic and may
// miss the written decimals in the last digits.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

} // namespace

class TestLineShapes : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("length");
        QTest::newRow("arbitrary 3-4-5") << int(ShapeArbLine) << Points{{10, 10}, {13, 14}} << 5.0;
        QTest::newRow("arbitrary, reversed") << int(ShapeArbLine) << Points{{13, 14}, {10, 10}} << 5.0;
        QTest::newRow("equal points") << int(ShapeArbLine) << Points{{7, 7}, {7, 7}} << 0.0;
        // A length that cannot be measured yet is -1, which keeps it apart from the real length 0
        // of two equal points.
        QTest::newRow("one point") << int(ShapeArbLine) << Points{{7, 7}} << -1.0;
        // The second y of 90 gives way to the first, 50, so the length is 100 and not the slanted
        // 107.7. In the vertical row x is held at 10 and 90 - 50 leaves 40.
        QTest::newRow("horizontal") << int(ShapeHLine) << Points{{10, 50}, {110, 90}} << 100.0;
        QTest::newRow("vertical") << int(ShapeVLine) << Points{{10, 50}, {110, 90}} << 40.0;
        QTest::newRow("arrow") << int(ShapeArrow) << Points{{0, 0}, {30, 40}} << 50.0;
        QTest::newRow("arrow, one point") << int(ShapeArrow) << Points{{0, 0}} << -1.0;
    }
    void lengths()
    {
        QFETCH(int, type);
        QFETCH(Points, points);
        QFETCH(double, length);
        MeasureFixture fixture;
        std::unique_ptr<ZtShape> line = lineOfType(type);
        QCOMPARE(line->type, type);
        QCOMPARE(line->labelsAvailable, 0x8);
        QCOMPARE(line->labelsShown, 0x8);
        // Points go in by ascending index, since an index equal to the current count appends.
        for (int i = 0; i < points.size(); ++i)
            line->setPoint(i, points.at(i));
        QCOMPARE(line->length(), length);
        QCOMPARE(line->startPoint(), line->pointAt(0));
        // With a single point the end falls back to the origin, not to the start point.
        QCOMPARE(line->endPoint(), points.size() > 1 ? line->pointAt(1) : QPointF(0, 0));
        // The midpoint uses the stored points, not the row's: the horizontal row gives (60, 50),
        // although its raw points average to (60, 70).
        QCOMPARE(line->labelAnchor(),
                 points.size() == 2 ? (line->pointAt(0) + line->pointAt(1)) / 2 : QPointF());
        QCOMPARE(line->labelRect().isEmpty(), points.size() != 2);
    }

    void axisLinesKeepTheirFirstCoordinate()
    {
        MeasureFixture fixture;
        ZtHLine h;
        h.setPoint(0, {100, 100});
        h.setPoint(1, {200, 140}); // appended with the first y
        QCOMPARE(h.points, (Points{{100, 100}, {200, 100}}));
        // Dragging the end handle 30 down and 20 right only lengthens it by 20.
        h.setPoint(1, h.pointAt(1) + QPointF(20, 30));
        QCOMPARE(h.points, (Points{{100, 100}, {220, 100}}));
        QCOMPARE(h.length(), 120.0);
        // Indexes beyond the append position or below zero are ignored, leaving both points in
        // place.
        h.setPoint(3, {0, 0});
        h.setPoint(-1, {0, 0});
        QCOMPARE(h.points.size(), 2);

        ZtVLine v;
        v.setPoint(0, {100, 100});
        v.setPoint(1, {140, 200});
        QCOMPARE(v.points, (Points{{100, 100}, {100, 200}}));
        // Even when the first point itself is set, x stays at 100 and just y is taken, so the line
        // runs from 50 to 200.
        v.setPoint(0, {300, 50});
        QCOMPARE(v.points, (Points{{100, 50}, {100, 200}}));
        QCOMPARE(v.length(), 150.0);

        h.moveBy({5, 7}); // a whole move still shifts it vertically
        QCOMPARE(h.points, (Points{{105, 107}, {225, 107}}));
    }

    // The band reaches 4 pixels to either side but has no slack lengthwise: x = 300 hits and 301
    // misses.
    void axisLineHitBands_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hitH");
        // Horizontal (100, 200)-(300, 200); vertical (200, 100)-(200, 300), the same rotated.
        QTest::newRow("on the line") << QPointF(150, 200) << true;
        QTest::newRow("4 above") << QPointF(150, 196) << true;
        QTest::newRow("4 below") << QPointF(150, 204) << true;
        QTest::newRow("5 above") << QPointF(150, 195) << false;
        QTest::newRow("5 below") << QPointF(150, 205) << false;
        QTest::newRow("at the end") << QPointF(300, 200) << true;
        QTest::newRow("past the end") << QPointF(301, 200) << false;
    }
    void axisLineHitBands()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hitH);
        MeasureFixture fixture;
        ZtHLine h;
        // Assigned directly and from right to left, so the hit test has to cope with ends in
        // descending order.
        h.points = {{300, 200}, {100, 200}};
        QCOMPARE(h.hitTest(point), hitH);
        ZtVLine v;
        v.points = {{200, 100}, {200, 300}};
        // Swapping x and y turns a row for the horizontal line into one for the vertical: (150,
        // 196) becomes (196, 150), 4 to the left of x = 200.
        QCOMPARE(v.hitTest(point.transposed()), hitH);
        for (ZtShape* line : QList<ZtShape*>{&h, &v}) {
            line->locked = true;
            QVERIFY(!line->hitTest(line->pointAt(0)));
            // Unlocked again before hiding, so that the second check depends on visibility alone.
            line->locked = false;
            line->visible = false;
            QVERIFY(!line->hitTest(line->pointAt(0)));
        }
    }

    void arbitraryLineHitBand()
    {
        MeasureFixture fixture;
        ZtArbLine line;
        line.points = {{100, 100}, {300, 300}};
        QVERIFY(line.hitTest({200, 200}));
        QVERIFY(line.hitTest({203, 197}));  // 4.2 across
        QVERIFY(!line.hitTest({205, 195})); // 7.1 across
        // Unlike the axis-parallel lines, this one is also hit slightly beyond its end; (306, 306)
        // lies 8.5 past it and misses.
        QVERIFY(line.hitTest({303, 303}));  // 4.2 past the end
        QVERIFY(!line.hitTest({306, 306}));
        // A line left with one point is not hit even exactly on that point.
        line.points.removeLast();
        QVERIFY(!line.hitTest({100, 100}));
    }

    // With u the unit vector from tail to head and v = (-u.y, u.x), b0 is head - 24u - 15.84v and
    // b1 is head - 24u + 15.84v. For the first row u = (1, 0) and v = (0, 1), giving (76, -15.84)
    // and (76, 15.84). The order of the two barbs matters, so swapping them fails.
    void arrowBarbs_data()
    {
        QTest::addColumn<QPointF>("tail");
        QTest::addColumn<QPointF>("head");
        QTest::addColumn<QPointF>("b0");
        QTest::addColumn<QPointF>("b1");
        QTest::newRow("right") << QPointF(0, 0) << QPointF(100, 0) << QPointF(76, -15.84)
                               << QPointF(76, 15.84);
        QTest::newRow("left") << QPointF(100, 0) << QPointF(0, 0) << QPointF(24, 15.84)
                              << QPointF(24, -15.84);
        QTest::newRow("down") << QPointF(50, 0) << QPointF(50, 100) << QPointF(65.84, 76)
                              << QPointF(34.16, 76);
        QTest::newRow("up") << QPointF(50, 100) << QPointF(50, 0) << QPointF(34.16, 24) << QPointF(65.84, 24);
        // Equal points have no direction, so u is taken as (0, 1): b0 is (40 + 15.84, 40 - 24).
        QTest::newRow("zero length points down")
            << QPointF(40, 40) << QPointF(40, 40) << QPointF(55.84, 16) << QPointF(24.16, 16);
        // 3-4-5 diagonal: u = (0.6, 0.8), v = (-0.8, 0.6).
        QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(60, 80)
                                  << QPointF(60 - 14.4 + 12.672, 80 - 19.2 - 9.504)
                                  << QPointF(60 - 14.4 - 12.672, 80 - 19.2 + 9.504);
        QTest::newRow("diagonal back")
            << QPointF(60, 80) << QPointF(0, 0) << QPointF(14.4 - 12.672, 19.2 + 9.504)
            << QPointF(14.4 + 12.672, 19.2 - 9.504);
    }
    void arrowBarbs()
    {
        QFETCH(QPointF, tail);
        QFETCH(QPointF, head);
        QFETCH(QPointF, b0);
        QFETCH(QPointF, b1);
        MeasureFixture fixture;
        ZtArrow arrow;
        arrow.setPoint(0, tail);
        // The barbs need both points; setting the second one computes them.
        QVERIFY(arrow.decorationPoints.isEmpty());
        arrow.setPoint(1, head);
        QCOMPARE(arrow.decorationPoints.size(), 2);
        QVERIFY2(
            samePoint(arrow.decorationPoint(0), b0),
            qPrintable(QString("%1,%2").arg(arrow.decorationPoint(0).x()).arg(arrow.decorationPoint(0).y())));
        QVERIFY(samePoint(arrow.decorationPoint(1), b1));
    }

    void arrowHeadFollowsMovesAndIsHit()
    {
        MeasureFixture fixture;
        ZtArrow arrow;
        arrow.setPoint(0, {100, 300});
        arrow.setPoint(1, {300, 300});
        QVERIFY(arrow.hitTest({276, 284.16})); // barb tip b0
        // Halfway from the head (300, 300) to the barb tip the barb passes y = 292.08, so this
        // point is almost on it while 8 above the shaft.
        QVERIFY(arrow.hitTest({288, 292}));    // along a barb
        QVERIFY(!arrow.hitTest({276, 275}));   // beside the head
        arrow.moveBy({10, 20});
        QVERIFY(samePoint(arrow.decorationPoint(0), {286, 304.16}));
        QVERIFY(arrow.hitTest({286, 304.16}));
        // The old tip must stop being hit, which shows that the barbs moved with the points.
        QVERIFY(!arrow.hitTest({276, 284.16}));
    }

    void pointMarker()
    {
        MeasureFixture fixture;
        ZtPoint point;
        QCOMPARE(point.labelsAvailable, 0x10);
        QCOMPARE(point.labelsShown, 0x10);
        QVERIFY(point.boundingRect().isEmpty());
        QVERIFY(!point.hitTest({0, 0}));
        point.penWidth = 2;
        point.setPoint(0, {100, 200});
        // The marker reaches 7 to either side of its point at this pen width.
        QCOMPARE(point.boundingRect(), QRectF(93, 193, 14, 14));
        QCOMPARE(point.center(), QPointF(100, 200));
        QCOMPARE(point.position(), QPointF(100, 200));
        QVERIFY(point.hitTest({106.9, 200}));
        // A corner counts although it is 9.9 from the centre, so the hit area is the square and
        // not a circle.
        QVERIFY(point.hitTest({93, 207}));
        QVERIFY(!point.hitTest({107.5, 200}));
        // The margin of 5 widens the 14-pixel square to 24. QRect includes its bottom-right
        // corner, hence 111 and not 112.
        QCOMPARE(point.hitRegion(5), QRegion(QRect(QPoint(88, 188), QPoint(111, 211))));
        // The handle is shown but never grabbed: a point moves only as a whole.
        QCOMPARE(point.handleRects().size(), 1);
        QVERIFY(!point.hitHandle({100, 200}));
        point.locked = true;
        QVERIFY(!point.hitTest({100, 200}));
    }

    void pointLabelShowsItsCoordinates()
    {
        MeasureFixture fixture;
        ZtPoint point;
        point.setPoint(0, {100, 200.5});
        QCOMPARE(point.labelLineText(QuantityPosition, 0), QString("(100.00,200.50)px "));
        // Changing the host is enough, as the text is worked out on each call: 200.5 pixels at 0.1
        // mm become 20.05.
        fixture.host.resolution = 1e4; // 0.1 mm per pixel
        fixture.host.unit = 3;
        QCOMPARE(point.labelLineText(QuantityPosition, 0), QString("(10.00,20.05)mm "));
        QCOMPARE(point.labelAnchor(), QPointF(100, 200.5));
        QVERIFY(!point.labelRect().isEmpty());
        point.labelsShown = 0;
        QVERIFY(point.labelRect().isEmpty());
    }
};

// Supplies a main that runs the private slots. The moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestLineShapes)
#include "tst_lineshapes.moc"
