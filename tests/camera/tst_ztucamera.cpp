// The USB camera against the simulated camera library: the probe per model, stored values
// over it, the push order, frames upright and in RGB order, stills, resolution changes,
// trigger sequences, input/output lines, the region rectangles, and a recording from the
// free-running camera that lasts as long as it ran.
#include "appidentity.h"
#include "camerahost.h"
#include "frameops.h"
#include "livepicture.h"
#include "raveradtestsupport.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztdfc.h"
#include "ztucamera.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

using RaveradTest::rvd;

namespace {

// Stands in for the window. A frame counts as shown when the camera calls showPicture, and the
// tests read the counters and copies kept here instead of looking at a widget.
class FakeHost : public CameraHost
{
public:
    int framesShown = 0;
    QSize lastFrame;
    QByteArray lastTopRow;
    QImage lastPicture;
    IoOptions io;
    QString videoPath;
    int currentViewKind() const override { return LiveView; }
    // Only a video gets a path; for a still the answer is empty.
    QString quickSavePath(bool video) override { return video ? videoPath : QString(); }
    void showPicture(const LivePicture& live) override
    {
        const QImage& picture = live.picture;
        ++framesShown;
        lastFrame = picture.size();
        lastTopRow = TestSupport::pictureRowRgb(picture, 0);
        // A deep copy, so a test can still examine the pixels after this call, whatever happens to
        // the memory behind the live picture.
        lastPicture = picture.copy();
    }
    IoOptions ioOptions() const override { return io; }
};

QStringList callLog()
{
    // The buffer holds 4 MiB and starts as zeros. The conversion below stops at the first zero
    // byte, so the unused rest does not end up in the last line.
    QByteArray buffer(1 << 22, '\0');
    rvd().CallLog(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.constData()).split('\n', Qt::SkipEmptyParts);
}

// Entry names of the log, in order ("Rvd_put_Option(#1, 17, 35) = 0" -> "Rvd_put_Option").
QStringList callNames(const QStringList& log)
{
    // Repeated calls stay in the list and keep their places, which the search in pushOrder depends
    // on. A line without a bracket would be kept whole, since left() with -1 returns the entire
    // string.
    QStringList names;
    for (const QString& line : log)
        names << line.left(line.indexOf('('));
    return names;
}

// The camera is null when the simulator refused the line or listed nothing, and status then stays
// at -1. Tests therefore look at the pointer before they use it.
struct Opened {
    std::unique_ptr<ZtUCamera> camera;
    int status = -1;
};

// Configures the simulator with one camera line, lists it and opens it.
Opened openOnly(const QByteArray& cameraLine)
{
    Opened result;
    if (!rvd().configure(cameraLine))
        return result;
    std::vector<SdkDeviceRecord> records = RaveradTest::listed();
    if (records.empty())
        return result;
    result.camera = std::make_unique<ZtUCamera>(records.front());
    // The log is emptied after listing and before opening, so what callLog returns afterwards
    // starts with the calls made by openCamera itself.
    rvd().ClearLog();
    result.status = result.camera->openCamera();
    return result;
}

// Makes frames in the simulator, waits for the camera's frame thread to handle them and
// lets the GUI thread take what it reported.
void step(ZtUCamera& camera, int frames)
{
    // Frames are made one at a time, each handled and reported before the next, because frames
    // made in a burst may be merged into one event. A failed wait is recorded as a test failure
    // but leaves just this helper; the calling test goes on.
    for (int i = 0; i < frames; ++i) {
        rvd().Step(camera.handle, 1);
        QVERIFY(camera.waitForFrameThread());
        QCoreApplication::processEvents();
    }
}

} // namespace

// initTestCase loads the libraries once and registers the host and the dictionary, and init gives
// each test empty settings and a fresh host. Most tests then open a simulated camera with
// openOnly, drive it through its slots and judge it by the host, the emitted signals, the call log
// or the stored settings.
class TestZtUCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pixelCountValue_data();
    void pixelCountValue();
    void probePerModel_data();
    void probePerModel();
    void exposureRangeUnread_data();
    void exposureRangeUnread();
    void storedValuesOverProbe();
    void pushOrder();
    void storedPreviewResolutionStreamsCleanly();
    void framesUprightAndRgb();
    void failedPullChangesNothing();
    void oneImageEventPending();
    void imageDuringOpenNotLost();
    void stillsSameAndSeparateResolution();
    void refusedSnapshot();
    void unpluggedCamera();
    void whiteBalanceOnceLateAnswerDropped();
    void resolutionChange();
    void softwareTriggerSequence();
    void refusedTriggerStopsTimer();
    void triggeredFramesBoundedWhileWindowBusy();
    void ioOptionsSequence();
    void auxRects();
    void sharpnessAndCooling();
    void closeStoresGroup();
    void recordingLastsAsLongAsItRan();

private:
    // Filled once in initTestCase. sharpnessAndCooling also uses it to read an option straight
    // from the device, past the camera object.
    SdkFunctionTable table;
    TextDictionary dictionary;
    // Registered by address in initTestCase, so this object must stay in place for the whole run.
    FakeHost host;
    std::unique_ptr<TestSupport::TemporarySettings> settings;
};

