// Live depth of field and live stitching from the simulated USB camera into the main
// window's processing tabs: a focus sweep fused and finished into a saveable image, a
// serpentine scan stitched into a mosaic that covers the path, a finished panorama white
// where no frame was painted, repeated start and stop, a camera closed while a mode runs,
// and a finished mosaic closed with Save that keeps its measurements. Run with
// MIRELVA_PROCESS_SHOT=/tmp/process to write pictures of both tabs mid-run
// (process-edf.png, process-stitch.png), of a finished panorama's tab
// (process-panorama.png) and the panorama's saved files.
#include "cztedfprocessor.h"
#include "mainwindow.h"
#include "measuretools.h"
#include "messageboxanswers.h"
#include "modalanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztadvbar.h"
#include "ztctrlpanel.h"
#include "ztedfview.h"
#include "ztimageannotator.h"
#include "ztmeasuremanager.h"
#include "ztprocessor.h"
#include "ztshape.h"
#include "ztstitchview.h"
#include "ztstitchwidget.h"
#include "zttabwidget.h"
#include "ztucamera.h"

#include <QAction>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <memory>

using RaveradTest::rvd;
using namespace TestSupport;

namespace {

// The stitching engine registers frames of 640 x 480 and more.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void writeShot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("MIRELVA_PROCESS_SHOT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

class TestProcessing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void depthOfFieldSweep();
    void stitchSerpentine();
    void panoramaIsWhiteWhereEmpty();
    void repeatedStartStop();
    void cameraClosedMidRun_data();
    void cameraClosedMidRun();
    void modeThatCannotStartLeavesBarIdle();
    void failureStopsBeforeTheBox_data();
    void failureStopsBeforeTheBox();
    void resolutionChangeEndsTheRun();
    void finishedMosaicClosedWithSaveKeepsItsShapes_data();
    void finishedMosaicClosedWithSaveKeepsItsShapes();
    void closeGivenUpAtTheFileDialogKeepsEverything_data();
    void closeGivenUpAtTheFileDialogKeepsEverything();

private:
    // One frame of the camera at a stage position, with its reports delivered.
    void frameAt(double x, double y, double focus);
    // Runs a mode over three frames and ends it from the tool bar; the finished tab.
    ZtView* finishedRun(bool stitch);
    // Draws a rectangle on a view with the measurement tool bar's tool.
    void drawRectangle(ZtView* view);
    ZtView* currentView() const;

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    // Opened by the control panel, which owns it.
    ZtCamera* camera = nullptr;
};

void TestProcessing::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestProcessing::init()
{
    settings = std::make_unique<TemporarySettings>();
    QVERIFY(rvd().configure(QByteArray("camera color resolution=") + QByteArray::number(kWidth) + "x" +
                            QByteArray::number(kHeight) + "\n"));
    window = std::make_unique<MainWindow>();
    window->resize(900, 700);
    window->show();
    window->ctrlPanel->enumerateCameras(true);
    ZTCamList entry;
    entry.kind = 1;
    entry.index = 0;
    window->ctrlPanel->onCamClicked(entry);
    camera = window->ctrlPanel->currentCamera();
    QVERIFY(camera);
    QCOMPARE(window->openCamera(), camera);
    frameAt(0, 0, rvd().Depth(0, 0));
    QVERIFY(camera->frameBuffer);
    QVERIFY(window->advBar->stitchAction()->isEnabled());
    QVERIFY(window->advBar->edfAction()->isEnabled());
}

void TestProcessing::cleanup()
{
    if (window)
        window->ctrlPanel->closeCamera();
    camera = nullptr;
    // The panel lets the camera go from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Finished tabs ask to be saved; the test drops them unsaved.
    if (window) {
        while (window->tabWidget->count() > 0) {
            QWidget* tab = window->tabWidget->widget(0);
            window->tabWidget->removeTab(0);
            delete tab;
        }
    }
    window.reset();
    settings.reset();
}

