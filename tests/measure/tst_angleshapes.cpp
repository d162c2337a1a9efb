// The three- and four-point angles: values against angles worked out by hand (straight
// angles are 180, never NaN), the direction conventions of their arcs, the intersection
// of the four-point angle's lines, hit bands, labels, flips, the tools that draw them and
// their painting.
#include "managertestsupport.h"
#include "shapetestsupport.h"

#include "shapefactory.h"
#include "ztangle.h"

#include <QtTest>

#include <cmath>
#include <memory>

typedef QList<QPointF> Points;

namespace {

bool near(double a, double b, double tolerance = 1e-4)
{
    return std::abs(a - b) < tolerance;
}

} // namespace

class TestAngleShapes : public QObject
{
    Q_OBJECT

private slots:
    void threePointAngles_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("angle");
        QTest::newRow("right angle") << Points{{10, 0}, {0, 0}, {0, -10}} << 90.0;
        QTest::newRow("right angle, arm down") << Points{{10, 0}, {0, 0}, {0, 10}} << 90.0;
        QTest::newRow("straight") << Points{{-10, 0}, {0, 0}, {10, 0}} << 180.0;
        QTest::newRow("straight, short arms") << Points{{-0.1, -0.01}, {0, 0}, {0.2, 0.02}} << 180.0;
        QTest::newRow("arms together") << Points{{10, 10}, {0, 0}, {20, 20}} << 0.0;
        QTest::newRow("60 degrees") << Points{{10, 0}, {0, 0}, {5, -5 * std::sqrt(3.0)}} << 60.0;
        QTest::newRow("135 degrees") << Points{{10, 0}, {0, 0}, {-10, 10}} << 135.0;
        QTest::newRow("two points") << Points{{10, 0}, {0, 0}} << -1.0;
    }
    void threePointAngles()
    {
        QFETCH(Points, points);
        QFETCH(double, angle);
        MeasureFixture fixture;
        auto shape = makeShape<ZtAngle>(points);
        // pi is 3.1415926 in the formulas: 90 reads 90.0000031.
        QVERIFY2(near(shape->angle(), angle), qPrintable(QString::number(shape->angle(), 'g', 12)));
    }

    // Straight angles of every direction and size: rounding pushes the cosine just past -1
    // for many of them, which must not make the angle NaN.
    void straightAnglesAreNeverNaN()
    {
        MeasureFixture fixture;
        int checked = 0;
        for (int a = 1; a < 40; ++a) {
            for (int k = 1; k < 40; k += 3) {
                const QPointF direction(a / 10.0, a * k / 100.0);
                auto straight = makeShape<ZtAngle>({-direction, {0, 0}, 2 * direction});
                QVERIFY2(near(straight->angle(), 180.0), qPrintable(QString::number(straight->angle())));
                auto together = makeShape<ZtAngle>({direction, {0, 0}, 2 * direction});
                QVERIFY(near(together->angle(), 0.0, 1e-3));
                // The same lines as a four-point angle: parallel and antiparallel.
                auto parallel = makeShape<Zt4PtAngle>({{0, 0}, direction, {1, 1}, QPointF(1, 1) + 3 * direction});
                QVERIFY(near(parallel->angle(), 0.0, 1e-3));
                auto antiparallel = makeShape<Zt4PtAngle>({{0, 0}, direction, {1, 1}, QPointF(1, 1) - 3 * direction});
                QVERIFY2(near(antiparallel->angle(), 180.0), qPrintable(QString::number(antiparallel->angle())));
                ++checked;
            }
        }
        QVERIFY(checked > 100);
    }

    void labelOfARightAngle()
    {
        MeasureFixture fixture;
        auto shape = makeShape<ZtAngle>({{110, 100}, {100, 100}, {100, 90}});
        QCOMPARE(shape->labelLineText(QuantityAngle, 0), QString::fromUtf8("Angle:90.00\xc2\xb0 "));
        QCOMPARE(shape->labelAnchor(), QPointF(100, 100));
        QVERIFY(!shape->labelRect().isEmpty());
        QVERIFY(shape->labelRect().bottom() <= 101);
        // A calibration changes nothing: angles are never converted.
        fixture.host.resolution = 1e6;
        fixture.host.unit = 2;
        QCOMPARE(shape->labelLineText(QuantityAngle, 0), QString::fromUtf8("Angle:90.00\xc2\xb0 "));
        auto incomplete = makeShape<ZtAngle>({{110, 100}, {100, 100}});
        QVERIFY(incomplete->labelRect().isEmpty());
        QCOMPARE(incomplete->labelAnchor(), QPointF(0, 0));
    }

    // An arm of no length has no angle, as too few points have none: -1, no label, and
    // drawing it is harmless.
    void armOfNoLength()
    {
        MeasureFixture fixture;
        auto shape = makeShape<ZtAngle>({{10, 10}, {10, 10}, {30, 10}});
        QCOMPARE(shape->angle(), -1.0);
        QVERIFY(shape->labelRect().isEmpty());
        PaintCheck::paint(*shape);
        auto lines = makeShape<Zt4PtAngle>({{10, 10}, {10, 10}, {0, 0}, {30, 10}});
        QCOMPARE(lines->angle(), -1.0);
        QVERIFY(lines->labelRect().isEmpty());
        PaintCheck::paint(*lines);
    }

    void fourPointAngles_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("angle");
        QTest::newRow("45") << Points{{0, 0}, {10, 0}, {0, 0}, {10, 10}} << 45.0;
        QTest::newRow("second line reversed: 135") << Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}} << 135.0;
        QTest::newRow("apart, 45") << Points{{10, 10}, {20, 10}, {15, 15}, {25, 25}} << 45.0;
        QTest::newRow("perpendicular") << Points{{0, 0}, {0, 10}, {5, 5}, {15, 5}} << 90.0;
        QTest::newRow("parallel") << Points{{0, 0}, {10, 0}, {0, 5}, {10, 5}} << 0.0;
        QTest::newRow("antiparallel") << Points{{0, 0}, {10, 0}, {10, 5}, {0, 5}} << 180.0;
        QTest::newRow("three points") << Points{{0, 0}, {10, 0}, {0, 0}} << -1.0;
    }
    void fourPointAngles()
    {
        QFETCH(Points, points);
        QFETCH(double, angle);
        MeasureFixture fixture;
        auto shape = makeShape<Zt4PtAngle>(points);
        QVERIFY2(near(shape->angle(), angle), qPrintable(QString::number(shape->angle(), 'g', 12)));
        QCOMPARE(shape->labelAnchor(), points.size() == 4 ? points.first() : QPointF(0, 0));
    }

    void intersections_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QPointF>("x");
        QTest::newRow("apart") << Points{{10, 10}, {20, 10}, {15, 15}, {25, 25}} << true << QPointF(10, 10);
        QTest::newRow("crossing") << Points{{0, 0}, {10, 10}, {0, 10}, {10, 0}} << true << QPointF(5, 5);
        QTest::newRow("vertical and horizontal")
            << Points{{100, 200}, {150, 200}, {300, 100}, {300, 150}} << true << QPointF(300, 200);
        QTest::newRow("at the origin") << Points{{0, 0}, {10, 0}, {0, 5}, {0, 10}} << true << QPointF(0, 0);
        QTest::newRow("parallel") << Points{{0, 0}, {10, 0}, {0, 5}, {10, 5}} << false << QPointF();
        QTest::newRow("one line of no length") << Points{{3, 3}, {3, 3}, {0, 5}, {10, 5}} << false << QPointF();
        QTest::newRow("three points") << Points{{0, 0}, {10, 10}, {0, 10}} << false << QPointF();
    }
    void intersections()
    {
        QFETCH(Points, points);
        QFETCH(bool, exists);
        QFETCH(QPointF, x);
        MeasureFixture fixture;
        auto shape = makeShape<Zt4PtAngle>(points);
        const std::optional<QPointF> found = shape->intersection();
        QCOMPARE(bool(found), exists);
        if (exists)
            QVERIFY(near(found->x(), x.x()) && near(found->y(), x.y()));
    }

    void directions_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<double>("vertex");
        QTest::addColumn<double>("line");
        // Seen from (0, 0); y grows downward, so up is 90.
        QTest::newRow("right") << QPointF(10, 0) << 0.0 << 360.0;
        QTest::newRow("up") << QPointF(0, -10) << 90.0 << 90.0;
        QTest::newRow("left") << QPointF(-10, 0) << 180.0 << 180.0;
        QTest::newRow("down") << QPointF(0, 10) << 270.0 << 270.0;
        QTest::newRow("up right") << QPointF(10, -10) << 45.0 << 45.0;
        QTest::newRow("down right") << QPointF(10, 10) << 315.0 << 315.0;
        QTest::newRow("up left") << QPointF(-10, -10) << 135.0 << 135.0;
        QTest::newRow("down left") << QPointF(-10, 10) << 225.0 << 225.0;
    }
    void directions()
    {
        QFETCH(QPointF, p);
        QFETCH(double, vertex);
        QFETCH(double, line);
        QVERIFY2(near(vertexDirection(QPointF(0, 0), p), vertex), qPrintable(QString::number(vertexDirection({}, p))));
        QVERIFY2(near(lineDirection(QPointF(0, 0), p), line), qPrintable(QString::number(lineDirection({}, p))));
    }

    // The arms (and with four points the lines and the extensions to their intersection)
    // are hit within the tolerance; an incomplete angle is not hit at all.
    void hits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        const Points angle{{200, 100}, {100, 100}, {100, 0}};
        QTest::newRow("first arm") << int(ShapeAngle) << angle << QPointF(150, 104) << true;
        QTest::newRow("second arm") << int(ShapeAngle) << angle << QPointF(96, 50) << true;
        QTest::newRow("between the arms") << int(ShapeAngle) << angle << QPointF(130, 70) << false;
        QTest::newRow("incomplete") << int(ShapeAngle) << Points{{200, 100}, {100, 100}} << QPointF(150, 100)
                                    << false;
        const Points apart{{100, 100}, {200, 100}, {150, 150}, {250, 250}};
        QTest::newRow("second line") << int(Shape4PtAngle) << apart << QPointF(200, 200) << true;
        QTest::newRow("extension to the intersection")
            << int(Shape4PtAngle) << apart << QPointF(125, 125) << true;
        QTest::newRow("off every line") << int(Shape4PtAngle) << apart << QPointF(200, 150) << false;
        // Parallel lines have no intersection: nothing is drawn toward the image origin and
        // nothing is hit there.
        const Points parallel{{100, 100}, {200, 100}, {100, 150}, {200, 150}};
        QTest::newRow("parallel, line") << int(Shape4PtAngle) << parallel << QPointF(150, 150) << true;
        QTest::newRow("parallel, toward the origin")
            << int(Shape4PtAngle) << parallel << QPointF(50, 50) << false;
    }
    void hits()
    {
        MeasureFixture fixture;
        verifyHitRow();
    }

    // Mirroring keeps the angle; the angle follows its points.
    void flipsAndMoves()
    {
        MeasureFixture fixture;
        auto angle = makeShape<ZtAngle>({{300, 200}, {200, 200}, {250, 120}});
        const double before = angle->angle();
        angle->flipHorizontally();
        QCOMPARE(angle->points, (Points{{698, 200}, {798, 200}, {748, 120}}));
        QVERIFY(near(angle->angle(), before));
        QVERIFY(angle->hitTest({748, 204}));
        QVERIFY(!angle->hitTest({250, 204}));
        angle->flipVertically();
        QCOMPARE(angle->pointAt(2), QPointF(748, 678));
        auto lines = makeShape<Zt4PtAngle>({{0, 0}, {10, 0}, {0, 0}, {10, 10}});
        lines->flipVertically();
        QVERIFY(near(lines->angle(), 45.0));
        lines->moveBy({100, 50});
        QVERIFY(near(lines->angle(), 45.0));
        QCOMPARE(lines->labelAnchor(), QPointF(100, 800)); // held at the bottom edge
    }

    // The tools: three clicks make an angle, four a four-point angle; between clicks the
    // next point follows the pointer.
    void drawnWithTheTools()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_ANGLE);
        f.click({300, 300});
        f.click({200, 300});
        f.move({200, 250});
        ZtShape* angle = f.manager.currentShape();
        QVERIFY(angle);
        QCOMPARE(angle->type, int(ShapeAngle));
        QVERIFY(near(angle->angle(), 90.0));
        f.click({200, 200});
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(angle->points, (Points{{300, 300}, {200, 300}, {200, 200}}));
        QCOMPARE(angle->name, QStringLiteral("A1"));

        ZtShape* lines = f.draw(TOOL_ANGLE_4PT, {{100, 100}, {200, 100}, {100, 150}, {200, 250}});
        QCOMPARE(lines->type, int(Shape4PtAngle));
        QCOMPARE(lines->points.size(), 4);
        QVERIFY(near(lines->angle(), 45.0));
        QCOMPARE(lines->name, QStringLiteral("A2"));
        // A press on an arm selects it and a drag moves the whole angle.
        f.paint();
        f.drag({250, 300}, {250, 320});
        QCOMPARE(f.manager.currentShape(), angle);
        QCOMPARE(angle->pointAt(1), QPointF(200, 320));
        // Its end handle moves one point.
        f.paint();
        f.drag({200, 220}, {150, 220});
        QCOMPARE(angle->pointAt(2), QPointF(150, 220));
        f.manager.undoStack()->undo();
        QCOMPARE(angle->pointAt(2), QPointF(200, 220));
    }

    // The right angle's arc is the quarter between its arms; arms at 10 and 350 degrees
    // get the short arc through 0 degrees.
    void threePointArcs()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        auto up = makeShape<ZtAngle>({{200, 150}, {100, 150}, {100, 50}});
        up->color = QColor("black");
        up->labelsShown = 0;
        QImage image = paint(*up);
        const double d = 20 / std::sqrt(2.0);
        QVERIFY(count(image, around({100 + d, 150 - d}), isInked) > 0);
        QCOMPARE(count(image, around({100 + d, 150 + d}), isInked), 0);
        QCOMPARE(count(image, around({100 - d, 150 - d}), isInked), 0);
        QVERIFY(count(image, around({150, 150}, 1), isInked) > 0); // an arm

        auto down = makeShape<ZtAngle>({{200, 150}, {100, 150}, {100, 250}});
        down->color = QColor("black");
        down->labelsShown = 0;
        image = paint(*down);
        QVERIFY(count(image, around({100 + d, 150 + d}), isInked) > 0);
        QCOMPARE(count(image, around({100 + d, 150 - d}), isInked), 0);
        // The label sits above the vertex.
        down->labelsShown = LabelAngle;
        image = paint(*down);
        QVERIFY(count(image, QRect(60, 110, 90, 38), isLabelRed) > 30);

        const double c = std::cos(10 * shapePi / 180) * 100;
        const double s = std::sin(10 * shapePi / 180) * 100;
        auto narrow = makeShape<ZtAngle>({{100 + c, 150 - s}, {100, 150}, {100 + c, 150 + s}});
        narrow->color = QColor("black");
        narrow->labelsShown = 0;
        image = paint(*narrow);
        QVERIFY(count(image, around({120, 150}), isInked) > 0);
        QCOMPARE(count(image, around({80, 150}), isInked), 0);
        QCOMPARE(count(image, around({100, 130}), isInked), 0);
    }

    // The four-point angle: both lines with their heads, the dashed extension to the
    // intersection, the arc there, and the continuation of a line that points at it.
    void fourPointConstruction()
    {
        MeasureFixture fixture;
        using namespace PaintCheck;
        auto apart = makeShape<Zt4PtAngle>({{100, 100}, {200, 100}, {150, 150}, {250, 250}});
        apart->color = QColor("black");
        apart->labelsShown = 0;
        QImage image = paint(*apart);
        QVERIFY(count(image, QRect(110, 110, 30, 30), isInked) > 5);     // X to (150, 150), dashed
        QVERIFY(count(image, around({118.5, 107.7}), isInked) > 0);      // the arc below the first line
        QCOMPARE(count(image, around({118.5, 92.3}), isInked), 0);       // not above it
        QVERIFY(count(image, QRect(238, 238, 14, 14), isInked) > 15);    // the head at (250, 250)
        QCOMPARE(count(image, QRect(20, 90, 70, 20), isInked), 0);       // no continuation

        auto pointing = makeShape<Zt4PtAngle>({{100, 200}, {150, 200}, {300, 100}, {300, 150}});
        pointing->color = QColor("black");
        pointing->labelsShown = 0;
        image = paint(*pointing);
        QVERIFY(count(image, QRect(200, 199, 60, 3), isInked) > 10); // dashed from (150, 200) to X
        QVERIFY(count(image, QRect(330, 199, 40, 3), isInked) > 10); // continuation past X to the right
        QCOMPARE(count(image, QRect(385, 190, 10, 20), isInked), 0); // 80 pixels long

        auto parallel = makeShape<Zt4PtAngle>({{100, 100}, {200, 100}, {100, 150}, {200, 150}});
        parallel->color = QColor("black");
        parallel->labelsShown = 0;
        image = paint(*parallel);
        QCOMPARE(count(image, QRect(0, 0, 95, 300), isInked), 0);
        parallel->labelsShown = LabelAngle;
        image = paint(*parallel);
        QVERIFY(count(image, QRect(40, 60, 120, 38), isLabelRed) > 30); // the label above p0
    }
};

QTEST_MAIN(TestAngleShapes)
#include "tst_angleshapes.moc"