void TestZtUCamera::initTestCase()
{
    // The checks come first because a failure in initTestCase makes Qt Test skip the test
    // functions, none of which could run without the libraries.
    QVERIFY(loadSdkLibraries(&table, TestSupport::appDirectory()));
    QString missing;
    QVERIFY2(rvd().load(&missing), qPrintable(missing));
    setCameraHost(&host);
    loadLanguageFile(dictionary, TestSupport::sourceDirectory() + "/i18n/en.xml", LanguageMerge::Replace);
    setTextDictionary(&dictionary);
}

void TestZtUCamera::init()
{
    settings = std::make_unique<TestSupport::TemporarySettings>();
    // Assigning a new value resets the counters and paths but keeps the address that setCameraHost
    // was given.
    host = FakeHost();
}

// The rows sit on and beside the limits. 4000 x 3800 is exactly 15,200,000 and already gives 15;
// 2560 x 1922 is exactly 4,920,320 and gives 35, while one line fewer, 4,917,760, gives 50. The
// lower limits are therefore inclusive.
void TestZtUCamera::pixelCountValue_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("value");
    QTest::newRow("20 Mpixel") << 5496 << 3672 << 15;
    QTest::newRow("exactly 15.2 Mpixel") << 4000 << 3800 << 15;
    QTest::newRow("12 Mpixel") << 4000 << 3000 << 25;
    QTest::newRow("5 Mpixel") << 2592 << 1944 << 35;
    QTest::newRow("just below 4,920,320") << 2560 << 1921 << 50;
    QTest::newRow("exactly 4,920,320") << 2560 << 1922 << 35;
    QTest::newRow("small") << 640 << 480 << 50;
}

void TestZtUCamera::pixelCountValue()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, value);
    QCOMPARE(ZtUCamera::pixelCountValue(width, height), value);
}

void TestZtUCamera::probePerModel_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("option17");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<bool>("pixelFormat");
    QTest::addColumn<bool>("bitDepth");
    QTest::addColumn<bool>("cooling");
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<bool>("triggerCount");
    QTest::addColumn<bool>("focus");
    // Sizes chosen so the option-17 value is read off the pixel count.
    QTest::newRow("colour") << QByteArray("camera color resolution=2592x1944,640x480") << 35 << true
                            << false << true << false << false << true << false;
    QTest::newRow("mono") << QByteArray("camera mono resolution=80x64") << 50 << false << true
                          << false << false << false << true << false;
    QTest::newRow("cooled") << QByteArray("camera cooled resolution=96x64") << 50 << true << false
                            << false << true << false << true << false;
    QTest::newRow("trigger with lines") << QByteArray("camera trigger resolution=64x48") << 50 << true
                                        << false << true << false << true << true << false;
    // The software trigger is the one row with a trigger time but no trigger count; the camera
    // class then counts the frames itself, as softwareTriggerSequence shows.
    QTest::newRow("software trigger") << QByteArray("camera softtrigger resolution=64x48") << 50 << true
                                      << false << false << false << true << false << false;
    QTest::newRow("focus and light") << QByteArray("camera accessory resolution=64x48") << 50 << true
                                     << false << true << false << false << true << true;
}

void TestZtUCamera::probePerModel()
{
    QFETCH(QByteArray, line);
    QFETCH(int, option17);
    QFETCH(bool, colour);
    QFETCH(bool, pixelFormat);
    QFETCH(bool, bitDepth);
    QFETCH(bool, cooling);
    QFETCH(bool, trigger);
    QFETCH(bool, triggerCount);
    QFETCH(bool, focus);
    Opened o = openOnly(line);
    QVERIFY(o.camera);
    QCOMPARE(o.status, 0);
    const CameraParam& p = o.camera->currentParams;
    // The text looked for includes the closing bracket, so 35 cannot match a longer number such as
    // 350. More than one such call is allowed.
    QVERIFY(callLog().filter(QStringLiteral(", 17, %1)").arg(option17)).size() >= 1);
    for (int e : {ParamWhiteBalanceTemp, ParamWhiteBalanceTint, ParamSaturation, ParamHue,
                  ParamBrightness, ParamMonochrome})
        QCOMPARE(p[e].supported, colour);
    QCOMPARE(o.camera->isColor(), colour);
    QCOMPARE(p[ParamPixelFormat].supported, pixelFormat);
    QCOMPARE(p[ParamBitDepth].supported, bitDepth);
    QCOMPARE(p[ParamTargetTemperature].supported, cooling);
    QCOMPARE(p[ParamTecSwitch].supported, cooling);
    QCOMPARE(p[ParamTriggerTime].supported, trigger);
    QCOMPARE(p[ParamTriggerNumber].supported, triggerCount);
    QCOMPARE(p[ParamFocusPosition].supported, focus);
    // Resolution indexes run to count - 1.
    QCOMPARE(p[ParamPreviewResolution].maximum, qint64(o.camera->resolutions.size() - 1));
    QVERIFY(p[ParamExposureTime].supported);
    QVERIFY(p[ParamExposureTime].maximum > p[ParamExposureTime].minimum);
    o.camera->closeCamera();
}

// The two ways of not answering are kept apart: a plain failure switches the exposure entry off,
// while "not implemented" leaves it supported, with an empty range of 0 to 0 in both cases.
void TestZtUCamera::exposureRangeUnread_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("supported");
    QTest::newRow("failed") << int(SDK_E_FAIL) << false;
    QTest::newRow("not implemented") << int(SDK_E_NOTIMPL) << true; // the record's own entry
}