void TestProcessing::frameAt(double x, double y, double focus)
{
    rvd().MoveStage(x, y, focus);
    rvd().Step(static_cast<ZtUCamera*>(camera)->handle, 1);
    camera->waitForFrameThread(); // the frame is handled on the camera's frame thread
    QCoreApplication::processEvents();
}

ZtView* TestProcessing::currentView() const
{
    return qobject_cast<ZtView*>(window->tabWidget->currentWidget());
}

void TestProcessing::depthOfFieldSweep()
{
    int reports = 0;
    connect(camera, &ZtCamera::showEdfImage, this, [&reports] { ++reports; });
    window->advBar->edfAction()->trigger();
    QVERIFY(camera->isProcessing());
    QVERIFY(camera->edfProcessor);
    auto* view = qobject_cast<ZtEdfView*>(currentView());
    QVERIFY(view);
    QVERIFY(view->isBusy());
    QVERIFY(!window->advBar->stitchAction()->isEnabled());
    QCOMPARE(view->imageSize(), QSize(kWidth, kHeight));

    for (int i = 0; i < 8; ++i) {
        const int before = reports;
        frameAt(0, 0, rvd().Depth(0, 0) - 12.0 + 3.0 * i);
        QTRY_VERIFY_WITH_TIMEOUT(reports > before, 20000);
        if (i == 4)
            writeShot(*window, "process-edf.png");
    }
    QTRY_COMPARE_WITH_TIMEOUT(camera->edfProcessor->queuedFrames(), size_t(0), 10000);
    QCoreApplication::processEvents();
    // The engine's last result, as the camera hands it on.
    const EdfResultShape shape = camera->edfProcessor->resultShape();
    QCOMPARE(QSize(shape.width, shape.height), QSize(kWidth, kHeight));
    QImage expected(kWidth, kHeight, QImage::Format_RGB888);
    camera->edfProcessor->copyResult(expected.bits(), expected.bytesPerLine(),
                                     size_t(expected.sizeInBytes()));

    window->advBar->edfAction()->trigger();
    QVERIFY(!camera->isProcessing());
    QVERIFY(!view->isBusy());
    QVERIFY(window->advBar->stitchAction()->isEnabled());
    QVERIFY(window->advBar->edfAction()->isEnabled());
    QVERIFY(view->isModified());
    QCOMPARE(view->image().convertToFormat(QImage::Format_RGB888), expected);

    // Frames after the run go to no processor and do not change the result.
    frameAt(0, 0, 9);
    QCOMPARE(view->image().convertToFormat(QImage::Format_RGB888), expected);

    const QString path = settings->path() + QStringLiteral("/fused.png");
    QVERIFY(view->writeImage(path, true));
    QVERIFY(!view->isModified());
    QCOMPARE(QImage(path).size(), QSize(kWidth, kHeight));
}

