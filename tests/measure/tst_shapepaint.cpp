// Painting: each shape kind drawn on an offscreen image and checked at a few pixels (its
// outline, its label's place, a selected shape's handles), with the draw offset, the
// zoom, hidden and locked shapes.
#include "measuretestsupport.h"
#include "shapetestsupport.h"

#include "ztarrow.h"
#include "ztellipse.h"
#include "ztlineshape.h"
#include "ztpoint.h"
#include "ztpolygon.h"
#include "ztrect.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

using namespace PaintCheck;

const QRect everything(0, 0, 1000, 1000);

} // namespace

// Shapes lie at half-pixel coordinates, so that one-pixel outlines cover whole pixels.
class TestShapePaint : public QObject
{
    Q_OBJECT

private slots:
    void rectangleOutlineAndLabel()
    {
        MeasureFixture fixture;
        auto rect = makeShape<ZtRect>({{40.5, 150.5}, {240.5, 250.5}});
        const QImage image = paint(*rect);
        const QColor blue("blue");
        QCOMPARE(QColor(image.pixel(40, 200)), blue);  // left edge
        QCOMPARE(QColor(image.pixel(140, 250)), blue); // bottom edge
        QVERIFY(isWhite(image.pixel(41, 200)));
        QVERIFY(isWhite(image.pixel(140, 200)));
        // Two label lines above the middle of the top edge, none inside or below.
        const QRectF label = rect->labelRect();
        QVERIFY(label.bottom() <= 151 && label.top() < 100);
        QVERIFY(count(image, label.toAlignedRect(), isLabelRed) > 50);
        QCOMPARE(count(image, QRect(0, 152, 400, 148), isLabelRed), 0);
        QCOMPARE(count(image, QRect(0, 0, 30, 300), [](QColor c) { return !isWhite(c); }), 0);
    }

