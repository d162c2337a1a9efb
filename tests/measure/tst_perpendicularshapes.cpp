// The perpendicular and parallel shapes: feet, projections and distances against values
// worked out by hand, the point rules that keep lines parallel or perpendicular while
// drawing and once complete, construction after moves and flips, the centre lines of two
// pairs, hit bands, the tools that draw them and their painting.
#include "managertestsupport.h"
#include "shapetestsupport.h"

#include "measurecsv.h"
#include "shapefactory.h"
#include "ztparallel.h"
#include "ztvertical.h"

#include <QtTest>

#include <cmath>
#include <memory>

// QFETCH checks at run time that the requested type is the one given to addColumn, so a column
// added as Points has to be fetched as Points.
typedef QList<QPointF> Points;

namespace {

// The tolerance is absolute, not relative. Coordinates here stay below about a thousand, where
// rounding in a double is far smaller than 1e-6. A NaN compares false and so fails the check.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Each axis is compared by itself, so a point may be off by almost 1e-6 in both x and y and still
// match.
bool nearPoint(const QPointF& a, const QPointF& b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y());
}

// Twelve significant digits leave at least nine decimals for values below a thousand, so a miss
// just over the 1e-6 tolerance is still visible in the failure message.
QString text(const QPointF& p)
{
    return QString("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
}

// The order of the points counts. The size test has to come first, because b.at(i) would be out of
// range for a shorter b.
bool nearPoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!nearPoint(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The lines p0 p1 and p2 p3 run in the same or the opposite direction.
bool parallelLines(const Points& p)
{
    const QPointF a = p.at(1) - p.at(0);
    const QPointF b = p.at(3) - p.at(2);
    // The cross product is zero for parallel directions of either sign: (10, 0) and (-4, 0) give
    // 10 * 0 - 0 * -4 = 0. It is also zero when one of the lines has no length, so a collapsed
    // line passes.
    return std::abs(a.x() * b.y() - a.y() * b.x()) < 1e-6;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot it is named after, which then runs once per row.
class TestPerpendicularShapes : public QObject
{
    Q_OBJECT

private slots:
    void perpendicularFoot_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("foot");
        QTest::addColumn<double>("distance");
        QTest::newRow("horizontal reference") << Points{{0, 0}, {10, 0}, {5, 7}} << QPointF(5, 0) << 7.0;
        QTest::newRow("vertical reference") << Points{{0, 0}, {0, 10}, {3, 4}} << QPointF(0, 4) << 3.0;
        // The reference is an endless line, not a segment: the projection parameter is (20 * 10) /
        // (10 * 10) = 2, well past the end at 1, and must not be clamped.
        QTest::newRow("foot beyond the end") << Points{{0, 0}, {10, 0}, {20, 5}} << QPointF(20, 0) << 5.0;
        // (0, 10) projected on (10, 10) gives 100 / 200 = 0.5, hence the foot (5, 5). The distance
        // is the root of 25 + 25.
        QTest::newRow("diagonal reference")
            << Points{{0, 0}, {10, 10}, {0, 10}} << QPointF(5, 5) << std::sqrt(50.0);
        // A distance of 0 is a valid result and must stay distinct from the -1 of an incomplete
        // shape.
        QTest::newRow("point on the line") << Points{{0, 0}, {10, 10}, {3, 3}} << QPointF(3, 3) << 0.0;
        // A reference without length has no direction, and dividing by its squared length would
        // give no usable foot. It counts as vertical: the foot takes x from the reference and y
        // from the point, so the distance is 9 - 4 = 5.
        QTest::newRow("reference of no length") << Points{{4, 4}, {4, 4}, {9, 1}} << QPointF(4, 1) << 5.0;
    }
    void perpendicularFoot()
    {
        QFETCH(Points, points);
        QFETCH(QPointF, foot);
        QFETCH(double, distance);
        MeasureFixture fixture;
        auto shape = makeShape<ZtVertical>(points);
        QVERIFY2(nearPoint(shape->foot(), foot), qPrintable(text(shape->foot())));
        QVERIFY(near(shape->distance(), distance));
        // The construction is the drawn perpendicular: the foot first, then the measured point.
        QVERIFY(nearPoints(shape->constructionPoints, Points{foot, points.at(2)}));
        QVERIFY(nearPoint(shape->labelAnchor(), (foot + points.at(2)) / 2));
        QVERIFY(!shape->labelRect().isEmpty());
        // With two points left there is nothing to measure. The derived values have to fall back
        // to their "nothing" results instead of keeping those of the complete shape.
        shape->removeLastPoint();
        QCOMPARE(shape->distance(), -1.0);
        QVERIFY(shape->labelRect().isEmpty());
        QCOMPARE(shape->labelAnchor(), QPointF(0, 0));
    }

    void distanceLabel()
    {
        MeasureFixture fixture;
        // The foot is (5, 100), so the label anchor lies halfway to (5, 107), at y = 103.5.
        auto shape = makeShape<ZtVertical>({{0, 100}, {10, 100}, {5, 107}});
        QCOMPARE(shape->labelLineText(QuantityDistance, 0), QStringLiteral("Distance:7.00px "));
        QCOMPARE(shape->labelAnchor(), QPointF(5, 103.5));
        fixture.host.resolution = 1e3; // a millimetre per pixel
        fixture.host.unit = 3;
        // The text is worked out when asked for: after the host changes, the shape needs no
        // update. Seven pixels at a millimetre each keep the number and change the suffix alone.
        // The trailing space belongs to the expected text.
        QCOMPARE(shape->labelLineText(QuantityDistance, 0), QStringLiteral("Distance:7.00mm "));
    }

    // The four-point perpendicular: the pointer's point is projected onto the
    // perpendicular through p2; once complete, the reference points slide along their line
    // and p2 along the perpendicular.
    void fourPointPerpendicular_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("length2");
        // The last click (8, 6) keeps its height and loses its sideways part, since the
        // perpendicular through (5, 0) is x = 5.
        QTest::newRow("horizontal") << Points{{0, 0}, {10, 0}, {5, 0}, {8, 6}}
                                    << Points{{0, 0}, {10, 0}, {5, 0}, {5, 6}} << 10.0 << 6.0;
        QTest::newRow("vertical") << Points{{0, 0}, {0, 10}, {0, 4}, {7, 9}}
                                  << Points{{0, 0}, {0, 10}, {0, 4}, {7, 4}} << 10.0 << 7.0;
        // From (5, 5) the click (2, 12) is off by (-3, 7). Its part along the perpendicular
        // direction (-1, 1) is (3 + 7) / 2 = 5, which gives (0, 10).
        QTest::newRow("diagonal") << Points{{0, 0}, {10, 10}, {5, 5}, {2, 12}}
                                  << Points{{0, 0}, {10, 10}, {5, 5}, {0, 10}} << std::sqrt(200.0)
                                  << std::sqrt(50.0);
        // Here the missing direction counts as horizontal, which makes the perpendicular vertical.
        // The three-point shape does the opposite and treats such a reference as vertical.
        QTest::newRow("reference of no length: vertical perpendicular")
            << Points{{3, 3}, {3, 3}, {5, 5}, {9, 9}} << Points{{3, 3}, {3, 3}, {5, 5}, {5, 9}} << 0.0 << 4.0;
    }
    void fourPointPerpendicular()
    {
        QFETCH(Points, clicks);
        QFETCH(Points, points);
        QFETCH(double, length);
        QFETCH(double, length2);
        MeasureFixture fixture;
        auto shape = makeShape<Zt4PtVertical>(clicks);
        // The projected point is checked before the full list so that a failure prints where it
        // landed.
        QVERIFY2(nearPoint(shape->pointAt(3), points.at(3)), qPrintable(text(shape->pointAt(3))));
        QVERIFY(nearPoints(shape->points, points));
        QVERIFY(near(shape->length(), length));
        QVERIFY(near(shape->length2(), length2));
        QCOMPARE(shape->constructionPoints.size(), 1);
        QCOMPARE(shape->labelAnchor(), points.first());
    }

    void fourPointPerpendicularSlides()
    {
        MeasureFixture fixture;
        auto shape = makeShape<Zt4PtVertical>({{0, 0}, {10, 10}, {5, 5}, {0, 10}});
        // The nearest point on y = x has both coordinates at the mean of the given ones: (3 - 7) /
        // 2 = -2.
        shape->setPoint(0, {3, -7}); // onto the reference line y = x
        QVERIFY2(nearPoint(shape->pointAt(0), {-2, -2}), qPrintable(text(shape->pointAt(0))));
        // The sum 10 + 5 is 5 above the 10 of the line, so each coordinate gives up 2.5.
        shape->setPoint(2, {10, 5}); // along the perpendicular x + y = 10
        QVERIFY2(nearPoint(shape->pointAt(2), {7.5, 2.5}), qPrintable(text(shape->pointAt(2))));
        // The construction point is where the two lines cross, not p2. It stays at (5, 5) although
        // p2 has slid away from there.
        QVERIFY(nearPoint(shape->constructionPoint(0), {5, 5}));
        // Both lengths build on the two slides above: the reference now runs from (-2, -2) to (10,
        // 10), 12 in each direction, and the perpendicular from (7.5, 2.5) to (0, 10), 7.5 in each
        // direction.
        QVERIFY(near(shape->length(), std::sqrt(288.0)));
        QVERIFY(near(shape->length2(), std::sqrt(112.5)));
        // A complete shape takes no more points: an index past the end must not append, and a
        // negative one must not add anything either.
        shape->setPoint(5, {1, 1});
        shape->setPoint(-1, {1, 1});
        QCOMPARE(shape->points.size(), 4);

        // Both lengths travel in the result row, quoted as a pair.
        auto straight = makeShape<Zt4PtVertical>({{0, 0}, {12, 0}, {5, 0}, {5, 7.5}});
        MeasureRecord record;
        fillMeasureRecord(*straight, 0, record);
        // The quotes keep the comma between the two lengths inside a single CSV field. The record
        // carries six decimals where the labels show two.
        QCOMPARE(record.lengthText, QStringLiteral("\"12.000000,7.500000\""));
        // The last argument picks the length, 1 or 2, and puts that number into the caption. With
        // 0, as for the distance above, the caption has no number.
        QCOMPARE(straight->labelLineText(QuantityLength, 1), QStringLiteral("Length1:12.00px "));
        QCOMPARE(straight->labelLineText(QuantityLength, 2), QStringLiteral("Length2:7.50px "));
    }

    void parallels_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<QPointF>("p3");
        QTest::addColumn<Points>("construction");
        QTest::addColumn<double>("distance");
        // The construction runs from the middle of the first line, (5, 0), straight across to the
        // second line, wherever the ends of that line are.
        QTest::newRow("horizontal") << Points{{0, 0}, {10, 0}, {0, 5}, {10, 7}} << QPointF(10, 5)
                                    << Points{{5, 0}, {5, 5}} << 5.0;
        QTest::newRow("vertical") << Points{{0, 0}, {0, 10}, {5, 3}, {9, 12}} << QPointF(5, 12)
                                  << Points{{0, 5}, {5, 5}} << 5.0;
        // From (0, 10) the click is off by (5, 10), of which (5 + 10) / 2 = 7.5 lies along (1, 1),
        // giving (7.5, 17.5). The middle (5, 5) meets the line y = x + 10 at (0, 10).
        QTest::newRow("diagonal") << Points{{0, 0}, {10, 10}, {0, 10}, {5, 20}} << QPointF(7.5, 17.5)
                                  << Points{{5, 5}, {0, 10}} << std::sqrt(50.0);
    }
    void parallels()
    {
        QFETCH(Points, clicks);
        QFETCH(QPointF, p3);
        QFETCH(Points, construction);
        QFETCH(double, distance);
        MeasureFixture fixture;
        auto shape = makeShape<ZtParallel>(clicks);
        QVERIFY2(nearPoint(shape->pointAt(3), p3), qPrintable(text(shape->pointAt(3))));
        QVERIFY(nearPoints(shape->constructionPoints, construction));
        QVERIFY(near(shape->distance(), distance));
        QVERIFY(nearPoint(shape->labelAnchor(), (construction.at(0) + construction.at(1)) / 2));
        // Once complete every point slides along its own line: the distance stays.
        const QPointF before = shape->pointAt(0);
        // The offset has a part across the line in every row. If that part were kept, the first
        // line would turn and the distance would change.
        shape->setPoint(0, before + QPointF(3, -8));
        QVERIFY(near(shape->distance(), distance));
        // The second line follows the same rule when its first point is moved, although its other
        // end was the projected one while drawing.
        shape->setPoint(2, shape->pointAt(2) + QPointF(-4, 9));
        QVERIFY(near(shape->distance(), distance));
        QVERIFY(parallelLines(shape->points));
    }

    // Two pairs of parallel lines: the distance between their centre lines, whichever
    // way each line was drawn.
    void twoParallels_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<Points>("centres");
        QTest::addColumn<double>("distance");
        QTest::newRow("all left to right")
            << Points{{0, 0}, {10, 0}, {0, 2}, {10, 2}, {0, 10}, {10, 10}, {0, 14}, {10, 14}}
            << Points{{0, 1}, {10, 1}, {0, 12}, {10, 12}} << 11.0;
        // Ends must be paired by position, not by index. Pairing (0, 0) with (10, 2) and (10, 0)
        // with (0, 2) would collapse the centre line into the single point (5, 1).
        QTest::newRow("second lines right to left")
            << Points{{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 10}, {10, 10}, {10, 14}, {0, 14}}
            << Points{{0, 1}, {10, 1}, {0, 12}, {10, 12}} << 11.0;
        // The clicks (10, 5), (10, 3) and (10, 20) are pulled onto y = 2, y = 10 and y = 14, so
        // the centres equal those of the first row.
        QTest::newRow("pointer off the lines")
            << Points{{0, 0}, {10, 0}, {0, 2}, {10, 5}, {0, 10}, {10, 3}, {0, 14}, {10, 20}}
            << Points{{0, 1}, {10, 1}, {0, 12}, {10, 12}} << 11.0;
        QTest::newRow("vertical pairs")
            << Points{{0, 0}, {0, 10}, {4, 0}, {4, 10}, {20, 0}, {20, 10}, {30, 0}, {30, 10}}
            << Points{{2, 0}, {2, 10}, {25, 0}, {25, 10}} << 23.0;
    }
    void twoParallels()
    {
        QFETCH(Points, clicks);
        QFETCH(Points, centres);
        QFETCH(double, distance);
        MeasureFixture fixture;
        auto shape = makeShape<ZtTwoParallels>(clicks);
        QVERIFY(nearPoints(shape->decorationPoints, centres));
        QVERIFY(near(shape->distance(), distance));
        QCOMPARE(shape->constructionPoints.size(), 2);
        // Seven points complete the first pair but not the second. The first centre line is there
        // already, while the distance, the construction and the label wait for the eighth point.
        auto incomplete = makeShape<ZtTwoParallels>(clicks.mid(0, 7));
        QCOMPARE(incomplete->distance(), -1.0);
        QCOMPARE(incomplete->decorationPoints.size(), 2);
        QVERIFY(incomplete->constructionPoints.isEmpty());
        QVERIFY(incomplete->labelRect().isEmpty());
    }

    // A dragged end slides along its line and the centre line and distance follow at once.
    void twoParallelsFollowDrags()
    {
        MeasureFixture fixture;
        auto shape = makeShape<ZtTwoParallels>(
            {{0, 0}, {10, 10}, {0, 4}, {10, 14}, {0, 20}, {10, 30}, {0, 30}, {10, 40}});
        // The centre lines are y = x + 2 and y = x + 25. They are 23 apart vertically, which is 23
        // divided by the root of 2 when measured across.
        QVERIFY(near(shape->distance(), 23 / std::sqrt(2.0)));
        shape->setPoint(3, {30, 10}); // slides along y = x + 4 to (18, 22)
        QVERIFY2(nearPoint(shape->pointAt(3), {18, 22}), qPrintable(text(shape->pointAt(3))));
        // The end of the centre line is the middle of (10, 10) and (18, 22). Sliding an end
        // lengthens the centre line without turning it, so the distance holds.
        QVERIFY(nearPoint(shape->decorationPoint(1), {14, 16}));
        QVERIFY(near(shape->distance(), 23 / std::sqrt(2.0)));
        // The middle of (0, 2) and (14, 16) is (7, 9): the construction starts from the new centre
        // line, not from the one before the drag.
        QVERIFY(nearPoint(shape->constructionPoint(0), (shape->decorationPoint(0) + shape->decorationPoint(1)) / 2));
    }

    void constructionFollowsMovesAndFlips()
    {
        MeasureFixture fixture;
        auto vertical = makeShape<ZtVertical>({{100, 100}, {200, 100}, {150, 170}});
        vertical->moveBy({10, 20});
        QCOMPARE(vertical->constructionPoints, (Points{{160, 120}, {160, 190}}));
        vertical->flipHorizontally();
        // The flip maps x to 998 - x in this fixture, so 160 becomes 838.
        QCOMPARE(vertical->constructionPoints, (Points{{838, 120}, {838, 190}}));
        // Hit testing has to use the rebuilt construction: the perpendicular is found at its new
        // place and no longer at the old one.
        QVERIFY(vertical->hitTest({838, 150}));
        QVERIFY(!vertical->hitTest({160, 150}));

        auto parallel = makeShape<ZtParallel>({{100, 100}, {200, 100}, {100, 150}, {200, 150}});
        parallel->flipVertically();
        // Vertically the flip maps y to 798 - y: 100 becomes 698 and 150 becomes 648. The
        // construction still starts on the first line.
        QCOMPARE(parallel->constructionPoints, (Points{{150, 698}, {150, 648}}));
        QCOMPARE(parallel->distance(), 50.0);

        // Undo puts points back through the manager, which rebuilds the derived lists.
        ManagerFixture f;
        ZtShape* pairs = f.draw(TOOL_TWO_PARALLELS,
                                {{100, 100}, {300, 100}, {100, 120}, {300, 120}, {100, 200}, {300, 200},
                                 {100, 240}, {300, 240}});
        QCOMPARE(pairs->type, int(ShapeTwoParallels));
        f.manager.selectShapeAt(0, false);
        f.manager.moveSelectedShapes(4, 1);
        // Direction 4 moves down, here by one pixel, and the centre line follows from y = 110 to
        // 111. The pointer is used again after the undo, which changes the same object in place.
        QCOMPARE(pairs->decorationPoint(0), QPointF(100, 111));
        f.manager.undoStack()->undo();
        QCOMPARE(pairs->decorationPoint(0), QPointF(100, 110));
        QCOMPARE(pairs->constructionPoint(0), QPointF(200, 110));
        QVERIFY(near(pairs->distance(), 110.0));
    }

    void hits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        const Points perpendicular{{100, 200}, {300, 200}, {200, 100}};
        // Points 3 or 4 pixels beside a line count as hits in these rows, while the misses lie 25
        // pixels or more from any line.
        QTest::newRow("reference line") << int(ShapeVertical) << perpendicular << QPointF(120, 204) << true;
        QTest::newRow("perpendicular") << int(ShapeVertical) << perpendicular << QPointF(196, 150) << true;
        QTest::newRow("beside both") << int(ShapeVertical) << perpendicular << QPointF(150, 150) << false;
        // The point lies exactly on the reference line, yet a shape that lacks its third point
        // cannot be hit.
        QTest::newRow("incomplete")
            << int(ShapeVertical) << Points{{100, 200}, {300, 200}} << QPointF(120, 200) << false;
        const Points parallel{{100, 100}, {300, 100}, {200, 150}, {400, 150}};
        QTest::newRow("second line") << int(ShapeParallel) << parallel << QPointF(380, 153) << true;
        // The construction runs from (200, 100) to (200, 150), and the point is in its middle,
        // away from both parallels.
        QTest::newRow("from M to M'") << int(ShapeParallel) << parallel << QPointF(200, 125) << true;
        QTest::newRow("between the lines") << int(ShapeParallel) << parallel << QPointF(350, 125) << false;
        // The centre line is hit where it is drawn, also when the second line of the pair
        // runs the other way.
        const Points pairs{{100, 100}, {300, 100}, {300, 120}, {100, 120},
                           {100, 200}, {300, 200}, {100, 240}, {300, 240}};
        QTest::newRow("first centre line") << int(ShapeTwoParallels) << pairs << QPointF(150, 110) << true;
        QTest::newRow("second centre line") << int(ShapeTwoParallels) << pairs << QPointF(150, 220) << true;
        // x = 200 is the middle of the first centre line, and y = 165 is halfway between the
        // centre lines at 110 and 220.
        QTest::newRow("construction") << int(ShapeTwoParallels) << pairs << QPointF(200, 165) << true;
        QTest::newRow("between the pairs") << int(ShapeTwoParallels) << pairs << QPointF(150, 165) << false;
        const Points fourPoint{{100, 200}, {300, 200}, {250, 200}, {250, 100}};
        QTest::newRow("perpendicular segment")
            << int(Shape4PtVertical) << fourPoint << QPointF(253, 120) << true;
        QTest::newRow("off the segments") << int(Shape4PtVertical) << fourPoint << QPointF(200, 150) << false;
    }
    void hits()
    {
        MeasureFixture fixture;
        // The helper takes no arguments: the row reaches it through the data columns, whose names
        // and types it depends on.
        verifyHitRow();
    }

    // Drawn with the tools: the point following the pointer is projected while it moves.
    void drawnWithTheTools()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_PARALLEL);
        f.click({100, 100});
        f.click({300, 100});
        f.click({150, 160});
        // After three clicks the move supplies a provisional fourth point, which the next click
        // replaces.
        f.move({250, 190});
        ZtShape* parallel = f.manager.currentShape();
        QCOMPARE(parallel->type, int(ShapeParallel));
        QCOMPARE(parallel->pointAt(3), QPointF(250, 160)); // slides along y = 160
        f.click({280, 170});
        QCOMPARE(parallel->points, (Points{{100, 100}, {300, 100}, {150, 160}, {280, 160}}));
        // State 0 means that no shape is being drawn any more: the fourth click has completed this
        // one.
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(parallel->distance(), 60.0);
        QCOMPARE(parallel->name, QStringLiteral("P1"));

        ZtShape* vertical = f.draw(TOOL_VERTICAL, {{100, 400}, {300, 400}, {200, 300}});
        QCOMPARE(vertical->type, int(ShapeVertical));
        QCOMPARE(vertical->distance(), 100.0);
        QCOMPARE(vertical->name, QStringLiteral("V1"));
        ZtShape* fourPoint = f.draw(TOOL_VERTICAL_4PT, {{500, 400}, {700, 400}, {600, 400}, {640, 300}});
        QCOMPARE(fourPoint->type, int(Shape4PtVertical));
        QCOMPARE(fourPoint->pointAt(3), QPointF(600, 300));
        // Names count per letter, not per type: both perpendicular tools share V, and the parallel
        // and the two pairs share P.
        QCOMPARE(fourPoint->name, QStringLiteral("V2"));
        ZtShape* pairs = f.draw(TOOL_TWO_PARALLELS, {{100, 500}, {300, 500}, {100, 520}, {300, 530},
                                                     {100, 600}, {300, 600}, {100, 640}, {300, 650}});
        QCOMPARE(pairs->type, int(ShapeTwoParallels));
        // The pointer points (300, 530) and (300, 650) are pulled to y = 520 and y = 640. The
        // centre lines lie at 510 and 620.
        QCOMPARE(pairs->distance(), 110.0);
        QCOMPARE(pairs->name, QStringLiteral("P2"));

        // Dragging the first point of the complete parallel upward slides it along its
        // line: the distance stays.
        f.manager.selectShapeAt(0, false);
        // The handles of a selected shape are laid out while painting, so the drag needs a paint
        // after the selection to have something to grab.
        f.paint();
        f.drag({100, 100}, {120, 40});
        QCOMPARE(parallel->pointAt(0), QPointF(120, 100));
        QCOMPARE(parallel->distance(), 60.0);
    }

    void painting()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        // The foot lies beyond the reference line: the dashed extension reaches it.
        auto vertical = makeShape<ZtVertical>({{100.5, 200.5}, {200.5, 200.5}, {300.5, 100.5}});
        // The half-pixel coordinates put one-pixel lines in the middle of a pixel row or column,
        // so that the ink can be counted in strips one pixel wide.
        vertical->color = QColor("black");
        QImage image = paint(*vertical);
        QVERIFY(count(image, QRect(100, 200, 100, 1), isInked) > 95);        // reference line
        QVERIFY(count(image, QRect(300, 110, 1, 80), isInked) > 75);         // perpendicular, solid
        const int dashed = count(image, QRect(205, 200, 90, 1), isInked);     // extension, dashed
        // The strip is 90 pixels long. A solid line would fill nearly all of it and a missing one
        // none, so the two bounds together prove dashes.
        QVERIFY2(dashed > 30 && dashed < 85, qPrintable(QString::number(dashed)));
        QVERIFY(count(image, QRect(240, 110, 120, 40), isLabelRed) > 30);   // label by the perpendicular

        auto pairs = makeShape<ZtTwoParallels>({{100.5, 100.5}, {300.5, 100.5}, {300.5, 120.5}, {100.5, 120.5},
                                           {100.5, 200.5}, {300.5, 200.5}, {100.5, 240.5}, {300.5, 240.5}});
        pairs->color = QColor("black");
        // Without labels, the ink counted below comes from lines alone.
        pairs->labelsShown = 0;
        image = paint(*pairs);
        const int centre = count(image, QRect(105, 110, 190, 1), isInked);
        QVERIFY2(centre > 60 && centre < 180, qPrintable(QString::number(centre)));
        QVERIFY(count(image, QRect(200, 115, 1, 100), isInked) > 30); // M to M', dashed
        // The space between the pairs, left of the construction, stays empty: no line may join
        // ends of different pairs.
        QCOMPARE(count(image, QRect(105, 150, 90, 40), isInked), 0);
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included at the end of it.
QTEST_MAIN(TestPerpendicularShapes)
#include "tst_perpendicularshapes.moc"
