// Cameras in the main window on paths users take with the simulated libraries: F4 while
// depth of field or stitching runs, a triggered sequence's count in the status bar,
// triggered frames the disk cannot take, a time-lapse series that ends by its count, a
// monochrome camera's histogram, the dark frame kept when a mode ends, region rectangles
// under flips, a model with many resolutions, and the context a network camera streams
// with. Run with MIRELVA_MONO_SHOT=/tmp/mono.png to get
// a picture of the window with the monochrome camera open and its histogram unfolded.
#include "checkrow.h"
#include "diskfaults.h"
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "textformat.h"
#include "windowbuttons.h"
#include "ztadvbar.h"
#include "ztautocapturedlg.h"
#include "ztcamlistpanel.h"
#include "ztcapturepanel.h"
#include "ztctrlpanel.h"
#include "ztdfc.h"
#include "ztdfcpanel.h"
#include "ztflippanel.h"
#include "zthistpanel.h"
#include "zthistwidget.h"
#include "ztncamera.h"
#include "ztsavepanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttriggeroptiondlg.h"
#include "zttriggerpanel.h"
#include "ztucamera.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QtTest>

using RaveradTest::rvd;
using namespace TestSupport;

namespace {

ZTCamList entryNamed(ZtCtrlPanel& panel, int kind, const QString& name)
{
    for (const ZTCamList& entry : panel.camListPanel->cameras())
        if (entry.kind == kind && entry.name == name)
            return entry;
    return ZTCamList();
}

// Shows a panel's body and brings the widget into the dock's view, as a user scrolls to
// it before clicking.
void reveal(ZtPanel* panel, QWidget* widget)
{
    if (panel->isCollapsed())
        panel->hideGroupBox();
    scrollIntoView(widget);
}

// Switches the capture panel to triggered frames by a click on its radio button and sets
// the number of frames a sequence takes; *trigger is the panel. A failed check fails the
// calling test.
void chooseTriggerMode(ZtCtrlPanel* panel, int count, ZtTriggerPanel** trigger)
{
    *trigger = qobject_cast<ZtTriggerPanel*>(panel->capturePanel);
    QVERIFY(*trigger);
    reveal(*trigger, (*trigger)->triggerRadio());
    clickAtLeft((*trigger)->triggerRadio());
    QVERIFY((*trigger)->isTriggerMode());
    (*trigger)->countField()->setValue(count);
}

void clickTab(MainWindow& window, int index)
{
    QTabBar* bar = window.tabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(window.tabWidget->currentIndex(), index);
}

QRect whiteBalanceRect(ZtCamera* camera)
{
    QRect wb;
    camera->getAuxRects(nullptr, nullptr, &wb);
    return wb;
}

// Mean absolute difference of two images of one size, over every colour value.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (double(x.width()) * x.height() * 3);
}

// The context each network stream was started with, newest last.
QList<void*>& streamContexts()
{
    static QList<void*> contexts;
    return contexts;
}

} // namespace

class TestCameraPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quickSaveWhileProcessing_data();
    void quickSaveWhileProcessing();
    void triggeredFramesCountInStatusBar();
    void triggeredFramesOnFullDiskSaidInStatusBar();
    void timeLapseByCountSaysOnlyWhatWasLeftOut_data();
    void timeLapseByCountSaysOnlyWhatWasLeftOut();
    void monochromeHistogram();
    void darkFrameKeptWhenModeEnds();
    void flipsMirrorRectangles_data();
    void flipsMirrorRectangles();
    void everyResolutionListed();
    void networkStreamGetsTheWindow();

private:
    // Opens the n-th USB camera of the configuration in a shown window.
    ZtUCamera* openUsb(const QByteArray& config);
    void step(int frames = 1);
    // Closes the camera and drops every tab (finished processing tabs ask to be saved).
    void closeAll();

    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
    std::unique_ptr<MainWindow> window;
    ZtUCamera* usb = nullptr;
};

