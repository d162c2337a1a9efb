// The camera base: its answers, the exposure slider mapping, the status texts, the slots
// and signals the control panel connects by name, the recorder through the video writer
// of the network-camera library, time-lapse series, quick saves and the dark-field hook.
#include "camerahost.h"
#include "diskfaults.h"
#include "frameops.h"
#include "framerecorder.h"
#include "sdkfunctiontable.h"
#include "shapefactory.h"
#include "startup.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztcamera.h"
#include "ztdfc.h"
#include "ztimageannotator.h"

#include <QLibrary>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace {

// Plays the view side for the camera. Tests set its public fields before they call the camera and
// read the counters and lists afterwards. The defaults describe a live view with no paths and no
// series settings, and cleanup() brings them back after every test.
class FakeHost : public CameraHost
{
public:
    int viewKind = LiveView;
    QString imagePath;
    QString videoPath;
    bool layer = true;
    double resolution = 0.0;
    double interval = 0.0;
    int count = 0;
    int total = -1;
    int lead = -1;
    int framesShown = 0;
    bool fitsResult = true;
    QStringList fitsPaths;

    int currentViewKind() const override { return viewKind; }
    void showPicture(const LivePicture&) override { ++framesShown; }
    QString quickSavePath(bool video) override { return video ? videoPath : imagePath; }
    bool measureWithLayer() const override { return layer; }
    double currentResolution() const override { return resolution; }
    QString liveWatermark() const override { return QString(); }
    // The live view's own shapes; a save gets copies of them.
    QList<ZtShape*> liveShapes;
    // release() gives up each copy, so whoever receives the list must delete the shapes. The
    // originals stay with the test that made them.
    QList<ZtShape*> cloneLiveShapes() const override
    {
        QList<ZtShape*> copies;
        for (ZtShape* shape : liveShapes)
            copies << copyShape(*shape).release();
        return copies;
    }
    // Nothing is written to disk. The path is noted and the result comes from the test, so a
    // failing writer can be played without a real fault.
    bool writeFitsImage(QString& path, const QImage&) override
    {
        fitsPaths << path;
        return fitsResult;
    }
    double captureInterval() const override { return interval; }
    int captureCount() const override { return count; }
    int captureTotalTime() const override { return total; }
    int captureLightLead() const override { return lead; }
    IoOptions io;
    IoOptions ioOptions() const override { return io; }
    QList<QPair<int, bool>> auxVisibility;
    void setLiveAuxRectVisible(int type, bool visible) override { auxVisibility.append({type, visible}); }
};

// Lets a test choose the sensor reading. It starts at -999, the same answer the base class gives
// when there is no sensor value.
class HotCamera : public ZtCamera
{
public:
    float temperature = -999.0f;
    float sensorTemperature() override { return temperature; }
};

