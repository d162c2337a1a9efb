// The image canvas: mapping widget points to image pixels, frames and images (sizes,
// formats, the pixels that arrive), the measurement manager's messages, the mouse between
// region rectangles and the manager, and painting.
#include "diskfaults.h"
#include "livecanvasstate.h"
#include "shapedrawstate.h"
#include "viewtestsupport.h"
#include "ztauxrect.h"
#include "ztimageview.h"
#include "ztpresentwidget.h"
#include "ztvideoview.h"

#include "ztimageannotator.h"

#include <QAction>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A frame of 24-bit pixels in rows padded to 4 bytes, every byte numbered.
std::vector<uchar> makeFrame(int w, int h, int seed)
{
    // Rounds the row up to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // stride of (15 + 3) / 4 * 4 = 16. framePixel repeats the formula, so the two must change
    // together.
    const int stride = (3 * w + 3) / 4 * 4;
    // Filler bytes keep 0xEE, so a reader that takes rows as tightly packed picks them up as
    // colour and drifts further with each row.
    std::vector<uchar> frame(size_t(stride) * size_t(h), 0xEE);
    // Values wrap at 256. The factors 7 and 13 make neighbouring bytes and neighbouring rows
    // differ, so a swapped channel or a shifted row shows up as a wrong colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            frame[size_t(y * stride + x)] = uchar(x * 7 + y * 13 + seed);
    return frame;
}

// Reads the three bytes in the order red, green, blue, the layout of Format_RGB888. The width must
// be the one given to makeFrame, since the stride is worked out from it again.
QRgb framePixel(const std::vector<uchar>& frame, int w, int x, int y)
{
    const int stride = (3 * w + 3) / 4 * 4;
    const uchar* p = frame.data() + y * stride + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

// Paints the widget into an image without showing it on a screen. The image is filled first
// because a new QImage holds undefined pixels.
QImage rendered(QWidget* widget)
{
    QImage out(widget->size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    widget->render(&out);
    return out;
}

} // namespace

// A still view of a 300 x 200 light image with a blue line, a rectangle and an ellipse,
// one undoable move made after them.
struct SaveScene {
    // The order of these members matters: C++ builds them from top to bottom, so the fixture
    // exists before the view and is destroyed after it, and canvas and manager are taken from a
    // view that is already built.
    ViewFixture fixture;
    ZtImageView view{true, nullptr};
    ZtPresentWidget* canvas = view.presentWidget();
    ZtMeasureManager* manager = canvas->measureManager();

    explicit SaveScene(QImage::Format format = QImage::Format_RGB888)
    {
        QImage image(300, 200, format);
        image.fill(qRgb(230, 230, 230));
        view.setImage(image);
        // The zero height of the first rectangle makes a level line from x 20 to 220 on row 40.
        // The other two shapes end at row 140, above the corner that darkGreenPixels scans.
        addShapes(manager, {QRectF(20, 40, 200, 0), QRectF(30, 80, 100, 60), QRectF(150, 90, 80, 50)});
        manager->selectRange(0, 0);
        // Moves the first shape only, down by 10: its first point goes from (20, 40) to (20, 50),
        // so the 4 is not a horizontal offset. The move also gives the undo stack the entry that
        // the save tests expect to be dropped or kept.
        manager->moveSelectedShapes(4, 10); // the line now runs along row 50
        manager->clearSelection();
        // The layer save writes this resolution into the annotation, and
        // layerSaveStoresTheAnnotation reads the same number back.
        fixture.host.resolution = 1.5e6;
    }
    // Blue where the line runs, in an image the size of the scene's.
    static bool lineIn(const QImage& image)
    {
        // The point (100, 50) lies on the moved line. The bare background of 230, 230, 230 passes
        // the blue test but fails the red one, so it does not count as a line.
        const QRgb p = image.pixel(100, 50);
        return qBlue(p) > 150 && qRed(p) < 150;
    }
    // Counts watermark pixels in the lower right corner, 100 x 50 pixels. The background fails
    // because its green is 230, not below 160. The image must be at least 300 x 200, as the bounds
    // are fixed.
    static int darkGreenPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 150; y < 200; ++y)
            for (int x = 200; x < 300; ++x) {
                const QRgb p = image.pixel(x, y);
                n += qGreen(p) < 160 && qGreen(p) > qRed(p) + 40 ? 1 : 0;
            }
        return n;
    }
};