void TestZtUCamera::exposureRangeUnread()
{
    QFETCH(int, status);
    QFETCH(bool, supported);
    QVERIFY(rvd().configure("camera color resolution=96x64"));
    std::vector<SdkDeviceRecord> records = RaveradTest::listed();
    QVERIFY(!records.empty());
    // The failure has to be armed between listing and opening, which is why this test does not go
    // through openOnly.
    rvd().FailNext("_get_ExpTimeRange", status, 1);
    ZtUCamera camera(records.front());
    QCOMPARE(camera.openCamera(), 0);
    const CameraParam& p = camera.currentParams;
    QCOMPARE(p[ParamExposureTime].supported, supported);
    QCOMPARE(p[ParamExposureTime].minimum, qint64(0));
    QCOMPARE(p[ParamExposureTime].maximum, qint64(0));
    // Disarms the injected failure, so that it cannot reach the close or a later test.
    rvd().FailNext("_get_ExpTimeRange", 0, 0);
    camera.closeCamera();
}

void TestZtUCamera::storedValuesOverProbe()
{
    {
        // Closing writes the camera's group to the settings. The values below are stored after
        // that, as a close would otherwise write over them.
        Opened first = openOnly("camera color name=Stored resolution=96x64,48x32");
        QVERIFY(first.camera);
        first.camera->closeCamera();
    }
    const SettingsGroup group = cameraSettingsGroup(QStringLiteral("Stored"));
    // One value above its range, one inside and one below. The exposure must come back as its
    // maximum, the sharpness unchanged, and the gamma of 5 as its minimum, 20.
    writeCameraParam(group, cameraParamKey(ParamExposureTime), 999999999999LL);
    // The sharpness word packs three values: threshold 10 in the top byte, radius 3 in the next
    // and strength 500 in the low 16 bits.
    writeCameraParam(group, cameraParamKey(ParamSharpness), 0x0A030000LL | 500);
    writeCameraParam(group, cameraParamKey(ParamGamma), 5);
    Opened o = openOnly("camera color name=Stored resolution=96x64,48x32");
    QVERIFY(o.camera);
    const CameraParam& p = o.camera->currentParams;
    QCOMPARE(p[ParamExposureTime].value, p[ParamExposureTime].maximum);
    QCOMPARE(p[ParamSharpness].value, 0x0A030000LL | 500);
    QCOMPARE(p[ParamGamma].value, qint64(20));
    // The probe's own values stay apart for the default buttons.
    QCOMPARE(o.camera->defaultParams[ParamGamma].value, qint64(100));
    o.camera->closeCamera();

    // The packed word is clamped as one number: 0x100 is below the minimum 0x10000, so the result
    // is radius 1 with strength 0, and the stored strength of 256 is not kept.
    writeCameraParam(group, cameraParamKey(ParamSharpness), 0x100);
    Opened again = openOnly("camera color name=Stored resolution=96x64,48x32");
    QCOMPARE(again.camera->currentParams[ParamSharpness].value, qint64(0x10000));
    again.camera->closeCamera();

    // Stored values that are no numbers read as 0, clamped to each entry's range.
    {
        // Goes to QSettings directly because writeCameraParam takes numbers. The inner block
        // destroys the object before the camera opens, which writes its changes out.
        QSettings s(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
        s.setValue(QStringLiteral("Stored/") + cameraParamKey(ParamGamma), "abc");
        s.setValue(QStringLiteral("Stored/") + cameraParamKey(ParamExposureTime), "long");
    }
    Opened third = openOnly("camera color name=Stored resolution=96x64,48x32");
    const CameraParam& q = third.camera->currentParams;
    QCOMPARE(q[ParamGamma].value, qint64(20));
    // Without a minimum above 0 the next check could not tell a clamped value from a plain 0.
    QVERIFY(q[ParamExposureTime].minimum > 0);
    QCOMPARE(q[ParamExposureTime].value, q[ParamExposureTime].minimum);
    third.camera->closeCamera();
}

void TestZtUCamera::pushOrder()
{
    Opened o = openOnly("camera color resolution=96x64,48x32");
    QVERIFY(o.camera);
    const QStringList names = callNames(callLog());
    const QStringList order = {"Rvd_put_eSize", "Rvd_put_AutoExpoEnable", "Rvd_put_AutoExpoTarget",
                               "Rvd_put_ExpoTime", "Rvd_put_ExpoAGain", "Rvd_put_Hue",
                               "Rvd_put_Saturation", "Rvd_put_Brightness", "Rvd_put_Contrast",
                               "Rvd_put_Gamma", "Rvd_put_Speed", "Rvd_put_HFlip", "Rvd_put_VFlip",
                               "Rvd_put_HZ", "Rvd_put_Mode", "Rvd_put_Chrome", "Rvd_put_TempTint"};
    // The settings are pushed after streaming has started. Searching from this call on ignores
    // puts of the same name made earlier, during the probe.
    int from = names.indexOf("Rvd_StartPullModeWithCallback");
    QVERIFY(from >= 0);
    for (const QString& name : order) {
        // Each search starts at the previous hit, so other calls may lie in between but the order
        // must hold. A missing name gives -1 and fails the check below as well.
        const int at = names.indexOf(name, from);
        QVERIFY2(at > from, qPrintable(name));
        from = at;
    }
    o.camera->closeCamera();
}

void TestZtUCamera::storedPreviewResolutionStreamsCleanly()
{
    // Index 2 needs a change away from the first size while opening, index 0 does not; both must
    // end with a header and a shown picture of the same size.
    for (qint64 stored : {qint64(2), qint64(0)}) {
        {
            Opened first = openOnly("camera color name=Sizes resolution=96x64,48x32,24x16");
            QVERIFY(first.camera);
            first.camera->closeCamera();
        }
        writeCameraParam(cameraSettingsGroup("Sizes"), cameraParamKey(ParamPreviewResolution), stored);
        Opened o = openOnly("camera color name=Sizes resolution=96x64,48x32,24x16");
        QVERIFY(o.camera);
        step(*o.camera, 3);
        const QSize expected = stored == 2 ? QSize(24, 16) : QSize(96, 64);
        QCOMPARE(QSize(o.camera->frameHeader.biWidth, o.camera->frameHeader.biHeight), expected);
        QCOMPARE(host.lastFrame, expected);
        QVERIFY(host.framesShown >= 2);
        o.camera->closeCamera();
    }
}

void TestZtUCamera::framesUprightAndRgb()
{
    Opened o = openOnly("camera color resolution=96x64 light=1,0.2,0.2");
    QVERIFY(o.camera);
    step(*o.camera, 1);
    QCOMPARE(host.framesShown, 1);
    // The frame number the simulator stamps into the picture's top row arrives on top.
    const auto* top = reinterpret_cast<const uint8_t*>(host.lastTopRow.constData());
    // The row is RGB triples, so bytes 0, 3, 6 and 9 are the red values of the first four pixels.
    // They form a 32-bit number, lowest byte first.
    const uint32_t stamp = top[0] | uint32_t(top[3]) << 8 | uint32_t(top[6]) << 16 | uint32_t(top[9]) << 24;
    // A number below 100 needs its three upper bytes to be zero. Picture content in the top row,
    // as in an upside-down frame, would hardly meet that.
    QVERIFY(stamp >= 1 && stamp < 100);
    // A red lamp: red leads in what is shown and in a still, which is the frame itself.
    auto redOverBlue = [](const QImage& image) {
        // Sums red and blue over the picture from row 1 on; row 0 is left out because it carries
        // the stamp instead of the scene. Without any blue the answer is 0, so a black picture
        // fails instead of dividing by zero.
        double r = 0, b = 0;
        for (int y = 1; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                r += qRed(image.pixel(x, y));
                b += qBlue(image.pixel(x, y));
            }
        return b > 0 ? r / b : 0.0;
    };
    // The lamp gives red five times the strength of blue. With the two channels swapped the ratio
    // would fall below 1.
    QVERIFY2(redOverBlue(host.lastPicture) > 1.5, qPrintable(QString::number(redOverBlue(host.lastPicture))));
    QSignalSpy stills(o.camera.get(), &ZtCamera::imageCaptured);
    // The click only asks for a still; the picture comes with the next frame, which is why one
    // step follows.
    o.camera->onCaptureImageClicked(true);
    step(*o.camera, 1);
    QCOMPARE(stills.count(), 1);
    const QImage still = stills.first().first().value<QImage>();
    QCOMPARE(still.format(), QImage::Format_RGB888);
    // The same step updated the host's top row, so equal first bytes tie the still to the frame
    // just shown.
    QCOMPARE(still.constScanLine(0)[0], uchar(host.lastTopRow.at(0))); // its top row carries the stamp too
    QVERIFY2(redOverBlue(still) > 1.5, qPrintable(QString::number(redOverBlue(still))));
    o.camera->closeCamera();
}

void TestZtUCamera::failedPullChangesNothing()
{
    Opened o = openOnly("camera color resolution=96x64");
    step(*o.camera, 2);
    // framesSinceStart counts frames that were pulled successfully. An announced frame whose pull
    // fails must neither raise it nor reach the host, and the frame after it counts again as
    // usual.
    const uint32_t since = o.camera->framesSinceStart;
    const int shown = host.framesShown;
    rvd().FailNext("_PullImage", SDK_E_FAIL, 1);
    step(*o.camera, 1);
    QCOMPARE(o.camera->framesSinceStart, since);
    QCOMPARE(host.framesShown, shown);
    step(*o.camera, 1);
    QCOMPARE(o.camera->framesSinceStart, since + 1);
    o.camera->closeCamera();
}

void TestZtUCamera::oneImageEventPending()
{
    Opened o = openOnly("camera color resolution=96x64");
    ZtUCamera& c = *o.camera;
    const int shown = host.framesShown;
    // Taken as a baseline, since the camera's counter runs on from its opening.
    const quint64 announced = c.framesAnnounced();
    {
        // Five frames while the frame thread is held up: it takes at most the first, one
        // more event waits and the others are merged into it.
        QMutexLocker busy(c.roadMutex);
        for (int i = 0; i < 5; ++i)
            rvd().Step(c.handle, 1);
        // The count reaches five while this thread still holds roadMutex, so announcing a frame
        // must not wait for that lock; otherwise the steps above would hang.
        QCOMPARE(c.framesAnnounced() - announced, quint64(5));
        // Of five frames one may be in the frame thread's hands and one is waiting, which leaves
        // at least three merged. If the thread had not yet taken the first, it would be four.
        QVERIFY(c.framesMerged() >= 3);
    }
    // The lock is released at the end of the block above. Waiting inside it would block, because
    // the frame thread needs the mutex to finish.
    QVERIFY(c.waitForFrameThread());
    // The GUI thread did not come meanwhile: one notice waits, with the newest picture.
    QCOMPARE(host.framesShown, shown);
    QCOMPARE(c.pendingDeliveriesMax(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(host.framesShown, shown + 1);
    // Every produced frame is shown or counted as not shown.
    step(c, 2);
    // The balance of the frame counters: shown, merged, dropped and replaced frames together make
    // up the announced ones. A new way of leaving out a frame has to be counted in one of these
    // terms.
    QCOMPARE(quint64(host.framesShown - shown) + c.framesMerged() + c.framesDropped + c.framesReplaced(),
             c.framesAnnounced() - announced);
    c.closeCamera();
}

void TestZtUCamera::imageDuringOpenNotLost()
{
    // A camera that runs freely and fast announces its first image while the opening still
    // probes and pushes values; that image and the ones after it are shown.
    for (int round = 0; round < 5; ++round) {
        QVERIFY(rvd().configure("camera color resolution=24x16 fps=2000"));
        // Lets the simulator run by itself, here with a frame about every 0.5 ms, so that images
        // fall into the opening. This must happen before openCamera, and the race is tried five
        // times because its timing varies.
        rvd().SetStepped(0);
        ZtUCamera camera(RaveradTest::listed().front());
        const int shown = host.framesShown;
        QCOMPARE(camera.openCamera(), 0);
        // The waiting macro runs the event loop, so the queued pictures are delivered without a
        // call to processEvents.
        QTRY_VERIFY_WITH_TIMEOUT(host.framesShown >= shown + 3, 20000);
        camera.closeCamera();
    }
}

void TestZtUCamera::stillsSameAndSeparateResolution()
{
    Opened o = openOnly("camera color resolution=96x64,48x32");
    QVERIFY(o.camera->stillSelectable);
    QSignalSpy captured(o.camera.get(), &ZtCamera::imageCaptured);
    // Empties the log so that the search for Rvd_Snap sees just the calls made by this click.
    rvd().ClearLog();
    o.camera->onCaptureImageClicked(true);
    // A still in the preview's own size is taken from the next live frame, so the device is not
    // asked for a snapshot.
    QVERIFY(!callNames(callLog()).contains("Rvd_Snap"));
    step(*o.camera, 1);
    QCOMPARE(captured.count(), 1);
    QCOMPARE(captured.at(0).at(0).value<QImage>().size(), QSize(96, 64));

    // Index 1 selects 48 x 32 while the preview stays at 96 x 64. The sizes now differ, and the
    // click has to go to the device.
    o.camera->onCurSnapResIndexChanged(1);
    o.camera->onCaptureImageClicked(true);
    QVERIFY(callNames(callLog()).contains("Rvd_Snap"));
    step(*o.camera, 1);
    QTRY_COMPARE(captured.count(), 2);
    QCOMPARE(captured.at(1).at(0).value<QImage>().size(), QSize(48, 32));
    o.camera->closeCamera();
}

void TestZtUCamera::refusedSnapshot()
{
    Opened o = openOnly("camera color resolution=96x64,48x32");
    QSignalSpy events(o.camera.get(), &ZtCamera::sendEvent);
    o.camera->onCurSnapResIndexChanged(1);
    // The refusal is known as soon as the call returns, so the error event is expected without a
    // step. No still will follow, hence the check that capturePending is clear.
    rvd().FailNext("_Snap", SDK_E_FAIL, 1);
    o.camera->onCaptureImageClicked(true);
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_ERROR);
    QCOMPARE(events.at(0).at(1).toInt(), int(ERROR_SNAPSHOT_FAILED));
    QVERIFY(!o.camera->capturePending);
    o.camera->closeCamera();
}

void TestZtUCamera::unpluggedCamera()
{
    Opened o = openOnly("camera color resolution=96x64");
    QSignalSpy events(o.camera.get(), &ZtCamera::sendEvent);
    rvd().SetPlugged(0, 0);
    // The removal is reported through the event loop at some later moment, so the test polls. It
    // looks at the last event because others may come before it.
    QTRY_VERIFY(!events.isEmpty());
    QCOMPARE(events.last().at(0).value<eEvent>(), EVENT_ERROR);
    QCOMPARE(events.last().at(1).toInt(), int(ERROR_DEVICE_REMOVED));
    o.camera->closeCamera();
}

void TestZtUCamera::whiteBalanceOnceLateAnswerDropped()
{
    auto whiteBalanceEvents = [](const QSignalSpy& spy) {
        int count = 0;
        for (const QList<QVariant>& event : spy) {
            const eEvent kind = event.at(0).value<eEvent>();
            // Temperature and tint are reported as two events, so one complete answer counts as 2.
            count += kind == EVENT_WB_TEMP || kind == EVENT_WB_TINT;
        }
        return count;
    };
    Opened o = openOnly("camera color resolution=96x64");
    QSignalSpy events(o.camera.get(), &ZtCamera::sendEvent);
    o.camera->onWBClicked(true);
    step(*o.camera, 2);
    QTRY_VERIFY(whiteBalanceEvents(events) >= 2);

    // The answer is on its way to the GUI thread when the camera closes: it is dropped.
    events.clear();
    o.camera->onWBClicked(true);
    // Steps the simulator directly, because step() would also process events and deliver the
    // answer before the camera is closed.
    rvd().Step(o.camera->handle, 1);
    o.camera->closeCamera();
    // Gives a late answer its chance to arrive; without this call the count would be 0 even if the
    // camera did not drop it.
    QCoreApplication::processEvents();
    QCOMPARE(whiteBalanceEvents(events), 0);
}

void TestZtUCamera::resolutionChange()
{
    Opened o = openOnly("camera color resolution=96x64,48x32");
    step(*o.camera, 1);
    QVERIFY(o.camera->captureDarkField(3));
    QSignalSpy events(o.camera.get(), &ZtCamera::sendEvent);
    // An index of -1, as an empty combo box reports, must change nothing and send nothing.
    o.camera->onCurPreviewResIndexChanged(-1);
    QCOMPARE(events.count(), 0);

    o.camera->onCurPreviewResIndexChanged(1);
    // The dark field was taken at 96 x 64 and does not fit 48 x 32, so it is discarded. Its reset
    // is announced before the new resolution.
    QVERIFY(!o.camera->dfc);
    QCOMPARE(events.count(), 2);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_DFC_RESET);
    QCOMPARE(events.at(1).at(0).value<eEvent>(), EVENT_RESOLUTION_CHANGED);
    step(*o.camera, 1);
    QCOMPARE(host.lastFrame, QSize(48, 32));

    events.clear();
    rvd().FailNext("_put_eSize", SDK_E_FAIL, 1);
    o.camera->onCurPreviewResIndexChanged(0);
    // A refused size gives the error alone: there is no dark field left to reset, and no change of
    // resolution to announce.
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_ERROR);
    QCOMPARE(events.at(0).at(1).toInt(), int(ERROR_RESTART_FAILED));
    o.camera->closeCamera();
}