// A frame of the camera's own buffer, so timed series have something to take.
struct FrameOwner {
    std::vector<uint8_t> bytes;
    // The camera gets a bare pointer into the vector, so this object must outlive every use of the
    // frame and bytes must not be resized. The buffer is stride times height, because a row may be
    // longer than its pixels need.
    FrameOwner(ZtCamera& camera, int width, int height)
        : bytes(size_t(frameStride(width)) * size_t(height), 77)
    {
        camera.frameBuffer = bytes.data();
        camera.frameHeader.biWidth = width;
        camera.frameHeader.biHeight = height;
        camera.frameHeader.biSizeImage = uint32_t(bytes.size());
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here: initTestCase() once, then each test
// for every row of its _data slot, with cleanup() after each run. The members are shared by all
// tests, so whatever a test changes in the host or the simulated library has to be undone in
// cleanup().
class TestZtCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void baseAnswers();
    void recorderKeepsEveryByte_data();
    void recorderKeepsEveryByte();
    void exposureMapping_data();
    void exposureMapping();
    void exposureRoundTrip();
    void statusTexts();
    void maxResolution_data();
    void maxResolution();
    void connectableByName_data();
    void connectableByName();
    void recordingTwoPresses();
    void recordingWithoutPath();
    void recordingRefusedOpen();
    void recordingFailsMidWay();
    void recordingPastFileSizeLimit_data();
    void recordingPastFileSizeLimit();
    void recordingSlowWriterLeavesFramesOut();
    void timeLapseEveryFrame();
    void timeLapseTimed();
    void timeLapseSkipsTimePointsWithoutNewFrame();
    void quickSaveFitsAnyCase_data();
    void quickSaveFitsAnyCase();
    void quickSaveOnlyFromLiveView();
    void quickSaveKeepsLiveShapes_data();
    void quickSaveKeepsLiveShapes();
    void quickSaveOnFullDiskLeavesNothing_data();
    void quickSaveOnFullDiskLeavesNothing();
    void quickSaveKeepsFileThatTookItsName_data();
    void quickSaveKeepsFileThatTookItsName();
    void stopProcessResetsInOrder();
    void darkFieldThroughCamera();
    void offThreadFramesKeepOnlyTheNewest();

private:
    SdkFunctionTable table;
    TextDictionary dictionary;
    FakeHost host;
    // One folder serves many tests. Their file names differ on purpose, since a quick save that
    // finds its name taken moves on to another name.
    QTemporaryDir dir;
    // Takes the name of a library function, the code it should return and how many calls should
    // fail. A count of zero clears the order.
    void (*failNext)(const char*, int, int) = nullptr;
    // Sets how long each video write takes, in milliseconds. Zero turns the delay off.
    int (*setWriteDelay)(int) = nullptr;
};

// A failed check here makes Qt Test skip all the tests, so none of them can call a function
// pointer that was not resolved.
void TestZtCamera::initTestCase()
{
    QVERIFY(loadSdkLibraries(&table, TestSupport::appDirectory()));
    // resolve() yields an untyped function pointer, or null if the name is not exported. The cast
    // must match the library's own signature, as the compiler cannot check it.
    failNext = reinterpret_cast<void (*)(const char*, int, int)>(
        table.networkLibrary->resolve("KsnSim_FailNext"));
    QVERIFY(failNext);
    setWriteDelay = reinterpret_cast<int (*)(int)>(table.networkLibrary->resolve("KsnSim_SetWriteDelay"));
    QVERIFY(setWriteDelay);
    // statusTexts() compares whole English sentences, so the texts come from the English file and
    // not from the language of the machine.
    loadLanguageFile(dictionary, TestSupport::sourceDirectory() + "/i18n/en.xml",
                     LanguageMerge::Replace);
    QVERIFY(!dictionary.isEmpty());
    setTextDictionary(&dictionary);
    // The camera code keeps using this address. cleanup() therefore assigns new values to the same
    // object and never replaces it.
    setCameraHost(&host);
    QVERIFY(dir.isValid());
}

void TestZtCamera::cleanup()
{
    // A failed check returns from the test at once, so resets at the end of a test may not run.
    // Doing them here covers that case, and it also drops pointers in liveShapes to shapes that
    // ended with the test.
    host = FakeHost();
    failNext("_WriteVideo", 0, 0);
    setWriteDelay(0);
}

// These are the answers of a camera class that overrides nothing. Information that does not exist
// comes back as an empty text, so a status display can leave it out.
void TestZtCamera::baseAnswers()
{
    ZtCamera camera;
    QCOMPARE(camera.cameraType(), 0);
    QCOMPARE(camera.openCamera(), 1);
    QCOMPARE(camera.resolutionRatio(3), 1.0);
    QCOMPARE(camera.sensorTemperature(), -999.0f);
    QVERIFY(!camera.isColor());
    QVERIFY(camera.loadParamsCfg() == nullptr);
    QVERIFY(camera.temperatureInfo().isEmpty());
    QVERIFY(camera.recordingInfo().isEmpty());
    QVERIFY(camera.timeLapseInfo().isEmpty());
}

void TestZtCamera::exposureMapping_data()
{
    QTest::addColumn<int>("minUs");
    QTest::addColumn<int>("maxUs");
    QTest::addColumn<int>("minPos");
    QTest::addColumn<int>("maxPos");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("microseconds");
    // The rows fit a cube law. The top position is the maximum in milliseconds, 2000000 / 1000 =
    // 2000, and half of it gives 2000000 x (1000 / 2000)^3 = 250000. The lowest position is 2000 x
    // cbrt(100 / 2000000) = 73.7, rounded up to 74.
    QTest::newRow("100 us .. 2 s, middle") << 100 << 2000000 << 74 << 2000 << 1000 << 250000;
    // The cube law alone would give 101 at position 74. The lowest position stands for the minimum
    // itself, so 100 is expected.
    QTest::newRow("100 us .. 2 s, low end") << 100 << 2000000 << 74 << 2000 << 74 << 100;
    QTest::newRow("100 us .. 2 s, top") << 100 << 2000000 << 74 << 2000 << 2000 << 2000000;
    // 500 us is less than one whole millisecond, so the top position is held at 1. Only one
    // position is left, and it gives the minimum.
    QTest::newRow("maximum below 1 ms") << 10 << 500 << 1 << 1 << 1 << 10;
    QTest::newRow("empty range") << 0 << 0 << 1 << 1 << 1 << 0;
    // 1000 x 2000000000^2 is 4 x 10^21, while a signed 64-bit integer ends near 9.2 x 10^18. A
    // product formed in integers would overflow here and give a wrong lowest position.
    QTest::newRow("long exposure, min x max^2 past 64 bits")
        << 1000 << 2000000000 << 15875 << 2000000 << 2000000 << 2000000000;
    // The top position is 3000 / 1000 = 3 and the lowest is held to the same value. The maximum
    // wins, so the result is 3000 and not 5000.
    QTest::newRow("minimum above maximum") << 5000 << 3000 << 3 << 3 << 3 << 3000;
}

void TestZtCamera::exposureMapping()
{
    QFETCH(int, minUs);
    QFETCH(int, maxUs);
    QFETCH(int, minPos);
    QFETCH(int, maxPos);
    QFETCH(int, position);
    QFETCH(int, microseconds);
    ZtCamera camera;
    // No row expects -1, so an output that was not written shows up in the comparisons.
    int lo = -1, hi = -1;
    camera.setExposureRange(minUs, maxUs, &lo, &hi);
    QCOMPARE(lo, minPos);
    QCOMPARE(hi, maxPos);
    QVERIFY(lo <= hi);
    QCOMPARE(camera.positionToExposure(position), microseconds);
    // The way back is not checked at the lowest position when its exposure differs from the
    // camera's stored minimum, because several exposures can share that position.
    if (position != minPos || microseconds == camera.minExposureUs)
        QCOMPARE(camera.exposureToPosition(microseconds), position);
}

void TestZtCamera::exposureRoundTrip()
{
    ZtCamera camera;
    // Both outputs may be null. The range is then read from the camera's own fields.
    camera.setExposureRange(100, 2000000, nullptr, nullptr);
    int last = -1;
    // Walks all 1927 positions from 74 to 2000, so a step back or a value outside the range cannot
    // hide between samples.
    for (int p = camera.minPosition; p <= camera.maxPosition; ++p) {
        const int us = camera.positionToExposure(p);
        QVERIFY(us >= 100 && us <= 2000000);
        QVERIFY(us >= last); // monotonic
        last = us;
        // Exposures are whole microseconds, so the way back may land on the neighbouring position
        // but no further.
        QVERIFY(qAbs(camera.exposureToPosition(us) - p) <= 1);
    }
}

void TestZtCamera::statusTexts()
{
    HotCamera camera;
    QCOMPARE(camera.fpsInfo(), QStringLiteral("Frame Rate: 0.0, Frames: 0"));
    camera.frameCount = 12;
    const qint64 now = RecentFrameRate::nowMs();
    // The rate comes from recentFrames and the total from frameCount. The 30 frames added at the
    // second time fall in the 1000 ms since the first entry, which gives 30.0. The first entry
    // only opens the interval, otherwise the rate would be 31.
    camera.recentFrames.addFramesAt(now - 1000);
    camera.recentFrames.addFramesAt(now, 30);
    QCOMPARE(camera.fpsInfo(), QStringLiteral("Frame Rate: 30.0, Frames: 12"));

    camera.temperature = -12.34f;
    QCOMPARE(camera.temperatureInfo(true), QStringLiteral("Temperature: -12.3°C"));
    QCOMPARE(camera.temperatureInfo(false), QStringLiteral("-12.3°C"));

    camera.timeLapseRunning = true;
    camera.timeLapseCount = 4;
    // 3725 s is 3600 + 2 x 60 + 5, shown as 01:02:05.
    camera.timeLapseSeconds = 3725;
    // The series' own count and total, taken when it started.
    camera.timeLapseLimit = 10;
    QCOMPARE(camera.timeLapseInfo(), QStringLiteral("Timed Capture: 4/10; 01:02:05"));
    // 9000 s is two and a half hours, shown as 02:30 without seconds. Once a total time is set,
    // the count limit of 10 is no longer shown.
    camera.timeLapseTotal = 7200 + 30 * 60;
    QCOMPARE(camera.timeLapseInfo(), QStringLiteral("Timed Capture: 4; 01:02:05/02:30"));
    camera.timeLapseTotal = -1;
    camera.timeLapseLimit = 0;
    // A running series does not follow the host's settings. The host now asks for 10 images, yet
    // the text shows no limit because the series' own limit is 0.
    host.count = 10;
    QCOMPARE(camera.timeLapseInfo(), QStringLiteral("Timed Capture: 4; 01:02:05"));
    host.count = 0;
    camera.timeLapseRunning = false;
}

void TestZtCamera::maxResolution_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QSize>("expected");
    // The answer for a camera without sizes is 0 x 0, not the invalid -1 x -1 of a default QSize.
    QTest::newRow("empty") << QList<QSize>{} << QSize(0, 0);
    // Only the width decides, and a later size must be wider to win. 1920 x 1200 has more pixels
    // but does not replace 1920 x 1080.
    QTest::newRow("first of equal widths")
        << QList<QSize>{{640, 480}, {1920, 1080}, {1920, 1200}} << QSize(1920, 1080);
    QTest::newRow("largest last") << QList<QSize>{{640, 480}, {4096, 2160}} << QSize(4096, 2160);
}

