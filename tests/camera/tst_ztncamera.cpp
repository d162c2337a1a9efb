// The network camera against the simulated network-camera library: the parameter record
// per kind of camera, flip ids, the white-balance rectangle, parameter refreshes held off
// while a slider is pressed, the light-frequency rules, recording by the library, and the
// resolution change that reopens the camera while the event loop keeps running.
#include "camerahost.h"
#include "frameops.h"
#include "sdkfunctiontable.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztncamera.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QStandardPaths>
#include <QtTest>

namespace {

class FakeHost : public CameraHost
{
public:
    QString videoPath;
    int shown = 0;
    QSize lastShown;
    int currentViewKind() const override { return LiveView; }
    void showPicture(const LivePicture& live) override
    {
        ++shown;
        lastShown = live.picture.size();
    }
    QString quickSavePath(bool video) override { return video ? videoPath : QString(); }
};

// The camera the library's events go to, as the control panel relays them.
QPointer<ZtNCamera> eventTarget;

void relay(int event, int param, void*)
{
    QPointer<ZtNCamera> camera = eventTarget;
    if (!camera)
        return;
    QMetaObject::invokeMethod(
        camera.data(), [camera, event, param] { if (camera) emit camera->eventOccurred(uint(event), uint(param)); },
        Qt::QueuedConnection);
}

} // namespace

class TestZtNCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void recordPerKind_data();
    void recordPerKind();
    void wbRectSentAndReadBack();
    void heldSliderIgnoresRefresh();
    void temperatureWithAutoWhiteBalance();
    void lightFrequencyRules();
    void framesAndStill();
    void deviceChangesItsFrameSize();
    void frameInFlightAcrossASizeChange();
    void sizeSwitchRightBeforePull();
    void recording();
    void refusedRecording();
    void resolutionChangeKeepsLoopRunning();
    void failedReopen();

private:
    std::unique_ptr<ZtNCamera> open(int index);
    void step(ZtNCamera& camera, int frames);

    SdkFunctionTable table;
    TextDictionary dictionary;
    FakeHost host;
    QTemporaryDir dir;
    std::unique_ptr<TestSupport::TemporarySettings> settings;
    int (*setStepped)(int) = nullptr;
    int (*stepFrames)(SdkHandle, int) = nullptr;
    int (*raise)(int, int) = nullptr;
    int (*failNext)(const char*, int, int) = nullptr;
    int (*setFrameSize)(SdkHandle, int, int) = nullptr;
    int (*setFrameSizeBeforePull)(SdkHandle, int, int) = nullptr;
    QVector<SdkNetDeviceRecord> records;
};

void TestZtNCamera::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, TestSupport::appDirectory()));
    setStepped = reinterpret_cast<int (*)(int)>(table.networkLibrary->resolve("KsnSim_SetStepped"));
    stepFrames = reinterpret_cast<int (*)(SdkHandle, int)>(table.networkLibrary->resolve("KsnSim_Step"));
    raise = reinterpret_cast<int (*)(int, int)>(table.networkLibrary->resolve("KsnSim_RaiseEvent"));
    failNext = reinterpret_cast<int (*)(const char*, int, int)>(table.networkLibrary->resolve("KsnSim_FailNext"));
    setFrameSize =
        reinterpret_cast<int (*)(SdkHandle, int, int)>(table.networkLibrary->resolve("KsnSim_SetFrameSize"));
    setFrameSizeBeforePull = reinterpret_cast<int (*)(SdkHandle, int, int)>(
        table.networkLibrary->resolve("KsnSim_SetFrameSizeBeforePull"));
    QVERIFY(setStepped && stepFrames && raise && failNext && setFrameSize && setFrameSizeBeforePull);
    setCameraHost(&host);
    setTextDictionary(&dictionary);
    QCOMPARE(table.Net_Init(&relay, nullptr), 0);
    records.resize(SDK_MAX_NET_DEVICES);
    QTRY_VERIFY(sdkEnumNetCameras(records.data(), records.size()) >= 3);
    records.resize(sdkEnumNetCameras(records.data(), records.size()));
    setStepped(1);
}

void TestZtNCamera::init()
{
    settings = std::make_unique<TestSupport::TemporarySettings>();
    host = FakeHost();
    failNext("_Open", 0, 0);
    failNext("_Record", 0, 0);
}