void TestZtUCamera::softwareTriggerSequence()
{
    Opened o = openOnly("camera softtrigger resolution=64x48 exposure=1000");
    ZtUCamera& c = *o.camera;
    QVERIFY(!c.currentParams[ParamTriggerNumber].supported); // the camera counts itself
    c.onCaptureModeChanged(false);
    QCOMPARE(c.triggerMode, 1);
    c.onTriggerTimeChanged(1000);
    c.onTriggerNumberChanged(3);
    QSignalSpy triggered(&c, &ZtCamera::multiTriggerd);
    QSignalSpy events(&c, &ZtCamera::sendEvent);
    c.onEventTrigger(TRIGGER_SEQUENCE);
    // The camera has no trigger count of its own, so a timer sends the single triggers until the
    // requested number is reached.
    QVERIFY(c.softTriggerTimer != 0);
    for (int i = 0; i < 3; ++i) {
        // The condition is a comma expression that is evaluated on each poll: it makes a frame,
        // handles pending events including the trigger timer, and then compares the count. A step
        // made before the trigger went out does no harm, as the next poll makes another.
        QTRY_VERIFY_WITH_TIMEOUT((rvd().Step(c.handle, 1), QCoreApplication::processEvents(),
                                  triggered.count() == i + 1),
                                 5000);
        if (i == 1)
            QVERIFY(c.fpsInfo().contains(": 2 / 3, "));
    }
    QCOMPARE(c.softTriggerTimer, 0);
    int done = 0;
    // Other events may be sent during the sequence, so the finished ones are counted; there must
    // be exactly one for the three frames.
    for (const auto& e : events)
        done += e.at(0).value<eEvent>() == EVENT_TRIGGER_DONE;
    QCOMPARE(done, 1);
    c.closeCamera();
}

