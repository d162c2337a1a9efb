// The shape base: defaults from the appearance records, point edits, clamped moves,
// handle squares at several zooms, the cached hit region, segment bands, flips, label
// texts and units, the pen, copies and result records.
#include "measuretestsupport.h"

#include "measurerecord.h"
#include "measuretools.h"
#include "measureunits.h"
#include "shapefactory.h"
#include "shapegeometry.h"
#include "ztarrow.h"
#include "ztellipse.h"
#include "ztlineshape.h"
#include "ztpolygon.h"
#include "ztrect.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// A kind whose quantities a test sets directly.
class ProbeShape : public ZtShape
{
public:
    // The type picks the appearance record and the label rules a probe runs under; ShapeScaleBar
    // gives it the scale bar's texts, and 99 is a type that the factory can't copy.
    explicit ProbeShape(int type = ShapeArbLine) : ZtShape(type) {}
    // Each quantity starts at -1, which the records treat as "doesn't apply", so a test sets just
    // the ones it needs.
    double lengthValue = -1.0;
    double length2Value = -1.0;
    double angleValue = -1.0;
    double diameterValue = -1.0;
    double diameter2Value = -1.0;
    QPointF positionValue;

    // An empty region gives the probe no outline to hit, so tests use it for points, texts, pens
    // and records, not for hit tests.
    QRegion hitRegion(int) const override { return QRegion(); }
    void paint(QPainter&) const override {}
    double length() const override { return lengthValue; }
    double length2() const override { return length2Value; }
    double angle() const override { return angleValue; }
    double diameter() const override { return diameterValue; }
    double diameter2() const override { return diameter2Value; }
    QPointF position() const override { return positionValue; }
};

// The caller owns the line and wraps it in a unique_ptr. The points go in through setPoint in
// rising order because an index is accepted only up to the current count: 0 on the empty list,
// then 1.
ZtArbLine* makeLine(const QPointF& a, const QPointF& b)
{
    auto* line = new ZtArbLine;
    line->setPoint(0, a);
    line->setPoint(1, b);
    return line;
}

// These two UTF-8 bytes are the micro sign U+00B5. The Greek letter mu looks alike but is another
// character, and label comparisons would fail with it.
const QString micro = QString::fromUtf8("\xc2\xb5");

} // namespace

typedef QList<QPointF> Points;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A test that builds shapes creates its MeasureFixture first, because
// shapes take their appearance, zoom, units and image size from state the fixture sets up.
class TestShapeModel : public QObject
{
    Q_OBJECT

private slots:
    void newShapeTakesItsTypesAppearance()
    {
        MeasureFixture fixture;
        ShapeProperty property = defaultShapeProperty(ShapeRect);
        property.penWidth = 3;
        property.penStyle = 2;
        property.color = QColor("orange");
        property.visible = false; // never taken over
        property.locked = true;
        // The record has to be in place before the rectangle is built, since the checks below
        // expect its values without any further call on the shape.
        fixture.host.properties[ShapeRect] = property;

        ZtRect rect;
        QCOMPARE(rect.type, int(ShapeRect));
        QVERIFY(rect.visible);
        QVERIFY(!rect.locked);
        QVERIFY(rect.selected);
        QVERIFY(rect.regionStale);
        QVERIFY(rect.name.isNull());
        // 0x103 has bits 0, 1 and 8 set and 0x100 has bit 8 alone, so a new rectangle offers three
        // labels and shows one of them.
        QCOMPARE(rect.labelsAvailable, 0x103);
        QCOMPARE(rect.labelsShown, 0x100);
        QCOMPARE(rect.penWidth, 3);
        QCOMPARE(rect.penStyle, 2);
        QCOMPARE(rect.color, QColor("orange"));
        QCOMPARE(rect.labelFont.pixelSize(), 20);
        QCOMPARE(rect.labelOffset, QPointF(0, 0));

        ZtArbLine line; // untouched record: built-in colour, width 0, solid
        QCOMPARE(line.color, QColor("red"));
        QCOMPARE(line.penWidth, 0);
        QCOMPARE(line.penStyle, 0);
    }