void TestProcessing::stitchSerpentine()
{
    window->advBar->stitchAction()->trigger();
    QVERIFY(camera->stitchProcessor);
    auto* view = qobject_cast<ZtStitchView*>(currentView());
    QVERIFY(view);
    QVERIFY(!window->advBar->edfAction()->isEnabled());
    QCOMPARE(view->imageSize(), QSize(4 * kWidth, 4 * kHeight));
    QCOMPARE(view->canvasSize(), QSize(kWidth, kHeight));

    double left = 0, top = 0, pixel = 1;
    rvd().FieldOfView(static_cast<ZtUCamera*>(camera)->handle, &left, &top, &pixel);
    // Two rows of a serpentine scan, a quarter of a frame per step along the rows and an
    // eighth between them, in specimen pixels.
    const double stepX = kWidth * pixel / 4, stepY = kHeight * pixel / 4;
    const int columns = 9;
    // The tissue lies at the slide's centre; focused there once.
    const double x0 = -5 * stepX, y0 = -2 * stepY, focus = rvd().Depth(0, 0);
    std::shared_ptr<CZtProcessor> processor = camera->stitchProcessor;
    // One frame at a time: each is registered (and reported)
    int reports = 0;
    connect(camera, &ZtCamera::showStitchImage, this, [&reports] { ++reports; });
    int expected = 0;
    auto settle = [&] {
        ++expected;
        QTRY_VERIFY_WITH_TIMEOUT(reports >= expected, 20000);
        // and blended, as on an unloaded machine, before the stage moves on.
        processor->canvas().drain();
    };
    for (int c = 0; c < columns; ++c) {
        frameAt(x0 + c * stepX, y0, focus);
        settle();
        if (QTest::currentTestFailed())
            return;
    }
    for (int r = 1; r <= 6; ++r) {
        frameAt(x0 + (columns - 1) * stepX, y0 + r * stepY / 2, focus);
        settle();
    }
    for (int c = columns - 1; c >= 0; --c) {
        frameAt(x0 + c * stepX, y0 + 3 * stepY, focus);
        settle();
        if (c == columns / 2)
            writeShot(*window, "process-stitch.png");
    }
    QVERIFY(view->stitchWidget()->isRunning());

    window->advBar->stitchAction()->trigger();
    QVERIFY(!camera->isProcessing());
    QVERIFY(!view->isBusy());
    QVERIFY(!view->stitchWidget()->hasProcessor());
    // The mosaic covers the path: its extent and a frame, in frame pixels, within a few
    // pixels of registration error.
    const QImage mosaic = view->image();
    QVERIFY(!mosaic.isNull());
    const int pathWidth = int(std::lround((columns - 1) * stepX / pixel)) + kWidth;
    const int pathHeight = int(std::lround(3 * stepY / pixel)) + kHeight;
    QVERIFY2(mosaic.width() >= pathWidth - 8 && mosaic.width() <= pathWidth + 8,
             qPrintable(QStringLiteral("%1 for %2").arg(mosaic.width()).arg(pathWidth)));
    QVERIFY2(mosaic.height() >= pathHeight - 8 && mosaic.height() <= pathHeight + 8,
             qPrintable(QStringLiteral("%1 for %2").arg(mosaic.height()).arg(pathHeight)));
    QCOMPARE(view->canvasSize(), mosaic.size());
    const QString path = settings->path() + QStringLiteral("/mosaic.png");
    QVERIFY(view->writeImage(path, true));
    QCOMPARE(QImage(path).size(), mosaic.size());
}