void TestZtUCamera::refusedTriggerStopsTimer()
{
    Opened o = openOnly("camera softtrigger resolution=64x48 exposure=1000");
    ZtUCamera& c = *o.camera;
    c.onCaptureModeChanged(false);
    c.onTriggerNumberChanged(5);
    QSignalSpy events(&c, &ZtCamera::sendEvent);
    rvd().FailNext("_Trigger", SDK_E_FAIL, 5);
    c.onEventTrigger(TRIGGER_SEQUENCE);
    // Checked without running the event loop: the first trigger goes out inside onEventTrigger,
    // and its refusal ends the sequence at once instead of trying the remaining four.
    QCOMPARE(c.softTriggerTimer, 0);
    QCOMPARE(events.count(), 1);
    // The refused sequence is reported as done, and it is the one event sent.
    QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_TRIGGER_DONE);
    // Takes back the injected failures that were not used up.
    rvd().FailNext("_Trigger", 0, 0);
    c.closeCamera();
}

// Triggered frames come faster than the window takes them: a few wait for it, the rest are
// left out and counted, and the window is told how many.
void TestZtUCamera::triggeredFramesBoundedWhileWindowBusy()
{
    Opened o = openOnly("camera trigger resolution=64x48 exposure=1000");
    ZtUCamera& c = *o.camera;
    c.onCaptureModeChanged(false);
    QCOMPARE(c.triggerAction, 2);
    QSignalSpy triggered(&c, &ZtCamera::multiTriggerd);
    QSignalSpy leftOut(&c, &ZtCamera::triggeredFramesLeftOut);
    // Six frames more than may wait for the window, so exactly six have to be left out.
    const int frames = ZtCamera::reportsInFlightLimit + 6;
    for (int i = 0; i < frames; ++i) {
        // In trigger mode a frame needs a pulse before the step. The loop waits for the frame
        // thread but does not process events, which plays the busy window.
        rvd().ExternalPulse(c.handle, 1);
        rvd().Step(c.handle, 1);
        QVERIFY(c.waitForFrameThread());
    }
    QCoreApplication::processEvents();
    QCOMPARE(triggered.count(), ZtCamera::reportsInFlightLimit);
    QVERIFY(!leftOut.isEmpty());
    // The signal carries a running total, so its last value is compared, not the number of
    // signals.
    QCOMPARE(leftOut.last().at(0).toULongLong(), quint64(frames - ZtCamera::reportsInFlightLimit));
    // Once the window has caught up, the next frame is shown again.
    rvd().ExternalPulse(c.handle, 1);
    step(c, 1);
    // Just one more than before: the frames left out earlier are not delivered afterwards.
    QCOMPARE(triggered.count(), ZtCamera::reportsInFlightLimit + 1);
    c.closeCamera();
}

