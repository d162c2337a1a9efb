// The control panel in the main window with the real simulated libraries: the camera list,
// a live view with frames, the exposure slider reaching the library and the picture, a
// still in a new tab, a recording that ffprobe reads, the status bar of a fresh camera (its
// frame rate, the recording's time, the notice that goes), unplugging, open/close cycles
// that leave exactly the wiring's connections while open and none after, and a camera that
// sends no frame, which the status bar reports.
#include "checkrow.h"
#include "mainwindow.h"
#include "messageboxanswers.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedprogram.h"
#include "sliderrow.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztcamlistpanel.h"
#include "ztcapturepanel.h"
#include "ztctrlpanel.h"
#include "ztexppanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttriggerpanel.h"
#include "ztucamera.h"
#include "ztvideoview.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolBar>
#include <QtTest>

using namespace TestSupport;
using RaveradTest::rvd;

namespace {

class CountingWindow : public MainWindow
{
public:
    int shown = 0;
    QImage last;
    void showPicture(const LivePicture& live) override
    {
        const QImage& picture = live.picture;
        MainWindow::showPicture(live);
        ++shown;
        last = picture.convertToFormat(QImage::Format_RGB888);
    }
};

// Shows the window and lists the cameras the simulated library was configured with.
ZtCtrlPanel* showAndList(CountingWindow& window)
{
    window.show();
    window.ctrlPanel->enumerateCameras(true);
    return window.ctrlPanel;
}

struct Receivers : QObject {
    static int of(const QObject* object, const char* signal)
    {
        return (object->*(&Receivers::receivers))(signal);
    }
};

QStringList callLog()
{
    QByteArray buffer(1 << 22, '\0');
    rvd().CallLog(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.constData()).split('\n', Qt::SkipEmptyParts);
}

double meanLevel(const QImage& image)
{
    if (image.isNull())
        return -1.0;
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width() * 3; x += 12) {
            sum += row[x];
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

ZTCamList entryNamed(ZtCtrlPanel* panel, const QString& name)
{
    for (const ZTCamList& entry : panel->camListPanel->cameras())
        if (entry.name == name)
            return entry;
    return ZTCamList();
}

// The simulated library with this one camera, shown in the window and opened from its
// list; null when the configuration is refused.
ZtCtrlPanel* openSoleCamera(CountingWindow& window, const char* config)
{
    if (!rvd().configure(config))
        return nullptr;
    rvd().SetStepped(0);
    window.resize(1600, 1000);
    ZtCtrlPanel* panel = showAndList(window);
    emit panel->camListPanel->camClicked(panel->camListPanel->cameras().value(0));
    return panel;
}

// The frames a second the status bar shows; -1 when it shows none.
double shownRate(const CountingWindow& window)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(": ([0-9.]+),")).match(window.fpsItem->text());
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

} // namespace

class TestCtrlPanelIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void liveCameraEndToEnd();
    void unplugClosesWithMessage();
    void statusBarOfAFreshCamera();
    void statusBarOfAWaitingCamera();
    void statusBarShowsTheLibrarysRate();
    void openCloseCycles();
    void slowDiskRecordingSaysFramesLost();
    void silentCameraIsReported();

private:
    SdkFunctionTable table;
    TextDictionary dictionary;
    std::unique_ptr<TemporarySettings> settings;
};

void TestCtrlPanelIntegration::initTestCase()
{
    const QString failed = startWithSimulatedCameras(table, dictionary);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    qRegisterMetaType<eErrors>();
}

void TestCtrlPanelIntegration::init()
{
    settings = std::make_unique<TemporarySettings>();
    QVERIFY(rvd().Reset() >= 0);
    rvd().SetStepped(0);
}

void TestCtrlPanelIntegration::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.reset();
}

