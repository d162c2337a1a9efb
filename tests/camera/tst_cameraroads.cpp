// Every camera kind with a frame every millisecond: closed, opened again and switched
// between two resolutions while its frame thread (the capture thread for the video-capture
// camera) is in the middle of frames, with stills, a quick save, a recording and a
// time-lapse of every frame asked for on the way, and the pictures held as the canvas
// holds them. Under the address sanitizer a frame step that outlives a buffer, or a
// picture that outlives the camera, shows up here. And a GUI thread that does not come:
// the camera keeps handling frames with one notice waiting.
#include "camerahost.h"
#include "frameops.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "simulatedcaptureport.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztncamera.h"
#include "ztscamera.h"
#include "ztscmoscameraport.h"
#include "ztscmosdevicetable.h"
#include "ztucamera.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

using RaveradTest::rvd;

namespace {

// Keeps the newest picture as the live canvas does and reads it, so a picture whose
// buffer went away would be caught. It stands for the window: every call the road makes
// into it must come on the GUI thread (a frame or capture thread calling it, say while it
// holds the road lock, is counted).
class HoldingHost : public CameraHost
{
public:
    QImage picture;
    QVector<QSize> sizes;
    int shown = 0;
    QString videoPath;
    mutable std::atomic<int> offGuiThread{0};

    HoldingHost& operator=(const HoldingHost&) = delete;
    void reset(const QString& video = QString())
    {
        picture = QImage();
        sizes.clear();
        shown = 0;
        videoPath = video;
        offGuiThread = 0;
    }
    void note() const
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offGuiThread;
    }
    int currentViewKind() const override
    {
        note();
        return LiveView;
    }
    bool measureWithLayer() const override
    {
        note();
        return true;
    }
    double currentResolution() const override
    {
        note();
        return 0.0;
    }
    QString liveWatermark() const override
    {
        note();
        return QString();
    }
    QList<ZtShape*> cloneLiveShapes() const override
    {
        note();
        return {};
    }
    double captureInterval() const override
    {
        note();
        return 0.0;
    }
    int captureCount() const override
    {
        note();
        return 0;
    }
    int captureTotalTime() const override
    {
        note();
        return -1;
    }
    int captureLightLead() const override
    {
        note();
        return -1;
    }
    void showPicture(const LivePicture& live) override
    {
        note();
        const QImage& newest = live.picture;
        picture = newest;
        if (!sizes.contains(newest.size()))
            sizes.append(newest.size());
        ++shown;
        volatile QRgb corner = newest.pixel(newest.width() - 1, newest.height() - 1);
        (void)corner;
    }
    QString quickSavePath(bool video) override
    {
        note();
        return video ? videoPath : QString();
    }
};

void runEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// The network library reads its cameras when it starts: one camera of two sizes that
// sends a frame every millisecond.
const char* const fastNetworkCamera = "[sdk]\n"
                                      "discovery_ms = 0\n"
                                      "[camera]\n"
                                      "kind = colour\n"
                                      "id = fast-1\n"
                                      "name = Fast network camera\n"
                                      "resolutions = 160x120, 96x64\n"
                                      "frame_rate = 1000\n"
                                      "param.1 = 10 1000000 200\n";

} // namespace

class TestCameraRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void usbCamera();
    void stalledGuiMissesOnlyFrames();
    void seriesOutrunsSlowWriter();
    void networkCamera();
    void videoCaptureCamera();

private:
    // Opens, lets frames come, changes the resolution, asks for a still, closes; in
    // several rounds, some of them closing right after the change.
    void cycle(ZtCamera& camera, const std::function<void(int)>& changeResolution, int rounds);

    SdkFunctionTable table;
    TextDictionary dictionary;
    HoldingHost host;
    QTemporaryDir dir;
    QByteArray networkConfig;
    std::unique_ptr<TestSupport::TemporarySettings> settings;
};

void TestCameraRoads::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString configPath = dir.filePath("network.cfg");
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(fastNetworkCamera);
    config.close();
    qputenv("KESTNAM_SIM_CONFIG", configPath.toLocal8Bit());
    QVERIFY(loadSdkLibraries(&table, TestSupport::appDirectory()));
    QString missing;
    QVERIFY2(rvd().load(&missing), qPrintable(missing));
    settings = std::make_unique<TestSupport::TemporarySettings>();
    setCameraHost(&host);
    setTextDictionary(&dictionary);
}

void TestCameraRoads::cleanupTestCase()
{
    setCameraHost(nullptr);
    setTextDictionary(nullptr);
}