    void selectedShapesShowHandlesAndLabelFrame_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("decorated");
        QTest::newRow("selected") << true << false << true;
        QTest::newRow("not selected") << false << false << false;
        QTest::newRow("selected but locked") << true << true << false;
    }
    void selectedShapesShowHandlesAndLabelFrame()
    {
        QFETCH(bool, selected);
        QFETCH(bool, locked);
        QFETCH(bool, decorated);
        MeasureFixture fixture;
        auto rect = makeShape<ZtRect>({{100.5, 150.5}, {300.5, 250.5}}, selected);
        rect->color = QColor("green");
        rect->locked = locked;
        const QImage image = paint(*rect);
        // The handle square of corner p0 spans 96.5 .. 104.5 at 1:1.
        QCOMPARE(count(image, QRect(95, 145, 3, 11), isHandleBlue) > 0, decorated);
        QCOMPARE(count(image, QRect(295, 245, 11, 11), isHandleBlue) > 0, decorated);
        QCOMPARE(count(image, QRect(198, 245, 5, 11), isHandleBlue) > 0, decorated); // bottom middle
        // The dashed frame around the label.
        const QRect label = rect->labelRect().toAlignedRect();
        QCOMPARE(count(image, QRect(label.left() - 1, label.top() - 1, label.width() + 2, 3), isHandleBlue) >
                     10,
                 decorated);
        QCOMPARE(QColor(image.pixel(100, 200)), QColor("green")); // the outline either way
    }

    void hiddenShapesDrawNothing()
    {
        MeasureFixture fixture;
        auto rect = makeShape<ZtRect>({{100.5, 150.5}, {300.5, 250.5}}, true);
        rect->visible = false;
        QCOMPARE(count(paint(*rect), everything, [](QColor c) { return !isWhite(c); }), 0);
        auto incomplete = makeShape<ZtRect>({{100.5, 150.5}});
        incomplete->selected = false;
        QCOMPARE(count(paint(*incomplete), everything, [](QColor c) { return !isWhite(c); }), 0);
    }

    void linesAndTheirLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("colour");
        QTest::newRow("horizontal") << int(ShapeHLine) << "pink";
        QTest::newRow("arbitrary") << int(ShapeArbLine) << "red";
        QTest::newRow("arrow") << int(ShapeArrow) << "brown";
    }
    void linesAndTheirLabels()
    {
        QFETCH(int, type);
        QFETCH(QString, colour);
        MeasureFixture fixture;
        std::unique_ptr<ZtShape> line;
        if (type == ShapeHLine)
            line = makeShape<ZtHLine>({{100.5, 200.5}, {300.5, 200.5}});
        else if (type == ShapeArbLine)
            line = makeShape<ZtArbLine>({{100.5, 200.5}, {300.5, 200.5}});
        else
            line = makeShape<ZtArrow>({{100.5, 200.5}, {300.5, 200.5}});
        const QImage image = paint(*line);
        for (int x : {101, 150, 200, 299})
            QCOMPARE(QColor(image.pixel(x, 200)), QColor(colour));
        QVERIFY(isWhite(image.pixel(200, 202)));
        QVERIFY(isWhite(image.pixel(95, 200)));
        // The length label just above the midpoint.
        QVERIFY(count(image, QRect(150, 165, 100, 34), isLabelRed) > 50);
        QCOMPARE(count(image, QRect(0, 202, 400, 98), isLabelRed), 0);
        // Only the arrow has barbs, back from the head at (276, 200 +- 15.84).
        const auto tinted = tintOf(QColor(colour));
        const int below = count(image, QRect(276, 203, 22, 13), tinted);
        QCOMPARE(below > 10, type == ShapeArrow);
        QCOMPARE(below == 0, type != ShapeArrow);
    }

    void ellipseWithDashedAxes()
    {
        MeasureFixture fixture;
        auto ellipse = makeShape<ZtEllipse>({{100.5, 100.5}, {300.5, 200.5}});
        const QImage image = paint(*ellipse);
        const auto darkred = tintOf(QColor("darkred"));
        QVERIFY(darkred(image.pixel(200, 100)));                    // top of the outline
        QVERIFY(darkred(image.pixel(100, 150)));                    // left of the outline
        QVERIFY(count(image, QRect(103, 103, 8, 8), darkred) == 0); // the box corner stays empty
        // Both axes are drawn, dashed: coloured pixels with gaps along them.
        const int onAxis = count(image, QRect(200, 104, 1, 93), darkred);
        QVERIFY2(onAxis > 30 && onAxis < 90, qPrintable(QString::number(onAxis)));
        const int across = count(image, QRect(104, 150, 193, 1), darkred);
        QVERIFY2(across > 60 && across < 190, qPrintable(QString::number(across)));
        QVERIFY(count(image, QRect(100, 40, 200, 59), isLabelRed) > 50);

        ellipse->labelsShown = 0; // no axes and no label without the axes flag
        const QImage plain = paint(*ellipse);
        QCOMPARE(count(plain, QRect(200, 104, 1, 93), darkred), 0);
        QCOMPARE(count(plain, everything, isLabelRed), 0);
    }

    void polygonIsClosed()
    {
        MeasureFixture fixture;
        auto polygon = makeShape<ZtPolygon>({{100.5, 250.5}, {300.5, 250.5}, {300.5, 150.5}});
        const QImage image = paint(*polygon);
        const auto green = tintOf(QColor("darkgreen"));
        QVERIFY(green(image.pixel(200, 250)));                           // first edge
        QVERIFY(green(image.pixel(300, 200)));                           // second edge
        QVERIFY(count(image, QRect(198, 198, 5, 5), green) > 0);         // the closing edge
        QVERIFY(isWhite(image.pixel(260, 220)));                         // no fill
        QVERIFY(count(image, QRect(40, 170, 120, 80), isLabelRed) > 50); // above its first point
    }

    void pointIsAPlusSign()
    {
        MeasureFixture fixture;
        auto point = makeShape<ZtPoint>({{200.5, 200.5}});
        const QImage image = paint(*point);
        const QColor green("green");
        for (const QPoint& p : {QPoint(195, 200), QPoint(205, 200), QPoint(200, 195), QPoint(200, 205)})
            QCOMPARE(QColor(image.pixel(p)), green);
        for (const QPoint& p : {QPoint(193, 200), QPoint(208, 200), QPoint(200, 208), QPoint(203, 203)})
            QVERIFY(isWhite(image.pixel(p)));
        QVERIFY(count(image, QRect(100, 165, 200, 33), isLabelRed) > 50);
    }

    void drawOffsetShiftsEverything()
    {
        MeasureFixture fixture;
        auto line = makeShape<ZtArbLine>({{100.5, 200.5}, {300.5, 200.5}}, true);
        setShapeDrawOffset(QPointF(50, -40));
        const QImage image = paint(*line);
        QCOMPARE(QColor(image.pixel(250, 160)), QColor("red"));
        QVERIFY(isWhite(image.pixel(200, 200)));
        QVERIFY(count(image, QRect(345, 155, 11, 11), isHandleBlue) > 0); // end handle moved too
        QVERIFY(count(image, QRect(200, 125, 100, 34), isLabelRed) > 50);
    }

    void zoomKeepsStrokesAndHandlesOnScreenSize()
    {
        MeasureFixture fixture;
        fixture.host.scale = 2.0;
        auto rect = makeShape<ZtRect>({{50.25, 100.25}, {150.25, 130.25}}, true);
        rect->color = QColor("green");
        const QImage image = paint(*rect, QSize(400, 300), 2.0);
        // The outline is one screen pixel wide at screen x 100.5.
        QCOMPARE(QColor(image.pixel(100, 230)), QColor("green"));
        QVERIFY(isWhite(image.pixel(102, 230)));
        QVERIFY(isWhite(image.pixel(98, 230)));
        // The handle is 4 image pixels = 8 screen pixels wide around the corner (100.5, 200.5);
        // its lower half lies below the label's frame (screen row 202).
        QVERIFY(count(image, QRect(95, 203, 3, 2), isHandleBlue) > 0);
        QVERIFY(count(image, QRect(103, 203, 3, 2), isHandleBlue) > 0);
        QCOMPARE(count(image, QRect(86, 203, 7, 2), isHandleBlue), 0);
        QCOMPARE(count(image, QRect(107, 203, 7, 2), isHandleBlue), 0);
        QCOMPARE(count(image, QRect(86, 206, 30, 10), isHandleBlue), 0);
        // The label keeps its screen size: 20 points at every zoom.
        QCOMPARE(rect->labelFont.pointSizeF(), 10.0);
    }
};

QTEST_MAIN(TestShapePaint)
#include "tst_shapepaint.moc"