void TestProcessing::panoramaIsWhiteWhereEmpty()
{
    window->advBar->stitchAction()->trigger();
    auto* view = qobject_cast<ZtStitchView*>(currentView());
    QVERIFY(view);
    double left = 0, top = 0, pixel = 1;
    rvd().FieldOfView(static_cast<ZtUCamera*>(camera)->handle, &left, &top, &pixel);
    // An L: a row to the right, then down by one and a half frames, so the mosaic's lower
    // left stays empty.
    const double stepX = kWidth * pixel / 4, stepY = kHeight * pixel / 8;
    const int columns = 7, rows = 12;
    const double x0 = -4 * stepX, y0 = -6 * stepY, focus = rvd().Depth(0, 0);
    std::shared_ptr<CZtProcessor> processor = camera->stitchProcessor;
    int reports = 0;
    connect(camera, &ZtCamera::showStitchImage, this, [&reports] { ++reports; });
    auto frame = [&](double x, double y) {
        const int before = reports;
        frameAt(x, y, focus);
        QTRY_VERIFY_WITH_TIMEOUT(reports > before, 20000);
        processor->canvas().drain();
    };
    for (int c = 0; c < columns && !QTest::currentTestFailed(); ++c)
        frame(x0 + c * stepX, y0);
    for (int r = 1; r <= rows && !QTest::currentTestFailed(); ++r)
        frame(x0 + (columns - 1) * stepX, y0 + r * stepY);
    if (QTest::currentTestFailed())
        return;
    // While it runs, the empty canvas shows its checkerboard.
    window->advBar->stitchAction()->trigger();
    QVERIFY(!view->isBusy());

    // The finished image: white below the row and left of the column, in the tab and in
    // every file saved from it.
    const QImage mosaic = view->image().convertToFormat(QImage::Format_RGB888);
    // The canvas paints a frame once the stage moved half a frame: the column may end a
    // step short.
    const int pathWidth = int(std::lround((columns - 1) * stepX / pixel)) + kWidth;
    const int pathHeight = int(std::lround(rows * stepY / pixel)) + kHeight;
    QVERIFY2(qAbs(mosaic.width() - pathWidth) <= 8 && mosaic.height() >= pathHeight - kHeight / 4 &&
                 mosaic.height() <= pathHeight + 8,
             qPrintable(QStringLiteral("%1 x %2").arg(mosaic.width()).arg(mosaic.height())));
    const QRect empty(16, kHeight + 16, mosaic.width() - kWidth - 32, mosaic.height() - kHeight - 32);
    QVERIFY(empty.width() > 100 && empty.height() > 100);
    const auto whiteIn = [&empty](const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = empty.top(); y <= empty.bottom(); ++y) {
            const uchar* row = rgb.constScanLine(y);
            for (int x = empty.left() * 3; x <= empty.right() * 3 + 2; ++x)
                if (row[x] != 255)
                    return QStringLiteral("%1 at %2, %3").arg(row[x]).arg(x / 3).arg(y);
        }
        return QString();
    };
    QString where = whiteIn(mosaic);
    QVERIFY2(where.isEmpty(), qPrintable(where));
    // The painted part is the specimen's.
    QVERIFY(mosaic.pixelColor(kWidth / 2, kHeight / 2) != QColor(Qt::white));

    const QString folder = qEnvironmentVariable("MIRELVA_PROCESS_SHOT");
    for (const char* name : {"panorama.png", "panorama.tif"}) {
        const QString path = settings->path() + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(view->writeImage(path, true));
        const QImage saved(path);
        QCOMPARE(saved.size(), mosaic.size());
        where = whiteIn(saved);
        QVERIFY2(where.isEmpty(), qPrintable(QLatin1String(name) + QStringLiteral(": ") + where));
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QFile::remove(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(QFile::copy(path, folder + QLatin1Char('/') + QLatin1String(name)));
        }
    }
    writeShot(*window, "process-panorama.png");
}

void TestProcessing::repeatedStartStop()
{
    const int tabs = window->tabWidget->count();
    for (int i = 0; i < 20; ++i) {
        QAction* action = i % 2 ? window->advBar->stitchAction() : window->advBar->edfAction();
        action->trigger();
        QVERIFY(camera->isProcessing());
        frameAt(i, 0, i % 5);
        frameAt(10 + i, 0, i % 5);
        action->trigger();
        QVERIFY(!camera->isProcessing());
        QVERIFY(!window->findBusyProcessView());
    }
    QCOMPARE(window->tabWidget->count(), tabs + 20);
    QVERIFY(window->advBar->stitchAction()->isEnabled() && window->advBar->edfAction()->isEnabled());
}

void TestProcessing::cameraClosedMidRun_data()
{
    QTest::addColumn<bool>("stitch");
    QTest::newRow("depth of field") << false;
    QTest::newRow("stitching") << true;
}

void TestProcessing::cameraClosedMidRun()
{
    QFETCH(bool, stitch);
    (stitch ? window->advBar->stitchAction() : window->advBar->edfAction())->trigger();
    for (int i = 0; i < 4; ++i)
        frameAt(10 * i, 0, i);
    ZtView* view = window->findBusyProcessView();
    QVERIFY(view);
    // The camera closes by itself (as a vanished device does): the run ends, its tab
    // keeps the result; then the panel lets the camera go. Reports still queued reach a
    // camera that no longer processes, or none.
    camera->closeCamera();
    QVERIFY(!camera->isProcessing());
    QVERIFY(!view->isBusy());
    window->ctrlPanel->closeCamera();
    camera = nullptr;
    QTest::qWait(50);
    QVERIFY(!window->advBar->stitchAction()->isEnabled());
    QVERIFY(!window->advBar->edfAction()->isEnabled());
}