void TestCameraRoads::cycle(ZtCamera& camera, const std::function<void(int)>& changeResolution, int rounds)
{
    QSignalSpy captured(&camera, &ZtCamera::imageCaptured);
    // Slots connected directly, as the window's may be, run where the signal is emitted:
    // that must be the GUI thread, never a frame thread that holds the road lock.
    std::atomic<int> emittedOffGuiThread{0};
    auto onGui = [&emittedOffGuiThread] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++emittedOffGuiThread;
    };
    QObject guard;
    connect(&camera, &ZtCamera::imageCaptured, &guard, onGui, Qt::DirectConnection);
    connect(&camera, &ZtCamera::imageAutoCaptured, &guard, onGui, Qt::DirectConnection);
    connect(&camera, &ZtCamera::sendEvent, &guard, onGui, Qt::DirectConnection);
    connect(&camera, &ZtCamera::startedRecVideo, &guard, onGui, Qt::DirectConnection);
    connect(&camera, &ZtCamera::stopedRecVideo, &guard, onGui, Qt::DirectConnection);
    for (int round = 0; round < rounds; ++round) {
        QCOMPARE(camera.openCamera(), 0);
        const int shown = host.shown;
        QVERIFY(QTest::qWaitFor([&] { return host.shown > shown; }, 5000));
        camera.onCaptureImageClicked(true);
        camera.quickSave(true);
        if (round % 2 == 0) {
            camera.setAutoCapture(true);
            camera.onRecordVideoClicked(true);
        }
        runEvents(20);
        changeResolution(round % 2 == 0 ? 1 : 0);
        if (round % 3 == 2) {
            camera.closeCamera(); // at once, with the new stream's first frames arriving
            camera.setAutoCapture(false);
            continue;
        }
        runEvents(20);
        camera.onCaptureImageClicked(true);
        changeResolution(round % 2 == 0 ? 0 : 1);
        runEvents(10);
        camera.setAutoCapture(false);
        camera.closeCamera();
    }
    // Pictures posted before a close arrive after it; they are shown or dropped safely.
    runEvents(20);
    QVERIFY(captured.count() > 0);
    QCOMPARE(host.offGuiThread.load(), 0);
    QCOMPARE(emittedOffGuiThread.load(), 0);
}

void TestCameraRoads::usbCamera()
{
    QVERIFY(rvd().configure("camera color resolution=160x120,96x64 fps=1000 exposure=500\n"));
    rvd().SetStepped(0);
    const std::vector<SdkDeviceRecord> records = RaveradTest::listed();
    QVERIFY(!records.empty());
    host.reset(dir.filePath("usb.mp4"));
    {
        ZtUCamera camera(records.front());
        cycle(
            camera, [&camera](int index) { camera.onCurPreviewResIndexChanged(index); }, 6);
        // Frames kept coming through every round (each lets them come for some 50 ms).
        QVERIFY2(camera.framesAnnounced() > 50, qPrintable(QString::number(camera.framesAnnounced())));
    }
    QVERIFY(host.sizes.contains(QSize(160, 120)));
    QVERIFY(host.sizes.contains(QSize(96, 64)));
}

void TestCameraRoads::stalledGuiMissesOnlyFrames()
{
    QVERIFY(rvd().configure("camera color resolution=160x120 fps=1000 exposure=500\n"));
    rvd().SetStepped(0);
    host.reset();
    ZtUCamera camera(RaveradTest::listed().front());
    QCOMPARE(camera.openCamera(), 0);
    QVERIFY(QTest::qWaitFor([&] { return host.shown > 0; }, 5000));
    // The GUI thread does not come for a while: the camera keeps handling frames, one
    // notice waits, and the pictures it never took are replaced in place.
    runEvents(20);
    const int shown = host.shown;
    const quint64 announced = camera.framesAnnounced(), replaced = camera.framesReplaced();
    QThread::msleep(500);
    QVERIFY2(camera.framesAnnounced() > announced + 10,
             qPrintable(QString::number(camera.framesAnnounced() - announced)));
    QVERIFY2(camera.framesReplaced() > replaced + 5,
             qPrintable(QString::number(camera.framesReplaced() - replaced)));
    QCOMPARE(camera.pendingDeliveriesMax(), 1);
    QCOMPARE(host.shown, shown);
    QCoreApplication::processEvents();
    QVERIFY(host.shown >= shown + 1 && host.shown <= shown + 3);
    camera.closeCamera();
}

// A time-lapse of every frame whose writer is far slower than the camera: a few images at
// most wait for it, the frames it could not take are left out and counted, and nothing is
// written once the series stopped.
void TestCameraRoads::seriesOutrunsSlowWriter()
{
    QVERIFY(rvd().configure("camera color resolution=320x240 fps=1000 exposure=500\n"));
    rvd().SetStepped(0);
    host.reset();
    ZtUCamera camera(RaveradTest::listed().front());
    QCOMPARE(camera.openCamera(), 0);
    QVERIFY(QTest::qWaitFor([&] { return host.shown > 0; }, 5000));
    int written = 0, writtenAfterStop = 0, mostWaiting = 0;
    bool stopped = false;
    QObject writer;
    connect(&camera, &ZtCamera::imageAutoCaptured, &writer, [&](const QImage& image) {
        if (image.isNull())
            return;
        ++(stopped ? writtenAfterStop : written);
        mostWaiting = std::max(mostWaiting, camera.seriesImagesInFlight());
        QThread::msleep(20); // the slow writer
    });
    QSignalSpy ended(&camera, &ZtCamera::timeLapseEnded);
    const quint64 startBefore = camera.framesArrived();
    camera.setAutoCapture(true);
    const quint64 startAfter = camera.framesArrived();
    QVERIFY(QTest::qWaitFor([&] { return written >= 15; }, 30000));
    const quint64 stopBefore = camera.framesArrived();
    camera.setAutoCapture(false);
    const quint64 stopAfter = camera.framesArrived();
    stopped = true;
    runEvents(300);
    camera.closeCamera();
    runEvents(50);

    QCOMPARE(writtenAfterStop, 0);
    QVERIFY2(mostWaiting <= ZtCamera::reportsInFlightLimit, qPrintable(QString::number(mostWaiting)));
    QCOMPARE(ended.count(), 1);
    const quint64 leftOut = ended.at(0).at(0).toULongLong();
    QCOMPARE(ended.at(0).at(1).toULongLong(), quint64(0));
    // Every frame of the series was written or counted as left out.
    const quint64 accounted = quint64(written) + leftOut;
    QVERIFY2(accounted >= stopBefore - startAfter && accounted <= stopAfter - startBefore,
             qPrintable(QStringLiteral("%1 written, %2 left out, %3..%4 frames")
                            .arg(written)
                            .arg(leftOut)
                            .arg(stopBefore - startAfter)
                            .arg(stopAfter - startBefore)));
    QVERIFY(leftOut > 0);
}

