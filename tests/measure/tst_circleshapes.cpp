// The circle shapes, the annulus and the two-circle shapes: diameters, perimeters, areas
// and distances against values worked out by hand, collinear points, the centre square
// that grips a circle where it is now, handles, hit bands, flips, the tools that draw
// them and their painting.
#include "managertestsupport.h"
#include "shapetestsupport.h"

#include "shapefactory.h"
#include "ztannulus.h"
#include "ztcircle.h"
#include "zttwocircles.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Besides being short, the name lets a braced list stand in a test macro: the list needs
// parentheses around it there, since the preprocessor would split it at its commas.
typedef QList<QPointF> Points;

namespace {

// The tolerance is absolute, not relative to the size of the values, and a difference equal to it
// already fails.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) < tolerance;
}

bool nearPoint(const QPointF& a, const QPointF& b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y());
}

} // namespace

// Most tests build a shape directly from its points under a MeasureFixture and ask it for its
// values. Those with a ManagerFixture go through the tools and mouse actions instead, so that they
// also cover selection, names and undo.
class TestCircleShapes : public QObject
{
    Q_OBJECT

private slots:
    void circles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<QPointF>("anchor");
        QTest::newRow("centre and rim") << int(ShapeCircle) << Points{{0, 0}, {3, 4}} << QPointF(0, 0) << 10.0
                                        << QPointF(0, 0);
        QTest::newRow("two points") << int(Shape2PtCircle) << Points{{0, 0}, {10, 0}} << QPointF(5, 0) << 10.0
                                    << QPointF(5, 0);
        // The right angle lies at the first point, so the other two span a diameter: its length is
        // the root of 200 and its middle (5, 5). The labels hang on the first point, not on the
        // centre.
        QTest::newRow("three points") << int(Shape3PtCircle) << Points{{0, 0}, {10, 0}, {0, 10}}
                                      << QPointF(5, 5) << std::sqrt(200.0) << QPointF(0, 0);
        // (3, 4) is 5 away from each of the three points: 3 and 4, 5 and 0, 3 and 4 along the
        // axes.
        QTest::newRow("three points, obtuse") << int(Shape3PtCircle) << Points{{0, 0}, {8, 4}, {0, 8}}
                                              << QPointF(3, 4) << 10.0 << QPointF(0, 0);
        // No circle passes through these points. The shape then counts as a circle of diameter 0
        // at its first point, which is not the same as an unfinished one, whose diameter is -1.
        QTest::newRow("three on a line") << int(Shape3PtCircle) << Points{{10, 10}, {20, 20}, {30, 30}}
                                         << QPointF(10, 10) << 0.0 << QPointF(10, 10);
    }
    void circles()
    {
        QFETCH(int, type);
        QFETCH(Points, points);
        QFETCH(QPointF, centre);
        QFETCH(double, diameter);
        QFETCH(QPointF, anchor);
        // Declared before the shape, so that the shape is destroyed first, while the fixture still
        // exists.
        MeasureFixture fixture;
        std::unique_ptr<ZtShape> shape = makeShapeOfType(type, points);
        // The cast gives null if the factory made some other kind for this type, and the check
        // below stops the test before circle is used. The shape stays owned by the unique_ptr.
        auto* circle = dynamic_cast<ZtCircleShape*>(shape.get());
        QVERIFY(circle);
        QVERIFY(nearPoint(circle->circleCentre(), centre));
        QVERIFY(near(shape->diameter(), diameter));
        QVERIFY(near(shape->perimeter(), diameter * 3.1415926));
        QVERIFY(near(shape->area(), diameter * diameter / 4 * 3.1415926));
        QCOMPARE(shape->labelAnchor(), anchor);
        QCOMPARE(shape->labelsAvailable, 0x83);
        QCOMPARE(shape->labelsShown, 0x80);
        // The labels show even for a circle of diameter 0.
        QVERIFY(!shape->labelRect().isEmpty());
        if (diameter > 0) {
            const QRectF box = shape->boundingRect();
            QVERIFY(nearPoint(box.center(), centre) && near(box.width(), diameter) && near(box.height(), diameter));
        } else {
            // The box of a circle without size lies at the image origin, not at its centre (10,
            // 10).
            QCOMPARE(shape->boundingRect(), QRectF(0, 0, 0, 0));
        }
        // One point short, every kind in the rows is unfinished: the quantities turn to -1 and the
        // labels go.
        shape->removeLastPoint();
        QCOMPARE(shape->diameter(), -1.0);
        QCOMPARE(shape->area(), -1.0);
        QCOMPARE(shape->perimeter(), -1.0);
        QVERIFY(shape->labelRect().isEmpty());
    }

    void circleQuantitiesByHand()
    {
        MeasureFixture fixture;
        auto circle = makeShape<ZtCircle>({{0, 0}, {3, 4}});
        QVERIFY(near(circle->perimeter(), 31.415926));
        // The factor 3.1415926 matters here: 25 times it is 78.539815, while a full-precision pi
        // gives 78.5398163, more than the tolerance away.
        QVERIFY(near(circle->area(), 78.539815));
        QCOMPARE(circle->boundingRect(), QRectF(-5, -5, 10, 10));
        QCOMPARE(circle->labelLineText(QuantityDiameter, 0), QStringLiteral("Diameter:10.00px "));
        circle->labelsShown = LabelArea | LabelPerimeter | LabelDiameter;
        QCOMPARE(circle->labelLineText(QuantityArea, 0), QString::fromUtf8("Area:78.54px\xc2\xb2 "));
    }

    // The centre square: the base list for the centre circle, a third square at the
    // centre of a two-point circle and a fourth at the centre of a three-point circle
    // (at p0 for collinear points).
    void handleSquares()
    {
        MeasureFixture fixture;
        // At scale 1 a square is 8 image pixels wide, so it starts 4 before its point: 100 gives
        // 96.
        fixture.host.scale = 1.0;
        auto centred = makeShape<ZtCircle>({{100, 100}, {130, 140}});
        // The centre is the first point itself, so no further square is added.
        QCOMPARE(centred->handleRects(), (QList<QRectF>{{96, 96, 8, 8}, {126, 136, 8, 8}}));
        auto twoPoint = makeShape<Zt2PtCircle>({{100, 100}, {140, 100}});
        QCOMPARE(twoPoint->handleRects().size(), 3);
        // handles holds what handleRects() laid out, so it is read after that call. The middle
        // (120, 100) gives the corner (116, 96).
        QCOMPARE(twoPoint->handles.at(2), QRectF(116, 96, 8, 8));
        auto threePoint = makeShape<Zt3PtCircle>({{100, 100}, {140, 100}, {100, 140}});
        QCOMPARE(threePoint->handleRects().size(), 4);
        QCOMPARE(threePoint->handles.at(3), QRectF(116, 116, 8, 8));
        auto line = makeShape<Zt3PtCircle>({{100, 100}, {120, 100}, {140, 100}});
        QCOMPARE(line->handleRects().size(), 4);
        QCOMPARE(line->handles.at(3), QRectF(96, 96, 8, 8));
        // Two points have no centre yet, so the centre square goes together with the third
        // point's.
        threePoint->removeLastPoint();
        QCOMPARE(threePoint->handleRects().size(), 2);
    }

    // A circle is gripped at the square around its current centre, whether it was drawn
    // selected since it moved or not; its rim square is a handle, its centre square not.
    void centreGripFollowsTheCircle()
    {
        MeasureFixture fixture;
        fixture.host.scale = 1.0;
        auto circle = makeShape<ZtCircle>({{200, 200}, {250, 200}});
        circle->selected = true;
        PaintCheck::paint(*circle, QSize(1000, 800)); // lays out the squares at (200, 200)
        circle->selected = false;
        // Moves the centre to (500, 300) and the rim point to (550, 300) with no new painting, so
        // the squares laid out before are out of date when the hits below are asked.
        circle->moveBy({300, 100});
        // This point is about 3 from the centre, far from the outline at radius 50, so the centre
        // square alone can account for the hit.
        QVERIFY(circle->hitTest({502, 298}));  // the centre square where the circle is now
        QVERIFY(!circle->hitTest({202, 198})); // not where it was
        // 50.2 from the centre, so just beside the outline and inside its hit band.
        QVERIFY(circle->hitTest({550, 304}));  // the outline

        circle->selected = true;
        PaintCheck::paint(*circle, QSize(1000, 800));
        QVERIFY(circle->hitHandle({550, 300}));  // the rim square moves the rim point
        QVERIFY(!circle->hitHandle({500, 300})); // the centre square is no handle
        auto threePoint = makeShape<Zt3PtCircle>({{100, 100}, {140, 100}, {100, 140}});
        // Called for its effect: it lays out the squares that hitHandle() looks at, as painting
        // does for a selected shape.
        threePoint->handleRects();
        QVERIFY(threePoint->hitHandle({140, 100}));
        QVERIFY(!threePoint->hitHandle({120, 120}));
        // The centre (120, 120) is 28.3 away from the outline, so this hit too comes from the
        // centre square: it grips the circle without being a handle.
        QVERIFY(threePoint->hitTest({120, 120}));

        // The first pass hides the circle unlocked, the second shows it locked, so each state must
        // block both kinds of hit by itself.
        for (bool hidden : {true, false}) {
            circle->visible = !hidden;
            circle->locked = !hidden;
            QVERIFY(!circle->hitTest({500, 300}));
            QVERIFY(!circle->hitHandle({550, 300}));
        }
    }

    // Through the manager: a press in the centre square moves the circle, a press on the
    // rim square resizes it; after a keyboard move the centre square is where the circle
    // is, selected or not.
    void centreAndRimThroughTheManager()
    {
        ManagerFixture f;
        ZtShape* circle = f.draw(TOOL_CIRCLE, {{300, 300}, {350, 300}});
        QCOMPARE(circle->type, int(ShapeCircle));
        QCOMPARE(circle->name, QStringLiteral("C1"));
        f.paint();
        // The press is on the centre, so both points move by (20, 10) and the radius stays 50.
        f.drag({300, 300}, {320, 310});
        QCOMPARE(circle->points, (Points{{320, 310}, {370, 310}}));
        // Painting again lays out the squares at the moved circle, so that the next press finds
        // the rim square at (370, 310).
        f.paint();
        // Now the rim point moves by itself: the radius grows from 50 to 70, the diameter to 140.
        f.drag({370, 310}, {390, 310});
        QCOMPARE(circle->points, (Points{{320, 310}, {390, 310}}));
        QCOMPARE(circle->diameter(), 140.0);

        // Mirrored with the camera image while not selected: the grip moves with it.
        f.manager.clearSelection();
        // The current shape is cleared besides the selection, so that the drags below can show
        // which press picks the circle.
        f.manager.setCurrentShape(nullptr);
        f.manager.flipShapesHorizontally();
        // Mirroring turns x into 998 - x: 320 becomes 678 and 390 becomes 608.
        QCOMPARE(circle->points, (Points{{678, 310}, {608, 310}}));
        f.drag({320, 310}, {340, 310}); // where the centre was: nothing
        QVERIFY(!f.manager.currentShape());
        // There was no painting since the flip, so the grip has to come from the points as they
        // are now. The drag by 22 moves both of them.
        f.drag({678, 310}, {700, 310});
        QCOMPARE(f.manager.currentShape(), circle);
        QCOMPARE(circle->points, (Points{{700, 310}, {630, 310}}));
    }

    void circlesDrawnWithTheTools()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_CIRCLE_3PT);
        f.click({100, 300});
        f.move({200, 300});
        ZtShape* three = f.manager.currentShape();
        // One click and a mouse move already make two points: the second follows the mouse until
        // it is clicked.
        QCOMPARE(three->points.size(), 2);
        f.click({200, 300});
        // 1 means the shape is still being drawn; the third click completes it and brings the
        // state back to 0.
        QCOMPARE(f.manager.createState(), 1);
        f.click({100, 400});
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(three->type, int(Shape3PtCircle));
        // The type was checked just before, which makes the static_cast valid. The right angle at
        // (100, 300) puts the centre halfway between the other two points.
        QVERIFY(nearPoint(static_cast<ZtCircleShape*>(three)->circleCentre(), {150, 350}));
        ZtShape* two = f.draw(TOOL_CIRCLE_2PT, {{500, 300}, {600, 300}});
        QCOMPARE(two->type, int(Shape2PtCircle));
        QCOMPARE(two->diameter(), 100.0);
        // Both circle kinds draw from one count under the letter C.
        QCOMPARE(f.shapeNames(), (QStringList{"C1", "C2"}));
    }

    void circleFlips()
    {
        MeasureFixture fixture;
        auto circle = makeShape<Zt3PtCircle>({{100, 100}, {140, 100}, {100, 140}});
        circle->flipHorizontally();
        // 998 - 120 gives 878. The radius is 20 times the root of 2, about 28.3, which the hit
        // points below use to reach the outline.
        QVERIFY(nearPoint(circle->circleCentre(), {878, 120}));
        QVERIFY(circle->hitTest({878, 120}) || circle->hitTest({878 + 20 * std::sqrt(2.0), 120}));
        QVERIFY(circle->hitTest({878 - 20 * std::sqrt(2.0), 120}));
        // The left end of the outline before the flip must no longer react.
        QVERIFY(!circle->hitTest({120 - 20 * std::sqrt(2.0), 120}));
    }

    void annulus()
    {
        MeasureFixture fixture;
        // The points are the centre, a point on the inner circle at 5 and one on the outer circle
        // at 10.
        auto ring = makeShape<ZtAnnulus>({{0, 0}, {3, 4}, {6, 8}});
        QCOMPARE(ring->diameter(), 10.0);
        QCOMPARE(ring->diameter2(), 20.0);
        // The distance is the width of the ring: the outer radius 10 minus the inner radius 5.
        QCOMPARE(ring->distance(), 5.0);
        // The ring without its hole: (100 - 25) * 3.1415926.
        QVERIFY(near(ring->area(), 235.619445));
        QCOMPARE(ring->boundingRect(), QRectF(-10, -10, 20, 20));
        QCOMPARE(ring->labelAnchor(), QPointF(0, 0));
        // The second argument numbers the line: 1 and 2 give Diameter1 and Diameter2, while the
        // circle's 0 leaves the name bare.
        QCOMPARE(ring->labelLineText(QuantityDiameter, 1), QStringLiteral("Diameter1:10.00px "));
        QCOMPARE(ring->labelLineText(QuantityDiameter, 2), QStringLiteral("Diameter2:20.00px "));
        // The inner circle is complete with two points, so its diameter stays and the box shrinks
        // to it. What needs the outer circle turns to -1.
        ring->removeLastPoint();
        QCOMPARE(ring->diameter(), 10.0);
        QCOMPARE(ring->diameter2(), -1.0);
        QCOMPARE(ring->distance(), -1.0);
        QCOMPARE(ring->area(), -1.0);
        QCOMPARE(ring->boundingRect(), QRectF(-5, -5, 10, 10));
        QVERIFY(ring->labelRect().isEmpty());
    }

    // The two-circle kinds report each circle's radius under the diameter name.
    void twoCircles()
    {
        MeasureFixture fixture;
        auto pair = makeShape<ZtTwoCircles>({{0, 0}, {0, 2}, {10, 0}, {10, 3}});
        QCOMPARE(pair->distance(), 10.0);
        QCOMPARE(pair->diameter(), 2.0);
        QCOMPARE(pair->diameter2(), 3.0);
        QCOMPARE(pair->labelAnchor(), QPointF(5, 0));
        // The box encloses both circles: from -2, the left of the first, to 13, the right of the
        // second, and 3 up and down for the larger radius.
        QCOMPARE(pair->boundingRect(), QRectF(-2, -3, 15, 6));
        QCOMPARE(pair->labelsAvailable, 0x4C0);
        QCOMPARE(pair->labelsShown, 0x40);
        QCOMPARE(pair->labelLineText(QuantityDiameter, 1), QStringLiteral("Diameter1:2.00px "));
        pair->removeLastPoint();
        QCOMPARE(pair->distance(), -1.0);
        // Unlike the annulus, the pair reports no diameter until it is complete, although the
        // first circle still has both its points.
        QCOMPARE(pair->diameter(), -1.0);
        QVERIFY(pair->boundingRect().isNull());
        QVERIFY(pair->labelRect().isEmpty());
    }

    void threePointTwoCircles()
    {
        MeasureFixture fixture;
        fixture.host.scale = 1.0;
        auto pair = makeShape<Zt3PtTwoCircles>({{0, 0}, {10, 0}, {0, 10}, {20, 0}, {30, 0}, {20, 10}});
        // The construction points are the centres worked out from each group of three points; they
        // are kept apart from the points the user set.
        QCOMPARE(pair->constructionPoints, (Points{{5, 5}, {25, 5}}));
        QCOMPARE(pair->distance(), 20.0);
        // Again a radius: the root of 50, from (5, 5) to (0, 0).
        QVERIFY(near(pair->diameter(), 7.071068, 1e-6));
        QVERIFY(near(pair->diameter2(), 7.071068, 1e-6));
        QCOMPARE(pair->labelAnchor(), QPointF(15, 5));
        QCOMPARE(pair->boundingRect(), QRectF(5, 5, 20, 0));
        const QList<QRectF> squares = pair->handleRects();
        QCOMPARE(squares.size(), 8);
        // The two centre squares follow the six point squares, which makes 6 and 7 the handle
        // numbers of the centres.
        QCOMPARE(squares.at(6), QRectF(1, 1, 8, 8));
        QCOMPARE(squares.at(7), QRectF(21, 1, 8, 8));

        auto partial = makeShape<Zt3PtTwoCircles>({{0, 0}, {10, 0}, {0, 10}, {20, 0}});
        QCOMPARE(partial->constructionPoints, (Points{{5, 5}}));
        QCOMPARE(partial->distance(), -1.0);
        // Four squares for the points and one for the centre of the first circle, which is already
        // complete.
        QCOMPARE(partial->handleRects().size(), 5);
        QVERIFY(partial->labelRect().isEmpty());
    }

    // Handle 7 moves the second circle's points by the centre's move, held inside the
    // image.
    void draggingACentre_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<double>("dx");
        QTest::newRow("wide image") << QSizeF(1000, 800) << 75.0;
        // The centre is asked to go 75 to the right, but the circle's rightmost point is at 30 and
        // the image ends at 100, so the move is cut to 70.
        QTest::newRow("narrow image") << QSizeF(100, 800) << 70.0;
    }
    void draggingACentre()
    {
        QFETCH(QSizeF, image);
        QFETCH(double, dx);
        MeasureFixture fixture;
        // The image size is set outside the shape, so it has to be in place before a point is
        // moved.
        setShapeImageSize(image);
        auto pair = makeShape<Zt3PtTwoCircles>({{0, 0}, {10, 0}, {0, 10}, {20, 0}, {30, 0}, {20, 10}});
        pair->setPoint(7, {100, 5});
        QCOMPARE(pair->points.mid(0, 3), (Points{{0, 0}, {10, 0}, {0, 10}}));
        // The three points get the same cut move, so the circle keeps its size and form at the
        // edge.
        QCOMPARE(pair->points.mid(3), (Points{{20 + dx, 0}, {30 + dx, 0}, {20 + dx, 10}}));
        QCOMPARE(pair->constructionPoint(1), QPointF(25 + dx, 5));
        // 7 is beyond the stored points, and setting it must not add one.
        QCOMPARE(pair->points.size(), 6);
        // The first circle already touches x = 0, so none of the wanted move to the left is left
        // over.
        pair->setPoint(6, {-50, 5}); // held at the left edge
        QCOMPARE(pair->pointAt(0), QPointF(0, 0));
    }

    void collinearSecondCircle()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        auto pair = makeShape<Zt3PtTwoCircles>({{100.5, 100.5}, {140.5, 100.5}, {100.5, 140.5},
                                           {200.5, 120.5}, {250.5, 120.5}, {300.5, 120.5}});
        // The second group lies on one line, so its radius is 0 while the first circle is a normal
        // one.
        QCOMPARE(pair->diameter2(), 0.0);
        pair->color = QColor("black");
        // Without labels, their text cannot add ink to the counts below.
        pair->labelsShown = 0;
        const QImage image = paint(*pair);
        QVERIFY(count(image, around({120.5, 120.5 - 20 * std::sqrt(2.0)}), isInked) > 0); // circle 1
        // The area lies above the three points on the line at y = 120.5; a circle drawn for them
        // would show here.
        QCOMPARE(count(image, QRect(190, 60, 120, 50), isInked), 0);                       // no circle 2
        QVERIFY(count(image, QRect(140, 119, 50, 3), isInked) > 10); // the dashed line of the centres
    }

    void hits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        const Points ring{{200, 200}, {250, 200}, {300, 200}};
        // 47 from the centre, so 3 inside the inner circle of radius 50. The next row lies 4
        // inside the outer one, and both still hit.
        QTest::newRow("annulus, inner circle") << int(ShapeAnnulus) << ring << QPointF(200, 153) << true;
        QTest::newRow("annulus, outer circle") << int(ShapeAnnulus) << ring << QPointF(296, 200) << true;
        // 25 away from either circle: the ring's surface does not react.
        QTest::newRow("annulus, in the ring") << int(ShapeAnnulus) << ring << QPointF(275, 200) << false;
        // On the inner circle, yet no hit, since the annulus lacks its third point.
        QTest::newRow("annulus, two points") << int(ShapeAnnulus) << Points{{200, 200}, {250, 200}}
                                             << QPointF(250, 200) << false;
        const Points pair{{200, 200}, {240, 200}, {400, 200}, {430, 200}};
        QTest::newRow("two circles, first") << int(ShapeTwoCircles) << pair << QPointF(200, 162) << true;
        // 3 below the line that joins the centres, which reacts like an outline.
        QTest::newRow("two circles, centre line") << int(ShapeTwoCircles) << pair << QPointF(300, 203) << true;
        // 20 from the centre of a circle of radius 30: 10 from the outline is too far.
        QTest::newRow("two circles, inside") << int(ShapeTwoCircles) << pair << QPointF(400, 180) << false;
        // The centres are (120, 120) and (320, 120), both radii about 28.3.
        const Points threes{{100, 100}, {140, 100}, {100, 140}, {300, 100}, {340, 100}, {300, 140}};
        QTest::newRow("three-point pair, centre line")
            << int(Shape3PtTwoCircles) << threes << QPointF(220, 123) << true;
        QTest::newRow("three-point pair, second circle")
            << int(Shape3PtTwoCircles) << threes << QPointF(340, 140) << true;
        QTest::newRow("three-point pair, outside") << int(Shape3PtTwoCircles) << threes << QPointF(220, 160)
                                                   << false;
        // The point lies on the middle one of the three points, but the centre square is at the
        // first, so nothing is hit.
        QTest::newRow("circle, collinear: nothing but the centre square")
            << int(Shape3PtCircle) << Points{{100, 100}, {150, 100}, {200, 100}} << QPointF(150, 100) << false;
        // The box of such a circle is empty at (0, 0); this row makes sure that it does not act as
        // a hit area there.
        QTest::newRow("circle, collinear: not at the image origin")
            << int(Shape3PtCircle) << Points{{100, 100}, {150, 100}, {200, 100}} << QPointF(2, 2) << false;
    }
    void hits()
    {
        MeasureFixture fixture;
        // The row is fetched in the helper, so the columns above have to keep the names and types
        // it reads.
        verifyHitRow();
    }

    void pairsDrawnWithTheTools()
    {
        ManagerFixture f;
        ZtShape* ring = f.draw(TOOL_ANNULUS, {{200, 200}, {250, 200}, {300, 200}});
        QCOMPARE(ring->type, int(ShapeAnnulus));
        // 100 - 50, the width of the ring; for the pairs below the distance is the one between the
        // centres.
        QCOMPARE(ring->distance(), 50.0);
        ZtShape* pair = f.draw(TOOL_TWO_CIRCLES, {{500, 200}, {540, 200}, {700, 200}, {730, 200}});
        QCOMPARE(pair->type, int(ShapeTwoCircles));
        QCOMPARE(pair->distance(), 200.0);
        ZtShape* threes =
            f.draw(TOOL_TWO_CIRCLES_3PT, {{100, 500}, {140, 500}, {100, 540}, {300, 500}, {340, 500}, {300, 540}});
        QCOMPARE(threes->type, int(Shape3PtTwoCircles));
        QCOMPARE(threes->distance(), 200.0);
        // As with the circles, both kinds of pair share one count.
        QCOMPARE(f.shapeNames(), (QStringList{"An1", "Tc1", "Tc2"}));
        QCOMPARE(f.manager.createState(), 0);

        // Handle 7, the second centre, drags that circle; one undo puts it back.
        f.paint();
        // The centre of the last three points is (320, 520). Dragging it by 100 moves these points
        // and leaves the first circle, so the distance grows from 200 to 300.
        f.drag({320, 520}, {420, 520});
        QCOMPARE(threes->points.mid(3), (Points{{400, 500}, {440, 500}, {400, 540}}));
        QCOMPARE(threes->distance(), 300.0);
        f.manager.undoStack()->undo();
        QCOMPARE(threes->points.mid(3), (Points{{300, 500}, {340, 500}, {300, 540}}));
        // The undo has to restore the derived centre too, not just the points it comes from.
        QCOMPARE(threes->constructionPoint(1), QPointF(320, 520));
    }

    void painting()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        // The halves put the lines on pixel centres: pixel 150 reaches from 150 to 151. The circle
        // has its centre at (150.5, 150.5) and a radius of 50.
        auto circle = makeShape<Zt2PtCircle>({{100.5, 150.5}, {200.5, 150.5}});
        circle->color = QColor("black");
        QImage image = paint(*circle);
        QVERIFY(count(image, around({150.5, 100.5}), isInked) > 0); // top of the circle
        QVERIFY(count(image, around({150.5, 200.5}), isInked) > 0); // bottom
        // One row of 90 pixels along the diameter, clear of the outline at both ends. A solid line
        // would ink nearly all of them and a missing one none, so a count in between shows dashes.
        const int diameter = count(image, QRect(105, 150, 90, 1), isInked);
        QVERIFY2(diameter > 30 && diameter < 85, qPrintable(QString::number(diameter))); // dashed
        QVERIFY(count(image, QRect(90, 105, 120, 44), isLabelRed) > 30); // above the centre

        // With two of its three points set, the shape is drawn as a solid line between them, with
        // nothing above it: no circle and no label.
        auto chord = makeShape<Zt3PtCircle>({{100.5, 150.5}, {200.5, 150.5}});
        chord->color = QColor("black");
        image = paint(*chord);
        QVERIFY(count(image, QRect(100, 150, 100, 1), isInked) > 95);
        QCOMPARE(count(image, QRect(0, 0, 400, 140), isInked), 0);

        // The radii are 30 and 60, so the tops lie at y = 120.5 and 90.5.
        auto ring = makeShape<ZtAnnulus>({{200.5, 150.5}, {230.5, 150.5}, {260.5, 150.5}});
        ring->color = QColor("black");
        ring->labelsShown = 0;
        image = paint(*ring);
        QVERIFY(count(image, around({200.5, 120.5}), isInked) > 0);
        QVERIFY(count(image, around({200.5, 90.5}), isInked) > 0);
        // Halfway between the two circles: the ring is not filled. The next check finds no mark at
        // the centre either.
        QCOMPARE(count(image, around({200.5, 105.5}), isInked), 0);
        QCOMPARE(count(image, around({200.5, 150.5}, 10), isInked), 0);

        auto pair = makeShape<ZtTwoCircles>({{100.5, 150.5}, {130.5, 150.5}, {300.5, 150.5}, {320.5, 150.5}});
        pair->color = QColor("black");
        pair->labelsShown = 0;
        image = paint(*pair);
        // The row has 150 pixels between the two centres; as above, a count well between none and
        // full shows a dashed line.
        const int centres = count(image, QRect(140, 150, 150, 1), isInked);
        QVERIFY2(centres > 50 && centres < 140, qPrintable(QString::number(centres)));
        QVERIFY(count(image, around({300.5, 130.5}), isInked) > 0);
    }
};

// Painting text needs fonts and so a GUI application object, which this macro creates.
QTEST_MAIN(TestCircleShapes)
#include "tst_circleshapes.moc"