void TestZtCamera::maxResolution()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QSize, expected);
    ZtCamera camera;
    camera.resolutions = sizes;
    QCOMPARE(camera.maxResolution(), expected);
}

// Every camera slot and signal the control panel connects by name, as it names them.
void TestZtCamera::connectableByName_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("isSignal");
    // A connection made by name is looked up at run time and only prints a warning when it fails.
    // Renaming a slot or changing a parameter type still compiles, so this list is what catches
    // it.
    const char* slotList[] = {
        "onCurPreviewResIndexChanged(int)", "onCurSnapResIndexChanged(int)",
        "onRecordVideoClicked(bool)", "onCaptureImageClicked(bool)", "onSliderPressed()",
        "onSliderReleased()", "onAutoExpStateChanged(int)", "onPanelHideStatusChanged(int)",
        "onExpTgtValueChanged(int)", "onExpGainValueChanged(int)", "onCaptureModeChanged(bool)",
        "onTriggerTimeChanged(unsigned long long)", "onTriggerSourceChanged(int)",
        "onTriggerNumberChanged(int)", "onFocusValueChanged(int)", "onLightValueChanged(int)",
        "onLowLightCompStateChanged(int)", "onExpDftClicked(bool)", "onBBClicked(bool)",
        "onBBRedValueChanged(int)", "onBBGreenValueChanged(int)", "onBBBlueValueChanged(int)",
        "onBBGrayValueChanged(int)", "onBlackBlanceValueChanged(int)", "onAWBStateChanged(int)",
        "onWBClicked(bool)", "onWBDftClicked(bool)", "onWBTempValueChanged(int)",
        "onWBTintValueChanged(int)", "onWBRValueChanged(int)", "onWBGValueChanged(int)",
        "onWBBValueChanged(int)", "onWBMode(int)", "onColorDftClicked(bool)",
        "onHueValueChanged(int)", "onSatValueChanged(int)", "onBriValueChanged(int)",
        "onContrastValueChanged(int)", "onGammaValueChanged(int)",
        "onLightFrequencyClicked(int, bool)", "onFrameSpeedLevelChanged(int)",
        "onBandWidthValueChanged(int)", "onColorModeClicked(int, bool)",
        "onSubsampleClicked(int, bool)", "onBitdepthClicked(int, bool)",
        "onShowPixelFormatName()", "onHFlipClicked(bool)", "onVFlipClicked(bool)",
        "onLevelChanged(ushort*, ushort*)", "onCurHistChanneltIndexChanged(int)",
        "onHistDftClicked(bool)", "onHistAutoClicked(bool)", "onSharpnessValueChanged(int)",
        "onDenoiseValueChanged(int)", "onMiscDftClicked()", "onEnableLowNoise(int)",
        "onSetAntiShutter(int)", "onShutterCbbIndexChanged(int)",
        "onToneMappingCbbIndexChanged(int)", "onDebayerCbbIndexChanged(int)",
        "onTecStatusChanged(bool, int)", "onTecTempChanged(int)", "onFanSpeedLevelChanged(int)",
        "onHeatLevelChanged(int)", "onCaptureFfc(int)", "onFfcEnabled(bool)",
        "onCaptureFpnc(int)", "onFpncEnabled(bool)", "onGainClicked(int, bool)",
        "onSharpDftClicked()", "onSharpValueChanged(int)", "onEventTrigger(eTriggerType)",
        "onSetPixelFormat(int)", "onPFRValueChange(int)",
        "onAuxRectChanged(QRect, eAuxRectType)", "onAuxRectChangedFini(QRect, eAuxRectType)",
        "onEventCome(uint, uint)",
    };
    for (const char* s : slotList)
        QTest::newRow(s) << QByteArray(s) << false;
    // The spelling of these names is part of the interface. Changing one means changing the camera
    // and every place that connects to it together.
    const char* signalList[] = {
        "imageCaptured(QImage)", "imageAutoCaptured(QImage)", "sendEvent(eEvent, int)",
        "startedRecVideo(int)", "stopedRecVideo(int, QString)", "auxRectChanged()",
        "multiTriggerd(QImage)", "dfcCaptureCallback(int, int)",
        "histLevelChanged(ushort*, ushort*)", "quickSaveDone(QString)",
    };
    for (const char* s : signalList)
        QTest::newRow(s) << QByteArray(s) << true;
}

