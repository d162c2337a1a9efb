// The views: the fit rule and the zoom steps, scroll bar ranges and the pan they drive,
// texts of the status bar, and saving through the save dialog, the suffix check, in
// place and to a quick-save path.
#include "livecanvasstate.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "viewtestsupport.h"
#include "ztauxrect.h"
#include "ztimageview.h"
#include "ztpresentwidget.h"
#include "ztmeasuremanager.h"
#include "ztproview.h"
#include "ztshape.h"
#include "ztvideoview.h"

#include <QFileDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using TestSupport::answerFileDialog;
using TestSupport::clickBoxButton;
using TestSupport::ModalAnswers;
using TestSupport::SeenBox;
using TestSupport::SeenDialog;

namespace {

// One flat colour is enough for tests about sizes, scales and files. RGB888 gives an image without
// an alpha channel.
QImage greyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(qRgb(90, 90, 90));
    return image;
}

} // namespace

// Most tests build a fixture first and then a view without a parent, size the present widget
// directly and do not show the view. Settings such as the work folder, the filter and the
// quick-save path are read from and written to fixture.host.
class TestZtView : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, removed with the test object. Files from earlier tests stay in
    // it, so each test needs its own file names or an existence check could pass on an old file.
    QTemporaryDir dir;
    // Composes a path and creates nothing. The file or even its folder may not exist.
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // Runs once before the tests. The types are registered so that QSignalSpy can store signal
    // arguments of these enums, as the test of the live view's close needs.
    void initTestCase()
    {
        qRegisterMetaType<eViewType>("eViewType");
        qRegisterMetaType<eMMsg>("eMMsg");
    }

    void zoomTable()
    {
        // The steps in percent. The position in this list is the index used throughout: 4 is 33 %,
        // 5 is 50 % and 8 is 100 %.
        const QList<int> expected = {10, 15, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        view.setImage(greyImage(100, 100));
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(zoomScaleTable[i], expected[i]);
            view.zoomToIndex(i);
            QCOMPARE(view.scale(), expected[i] / 100.0);
            QCOMPARE(view.currentScaleIndex(), i);
        }
        view.setScale(0.42);
        QCOMPARE(view.currentScaleIndex(), 8); // none of the steps: the 100 % step
        // The table has 13 steps, indexes 0 to 12, so 13 is one past the end. It must be ignored,
        // and the scale set before stays.
        view.zoomToIndex(13);
        QCOMPARE(view.scale(), 0.42);
    }

    // The expected step is the largest one strictly below viewport / image on the tighter axis,
    // held between 10 % and 100 %. The rows test that rule at its borders.
    void fitRule_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<int>("index");
        // The ratio is exactly 0.5 on both axes. The 50 % step is not strictly smaller, so the
        // next one down is taken, 33 % at index 4.
        QTest::newRow("exactly 50 % fits at 33 %") << QSize(1000, 800) << QSize(500, 400) << 4;
        // The ratio is 10, but fitting does not enlarge: it ends at 100 %, index 8, although the
        // table goes on to 400 %.
        QTest::newRow("ten times larger fits at 100 %") << QSize(1000, 800) << QSize(10000, 8000) << 8;
        QTest::newRow("exactly 100 % fits at 75 %") << QSize(1000, 800) << QSize(1000, 800) << 7;
        // The ratio is about 0.099, below every step, so the smallest one is used even though the
        // image does not quite fit.
        QTest::newRow("below a tenth fits at 10 %") << QSize(1000, 800) << QSize(99, 79) << 0;
        // The width gives 600 / 1000 = 0.6 and the height 2000 / 200 = 10. The smaller ratio
        // counts, and the step below 0.6 is 50 %.
        QTest::newRow("the narrower axis decides") << QSize(1000, 200) << QSize(600, 2000) << 5;
        // 1600 / 3840 is about 0.417 and 1000 / 2160 about 0.463. The step below 0.417 is 33 %.
        QTest::newRow("4K in 1600 x 1000") << QSize(3840, 2160) << QSize(1600, 1000) << 4;
        // The ratio 0.671 is just over 0.67, so the 67 % step at index 6 is allowed.
        QTest::newRow("just above 67 %") << QSize(1000, 1000) << QSize(671, 900) << 6;
    }

    void fitRule()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, viewport);
        QFETCH(int, index);
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        // Gives the view an image size without any pixels being sent, which is all that the fit
        // needs.
        view.allocFrame(image.width(), image.height());
        // The present widget is resized directly, so the viewport has exactly the row's size, with
        // no layout, frame or scroll bar taking part of it.
        view.presentWidget()->resize(viewport);
        QSignalSpy steps(&view, &ZtView::scaleIndexChanged);
        QVERIFY(!view.isFitted());
        view.fitToWindow();
        QVERIFY(view.isFitted());
        // One fit must announce its step once. A second signal would make listeners handle the
        // same change twice.
        QCOMPARE(steps.count(), 1);
        QCOMPARE(steps.first().at(0).toInt(), index);
        QCOMPARE(view.scale(), zoomScaleTable[index] / 100.0);
        // Fitting a live view also sets this global, so it has to agree with the view's own scale.
        QCOMPARE(liveZoomScale, zoomScaleTable[index] / 100.0);
    }

    void fitWithoutImageDoesNothing()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        view.presentWidget()->resize(500, 400);
        // A null image has no size to divide by. The fit must return before it changes the scale,
        // sets the fitted state or sends a signal.
        view.setImage(QImage());
        QSignalSpy steps(&view, &ZtView::scaleIndexChanged);
        view.fitToWindow();
        QCOMPARE(steps.count(), 0);
        QVERIFY(!view.isFitted());
        QCOMPARE(view.scale(), 1.0);
    }

    // Expected range: the image size minus the visible part, in image pixels, divided by 20 and
    // cut to an integer. One bar step pans 10 pixels, so a range of -10 to 10 covers the 200
    // pixels of excess in the first row.
    void scrollBars_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("hRange"); // -1: hidden
        QTest::addColumn<int>("vRange");
        QTest::newRow("1000 wide in 800") << QSize(1000, 500) << QSize(800, 600) << 1.0 << 10 << -1;
        // At 200 % the viewport shows 400 x 300 image pixels. The excess is 600 and 200, which
        // gives ranges of 30 and 10.
        QTest::newRow("at 200 %") << QSize(1000, 500) << QSize(800, 600) << 2.0 << 30 << 10;
        QTest::newRow("narrower and lower") << QSize(300, 200) << QSize(800, 600) << 1.0 << -1 << -1;
        // An excess of 19 gives 19 / 20 = 0. The bars are still shown, as the image is larger than
        // the viewport, but they cannot move.
        QTest::newRow("excess below 20") << QSize(819, 619) << QSize(800, 600) << 1.0 << 0 << 0;
        // 1000 / 0.33 is about 3030 visible pixels, so 810 / 20 gives 40. In height 600 / 0.33 is
        // about 1818, and 342 / 20 gives 17.
        QTest::newRow("at 33 %") << QSize(3840, 2160) << QSize(1000, 600) << 0.33 << 40 << 17;
    }

    void scrollBars()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, viewport);
        QFETCH(double, zoom);
        QFETCH(int, hRange);
        QFETCH(int, vRange);
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        view.setImage(greyImage(image.width(), image.height()));
        view.presentWidget()->resize(viewport);
        view.setScale(zoom);
        view.updateScrollBars(zoom);
        QScrollBar* h = view.horizontalScrollBar();
        QScrollBar* v = view.verticalScrollBar();
        // isHidden() is used because the view itself is not shown. isVisible() would be false for
        // both bars in every row.
        QCOMPARE(!h->isHidden(), hRange >= 0);
        QCOMPARE(!v->isHidden(), vRange >= 0);
        // The range of a hidden bar is left open, so it is compared just for the bars that are
        // expected to show.
        if (hRange >= 0) {
            QCOMPARE(h->minimum(), -hRange);
            QCOMPARE(h->maximum(), hRange);
        }
        if (vRange >= 0) {
            QCOMPARE(v->minimum(), -vRange);
            QCOMPARE(v->maximum(), vRange);
        }
    }

    // Tests both directions: a pan set in code moves the bar, and a moved bar sets the pan, at 10
    // image pixels per step.
    void barsDriveThePan()
    {
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        view.setImage(greyImage(1000, 1000));
        view.presentWidget()->resize(800, 800);
        view.setPanX(95);
        view.updateScrollBars(1.0);
        // The range here is -10 to 10, as 200 pixels do not fit, so the rounded value is also the
        // largest one possible.
        QCOMPARE(view.horizontalScrollBar()->value(), 10); // qRound(9.5)
        view.horizontalScrollBar()->setValue(-3);
        QCOMPARE(view.panOffset().x(), -30);
        view.verticalScrollBar()->setValue(7);
        QCOMPARE(view.panOffset().y(), 70);
        // A window wider than the image: bar hidden, pan back to 0.
        view.presentWidget()->resize(1200, 800);
        view.updateScrollBars(1.0);
        QVERIFY(view.horizontalScrollBar()->isHidden());
        // The height still exceeds the viewport by 200 pixels, so the vertical pan set through its
        // bar is kept. Each axis is reset on its own.
        QCOMPARE(view.panOffset(), QPoint(0, 70));
    }

    void texts()
    {
        ViewFixture fixture;
        ZtImageView view(true, nullptr);
        QCOMPARE(view.sizeText(), QString());
        view.setImage(greyImage(640, 480));
        QCOMPARE(view.sizeText(), QStringLiteral("640 x 480"));
        // No resolution has been set on the measure manager yet, and the text says so instead of
        // showing a number.
        QCOMPARE(view.resolutionText(), QStringLiteral("Resolution: NA pixels/m"));
        view.measureManager()->setResolution(1234.567);
        // The value is rounded to two decimals: 1234.567 becomes 1234.57.
        QCOMPARE(view.resolutionText(), QStringLiteral("Resolution: 1234.57 pixels/m"));
        view.presentWidget()->resize(320, 200);
        view.setScale(0.5);
        // The viewport width divided by the scale: 320 / 0.5 = 640, and at 2.0 below 320 / 2 =
        // 160.
        QCOMPARE(view.visibleImageWidth(), 640.0);
        view.setScale(2.0);
        QCOMPARE(view.visibleImageWidth(), 160.0);
    }

    void kindsAndFlags()
    {
        ViewFixture fixture;
        ZtVideoView live(nullptr);
        ZtImageView still(false, nullptr);
        // The first argument alone decides whether a still image starts as modified, before any
        // image is set.
        ZtImageView captured(true, nullptr);
        ZtProView processed(nullptr);
        QCOMPARE(live.viewType(), VIEW_LIVE);
        QCOMPARE(still.viewType(), VIEW_IMAGE);
        QCOMPARE(processed.viewType(), VIEW_PROCESSED);
        QVERIFY(live.isLive() && !still.isLive() && !processed.isLive());
        QVERIFY(!live.isModified());
        QVERIFY(!still.isModified());
        QVERIFY(captured.isModified());
        // A processed view counts as modified from its construction, so closing its tab leads to a
        // save question.
        QVERIFY(processed.isModified());
        QVERIFY(live.image().isNull());
        // Without a frame there is nothing to write, and that is reported as false.
        QVERIFY(!live.writeImage(path(QStringLiteral("live.png")), true));
        // A processed view has no measure manager, so code that handles views in general must
        // check for null.
        QCOMPARE(processed.measureManager(), nullptr);
        // With no image the size is (-1, -1), not (0, 0).
        QCOMPARE(processed.imageSize(), QSize(-1, -1));
        // A shape added by the user makes a view modified through its undo history.
        QSignalSpy undo(&still, &ZtView::canUndoChanged);
        still.setImage(greyImage(50, 50));
        still.measureManager()->addScaleBar(10.0f, 0);
        QVERIFY(still.isModified());
        // The spy was already listening during setImage(), so a count of 1 also shows that setting
        // an image creates no undo step.
        QCOMPARE(undo.count(), 1);
    }

    void processedViewEndsItsRunBeforeSaving()
    {
        ViewFixture fixture;
        ZtProView view(nullptr);
        // Marks a run as active. closeView() has to end it both when it closes and when the save
        // after it fails.
        view.setBusy(true);
        QVERIFY(view.closeView(false));
        QVERIFY(!view.isBusy());
        // Asked to save, the base writes nothing: the failure is shown and the tab stays.
        view.setBusy(true);
        ModalAnswers answers;
        QList<SeenBox> boxes;
        // Queued in the order in which they appear: first the file dialog, then the message about
        // the failed write.
        answers.add(answerFileDialog(path(QStringLiteral("result.png"))));
        answers.add(clickBoxButton(ZtMessageBox::Ok, &boxes));
        QVERIFY(!view.closeView(true));
        QVERIFY(!view.isBusy());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().text.startsWith(QLatin1String("The image could not be saved")));
    }

    // The check compares the text after the last dot with "fits", case included. "a.FITS" can
    // therefore be measured, and the bare path "fits" cannot, since without a dot the whole name
    // is compared.
    void canMeasure_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("measurable");
        QTest::newRow("never saved") << QString() << true;
        QTest::newRow("png") << QStringLiteral("/d/a.png") << true;
        QTest::newRow("fits") << QStringLiteral("/d/a.fits") << false;
        QTest::newRow("FITS in capitals") << QStringLiteral("/d/a.FITS") << true;
        QTest::newRow("no suffix") << QStringLiteral("fits") << false;
    }

    void canMeasure()
    {
        QFETCH(QString, file);
        QFETCH(bool, measurable);
        ViewFixture fixture;
        ZtImageView view(false, nullptr);
        // Just the path is set. The file does not exist, so the answer must come from the name
        // alone.
        view.setFilePath(file);
        QCOMPARE(view.canMeasure(), measurable);
    }

    void liveViewCloseAsksForTheCamera()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        // close is overloaded, so qOverload picks the signal that carries the view type.
        QSignalSpy closing(&view, qOverload<eViewType>(&ZtView::close));
        // Even with a save asked for, a live view opens no dialog. It emits the signal with its
        // type and reports success.
        QVERIFY(view.closeView(true));
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.first().at(0).value<eViewType>(), VIEW_LIVE);
    }

    void auxRectSettersActOnTheirType()
    {
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        // The two corners are inside the rectangle, so it is 101 x 201.
        const QRect rect(QPoint(10, 20), QPoint(110, 220));
        view.setAuxRect(AUX_RECT_BB, rect);
        view.setAuxRectHidden(AUX_RECT_BB, false);
        view.setAuxRect(eAuxRectType(7), QRect(1, 1, 5, 5)); // no such rectangle: nothing
        ZtPresentWidget* c = view.presentWidget();
        QCOMPARE(c->auxRect(AUX_RECT_BB)->rect, rect);
        QVERIFY(!c->auxRect(AUX_RECT_BB)->hidden);
        // The other rectangles must be untouched: still hidden and still empty after the setters
        // ran for another type and for a value with no rectangle.
        QVERIFY(c->auxRect(AUX_RECT_WB)->hidden);
        QCOMPARE(c->auxRect(AUX_RECT_WB)->rect, QRect());
        QCOMPARE(c->auxRect(AUX_RECT_AE)->label, QStringLiteral("Auto Exposure"));
    }

    void saveThroughTheDialog()
    {
        ViewFixture fixture;
        fixture.host.workDir = dir.path();
        // The filter handed to the dialog differs from the suffix chosen below. A .png name is
        // written without a suffix question although the filter is *.jpg.
        fixture.host.imgFmt = QStringLiteral("*.jpg");
        ZtImageView view(true, nullptr);
        view.setImage(greyImage(64, 48));
        ModalAnswers answers;
        SeenDialog seen;
        const QString file = path(QStringLiteral("sub/../first.png"));
        answers.add(answerFileDialog(path(QStringLiteral("first.png")), &seen));
        // A save through the dialog returns the file name without its folder, unlike the quick
        // save, which returns the full path.
        QCOMPARE(view.save(false, true), QStringLiteral("first.png"));
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(seen.folder, dir.path());
        QCOMPARE(seen.filter, QStringLiteral("*.jpg"));
        QVERIFY(QFile::exists(path(QStringLiteral("first.png"))));
        QCOMPARE(fixture.host.workDir, dir.path());
        QVERIFY(!view.isModified());
        // The chosen path is remembered, and that is what lets the next save go to the same file.
        QCOMPARE(view.filePath(), path(QStringLiteral("first.png")));
        // Saved again: in place, without a dialog.
        QCOMPARE(view.save(false, true), QStringLiteral("first.png"));
        // Still the one dialog of the first save, so the second save asked nothing.
        QCOMPARE(answers.shown(), 1);
        Q_UNUSED(file);
    }

    // Each typed name has a suffix that brings up the question. The last column shows that the
    // remembered filter changes on Continue, even if the write then fails, and stays as it was on
    // Cancel.
    void suffixCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("written"); // empty: nothing
        QTest::addColumn<QString>("filter");  // remembered afterwards
        QTest::newRow("continue keeps a FITS path") << QStringLiteral("a.fits") << int(ZtMessageBox::Continue)
                                                    << QStringLiteral("a.fits") << QStringLiteral("*.fits");
        QTest::newRow("cancel writes nothing")
            << QStringLiteral("b.fits") << int(ZtMessageBox::Cancel) << QString() << QStringLiteral("*.png");
        // Capitals are not recognised as FITS, so the name goes to the raster writer, which has no
        // such format. The user then gets a second box, about the failure.
        QTest::newRow("capitals go the raster way and fail")
            << QStringLiteral("c.FITS") << int(ZtMessageBox::Continue) << QString()
            << QStringLiteral("*.FITS");
        QTest::newRow("re-select: the second choice is written")
            << QStringLiteral("d.bmpx") << int(ZtMessageBox::Reselect) << QStringLiteral("e.tif")
            << QStringLiteral("*.png"); // the dialog's filter: a TIFF name needs no other
    }

    void suffixCheck()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, written);
        QFETCH(QString, filter);
        ViewFixture fixture;
        fixture.host.workDir = dir.path();
        ZtImageView view(true, nullptr);
        view.setImage(greyImage(32, 16));
        ModalAnswers answers;
        QList<SeenBox> boxes;
        // The queue follows the order on the screen: file dialog, suffix question, a second file
        // dialog after Reselect, and a failure box for the row in capitals.
        answers.add(answerFileDialog(path(typed)));
        answers.add(clickBoxButton(answer, &boxes));
        if (answer == ZtMessageBox::Reselect)
            answers.add(answerFileDialog(path(written)));
        // The comparison respects case, so it holds for "c.FITS" but not for "a.fits".
        const bool failing = typed.endsWith(QLatin1String("FITS"));
        if (failing)
            answers.add(clickBoxButton(ZtMessageBox::Ok, &boxes));
        const QString name = view.save(false, true);
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(answers.pending(), 0);
        // For a cancelled or failed save both sides are empty strings, as save() returns no name
        // then.
        QCOMPARE(name, written);
        QCOMPARE(boxes.first().flags,
                 QList<int>({ZtMessageBox::Continue, ZtMessageBox::Cancel, ZtMessageBox::Reselect}));
        QVERIFY(boxes.first().text.contains(QLatin1String("PNG(*.png)")));
        if (!written.isEmpty())
            QVERIFY(QFile::exists(path(written)));
        if (failing) {
            QCOMPARE(boxes.last().text,
                     QStringLiteral("The image could not be saved to %1.").arg(path(typed)));
            // A failed write must not clear the modified state, or the tab could later close
            // without asking.
            QVERIFY(view.isModified());
        }
        QCOMPARE(fixture.host.imgFmt, filter);
    }

    void refusedAnnotationIsReported()
    {
        ViewFixture fixture;
        ZtImageView view(true, nullptr);
        view.setImage(greyImage(300, 200));
        // A shape too large for the annotation, so the picture can be written but its measurements
        // cannot go with it.
        view.measureManager()->setShapes({oversizedPolygon()});
        ModalAnswers answers;
        QList<SeenBox> boxes;
        answers.add(answerFileDialog(path(QStringLiteral("large.jpg"))));
        answers.add(clickBoxButton(ZtMessageBox::Ok, &boxes));
        // The name is returned because the file was written. The view stays modified all the same,
        // since the measurements exist only in memory.
        QCOMPARE(view.save(false, true), QStringLiteral("large.jpg"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().text.contains(QLatin1String("without its measurements")));
        QVERIFY(view.isModified());
    }

    void quickSave()
    {
        ViewFixture fixture;
        ZtImageView view(true, nullptr);
        view.setImage(greyImage(20, 20));
        ModalAnswers answers;
        // An empty result has two meanings. The failed path tells them apart: empty when there was
        // no path to write to, set when writing to it did not work.
        QCOMPARE(view.save(true, true), QString()); // no path could be made
        QCOMPARE(view.failedQuickSavePath(), QString());
        fixture.host.quickPath = path(QStringLiteral("quick.png"));
        QCOMPARE(view.save(true, false), path(QStringLiteral("quick.png")));
        QVERIFY(QFile::exists(fixture.host.quickPath));
        QCOMPARE(view.failedQuickSavePath(), QString());
        // The folder "missing" does not exist and is not created by the save, so the write fails.
        fixture.host.quickPath = path(QStringLiteral("missing/quick.png"));
        QCOMPARE(view.save(true, false), QString()); // failed, and nothing is asked
        QCOMPARE(view.failedQuickSavePath(), fixture.host.quickPath); // for the caller to report
        QCOMPARE(answers.shown(), 0);
        // The host is asked for a path once per quick save, the first one included, although it
        // got none.
        QCOMPARE(fixture.host.quickPathCalls, 3);
    }

    void liveQuickSaveLeavesTheView_data()
    {
        QTest::addColumn<bool>("withLayer");
        QTest::newRow("shapes in the annotation") << true;
        QTest::newRow("shapes burnt in") << false;
    }
    void liveQuickSaveLeavesTheView()
    {
        QFETCH(bool, withLayer);
        ViewFixture fixture;
        ZtVideoView view(nullptr);
        view.allocFrame(64, 48);
        // Taken before the save for the comparison at the end. The allocated frame gives an image
        // even though no frame was set.
        const QImage before = view.image();
        QVERIFY(!before.isNull());
        ZtMeasureManager* manager = view.measureManager();
        addShapes(manager, {QRectF(4, 4, 50, 30)});
        // Selected on purpose: a save that clears the selection to draw or store the shapes has to
        // put it back.
        manager->shapes().first()->selected = true;
        // Counted after the shapes were added, so the later comparison shows just what the save
        // itself did to the history.
        const int undoSteps = manager->undoStack()->count();
        // The bool becomes 1 or 0, which gives the rows separate files, live_1.png and live_0.png.
        fixture.host.quickPath = path(QStringLiteral("live_%1.png").arg(withLayer));
        QCOMPARE(view.save(true, withLayer), fixture.host.quickPath);
        QCOMPARE(view.failedQuickSavePath(), QString());

        // The file has the picture, the line burnt in when asked; the view keeps its
        // picture, its shapes with their selection and its undo history.
        const QImage written(fixture.host.quickPath);
        QCOMPARE(written.size(), before.size());
        // Both images are brought to one format first, since a loaded file may come back in
        // another. With the shapes in the annotation the pixels must be equal, and with the line
        // burnt in they must differ.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888) != before.convertToFormat(QImage::Format_RGB888),
                 !withLayer);
        QCOMPARE(view.image(), before);
        QCOMPARE(manager->shapes().size(), 1);
        QVERIFY(manager->shapes().first()->selected);
        QCOMPARE(manager->undoStack()->count(), undoSteps);
    }

    void inPlaceOnlyForRasterPaths()
    {
        ViewFixture fixture;
        fixture.host.imgFmt = QStringLiteral("*.png");
        ZtImageView view(false, nullptr);
        view.setFilePath(path(QStringLiteral("opened.jpeg")));
        // The remembered path is returned at once: no answer is queued yet, so no dialog may open.
        // The filter also stays, as nothing was chosen.
        QCOMPARE(view.askSavePath(), path(QStringLiteral("opened.jpeg")));
        QCOMPARE(fixture.host.imgFmt, QStringLiteral("*.png"));
        view.setFilePath(path(QStringLiteral("opened.fits")));
        ModalAnswers answers;
        // An empty path stands for a dialog left without a choice. askSavePath() passes that on as
        // an empty string and does not fall back to the .fits path.
        answers.add(answerFileDialog(QString()));
        QCOMPARE(view.askSavePath(), QString());
        QCOMPARE(answers.shown(), 1);
    }
};

// As the class is declared in this .cpp file, its generated .moc must be included below it.
QTEST_MAIN(TestZtView)
#include "tst_ztview.moc"
