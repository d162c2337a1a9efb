// The processing views and their canvases without a camera: dragging the depth-of-field
// thumbnail between corners, the thumbnail's frames, the stitch canvas's outline, score,
// zero sizes and finishing without a mosaic, and the views' sizes and texts.
#include "viewtestsupport.h"
#include "ztadditionwidget.h"
#include "ztedfview.h"
#include "ztedfwidget.h"
#include "ztprocessor.h"
#include "ztstitchview.h"
#include "ztstitchwidget.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

namespace {

std::vector<uchar> rgbFrame(int w, int h, uchar value)
{
    return std::vector<uchar>(size_t((w * 3 + 3) & ~3) * size_t(h), value);
}

} // namespace

class TestProcessViews : public QObject
{
    Q_OBJECT

private slots:
    void overlayCorners_data();
    void overlayCorners();
    void clickWithoutMoveKeepsCorner_data();
    void clickWithoutMoveKeepsCorner();
    void thumbnailFrames();
    void stitchReports_data();
    void stitchReports();
    void stitchGuards();
    void busyStitchCanvasSize();
    void resolutionTexts();
    void edfResultOfOtherSizeIgnored();
};

void TestProcessViews::overlayCorners_data()
{
    QTest::addColumn<QPoint>("target"); // in the canvas
    QTest::addColumn<int>("corner");    // -1: none
    QTest::addColumn<int>("alignment"); // after the release
    const int bl = int(Qt::AlignLeft | Qt::AlignBottom);
    QTest::newRow("top right") << QPoint(890, 10) << int(POS_TOPRIGHT) << int(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("top left") << QPoint(5, 5) << int(POS_TOPLEFT) << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("bottom right") << QPoint(895, 595) << int(POS_BOTTOMRIGHT)
                                  << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("bottom left") << QPoint(2, 598) << int(POS_BOTTOMLEFT) << bl;
    QTest::newRow("outside every corner") << QPoint(450, 300) << -1 << bl;
}

void TestProcessViews::overlayCorners()
{
    QFETCH(QPoint, target);
    QFETCH(int, corner);
    QFETCH(int, alignment);
    ViewFixture fixture;
    ZtEdfView view(nullptr, POS_BOTTOMLEFT);
    ZtEdfWidget* canvas = view.edfWidget();
    canvas->setFixedSize(900, 600);
    view.show();
    const auto frame = rgbFrame(40, 30, 90);
    canvas->setThumbnailFrame(frame.data(), 40, 30);
    QCoreApplication::processEvents();
    ZtAdditionWidget* thumb = canvas->thumbnailWidget();
    QCOMPARE(thumb->height(), thumb->width() * 30 / 40);
    QSignalSpy will(thumb, &ZtAdditionWidget::regionWillChange);
    QSignalSpy did(thumb, &ZtAdditionWidget::regionDidChange);

    // Press in the thumbnail at the bottom left, move to the target, release there.
    const QPoint start = thumb->rect().center();
    sendMouse(thumb, QEvent::MouseButtonPress, start);
    sendMouse(thumb, QEvent::MouseMove, thumb->mapFromParent(target), Qt::LeftButton, Qt::LeftButton);
    if (corner < 0) {
        QCOMPARE(will.count(), 0);
        QVERIFY(canvas->highlightRect().isNull());
    } else {
        QCOMPARE(will.count(), 1);
        const QRect hint = will.first().first().toRect();
        QVERIFY(hint.contains(target));
        QCOMPARE(hint.size(), thumb->size());
        QCOMPARE(canvas->highlightRect(), hint);
    }
    sendMouse(thumb, QEvent::MouseButtonRelease, thumb->mapFromParent(target));
    QCOMPARE(did.count(), corner < 0 ? 0 : 1);
    if (corner >= 0)
        QCOMPARE(int(did.first().first().value<ePOS>()), corner);
    QVERIFY(canvas->highlightRect().isNull());
    QCOMPARE(int(canvas->thumbnailAlignment()), alignment);
}

void TestProcessViews::clickWithoutMoveKeepsCorner_data()
{
    QTest::addColumn<int>("built");  // the corner the view is built with
    QTest::addColumn<int>("corner"); // where the thumbnail shows, and stays after a click
    QTest::addColumn<int>("alignment");
    const int bl = int(Qt::AlignLeft | Qt::AlignBottom);
    QTest::newRow("top left") << int(POS_TOPLEFT) << int(POS_TOPLEFT) << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("top right") << int(POS_TOPRIGHT) << int(POS_TOPRIGHT)
                               << int(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("bottom left") << int(POS_BOTTOMLEFT) << int(POS_BOTTOMLEFT) << bl;
    QTest::newRow("bottom right") << int(POS_BOTTOMRIGHT) << int(POS_BOTTOMRIGHT)
                                  << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("no corner") << 5 << int(POS_BOTTOMLEFT) << bl;
}

void TestProcessViews::clickWithoutMoveKeepsCorner()
{
    QFETCH(int, built);
    QFETCH(int, corner);
    QFETCH(int, alignment);
    ViewFixture fixture;
    ZtEdfView view(nullptr, ePOS(built));
    ZtEdfWidget* canvas = view.edfWidget();
    canvas->setFixedSize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ZtAdditionWidget* thumb = canvas->thumbnailWidget();
    QCOMPARE(int(canvas->thumbnailAlignment()), alignment);
    QSignalSpy did(thumb, &ZtAdditionWidget::regionDidChange);
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(did.count(), 1);
    QCOMPARE(int(did.first().first().value<ePOS>()), corner);
    QCOMPARE(int(canvas->thumbnailAlignment()), alignment);
}

void TestProcessViews::thumbnailFrames()
{
    ViewFixture fixture;
    ZtEdfView view(nullptr, POS_BOTTOMLEFT);
    view.setBusy(true);
    ZtEdfWidget* canvas = view.edfWidget();
    ZtAdditionWidget* thumb = canvas->thumbnailWidget();
    // No size: nothing happens (no division by a zero width, no image).
    const auto none = rgbFrame(1, 1, 0);
    canvas->setThumbnailFrame(none.data(), 0, 10);
    canvas->setThumbnailFrame(none.data(), 10, 0);
    canvas->setThumbnailFrame(nullptr, 10, 10);
    QVERIFY(thumb->image().isNull());
    // A frame of a new size gets an image of its own; a frame of another size replaces it.
    const auto small = rgbFrame(5, 3, 200);
    view.setFrame(small.data(), 5, 3);
    QCOMPARE(thumb->image().size(), QSize(5, 3));
    QCOMPARE(thumb->image().pixelColor(4, 2), QColor(200, 200, 200));
    const auto large = rgbFrame(7, 9, 40);
    view.setFrame(large.data(), 7, 9);
    QCOMPARE(thumb->image().size(), QSize(7, 9));
    QCOMPARE(thumb->image().pixelColor(6, 8), QColor(40, 40, 40));
    // The run's end shows the thumbnail and clears the undo history.
    view.setBusy(false);
    QVERIFY(!thumb->isHidden());
}

void TestProcessViews::stitchReports_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<float>("score");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<float>("shownScore");
    QTest::newRow("painted") << 1 << 0.5f << QColor(0, 255, 0) << 0.5f;
    QTest::newRow("good, not painted") << 2 << 0.875f << QColor(255, 255, 0) << 0.875f;
    QTest::newRow("lost") << 3 << 0.2f << QColor(255, 0, 0) << 0.2f;
    QTest::newRow("bad, low score hidden") << 4 << 0.01f << QColor(0, 255, 0) << 0.0f;
}

void TestProcessViews::stitchReports()
{
    QFETCH(int, status);
    QFETCH(float, score);
    QFETCH(QColor, colour);
    QFETCH(float, shownScore);
    ViewFixture fixture;
    ZtStitchView view(nullptr);
    ZtStitchWidget* canvas = view.stitchWidget();
    canvas->resize(300, 200);
    view.allocFrame(400, 300);
    view.setBusy(true);
    auto processor = std::make_shared<CZtProcessor>(100, 75, 400, 300, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    view.setProcessor(processor);
    uchar mosaic = 0;
    view.setStitchImage(&mosaic, 400, 300, 100, 75, 150, 110, status, score, 1, 0);
    QVERIFY(canvas->isRunning());
    QCOMPARE(canvas->outline(), colour);
    QCOMPARE(canvas->qualityScore(), shownScore);
    // Tracking: the region is centred on the live frame, the canvas's size in mosaic pixels.
    QCOMPARE(canvas->shownRegion().size(), QSize(300, 200));
    QCOMPARE(canvas->shownRegion().center().x(), 150 + 50 - 1);
    QCOMPARE(canvas->regionPicture().size(), QSize(300, 200));
    canvas->grab(); // paints outline, bar and live frame without fault
    view.setBusy(false);
    QVERIFY(!canvas->isRunning());
    QVERIFY(!canvas->hasProcessor());
}

void TestProcessViews::stitchGuards()
{
    ViewFixture fixture;
    ZtStitchView view(nullptr);
    ZtStitchWidget* canvas = view.stitchWidget();
    // A canvas with no room: nothing is rendered, nothing is divided by zero.
    canvas->resize(0, 0);
    view.allocFrame(400, 300);
    view.setBusy(true);
    auto processor = std::make_shared<CZtProcessor>(100, 75, 400, 300, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    view.setProcessor(processor);
    uchar mosaic = 0;
    view.setStitchImage(&mosaic, 400, 300, 100, 75, 150, 110, 1, 0.5f, 1, 0);
    QVERIFY(canvas->regionPicture().isNull());
    // A report without mosaic data, or without a processor, is ignored.
    view.setStitchImage(nullptr, 800, 600, 100, 75, 10, 10, 3, 0.5f, 1, 1);
    QCOMPARE(view.imageSize(), QSize(400, 300));
    // Live frames of two sizes: each copy stays inside its image.
    canvas->resize(200, 100);
    view.setStitchImage(&mosaic, 400, 300, 100, 75, 150, 110, 1, 0.5f, 1, 0);
    const auto a = rgbFrame(100, 75, 10);
    const auto b = rgbFrame(120, 90, 20);
    view.setFrame(a.data(), 100, 75);
    view.setFrame(b.data(), 120, 90);
    // Finishing with nothing blended yet still takes the start frame's area and lets the
    // processor go.
    view.setBusy(false);
    QVERIFY(!canvas->hasProcessor());
    QVERIFY(!canvas->isRunning());
    // Finishing again without a processor changes nothing.
    const QSize before = view.imageSize();
    QVERIFY(canvas->finishStitch());
    QCOMPARE(view.imageSize(), before);
}

void TestProcessViews::busyStitchCanvasSize()
{
    ViewFixture fixture;
    ZtStitchView view(nullptr);
    view.allocFrame(4 * 1280, 4 * 960);
    view.setBusy(true);
    QCOMPARE(view.canvasSize(), QSize(1280, 960));
    // Tracking from construction: the bars follow the live frame, not the user.
    QVERIFY(!view.verticalScrollBar()->isEnabled() && !view.horizontalScrollBar()->isEnabled());
    view.setBusy(false);
    QCOMPARE(view.canvasSize(), QSize(4 * 1280, 4 * 960));
    QVERIFY(view.verticalScrollBar()->isEnabled() && view.horizontalScrollBar()->isEnabled());
}

void TestProcessViews::resolutionTexts()
{
    ViewFixture fixture;
    ZtEdfView edf(nullptr, POS_BOTTOMLEFT);
    ZtStitchView stitch(nullptr);
    QCOMPARE(edf.resolutionText(), QStringLiteral("Resolution: NA pixels/m"));
    stitch.measureManager()->setResolution(1234.5);
    QCOMPARE(stitch.resolutionText(), QStringLiteral("Resolution: 1234.50 pixels/m"));
    QVERIFY(edf.isModified() && stitch.isModified());
}

void TestProcessViews::edfResultOfOtherSizeIgnored()
{
    ViewFixture fixture;
    ZtEdfView view(nullptr, POS_BOTTOMLEFT);
    view.allocFrame(8, 6);
    const auto right = rgbFrame(8, 6, 77);
    const auto wrong = rgbFrame(9, 6, 11);
    view.setEdfImage(wrong.data(), 9, 6);
    QCOMPARE(view.image().pixelColor(0, 0), QColor(171, 171, 171));
    view.setEdfImage(right.data(), 8, 6);
    QCOMPARE(view.image().pixelColor(7, 5), QColor(77, 77, 77));
    // Saved without measurements: no longer modified.
    QTemporaryDir dir;
    QVERIFY(view.writeImage(dir.path() + QStringLiteral("/r.png"), true));
    QVERIFY(!view.isModified());
}

QTEST_MAIN(TestProcessViews)
#include "tst_processviews.moc"