void TestZtCamera::connectableByName()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, isSignal);
    ZtCamera camera;
    // The meta-object stores signatures without optional spaces, so "onTecStatusChanged(bool,
    // int)" has to become "onTecStatusChanged(bool,int)" before the search.
    const QByteArray normal = QMetaObject::normalizedSignature(signature.constData());
    const QMetaObject* meta = camera.metaObject();
    // Signals and slots are searched separately, so a method that exists but is declared in the
    // wrong section is not found.
    if (isSignal)
        QVERIFY2(meta->indexOfSignal(normal.constData()) >= 0, normal.constData());
    else
        QVERIFY2(meta->indexOfSlot(normal.constData()) >= 0, normal.constData());
}

// startRecording() is a toggle: the same call starts a recording when none runs and ends the
// running one.
void TestZtCamera::recordingTwoPresses()
{
    ZtCamera camera;
    host.videoPath = dir.filePath("two-presses.mp4");
    camera.recordFrameRate = 30.0f;
    camera.frameClock.start();
    // The signals are sent while startRecording() runs, so both spies have to be in place before
    // the first press.
    QSignalSpy started(&camera, &ZtCamera::startedRecVideo);
    QSignalSpy stopped(&camera, &ZtCamera::stopedRecVideo);
    const int w = 320, h = 240;
    std::vector<uint8_t> frame(size_t(frameStride(w)) * h, 90);
    camera.startRecording(w, h);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toInt(), 0);
    QVERIFY(camera.isRecording());
    // The last digit is left open because a second may pass before the text is read.
    QVERIFY(camera.recordingInfo().startsWith("Recording: 00:00:0"));
    for (int i = 0; i < 12; ++i) {
        camera.writeVideoFrame(frame.data(), w, h);
        // With the queue emptied after each frame no frame can be left out, which is why exactly
        // 12 are expected in the file.
        QVERIFY(camera.waitForRecorder()); // as a camera paces its frames
    }
    camera.startRecording(w, h); // the second press stops
    QVERIFY(!camera.isRecording());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), 0);
    QCOMPARE(stopped.at(0).at(1).toString(), host.videoPath);
    QCOMPARE(camera.recordingFramesLost(), quint64(0));
    // QSKIP leaves the test, so it comes after all checks that do not need the tool.
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the file's frames are not counted");
    QCOMPARE(TestSupport::probeVideo(host.videoPath).framesMs.size(), 12);
}

// Without a path the recording is not even tried: the user gets a warning event and
// startedRecVideo is not sent. A path that cannot be opened is answered differently, see
// recordingRefusedOpen().
void TestZtCamera::recordingWithoutPath()
{
    ZtCamera camera;
    host.videoPath.clear();
    QSignalSpy events(&camera, &ZtCamera::sendEvent);
    QSignalSpy started(&camera, &ZtCamera::startedRecVideo);
    camera.startRecording(64, 48);
    QCOMPARE(started.count(), 0);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_WARNING);
    QCOMPARE(events.at(0).at(1).toInt(), int(WARNING_NO_VIDEO_PATH));
    QVERIFY(!camera.isRecording());
}

// The folder does not exist, so the writer cannot create the file. The attempt is still answered
// with startedRecVideo, carrying 1 instead of 0, and the camera does not count as recording.
void TestZtCamera::recordingRefusedOpen()
{
    ZtCamera camera;
    host.videoPath = dir.filePath("no-such-folder/clip.mp4");
    QSignalSpy started(&camera, &ZtCamera::startedRecVideo);
    camera.startRecording(64, 48);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toInt(), 1);
    QVERIFY(!camera.isRecording());
    QVERIFY(!QFile::exists(host.videoPath));
}