void TestCtrlPanelIntegration::liveCameraEndToEnd()
{
    CountingWindow window;
    window.resize(1600, 1000);
    window.show();
    ZtCtrlPanel* panel = window.ctrlPanel;
    QVERIFY(panel);
    QCOMPARE(window.cameraDock->widget(), static_cast<QWidget*>(panel));
    // The built-in simulated cameras are listed.
    const ZTCamList colour = entryNamed(panel, QStringLiteral("SimColor 5M"));
    QCOMPARE(colour.kind, 1);
    QCOMPARE(entryNamed(panel, QStringLiteral("SimMono 1.3M")).kind, 1);

    emit panel->camListPanel->camClicked(colour);
    QVERIFY(panel->camera);
    QVERIFY(window.findVideoView());
    QVERIFY(waitFor([&] { return window.shown >= 3; }, 60000));
    QCOMPARE(window.tabWidget->count(), 1);

    // Exposure by the slider: automatic exposure off first, as a user would.
    ZtExpPanel* exposure = panel->expPanel;
    exposure->autoExposureRow()->checkBox()->setChecked(true);
    exposure->autoExposureRow()->checkBox()->setChecked(false);
    QVERIFY(!exposure->isAEChecked());
    QCOMPARE(panel->camera->currentParams[ParamAutoExposureEnable].value, 0);
    QVERIFY(waitFor([&] { return window.shown >= 6; }, 60000));
    QSlider* slider = exposure->exposureRow()->slider();
    // A drag: pressed, moved, released.
    slider->setSliderDown(true);
    slider->setValue(slider->maximum() / 2);
    slider->setSliderDown(false);
    int before = window.shown;
    QVERIFY(waitFor([&] { return window.shown >= before + 8; }, 60000));
    const double bright = meanLevel(window.last);
    const qint64 brightUs = panel->camera->currentParams[ParamExposureTime].value;
    rvd().ClearLog();
    slider->setSliderDown(true);
    slider->setValue(slider->minimum());
    slider->setSliderDown(false);
    bool putExposure = false;
    for (const QString& line : callLog())
        putExposure = putExposure || line.contains(QLatin1String("put_ExpoTime"));
    QVERIFY(putExposure);
    before = window.shown;
    QVERIFY(waitFor([&] { return window.shown >= before + 8; }, 60000));
    const double dark = meanLevel(window.last);
    QVERIFY2(dark < bright, qPrintable(QStringLiteral("%1 -> %2 (%3 us)").arg(bright).arg(dark).arg(
                                           panel->camera->currentParams[ParamExposureTime].value) + QStringLiteral(" from %1 us, range %2..%3 slider %4..%5").arg(brightUs).arg(panel->camera->currentParams[ParamExposureTime].minimum).arg(panel->camera->currentParams[ParamExposureTime].maximum).arg(slider->minimum()).arg(slider->maximum())));

    // A still opens a new tab.
    panel->capturePanel->snapPushButton()->click();
    QVERIFY(waitFor([&] { return window.tabWidget->count() == 2; }, 60000));
    window.tabWidget->setCurrentIndex(0);

    // Two seconds of recording give a video file that plays as long.
    QElapsedTimer recording;
    recording.start();
    panel->capturePanel->recordPushButton()->click();
    QVERIFY(waitFor([&] { return panel->camera && panel->camera->isRecording(); }, 5000));
    const QString path = panel->camera->videoPath;
    QTest::qWait(2000);
    const qint64 recordedMs = recording.elapsed(); // the rest of the file is written after
    panel->capturePanel->recordPushButton()->click();
    QVERIFY(waitFor([&] { return !panel->camera->isRecording(); }, 10000));
    // The file ends when the writer closes: after the press, once the frame whose write
    // was under way is written, and before the stop returns.
    const qint64 stoppedMs = recording.elapsed();
    QVERIFY2(path.endsWith(QLatin1String(".mp4")), qPrintable(path));
    QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
    const ProbedVideo video = probeVideo(path);
    QVERIFY2(!video.framesMs.isEmpty(), qPrintable(video.error));
    QVERIFY2(video.durationMs >= 0.95 * recordedMs && video.durationMs <= stoppedMs + 0.05 * recordedMs,
             qPrintable(QStringLiteral("%1 ms played for %2 ms recorded (stopped at %3 ms)")
                            .arg(video.durationMs)
                            .arg(recordedMs)
                            .arg(stoppedMs)));

    panel->closeCamera();
}

