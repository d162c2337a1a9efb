// Region rectangles: which handle a point takes, which drags are refused (too small, too
// near an edge, the top limit depending on the zoom), what release reports, and when a
// rectangle is painted.
#include "livecanvasstate.h"
#include "ztauxrect.h"
#include "ztpresentwidget.h"
#include "ztvideoview.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

class TestZtAuxRect : public QObject
{
    Q_OBJECT

private:
    // QRect built from two points counts both corners as part of the rectangle: 0 to 319 is 320
    // wide, and 0 to -1 is empty. The drag limits below are about these side coordinates, not
    // about widths.
    static QRect inclusive(int left, int top, int right, int bottom)
    {
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }

private slots:
    void initTestCase() { qRegisterMetaType<eAuxRectType>("eAuxRectType"); }
    // Size and zoom are held outside the rectangles, and drags() changes the zoom. Qt Test calls
    // this before every test function and data row, so each starts from 1000 by 800 at zoom 1.
    void init()
    {
        setLiveImageSize(QSize(1000, 800));
        setLiveZoomScale(1.0);
    }

    void startsHiddenAndEmpty()
    {
        ZtAuxRect rect(QStringLiteral("WB"), Qt::red, AUX_RECT_WB, nullptr);
        QVERIFY(rect.hidden);
        QCOMPARE(rect.activeHandle, -1);
        QCOMPARE(rect.rect, inclusive(0, 0, -1, -1));
        // A pen of width 0 is cosmetic in Qt: one pixel wide however the painter is scaled.
        QCOMPARE(rect.pen.widthF(), 0.0);
        QCOMPARE(rect.pen.color(), QColor(Qt::red));
    }