void TestZtUCamera::ioOptionsSequence()
{
    IoOptions io;
    io.lineSelector = 2;
    io.gpioMode = 1;
    io.outputInverter = 1;
    io.triggerActivation = 3;
    io.debouncerIso = 11;
    io.debouncerGpio0 = 22;
    io.triggerDelay = 33;
    io.outputMode = 4;
    io.strobeDelayType = 1;
    io.strobeDelay = 44;
    io.strobeDuration = 55;
    io.userValue = 66;
    io.counterSource = 2;
    io.counterValue = 77;
    io.auxSource = 1;
    Opened o = openOnly("camera trigger resolution=64x48");
    rvd().ClearLog();
    o.camera->applyIoOptions(io);
    QStringList calls;
    for (const QString& line : callLog())
        if (line.startsWith("Rvd_IoControl"))
            calls << line.mid(line.indexOf(',') + 2).section(')', 0, 0);
    // Each entry is line, control code and value. Settings of the selected line carry its number
    // 2, the others carry 0, and the order of the calls is part of what is tested.
    const QStringList expected = {"2, 4, 1", "2, 8, 1", "2, 10, 3", "0, 38, 55", "2, 12, 22",
                                  "2, 20, 2", "0, 22, 77", "2, 32, 4", "0, 40, 66", "0, 34, 1",
                                  "0, 36, 44", "0, 16, 33", "2, 30, 1"};
    // Compared first, so that the loop cannot index past the shorter list.
    QCOMPARE(calls.size(), expected.size());
    for (int i = 0; i < calls.size(); ++i)
        QVERIFY2(calls[i].startsWith(expected[i]), qPrintable(calls[i] + " / " + expected[i]));
    o.camera->closeCamera();

    Opened plain = openOnly("camera color resolution=64x48");
    rvd().ClearLog();
    plain.camera->applyIoOptions(io);
    // A camera without input and output lines must not receive any of these calls, even when the
    // options are filled in.
    QVERIFY(callLog().filter("Rvd_IoControl").isEmpty());
    plain.camera->closeCamera();
}