void TestCtrlPanelIntegration::statusBarOfAFreshCamera()
{
    CountingWindow window;
    window.resize(1600, 1000);
    window.show();
    ZtCtrlPanel* panel = window.ctrlPanel;
    emit panel->camListPanel->camClicked(entryNamed(panel, QStringLiteral("SimColor 5M")));
    QVERIFY(panel->camera);

    // The first rate a recording would be given is that of the frames coming in, not an
    // average that takes in the start.
    QVERIFY(waitFor([&] { return window.shown >= 3; }, 20000));
    QSignalSpy ticks(panel, &ZtCtrlPanel::notifyFpsInfo);
    QVERIFY(ticks.wait(3000));
    double shownRate = 0.0;
    {
        RoadLocker lock(panel->camera);
        shownRate = panel->camera->recordFrameRate;
    }
    // The camera's own count of its frames, over the next seconds.
    QElapsedTimer clock;
    clock.start();
    const int from = panel->camera->frameCount;
    QTest::qWait(3000);
    const double trueRate = (panel->camera->frameCount - from) * 1000.0 / double(clock.elapsed());
    // Wide bounds: a loaded machine changes the simulated camera's pace; an average since
    // the start is off by tens of times.
    QVERIFY2(shownRate > 0.35 * trueRate && shownRate < 2.5 * trueRate,
             qPrintable(QStringLiteral("%1 shown, %2 measured").arg(shownRate).arg(trueRate)));

    // The recording's time shows at once and keeps up with the clock: never ahead of it,
    // never a second and a half behind. A small camera, so the window keeps its pace.
    panel->closeCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(rvd().configure("camera color name=Small resolution=320x240\n"));
    rvd().SetStepped(0);
    panel->enumerateCameras(true);
    emit panel->camListPanel->camClicked(entryNamed(panel, QStringLiteral("Small")));
    QVERIFY(panel->camera);
    QVERIFY(waitFor([&] { return window.shown >= 3; }, 20000));
    panel->capturePanel->recordPushButton()->click();
    QVERIFY(panel->camera->isRecording());
    QVERIFY2(window.recordItem->text().endsWith(QLatin1String("00:00:00")),
             qPrintable(window.recordItem->text()));
    qint64 worstLag = 0;
    for (qint64 now = 0; now < 3300;) {
        QTest::qWait(50);
        now = panel->camera->recordStart.msecsTo(QTime::currentTime());
        const QString text = window.recordItem->text();
        const int shown = text.rightRef(2).toInt();
        QVERIFY2(shown * 1000 <= now, qPrintable(QStringLiteral("%1 at %2 ms").arg(text).arg(now)));
        worstLag = qMax(worstLag, now - shown * 1000);
    }
    QVERIFY2(worstLag < 1500, qPrintable(QString::number(worstLag)));
    panel->capturePanel->recordPushButton()->click();
    QVERIFY(waitFor([&] { return !panel->camera->isRecording(); }, 10000));
    const QString path = panel->camera->videoPath;

    // The notice of the file stays until the next message: the user has time to read where
    // the recording went.
    QVERIFY(waitFor([&] { return window.messageItem->isVisible(); }, 5000));
    QVERIFY2(window.messageItem->toolTip().contains(QFileInfo(path).fileName()),
             qPrintable(window.messageItem->toolTip()));
    QTest::qWait(4500);
    QVERIFY(window.messageItem->isVisible());
    QVERIFY2(window.messageItem->toolTip().contains(QFileInfo(path).fileName()),
             qPrintable(window.messageItem->toolTip()));

    // A quick save's notice replaces it and goes after three seconds.
    QVERIFY(waitFor([&] { return window.shown >= 1; }, 20000));
    QWidget* quickSave = nullptr;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        if (!quickSave)
            quickSave = bar->widgetForAction(window.quickSaveAction);
    QVERIFY(quickSave && quickSave->isEnabled());
    QTest::mouseClick(quickSave, Qt::LeftButton);
    QVERIFY(waitFor([&] { return window.messageItem->toolTip().startsWith(lookupString("ids_quicksave")); }, 10000));
    clock.restart();
    QVERIFY(waitFor([&] { return !window.messageItem->isVisible(); }, 6000));
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
    panel->closeCamera();
}

void TestCtrlPanelIntegration::statusBarOfAWaitingCamera()
{
    // A camera switched to trigger mode sends nothing until it is triggered: the rate of
    // the last moments is none, not the rate it streamed at before.
    CountingWindow window;
    ZtCtrlPanel* panel = openSoleCamera(window, "camera softtrigger name=Waiting resolution=320x240\n");
    QVERIFY(panel && panel->camera);
    QVERIFY(waitFor([&] { return window.shown >= 5; }, 20000));
    const auto rateShown = [&] { return shownRate(window); };
    QVERIFY(waitFor([&] { return rateShown() > 1.0; }, 5000));

    QRadioButton* trigger = panel->triggerPanel->triggerRadio();
    QVERIFY(trigger->isVisibleTo(&window));
    QTest::mouseClick(trigger, Qt::LeftButton, Qt::NoModifier, QPoint(6, trigger->height() / 2));
    QVERIFY(trigger->isChecked());
    QVERIFY2(waitFor([&] { return rateShown() == 0.0; }, 5000), qPrintable(window.fpsItem->text()));
    panel->closeCamera();
}

