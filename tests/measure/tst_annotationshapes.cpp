// The annotating shapes: the text box, the scale bar and the calibration line - their
// geometry, hit regions, labels, copies and painting, and scale bars added through the
// manager. With MIRELVA_MEASURE_SHEET=<file.png> the painting test also writes a sheet of
// these shapes, selected and not, and of a manager scene.
#include "managertestsupport.h"

#include "shapefactory.h"
#include "ztcalibrationshape.h"
#include "ztscalebar.h"
#include "zttext.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Checks each shape by building it with known points, then comparing derived values (end ticks,
// bounds, label text, hit results) with numbers worked out by hand. Where a test has a _data slot,
// that slot fills a table and the slot of the same name runs once per row, fetching the values by
// column name. Shapes read the resolution, unit and image size from outside themselves, so a
// fixture is constructed first and its host values are set before a shape uses them. Painting
// tests draw on a white image and count coloured pixels, which is why several of them clear the
// selection or place lines on half-pixel coordinates.
typedef QList<QPointF> Points;

namespace {

// A bar has a single point, its centre, and its ends follow from the length: 400 at (500, 300)
// runs from x 300 to x 700. The caller owns the result.
std::unique_ptr<ZtScaleBar> scaleBar(double length, const QPointF& centre)
{
    auto bar = std::make_unique<ZtScaleBar>();
    bar->setLength(length);
    bar->setPoint(0, centre);
    return bar;
}

// Points go in by index, 0 before 1, because an index beyond the next free place is ignored;
// calibrationLineEdges checks that with index 3 on a one-point line.
std::unique_ptr<ZtCalibrationShape> calibrationLine(const QPointF& a, const QPointF& b)
{
    auto line = std::make_unique<ZtCalibrationShape>();
    line->setPoint(0, a);
    line->setPoint(1, b);
    return line;
}

// Each coordinate may differ by less than 0.01. The expected ticks of the slanted line are written
// to four decimals, 21.2132 for 30 / sqrt(2), so an exact comparison would not do.
bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}

// The limits leave room for smoothed glyph edges. Pure red blended with white raises green and
// blue together, so a pixel passes from about 65 percent coverage on: at 70 percent green is about
// 76, at 50 percent about 127.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Columns holding a pixel that is not white, inside the rectangle.
QList<int> inkedColumns(const QImage& image, const QRect& area)
{
    QList<int> columns;
    // QRect::right() and bottom() name the last column and row inside the rectangle, so the loops
    // include them: a width of 800 from 0 visits 0 to 799. The area has to lie within the image,
    // as pixel() needs a valid position.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                columns << x;
                // One inked pixel settles the column. Each column is therefore listed once and in
                // ascending order, which lets callers take first() and last() as the left and
                // right edges of the ink.
                break;
            }
        }
    }
    return columns;
}