void TestZtUCamera::auxRects()
{
    Opened o = openOnly("camera color name=Rects resolution=1280x960");
    ZtUCamera& c = *o.camera;
    // The default rectangle is a quarter of each side, centred: 320 x 240 in 1280 x 960, starting
    // at (1280 - 320) / 2 = 480 and (960 - 240) / 2 = 360. QRect's right and bottom are inclusive,
    // hence 799 and 599.
    const QRect centred(QPoint(480, 360), QPoint(799, 599));
    QCOMPARE(c.bbRect, centred);
    QCOMPARE(c.wbRect, centred);
    QCOMPARE(c.expRect, centred);
    c.syncAuxRects();
    QCOMPARE(c.wbRect.left(), 480);
    c.closeCamera();
    const SettingsGroup rects = cameraSettingsGroup("Rects");
    QCOMPARE(readCameraInt(rects, "WBRectLeftP", -1, -1, 5000), 480LL);
    // The right edge is stored as the first column past the rectangle, 799 + 1 = 800. The default
    // of -1 makes a missing key fail instead of passing for a value.
    QCOMPARE(readCameraInt(rects, "WBRectRightP", -1, -1, 5000), 800LL);

    Opened wide = openOnly("camera color name=Wide resolution=1000x800");
    ZtUCamera& w = *wide.camera;
    w.onHFlipClicked(true);
    // Emptied after the flip, so the push found below belongs to the rectangle change.
    rvd().ClearLog();
    w.onAuxRectChanged(QRect(QPoint(100, 50), QPoint(299, 149)), AUX_RECT_WB);
    QVERIFY2(!callLog().filter("Rvd_put_AWBAuxRect").isEmpty(), "pushed");
    // With the picture mirrored, the device gets mirrored columns: 999 - 299 = 700 and 999 - 100 =
    // 899 for a width of 1000. The rows stay, and wbRect keeps the rectangle as the user drew it.
    QVERIFY(callLog().filter("Rvd_put_AWBAuxRect").first().contains("700, 50, 899, 149"));
    QCOMPARE(w.wbRect, QRect(QPoint(100, 50), QPoint(299, 149)));
    w.closeCamera();
}