    void defaultColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("colour");
        // The position in this array is the type number, so an entry inserted in the middle shifts
        // the expected colour of every type after it. The 25 entries match the loop's bound.
        const char* names[] = {"blue",       "darkred",     "darkgreen", "pink",      "deeppink",
                               "red",        "brown",       "green",     "yellow",    "gold",
                               "orangered",  "lightblue",   "orangered", "lightblue", "green",
                               "lime",       "forestgreen", "black",     "purple",    "darkblue",
                               "mediumblue", "purple",      "red",       "red",       "red"};
        for (int type = 0; type < 25; ++type)
            QTest::addRow("type %d", type) << type << QString(names[type]);
        // An empty name stands for an invalid QColor, the result for type numbers outside 0 to 24.
        QTest::newRow("cross line") << 25 << QString();
        QTest::newRow("negative") << -1 << QString();
    }
    void defaultColours()
    {
        QFETCH(int, type);
        QFETCH(QString, colour);
        QCOMPARE(defaultShapeColor(type), colour.isEmpty() ? QColor() : QColor(colour));
    }

    void setPointAppendsReplacesOrIgnores_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<Points>("expected");
        const Points three{{1, 1}, {2, 2}, {3, 3}};
        // Index 3 equals the count, so the point is appended. Index 5 would leave a gap in the
        // list and is ignored.
        QTest::newRow("append at count") << 3 << (three + Points{{9, 9}});
        QTest::newRow("replace") << 1 << Points{{1, 1}, {9, 9}, {3, 3}};
        QTest::newRow("past the end") << 5 << three;
        QTest::newRow("negative") << -1 << three;
    }
    void setPointAppendsReplacesOrIgnores()
    {
        QFETCH(int, index);
        QFETCH(Points, expected);
        MeasureFixture fixture;
        ProbeShape shape;
        shape.points = {{1, 1}, {2, 2}, {3, 3}};
        // A new shape starts out stale, so the flag is cleared here; otherwise the check after
        // setPoint would pass whatever setPoint did.
        shape.regionStale = false;
        shape.setPoint(index, QPointF(9, 9));
        QCOMPARE(shape.points, expected);
        // The append row ends with four points and the replace row uses index 1, so both must mark
        // the region stale. The two ignored rows keep three points and must leave the flag false.
        QCOMPARE(shape.regionStale, expected.size() != 3 || index == 1);
        // Reading outside the list gives the origin instead of failing; 7 is past the end even
        // after the append.
        QCOMPARE(shape.pointAt(7), QPointF(0, 0));
        QCOMPARE(shape.pointAt(-1), QPointF(0, 0));
    }

    void moveIsClampedToTheImage_data()
    {
        QTest::addColumn<Points>("points");
        // The first of these two columns is the requested step, the second the step that is really
        // taken.
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("moved");
        QTest::newRow("free") << Points{{100, 100}, {200, 150}} << QPointF(-10, 4) << QPointF(-10, 4);
        QTest::newRow("touches x = 0") << Points{{0, 100}, {50, 150}} << QPointF(-10, 4) << QPointF(0, 4);
        QTest::newRow("past the left") << Points{{5, 100}, {50, 150}} << QPointF(-10, 0) << QPointF(-5, 0);
        // The right edge would land on 990 + 20 = 1010, 10 beyond the image width of 1000, so the
        // step shrinks from 20 to 10.
        QTest::newRow("past the right") << Points{{900, 100}, {990, 150}} << QPointF(20, 0) << QPointF(10, 0);
        QTest::newRow("past the bottom") << Points{{10, 700}, {50, 790}} << QPointF(0, 30) << QPointF(0, 10);
        QTest::newRow("past the top") << Points{{10, 3}, {50, 90}} << QPointF(0, -30) << QPointF(0, -3);
        // The left edge at -5 asks for +5 and the right edge at 1010 asks for -10. Both can't be
        // met, so the shape moves by -10 and its left edge ends at -15.
        QTest::newRow("wider than the image: right wins")
            << Points{{-5, 100}, {1010, 150}} << QPointF(0, 0) << QPointF(-10, 0);
    }
    void moveIsClampedToTheImage()
    {
        QFETCH(Points, points);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, moved);
        MeasureFixture fixture; // image 1000 x 800
        ZtRect rect;
        rect.points = points;
        rect.moveBy(delta);
        // Both points take the same clamped step, so the clamp moves the shape without resizing
        // it.
        QCOMPARE(rect.points.at(0), points.at(0) + moved);
        QCOMPARE(rect.points.at(1), points.at(1) + moved);
        QVERIFY(rect.regionStale);
        QVERIFY(rect.hitTest(points.first() + moved)); // hit where it now lies
    }

    void moveBringsTheLabelBackInside()
    {
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({100, 4}, {300, 4}));
        QVERIFY(line->labelRect().top() < 0); // the label above a line at the top edge
        // Even a zero move runs the label clamp. The line itself is already inside the image and
        // stays where it is.
        line->moveBy(QPointF(0, 0));
        QCOMPARE(line->labelRect().top(), 0.0);
        // The correction goes into labelOffset, not into the points, so the label shifts relative
        // to its line.
        QVERIFY(line->labelOffset.y() > 0);

        // An offset of 2000 puts the label far beyond the 1000 pixel width; the clamp pulls it
        // back until its right edge meets the image edge.
        line->labelOffset = QPointF(2000, 0);
        line->clampLabelOffset();
        QCOMPARE(line->labelRect().right(), 1000.0);

        ZtArbLine empty; // no label: nothing moves
        empty.labelOffset = QPointF(-50, -50);
        empty.clampLabelOffset();
        QCOMPARE(empty.labelOffset, QPointF(-50, -50));
    }

    void handleSquaresShrinkWithZoom_data()
    {
        QTest::addColumn<double>("zoom"); // 0: no current view
        QTest::addColumn<double>("side");
        QTest::newRow("no view") << 0.0 << 8.0;
        QTest::newRow("1") << 1.0 << 8.0;
        QTest::newRow("0.5") << 0.5 << 16.0;
        // The side is 8 / zoom cut down to an even whole number: 8 / 0.3 = 26.67 gives 26, 8 / 3 =
        // 2.67 gives 2, and at zoom 5 the 1.6 gives 0. An even side lets a square centre exactly
        // on its point.
        QTest::newRow("0.3") << 0.3 << 26.0;
        QTest::newRow("2") << 2.0 << 4.0;
        QTest::newRow("3") << 3.0 << 2.0;
        QTest::newRow("4") << 4.0 << 2.0;
        QTest::newRow("5") << 5.0 << 0.0;
        QTest::newRow("tiny zoom saturates") << 1e-300 << double(pixelCoordinateLimit);
    }
    void handleSquaresShrinkWithZoom()
    {
        QFETCH(double, zoom);
        QFETCH(double, side);
        MeasureFixture fixture;
        // The row with zoom 0 leaves the host's scale unset, which is the state without a current
        // view.
        if (zoom > 0)
            fixture.host.scale = zoom;
        ZtRect rect;
        rect.points = {{100, 100}, {200, 160}};
        const QList<QRectF> handles = rect.handleRects();
        // Handle 0 sits on the first point and handle 7 on the second, as the checks below rely
        // on.
        QCOMPARE(handles.size(), 8);
        QCOMPARE(handles.at(0).size(), QSizeF(side, side));
        QCOMPARE(handles.at(0).center(), QPointF(100, 100));
        // Squares with side 0 can't be grabbed, so at zoom 5 the handles no longer react.
        QCOMPARE(rect.hitHandle(QPointF(100, 100)), side > 0);
        // The centre (150, 130) is 30 from the nearest handles, those in the middle of the top and
        // bottom edges. A square of side 26 reaches only 13 towards it, while one of side 60 would
        // touch it.
        if (side < 60) { // larger squares overlap the whole shape
            QCOMPARE(rect.handleIndexAt(QPointF(200, 160)), side > 0 ? 7 : -1);
            QVERIFY(!rect.hitHandle(QPointF(150, 130)));
        }
    }

    void badZoomCountsAsOneToOne()
    {
        MeasureFixture fixture;
        // NaN needs its own case because every ordered comparison with it is false, so a plain
        // "zoom <= 0" test would let it through into divisions by the zoom.
        for (double zoom : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
            fixture.host.scale = zoom;
            // A bad scale still yields a value, unlike a missing view, so the result can be
            // dereferenced here.
            QCOMPARE(*currentViewScale(), 1.0);
        }
    }

    void lockedOrHiddenShapesAreNeverHit_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("locked");
        QTest::newRow("hidden") << false << false;
        QTest::newRow("locked") << true << true;
        QTest::newRow("both") << false << true;
    }
    void lockedOrHiddenShapesAreNeverHit()
    {
        QFETCH(bool, visible);
        QFETCH(bool, locked);
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({100, 100}, {300, 100}));
        // The handle squares are requested before hitHandle is asked, the order the other handle
        // tests keep too.
        line->handleRects();
        const QPointF label = line->labelRect().center();
        // All three places must hit first. Only then does a later miss prove that the flags caused
        // it and not a badly chosen point.
        QVERIFY(line->hitTest({200, 100}) && line->hitHandle({100, 100}) && line->labelHit(label));
        // The flags are set directly, without marking the region stale, so the cached region still
        // covers the point. The hit tests have to look at the flags on each call.
        line->visible = visible;
        line->locked = locked;
        QVERIFY(!line->hitTest({200, 100}));
        QVERIFY(!line->hitHandle({100, 100}));
        QVERIFY(!line->labelHit(label));
    }

    void hitRegionIsCachedUntilThePointsChange()
    {
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({100, 100}, {300, 200}));
        // The first hit test builds the region from the points and clears the stale flag.
        QVERIFY(line->hitTest({200, 150}));
        QVERIFY(!line->regionStale);
        // QRegion shares its data and detaches on change, so this copy keeps the old region when
        // the line rebuilds its cache.
        const QRegion cached = line->hitRegionCache;
        // The cache holds the region for a reach of 5, the same reach the band tests below use.
        QCOMPARE(cached, line->hitRegion(5));
        // Moving the end from (300, 200) to (300, 400) takes the middle of the line from (200,
        // 150) to (200, 250), so the old middle must stop hitting.
        line->setPoint(1, {300, 400});
        // This check has to come before the next hit test, which rebuilds the region and clears
        // the flag again.
        QVERIFY(line->regionStale);
        QVERIFY(line->hitTest({200, 250}));
        QVERIFY(!line->hitTest({200, 150}));
        QVERIFY(line->hitRegionCache != cached);
    }

    void hitTestRoundsToWholePixels()
    {
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({100, 100}, {300, 100}));
        // The band covers rows 95 .. 104 inclusive; halves round up.
        QVERIFY(line->hitTest({200, 104.49}));
        // 104.5 becomes row 105, just below the band, while 94.5 becomes row 95, its first row.
        // The limits look uneven because both halves round in the same direction.
        QVERIFY(!line->hitTest({200, 104.5}));
        QVERIFY(line->hitTest({200, 94.5}));
        QVERIFY(!line->hitTest({200, 94.49}));
    }

    void segmentBands_data()
    {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        // With a reach of 5 around y = 50 the band covers rows 45 to 54: the near edge belongs to
        // it and the far edge, 55, doesn't. Swapping the inside and outside pixels of one side for
        // the other would therefore be off by one.
        QTest::newRow("horizontal, above")
            << QPointF(10, 50) << QPointF(60, 50) << QPoint(30, 45) << QPoint(30, 44);
        // The band runs past the ends by the same reach, so a line ending at x = 60 is hit up to
        // column 64.
        QTest::newRow("horizontal, past the end")
            << QPointF(60, 50) << QPointF(10, 50) << QPoint(64, 50) << QPoint(65, 50);
        QTest::newRow("vertical, beside")
            << QPointF(50, 60) << QPointF(50, 10) << QPoint(54, 30) << QPoint(55, 30);
        QTest::newRow("vertical, past the top")
            << QPointF(50, 60) << QPointF(50, 10) << QPoint(50, 5) << QPoint(50, 4);
        // Distance counts across the line: (153, 147) lies 6 / sqrt(2) = 4.24 from it and is
        // inside, (155, 145) lies 10 / sqrt(2) = 7.07 away and is outside.
        QTest::newRow("diagonal down, across")
            << QPointF(100, 100) << QPointF(200, 200) << QPoint(153, 147) << QPoint(155, 145);
        QTest::newRow("diagonal up, across")
            << QPointF(100, 200) << QPointF(200, 100) << QPoint(153, 153) << QPoint(155, 155);
        // Beyond the end, (203, 203) is 4.24 from the end point and (205, 205) is 7.07, so the
        // same reach applies along the line as across it.
        QTest::newRow("diagonal, past the end")
            << QPointF(100, 100) << QPointF(200, 200) << QPoint(203, 203) << QPoint(205, 205);
        // The line through these passes the image origin.
        QTest::newRow("through the origin")
            << QPointF(10, 10) << QPointF(20, 20) << QPoint(15, 15) << QPoint(20, 10);
        // The slope is 0.75, so at x = 10002 the line is at 7501.5. The inside pixel is 4.5 rows
        // off, or 3.6 measured across the line; the outside pixel is 10 rows off, or 8 across.
        QTest::newRow("across a large image")
            << QPointF(0, 0) << QPointF(20000, 15000) << QPoint(10002, 7497) << QPoint(10000, 7510);
        QTest::newRow("through the origin, past the end")
            << QPointF(10, 10) << QPointF(20, 20) << QPoint(22, 22) << QPoint(25, 25);
    }
    void segmentBands()
    {
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        const QRegion band = segmentRegion(p1, p2, 5);
        QVERIFY(band.contains(inside));
        QVERIFY(!band.contains(outside));
        QVERIFY(band.contains(p1.toPoint()));
        QVERIFY(band.contains(p2.toPoint()));
        // The band must not depend on the direction in which the line was drawn.
        QCOMPARE(segmentRegion(p2, p1, 5), band);
    }

    void rowFilledRegionsMatchQtFills()
    {
        // The band is QRegion's own odd-even fill of the same integer quadrilateral.
        const QList<QPolygon> quads = {
            QPolygon({QPoint(96, 93), QPoint(93, 96), QPoint(204, 207), QPoint(207, 204)}),
            QPolygon({QPoint(5, 40), QPoint(9, 44), QPoint(61, 3), QPoint(57, -1)}),
            QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)}),
            QPolygon({QPoint(-7, 3), QPoint(-2, -1), QPoint(30, 118), QPoint(25, 122)}),
        };
        // QRegion equality compares the covered pixels, so a single pixel gained or lost along a
        // slanted edge fails here.
        for (const QPolygon& quad : quads)
            QCOMPARE(convexPolygonRegion(quad), QRegion(quad, Qt::OddEvenFill));
        // Corners at 0 and 10 cover pixels 0 to 9 only: the right and bottom edges are not filled.
        QCOMPARE(convexPolygonRegion(quads.at(2)), QRegion(0, 0, 10, 10));
        // Two points enclose no area, so the result is empty instead of a line of pixels.
        QVERIFY(convexPolygonRegion(QPolygon(QVector<QPoint>{QPoint(3, 3), QPoint(9, 9)})).isEmpty());

        // The ellipse is the true inscribed ellipse; Qt flattens it into a polygon first,
        // so the two may differ by a pixel along the outline.
        const QRect box(10, 20, 40, 30);
        const QRegion ellipse = ellipseRegion(box);
        QVERIFY(box.contains(ellipse.boundingRect()));
        // The ellipse has to reach the outermost columns of its box at half height, or a hit at
        // its far left or right would be lost.
        QVERIFY(ellipse.contains(QPoint(10, 35)) && ellipse.contains(QPoint(49, 35)));
        QVERIFY(ellipse.contains(QPoint(30, 21)) && ellipse.contains(QPoint(30, 49)));
        QVERIFY(!ellipse.contains(QPoint(11, 21)));
        const double a = box.width() / 2.0;
        const double b = box.height() / 2.0;
        const QPointF c(box.x() + a, box.y() + b);
        // The xor leaves just the pixels that one of the two regions has and the other lacks, so
        // the loops visit only the disagreements.
        for (const QRect& r : ellipse.xored(QRegion(box, QRegion::Ellipse))) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    // Dividing by the half axes turns the ellipse into a unit circle: 1 is on the
                    // outline, less is inside, more is outside.
                    const double radius = std::hypot((x - c.x()) / a, (y - c.y()) / b);
                    // Scaled by the half axis of 15, the bound of 1.5 lets a differing pixel have
                    // a radius between 0.9 and 1.1, so differences are accepted only close to the
                    // outline.
                    QVERIFY2(std::abs(radius - 1) * b < 1.5, qPrintable(QString("%1,%2").arg(x).arg(y)));
                }
            }
        }
        QVERIFY(ellipseRegion(QRect()).isEmpty());
    }

    void segmentBandOfCornerCases()
    {
        // A segment of no length has no direction to build a slanted band from. The square around
        // (7, 7) covers 2 to 11 both ways, so (11, 11) is its last pixel.
        QVERIFY(segmentRegion({7, 7}, {7, 7}, 5).contains(QPoint(11, 11))); // a point: a square
        const double huge = 1e300;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Out-of-range coordinates saturate instead of overflowing.
        QVERIFY(segmentRegion({-huge, 0}, {huge, 0}, 5).contains(QPoint(0, 0)));
        // The results of these two calls are not looked at; it is enough that they return with
        // huge and NaN coordinates on slanted lines.
        segmentRegion({0, 0}, {huge, huge}, 5);
        segmentRegion({nan, 0}, {3, nan}, 5);
        // With a reach of 0 the band has no width and so covers no pixel, not even those on the
        // line.
        QVERIFY(segmentRegion({0, 0}, {10, 10}, 0).isEmpty());
    }

    void coordinatesSaturate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::addColumn<int>("truncated");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("2.5") << 2.5 << 3 << 2;
        QTest::newRow("2.49") << 2.49 << 2 << 2;
        // Rounding adds one half and takes the floor: -2.5 gives -2 and -2.7 gives -3. Truncation
        // drops the fraction towards zero, so both give -2.
        QTest::newRow("-2.5") << -2.5 << -2 << -2;
        QTest::newRow("-2.7") << -2.7 << -3 << -2;
        // NaN can't be clamped by comparisons, so it has a fixed result of 0.
        QTest::newRow("NaN") << nan << 0 << 0;
        QTest::newRow("huge") << 1e300 << pixelCoordinateLimit << pixelCoordinateLimit;
        QTest::newRow("-infinity") << -inf << -pixelCoordinateLimit << -pixelCoordinateLimit;
        // 3e9 is above the largest 32-bit int. The clamp has to happen on the double, because
        // converting an out-of-range double to int is undefined in C++.
        QTest::newRow("above int") << 3e9 << pixelCoordinateLimit << pixelCoordinateLimit;
    }
    void coordinatesSaturate()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QFETCH(int, truncated);
        QCOMPARE(roundedPixel(value), rounded);
        QCOMPARE(truncatedPixel(value), truncated);
    }

    // Coordinates from bad data (far beyond any image, or NaN) are held to whole pixels
    // within the coordinate limit: hit regions stay small and answer as for the shape
    // drawn at the limit, and flips keep finite points finite and inside the limit.
    void hugeShapesStayUsable()
    {
        MeasureFixture fixture;
        const int limit = pixelCoordinateLimit;
        // The margin of 8 leaves room for the reach of 5 that a band extends beyond a shape lying
        // on the limit.
        const QRect bounds(-limit - 8, -limit - 8, 2 * limit + 16, 2 * limit + 16);
        const auto small = [&bounds](const ZtShape& shape) {
            // This reads the cache as it stands, so it says something only after a hit test on the
            // same shape has filled it.
            const QRegion& region = shape.hitRegionCache;
            // An outline needs about two spans per row, and there are about 2 * limit rows, so a
            // bound of 8 * limit leaves room while still catching a region that grows out of hand.
            return region.isEmpty() || (bounds.contains(region.boundingRect()) && region.rectCount() <= 8 * limit);
        };

        ZtRect rect;
        rect.points = {{-1e300, -1e300}, {1e300, 1e300}};
        // The corners saturate to the limit on both axes, which puts the outline far from the
        // origin. The rectangle is hit on its outline and not in its interior.
        QVERIFY(!rect.hitTest({0, 0}));
        QVERIFY(rect.hitTest({limit - 2.0, 0}));
        QVERIFY(rect.hitTest({0, -limit + 2.0}));
        QVERIFY(small(rect));

        ZtEllipse ellipse;
        // The same corners give an ellipse that touches the limit in the middle of each side, so
        // its right end is near (limit, 0).
        ellipse.points = rect.points;
        QVERIFY(!ellipse.hitTest({0, 0}));
        QVERIFY(ellipse.hitTest({limit - 2.0, 0}));
        QVERIFY(small(ellipse));

        ZtPolygon polygon;
        // After saturation the corners are (-limit, 0), (limit, limit) and (0, limit). The edge
        // from the first to the second crosses x = 0 at limit / 2, well away from (0, 100).
        polygon.points = {{-1e300, 0}, {1e300, 1e300}, {0, 1e300}};
        QVERIFY(!polygon.hitTest({0, 100}));
        QVERIFY(polygon.hitTest({-limit + 2.0, 0}));
        QVERIFY(small(polygon));

        // A NaN coordinate gives a region within the limit, far from nothing else.
        std::unique_ptr<ZtArbLine> line(makeLine({0, 0}, {std::numeric_limits<double>::quiet_NaN(), 5}));
        // NaN counts as 0, so the line runs from (0, 0) to (0, 5), and (400, 300) is nowhere near
        // it.
        QVERIFY(!line->hitTest({400, 300}));
        QVERIFY(small(*line));

        // The flips take the image size through the same saturation: the width becomes the limit
        // and the NaN height becomes 0.
        setShapeImageSize(QSizeF(1e300, std::numeric_limits<double>::quiet_NaN()));
        line->flipHorizontally();
        line->flipVertically();
        const QPointF start = line->points.at(0);
        QVERIFY(std::isfinite(start.x()) && std::isfinite(start.y()));
        QVERIFY(std::abs(start.x()) <= limit && std::abs(start.y()) <= limit);
        // The mirror sum is 2 * ((size - 1) / 2) in whole numbers. For a height of 0 that is 2 *
        // (-1 / 2), and since C++ truncates towards zero the result is 0, leaving y at 0.
        QCOMPARE(start, QPointF(2 * ((limit - 1) / 2), 0));
    }

    // Every kind with points far outside any image, not numbers or infinite: hit tests,
    // handles, labels, quantities, rows, moves and flips neither crash nor build regions
    // beyond the whole-pixel limit (construction points of such shapes saturate, NaN to 0).
    void everyKindSurvivesAbsurdPoints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        for (int type = 0; type < ShapeTypeCount; ++type) {
            // -2147483648 is the smallest 32-bit int. It has no positive counterpart in int, so
            // code that negates or subtracts after conversion would overflow on it.
            for (double value : {1e300, -2147483648.0, nan, infinity}) {
                QTest::newRow(qPrintable(QString("type %1, %2").arg(type).arg(value))) << type << value;
            }
        }
    }
    void everyKindSurvivesAbsurdPoints()
    {
        QFETCH(int, type);
        QFETCH(double, value);
        MeasureFixture fixture;
        fixture.host.scale = 1.0;
        std::unique_ptr<ZtShape> shape = createShape(type);
        QVERIFY(shape);
        // Polygons and curves get a chosen count of five points here; the other kinds get the
        // number of points that completes them.
        const int count = type == ShapePolygon || type == ShapeCurve ? 5 : pointsToComplete(type);
        // One ordinary point among absurd ones, so that lines, feet and centres are made
        // from both.
        for (int i = 0; i < count; ++i)
            shape->setPoint(i, i == 1 ? QPointF(10 * i, 20) : QPointF(value, i % 2 ? -value : value));
        const int limit = 1 << 17;
        const QRect allowed(-limit, -limit, 2 * limit, 2 * limit);
        const auto bounded = [&](const QRegion& region) {
            return region.isEmpty() || allowed.contains(region.boundingRect());
        };
        // hitRegion is called directly, so it computes the region from the current points whatever
        // the cache holds.
        QVERIFY(bounded(shape->hitRegion(5)));
        shape->hitTest({0, 0});
        shape->handleRects();
        shape->hitHandle({0, 0});
        shape->labelHit({0, 0});
        shape->boundingRect();
        MeasureRecord record;
        // Filling a record asks the shape for its quantities and texts, which covers those
        // calculations in one call.
        fillMeasureRecord(*shape, 0, record);
        shape->moveBy({5, 5});
        shape->flipHorizontally();
        shape->flipVertically();
        // The region is checked again because the move and the two flips have changed the points
        // since the first check.
        QVERIFY(bounded(shape->hitRegion(5)));
        shape->hitTest({1, 1});
    }

    void flipsMirrorAboutTheCentre_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("horizontal");
        QTest::addColumn<QPointF>("vertical");
        // A point x goes to 2 * ((width - 1) / 2) - x in whole-number division. For 1920 that is 2
        // * 959 = 1918, so 0 maps to 1918; for a height of 1080 it is 2 * 539 = 1078.
        QTest::newRow("1920 wide, x = 0")
            << QSizeF(1920, 1080) << QPointF(0, 0) << QPointF(1918, 0) << QPointF(0, 1078);
        QTest::newRow("1920 wide, x = 1918")
            << QSizeF(1920, 1080) << QPointF(1918, 10) << QPointF(0, 10) << QPointF(1918, 1068);
        // For odd sizes the halving loses nothing: 1921 gives 1920 and 1081 gives 1080. Fractions
        // in the point survive, so 0.5 goes to 1079.5.
        QTest::newRow("1921 wide") << QSizeF(1921, 1081) << QPointF(0, 0.5) << QPointF(1920, 0.5)
                                   << QPointF(0, 1079.5);
    }
    void flipsMirrorAboutTheCentre()
    {
        QFETCH(QSizeF, image);
        QFETCH(QPointF, point);
        QFETCH(QPointF, horizontal);
        QFETCH(QPointF, vertical);
        MeasureFixture fixture;
        // This has to follow the fixture, which sets an image size of its own.
        setShapeImageSize(image);
        ProbeShape shape;
        shape.points = {point};
        shape.labelOffset = QPointF(3, 4);
        shape.flipHorizontally();
        QCOMPARE(shape.points.at(0), horizontal);
        // A second horizontal flip restores the original point, so the vertical check that follows
        // starts from the unflipped x.
        shape.flipHorizontally();
        shape.flipVertically();
        QCOMPARE(shape.points.at(0), vertical);
        // The offset is not mirrored: the label keeps the same displacement from its shape after a
        // flip.
        QCOMPARE(shape.labelOffset, QPointF(3, 4));
    }

    void flippedShapesAreHitWhereTheyAreDrawn()
    {
        MeasureFixture fixture; // 1000 x 800: mirror column 998
        ZtArrow arrow;
        arrow.setPoint(0, {100, 100});
        arrow.setPoint(1, {300, 100});
        QVERIFY(arrow.hitTest({200, 100}));
        arrow.flipHorizontally();
        // 998 - 100 = 898 and 998 - 300 = 698. The extra parentheses keep the preprocessor from
        // splitting the braces into more macro arguments.
        QCOMPARE(arrow.points, (Points{{898, 100}, {698, 100}}));
        // The tip is now at x = 698 and the barb lies 24 behind it, at 722. Mirroring the old barb
        // would have left it above the shaft at 100 - 15.84; it is below, so the barbs are worked
        // out afresh from the flipped points.
        QCOMPARE(arrow.decorationPoint(0), QPointF(722, 100 + 15.84));
        QVERIFY(!arrow.hitTest({200, 100}));
        QVERIFY(arrow.hitTest({798, 100}));
        // The barb runs from (698, 100) to (722, 115.84), so at x = 715 it is at about 111.2,
        // within reach of row 110. The shaft alone, 10 rows away, wouldn't give this hit.
        QVERIFY(arrow.hitTest({715, 110})); // on the moved barb
    }

    void unitFactors_data()
    {
        QTest::addColumn<double>("resolution");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("abbreviation");
        // 1e6 pixels per metre: one pixel is 1 micrometre.
        QTest::newRow("pixel") << 1e6 << 0 << 1.0 << "px";
        QTest::newRow("nm") << 1e6 << 1 << 1000.0 << "nm";
        QTest::newRow("um") << 1e6 << 2 << 1.0 << micro + "m";
        QTest::newRow("mm") << 1e6 << 3 << 0.001 << "mm";
        QTest::newRow("cm") << 1e6 << 4 << 1e-4 << "cm";
        QTest::newRow("m") << 1e6 << 5 << 1e-6 << "m";
        QTest::newRow("inch") << 1e6 << 6 << 1.0 / 25400.0 << "inch";
        // Unit numbers outside 0 to 6 fall back to pixels in both the factor and the abbreviation.
        QTest::newRow("unknown unit") << 1e6 << 7 << 1.0 << "px";
        QTest::newRow("negative unit") << 1e6 << -1 << 1.0 << "px";
        // Without a positive resolution the factor is 1, yet unitAbbreviation still names the unit
        // it was asked for, since it knows nothing of the resolution.
        QTest::newRow("no resolution") << 0.0 << 3 << 1.0 << "mm";
        QTest::newRow("negative resolution") << -5.0 << 3 << 1.0 << "mm";
    }
    void unitFactors()
    {
        QFETCH(double, resolution);
        QFETCH(int, unit);
        QFETCH(double, factor);
        QFETCH(QString, abbreviation);
        MeasureFixture fixture;
        // The tolerance is relative because the factors range from 1000 down to 1e-6; a fixed one
        // would be either too strict for the first or meaningless for the last.
        QVERIFY(std::abs(unitFactor(resolution, unit) - factor) <= 1e-12 * factor);
        QCOMPARE(unitAbbreviation(unit), abbreviation);

        // What value texts use: the factor only with a resolution, else pixels.
        fixture.host.resolution = resolution;
        fixture.host.unit = unit;
        QVERIFY(std::abs(currentUnitFactor() - factor) <= 1e-12 * factor);
        // Here the resolution does count: with none, the text says px, so that an unscaled number
        // is never labelled with millimetres.
        QCOMPARE(currentUnitAbbreviation(), resolution > 0 ? abbreviation : QString("px"));
    }

    void labelLinesCarryNameValueAndUnit_data()
    {
        QTest::addColumn<double>("resolution");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        // The trailing space is part of every line, so comparisons have to include it.
        QTest::newRow("length in px") << 0.0 << 2 << 4 << 0 << "Length:100.00px ";
        QTest::newRow("length in um") << 1e6 << 2 << 4 << 0 << "Length:100.00" + micro + "m ";
        // 100 pixels of one micrometre are 0.1 mm, and two decimals make it 0.10.
        QTest::newRow("length in mm") << 1e6 << 3 << 4 << 0 << "Length:0.10mm ";
        QTest::newRow("second length") << 0.0 << 0 << 4 << 2 << "Length2:7.50px ";
        // Index 0 writes the bare name, while 1 and 2 add their digit. Index 2 also switches to
        // the second value; index 1 still reads the first.
        QTest::newRow("first diameter") << 0.0 << 0 << 8 << 1 << "Diameter1:20.00px ";
        QTest::newRow("second diameter") << 0.0 << 0 << 8 << 2 << "Diameter2:30.00px ";
        QTest::newRow("angle: degrees, never a unit")
            << 1e6 << 3 << 6 << 0 << QString::fromUtf8("Angle:45.50\xc2\xb0 ");
        // Both coordinates are scaled, 10 * 0.001 and 20 * 0.001, and they share one unit after
        // the bracket.
        QTest::newRow("position") << 1e6 << 3 << 5 << 0 << "(0.01,0.02)mm ";
        // A quantity the shape doesn't have is printed as its -1 and not left out.
        QTest::newRow("not applicable") << 0.0 << 0 << 7 << 0 << "Distance:-1.00px ";
        // An unknown kind has neither name nor value, so only the unit and the space remain.
        QTest::newRow("unknown kind") << 0.0 << 0 << 12 << 0 << "px ";
    }
    void labelLinesCarryNameValueAndUnit()
    {
        QFETCH(double, resolution);
        QFETCH(int, unit);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(QString, line);
        MeasureFixture fixture;
        fixture.host.resolution = resolution;
        fixture.host.unit = unit;
        ProbeShape shape;
        // The values all differ, so a line that reads the wrong quantity shows up in its text.
        shape.lengthValue = 100;
        shape.length2Value = 7.5;
        shape.angleValue = 45.5;
        shape.diameterValue = 20;
        shape.diameter2Value = 30;
        shape.positionValue = QPointF(10, 20);
        QCOMPARE(shape.labelLineText(kind, index), line);
    }

    void areaLinesCarrySquaredUnits()
    {
        MeasureFixture fixture;
        ZtRect rect;
        rect.points = {{0, 0}, {20, 10}};
        QCOMPARE(rect.labelLineText(QuantityArea, 0), QString::fromUtf8("Area:200.00px\xc2\xb2 "));
        fixture.host.resolution = 1e4; // 0.1 mm per pixel
        fixture.host.unit = 3;
        // An area takes the factor twice: 200 * 0.1 * 0.1 = 2.00. The perimeter takes it once: 60
        // * 0.1 = 6.00. The rectangle is not touched in between, so the units are read when the
        // text is made.
        QCOMPARE(rect.labelLineText(QuantityArea, 0), QString::fromUtf8("Area:2.00mm\xc2\xb2 "));
        QCOMPARE(rect.labelLineText(QuantityPerimeter, 0), QString("Perimeter:6.00mm "));
    }

    void scaleBarLengthDecimals_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 50.0 << "50";
        QTest::newRow("fraction") << 2.5 << "2.50";
        QTest::newRow("below one") << 0.4 << "0.40";
        // Zero is the exception among whole lengths: it keeps its two decimals.
        QTest::newRow("zero") << 0.0 << "0.00";
    }
    void scaleBarLengthDecimals()
    {
        QFETCH(double, length);
        QFETCH(QString, text);
        MeasureFixture fixture;
        ProbeShape bar(ShapeScaleBar);
        bar.lengthValue = length;
        QCOMPARE(bar.quantityText(QuantityLength, 0), text);
        QCOMPARE(bar.quantityName(QuantityLength), QString()); // scale bars carry no names
        QCOMPARE(bar.labelLineText(QuantityLength, 0), text + "px ");
        // The same length on an ordinary line keeps two decimals in every row, so 50 reads "50.00"
        // there and "50" on the scale bar.
        ProbeShape line;
        line.lengthValue = length;
        QCOMPARE(line.quantityText(QuantityLength, 0), QString::number(length, 'f', 2));
    }

    void pens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<int>("penStyle");
        // Qt draws a pen of width 0 one pixel wide whatever the painter's scale, so no division by
        // a zoom is needed without a view.
        QTest::newRow("cosmetic without view") << 0 << 0 << 0.0 << 0.0 << int(Qt::SolidLine);
        // Half an image pixel covers one screen pixel at zoom 2, which keeps the thin line equally
        // thin at this zoom.
        QTest::newRow("one screen pixel at zoom 2") << 0 << 1 << 2.0 << 0.5 << int(Qt::DashLine);
        // A width above 0 is measured in image pixels and is not divided by the zoom. Style 2 is a
        // dotted line, while Qt's own value 2 is a dashed one, so style numbers can't be cast to
        // Qt::PenStyle.
        QTest::newRow("image pixels") << 3 << 2 << 2.0 << 3.0 << int(Qt::DotLine);
        QTest::newRow("dash dot") << 1 << 3 << 0.0 << 1.0 << int(Qt::DashDotLine);
        QTest::newRow("dash dot dot") << 1 << 4 << 0.0 << 1.0 << int(Qt::DashDotDotLine);
        QTest::newRow("unknown style") << 1 << 9 << 0.0 << 1.0 << int(Qt::SolidLine);
    }
    void pens()
    {
        QFETCH(int, width);
        QFETCH(int, style);
        QFETCH(double, zoom);
        QFETCH(double, penWidth);
        QFETCH(int, penStyle);
        MeasureFixture fixture;
        if (zoom > 0)
            fixture.host.scale = zoom;
        ProbeShape shape;
        shape.penWidth = width;
        shape.penStyle = style;
        shape.color = QColor("teal");
        const QPen pen = shape.shapePen();
        QCOMPARE(pen.widthF(), penWidth);
        QCOMPARE(int(pen.style()), penStyle);
        QCOMPARE(pen.color(), QColor("teal"));
    }

    void labelHitExcludesTheBorderPixels()
    {
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({100.5, 300.5}, {400.5, 300.5}));
        const QRectF label = line->labelRect();
        // The probes below step a fraction of a pixel or a few pixels from the edges, which makes
        // sense only on a label larger than that.
        QVERIFY(label.width() > 10 && label.height() > 10);
        QVERIFY(line->labelHit(label.center()));
        // Half a pixel inside the left edge is still a miss, because that pixel belongs to the
        // border.
        QVERIFY(!line->labelHit(QPointF(label.left() + 0.5, label.center().y())));
        QVERIFY(!line->labelHit(QPointF(label.center().x(), label.bottom() + 0.2)));
        QVERIFY(!line->labelHit(QPointF(label.right() + 3, label.center().y())));
        line->labelOffset = QPointF(0, -100);
        // The stored rectangle is a copy from before the offset changed, so its centre now marks
        // the place the label has left.
        QVERIFY(!line->labelHit(label.center()));
        QVERIFY(line->labelHit(label.center() - QPointF(0, 100)));
    }

    void copiesAreDeepAndKeepEverythingButTheSavedPoints()
    {
        MeasureFixture fixture;
        ZtArrow arrow;
        arrow.setPoint(0, {10, 20});
        arrow.setPoint(1, {110, 20});
        arrow.name = "Ao1";
        arrow.visible = false;
        arrow.locked = true;
        arrow.selected = false;
        arrow.penWidth = 4;
        arrow.penStyle = 3;
        arrow.color = QColor("navy");
        arrow.labelOffset = QPointF(5, 6);
        arrow.labelsShown = 0;
        // Handles and saved points are filled before the copy is made; if they were empty, the
        // checks on them below would prove nothing.
        arrow.handleRects();
        arrow.savePoints();

        const std::unique_ptr<ZtShape> copy = copyShape(arrow);
        QVERIFY(copy);
        // The copy has to be a real arrow and not just a shape with the arrow's type number, or
        // its decoration and hit region would be lost.
        QVERIFY(dynamic_cast<ZtArrow*>(copy.get()));
        QCOMPARE(copy->type, int(ShapeArrow));
        QCOMPARE(copy->name, QString("Ao1"));
        QCOMPARE(copy->visible, false);
        QCOMPARE(copy->locked, true);
        QCOMPARE(copy->selected, false);
        QCOMPARE(copy->penWidth, 4);
        QCOMPARE(copy->penStyle, 3);
        QCOMPARE(copy->color, QColor("navy"));
        QCOMPARE(copy->labelOffset, QPointF(5, 6));
        QCOMPARE(copy->labelsAvailable, arrow.labelsAvailable);
        QCOMPARE(copy->labelsShown, 0);
        QCOMPARE(copy->points, arrow.points);
        QCOMPARE(copy->decorationPoints, arrow.decorationPoints);
        QCOMPARE(copy->handles, arrow.handles);
        QVERIFY(copy->savedPoints.isEmpty());
        // The label font is not carried over: the copy has the application's default font, not the
        // 20-pixel font a newly built rectangle gets.
        QCOMPARE(copy->labelFont, QFont());

        copy->setPoint(1, {10, 120});
        QCOMPARE(arrow.points.at(1), QPointF(110, 20));
        // Bending the copy leaves the source's barb where it was, 24 behind the tip at 110, so the
        // decoration points are not shared either.
        QCOMPARE(arrow.decorationPoint(0), QPointF(86, 20 - 15.84));
    }

    void factoryMakesEveryKind()
    {
        MeasureFixture fixture;
        for (int type = 0; type < ShapeTypeCount; ++type) {
            const std::unique_ptr<ZtShape> shape = createShape(type);
            QVERIFY(shape);
            QCOMPARE(shape->type, type);
            QVERIFY(shape->points.isEmpty());
            // Copying works on a shape without points too, and keeps its type.
            QCOMPARE(copyShape(*shape)->type, type);
        }
        QVERIFY(!createShape(-1));
        // The valid types run from 0 to ShapeTypeCount - 1, so the count itself is the first
        // number to give no shape.
        QVERIFY(!createShape(ShapeTypeCount));
        QVERIFY(!copyShape(ProbeShape(99)));
    }

    void removeLastPointAndSavePoints()
    {
        MeasureFixture fixture;
        ProbeShape shape;
        shape.removeLastPoint(); // nothing to remove
        shape.points = {{1, 2}, {3, 4}};
        // The points are saved before one is removed; the saved list must keep both afterwards.
        shape.savePoints();
        shape.regionStale = false;
        shape.removeLastPoint();
        QCOMPARE(shape.points, (Points{{1, 2}}));
        QCOMPARE(shape.savedPoints, (Points{{1, 2}, {3, 4}}));
        QVERIFY(shape.regionStale);
    }

    void recordOfALine()
    {
        MeasureFixture fixture;
        std::unique_ptr<ZtArbLine> line(makeLine({0, 10}, {123.4567, 10}));
        line->name = "L1";
        MeasureRecord record;
        fillMeasureRecord(*line, 4, record);
        QCOMPARE(record.index, 4);
        QCOMPARE(record.type, int(ShapeArbLine));
        QCOMPARE(record.name, QString("L1"));
        // A single length is written with three decimals, so 123.4567 is rounded to 123.457.
        QCOMPARE(record.lengthText, QString("123.457"));
        QVERIFY(record.text.isNull());
        QCOMPARE(record.start, QPointF(0, 10));
        QCOMPARE(record.end, QPointF(123.4567, 10));
        QCOMPARE(record.center, QPointF(123.4567 / 2, 10));
        // -1 marks a quantity that a line doesn't have.
        QCOMPARE(record.perimeter, -1.0);
        QCOMPARE(record.angle, -1.0);

        // 5e5 pixels per metre in micrometres: 2 units per pixel.
        fixture.host.resolution = 5e5;
        fixture.host.unit = 2;
        fillMeasureRecord(*line, 0, record);
        QCOMPARE(record.lengthText, QString("246.913"));
        QCOMPARE(record.start, QPointF(0, 20));
        // The marker for "doesn't apply" is scaled like a real value: -1 becomes -2 for lengths
        // and -4 for the area, which takes the factor twice. Code reading a record can't look for
        // exactly -1 here; the angle alone keeps it, having no unit.
        QCOMPARE(record.perimeter, -2.0);
        QCOMPARE(record.area, -4.0);
        QCOMPARE(record.diameter, -2.0);
        QCOMPARE(record.distance, -2.0);
        QCOMPARE(record.width, -2.0);
        QCOMPARE(record.angle, -1.0);
    }

    void recordOfTwoLengthsAndOfNone()
    {
        MeasureFixture fixture;
        ProbeShape twoLengths;
        twoLengths.lengthValue = 12;
        twoLengths.length2Value = 7.5;
        twoLengths.visible = false;
        twoLengths.color = QColor("gold");
        MeasureRecord record;
        fillMeasureRecord(twoLengths, 1, record);
        // Two lengths share one text: six decimals each, joined by a comma and enclosed in quotes,
        // unlike the three plain decimals of a single length.
        QCOMPARE(record.lengthText, QString("\"12.000000,7.500000\""));
        QVERIFY(!record.visible);
        QCOMPARE(record.color, QColor("gold"));

        ProbeShape none;
        // The record still holds the text of the shape before, so a null text here shows that
        // filling clears what an earlier shape left behind.
        fillMeasureRecord(none, 2, record);
        QVERIFY(record.lengthText.isNull());
    }
};

// QTEST_MAIN supplies main and the application object that fonts, and so label rectangles, depend
// on. The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestShapeModel)
#include "tst_shapemodel.moc"