void TestCtrlPanelIntegration::statusBarShowsTheLibrarysRate()
{
    CountingWindow window;
    ZtCtrlPanel* panel = openSoleCamera(window, "camera color name=Small resolution=320x240\n");
    QVERIFY(panel);
    auto* camera = qobject_cast<ZtUCamera*>(panel->camera);
    QVERIFY(camera);
    QVERIFY(waitFor([&] { return window.shown >= 3; }, 20000));
    const auto rateShown = [&] { return shownRate(window); };

    // The library counts 617 frames in 500 ms (far more than come): the status bar shows its
    // 1234 a second, whatever the frames took to reach the window; a recording still gets
    // the measured rate.
    QCOMPARE(rvd().ReportFrameRate(camera->handle, 617, 500), 0);
    QVERIFY2(waitFor([&] { return rateShown() == 1234.0; }, 5000), qPrintable(window.fpsItem->text()));
    {
        RoadLocker lock(camera);
        QVERIFY2(camera->recordFrameRate < 500.0f, qPrintable(QString::number(camera->recordFrameRate)));
    }

    // A library that gives no rate (no milliseconds): the measured one.
    QCOMPARE(rvd().ReportFrameRate(camera->handle, 0, 0), 0);
    QVERIFY2(waitFor([&] { return rateShown() > 1.0 && rateShown() < 500.0; }, 5000),
             qPrintable(window.fpsItem->text()));
    QCOMPARE(rvd().ReportFrameRate(camera->handle, -1, 0), 0);
    panel->closeCamera();
}

void TestCtrlPanelIntegration::unplugClosesWithMessage()
{
    // Small frames: the first one comes soon also on a loaded machine.
    QVERIFY(rvd().configure(RaveradTest::smallCameras()));
    rvd().SetStepped(0);
    CountingWindow window;
    ZtCtrlPanel* panel = showAndList(window);
    const ZTCamList colour = panel->camListPanel->cameras().first();
    emit panel->camListPanel->camClicked(colour);
    QVERIFY(panel->camera);
    QVERIFY(waitFor([&] { return window.shown >= 1; }, 20000));
    QVERIFY(!lookupString(errorTextKey(ERROR_DEVICE_REMOVED)).isEmpty());
    QList<SeenBox> seen;
    ModalAnswers answers;
    answers.add(clickBoxButton(128, &seen));
    QSignalSpy errors(panel, &ZtCtrlPanel::errorOccured);
    rvd().SetPlugged(0, 0);
    waitFor([&] { return !panel->camera && answers.shown() >= 1; }, 10000);
    QVERIFY(!panel->camera);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).value<eErrors>(), ERROR_DEVICE_REMOVED);
    QCOMPARE(answers.shown(), 1);
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().text.contains(lookupString(errorTextKey(ERROR_DEVICE_REMOVED))), qPrintable(seen.first().text));
    QVERIFY(entryNamed(panel, colour.name).name.isEmpty());
    rvd().SetPlugged(0, 1);
}

void TestCtrlPanelIntegration::slowDiskRecordingSaysFramesLost()
{
    auto setWriteDelay =
        reinterpret_cast<int (*)(int)>(table.networkLibrary->resolve("KsnSim_SetWriteDelay"));
    QVERIFY(setWriteDelay);
    // Small frames: a loaded machine still shows many of them while one write is under way.
    QVERIFY(rvd().configure(RaveradTest::smallCameras()));
    rvd().SetStepped(0);
    CountingWindow window;
    ZtCtrlPanel* panel = showAndList(window);
    emit panel->camListPanel->camClicked(panel->camListPanel->cameras().first());
    QVERIFY(panel->camera);
    QVERIFY(waitFor([&] { return window.shown >= 2; }, 20000));

    // The disk takes three seconds per frame: the live view keeps going, the recording
    // leaves frames out, and says how many when it stops. A live view that waited on the
    // disk would need four whole writes (12 s) for five more frames.
    const int writeMs = 3000;
    setWriteDelay(writeMs);
    panel->capturePanel->recordPushButton()->click();
    QVERIFY(waitFor([&] { return panel->camera->isRecording(); }, 5000));
    const QString path = panel->camera->videoPath;
    const int shown = window.shown;
    QVERIFY(waitFor([&] { return window.shown >= shown + 5; }, 4 * writeMs - 2000));
    panel->capturePanel->recordPushButton()->click();
    // Stopping waits for the write under way.
    QVERIFY(waitFor([&] { return !panel->camera->isRecording(); }, 60000));
    setWriteDelay(0);
    const quint64 lost = panel->camera->recordingFramesLost();
    QVERIFY(lost > 0);
    const QString said = window.messageItem->toolTip();
    QCOMPARE(said, formatText(lookupString("ids_recordlost"), path, qulonglong(lost)));
    QVERIFY2(said.contains(QString::number(lost)), qPrintable(said));
    panel->closeCamera();
}