void TestZtNCamera::cleanupTestCase()
{
    eventTarget = nullptr;
    table.Net_Fini();
    setCameraHost(nullptr);
}

std::unique_ptr<ZtNCamera> TestZtNCamera::open(int index)
{
    auto camera = std::make_unique<ZtNCamera>(records.at(index));
    eventTarget = camera.get();
    if (camera->openCamera() != 0)
        return nullptr;
    return camera;
}

void TestZtNCamera::step(ZtNCamera& camera, int frames)
{
    for (int i = 0; i < frames; ++i) {
        stepFrames(camera.handle, 1);
        // The relayed image event wakes the frame thread, which handles the frame; its
        // picture reaches the host on the GUI thread.
        QCoreApplication::processEvents();
        QVERIFY(camera.waitForFrameThread(30000));
        QCoreApplication::processEvents();
    }
}

void TestZtNCamera::recordPerKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<bool>("gains");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<int>("vFlip");
    QTest::addColumn<int>("hFlip");
    QTest::addColumn<bool>("wbRect");
    QTest::newRow("colour by auto white balance") << "Network Colour 2M" << true << false << true << 129 << 37 << true;
    QTest::newRow("colour by gains") << "Network RGB 2M" << true << true << false << 36 << 130 << false;
    QTest::newRow("mono") << "Network Mono 2M" << false << false << false << 36 << 37 << false;
}

void TestZtNCamera::recordPerKind()
{
    QFETCH(QString, name);
    QFETCH(bool, colour);
    QFETCH(bool, gains);
    QFETCH(bool, temperature);
    QFETCH(int, vFlip);
    QFETCH(int, hFlip);
    QFETCH(bool, wbRect);
    int index = -1;
    for (int i = 0; i < records.size(); ++i)
        if (sdkNetDeviceName(records[i]) == name)
            index = i;
    QVERIFY(index >= 0);
    std::unique_ptr<ZtNCamera> camera = open(index);
    QVERIFY(camera);
    const CameraParam& p = camera->currentParams;
    QCOMPARE(camera->isColor(), colour);
    QCOMPARE(p[ParamWhiteBalanceRed].supported, gains);
    QCOMPARE(p[ParamWhiteBalanceTemp].supported, temperature);
    QCOMPARE(p[ParamWhiteBalanceTint].supported, temperature);
    QCOMPARE(camera->vFlipId(), vFlip);
    QCOMPARE(camera->hFlipId(), hFlip);
    QCOMPARE(camera->hasWBRect(), wbRect);
    QCOMPARE(p[ParamAutoExposureEnable].value, 1);
    QCOMPARE(camera->resolutions.size(), 3);
    QCOMPARE(camera->resolutions.first(), QSize(1920, 1080));
    // Flips go to the id the camera answers to.
    camera->onVFlipClicked(true);
    int value = -1;
    table.Net_get_Para(camera->handle, vFlip, &value);
    QCOMPARE(value, 1);
    camera->closeCamera();
}

void TestZtNCamera::wbRectSentAndReadBack()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QVERIFY(camera);
    QVERIFY(!camera->wbRect.isNull()); // read from the group, a centred box by default
    // The device keeps its flips across openings; this case is about unflipped frames.
    camera->onVFlipClicked(false);
    camera->onHFlipClicked(false);
    camera->onAuxRectChanged(QRect(QPoint(100, 50), QPoint(299, 149)), AUX_RECT_WB);
    int l = 0, t = 0, w = 0, h = 0;
    table.Net_get_Para(camera->handle, 32, &l);
    table.Net_get_Para(camera->handle, 33, &t);
    table.Net_get_Para(camera->handle, 34, &w);
    table.Net_get_Para(camera->handle, 35, &h);
    QCOMPARE(QList<int>({l, t, w, h}), QList<int>({100, 50, 200, 100}));
    QSignalSpy changed(camera.get(), &ZtCamera::auxRectChanged);
    camera->syncWbRect();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(camera->wbRect, QRect(QPoint(100, 50), QPoint(299, 149)));
    // Other rectangles are not the network camera's.
    camera->onAuxRectChanged(QRect(0, 0, 10, 10), AUX_RECT_AE);
    table.Net_get_Para(camera->handle, 32, &l);
    QCOMPARE(l, 100);
    camera->closeCamera();
}