void TestZtCamera::recordingFailsMidWay()
{
    ZtCamera camera;
    host.videoPath = dir.filePath("cut-short.ser");
    camera.frameClock.start();
    QSignalSpy stopped(&camera, &ZtCamera::stopedRecVideo);
    const int w = 64, h = 48;
    std::vector<uint8_t> frame(size_t(frameStride(w)) * h, 40);
    camera.startRecording(w, h);
    QVERIFY(camera.isRecording());
    for (int i = 0; i < 5; ++i) {
        camera.writeVideoFrame(frame.data(), w, h);
        QVERIFY(camera.waitForRecorder());
    }
    // Five frames are written by now. The count of 1 makes only the next write fail, so the
    // recording has to end because of that single error.
    failNext("_WriteVideo", int(SDK_E_FAIL), 1);
    camera.writeVideoFrame(frame.data(), w, h);
    // The recorder's thread fails; the recording ends on the GUI thread.
    QTRY_VERIFY(!camera.isRecording());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), int(ERROR_RECORD_FAILED));
    camera.writeVideoFrame(frame.data(), w, h); // nothing more is written
    QCOMPARE(stopped.count(), 1);
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the file's frames are not counted");
    // The file is closed properly after the failure, so the five frames before it can still be
    // read.
    QCOMPARE(TestSupport::probeVideo(host.videoPath).framesMs.size(), 5);
}

void TestZtCamera::recordingPastFileSizeLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ser") << "limit.ser";
    QTest::newRow("mp4") << "limit.mp4";
}

// A file-size limit set from outside (ulimit -f) ends the recording as a full disk does,
// with the failure shown and the frames before it playable, and the program goes on.
void TestZtCamera::recordingPastFileSizeLimit()
{
    QFETCH(QString, name);
    // By default the system ends a process that writes past its file-size limit. With the signal
    // ignored, the write returns an error that the recorder can report.
    ignoreFileSizeSignal(); // as the program does at start
    ZtCamera camera;
    host.videoPath = dir.filePath(name);
    camera.frameClock.start();
    QSignalSpy stopped(&camera, &ZtCamera::stopedRecVideo);
    const int w = 96, h = 64;
    std::vector<uint8_t> frame(size_t(frameStride(w)) * h);
    // Noise hardly compresses, so the mp4 file also grows fast enough to reach the limit. The
    // fixed seed gives the same frames on every run.
    std::mt19937 random(7);
    const auto nextFrame = [&] {
        for (uint8_t& b : frame)
            b = uint8_t(random());
        camera.writeVideoFrame(frame.data(), w, h);
    };
    camera.startRecording(w, h);
    QVERIFY(camera.isRecording());
    for (int i = 0; i < 12; ++i) {
        nextFrame();
        QVERIFY(camera.waitForRecorder());
    }
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    // Leaves room for 4 x 96 x 64 x 3 = 73728 bytes, about four uncompressed frames. Only the soft
    // limit is lowered, since a process may raise that again up to the hard limit.
    limit.rlim_cur = rlim_t(QFileInfo(host.videoPath).size() + 4 * w * h * 3);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The events are processed because the recording ends on this thread, after a notice from the
    // recorder's thread. The bound of 200 stops the loop if that end never comes.
    for (int i = 0; i < 200 && camera.isRecording(); ++i) {
        nextFrame();
        camera.waitForRecorder();
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(!camera.isRecording());
    // The limit holds for the whole process, so it has to be lifted before other tests write their
    // files.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), int(ERROR_RECORD_FAILED));
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the file's frames are not counted");
    // How many frames fit before the limit depends on the format, so only a lower bound is
    // checked.
    QVERIFY(TestSupport::probeVideo(host.videoPath).framesMs.size() >= 4);
}

void TestZtCamera::recordingSlowWriterLeavesFramesOut()
{
    ZtCamera camera;
    host.videoPath = dir.filePath("slow-disk.ser");
    camera.frameClock.start();
    QSignalSpy stopped(&camera, &ZtCamera::stopedRecVideo);
    const int w = 64, h = 48;
    std::vector<uint8_t> frame(size_t(frameStride(w)) * h, 60);
    camera.startRecording(w, h);
    QVERIFY(camera.isRecording());
    // Every write takes a fifth of a second: a burst of frames finds the short queue
    // full, and those frames are left out without holding up the caller.
    setWriteDelay(200);
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 12; ++i)
        camera.writeVideoFrame(frame.data(), w, h);
    // One write takes 200 ms, so a burst that ends within 150 ms cannot have waited for even one
    // of them.
    QVERIFY2(burst.elapsed() < 150, qPrintable(QString::number(burst.elapsed())));
    // Stops: the frame being written is finished, but what waits behind it is left out
    // and counted, so the file ends with the recording.
    camera.startRecording(w, h);
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), 0);
    const quint64 lost = camera.recordingFramesLost();
    // At most one frame is being written and depth more can wait, so at least the rest of the 12
    // must be lost. The number may be higher, because stopping also drops the waiting frames.
    QVERIFY2(lost >= 12 - 1 - FrameRecorder::depth, qPrintable(QString::number(lost)));
    setWriteDelay(0);
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the file's frames are not counted");
    // Each of the 12 frames is either in the file or counted as lost, so the two numbers must add
    // up.
    QCOMPARE(TestSupport::probeVideo(host.videoPath).framesMs.size(), 12 - int(lost));
}

void TestZtCamera::recorderKeepsEveryByte_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("small") << 4099;
    QTest::newRow("copied in bands") << (1 << 20) + 4096 * 3;
    // 3 x 1920 x 1080 + 13 is 6220813, an odd number, so the bands cannot all be equal and the
    // last bytes need their own care.
    QTest::newRow("bands of odd size") << 3 * 1920 * 1080 + 13;
}