void TestZtUCamera::sharpnessAndCooling()
{
    Opened o = openOnly("camera color resolution=96x64");
    ZtUCamera& c = *o.camera;
    // Radius 2, threshold 200 in the device word; the misc panel changes the strength only.
    c.onSharpValueChanged(int(0xC8020000u | 10u));
    c.onSharpnessValueChanged(300);
    int word = 0;
    table.Cam_get_Option(c.handle, 30, &word);
    QCOMPARE(uint32_t(word), 0xC8020000u | 300u);
    c.closeCamera();

    Opened cooled = openOnly("camera cooled resolution=96x64");
    ZtUCamera& k = *cooled.camera;
    rvd().ClearLog();
    k.onTecTempChanged(-10);
    // The slot takes whole degrees and the parameter holds tenths: -10 becomes -100.
    QCOMPARE(k.currentParams[ParamTargetTemperature].value, qint64(-100));
    // The "(#" after the name keeps out other entries whose names merely begin the same way.
    QVERIFY(!callLog().filter(QStringLiteral("Rvd_put_Temperature(#")).isEmpty());
    // The device reads the 16-bit word as signed tenths of a degree.
    QVERIFY(callLog().filter("Rvd_put_Temperature").first().contains("-100)"));
    k.closeCamera();
}

void TestZtUCamera::closeStoresGroup()
{
    Opened o = openOnly("camera color name=Closing resolution=96x64");
    o.camera->onGammaValueChanged(150);
    o.camera->closeCamera();
    // The camera object outlives its closing and can still be asked for its state; the frame
    // buffer is already released.
    QVERIFY(!o.camera->isOpen());
    QVERIFY(!o.camera->frameBuffer);
    QCOMPARE(readCameraInt(cameraSettingsGroup("Closing"), cameraParamKey(ParamGamma), -1, -1, 1000), 150LL);
}

// A free-running camera recorded for two seconds: the machine stalls for a while, so
// frames are dropped, and halfway the exposure goes from 10 to 200 ms. The file plays as
// long as the recording ran, with the stall and the slower frames where they happened.
void TestZtUCamera::recordingLastsAsLongAsItRan()
{
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffprobe is not installed: the recording is not read back");
    QTemporaryDir dir;
    host.videoPath = dir.filePath(QStringLiteral("run.mp4"));
    QVERIFY(rvd().configure("camera color resolution=160x120 fps=200\n"));
    rvd().SetStepped(0);
    const std::vector<SdkDeviceRecord> records = RaveradTest::listed();
    QVERIFY(!records.empty());
    ZtUCamera camera(records.front());
    QCOMPARE(camera.openCamera(), 0);
    // Automatic exposure is switched off first, so that the 10 ms set next, given in microseconds,
    // are left as they are.
    camera.onAutoExpStateChanged(0);
    camera.onExpTimeValueChanged(10000);
    QTest::qWait(300); // the rate the recording starts with is measured at 10 ms

    QElapsedTimer ran;
    ran.start();
    // The same slot starts and stops a recording: its second call, further down, ends the one
    // begun here.
    camera.onRecordVideoClicked(true);
    QVERIFY(camera.isRecording());
    QTest::qWait(300);
    // Unlike qWait, msleep does not run the event loop, so the GUI thread handles nothing from
    // about 300 to 600 ms into the recording.
    QThread::msleep(300); // a stalled GUI thread: the frame thread records on
    QTest::qWait(400);
    camera.onExpTimeValueChanged(200000);
    QTest::qWait(1000);
    const qint64 ranMs = ran.elapsed(); // what is still queued is written after the stop
    camera.onRecordVideoClicked(true);
    QVERIFY(!camera.isRecording());
    // The stop closes the file, and the last frame lasts until then: on a loaded machine
    // the stop itself may take a while, which the file rightly counts.
    const qint64 closedMs = ran.elapsed();
    camera.closeCamera();

    const TestSupport::ProbedVideo video = TestSupport::probeVideo(host.videoPath);
    qInfo("%d frames play for %.0f ms of %lld ms recorded (closed at %lld ms)", int(video.framesMs.size()),
          video.durationMs, ranMs, closedMs);
    // The last gap is computed from two neighbouring frames further down, so a file with too few
    // of them must stop the test here.
    QVERIFY2(video.framesMs.size() >= 3, qPrintable(QStringLiteral("%1 frames, %2 bytes, %3")
                                                        .arg(video.framesMs.size())
                                                        .arg(QFileInfo(host.videoPath).size())
                                                        .arg(video.error)));
    // The lower limit is 95 percent of the measured run and the upper one the closing time plus 5
    // percent of the run. For 2000 ms that is at least 1900 ms and at most 100 ms past the close.
    QVERIFY2(video.durationMs >= 0.95 * ranMs && video.durationMs <= closedMs + 0.05 * ranMs,
             qPrintable(QStringLiteral("%1 ms played for %2 ms recorded, closed at %3 ms")
                            .arg(video.durationMs)
                            .arg(ranMs)
                            .arg(closedMs)));
    // The GUI thread's stall leaves no gap: frames of that time are in the file. The last
    // frames come 200 ms apart or more (a loaded machine drops some of them too).
    int duringStall = 0;
    // The stall covers roughly 300 to 600 ms; counting from 350 to 550 leaves 50 ms at either end
    // for inexact timing.
    for (double ms : video.framesMs)
        duringStall += ms > 350 && ms < 550 ? 1 : 0;
    QVERIFY2(duringStall >= 2, qPrintable(QString::number(duringStall)));
    const int last = video.framesMs.size() - 1;
    const double lastGap = video.framesMs[last] - video.framesMs[last - 1];
    // At 200 ms exposure the frames lie at least that far apart, and 150 leaves some tolerance.
    // Had the file been written at the steady pace of the start, this gap would be a small
    // fraction of it.
    QVERIFY2(lastGap >= 150, qPrintable(QString::number(lastGap)));
}

QTEST_MAIN(TestZtUCamera)
#include "tst_ztucamera.moc"