void TestZtNCamera::heldSliderIgnoresRefresh()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QSignalSpy events(camera.get(), &ZtCamera::sendEvent);
    camera->onSliderPressed();
    camera->refreshParam(7);
    QCOMPARE(events.count(), 0);
    camera->onSliderReleased();
    camera->refreshParam(7);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_HUE);
    camera->refreshParam(15); // ids without a refresh send nothing
    QCOMPARE(events.count(), 1);
    camera->closeCamera();
}

void TestZtNCamera::temperatureWithAutoWhiteBalance()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    int before = 0;
    camera->onAWBStateChanged(2);
    table.Net_get_Para(camera->handle, 4, &before);
    QSignalSpy events(camera.get(), &ZtCamera::sendEvent);
    camera->onWBTempValueChanged(before + 500);
    int after = 0;
    table.Net_get_Para(camera->handle, 4, &after);
    QCOMPARE(after, before);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(1).toInt(), before + 500);
    camera->onAWBStateChanged(2); // the same state: nothing
    QCOMPARE(events.count(), 1);
    camera->closeCamera();
}

void TestZtNCamera::lightFrequencyRules()
{
    // The RGB camera switches auto exposure on after a frequency change; the colour one
    // reads the exposure time back instead; direct current does neither.
    for (const QString& name : {QStringLiteral("Network RGB 2M"), QStringLiteral("Network Colour 2M")}) {
        int index = -1;
        for (int i = 0; i < records.size(); ++i)
            if (sdkNetDeviceName(records[i]) == name)
                index = i;
        std::unique_ptr<ZtNCamera> camera = open(index);
        const bool aeAfter = (camera->device.flags & (1 << 14)) != 0;
        camera->onAutoExpStateChanged(0);
        QSignalSpy events(camera.get(), &ZtCamera::sendEvent);
        camera->onLightFrequencyClicked(2, true);
        int ae = -1;
        table.Net_get_Para(camera->handle, 11, &ae);
        QCOMPARE(ae, 0);
        QCOMPARE(events.count(), 0);
        camera->onLightFrequencyClicked(1, true);
        table.Net_get_Para(camera->handle, 11, &ae);
        QCOMPARE(ae, aeAfter ? 1 : 0);
        QCOMPARE(events.count(), aeAfter ? 0 : 1);
        QCOMPARE(camera->currentParams[ParamPowerFrequency].value, 1);
        camera->onLightFrequencyClicked(-1, true);
        QCOMPARE(camera->currentParams[ParamPowerFrequency].value, 1);
        camera->closeCamera();
    }
}

void TestZtNCamera::framesAndStill()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QSignalSpy stills(camera.get(), &ZtCamera::imageCaptured);
    step(*camera, 2);
    QTRY_VERIFY(host.shown >= 1);
    camera->onCaptureImageClicked(true);
    step(*camera, 1);
    QTRY_COMPARE(stills.count(), 1);
    QCOMPARE(stills.at(0).at(0).value<QImage>().size(), QSize(1920, 1080));
    camera->closeCamera();
}

// The library changes the frame size of an open camera by itself: the new size, one of
// the camera's resolutions or larger than all of them, is taken from the next frame on.
void TestZtNCamera::deviceChangesItsFrameSize()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QVERIFY(camera);
    step(*camera, 1);
    QCOMPARE(host.lastShown, QSize(1920, 1080));

    QCOMPARE(setFrameSize(camera->handle, 2048, 1536), 0);
    int shown = host.shown;
    step(*camera, 3);
    QTRY_COMPARE(host.lastShown, QSize(2048, 1536));
    QCOMPARE(host.shown, shown + 2);

    QCOMPARE(setFrameSize(camera->handle, 640, 360), 0);
    step(*camera, 2);
    QTRY_COMPARE(host.lastShown, QSize(640, 360));
    QCOMPARE(QSize(camera->frameHeader.biWidth, camera->frameHeader.biHeight), QSize(640, 360));

    QCOMPARE(setFrameSize(camera->handle, 1920, 1080), 0);
    shown = host.shown;
    step(*camera, 2);
    QTRY_COMPARE(host.lastShown, QSize(1920, 1080));
    QCOMPARE(host.shown, shown + 1); // the first frame of the new size is dropped
    camera->closeCamera();
}