void TestCtrlPanelIntegration::openCloseCycles()
{
    QVERIFY(rvd().configure(RaveradTest::smallCameras()));
    rvd().SetStepped(0);
    CountingWindow window;
    ZtCtrlPanel* panel = showAndList(window);
    const ZTCamList entry = panel->camListPanel->cameras().first();
    QCOMPARE(entry.kind, 1);
    using Key = QPair<const QObject*, QByteArray>;
    const auto keyOf = [&](const ZtCtrlPanel::WiringRow& row) {
        return Key(panel->roleObject(row.sender), QByteArray(row.signal));
    };
    QMap<Key, int> baseline;
    for (const auto& row : ZtCtrlPanel::wiringRows())
        if (row.sender != ZtCtrlPanel::RoleCamera)
            baseline[keyOf(row)] = Receivers::of(panel->roleObject(row.sender), row.signal);
    for (int cycle = 0; cycle < 5; ++cycle) {
        emit panel->camListPanel->camClicked(entry);
        QPointer<ZtCamera> camera = panel->camera;
        QVERIFY(camera);
        QVERIFY(qobject_cast<ZtUCamera*>(camera));
        QMap<Key, int> rows;
        for (const auto& row : ZtCtrlPanel::wiringRows())
            ++rows[keyOf(row)];
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const int expected = it.value() + baseline.value(it.key(), 0);
            QVERIFY2(Receivers::of(it.key().first, it.key().second) == expected,
                     qPrintable(QStringLiteral("cycle %1 %2: %3 instead of %4")
                                    .arg(cycle)
                                    .arg(QString::fromLatin1(it.key().second))
                                    .arg(Receivers::of(it.key().first, it.key().second))
                                    .arg(expected)));
        }
        // The user closes the live view's tab.
        QVERIFY(window.tabWidget->closeAllExcept(-1));
        QVERIFY(!panel->camera);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!camera);
        for (auto it = baseline.cbegin(); it != baseline.cend(); ++it)
            QVERIFY2(Receivers::of(it.key().first, it.key().second) == it.value(), it.key().second.constData());
    }
}

// A camera that never sends a frame: five seconds after opening the status bar says so,
// and again at every information tick until a frame comes.
void TestCtrlPanelIntegration::silentCameraIsReported()
{
    QVERIFY(rvd().configure(RaveradTest::smallCameras())); // frames only when stepped
    CountingWindow window;
    ZtCtrlPanel* panel = showAndList(window);
    QElapsedTimer opened;
    opened.start();
    emit panel->camListPanel->camClicked(panel->camListPanel->cameras().first());
    auto* camera = qobject_cast<ZtUCamera*>(panel->camera);
    QVERIFY(camera);
    QVERIFY(
        formatText(lookupString("ids_noframe"), 5).startsWith(QLatin1String("The camera has sent no image")));
    const auto saying = [&] {
        return window.messageItem->isVisible() &&
               window.messageItem->toolTip().startsWith(QLatin1String("The camera has sent no image"));
    };
    QVERIFY(waitFor(saying, 20000));
    const qint64 waited = opened.elapsed();
    QVERIFY2(waited >= 5000, qPrintable(QString::number(waited)));
    // The seconds it waited: five and the exposure, or more on a slow machine.
    bool found = false;
    for (qint64 seconds = 5; seconds <= waited / 1000; ++seconds)
        found =
            found || window.messageItem->toolTip() == formatText(lookupString("ids_noframe"), int(seconds));
    QVERIFY2(found, qPrintable(window.messageItem->toolTip()));
    QCOMPARE(window.shown, 0);

    window.messageItem->hide(); // as a timed message goes
    QVERIFY(waitFor(saying, 10000));

    rvd().Step(camera->handle, 1);
    QVERIFY(waitFor([&] { return window.shown == 1; }, 20000));
    window.messageItem->hide();
    QTest::qWait(2500);
    QVERIFY(!window.messageItem->isVisible());
    panel->closeCamera();
}

QTEST_MAIN(TestCtrlPanelIntegration)
#include "tst_ctrlpanelintegration.moc"