// Slots ending in _data supply the rows for the slot of the same name. The tests build a fresh
// ViewFixture before their view, because image sizes are kept in globals such as shapeImageSize
// and liveImageSize, which would otherwise carry over from one view to the next.
class TestZtWidget : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run and is deleted with the test object, so tests that save here
    // need file names of their own.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // Qt Test runs this slot before the others. QSignalSpy can record arguments of these enum
    // types only when they are registered, and the spies below read them back with value().
    void initTestCase()
    {
        qRegisterMetaType<eAuxRectType>("eAuxRectType");
        qRegisterMetaType<eMMsg>("eMMsg");
    }

    // The expected points follow (widget point - canvas centre) / zoom + image centre + pan, where
    // a centre is (size - 1) / 2 in whole numbers: 400 for a canvas 801 wide, 959 for an image
    // 1920 wide.
    void mapping_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("pan");
        QTest::addColumn<QPointF>("widget");
        QTest::addColumn<QPoint>("expected");
        const QSize hd(1920, 1080);
        QTest::newRow("801 wide at 2, centre 959: x 400")
            << QSize(801, 601) << hd << 2.0 << QPoint() << QPointF(400, 300) << QPoint(959, 539);
        // Two widget pixels right of the centre are one image pixel at zoom 2: (402 - 400) / 2 +
        // 959 = 960.
        QTest::newRow("801 wide at 2, centre 959: x 402")
            << QSize(801, 601) << hd << 2.0 << QPoint() << QPointF(402, 300) << QPoint(960, 539);
        QTest::newRow("1:1, centred")
            << QSize(1000, 800) << QSize(1000, 800) << 1.0 << QPoint() << QPointF(10, 20) << QPoint(10, 20);
        // The centres are 250 and 499, so x is (0 - 250) / 0.5 + 499 = -1. The row keeps this
        // unclamped result, and mapping() raises it to 0 before comparing.
        QTest::newRow("half size") << QSize(501, 401) << QSize(1000, 800) << 0.5 << QPoint() << QPointF(0, 0)
                                   << QPoint(-1, -1);
        // Pan is added in image pixels: the canvas centre (500, 400) shows 999 + 300 = 1299 across
        // and 499 - 50 = 449 down.
        QTest::newRow("pan moves the image") << QSize(1001, 801) << QSize(2000, 1000) << 1.0
                                             << QPoint(300, -50) << QPointF(500, 400) << QPoint(1299, 449);
        // x would be 5 - 499 + 99 = -395 and becomes 0, while y stays inside the image: 390 - 399
        // + 49 = 40. The two axes are clamped separately.
        QTest::newRow("grey border left maps to 0")
            << QSize(1000, 800) << QSize(200, 100) << 1.0 << QPoint() << QPointF(5, 390) << QPoint(0, 40);
        // The upper limit is the width itself, 200, not the last column, 199. Code that uses a
        // mapped point as a pixel index has to allow for this one extra position.
        QTest::newRow("right of the image maps to the width")
            << QSize(1000, 800) << QSize(200, 100) << 1.0 << QPoint() << QPointF(990, 410) << QPoint(200, 60);
        QTest::newRow("below and right clamp to the size")
            << QSize(1000, 800) << QSize(200, 100) << 1.0 << QPoint() << QPointF(999, 799)
            << QPoint(200, 100);
        // (50.6 - 49) / 3 + 49 is about 49.53 and rounds up to 50, where cutting off the fraction
        // would give 49. For y, 49.4 gives about 49.13 and stays 49.
        QTest::newRow("fraction rounds")
            << QSize(100, 100) << QSize(100, 100) << 3.0 << QPoint() << QPointF(50.6, 49.4) << QPoint(50, 49);
        // A small zoom magnifies distances: x is (300 - 199) / 0.1 + 1919 + 100 = 3029, and y is
        // (200 - 149) / 0.1 + 1079 = 1589.
        QTest::newRow("at 10 %") << QSize(400, 300) << QSize(3840, 2160) << 0.1 << QPoint(100, 0)
                                 << QPointF(300, 200) << QPoint(3029, 1589);
    }

    void mapping()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, image);
        QFETCH(double, zoom);
        QFETCH(QPoint, pan);
        QFETCH(QPointF, widget);
        QFETCH(QPoint, expected);
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->resize(canvas);
        // Has to come before the pan is set, because allocFrame puts the pan back to zero. It also
        // gives the canvas an image size without needing a picture.
        c->allocFrame(image.width(), image.height());
        c->setScale(zoom);
        c->setPanX(pan.x());
        c->setPanY(pan.y());
        QCOMPARE(shapeImageSize, QSizeF(image));
        QPoint mapped = c->mapToImage(widget);
        // A negative value is clamped to 0.
        if (expected.x() < 0)
            expected.setX(0);
        if (expected.y() < 0)
            expected.setY(0);
        QCOMPARE(mapped, expected);
    }

    void allocFrameSetsGeometry()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        // Before the first allocation the size is (-1, -1), not (0, 0).
        QCOMPARE(c->imageSize(), QSize(-1, -1));
        // A pan other than zero, so that the check further down shows allocFrame resetting it.
        c->setPanX(40);
        c->allocFrame(641, 480);
        QCOMPARE(c->imageSize(), QSize(641, 480));
        QCOMPARE(c->panOffset(), QPoint(0, 0));
        // Whole-number halves of the last column and row: 640 / 2 = 320 and 479 / 2 = 239.
        QCOMPARE(c->centerPoint(), QPointF(320, 239));
        QCOMPARE(liveImageSize, QSize(641, 480));
        QCOMPARE(c->image().format(), QImage::Format_RGB888);
        // The last pixel shows that the new buffer is filled with the canvas grey to its very end,
        // before a frame has arrived.
        QCOMPARE(c->image().pixel(640, 479), qRgb(171, 171, 171));
        // A still canvas leaves the live size alone.
        ZtImageView still(false, nullptr);
        // Both kinds of canvas write shapeImageSize, so the last one to allocate decides it. Only
        // the live canvas writes liveImageSize.
        still.presentWidget()->allocFrame(10, 10);
        QCOMPARE(liveImageSize, QSize(641, 480));
        QCOMPARE(shapeImageSize, QSizeF(10, 10));
    }

    void frames_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Widths whose rows need 0 to 3 filler bytes, narrower and wider than one group
        // of 16 pixels.
        QTest::newRow("1 x 1") << 1 << 1;
        // 15 bytes of pixels and 1 of filler: the whole row is shorter than one group of 16
        // pixels.
        QTest::newRow("5 x 3") << 5 << 3;
        // 48 bytes are already a multiple of 4, so this row has no filler, and it fills exactly
        // one group.
        QTest::newRow("16 x 2") << 16 << 2;
        QTest::newRow("37 x 5") << 37 << 5;
        // 642 is 40 groups of 16 and 2 pixels left over, with 1926 bytes padded to 1928.
        QTest::newRow("642 x 7") << 642 << 7;
    }

    void frames()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->allocFrame(width, height);
        // The second frame goes into the same allocation. Its bytes all differ from the first
        // one's by 99 modulo 256, so a pixel left over from the first frame is noticed.
        for (int seed : {0, 99}) {
            const std::vector<uchar> frame = makeFrame(width, height, seed);
            c->setFrame(frame.data(), width, height);
            const QImage shown = c->image();
            QCOMPARE(shown.format(), QImage::Format_RGB888);
            QCOMPARE(shown.size(), QSize(width, height));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    QCOMPARE(shown.pixel(x, y), framePixel(frame, width, x, y));
                    // pixel() is a second way to the same data, so it is checked next to the image
                    // copy and must apply the same stride and channel order.
                    QCOMPARE(c->pixel(x, y), framePixel(frame, width, x, y));
                }
            }
        }
    }

    void frameOfWrongSizeIsIgnored()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->allocFrame(192, 108);
        // Smaller than the allocated 192 x 108, so reading it at the allocated size would run past
        // the end of the vector.
        const std::vector<uchar> small = makeFrame(128, 96, 1);
        c->setFrame(small.data(), 128, 96);
        // Here the size is right and only the data is null, so the size check alone cannot turn it
        // away.
        c->setFrame(nullptr, 192, 108);
        QCOMPARE(c->imageSize(), QSize(192, 108));
        // The grey from allocFrame in the first and last pixel shows that neither call wrote into
        // the buffer or replaced it.
        QCOMPARE(c->image().pixel(0, 0), qRgb(171, 171, 171));
        QCOMPARE(c->image().pixel(191, 107), qRgb(171, 171, 171));
    }

    void imageKeepsItsFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit") << int(QImage::Format_RGB32);
        QTest::newRow("32-bit with alpha") << int(QImage::Format_ARGB32);
        QTest::newRow("24-bit") << int(QImage::Format_RGB888);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8);
        QTest::newRow("indexed") << int(QImage::Format_Indexed8);
    }

    void imageKeepsItsFormat()
    {
        QFETCH(int, format);
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        QImage source(40, 30, QImage::Format_RGB32);
        source.fill(qRgb(10, 120, 200));
        // One odd pixel at unequal coordinates, so that swapped axes or a shifted row do not go
        // unnoticed. It is set before the conversion because setPixel on an indexed image takes a
        // colour table index, not a colour.
        source.setPixel(3, 4, qRgb(250, 0, 0));
        source = source.convertToFormat(QImage::Format(format));
        c->setImage(source);
        QCOMPARE(c->image().format(), QImage::Format(format));
        QCOMPARE(c->image(), source);
        QCOMPARE(c->imageSize(), QSize(40, 30));
        // Compared with the converted source, not with the red set above, since a conversion such
        // as the one to grey changes the colour.
        QCOMPARE(c->pixel(3, 4), source.pixel(3, 4));
        // Column 40 is one past the last. pixel() answers black there, so black alone does not
        // tell a caller that the point was inside.
        QCOMPARE(c->pixel(40, 0), qRgb(0, 0, 0)); // outside
        // The copy is deep: changing the source later changes nothing shown.
        source.fill(Qt::black);
        QVERIFY(c->image().pixel(0, 0) != qRgb(0, 0, 0) || format == int(QImage::Format_Grayscale8));
    }

    void frameAfterImageOfOtherFormat()
    {
        // A still of the allocated size but another format, then a frame: the frame's
        // 24-bit rows must not be read as rows of the other format.
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->allocFrame(21, 9);
        // Its rows take 21 * 4 = 84 bytes, while those of the frame take 64.
        QImage still(21, 9, QImage::Format_ARGB32);
        still.fill(Qt::white);
        c->setImage(still);
        const std::vector<uchar> frame = makeFrame(21, 9, 5);
        c->setFrame(frame.data(), 21, 9);
        QCOMPARE(c->image().format(), QImage::Format_RGB888);
        // The last pixel of the last row is where a wrong stride has added up to its largest
        // error.
        QCOMPARE(c->image().pixel(20, 8), framePixel(frame, 21, 20, 8));
    }

    void managerMessages()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        QSignalSpy relayed(&view, &ZtView::customMeasureMsg);
        // A message number of 0 is dropped, as the count of relayed messages further down
        // confirms.
        c->onRecvMeasureMsg(eMMsg(0), 5, 0);
        // With a first argument of 2, the second is a Qt::CursorShape. With 1, it picks from the
        // canvas's own numbering, where 3 is the arrow and 4 a bitmap cursor.
        c->onRecvMeasureMsg(MMSG_CURSOR, 2, int(Qt::CrossCursor));
        QCOMPARE(c->cursor().shape(), Qt::CrossCursor);
        c->onRecvMeasureMsg(MMSG_CURSOR, 1, 3);
        QCOMPARE(c->cursor().shape(), Qt::ArrowCursor);
        c->onRecvMeasureMsg(MMSG_CURSOR, 1, 4);
        QCOMPARE(c->cursor().shape(), Qt::BitmapCursor);
        c->onRecvMeasureMsg(MMSG_CURSOR, 2, 9999); // no such cursor: ignored
        // Cursor messages end at the canvas. The view passes on only the three that follow, among
        // them the plain update.
        QCOMPARE(relayed.count(), 0);
        c->onRecvMeasureMsg(MMSG_UPDATE, 0, 0);
        c->onRecvMeasureMsg(MMSG_ROW_INSERTED, 3, 7);
        c->onRecvMeasureMsg(MMSG_CURRENT_CHANGED, 2, 0);
        QCOMPARE(relayed.count(), 3);
        // Index 1 is the second relayed message. Its type and first argument have to arrive
        // unchanged, since listeners use them to find the row.
        QCOMPARE(relayed.at(1).at(0).value<eMMsg>(), MMSG_ROW_INSERTED);
        QCOMPARE(relayed.at(1).at(1).toInt(), 3);
    }

    void undoActionsOnCanvas()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        QStringList shortcuts;
        // The list follows the order in which the actions were added, so undo has to be added
        // before redo.
        for (QAction* action : view.presentWidget()->actions())
            shortcuts << action->shortcut().toString();
        QCOMPARE(shortcuts, QStringList({QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+Z")}));
    }

    void pressOnHoveredRectangleDragsIt()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->resize(1000, 800); // 1:1, widget point = image point
        c->allocFrame(1000, 800);
        // QRect built from two points includes both, so the right edge is column 400, the one that
        // the hover below touches.
        view.setAuxRect(AUX_RECT_WB, QRect(QPoint(100, 100), QPoint(400, 300)));
        view.setAuxRectHidden(AUX_RECT_WB, false);
        ZtMeasureManager* manager = c->measureManager();
        // With a drawing tool active, a press that reached the manager would start a new shape.
        // The empty shape list at the end shows that it did not.
        manager->setActType(2); // rectangle tool
        QSignalSpy changed(&view, &ZtVideoView::auxRectChanged);
        QSignalSpy finished(&view, &ZtVideoView::auxRectChangedFini);

        sendMouse(c, QEvent::MouseMove, QPointF(250, 200));
        QCOMPARE(c->cursor().shape(), Qt::SizeAllCursor);
        sendMouse(c, QEvent::MouseMove, QPointF(400, 200));
        QCOMPARE(c->cursor().shape(), Qt::SizeHorCursor);
        // The pointer goes back inside before the press. The last hover was on the right edge,
        // where a drag is meant to change the width and not to move the rectangle.
        sendMouse(c, QEvent::MouseMove, QPointF(250, 200));
        sendMouse(c, QEvent::MouseButtonPress, QPointF(250, 200));
        QCOMPARE(manager->tool(), 1); // back to select
        // A drag of (30, 10) from the press point takes the corners from (100, 100) and (400, 300)
        // to (130, 110) and (430, 310).
        sendMouse(c, QEvent::MouseMove, QPointF(280, 210), Qt::LeftButton, Qt::LeftButton);
        // This would put the left side at 100 - 250 = -150, outside the image. The step is dropped
        // as a whole, not cut back to the border, so the rectangle keeps its last good place and
        // no signal is sent.
        sendMouse(c, QEvent::MouseMove, QPointF(0, 210), Qt::LeftButton, Qt::LeftButton); // refused
        sendMouse(c, QEvent::MouseButtonRelease, QPointF(0, 210));
        QCOMPARE(changed.count(), 1);
        const QRect moved(QPoint(130, 110), QPoint(430, 310));
        QCOMPARE(changed.first().at(0).toRect(), moved);
        QCOMPARE(changed.first().at(1).value<eAuxRectType>(), AUX_RECT_WB);
        // The finishing signal comes once, on release, and carries the last accepted rectangle
        // even though the pointer was released elsewhere.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toRect(), moved);
        QCOMPARE(manager->shapes().size(), 0);
        QCOMPARE(c->auxRect(AUX_RECT_WB)->rect, moved);
    }

    void pressAwayFromRectanglesGoesToManager()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->resize(1000, 800);
        c->allocFrame(1000, 800);
        view.setAuxRect(AUX_RECT_AE, QRect(QPoint(100, 100), QPoint(400, 300)));
        view.setAuxRectHidden(AUX_RECT_AE, false);
        ZtMeasureManager* manager = c->measureManager();
        manager->setActType(2);
        QSignalSpy changed(&view, &ZtVideoView::auxRectChanged);
        sendMouse(c, QEvent::MouseMove, QPointF(600, 500));
        QCOMPARE(c->cursor().shape(), Qt::CrossCursor); // the manager's, for its drawing tool
        sendMouse(c, QEvent::MouseButtonPress, QPointF(600, 500));
        sendMouse(c, QEvent::MouseMove, QPointF(700, 650), Qt::LeftButton, Qt::LeftButton);
        sendMouse(c, QEvent::MouseButtonRelease, QPointF(700, 650));
        QCOMPARE(manager->shapes().size(), 1);
        QCOMPARE(changed.count(), 0);
        // A hidden rectangle is not hit: the press goes to the manager.
        view.setAuxRectHidden(AUX_RECT_AE, true);
        // The tool is chosen again so that the second drag draws, whichever tool the first one
        // left active.
        manager->setActType(2);
        // This point is well inside the rectangle's area, so only its hidden state can send the
        // press to the manager.
        sendMouse(c, QEvent::MouseMove, QPointF(250, 200));
        sendMouse(c, QEvent::MouseButtonPress, QPointF(250, 200));
        sendMouse(c, QEvent::MouseMove, QPointF(350, 280), Qt::LeftButton, Qt::LeftButton);
        sendMouse(c, QEvent::MouseButtonRelease, QPointF(350, 280));
        QCOMPARE(manager->shapes().size(), 2);
        QCOMPARE(changed.count(), 0);
    }

    void stillCanvasHasNoRectangles()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        QVERIFY(!c->isLive());
        // On a still canvas the lookup gives null, so code shared by both kinds of canvas must
        // check the pointer before using it.
        QVERIFY(!c->auxRect(AUX_RECT_WB));
        QVERIFY(!c->auxRectAt(QPoint(10, 10)));
    }

    void paintsImageRectanglesShapesAndWatermark()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->setFixedSize(401, 301); // kept when the view lays out its rows
        c->allocFrame(200, 100);
        // A row of 200 pixels takes 600 bytes, already a multiple of 4, so this frame needs no
        // filler.
        std::vector<uchar> frame((200 * 3) * 100);
        for (size_t i = 0; i < frame.size(); i += 3) {
            frame[i] = 250;
            frame[i + 1] = 250;
            frame[i + 2] = 250;
        }
        c->setFrame(frame.data(), 200, 100);
        view.setAuxRect(AUX_RECT_AE, QRect(QPoint(40, 30), QPoint(150, 80)));
        view.setAuxRectHidden(AUX_RECT_AE, false);
        addShapes(c->measureManager(), {QRectF(20, 20, 60, 0)});
        view.setScale(1.0);
        QImage out = rendered(c);
        // The image's top-left pixel sits 99 left and 49 above the canvas centre (200, 150).
        QCOMPARE(out.pixel(101, 101), qRgb(250, 250, 250));
        // One pixel up and left of the image is canvas grey. Together with the next two checks
        // this fixes the image's place to the pixel, with no seam or overlap at its edges.
        QCOMPARE(out.pixel(100, 100), qRgb(171, 171, 171));
        QCOMPARE(out.pixel(101 + 199, 101 + 99), qRgb(250, 250, 250));
        QCOMPARE(out.pixel(101 + 200, 101 + 50), qRgb(171, 171, 171));
        // The exposure rectangle's outline, green, along its left side.
        QCOMPARE(out.pixel(101 + 40, 101 + 55), qRgb(0, 255, 0));
        // The line shape is drawn (blue) across row 20.
        const QRgb onLine = out.pixel(101 + 50, 101 + 20);
        QVERIFY2(qBlue(onLine) > qRed(onLine) + 60, "shape not drawn");
        // No green text yet in the lower right; then the watermark.
        auto greenPixels = [](const QImage& img, const QRect& area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += qGreen(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 100 ? 1 : 0;
            return n;
        };
        const QRect lowerRight(QPoint(101 + 100, 101 + 55), QPoint(101 + 199, 101 + 99));
        // The rectangle's right side at column 150 and its bottom at row 80 cross the area being
        // counted, so its green outline would pass for watermark text.
        view.setAuxRectHidden(AUX_RECT_AE, true);
        out = rendered(c);
        QCOMPARE(greenPixels(out, lowerRight), 0);
        view.setWatermark(QStringLiteral("WM"));
        out = rendered(c);
        QVERIFY(greenPixels(out, lowerRight) > 5);
    }

    void everyPixelIsPainted_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("pan");
        QTest::addColumn<int>("format");
        QTest::newRow("33 %, image larger than the canvas") << 0.33 << QPoint() << int(QImage::Format_RGB888);
        QTest::newRow("67 %, panned to an edge") << 0.67 << QPoint(300, -200) << int(QImage::Format_RGB888);
        // The image covers only 150 x 105 of the 397 x 301 canvas, so most of the surface has to
        // come from the grey background.
        QTest::newRow("15 %, image inside the canvas") << 0.15 << QPoint() << int(QImage::Format_RGB888);
        QTest::newRow("150 %") << 1.5 << QPoint(11, 7) << int(QImage::Format_RGB888);
        QTest::newRow("image with alpha") << 0.33 << QPoint() << int(QImage::Format_ARGB32);
    }

    void everyPixelIsPainted()
    {
        // The surface starts magenta; the canvas paints all of it, grey or image.
        QFETCH(double, zoom);
        QFETCH(QPoint, pan);
        QFETCH(int, format);
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->setFixedSize(397, 301);
        QImage image(1000, 700, QImage::Format(format));
        image.fill(format == int(QImage::Format_ARGB32) ? qRgba(20, 200, 20, 100) : qRgb(20, 200, 20));
        view.setImage(image);
        view.setScale(zoom);
        view.setPanX(pan.x());
        view.setPanY(pan.y());
        // Does not use rendered(), which starts from black: magenta is a colour that neither the
        // grey nor the green image can give, so what is left of it marks unpainted pixels.
        QImage out(c->size(), QImage::Format_RGB32);
        out.fill(qRgb(255, 0, 255));
        c->render(&out);
        int magenta = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                magenta += out.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
        QCOMPARE(magenta, 0);
        if (format == int(QImage::Format_ARGB32)) {
            // Half-transparent green over the canvas grey, not over what was there.
            const QRgb centre = out.pixel(198, 150);
            // At alpha 100 of 255 over grey 171, red and blue come to about 112 and green to about
            // 182. Over the magenta start, red would be about 163 and green about 78, so the green
            // limit tells the two apart.
            QVERIFY2(qAbs(qRed(centre) - qBlue(centre)) < 3 && qRed(centre) < 171 && qGreen(centre) > 171,
                     qPrintable(QString::number(centre, 16)));
        }
    }

    void watermarkLooksTheSameAtEveryZoom()
    {
        // An image ten times larger at 10 % shows the watermark as the small one at 100 %:
        // the same place near the bottom-right corner and about the same size.
        auto markBox = [](int imageWidth, int imageHeight, double zoom) {
            // Belongs to the lambda, so the first view and its fixture are gone before the second
            // call builds its own.
            ViewFixture fixture;
            ZtImageView view(false, nullptr);
            ZtPresentWidget* c = view.presentWidget();
            c->setFixedSize(401, 301);
            QImage image(imageWidth, imageHeight, QImage::Format_RGB888);
            image.fill(Qt::black);
            view.setImage(image);
            view.setScale(zoom);
            view.setWatermark(QStringLiteral("Mark 12"));
            const QImage out = rendered(c);
            // Starts as a null rectangle. Uniting it with the first pixel gives just that pixel,
            // and it stays empty if no watermark pixel is found, which is checked before the
            // positions are compared.
            QRect box;
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (qGreen(out.pixel(x, y)) > 128 && qRed(out.pixel(x, y)) < 64)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect full = markBox(400, 300, 1.0);
        // Both images end at the same place on the canvas: 400 - 199 = 201 pixels right of the
        // centre at 100 %, and (4000 - 1999) * 0.1, about 200, at 10 %. The marks can therefore be
        // compared in canvas pixels.
        const QRect tenth = markBox(4000, 3000, 0.1);
        QVERIFY(!full.isEmpty());
        QVERIFY(full.right() > 340 && full.right() < 385); // about 20 pixels inside the image
        // A few pixels of leeway, as the text is drawn at another size and scaled, which moves the
        // edges of its letters slightly.
        QVERIFY2(qAbs(full.right() - tenth.right()) <= 3 && qAbs(full.bottom() - tenth.bottom()) <= 3,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(full.right())
                                .arg(full.bottom())
                                .arg(tenth.right())
                                .arg(tenth.bottom())));
        QVERIFY(qAbs(full.width() - tenth.width()) <= 4 && qAbs(full.height() - tenth.height()) <= 4);
    }

    void zoomedImageShowsBlocks()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        ZtPresentWidget* c = view.presentWidget();
        c->setFixedSize(41, 41);
        QImage image(2, 2, QImage::Format_RGB888);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(0, 1, qRgb(0, 0, 255));
        image.setPixel(1, 1, qRgb(255, 255, 255));
        view.setImage(image);
        view.setScale(10.0);
        const QImage out = rendered(c);
        // Centre (20, 20) shows image point (0, 0); each pixel is a 10 x 10 block, unsmoothed.
        QCOMPARE(out.pixel(20, 20), qRgb(255, 0, 0));
        // Columns 29 and 30 lie on either side of a block border. Smooth scaling would mix their
        // colours, so exact values on both sides prove that there is none.
        QCOMPARE(out.pixel(29, 29), qRgb(255, 0, 0));
        QCOMPARE(out.pixel(30, 20), qRgb(0, 255, 0));
        QCOMPARE(out.pixel(20, 30), qRgb(0, 0, 255));
        QCOMPARE(out.pixel(39, 39), qRgb(255, 255, 255));
    }

    void layerSaveStoresTheAnnotation()
    {
        SaveScene scene;
        scene.canvas->setWatermark(QStringLiteral("Mark"));
        QVERIFY(scene.manager->undoStack()->canUndo());
        const QString file = path(QStringLiteral("layer.png"));
        // The second argument chooses how shapes are stored: true keeps them apart from the pixels
        // as an annotation, false draws them into the image.
        QVERIFY(scene.canvas->saveImage(file, true));
        QVERIFY(!scene.canvas->annotationFailed());
        // On screen: the shapes stay, the history goes, the watermark is now in the image.
        QCOMPARE(scene.manager->shapes().size(), 3);
        // The history has to go because the saved image, with its watermark, is the new starting
        // point on screen.
        QVERIFY(!scene.manager->undoStack()->canUndo());
        QVERIFY(SaveScene::darkGreenPixels(scene.canvas->image()) > 5);
        QVERIFY(!SaveScene::lineIn(scene.canvas->image()));
        // In the file: plain pixels with the watermark, the shapes in the annotation.
        const QImage written(file);
        QVERIFY(!SaveScene::lineIn(written));
        QVERIFY(SaveScene::darkGreenPixels(written) > 5);
        // Starts at a value other than the expected one, so the number compared below must have
        // come from the file.
        double resolution = 0.0;
        const QList<ZtShape*> read = ZtImageAnnotator::instance().readImageAnnotation(file, resolution);
        QCOMPARE(read.size(), 3);
        QCOMPARE(resolution, 1.5e6);
        QCOMPARE(read.at(0)->pointAt(0), QPointF(20, 50));
        // The reader hands over ownership of the shapes, so the caller deletes them.
        qDeleteAll(read);
    }

    void burnSaveDrawsShapesIn()
    {
        SaveScene scene;
        const QString file = path(QStringLiteral("burnt.png"));
        QVERIFY(scene.canvas->saveImage(file, false));
        // Once drawn into the pixels the shapes leave the manager. If they stayed, they would be
        // shown twice and drawn in again by the next save.
        QCOMPARE(scene.manager->shapes().size(), 0);
        QVERIFY(!scene.manager->undoStack()->canUndo());
        QVERIFY(SaveScene::lineIn(scene.canvas->image()));
        const QImage written(file);
        QVERIFY(SaveScene::lineIn(written));
        double resolution = -1.0;
        // A file without an annotation gives an empty list, not an error, so loading code can
        // treat both kinds of file alike.
        QCOMPARE(ZtImageAnnotator::instance().readImageAnnotation(file, resolution).size(), 0);
    }

    void failedWriteKeepsEverything_data()
    {
        QTest::addColumn<bool>("withLayer");
        QTest::newRow("layer") << true;
        QTest::newRow("burn") << false;
    }

    void failedWriteKeepsEverything()
    {
        QFETCH(bool, withLayer);
        SaveScene scene;
        scene.canvas->setWatermark(QStringLiteral("Mark"));
        // Taken after the watermark is set, so the comparison below also shows that setting it
        // does not change the pixels by itself.
        const QImage before = scene.canvas->image();
        QVERIFY(!scene.canvas->saveImage(path(QStringLiteral("no-such-folder/x.png")), withLayer));
        QCOMPARE(scene.manager->shapes().size(), 3);
        QVERIFY(scene.manager->undoStack()->canUndo());
        QCOMPARE(scene.canvas->image(), before); // neither watermark nor shapes drawn in
        QVERIFY(scene.view.isModified());
    }

    void fullDiskKeepsTheFileAndTheView_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("withLayer");
        for (const char* suffix : {"png", "jpg", "tif", "fits"}) {
            QTest::addRow("%s, layer", suffix) << QString::fromLatin1(suffix) << true;
            QTest::addRow("%s, burn", suffix) << QString::fromLatin1(suffix) << false;
        }
    }

    // Saving over an opened file on a disk that fills at any byte: the old file keeps
    // every byte, nothing is left beside it, and the view keeps its image, shapes, history
    // and modified flag.
    void fullDiskKeepsTheFileAndTheView()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, withLayer);
        // A first save with nothing in its way tells how many bytes the file needs. It has a
        // folder of its own, so that the one checked later holds only the opened file.
        QTemporaryDir probeDir;
        const QString probe = probeDir.filePath(QStringLiteral("probe.") + suffix);
        {
            SaveScene scene;
            scene.canvas->setWatermark(QStringLiteral("Mark"));
            QVERIFY(scene.canvas->saveImage(probe, withLayer));
        }
        const qint64 size = QFileInfo(probe).size();

        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("opened.") + suffix);
        {
            // What the user opened: another picture under that name.
            SaveScene old;
            // Another size and colour than the scene, so the old file's bytes cannot be mistaken
            // for the result of a new save.
            QImage image(120, 80, QImage::Format_RGB888);
            image.fill(Qt::darkRed);
            old.view.setImage(image);
            QVERIFY(old.canvas->saveImage(file, withLayer));
        }
        const QByteArray original = TestSupport::fileBytes(file);
        SaveScene scene;
        scene.canvas->setWatermark(QStringLiteral("Mark"));
        scene.view.setFilePath(file);
        const QImage before = scene.canvas->image();
        // Tries about 25 limits spread over the file, for example 0, 40, 80 up to 960 for 1000
        // bytes. The limit stays below the full size, so each of these saves has to fail, and the
        // minimum step of 1 keeps a tiny file from looping forever.
        for (qint64 limit = 0; limit < size; limit += qMax<qint64>(1, size / 25)) {
            bool saved;
            {
                // Limited to this block, so that the disk works normally again before the checks
                // read the file and the folder.
                TestSupport::DiskFullAt full(limit);
                saved = scene.view.writeImage(file, withLayer);
            }
            const QString at = QStringLiteral("disk full at byte %1 of %2").arg(limit).arg(size);
            QVERIFY2(!saved, qPrintable(at));
            QVERIFY2(TestSupport::fileBytes(file) == original, qPrintable(at));
            QCOMPARE(TestSupport::folderEntries(folder.path()), QStringList{QFileInfo(file).fileName()});
            QCOMPARE(scene.manager->shapes().size(), 3);
            QVERIFY(scene.manager->undoStack()->canUndo());
            QCOMPARE(scene.canvas->image(), before);
            QVERIFY(scene.view.isModified());
        }
        // With the disk back to normal, the same view can still save. A size equal to the probe's
        // shows that the failed attempts added or lost nothing.
        QVERIFY(scene.view.writeImage(file, withLayer));
        QCOMPARE(QFileInfo(file).size(), size);
        QCOMPARE(TestSupport::folderEntries(folder.path()), QStringList{QFileInfo(file).fileName()});
    }

    void annotationRefusedKeepsShapesAndModifiedFlag()
    {
        SaveScene scene;
        scene.manager->setShapes({oversizedPolygon()});
        // setShapes leaves no undo step behind, so the modified flag checked below cannot rest on
        // the history.
        QVERIFY(!scene.manager->undoStack()->canUndo());
        const QString file = path(QStringLiteral("big.jpg"));
        // The result speaks for the image alone. A caller has to ask annotationFailed() as well
        // before telling the user that the shapes are stored.
        QVERIFY(scene.view.writeImage(file, true)); // the image itself was written
        QVERIFY(scene.canvas->annotationFailed());
        QVERIFY(QFile::exists(file));
        QCOMPARE(scene.manager->shapes().size(), 1);
        // The view takes over the new path but stays modified, because the shapes exist only in
        // memory and would be lost on closing.
        QVERIFY(scene.view.isModified());
        QCOMPARE(scene.view.filePath(), file);
    }

    void fitsSaveKeepsTheViewAsItIs()
    {
        SaveScene scene(QImage::Format_ARGB32);
        scene.canvas->setWatermark(QStringLiteral("Mark"));
        const QImage before = scene.canvas->image();
        const QString file = path(QStringLiteral("still.fits"));
        // For a raster file, false would draw the shapes in and empty the manager, as
        // burnSaveDrawsShapesIn shows. A FITS save changes neither the image nor the shapes nor
        // the history.
        QVERIFY(scene.canvas->saveImage(file, false));
        // FITS files are made of blocks of 2880 bytes, so the smallest one with an image has one
        // block of header and one of data.
        QVERIFY(QFileInfo(file).size() >= 2880 * 2);
        QCOMPARE(scene.canvas->image(), before);
        QCOMPARE(scene.canvas->image().format(), QImage::Format_ARGB32);
        QCOMPARE(scene.manager->shapes().size(), 3);
        QVERIFY(scene.manager->undoStack()->canUndo());
        // Saved again to the same name (the user agreed to replace it): the new image
        // takes the file's place and nothing is left beside it.
        QImage other(16, 8, QImage::Format_RGB888);
        other.fill(Qt::red);
        scene.canvas->setImage(other);
        QVERIFY(scene.canvas->saveImage(file, false));
        // The second image is only 16 x 8 pixels, so at most three blocks are left. A larger file
        // would mean that the tail of the first one had survived.
        QVERIFY(QFileInfo(file).size() < 2880 * 3 + 1);
        // Hidden files are listed too, so that a leftover temporary file with a dot in front is
        // found. The filter leaves out what other tests saved in the shared folder.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*still*")}, QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("still.fits")}));
        // Capitals go the raster way, and Qt writes no such format.
        QVERIFY(!scene.canvas->saveImage(path(QStringLiteral("still.FITS")), true));
        QVERIFY(!QFile::exists(path(QStringLiteral("still.FITS"))));
    }

    void fitsSavePassesTheStandardChecker()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("fitsverify"));
        if (tool.isEmpty())
            QSKIP("fitsverify is not installed: the saved FITS file was not checked against the standard");
        SaveScene scene(QImage::Format_RGB32);
        const QString file = path(QStringLiteral("checked.fits"));
        QVERIFY(scene.canvas->saveImage(file, true));
        QProcess p;
        // With -q the tool prints a single line of verdict, which the check below searches for.
        p.start(tool, {QStringLiteral("-q"), file});
        QVERIFY(p.waitForFinished(30000));
        // Both output channels are joined, so the verdict is found in either one, and a failure
        // message shows all that the tool said.
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(out.contains("verification OK"), out.constData());
        QCOMPARE(p.exitCode(), 0);
    }
};

// Creates the application object that widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestZtWidget)
#include "tst_ztwidget.moc"