void TestZtCamera::recorderKeepsEveryByte()
{
    // What the writer gets is the frame as pushed, byte for byte, whether it was copied
    // in one piece or in bands, and from a source that is not aligned.
    QFETCH(int, bytes);
    // The extra byte lets the frame start at offset 1, which makes its address odd even though the
    // vector's memory is aligned.
    std::vector<uint8_t> source(size_t(bytes) + 1);
    // The first term alone repeats every 256 bytes. The second changes it in each block of 4096,
    // so byte 0 is 0 and byte 4096 is 1, and a band copied to the wrong place is noticed.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 131 + i / 4096);
    const uint8_t* frame = source.data() + 1;
    int written = 0, wrong = 0;
    FrameRecorder recorder;
    QVERIFY(recorder.start(
        size_t(bytes),
        [&](const uint8_t* got, int64_t) {
            // This runs on the recorder's thread, while the counters are plain integers. They are
            // read only after waitIdle() and finish(), when no write is under way.
            ++written;
            if (std::memcmp(got, frame, size_t(bytes)) != 0)
                ++wrong;
            return 0;
        },
        [] {}));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(recorder.push(frame, size_t(bytes), i * 33));
        // Each frame is written before the next is pushed, so the queue has room every time and
        // none may be left out.
        QVERIFY(recorder.waitIdle(10000));
    }
    QCOMPARE(recorder.finish(), quint64(0));
    QCOMPARE(written, 3);
    QCOMPARE(wrong, 0);
}