    // The handles are numbered row by row: 1, 2, 3 along the top, 4 and 5 at the left and right
    // middle, 6, 7, 8 along the bottom. 0 is the inside, which moves the whole rectangle, and -1
    // is no hit.
    void handles_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("handle");
        const QRect r = inclusive(0, 0, 319, 239);
        QTest::newRow("inside") << r << QPointF(160, 100) << 0;
        QTest::newRow("right edge mid-row") << r << QPointF(319, 120) << 5;
        QTest::newRow("left edge mid-row") << r << QPointF(0, 120) << 4;
        QTest::newRow("top edge mid-column") << r << QPointF(160, 0) << 2;
        QTest::newRow("bottom edge mid-column") << r << QPointF(160, 239) << 7;
        // x = 60 is far from the corner at 0 and the middle at 159, and a point on the edge line
        // does not count as inside.
        QTest::newRow("on the edge away from handles") << r << QPointF(60, 0) << -1;
        QTest::newRow("outside") << r << QPointF(400, 100) << -1;
        const QRect s = inclusive(100, 100, 400, 300);
        QTest::newRow("top-left exact") << s << QPointF(100, 100) << 1;
        // A handle takes points up to 4 away in x and y. At 5 the point falls to the inside or,
        // outside the rectangle, to nothing.
        QTest::newRow("top-left 4 away") << s << QPointF(104, 104) << 1;
        QTest::newRow("top-left 5 away is inside") << s << QPointF(105, 105) << 0;
        QTest::newRow("5 left of the corner is nothing") << s << QPointF(95, 100) << -1;
        QTest::newRow("top-right") << s << QPointF(400, 100) << 3;
        QTest::newRow("bottom-left") << s << QPointF(100, 300) << 6;
        QTest::newRow("bottom-right") << s << QPointF(398, 302) << 8;
        // 95.9 is cut to 95, which is 5 from the corner; rounded to 96 it would be 4 away and take
        // handle 1.
        QTest::newRow("fractions truncate") << s << QPointF(95.9, 100.9) << -1;
        // A rectangle so narrow that the mid-column lies near the corners: the mid-column
        // tests run last and win.
        const QRect n = inclusive(100, 100, 106, 300);
        // The middle column is (100 + 106) / 2 = 103, so x = 102 is within reach of both top
        // corners and of the middle.
        QTest::newRow("narrow: top middle wins over the corner") << n << QPointF(102, 100) << 2;
    }

    void handles()
    {
        QFETCH(QRect, rect);
        QFETCH(QPointF, point);
        QFETCH(int, handle);
        ZtAuxRect aux(QStringLiteral("WB"), Qt::red, AUX_RECT_WB, nullptr);
        aux.rect = rect;
        aux.hidden = false;
        QCOMPARE(aux.hitTest(point), handle);
        QCOMPARE(aux.activeHandle, -1); // hitTest stores nothing
        QCOMPARE(aux.press(point), handle != -1);
        QCOMPARE(aux.activeHandle, handle);
    }

    // press() returns false for a hidden rectangle, yet stores handle 0 from the geometry. A
    // caller that wants to know whether something was hit has to go by the return value, not by
    // activeHandle.
    void hiddenRectangleIsNotHitButPressRecords()
    {
        ZtAuxRect aux(QStringLiteral("WB"), Qt::red, AUX_RECT_WB, nullptr);
        aux.rect = inclusive(0, 0, 319, 239);
        QCOMPARE(aux.hitTest(QPointF(160, 100)), -1);
        QVERIFY(!aux.press(QPointF(160, 100)));
        QCOMPARE(aux.activeHandle, 0);
    }

    // The press point picks the handle, and the offset from there to the second point moves the
    // sides that belong to it. A refused drag leaves all sides where they were instead of stopping
    // at the limit.
    void drags_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRect>("expected"); // the start rectangle when refused
        const QRect start = inclusive(100, 100, 400, 300);
        // The offset (30.4, -10.4) loses its fraction towards zero, so the sides shift by 30 and
        // -10 and the top is 90. Cutting the new top, 89.6, would give 89.
        QTest::newRow("move inside") << 1.0 << QPointF(200, 200) << QPointF(230.4, 189.6)
                                     << inclusive(130, 90, 430, 290);
        // The right side has to stay 25 from the left one: 120 - 100 is 20 and fails, 125 - 100 in
        // the next row passes.
        QTest::newRow("right edge to 20 right of left: refused")
            << 1.0 << QPointF(400, 200) << QPointF(120, 200) << start;
        QTest::newRow("right edge to 25 right of left")
            << 1.0 << QPointF(400, 200) << QPointF(125, 200) << inclusive(100, 100, 125, 300);
        QTest::newRow("bottom edge 24 below top: refused")
            << 1.0 << QPointF(250, 300) << QPointF(250, 124) << start;
        QTest::newRow("move left side to 4: refused")
            << 1.0 << QPointF(200, 200) << QPointF(104, 200) << start;
        // The shift is 105 - 200 = -95, which takes the left side from 100 to 5, the smallest
        // value allowed, and the right side from 400 to 305.
        QTest::newRow("move left side to 5")
            << 1.0 << QPointF(200, 200) << QPointF(105, 200) << inclusive(5, 100, 305, 300);
        QTest::newRow("right side beyond width - 5: refused")
            << 1.0 << QPointF(400, 200) << QPointF(996, 200) << start;
        QTest::newRow("right side at width - 5")
            << 1.0 << QPointF(400, 200) << QPointF(995, 200) << inclusive(100, 100, 995, 300);
        // This press takes the bottom-left handle, but x does not change, so it is the bottom that
        // refuses: 796 against 800 - 5 = 795.
        QTest::newRow("bottom beyond height - 5: refused")
            << 1.0 << QPointF(100, 300) << QPointF(100, 796) << start;
        // The top keeps more distance than the 5 of the left side, and the distance shrinks as the
        // zoom grows: 15 at zoom 1, 10 at zoom 2.
        QTest::newRow("top at 14 with zoom 1: refused")
            << 1.0 << QPointF(250, 100) << QPointF(250, 14) << start;
        QTest::newRow("top at 15 with zoom 1")
            << 1.0 << QPointF(250, 100) << QPointF(250, 15) << inclusive(100, 15, 400, 300);
        QTest::newRow("top at 9 with zoom 2: refused")
            << 2.0 << QPointF(250, 100) << QPointF(250, 9) << start;
        QTest::newRow("top at 10 with zoom 2")
            << 2.0 << QPointF(250, 100) << QPointF(250, 10) << inclusive(100, 10, 400, 300);
        QTest::newRow("corner drag") << 1.0 << QPointF(400, 300) << QPointF(500.7, 350.2)
                                     << inclusive(100, 100, 500, 350);
    }

    void drags()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(QRect, expected);
        setLiveZoomScale(zoom);
        ZtAuxRect aux(QStringLiteral("AE"), Qt::green, AUX_RECT_AE, nullptr);
        aux.rect = inclusive(100, 100, 400, 300);
        aux.hidden = false;
        QSignalSpy changed(&aux, &ZtAuxRect::sizeChanged);
        // move() needs both calls: press() picks the handle, and setPressPos() stores the point
        // from which the offset is measured.
        QVERIFY(aux.press(press));
        aux.setPressPos(press);
        aux.move(to);
        QCOMPARE(aux.rect, expected);
        QCOMPARE(aux.lastPos, to); // the drag goes on from here either way
        const bool accepted = expected != inclusive(100, 100, 400, 300);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(changed.first().at(0).toRect(), expected);
            QCOMPARE(changed.first().at(1).value<eAuxRectType>(), AUX_RECT_AE);
        }
    }

    void moveWithoutHandleDoesNothing()
    {
        ZtAuxRect aux(QStringLiteral("AE"), Qt::green, AUX_RECT_AE, nullptr);
        aux.rect = inclusive(100, 100, 400, 300);
        // Without a press() activeHandle is still -1, and move() then leaves even lastPos alone.
        aux.setPressPos(QPointF(1, 2));
        aux.move(QPointF(200, 200));
        QCOMPARE(aux.lastPos, QPointF(1, 2));
        QCOMPARE(aux.rect, inclusive(100, 100, 400, 300));
    }

    void releaseReportsLastAcceptedRectangle()
    {
        ZtAuxRect aux(QStringLiteral("BB"), Qt::red, AUX_RECT_BB, nullptr);
        aux.rect = inclusive(100, 100, 400, 300);
        aux.hidden = false;
        QSignalSpy finished(&aux, &ZtAuxRect::sizeChangedFini);
        aux.press(QPointF(200, 200));
        aux.setPressPos(QPointF(200, 200));
        aux.move(QPointF(210, 200)); // accepted
        // From x = 210 to 0 is -210, which would put the left side at -100. The rectangle stays at
        // 110 to 410, and release() reports that.
        aux.move(QPointF(0, 200));   // refused: left side below 5
        aux.release();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toRect(), inclusive(110, 100, 410, 300));
        QCOMPARE(finished.first().at(1).value<eAuxRectType>(), AUX_RECT_BB);
        QCOMPARE(aux.activeHandle, -1);
    }

    void painting_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("shown") << inclusive(20, 30, 80, 90) << false << true;
        QTest::newRow("hidden") << inclusive(20, 30, 80, 90) << true << false;
        // Columns 20 to 29 are 10 wide, which is too small to draw; 20 to 30 in the next row is
        // 11.
        QTest::newRow("10 wide") << inclusive(20, 30, 29, 90) << false << false;
        QTest::newRow("11 wide") << inclusive(20, 30, 30, 90) << false << true;
        QTest::newRow("upside down") << inclusive(20, 90, 80, 30) << false << false;
    }

    void painting()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, hidden);
        QFETCH(bool, drawn);
        ZtAuxRect aux(QString(), Qt::red, AUX_RECT_WB, nullptr);
        aux.rect = rect;
        aux.hidden = hidden;
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope destroys the painter, which ends the painting before the pixels are
            // read.
            QPainter painter(&image);
            aux.paint(&painter, QPoint(0, 0));
        }
        // The outline's left side runs down column 20 between the handles.
        QCOMPARE(image.pixel(20, 60) == qRgb(255, 0, 0), drawn);
        if (drawn) {
            // Handles of half-size 5 around the corner, drawn black off a live canvas.
            QCOMPARE(image.pixel(15, 25), qRgb(0, 0, 0));
        }
    }

    void liveHandlesContrastWithTheImage_data()
    {
        QTest::addColumn<QRgb>("imageColour");
        QTest::addColumn<QRgb>("handleColour");
        QTest::newRow("white image, black handles") << qRgb(255, 255, 255) << qRgb(0, 0, 0);
        QTest::newRow("black image, white handles") << qRgb(0, 0, 0) << qRgb(255, 255, 255);
        // The handles take the image's colour inverted: 255 - 100 = 155 in each channel.
        QTest::newRow("mid grey") << qRgb(100, 100, 100) << qRgb(155, 155, 155);
    }

    void liveHandlesContrastWithTheImage()
    {
        QFETCH(QRgb, imageColour);
        QFETCH(QRgb, handleColour);
        ZtVideoView view(nullptr);
        ZtPresentWidget* canvas = view.presentWidget();
        QImage image(120, 120, QImage::Format_RGB888);
        image.fill(imageColour);
        canvas->setImage(image);
        // This rectangle belongs to a canvas, so its handles follow the image set there, not the
        // surface it is painted on. The ones built with a null parent draw them black.
        ZtAuxRect* aux = canvas->auxRect(AUX_RECT_WB);
        aux->rect = inclusive(20, 30, 80, 90);
        aux->hidden = false;
        QImage out(120, 120, QImage::Format_RGB32);
        // Blue is neither an image colour nor a handle colour in the rows, so background left
        // unpainted cannot pass for a handle.
        out.fill(Qt::blue);
        {
            QPainter painter(&out);
            aux->paint(&painter, QPoint(0, 0));
        }
        QCOMPARE(out.pixel(15, 25), handleColour);    // top-left handle's corner
        // The handle around (80, 90) has its top side at 90 - 5 = 85, and x = 77 lies within its
        // 75 to 85.
        QCOMPARE(out.pixel(77, 85), handleColour);    // top side of the bottom-right handle
        QCOMPARE(out.pixel(20, 60), qRgb(255, 0, 0)); // the outline between the handles
    }

    void labelIsDrawnInTheRectangleColour()
    {
        ZtAuxRect aux(QStringLiteral("WB"), Qt::red, AUX_RECT_WB, nullptr);
        aux.rect = inclusive(20, 60, 100, 110);
        aux.hidden = false;
        QImage out(120, 120, QImage::Format_RGB32);
        out.fill(Qt::white);
        {
            QPainter painter(&out);
            aux.paint(&painter, QPoint(0, 0));
        }
        // Above the rectangle, where the label's base line starts 10 pixels higher.
        int red = 0, other = 0;
        // The scan ends at y = 49, above the top handles, which start at 60 - 5 = 55, so what is
        // not white here comes from the label.
        for (int y = 25; y < 50; ++y)
            for (int x = 25; x < 100; ++x) {
                const QRgb p = out.pixel(x, y);
                if (p == qRgb(255, 255, 255))
                    continue;
                // Red on white keeps full red at every edge pixel; any other colour does not.
                (qRed(p) == 255 ? red : other) += 1;
            }
        // Without this count a label that was not drawn would pass, as it has no pixels of another
        // colour either.
        QVERIFY(red > 20);
        QCOMPARE(other, 0);
    }
};

// QTEST_MAIN creates the application object, which has to exist before the view and its canvas are
// built.
QTEST_MAIN(TestZtAuxRect)
#include "tst_ztauxrect.moc"