void TestCameraPaths::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestCameraPaths::init()
{
    settings = std::make_unique<TemporarySettings>();
    window = std::make_unique<MainWindow>();
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestCameraPaths::cleanup()
{
    closeAll();
    window.reset();
    settings.reset();
}

void TestCameraPaths::closeAll()
{
    if (!window)
        return;
    window->ctrlPanel->closeCamera();
    usb = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (window->tabWidget->count() > 0) {
        QWidget* tab = window->tabWidget->widget(0);
        window->tabWidget->removeTab(0);
        delete tab;
    }
}

ZtUCamera* TestCameraPaths::openUsb(const QByteArray& config)
{
    usb = openFirstUsbCamera(*window, config);
    return usb;
}

void TestCameraPaths::step(int frames)
{
    stepUsbCamera(*usb, frames);
}

void TestCameraPaths::quickSaveWhileProcessing_data()
{
    QTest::addColumn<bool>("stitch");
    QTest::newRow("depth of field") << false;
    QTest::newRow("stitching") << true;
}

void TestCameraPaths::quickSaveWhileProcessing()
{
    QFETCH(bool, stitch);
    // The stitching engine registers frames of 640 x 480 and more.
    QVERIFY(openUsb("camera color resolution=640x480\n"));
    // A folder of its own: the files are counted, and tests running beside this one
    // quick-save into the home's.
    QTemporaryDir own;
    SaveSettings ownSave = window->imageSave;
    ownSave.path = own.path();
    window->savePage->setSettings(ownSave, window->videoSave);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy saved(usb, &ZtCamera::quickSaveDone);

    // On the live tab F4 saves the next frame.
    QTest::keyClick(window.get(), Qt::Key_F4);
    step();
    QTRY_COMPARE(saved.count(), 1);
    const QString first = saved.at(0).at(0).toString();
    const QDir folder = QFileInfo(first).absoluteDir();
    const int before = folder.entryList(QDir::Files).size();
    const auto images = [&folder, before] { return folder.entryList(QDir::Files).size() - before + 1; };

    QAction* mode = stitch ? window->advBar->stitchAction() : window->advBar->edfAction();
    mode->trigger();
    QVERIFY(usb->isProcessing());
    const int liveTab = 0;
    QVERIFY(window->tabWidget->currentIndex() != liveTab);
    // Back on the live tab while the mode runs, F4 saves the picture the live view shows,
    // at once, and the status bar names the file.
    clickTab(*window, liveTab);
    step(2);
    QVERIFY(window->quickSaveAction->isEnabled());
    const QImage shown = window->findVideoView()->image();
    QVERIFY(!shown.isNull());
    QTest::keyClick(window.get(), Qt::Key_F4);
    QCOMPARE(images(), 2);
    const QString second = window->messageItem->toolTip();
    QVERIFY2(second != first && QFileInfo(second).absoluteDir() == folder, qPrintable(second));
    QImage written(second);
    QCOMPARE(written.size(), shown.size());
    QVERIFY2(meanDifference(written, shown) < 4.0, qPrintable(second)); // a lossy format may round
    QCOMPARE(saved.count(), 1);                                         // the camera was asked for nothing
    step(2);

    // Nothing more is saved after the mode ends: no request was left with the camera.
    mode->trigger();
    QVERIFY(!usb->isProcessing());
    clickTab(*window, liveTab);
    step(3);
    QTest::qWait(50);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(images(), 2);
}

void TestCameraPaths::triggeredFramesCountInStatusBar()
{
    QVERIFY(openUsb("camera softtrigger resolution=64x48 exposure=1000\n"));
    // Only the triggered frames may refresh the rate text here, not the one-second tick.
    window->ctrlPanel->infoTimer->stop();
    ZtTriggerPanel* trigger = nullptr;
    chooseTriggerMode(window->ctrlPanel, 3, &trigger);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy triggered(usb, &ZtCamera::multiTriggerd);
    reveal(trigger, trigger->sequenceButton());
    clickAtLeft(trigger->sequenceButton());
    for (int i = 1; i <= 3; ++i) {
        window->fpsItem->setItemText(QString());
        QTRY_VERIFY_WITH_TIMEOUT((step(), triggered.count() == i), 10000);
        const QString text = window->fpsItem->text();
        QVERIFY2(text.contains(QStringLiteral(": %1 / 3, ").arg(i)), qPrintable(text));
    }
}

// Triggered frames saved as files on a disk that takes none: each failure is said in the
// status bar, and no box stops the running sequence.
void TestCameraPaths::triggeredFramesOnFullDiskSaidInStatusBar()
{
    QVERIFY(openUsb("camera softtrigger resolution=64x48 exposure=1000\n"));
    QTemporaryDir folder;
    SaveSettings images;
    images.path = folder.path();
    images.type = 1;
    window->triggerOptionDlg->savePage->setSettings(images, window->videoSave);
    window->triggerShowMode = 2;
    ZtTriggerPanel* trigger = nullptr;
    chooseTriggerMode(window->ctrlPanel, 3, &trigger);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy triggered(usb, &ZtCamera::multiTriggerd);
    ModalAnswers answers;
    {
        DiskFullAt full(0);
        reveal(trigger, trigger->sequenceButton());
        clickAtLeft(trigger->sequenceButton());
        for (int i = 1; i <= 3; ++i) {
            window->messageItem->setItemText(QString());
            QTRY_VERIFY_WITH_TIMEOUT((step(), triggered.count() == i), 10000);
            const QString said = window->messageItem->toolTip();
            QVERIFY2(window->messageItem->isVisible() && said.contains(QStringLiteral("could not be saved")),
                     qPrintable(said));
            QCOMPARE(answers.shown(), 0);
        }
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCameraPaths::timeLapseByCountSaysOnlyWhatWasLeftOut_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("behind"); // frames that come while the window writes nothing
    QTest::newRow("writer keeps up, 3") << 3 << 0;
    QTest::newRow("writer keeps up, 5") << 5 << 0;
    // Four images wait for the writer; the next four frames are left out.
    QTest::newRow("writer behind") << 5 << 8;
}

// A series of every frame that ends by its count writes each image it took, and says
// only the frames it really left out.
void TestCameraPaths::timeLapseByCountSaysOnlyWhatWasLeftOut()
{
    QFETCH(int, count);
    QFETCH(int, behind);
    QVERIFY(openUsb("camera color resolution=64x48\n"));
    QTemporaryDir folder;
    window->imageSave.path = folder.path();
    QWidget* button = actionButton(window.get(), window->timeLapseAction);
    QVERIFY(button && button->isEnabled());
    ModalAnswers answers;
    answers.add([count](QWidget* modal) {
        auto* dialog = dynamic_cast<ZtAutoCaptureDlg*>(modal);
        QVERIFY(dialog);
        dialog->everyFrameRadio->setChecked(true);
        dialog->countCheck->setChecked(true);
        dialog->countSpin->setValue(count);
        dialog->okButton()->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(answers.shown(), 1);
    QVERIFY(usb->timeLapseRunning);
    window->messageItem->setItemText(QString());
    const auto files = [&] { return QDir(folder.path()).entryList(QDir::Files).size(); };

    // Frames while the window is busy elsewhere: only the frame thread runs.
    for (int i = 0; i < behind; ++i) {
        rvd().Step(usb->handle, 1);
        usb->waitForFrameThread();
    }
    // The writer catches up before the next frame.
    QCoreApplication::processEvents();
    const int leftOut = std::max(0, behind - ZtCamera::reportsInFlightLimit);
    QTRY_VERIFY_WITH_TIMEOUT((step(), !usb->timeLapseRunning), 30000);
    QCOMPARE(files(), count);
    QCOMPARE(window->timeLapseAction->toolTip(), lookupString("ids_videostarttimelapse"));
    const QString said = window->messageItem->isVisible() ? window->messageItem->toolTip() : QString();
    if (leftOut == 0)
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QCOMPARE(said, formatText(lookupString("ids_lapseend"), leftOut, 0));
    QCOMPARE(answers.unexpected(), 0);
}

void TestCameraPaths::monochromeHistogram()
{
    QVERIFY(openUsb("camera mono resolution=320x240 name=\"Lab Mono\"\n"
                    "camera color resolution=320x240 name=\"Lab Colour\"\n"));
    ZtHistPanel* hist = window->ctrlPanel->histPanel;
    const QStringList gray{lookupString("ids_gray")};
    const auto channels = [hist] {
        QStringList items;
        for (int i = 0; i < hist->channelBox()->count(); ++i)
            items << hist->channelBox()->itemText(i);
        return items;
    };
    QVERIFY(!usb->isColor());
    QCOMPARE(channels(), gray);
    QCOMPARE(hist->histWidget()->channel(), 4);
    // Choosing the only channel keeps the grey curve.
    reveal(hist, hist->channelBox());
    emit hist->channelBox()->currentIndexChanged(0);
    QCOMPARE(hist->histWidget()->channel(), 4);
    step(2);
    if (const QByteArray shot = qgetenv("MIRELVA_MONO_SHOT"); !shot.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(window->grab().save(QString::fromLocal8Bit(shot)));
    }

    // Reopened with the group its close stored, it is still monochrome.
    window->ctrlPanel->closeCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->ctrlPanel->onCamClicked(entryNamed(*window->ctrlPanel, 1, "Lab Mono"));
    QVERIFY(window->ctrlPanel->currentCamera());
    QCOMPARE(channels(), gray);
    QCOMPARE(hist->histWidget()->channel(), 4);

    // A colour camera gets the colour curves.
    window->ctrlPanel->closeCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->ctrlPanel->onCamClicked(entryNamed(*window->ctrlPanel, 1, "Lab Colour"));
    QVERIFY(window->ctrlPanel->currentCamera());
    QVERIFY(window->ctrlPanel->currentCamera()->isColor());
    QCOMPARE(channels(), (QStringList{lookupString("ids_red"), lookupString("ids_green"),
                                      lookupString("ids_blue"), lookupString("ids_rgb")}));
    usb = nullptr;
}

void TestCameraPaths::darkFrameKeptWhenModeEnds()
{
    QVERIFY(openUsb("camera color resolution=640x480\n"));
    ZtDfcPanel* dfc = window->ctrlPanel->dfcPanel;
    QCheckBox* enable = dfc->enableRow()->checkBox();
    reveal(dfc, dfc->captureButton());
    QCOMPARE(dfc->quantity() > 0, true);
    clickAtLeft(dfc->captureButton());
    step(dfc->quantity() + 1);
    QVERIFY(usb->dfc && usb->dfc->hasDarkFrame());
    reveal(dfc, enable);
    clickAtLeft(enable);
    QVERIFY(enable->isChecked());
    QVERIFY(usb->dfc->enabled);

    window->advBar->edfAction()->trigger();
    QVERIFY(usb->isProcessing());
    step();
    window->advBar->edfAction()->trigger();
    QVERIFY(!usb->isProcessing());

    // The correction is off, the dark frame stays, and the switch brings it back.
    QVERIFY(usb->dfc);
    QVERIFY(usb->dfc->hasDarkFrame());
    QVERIFY(!usb->dfc->enabled);
    QVERIFY(!enable->isChecked());
    clickTab(*window, 0);
    reveal(dfc, enable);
    clickAtLeft(enable);
    QVERIFY(enable->isChecked());
    QVERIFY(usb->dfc->enabled);

    // A new resolution has no dark frame: the switch goes.
    emit window->ctrlPanel->capturePanel->curPrevResIndexChanged(0);
    QVERIFY(!usb->dfc);
    QVERIFY(!enable->isChecked());
    QVERIFY(!enable->isEnabled());
}

void TestCameraPaths::flipsMirrorRectangles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("usb") << 1 << QString();
    QTest::newRow("network") << 2 << QStringLiteral("Network Colour 2M");
}

void TestCameraPaths::flipsMirrorRectangles()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    ZtCamera* camera = nullptr;
    if (kind == 1) {
        camera = openUsb("camera color resolution=320x240\n");
    } else {
        ZtCtrlPanel& panel = *window->ctrlPanel;
        QTRY_VERIFY_WITH_TIMEOUT(entryNamed(panel, 2, name).kind == 2, 10000);
        panel.onCamClicked(entryNamed(panel, 2, name));
        camera = panel.currentCamera();
    }
    QVERIFY(camera);
    const QSize frame(camera->frameHeader.biWidth, camera->frameHeader.biHeight);
    ZtFlipPanel* flips = window->ctrlPanel->flipPanel;
    QCheckBox* horizontal = flips->horizontalRow()->checkBox();
    QCheckBox* vertical = flips->verticalRow()->checkBox();
    reveal(flips, vertical);
    if (horizontal->isChecked())
        clickAtLeft(horizontal);
    if (vertical->isChecked())
        clickAtLeft(vertical);
    // A rectangle off the centre, as the user left it in the live view.
    const QRect drawn(QPoint(10, 20), QPoint(109, 99));
    camera->onAuxRectChanged(drawn, AUX_RECT_WB);
    const QRect before = whiteBalanceRect(camera);
    QVERIFY(!before.isNull());

    clickAtLeft(horizontal);
    QRect mirrored = whiteBalanceRect(camera);
    QCOMPARE(mirrored.size(), before.size());
    QCOMPARE(mirrored.left(), frame.width() - 1 - before.right());
    QCOMPARE(mirrored.right(), frame.width() - 1 - before.left());
    clickAtLeft(vertical);
    mirrored = whiteBalanceRect(camera);
    QCOMPARE(mirrored.top(), frame.height() - 1 - before.bottom());
    QCOMPARE(mirrored.bottom(), frame.height() - 1 - before.top());
    // Drawn again under both flips, it covers the same sensor pixels once unflipped.
    camera->onAuxRectChanged(mirrored, AUX_RECT_WB);
    clickAtLeft(horizontal);
    clickAtLeft(vertical);
    QCOMPARE(whiteBalanceRect(camera), before);
    usb = nullptr;
}

void TestCameraPaths::everyResolutionListed()
{
    QByteArray sizes;
    const int count = 20;
    for (int i = 0; i < count; ++i)
        sizes += (i ? "," : "") + QByteArray::number(64 + 16 * i) + "x" + QByteArray::number(48 + 8 * i);
    QVERIFY(openUsb("camera color resolution=" + sizes + "\n"));
    QComboBox* list = window->ctrlPanel->capturePanel->previewList();
    QCOMPARE(list->count(), count);
    QCOMPARE(usb->resolutions.size(), count);
    QCOMPARE(usb->resolutions.last(), QSize(64 + 16 * (count - 1), 48 + 8 * (count - 1)));
    // The last one can be chosen and streams at its size.
    list->setCurrentIndex(count - 1);
    step();
    QCOMPARE(QSize(usb->frameHeader.biWidth, usb->frameHeader.biHeight), usb->resolutions.last());
}

void TestCameraPaths::networkStreamGetsTheWindow()
{
    SdkNet_StartPullModeWithCallbackFn* real = table.Net_StartPullModeWithCallback.get();
    static SdkNet_StartPullModeWithCallbackFn* passOn = nullptr;
    passOn = real;
    streamContexts().clear();
    table.Net_StartPullModeWithCallback.set([](SdkHandle handle, void* context) {
        streamContexts() << context;
        return passOn(handle, context);
    });
    ZtCtrlPanel& panel = *window->ctrlPanel;
    QTRY_VERIFY_WITH_TIMEOUT(entryNamed(panel, 2, "Network Colour 2M").kind == 2, 10000);
    panel.onCamClicked(entryNamed(panel, 2, "Network Colour 2M"));
    table.Net_StartPullModeWithCallback.set(real);
    QVERIFY(qobject_cast<ZtNCamera*>(panel.currentCamera()));
    // The window the library's event callback was started with, not one of its bases.
    QCOMPARE(streamContexts(), QList<void*>{static_cast<void*>(window.get())});
}

QTEST_MAIN(TestCameraPaths)
#include "tst_camerapaths.moc"