void TestZtCamera::timeLapseEveryFrame()
{
    ZtCamera camera;
    FrameOwner owner(camera, 16, 8);
    host.interval = 0.0;
    host.count = 3;
    QSignalSpy images(&camera, &ZtCamera::imageAutoCaptured);
    // An interval of 0 starts no timer. The series then takes its images straight from
    // passLiveFrame(), one for each frame.
    camera.setAutoCapture(true);
    QVERIFY(camera.timeLapseRunning);
    QVERIFY(!camera.timeLapseTimer);
    // A fourth frame after the end takes nothing.
    for (int i = 0; i < 4; ++i)
        QVERIFY(camera.passLiveFrame(owner.bytes.data(), 16, 8));
    // Three images and one null image, which marks the end of the series. The fourth frame adds
    // nothing.
    QCOMPARE(images.count(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(images.at(i).at(0).value<QImage>().size(), QSize(16, 8));
    QVERIFY(images.at(3).at(0).value<QImage>().isNull()); // the end, with the third
    camera.setAutoCapture(false);
}

void TestZtCamera::timeLapseTimed()
{
    ZtCamera camera;
    FrameOwner owner(camera, 16, 8);
    // The series takes an image every 50 ms while frames come every 5 ms, so a new frame is ready
    // at each time point.
    host.interval = 0.05;
    QSignalSpy images(&camera, &ZtCamera::imageAutoCaptured);
    QTimer frames;
    connect(&frames, &QTimer::timeout, &camera, [&] { camera.passLiveFrame(owner.bytes.data(), 16, 8); });
    frames.start(5);
    camera.setAutoCapture(true);
    QVERIFY(camera.timeLapseTimer);
    QTRY_VERIFY_WITH_TIMEOUT(images.count() >= 3, 5000);
    camera.setAutoCapture(false);
    frames.stop();
    QVERIFY(!camera.timeLapseTimer);
    for (const auto& args : images)
        QVERIFY(!args.at(0).value<QImage>().isNull()); // no end without a count or total
    const int seen = images.count();
    // Three intervals pass. A timer that was still running would have had time to fire.
    QTest::qWait(150);
    QCOMPARE(images.count(), seen);
}

// The camera stops sending frames during a series: the time points without a new frame are
// skipped and said, never saved as new images of the last frame.
void TestZtCamera::timeLapseSkipsTimePointsWithoutNewFrame()
{
    ZtCamera camera;
    FrameOwner owner(camera, 16, 8);
    host.interval = 0.02;
    // Only two images are taken below, so the count is not reached and the series runs until it is
    // stopped. Skipped time points do not count as images.
    host.count = 3;
    QSignalSpy images(&camera, &ZtCamera::imageAutoCaptured);
    QSignalSpy skipped(&camera, &ZtCamera::timeLapseSkipped);
    QSignalSpy ended(&camera, &ZtCamera::timeLapseEnded);
    QVERIFY(camera.passLiveFrame(owner.bytes.data(), 16, 8));
    camera.setAutoCapture(true);
    QTRY_VERIFY_WITH_TIMEOUT(skipped.count() >= 3, 5000);
    QCOMPARE(images.count(), 1); // the frame on show when the series started
    // One new frame gives one more image at the next time point, and after that the skipping goes
    // on.
    QVERIFY(camera.passLiveFrame(owner.bytes.data(), 16, 8));
    QTRY_COMPARE_WITH_TIMEOUT(images.count(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(skipped.count() >= 5, 5000);
    QCOMPARE(images.count(), 2);
    // The signal carries a running total, so the last value equals the number of signals sent.
    QCOMPARE(skipped.last().at(0).toULongLong(), quint64(skipped.count()));
    camera.setAutoCapture(false);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toULongLong(), quint64(0));
    // The second argument of the end signal reports the skipped time points, at least the five
    // seen above.
    QVERIFY(ended.at(0).at(1).toULongLong() >= 5);
}

void TestZtCamera::quickSaveFitsAnyCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writes");
    QTest::newRow("lower") << "a.fits" << true;
    QTest::newRow("upper") << "b.FITS" << true;
    QTest::newRow("mixed, writer fails") << "c.Fits" << false;
}

void TestZtCamera::quickSaveFitsAnyCase()
{
    QFETCH(QString, name);
    QFETCH(bool, writes);
    ZtCamera camera;
    host.imagePath = dir.filePath(name);
    host.fitsResult = writes;
    QSignalSpy done(&camera, &ZtCamera::quickSaveDone);
    QSignalSpy failed(&camera, &ZtCamera::quickSaveFailed);
    QImage image(32, 16, QImage::Format_RGB888);
    image.fill(Qt::gray);
    // The host's writer decides the outcome: its result is what saveImage() returns, and it
    // selects which of the two signals is sent.
    QCOMPARE(camera.saveImage(image), writes);
    QCOMPARE(host.fitsPaths, QStringList{host.imagePath});
    QCOMPARE(done.count(), writes ? 1 : 0);
    QCOMPARE(failed.count(), writes ? 0 : 1);
}

void TestZtCamera::quickSaveOnlyFromLiveView()
{
    ZtCamera camera;
    // Outside the live view saveImage() returns false and writes nothing, even though the path
    // could be used.
    host.viewKind = CameraHost::ImageView;
    host.imagePath = dir.filePath("never.png");
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(Qt::red);
    QVERIFY(!camera.saveImage(image));
    QVERIFY(!QFile::exists(host.imagePath));

    host.viewKind = CameraHost::LiveView;
    // Now the view is right but the folder is missing, so the save is tried, fails and is
    // reported.
    host.imagePath = dir.filePath("no-such-folder/x.png");
    QSignalSpy failed(&camera, &ZtCamera::quickSaveFailed);
    QVERIFY(!camera.saveImage(image));
    QCOMPARE(failed.count(), 1);

    host.imagePath = dir.filePath("saved.png");
    QSignalSpy done(&camera, &ZtCamera::quickSaveDone);
    QVERIFY(camera.saveImage(image));
    QCOMPARE(done.count(), 1);
    // PNG keeps pixels exactly, so the colour can be compared without a tolerance.
    QCOMPARE(QImage(host.imagePath).pixelColor(3, 3), QColor(Qt::red));
}

void TestZtCamera::quickSaveKeepsLiveShapes_data()
{
    QTest::addColumn<bool>("layer");
    QTest::newRow("burned into the pixels") << false;
    QTest::newRow("stored as annotation") << true;
}

void TestZtCamera::quickSaveKeepsLiveShapes()
{
    QFETCH(bool, layer);
    ZtCamera camera;
    std::unique_ptr<ZtShape> rect = createShape(ShapeRect);
    rect->points = {QPointF(10, 10), QPointF(50, 40)};
    rect->color = Qt::blue;
    rect->penWidth = 3;
    rect->selected = true;
    // The host only borrows the pointer, rect keeps the shape. The list is therefore cleared at
    // the end of the test.
    host.liveShapes = {rect.get()};
    host.layer = layer;
    host.resolution = 1.0e6;
    host.imagePath = dir.filePath(layer ? "layer.png" : "burned.png");
    QImage image(80, 60, QImage::Format_RGB888);
    image.fill(Qt::white);
    QVERIFY(camera.saveImage(image));
    // The live view's shape is neither burned away nor deselected by the save.
    QVERIFY(rect->selected);
    QCOMPARE(rect->points.size(), 2);
    const QImage saved(host.imagePath);
    // The top edge runs from (10, 10) to (50, 10), so (30, 10) lies in its middle, away from the
    // corners. White has full blue as well, which is why red must also be low.
    const bool blueOnEdge = saved.pixelColor(30, 10).blue() > 200 && saved.pixelColor(30, 10).red() < 100;
    QCOMPARE(blueOnEdge, !layer);
    double resolution = 0.0;
    // The shapes read back belong to the caller and are deleted below. With burned shapes the file
    // holds no annotation, so the list is empty.
    QList<ZtShape*> read = ZtImageAnnotator::instance().readImageAnnotation(host.imagePath, resolution);
    QCOMPARE(read.size(), layer ? 1 : 0);
    if (layer)
        QCOMPARE(resolution, 1.0e6);
    qDeleteAll(read);
    host.liveShapes.clear();
}

void TestZtCamera::quickSaveOnFullDiskLeavesNothing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("layer");
    QTest::newRow("jpg, layer") << "jpg" << true;
    QTest::newRow("jpg, burned") << "jpg" << false;
    QTest::newRow("png, layer") << "png" << true;
    QTest::newRow("tif, burned") << "tif" << false;
}

// A quick save on a disk that fills at any byte fails and leaves no file behind, neither
// a partial one at its name nor a temporary one beside it.
void TestZtCamera::quickSaveOnFullDiskLeavesNothing()
{
    QFETCH(QString, suffix);
    QFETCH(bool, layer);
    std::unique_ptr<ZtShape> rect = createShape(ShapeRect);
    rect->points = {QPointF(10, 10), QPointF(50, 40)};
    host.liveShapes = {rect.get()};
    host.layer = layer;
    host.resolution = 1.0e6;
    QImage image(160, 120, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, x ^ y));
    QTemporaryDir folder;
    ZtCamera camera;
    host.imagePath = folder.filePath(QStringLiteral("probe.") + suffix);
    // A first save with enough space gives the full file size, which sets the range of limits to
    // try. The file is then removed so that the folder starts empty.
    QVERIFY(camera.saveImage(image));
    const qint64 size = QFileInfo(host.imagePath).size();
    QVERIFY(QFile::remove(host.imagePath));

    host.imagePath = folder.filePath(QStringLiteral("0001.") + suffix);
    QSignalSpy failed(&camera, &ZtCamera::quickSaveFailed);
    QSignalSpy done(&camera, &ZtCamera::quickSaveDone);
    int attempts = 0;
    // About 30 limits are spread over the file. For 3000 bytes the step would be 100 and the
    // limits 0, 100, up to 2900. The step is at least 1, otherwise a very small file would loop
    // forever.
    for (qint64 limit = 0; limit < size; limit += qMax<qint64>(1, size / 30), ++attempts) {
        bool saved;
        {
            // The fault lasts only as long as this object, so the disk works again before the
            // result and the folder are checked.
            TestSupport::DiskFullAt full(limit);
            saved = camera.saveImage(image);
        }
        QVERIFY2(!saved, qPrintable(QStringLiteral("disk full at byte %1 of %2").arg(limit).arg(size)));
        QVERIFY(TestSupport::folderEntries(folder.path()).isEmpty());
    }
    QCOMPARE(failed.count(), attempts);
    QCOMPARE(done.count(), 0);
    // With space again the same name can be used, which shows that the failed attempts left
    // nothing in its way.
    QVERIFY(camera.saveImage(image));
    QCOMPARE(TestSupport::folderEntries(folder.path()), QStringList{QFileInfo(host.imagePath).fileName()});
    host.liveShapes.clear();
}