void TestProcessing::modeThatCannotStartLeavesBarIdle()
{
    // No camera: the click changes nothing for good.
    window->ctrlPanel->closeCamera();
    camera = nullptr;
    const int tabs = window->tabWidget->count();
    window->advBar->setActionsEnabled(true);
    window->advBar->edfAction()->trigger();
    QVERIFY(!window->advBar->isEdfOn());
    QCOMPARE(window->tabWidget->count(), tabs);
}

void TestProcessing::failureStopsBeforeTheBox_data()
{
    QTest::addColumn<bool>("stitch");
    QTest::addColumn<QString>("text");
    QTest::newRow("depth of field") << false << lookupString("ids_errgeneric");
    QTest::newRow("stitching") << true << lookupString("ids_stitchfail");
}

void TestProcessing::failureStopsBeforeTheBox()
{
    QFETCH(bool, stitch);
    QFETCH(QString, text);
    (stitch ? window->advBar->stitchAction() : window->advBar->edfAction())->trigger();
    ZtView* view = window->findBusyProcessView();
    QVERIFY(view);
    // When the box is up, the run has already ended and the bar is idle.
    bool stoppedFirst = false;
    ModalAnswers answers;
    QList<SeenBox> boxes;
    answers.add([&](QWidget* modal) {
        stoppedFirst = !camera->isProcessing() && !view->isBusy() && !window->advBar->isEdfOn() &&
                       !window->advBar->isStitching() && window->advBar->edfAction()->isEnabled();
        clickBoxButton(ZtMessageBox::Ok, &boxes)(modal);
    });
    // A processor's failure event, as its worker reports it.
    if (stitch)
        emit camera->doStitchEvent(CZtProcessor::EventFailure);
    else
        emit camera->doEdfEvent(CZtEdfProcessor::FusionFailed);
    QTRY_COMPARE(boxes.size(), 1);
    QVERIFY(stoppedFirst);
    QVERIFY(boxes.first().text.contains(text.left(20)));
    // A second report of the same failure finds nothing running: no second box.
    if (stitch)
        emit camera->doStitchEvent(CZtProcessor::EventFailure);
    else
        emit camera->doEdfEvent(CZtEdfProcessor::FusionFailed);
    QTest::qWait(50);
    QCOMPARE(boxes.size(), 1);
}

void TestProcessing::resolutionChangeEndsTheRun()
{
    window->advBar->edfAction()->trigger();
    QVERIFY(camera->isProcessing());
    ZtView* view = window->findBusyProcessView();
    QVERIFY(view);
    // Frames of another size than the run's end it on the window's thread; the tab keeps
    // what it had.
    std::vector<uchar> other(size_t(((kWidth / 2) * 3 + 3) & ~3) * size_t(kHeight / 2), 50);
    camera->feedProcessor(other.data(), kWidth / 2, kHeight / 2, 8);
    camera->feedProcessor(other.data(), kWidth / 2, kHeight / 2, 8);
    QTRY_VERIFY(!camera->isProcessing());
    QVERIFY(!view->isBusy());
    QCOMPARE(view->imageSize(), QSize(kWidth, kHeight));
    QVERIFY(window->advBar->edfAction()->isEnabled() && window->advBar->stitchAction()->isEnabled());
}

ZtView* TestProcessing::finishedRun(bool stitch)
{
    QAction* action = stitch ? window->advBar->stitchAction() : window->advBar->edfAction();
    action->trigger();
    ZtView* view = window->findBusyProcessView();
    std::shared_ptr<CZtProcessor> processor = camera->stitchProcessor;
    int reports = 0;
    QMetaObject::Connection counting =
        stitch ? connect(camera, &ZtCamera::showStitchImage, this, [&reports] { ++reports; })
               : connect(camera, &ZtCamera::showEdfImage, this, [&reports] { ++reports; });
    for (int i = 0; i < 3; ++i) {
        frameAt(40.0 * i, 0, rvd().Depth(0, 0) + i);
        if (!QTest::qWaitFor([&] { return reports > i; }, 20000))
            break;
        if (processor)
            processor->canvas().drain();
    }
    disconnect(counting);
    action->trigger();
    return view && !view->isBusy() && reports == 3 ? view : nullptr;
}