QImage blank(int w, int h)
{
    // A new QImage holds uninitialised memory, so the fill is needed before anything is compared.
    // RGB32 reads back as opaque, which makes an untouched pixel equal to qRgb(255, 255, 255) in
    // inkedColumns().
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// The class has no data members, so each test builds its own fixture and shapes and no shape is
// handed on from one slot to the next.
class TestAnnotationShapes : public QObject
{
    Q_OBJECT

private slots:
    // Creates each kind from its type number and expects the number and the default colour for
    // that number back, so a wrong entry in the factory shows up here.
    void theFactoryMakesTheThreeKinds()
    {
        MeasureFixture fixture;
        for (int type : {int(ShapeText), int(ShapeScaleBar), int(ShapeCalibration)}) {
            std::unique_ptr<ZtShape> shape = createShape(type);
            QVERIFY(shape);
            QCOMPARE(shape->type, type);
            QCOMPARE(shape->color, defaultShapeColor(type));
        }
        // The defaults differ by kind: the bar starts with its length label on and the text box
        // offers no labels at all. The calibration line shows none either, since it paints its
        // pixel length by itself.
        QCOMPARE(createShape(ShapeScaleBar)->labelsShown, int(LabelLength));
        QCOMPARE(createShape(ShapeText)->labelsAvailable, 0);
        QCOMPARE(createShape(ShapeCalibration)->labelsShown, 0);
    }

    void scaleBarGeometry()
    {
        MeasureFixture fixture;
        auto bar = scaleBar(400, QPointF(500, 300));
        // Two points per end, upper before lower, left end before right. The ends are 500 - 200
        // and 500 + 200, and the ticks reach 12 above and below y 300; the bounds below enclose
        // exactly these four points.
        QCOMPARE(bar->decorationPoints, (Points{{300, 288}, {300, 312}, {700, 288}, {700, 312}}));
        QCOMPARE(bar->boundingRect(), QRectF(300, 288, 400, 24));
        QCOMPARE(bar->center(), QPointF(500, 300));
        QCOMPARE(bar->labelAnchor(), QPointF(500, 300));
        QCOMPARE(bar->length(), 400.0);
        // Without handles there is nothing to grab, so hitHandle() must fail even at the bar's own
        // centre.
        QVERIFY(bar->handleRects().isEmpty());
        QVERIFY(!bar->hitHandle(QPointF(500, 300)));
        // Stays empty although the length label is on by default, so labelRect() cannot be used to
        // find the bar's text.
        QVERIFY(bar->labelRect().isEmpty());

        // The ticks are derived from the centre and have to follow it: the centre goes to (450,
        // 320), hence the left end to x 250 and the top of its tick to y 308.
        bar->moveBy(QPointF(-50, 20));
        QCOMPARE(bar->decorationPoints.first(), QPointF(250, 308));
        // The flip turns x into 998 - x, here 998 - 450 = 548, and leaves y alone. The left end is
        // then 548 - 200 = 348, so the ticks are worked out again from the new centre.
        bar->flipHorizontally();
        QCOMPARE(bar->pointAt(0), QPointF(548, 320));
        QCOMPARE(bar->decorationPoints.first(), QPointF(348, 308));
        // The centre is the one point a bar has; an index past it is dropped and does not grow the
        // list.
        bar->setPoint(2, QPointF(1, 1));
        QCOMPARE(bar->points.size(), 1);
    }

    // The bar and its ticks are hit; the space between the ticks away from the bar is not.
    void scaleBarHits_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        QTest::newRow("on the bar") << QPointF(420, 300) << true;
        // Four pixels off the line still counts as a hit, so the thin bar can be picked without
        // exact aim.
        QTest::newRow("just above the bar") << QPointF(420, 296) << true;
        QTest::newRow("left tick") << QPointF(300, 310) << true;
        QTest::newRow("right tick end") << QPointF(700, 289) << true;
        // This point lies within the bounding rectangle, whose top is y 288, but 11 pixels above
        // the bar. A hit test by bounds alone would wrongly accept it.
        QTest::newRow("inside the ticks, off the bar") << QPointF(420, 289) << false;
        QTest::newRow("beyond the end") << QPointF(720, 300) << false;
    }
    void scaleBarHits()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        MeasureFixture fixture;
        // The bar is asked without having been painted, so the hit region has to come from its
        // centre and length alone.
        auto bar = scaleBar(400, QPointF(500, 300));
        QCOMPARE(bar->hitTest(point), hit);
    }

    // The label shows the length in the display unit: whole numbers without decimals.
    void scaleBarLabel_data()
    {
        QTest::addColumn<double>("resolution");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        // A resolution of 0 means uncalibrated: the label falls back to pixels although unit 2 is
        // chosen. The trailing space belongs to the label text in every row.
        QTest::newRow("uncalibrated") << 0.0 << 2 << QStringLiteral("400px ");
        // 400 px at 1e6 px/m are 0.0004 m, that is 400 micrometres, a whole number and so without
        // decimals. The micro sign is given as its two UTF-8 bytes, so the result does not depend
        // on the source file's encoding.
        QTest::newRow("1e6 px/m in um") << 1e6 << 2 << QString::fromUtf8("400\xc2\xb5m ");
        // 400 / 3e6 m are 133.333 micrometres, cut to two decimals; the next row gives 0.4 mm,
        // which is not whole and so is padded to 0.40.
        QTest::newRow("3e6 px/m in um") << 3e6 << 2 << QString::fromUtf8("133.33\xc2\xb5m ");
        QTest::newRow("1e6 px/m in mm") << 1e6 << 3 << QStringLiteral("0.40mm ");
    }
    void scaleBarLabel()
    {
        QFETCH(double, resolution);
        QFETCH(int, unit);
        QFETCH(QString, text);
        MeasureFixture fixture;
        fixture.host.resolution = resolution;
        fixture.host.unit = unit;
        auto bar = scaleBar(400, QPointF(500, 300));
        QCOMPARE(bar->labelLineText(QuantityLength, 0), text);
    }

    // A length must be finite; it is capped at ten times the image's larger side.
    void scaleBarLength_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("length");
        // The larger side is 1000, which puts the cap at 10000. The row asking for exactly that
        // must get it unchanged, and anything above comes back as 10000.
        const QSizeF image(1000, 800);
        QTest::newRow("ordinary") << image << 250.5 << 250.5;
        QTest::newRow("ten sides") << image << 10000.0 << 10000.0;
        QTest::newRow("past ten sides") << image << 1e12 << 10000.0;
        QTest::newRow("infinite") << image << double(INFINITY) << 10000.0;
        // NaN and negative requests both end as 0. NaN needs care because every ordered comparison
        // with it is false, so a plain minimum or maximum may let it through.
        QTest::newRow("not a number") << image << double(NAN) << 0.0;
        QTest::newRow("negative") << image << -5.0 << 0.0;
        // With an empty image there is no side to derive a cap from, so 1e7 is kept. Infinity then
        // has no cap to be brought down to and becomes 0, unlike the infinite row above, which
        // ends at 10000.
        QTest::newRow("no image yet") << QSizeF(0, 0) << 1e7 << 1e7;
        QTest::newRow("infinite, no image yet") << QSizeF(0, 0) << double(INFINITY) << 0.0;
    }
    void scaleBarLength()
    {
        QFETCH(QSizeF, image);
        QFETCH(double, requested);
        QFETCH(double, length);
        MeasureFixture fixture;
        // The cap depends on this size, so it has to be in place before the bar gets its length.
        setShapeImageSize(image);
        auto bar = scaleBar(requested, QPointF(500, 300));
        QCOMPARE(bar->length(), length);
        QVERIFY(std::isfinite(bar->boundingRect().width()));
        // The answer is not compared, since rows of length 0 run through here too; the call is
        // made to see that it copes with capped and zero lengths alike.
        bar->hitTest(QPointF(500, 300));
    }

    // The manager converts the entered length to pixels at the resolution in force and
    // centres the bar in the image, as one undo step.
    void addingScaleBars_data()
    {
        QTest::addColumn<double>("resolution");
        // The f suffixes in the rows are needed: Qt Test checks the type of each streamed value
        // against its column, and a double would not fit a float column.
        QTest::addColumn<float>("length");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("pixels");
        QTest::newRow("pixels") << 0.0 << 120.0f << 0 << 120.0;
        // 50 micrometres at 2e6 px/m are 50e-6 * 2e6 = 100 px; in the next row 0.25 mm gives
        // 0.25e-3 * 2e6 = 500 px.
        QTest::newRow("micrometres") << 2e6 << 50.0f << 2 << 100.0;
        QTest::newRow("millimetres") << 2e6 << 0.25f << 3 << 500.0;
        // A calibrated unit cannot be converted without a resolution. The bar is still added, with
        // length 0, since the test expects one shape in each row.
        QTest::newRow("calibrated unit, no resolution") << 0.0 << 50.0f << 2 << 0.0;
        // The product is far above ten times the image's larger side of 1000, so the cap of
        // scaleBarLength applies on this path as well.
        QTest::newRow("capped") << 1e9 << 1.0f << 5 << 10000.0;
    }
    void addingScaleBars()
    {
        QFETCH(double, resolution);
        QFETCH(float, length);
        QFETCH(int, unit);
        QFETCH(double, pixels);
        ManagerFixture f;
        f.host.resolution = resolution;
        f.manager.addScaleBar(length, unit);
        QCOMPARE(f.manager.shapes().size(), 1);
        ZtShape* bar = f.manager.shapes().first();
        QCOMPARE(bar->type, int(ShapeScaleBar));
        // The length enters as a float and is scaled, so small rounding is allowed. The tolerance
        // is absolute because a relative one would leave no room in the row that expects 0.
        QVERIFY(std::abs(bar->length() - pixels) < 1e-3);
        QCOMPARE(bar->points, Points{QPointF(500, 400)});
        QCOMPARE(bar->name, QStringLiteral("S1"));
        QCOMPARE(f.manager.currentShape(), bar);
        // A single undo must take away all that addScaleBar() did. Were the length or the position
        // a step of its own, the bar would still be in the list here.
        f.manager.undoStack()->undo();
        QVERIFY(f.manager.shapes().isEmpty());
    }

    // A scale bar is moved as a whole: a press on it drags it, it has no handles.
    void scaleBarsMoveAsAWhole()
    {
        ManagerFixture f;
        f.manager.addScaleBar(200, 0);
        ZtShape* bar = f.manager.shapes().first();
        f.paint();
        // The bar of 200 px is centred at (500, 400), so this is its left end, the very place
        // where a resizing handle would sit if it had one.
        f.move(QPointF(400, 400));
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 1, 4}));
        // The drag is 30 right and 100 up: the centre goes from (500, 400) to (530, 300) and the
        // left tick's top to (430, 288), while the length stays 200.
        f.drag(QPointF(400, 400), QPointF(430, 300));
        QCOMPARE(bar->points, Points{QPointF(530, 300)});
        QCOMPARE(bar->decorationPoints.first(), QPointF(430, 288));
        QCOMPARE(bar->length(), 200.0);
    }

    void calibrationLineGeometry_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<Points>("ticks");
        // Ticks reach 30 to both sides of each end, at right angles to the line. With the unit
        // direction (dx, dy) from a to b, the first tick point is the end plus 30 * (-dy, dx) and
        // the second is opposite. Here the direction is (1, 0), so y 130 comes before y 70.
        QTest::newRow("horizontal") << QPointF(100, 100) << QPointF(200, 100)
                                    << Points{{100, 130}, {100, 70}, {200, 130}, {200, 70}};
        QTest::newRow("45 degrees") << QPointF(0, 0) << QPointF(100, 100)
                                    << Points{{-21.2132, 21.2132},
                                              {21.2132, -21.2132},
                                              {78.7868, 121.2132},
                                              {121.2132, 78.7868}};
        QTest::newRow("vertical") << QPointF(50, 10) << QPointF(50, 90)
                                  << Points{{20, 10}, {80, 10}, {20, 90}, {80, 90}};
        // Coincident points have no direction, and dividing by their distance would give NaN. The
        // ticks come out as for a vertical line, 30 to the left and right.
        QTest::newRow("no length") << QPointF(50, 50) << QPointF(50, 50)
                                   << Points{{20, 50}, {80, 50}, {20, 50}, {80, 50}};
    }
    void calibrationLineGeometry()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(Points, ticks);
        MeasureFixture fixture;
        auto line = calibrationLine(a, b);
        // A failed check returns from the slot, so this one also keeps the loop below from reading
        // past a shorter list.
        QCOMPARE(line->decorationPoints.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(line->decorationPoints.at(i), ticks.at(i)), qPrintable(QString::number(i)));
        const QPointF d = b - a;
        QCOMPARE(line->length(), std::hypot(d.x(), d.y()));
        QCOMPARE(line->labelAnchor(), (a + b) / 2);
        // The outer end of a tick must be hit as well as the middle of the line. In the row of no
        // length the middle is the point itself, which the ticks still cover.
        QVERIFY(line->hitTest(ticks.at(0)));
        QVERIFY(line->hitTest((a + b) / 2));
    }

    void calibrationLineEdges()
    {
        MeasureFixture fixture;
        ZtCalibrationShape line;
        line.setPoint(0, QPointF(10, 10));
        // With one point the length is -1, which marks it as undefined, unlike the real 0 of two
        // equal points. There are no ticks and nothing to hit until the second point arrives.
        QCOMPARE(line.length(), -1.0);
        QVERIFY(line.decorationPoints.isEmpty());
        QVERIFY(!line.hitTest(QPointF(10, 10)));
        // Index 3 would leave a gap and -1 is no place at all; both are ignored. Index 1, used
        // next, is the next free place and appends.
        line.setPoint(3, QPointF(50, 50));
        line.setPoint(-1, QPointF(50, 50));
        QCOMPARE(line.points.size(), 1);
        line.setPoint(1, QPointF(40, 10));
        QCOMPARE(line.length(), 30.0);
        // The result is dropped: the call is made for its effect on the shape, ahead of asking for
        // the handle at the second point.
        line.handleRects();
        QVERIFY(line.hitHandle(QPointF(40, 10)));
    }

    // The calibration line shows its pixel length with two decimals and "px" above its
    // middle, whatever the calibration in force.
    void calibrationLabel()
    {
        MeasureFixture fixture;
        fixture.host.resolution = 1e6;
        fixture.host.unit = 2;
        // Half-pixel coordinates put the line through the centres of pixel row 200, so a thin pen
        // covers that row fully and its colour can be compared exactly below.
        auto line = calibrationLine(QPointF(100.5, 200.5), QPointF(300.5, 200.5));
        line->selected = false;
        QImage image = blank(400, 300);
        QPainter painter(&image);
        line->drawShape(painter);
        painter.end();
        const QString text = QStringLiteral("200.00 px");
        // The rectangle is measured for the text passed in, so the string has to be the painted
        // one. It must end at or above the line at y 200.5 and be centred within 10 pixels of x
        // 200, the middle between the ends.
        const QRectF label = line->labelLineRect(text, 0);
        QVERIFY(label.bottom() <= 201 && label.center().x() > 190 && label.center().x() < 210);
        int red = 0;
        for (int y = int(label.top()); y < int(label.bottom()); ++y) {
            for (int x = int(label.left()); x < int(label.right()); ++x)
                red += isRed(image.pixel(x, y)) ? 1 : 0;
        }
        QVERIFY(red > 40);
        // x 150 is on the line but well away from the label in the middle, so this tests the
        // line's own colour.
        QCOMPARE(QColor(image.pixel(150, 200)), QColor("red"));
        QVERIFY(line->labelRect().isEmpty());
    }

    void textBoxHitsEverywhereInside_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hit");
        QTest::newRow("middle") << QPointF(200, 125) << true;
        QTest::newRow("near a corner inside") << QPointF(110, 148) << true;
        // Four pixels outside the right edge at x 300 is still a hit, ten pixels outside is not:
        // the box has a small margin around it.
        QTest::newRow("just outside") << QPointF(304, 125) << true;
        QTest::newRow("outside") << QPointF(310, 125) << false;
    }
    void textBoxHitsEverywhereInside()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hit);
        MeasureFixture fixture;
        ZtText text;
        // The lower right corner is set first on purpose. The box is the same, x 100 to 300 and y
        // 100 to 150, so hits must not depend on the order of the corners.
        text.setPoint(0, QPointF(300, 150));
        text.setPoint(1, QPointF(100, 100));
        QCOMPARE(text.hitTest(point), hit);
        QCOMPARE(text.handleRects().size(), 8);
        QVERIFY(text.labelRect().isEmpty());
    }

    // A text wider than its box is cut at the right; widening the box shows more of it.
    void textIsCutToItsBox()
    {
        ManagerFixture f;
        // The answer has to be ready before the tool is used, because the text of a drawn box
        // comes from the host.
        f.host.textAnswer = QStringLiteral("A rather long note about this cell");
        ZtShape* text = f.draw(TOOL_TEXT, {{100, 100}, {220, 160}});
        // Handles would count as ink and widen the measured columns, so nothing may be selected
        // when the image is taken.
        f.manager.clearSelection();
        QImage image = f.paint(QSize(800, 300));
        QList<int> columns = inkedColumns(image, QRect(0, 95, 800, 60));
        QVERIFY(!columns.isEmpty());
        QVERIFY(columns.first() >= 100 && columns.last() <= 220);
        const int narrow = columns.last() - columns.first();

        f.manager.selectShapeAt(0, false);
        f.paint(QSize(800, 300));
        // (220, 130) is the middle of the right edge. Dragging it changes x only: the corner
        // becomes (700, 160) and keeps its y although the pointer is at 130.
        f.drag(QPointF(220, 130), QPointF(700, 130));
        QCOMPARE(text->points.at(1), QPointF(700, 160));
        f.manager.clearSelection();
        image = f.paint(QSize(800, 300));
        columns = inkedColumns(image, QRect(0, 95, 800, 60));
        QVERIFY(columns.last() - columns.first() > narrow + 100);
        QVERIFY(columns.last() <= 700);
        // Drawn in the shape's colour, at the top of the box.
        QVERIFY(inkedColumns(image, QRect(0, 135, 800, 25)).isEmpty());
    }

    void copiesCarryTextAndLength()
    {
        MeasureFixture fixture;
        ZtText text;
        text.setText(QStringLiteral("note"));
        text.setPoint(0, QPointF(1, 1));
        auto bar = scaleBar(123, QPointF(300, 300));
        // The copies come back as the base type, so text and length have to be reachable, and
        // copied, through it. The ticks are compared too, because they are derived values that a
        // copy could lose.
        std::unique_ptr<ZtShape> textCopy = copyShape(text);
        std::unique_ptr<ZtShape> barCopy = copyShape(*bar);
        QCOMPARE(textCopy->text(), QStringLiteral("note"));
        QCOMPARE(barCopy->length(), 123.0);
        QCOMPARE(barCopy->decorationPoints, bar->decorationPoints);
    }

    // Painted selected and not: the text and the calibration line show their handles
    // when selected, the scale bar never has any.
    void selectionDecoration()
    {
        MeasureFixture fixture;
        fixture.host.scale = 1.0;
        ZtText text;
        text.setText(QStringLiteral("Text"));
        text.setPoint(0, QPointF(20.5, 20.5));
        text.setPoint(1, QPointF(180.5, 80.5));
        auto bar = scaleBar(160, QPointF(100.5, 150.5));
        auto line = calibrationLine(QPointF(20.5, 250.5), QPointF(180.5, 250.5));
        for (bool selected : {false, true}) {
            // Each pass gets a fresh image; handles drawn in one pass would otherwise be counted
            // in the next.
            QImage image = blank(200, 300);
            QPainter painter(&image);
            // The casts give the list one element type. With three different pointer types in the
            // braces the type of the list could not be deduced.
            for (ZtShape* s : {static_cast<ZtShape*>(&text), static_cast<ZtShape*>(bar.get()),
                               static_cast<ZtShape*>(line.get())}) {
                s->selected = selected;
                s->drawShape(painter);
            }
            painter.end();
            // Counts pure blue pixels in a square of 13 by 13 around the point. The centres used
            // lie far enough from the image's edge for the square to stay inside it.
            const auto blueNear = [&](const QPointF& p) {
                int n = 0;
                for (int y = int(p.y()) - 6; y <= int(p.y()) + 6; ++y) {
                    for (int x = int(p.x()) - 6; x <= int(p.x()) + 6; ++x)
                        n += QColor(image.pixel(x, y)) == QColor(Qt::blue) ? 1 : 0;
                }
                return n;
            };
            // Comparing with the flag covers both passes: more than 10 blue pixels when selected,
            // at most 10 when not. The bar's checks below expect 0 in either pass.
            QCOMPARE(blueNear(text.pointAt(0)) > 10, selected);
            QCOMPARE(blueNear(QPointF(100.5, 20.5)) > 10, selected); // handle 3 of the text box
            QCOMPARE(blueNear(line->pointAt(1)) > 10, selected);
            QCOMPARE(blueNear(bar->decorationPoint(0)), 0);
            QCOMPARE(blueNear(bar->pointAt(0)), 0);
        }
    }

    // Writes the sheet of these shapes and of a manager scene when asked for one.
    void sheet()
    {
        const QString path = qEnvironmentVariable("MIRELVA_MEASURE_SHEET");
        if (path.isEmpty())
            QSKIP("set MIRELVA_MEASURE_SHEET=<file.png> to write the sheet");
        ManagerFixture f;
        f.host.resolution = 2e6;
        f.host.unit = 2;
        QImage sheet = blank(1000, 800);
        QPainter painter(&sheet);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(10, 5, 480, 20), QStringLiteral("not selected"));
        painter.drawText(QRectF(510, 5, 480, 20), QStringLiteral("selected"));
        // The left column is unselected and the right one, shifted by 500, is selected. The shapes
        // are built anew for each column and freed at its end.
        for (int column = 0; column < 2; ++column) {
            const double x = 500.0 * column;
            ZtText text;
            text.setText(QStringLiteral("Cell nucleus, 40x objective"));
            text.setPoint(0, QPointF(x + 40, 40));
            text.setPoint(1, QPointF(x + 260, 100));
            auto shortBox = std::make_unique<ZtText>();
            shortBox->setText(QStringLiteral("A text longer than its box"));
            shortBox->setPoint(0, QPointF(x + 300, 40));
            shortBox->setPoint(1, QPointF(x + 440, 100));
            auto bar = scaleBar(200, QPointF(x + 250, 200));
            auto line = calibrationLine(QPointF(x + 60, 320), QPointF(x + 420, 300));
            for (ZtShape* s : {static_cast<ZtShape*>(&text), static_cast<ZtShape*>(shortBox.get()),
                               static_cast<ZtShape*>(bar.get()), static_cast<ZtShape*>(line.get())}) {
                s->selected = column == 1;
                s->drawShape(painter);
            }
        }
        painter.drawText(QRectF(10, 368, 480, 24), QStringLiteral("manager scene"));
        // A paint device takes one active painter at a time, so this one has to end before another
        // is opened on the sheet further down.
        painter.end();

        // The scene below: shapes drawn with the tools, a scale bar, a calibration line.
        QImage scene = blank(1000, 400);
        // The scene is only 400 high, so the image size is changed before the tools and
        // addScaleBar() place anything in it.
        setShapeImageSize(QSizeF(1000, 400));
        f.canvas.centre = QPointF(700, 330);
        f.canvas.visibleWidth = 500;
        f.host.textAnswer = QStringLiteral("Sample 12");
        f.draw(TOOL_RECT, {{40, 90}, {200, 190}});
        f.draw(TOOL_ELLIPSE, {{260, 110}, {400, 210}});
        f.draw(TOOL_POLYGON, {{520, 130}, {640, 120}, {680, 220}, {560, 240}});
        f.draw(TOOL_ARROW, {{760, 230}, {940, 110}});
        f.draw(TOOL_POINT, {{150, 320}});
        f.draw(TOOL_TEXT, {{250, 290}, {430, 330}});
        f.draw(TOOL_VLINE, {{470, 270}, {470, 380}});
        // 150 micrometres at the 2e6 px/m set above make a bar of 300 px.
        f.manager.addScaleBar(150, 2);
        f.manager.setCalibrating(true);
        f.manager.selectShapeAt(3, true);
        QPainter scenePainter(&scene);
        f.manager.paint(&scenePainter);
        scenePainter.end();
        QPainter sheetPainter(&sheet);
        sheetPainter.drawImage(0, 400, scene);
        sheetPainter.setPen(Qt::gray);
        sheetPainter.drawLine(0, 400, 1000, 400);
        sheetPainter.end();
        // The format follows from the path's suffix. An unknown suffix or a path that cannot be
        // written makes save() return false and fails the test.
        QVERIFY(sheet.save(path));
    }
};

QTEST_MAIN(TestAnnotationShapes)
#include "tst_annotationshapes.moc"