void TestZtCamera::quickSaveKeepsFileThatTookItsName_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << "png";
    QTest::newRow("jpg") << "jpg";
}

// The name was free when the host chose it; another program (or another instance) wrote a
// file there before the save ended. That file stays, and the save takes the next free name
// and says so.
void TestZtCamera::quickSaveKeepsFileThatTookItsName()
{
    QFETCH(QString, suffix);
    QTemporaryDir folder;
    host.imagePath = folder.filePath(QStringLiteral("0007.") + suffix);
    QFile other(host.imagePath);
    // Written before the save starts, so the camera meets an existing file at the name the host
    // gave it.
    QVERIFY(other.open(QIODevice::WriteOnly));
    QVERIFY(other.write("another program's file") > 0);
    other.close();
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    ZtCamera camera;
    QSignalSpy done(&camera, &ZtCamera::quickSaveDone);
    QVERIFY(camera.saveImage(image));
    QCOMPARE(TestSupport::fileBytes(host.imagePath), QByteArray("another program's file"));
    const QString next = folder.filePath(QStringLiteral("0007(1).") + suffix);
    QCOMPARE(done.count(), 1);
    // The signal carries the name really used, not the one the host proposed, so the user is shown
    // the right file.
    QCOMPARE(done.at(0).at(0).toString(), next);
    QCOMPARE(QImage(next).size(), image.size());
}

void TestZtCamera::stopProcessResetsInOrder()
{
    ZtCamera camera;
    FrameOwner owner(camera, 8, 8);
    QVERIFY(camera.captureDarkField(2));
    QSignalSpy events(&camera, &ZtCamera::sendEvent);
    // Set by hand, since the test needs a correction that is switched on but no real dark frame.
    camera.dfc->enabled = true;
    camera.stopProcess();
    // The correction is switched off; the corrector stays for the dark frame it makes.
    QVERIFY(camera.dfc);
    QVERIFY(!camera.dfc->enabled);
    // The dark-field reset comes first, then the other two. Listeners get them in this order.
    QCOMPARE(events.count(), 3);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_DFC_RESET);
    QCOMPARE(events.at(1).at(0).value<eEvent>(), EVENT_FFC_RESET);
    QCOMPARE(events.at(2).at(0).value<eEvent>(), EVENT_FPNC_RESET);
    // Dropping the corrector sends one event of its own, which brings the count from 3 to 4.
    camera.dropDarkField();
    QVERIFY(!camera.dfc);
    QCOMPARE(events.count(), 4);
    camera.stopProcess();
    QCOMPARE(events.count(), 6); // without a corrector only the two resets
}

void TestZtCamera::darkFieldThroughCamera()
{
    ZtCamera camera;
    const int w = 12, h = 10;
    FrameOwner owner(camera, w, h);
    QSignalSpy progress(&camera, &ZtCamera::dfcCaptureCallback);
    QVERIFY(camera.captureDarkField(10));
    // While the dark frame is being collected addFrame() returns false for each frame, including
    // the last one.
    for (int i = 0; i < 10; ++i)
        QVERIFY(!camera.dfc->addFrame(camera.frameBuffer));
    // One signal for each frame: (1, 10) to (9, 10), and for the tenth (0, 0), which says that the
    // capture is over.
    QCOMPARE(progress.count(), 10);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(progress.at(i).at(0).toInt(), i + 1);
        QCOMPARE(progress.at(i).at(1).toInt(), 10);
    }
    QCOMPARE(progress.at(9).at(0).toInt(), 0);
    QCOMPARE(progress.at(9).at(1).toInt(), 0);
    QVERIFY(camera.dfc->hasDarkFrame());

    // A stop before the first frame ends with (0, 0) and keeps the dark frame.
    QVERIFY(camera.captureDarkField(5));
    // A second call during a capture stops it and returns false, so captureDarkField() works as a
    // toggle like the record button.
    QVERIFY(!camera.captureDarkField(5));
    QCOMPARE(progress.count(), 11);
    QCOMPARE(progress.at(10).at(0).toInt(), 0);
    QVERIFY(camera.dfc->hasDarkFrame());
    // The stopped capture takes no more frames, so addFrame() returns true again.
    QVERIFY(camera.dfc->addFrame(camera.frameBuffer));
}

void TestZtCamera::offThreadFramesKeepOnlyTheNewest()
{
    ZtCamera camera;
    const int w = 8, h = 4;
    std::vector<uint8_t> frame(size_t(frameStride(w)) * h, 5);
    // The worker uses the camera and the frame by reference, so it must have finished before this
    // function ends.
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 50; ++i)
            camera.showFrame(frame.data(), w, h);
    });
    worker->start();
    // wait() blocks this thread without running its event loop, so whatever the worker asked to be
    // shown is still pending afterwards.
    worker->wait();
    delete worker;
    QCOMPARE(host.framesShown, 0); // nothing is shown from the capture thread itself
    QCoreApplication::processEvents();
    // Fifty calls leave a single delivery. A slow view thus gets the latest frame and not a
    // growing queue of old ones.
    QCOMPARE(host.framesShown, 1); // one pending delivery with the newest frame
}

// Supplies main() with an application object, which the timers and queued deliveries in these
// tests need. The moc file is included below because the class is declared in this source file and
// not in a header.
QTEST_MAIN(TestZtCamera)
#include "tst_ztcamera.moc"