void TestCameraRoads::networkCamera()
{
    std::vector<SdkNetDeviceRecord> records(SDK_MAX_NET_DEVICES);
    QCOMPARE(table.Net_Init(
                 [](int event, int parameter, void*) {
                     // As the main window's callback: images straight to the streaming camera.
                     if (event == 4)
                         ZtNCamera::announceNetworkImage();
                     (void)parameter;
                 },
                 nullptr),
             0);
    int count = 0;
    QVERIFY(QTest::qWaitFor(
        [&] { return (count = sdkEnumNetCameras(records.data(), int(records.size()))) >= 1; }, 5000));
    int fast = -1;
    for (int i = 0; i < count; ++i)
        if (sdkNetDeviceName(records[size_t(i)]) == QLatin1String("Fast network camera"))
            fast = i;
    QVERIFY(fast >= 0);
    host.reset();
    {
        ZtNCamera camera(records[size_t(fast)]);
        camera.reopenDelayMs = 5;
        // A resolution change closes the camera and opens it again after the delay.
        cycle(
            camera,
            [&camera](int index) {
                camera.onCurPreviewResIndexChanged(index);
                QVERIFY(QTest::qWaitFor([&camera] { return camera.isOpen(); }, 5000));
            },
            6);
        // Frames kept coming through every round (each lets them come for some 50 ms).
        QVERIFY2(camera.framesAnnounced() > 50, qPrintable(QString::number(camera.framesAnnounced())));

        // The camera switches its size by itself at every frame; the GUI thread reads the
        // size the frame thread gives the buffer and never sees half of one size and half
        // of the other.
        auto setFrameSize = reinterpret_cast<int (*)(SdkHandle, int, int)>(
            table.networkLibrary->resolve("KsnSim_SetFrameSize"));
        QVERIFY(setFrameSize);
        QCOMPARE(camera.openCamera(), 0);
        std::atomic<bool> done{false};
        std::thread switcher([&] {
            for (int i = 0; !done.load(); ++i) {
                setFrameSize(camera.handle, i % 2 ? 160 : 96, i % 2 ? 120 : 64);
                QThread::usleep(300);
            }
        });
        QSet<QString> seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500 || seen.size() < 2) {
            const QSize size = camera.frameSize();
            seen.insert(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
            if (clock.elapsed() > 20000)
                break;
        }
        done = true;
        switcher.join();
        camera.closeCamera();
        QCOMPARE(seen, (QSet<QString>{QStringLiteral("160x120"), QStringLiteral("96x64")}));
    }
    table.Net_Fini();
    QVERIFY(host.sizes.contains(QSize(160, 120)));
    QVERIFY(host.sizes.contains(QSize(96, 64)));
}

void TestCameraRoads::videoCaptureCamera()
{
    SimulatedDeviceProfile profile;
    const QString id = ZtSCMOSDeviceTable::listedDevices().value(0);
    profile.info.node = QStringLiteral("/dev/video0");
    profile.info.name = QStringLiteral("Fast Scope");
    profile.setUsbIds(id);
    profile.formats = {{capture::FormatRgb24, 160, 120}, {capture::FormatRgb24, 96, 64}};
    profile.frameIntervalMs = 1;
    auto port = std::make_shared<SimulatedCapturePort>();
    port->addDevice(profile);
    ZTSCMOSCAMERAPORT enumerator(port);
    host.reset(dir.filePath("capture.mp4"));
    {
        ZtSCamera camera(enumerator.enumerateDevices().value(0), &enumerator);
        cycle(
            camera, [&camera](int index) { camera.onCurPreviewResIndexChanged(index); }, 6);
    }
    QVERIFY(port->framesDelivered(profile.info.node) > 100);
    QVERIFY(host.sizes.contains(QSize(160, 120)));
    QVERIFY(host.sizes.contains(QSize(96, 64)));
}

QTEST_MAIN(TestCameraRoads)
#include "tst_cameraroads.moc"