void TestProcessing::drawRectangle(ZtView* view)
{
    ZtMeasureManager* manager = view->measureManager();
    window->onShapeClicked(ACT_RECT);
    for (const QPointF p : {QPointF(20, 20), QPointF(120, 90)}) {
        QMouseEvent press(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        manager->mousePress(&press, p);
        QMouseEvent release(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        manager->mouseRelease(&release, p);
    }
}

void TestProcessing::finishedMosaicClosedWithSaveKeepsItsShapes_data()
{
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("layer");
    QTest::newRow("tab closed, shapes in the file") << false << true;
    QTest::newRow("tab closed, shapes burned in") << false << false;
    QTest::newRow("window closed, shapes in the file") << true << true;
}

void TestProcessing::finishedMosaicClosedWithSaveKeepsItsShapes()
{
    QFETCH(bool, quit);
    QFETCH(bool, layer);
    window->layerMode = layer;
    ZtView* view = finishedRun(true);
    QVERIFY(qobject_cast<ZtStitchView*>(view));
    const QImage mosaic = view->image().convertToFormat(QImage::Format_RGB888);
    QVERIFY(!mosaic.isNull());
    drawRectangle(view); // measured on the finished mosaic
    QCOMPARE(view->measureManager()->shapes().size(), 1);

    // Closed with Save: the tab by a double click on it, or the whole window.
    const QString path = settings->path() + QStringLiteral("/measured.png");
    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Yes));
    answers.add(answerFileDialog(path));
    if (quit) {
        QVERIFY(window->close());
        camera = nullptr; // closing the live tab let the camera go
    } else {
        const int index = window->tabWidget->indexOf(view);
        QTabBar* bar = window->tabWidget->tabBar();
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(window->tabWidget->indexOf(view), -1);
    }
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);

    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(saved.size(), mosaic.size());
    double resolution = 0;
    const QList<ZtShape*> stored = ZtImageAnnotator::instance().readImageAnnotation(path, resolution);
    QCOMPARE(stored.size(), layer ? 1 : 0);
    qDeleteAll(stored);
    // Burned in, the rectangle's edge changed the pixels it lies on.
    QCOMPARE(saved != mosaic, !layer);
}

// Closing a finished tab with Save and then giving up at the file dialog leaves the tab
// as it was: its shapes and their undo history.
void TestProcessing::closeGivenUpAtTheFileDialogKeepsEverything_data()
{
    QTest::addColumn<bool>("stitch");
    QTest::newRow("depth of field") << false;
    QTest::newRow("stitching") << true;
}

void TestProcessing::closeGivenUpAtTheFileDialogKeepsEverything()
{
    QFETCH(bool, stitch);
    ZtView* view = finishedRun(stitch);
    QVERIFY(view);
    drawRectangle(view);
    ZtMeasureManager* manager = view->measureManager();
    QCOMPARE(manager->shapes().size(), 1);
    QVERIFY(manager->undoStack()->canUndo());

    ModalAnswers answers;
    answers.add(clickBoxButton(ZtMessageBox::Yes));
    answers.add(answerFileDialog(QString()));
    const int index = window->tabWidget->indexOf(view);
    QTabBar* bar = window->tabWidget->tabBar();
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(window->tabWidget->indexOf(view), index);
    QCOMPARE(manager->shapes().size(), 1);
    QVERIFY(manager->undoStack()->canUndo());
    QVERIFY(view->isModified());
}

QTEST_MAIN(TestProcessing)
#include "tst_processing.moc"