// The image event of a frame may still wait when the camera goes back from a size larger
// than any of its resolutions: the library then reports the new size, but the pull
// delivers the frame at the size it was made with, which the buffer must hold.
void TestZtNCamera::frameInFlightAcrossASizeChange()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QVERIFY(camera);
    step(*camera, 1);
    QCOMPARE(setFrameSize(camera->handle, 2048, 1536), 0);
    step(*camera, 2);
    stepFrames(camera->handle, 1); // its image event waits ...
    QCOMPARE(setFrameSize(camera->handle, 640, 360), 0); // ... while the size goes back
    QCoreApplication::processEvents();
    step(*camera, 2);
    QTRY_COMPARE(host.lastShown, QSize(640, 360));
    camera->closeCamera();
}

// The camera changes its size after the program last asked, right before the pull, to a
// size larger than any of its resolutions: the pull must find room for it (the address
// sanitizer sees a write past the buffer), and the frames after it are shown at that size.
void TestZtNCamera::sizeSwitchRightBeforePull()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    QVERIFY(camera);
    step(*camera, 1);
    for (const QSize size : {QSize(2048, 1536), QSize(640, 360)}) {
        QCOMPARE(setFrameSizeBeforePull(camera->handle, size.width(), size.height()), 0);
        step(*camera, 3);
        QTRY_COMPARE(host.lastShown, size);
    }
    camera->closeCamera();
}

void TestZtNCamera::recording()
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the recordings are not read back");
    for (const char* suffix : {".mp4", ".ser"}) {
        std::unique_ptr<ZtNCamera> camera = open(0);
        host.videoPath = dir.filePath(QStringLiteral("net") + suffix);
        QSignalSpy started(camera.get(), &ZtCamera::startedRecVideo);
        QSignalSpy stopped(camera.get(), &ZtCamera::stopedRecVideo);
        camera->onRecordVideoClicked(true);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), 0);
        step(*camera, 12);
        camera->onRecordVideoClicked(true);
        QCOMPARE(stopped.count(), 1);
        camera->closeCamera();
        QVERIFY(TestSupport::probeVideo(host.videoPath).framesMs.size() >= 10);
    }
}

void TestZtNCamera::refusedRecording()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    host.videoPath = dir.filePath("refused.mp4");
    failNext("_Record", int(SDK_E_FAIL), 1);
    QSignalSpy started(camera.get(), &ZtCamera::startedRecVideo);
    camera->onRecordVideoClicked(true);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toInt(), 1);
    QVERIFY(!camera->isRecording());
    camera->closeCamera();
}

void TestZtNCamera::resolutionChangeKeepsLoopRunning()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    camera->reopenDelayMs = 400;
    QSignalSpy events(camera.get(), &ZtCamera::sendEvent);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    camera->onCurPreviewResIndexChanged(2);
    QVERIFY(camera->reopening());
    // The user sees that the camera is away.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    camera->onHueValueChanged(30); // ignored while the camera is away
    QVERIFY(events.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 5000);
    QVERIFY2(ticks >= 10, "the event loop ran while the camera was away");
    QCOMPARE(events.last().at(0).value<eEvent>(), EVENT_RESOLUTION_CHANGED);
    QCOMPARE(QSize(camera->frameHeader.biWidth, camera->frameHeader.biHeight), QSize(640, 360));
    QVERIFY(!QGuiApplication::overrideCursor());
    camera->closeCamera();

    // Closed while away: it stays closed and the cursor comes back.
    camera = open(0);
    camera->onCurPreviewResIndexChanged(1);
    QVERIFY(QGuiApplication::overrideCursor());
    camera->closeCamera();
    QVERIFY(!camera->reopening());
    QVERIFY(!QGuiApplication::overrideCursor());
    camera = open(0);
    camera->onCurPreviewResIndexChanged(2);
    QVERIFY(QGuiApplication::overrideCursor());
    camera.reset(); // deleted while away
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestZtNCamera::failedReopen()
{
    std::unique_ptr<ZtNCamera> camera = open(0);
    camera->reopenDelayMs = 50;
    QSignalSpy events(camera.get(), &ZtCamera::sendEvent);
    camera->onCurPreviewResIndexChanged(1);
    failNext("_Open", 0, 1);
    QTRY_VERIFY(!events.isEmpty());
    QCOMPARE(events.last().at(0).value<eEvent>(), EVENT_ERROR);
    QCOMPARE(events.last().at(1).toInt(), int(ERROR_RESTART_FAILED));
    QVERIFY(!camera->isOpen());
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestZtNCamera)
#include "tst_ztncamera.moc"
