// The standard video-capture camera on the simulated capture port: the entries each kind
// offers, stored values clamped into the device's ranges, flips by the device or on the
// frames, frames of the wrong size dropped, a failed open that leaves the stored group as
// it was, resolution changes while frames stream, the region rectangles in thousandths of
// the frame, the linear exposure slider, polling and a device that goes away.
#include "camerahost.h"
#include "livepicture.h"
#include "settingsaccess.h"
#include "simulatedcaptureport.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "xurig.h"
#include "ztscamera.h"
#include "ztscmos.h"
#include "ztscmoscameraport.h"
#include "ztscmosdevicetable.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

using namespace capture;

namespace {

// Drives a ZtSCamera against a simulated capture port and checks what the device received, what
// the settings store holds, which events went out and what the host was shown. Each test describes
// a device in a SimulatedDeviceProfile, and a Rig adds it to a port of its own, enumerates it and
// builds the camera. Values that should come from the store must be written before openCamera. One
// FakeHost serves all tests and keeps a frame count with the last picture's size and edge rows;
// init resets it and renews the settings store before each test. FlakyDevice and FlakyEnumerator
// replace the normal path where only a later stream start may fail.
class FakeHost : public CameraHost
{
public:
    int framesShown = 0;
    QSize lastFrame;
    // Both rows are packed as three bytes per pixel with red first, so column x begins at byte 3 *
    // x. Two edge rows are enough to tell a horizontal flip from a vertical one without keeping
    // the whole picture.
    QByteArray topRow;
    QByteArray bottomRow;
    double timeLapseInterval = 0.0;
    int currentViewKind() const override { return LiveView; }
    double captureInterval() const override { return timeLapseInterval; }
    void showPicture(const LivePicture& live) override
    {
        const QImage& picture = live.picture;
        ++framesShown;
        lastFrame = picture.size();
        topRow = TestSupport::pictureRowRgb(picture, 0);
        bottomRow = TestSupport::pictureRowRgb(picture, picture.height() - 1);
    }
};

// By default the property can only be set by hand and is in manual mode. Properties that start
// under automatic control pass both capability flags and FlagAuto as the current mode.
SimulatedProperty prop(int lo, int hi, int def, int value, int caps = FlagManual, int flags = FlagManual)
{
    return simulatedProperty(lo, hi, def, value, caps, flags);
}

// The USB identifiers of a device of the kind, without a sensor profile.
QString usbIdOfKind(int kind)
{
    // The other kinds have a list of identifiers of their own and take its first entry. Kind 3 has
    // none here, so it is found by exclusion below.
    if (kind != 3)
        return ZtSCMOSDeviceTable::kindStrings(kind).value(0);
    // A device counts as plain kind 3 when it is listed but belongs to no special group: not the
    // short resolution list, not kinds 4 to 6 and not sensor profiles 1 to 9. A new group in the
    // device table has to be added here too, or this search may return one of its devices.
    QStringList special = ZtSCMOSDeviceTable::shortResolutionListStrings();
    for (int k : {4, 5, 6})
        special += ZtSCMOSDeviceTable::kindStrings(k);
    for (int profile = 1; profile <= 9; ++profile)
        special += ZtSCMOSDeviceTable::sensorProfileStrings(profile);
    for (const QString& id : ZtSCMOSDeviceTable::listedDevices())
        if (!special.contains(id))
            return id;
    // An empty string means that every listed device is in a special group; the tests then have no
    // usable kind 3 device.
    return {};
}

// Builds a device whose identifiers make the camera treat it as the given kind, together with the
// controls of that kind. Many tests rely on the exact ranges and start values set here, so
// changing a number means changing the expectations that derive from it.
SimulatedDeviceProfile profileOfKind(int kind)
{
    SimulatedDeviceProfile s;
    const QString id = usbIdOfKind(kind);
    s.info.node = QStringLiteral("/dev/video0");
    s.info.name = QStringLiteral("Bench Scope");
    s.setUsbIds(id);
    // The order gives the resolution indices: 0 is 64 x 48 and 1 is 32 x 24. With at most 64
    // columns and 48 rows, the test picture's red and green can equal column and row without
    // wrapping.
    s.formats = {{FormatRgb24, 64, 48}, {FormatRgb24, 32, 24}};
    // A short interval keeps the tests quick; a pause of 50 ms spans about ten frames.
    s.frameIntervalMs = 5;
    const PropertySet cc = PropertySet::CameraControl;
    const PropertySet vpa = PropertySet::VideoProcAmp;
    switch (kind) {
    case 3:
        // The exposure is a power of two in seconds, here 2^-13 to 2^0 with 2^-6 set. It starts in
        // automatic mode, which the tests on polling and on the unsent exposure depend on.
        s.setProperty(cc, Exposure, prop(-13, 0, -6, -6, FlagAuto | FlagManual, FlagAuto));
        s.setProperty(vpa, Gain, prop(0, 100, 10, 10));
        s.setProperty(vpa, WhiteBalance, prop(2800, 6500, 4600, 4600, FlagAuto | FlagManual, FlagAuto));
        s.setProperty(vpa, Hue, prop(-180, 180, 0, 0));
        s.setProperty(vpa, Saturation, prop(0, 200, 100, 100));
        s.setProperty(vpa, Brightness, prop(-64, 64, 0, 0));
        s.setProperty(vpa, Contrast, prop(0, 100, 50, 50));
        s.setProperty(vpa, Gamma, prop(72, 500, 100, 100));
        // The start value 2 differs from the 1 that storedPowerFrequencyReachesDevice writes, so a
        // 1 read back there can only come from the store.
        s.setProperty(vpa, PowerLineFrequency, prop(0, 2, 2, 2));
        break;
    case 4:
        s.protocol = SimulatedDeviceProfile::Register;
        // All registers start at 0, so a 1 found later in register 7 or 8 was written by the
        // camera.
        for (int r : {1, 3, 4, 6, 7, 8, 12, 14, 65, 66, 67, 68, 69, 71, 72, 73, 113, 114, 115, 116})
            s.registers[r] = 0;
        break;
    // Kinds 5 and 6 get identical controls. The differences the tests expect between them, such as
    // the hue, green and rectangle support, therefore come from the camera's handling of the kind
    // and not from the device.
    default:
        s.protocol = SimulatedDeviceProfile::Command;
        for (int c : {2, 3, 4, 5, 6, 7, 8, 10, 16, 19, 22, 23, 24, 25, 26, 27, 32})
            s.commands[c] = {0, 0, 100, 50};
        s.setProperty(cc, Focus, prop(0, 0xFFFF, 0x1412, 0x1412));
        s.setProperty(vpa, Brightness, prop(1, 5000, 100, 100));
        s.setProperty(vpa, Gain, prop(0, 100, 10, 10));
        s.setProperty(vpa, Saturation, prop(0, 200, 100, 100));
        s.setProperty(vpa, Contrast, prop(0, 100, 50, 50));
        s.setProperty(vpa, Sharpness, prop(0, 7, 3, 3));
        s.setProperty(vpa, Gamma, prop(0, 500, 100, 100));
        break;
    }
    return s;
}

// A device whose stream fails to start on one chosen start, counted from 1.
class FlakyDevice : public CaptureDevice
{
public:
    // Wraps a real simulated device and owns it. The second argument is the number of the start
    // that fails: 1 fails the first, 2 lets the first through and fails the next.
    FlakyDevice(std::unique_ptr<CaptureDevice> inner, int failingStart)
        : inner(std::move(inner)), failingStart(failingStart)
    {}
    QVector<CaptureFormat> formats() override { return inner->formats(); }
    CaptureFormat currentFormat() override { return inner->currentFormat(); }
    bool setFormat(const CaptureFormat& format) override { return inner->setFormat(format); }
    bool start(FrameCallback onFrame, RemovedCallback onRemoved) override
    {
        // The counter goes up on failing starts as well, so exactly one start fails and a later
        // attempt reaches the inner device again. On the failing start neither callback is handed
        // on, so no frame can arrive from it.
        if (++starts == failingStart)
            return false;
        return inner->start(std::move(onFrame), std::move(onRemoved));
    }
    void stop() override { inner->stop(); }
    bool isStreaming() const override { return inner->isStreaming(); }
    bool propertyRange(PropertySet set, int id, PropertyRange* range) override
    {
        return inner->propertyRange(set, id, range);
    }
    bool property(PropertySet set, int id, int* value, int* flags) override
    {
        return inner->property(set, id, value, flags);
    }
    bool setProperty(PropertySet set, int id, int value, int flags) override
    {
        return inner->setProperty(set, id, value, flags);
    }
    bool extensionQuery(const QByteArray& guid, int selector, XuRequest request, QByteArray* data) override
    {
        return inner->extensionQuery(guid, selector, request, data);
    }

private:
    std::unique_ptr<CaptureDevice> inner;
    const int failingStart;
    int starts = 0;
};

// Lists like the program's enumerator and hands out flaky devices.
class FlakyEnumerator : public ZTSCMOSCAMERA
{
public:
    // The port is shared with the Rig that created it, so both enumerators see the same device.
    // The listing goes through the normal enumerator, which keeps names and paths the same as in
    // the other tests.
    FlakyEnumerator(std::shared_ptr<SimulatedCapturePort> port, int failingStart)
        : port(port), listing(port), failingStart(failingStart)
    {}
    QVector<UvcDevice> enumerateDevices() override { return listing.enumerateDevices(); }
    std::unique_ptr<ZtSCMOS> createDevice(const QString& path) override
    {
        // The path comes from the enumeration and has to be turned back into the node the port
        // knows. A path that does not parse yields no device at all.
        QString node;
        if (!ZTSCMOSCAMERAPORT::parsePath(path, &node, nullptr))
            return nullptr;
        // Each call makes a new FlakyDevice with its count at zero, so the failing start is
        // counted per created device and not across several opens.
        return std::make_unique<ZtSCMOS>(std::make_unique<FlakyDevice>(port->openDevice(node), failingStart), path);
    }

private:
    std::shared_ptr<SimulatedCapturePort> port;
    ZTSCMOSCAMERAPORT listing;
    const int failingStart;
};

struct Rig
{
    std::shared_ptr<SimulatedCapturePort> port = std::make_shared<SimulatedCapturePort>();
    std::unique_ptr<ZTSCMOSCAMERAPORT> enumerator;
    std::unique_ptr<ZtSCamera> camera;
    QString node;
    QString name;

    // Takes the node from the profile, then enumerates once and uses the first device found. The
    // name comes from that result and not from the profile, because it selects the settings group
    // that the camera and the tests must share. The camera is created but not opened, which leaves
    // room to store values first.
    explicit Rig(const SimulatedDeviceProfile& profile) : node(profile.info.node)
    {
        port->addDevice(profile);
        enumerator = std::make_unique<ZTSCMOSCAMERAPORT>(port);
        const QVector<UvcDevice> devices = enumerator->enumerateDevices();
        name = devices.value(0).name;
        camera = std::make_unique<ZtSCamera>(devices.value(0), enumerator.get());
    }
    ~Rig()
    {
        camera.reset(); // closes the device before the port goes
    }
    SettingsGroup group() const { return cameraSettingsGroup(name); }

    // Lets frames arrive until count more were shown.
    bool waitShown(FakeHost& host, int count)
    {
        // The target is relative to the frames shown so far, so frames from before the call do not
        // count. The wait runs the event loop and gives up with false after five seconds.
        const int target = host.framesShown + count;
        return QTest::qWaitFor([&] { return host.framesShown >= target; }, 5000);
    }
};

// Puts value, minimum, maximum and support into one list, so a single comparison checks them and a
// failure prints them together. Support becomes 1 or 0.
QVector<qint64> fields(const ParamValue& v)
{
    return {v.value, v.minimum, v.maximum, qint64(v.supported)};
}

// Writes straight to the store without any clamping, so a test can plant values outside the
// device's range.
void store(const SettingsGroup& group, int entry, qint64 value)
{
    writeCameraParam(group, QString::fromLatin1(cameraParamKey(entry)), value);
}

// Every file of the settings store with its bytes.
QMap<QString, QByteArray> storeFiles(const QString& root)
{
    // The key is the full path, so comparing two of these maps notices added, removed and renamed
    // files as well as changed bytes.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

} // namespace

class TestZtSCamera : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TemporarySettings> settings;
    FakeHost host;

private slots:
    void initTestCase()
    {
        // The event type has to be known to the meta-object system before signal spies can record
        // it as a signal argument and the tests can read it back.
        qRegisterMetaType<eEvent>("eEvent");
        setCameraHost(&host);
    }
    // The host is a member of this test object, so the global pointer is cleared before the object
    // goes away.
    void cleanupTestCase() { setCameraHost(nullptr); }
    void init()
    {
        settings = std::make_unique<TestSupport::TemporarySettings>();
        // The assignment resets the counters in place. The address given to setCameraHost stays
        // valid, so the host need not be registered again. Cameras live in a Rig local to each
        // test and are gone by then.
        host = FakeHost();
    }

    void supportedEntriesPerKind_data()
    {
        QTest::addColumn<int>("kind");
        // Supported flags of: auto exposure, exposure editable, gain, temperature, auto
        // white balance, red, green, blue, sharpness, denoise, hue, brightness.
        QTest::addColumn<QVector<int>>("supported");
        QTest::addColumn<bool>("wbRect");
        QTest::addColumn<int>("awbMaximum");
        QTest::newRow("kind 3") << 3 << QVector<int>{1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1} << false << 1;
        QTest::newRow("kind 4") << 4 << QVector<int>{1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0} << false << 2;
        QTest::newRow("kind 5") << 5 << QVector<int>{1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0} << false << 2;
        QTest::newRow("kind 6") << 6 << QVector<int>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1} << true << 2;
    }
    void supportedEntriesPerKind()
    {
        QFETCH(int, kind);
        QFETCH(QVector<int>, supported);
        QFETCH(bool, wbRect);
        QFETCH(int, awbMaximum);
        Rig rig(profileOfKind(kind));
        QCOMPARE(rig.camera->openCamera(), 0);
        QCOMPARE(rig.camera->cameraType(), kind);
        const CameraParam& p = rig.camera->currentParams;
        // The order has to match the twelve columns of the supported lists above, since the two
        // are compared by position only.
        const int entries[] = {ParamAutoExposureEnable, ParamExposureTimeEditable, ParamExposureGain,
                               ParamWhiteBalanceTemp, ParamAutoWhiteBalance, ParamWhiteBalanceRed,
                               ParamWhiteBalanceGreen, ParamWhiteBalanceBlue, ParamSharpness,
                               ParamDenoise, ParamHue, ParamBrightness};
        QVector<int> got;
        for (int e : entries)
            got << int(p[e].supported);
        QCOMPARE(got, supported);
        QCOMPARE(rig.camera->hasWBRect(), wbRect);
        QCOMPARE(int(p[ParamAutoWhiteBalance].maximum), awbMaximum);
        // None of these four devices has an exposure window; sensorProfileCamera covers the case
        // that does.
        QVERIFY(!rig.camera->hasExpRect());
        // Two sizes: indices 0 and 1.
        QCOMPARE(p[ParamPreviewResolution].maximum, 1);
        QCOMPARE(p[ParamSnapResolution].maximum, 1);
        QCOMPARE(rig.camera->resolutions, (QList<QSize>{{64, 48}, {32, 24}}));
        // Read as value 16, minimum 1, maximum 999 and supported.
        if (kind == 4) {
            QCOMPARE(fields(p[ParamExposureTime]), (QVector<qint64>{16, 1, 999, 1}));
            // The probes leave both automatic modes on.
            QCOMPARE(rig.port->registerValue(rig.node, 7), 1);
            QCOMPARE(rig.port->registerValue(rig.node, 8), 1);
        }
        // The profile's exponents give 2^-6 s = 15625, 2^-13 s = 122.07 cut to 122, and 2^0 s =
        // 1000000. The white balance temperature is taken over unconverted.
        if (kind == 3) {
            // Exposure in microseconds from the device's powers of two.
            QCOMPARE(fields(p[ParamExposureTime]), (QVector<qint64>{15625, 122, 1000000, 1}));
            QCOMPARE(fields(p[ParamWhiteBalanceTemp]), (QVector<qint64>{4600, 2800, 6500, 1}));
        }
        QCOMPARE(rig.camera->videoTitle(), lookupString("ids_video") + "[" + rig.name + "]");
    }

    void storedValuesClamped()
    {
        Rig rig(profileOfKind(4));
        store(rig.group(), ParamGamma, 999);             // range 0..63
        store(rig.group(), ParamSaturation, -5);         // range 0..15
        store(rig.group(), ParamPreviewResolution, 7);   // two sizes
        store(rig.group(), ParamAutoWhiteBalance, 0);
        store(rig.group(), ParamWhiteBalanceRed, 40);    // within 0..63
        QCOMPARE(rig.camera->openCamera(), 0);
        const CameraParam& p = rig.camera->currentParams;
        // Gamma falls from 999 to its upper limit 63, saturation rises from -5 to 0, and
        // resolution index 7 becomes 1, the last of two sizes.
        QCOMPARE(p[ParamGamma].value, 63);
        QCOMPARE(p[ParamSaturation].value, 0);
        QCOMPARE(p[ParamPreviewResolution].value, 1);
        // Only the current values follow the store; the defaults keep what the device offers, so a
        // later reset does not bring back a stored value.
        QCOMPARE(rig.camera->defaultParams[ParamGamma].value, 32);
        // What the record holds is what the device was given.
        QCOMPARE(rig.port->registerValue(rig.node, 72), 63);
        QCOMPARE(rig.port->registerValue(rig.node, 66), 0);
        QCOMPARE(rig.port->registerValue(rig.node, 69), 40);
        // The stored 0 overrides the automatic mode, which supportedEntriesPerKind finds on, with
        // register 8 at 1, when nothing is stored.
        QCOMPARE(rig.port->registerValue(rig.node, 8), 0);
        // Index 1 is the 32 x 24 format. Both the device and the frame header have to follow it,
        // because the header describes the buffer the frames go into.
        QCOMPARE(rig.camera->device()->frameSize(), QSize(32, 24));
        QCOMPARE(int(rig.camera->frameHeader.biWidth), 32);
    }

    void storedPowerFrequencyReachesDevice()
    {
        Rig rig(profileOfKind(3));
        store(rig.group(), ParamPowerFrequency, 1); // 50 Hz
        QCOMPARE(rig.camera->openCamera(), 0);
        QCOMPARE(rig.camera->currentParams[ParamPowerFrequency].value, 1);
        QCOMPARE(rig.port->propertyValue(rig.node, PropertySet::VideoProcAmp, PowerLineFrequency), 1);
    }

    void softwareFlipsOnFrames_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("none") << false << false;
        QTest::newRow("horizontal") << true << false;
        QTest::newRow("vertical") << false << true;
        QTest::newRow("both") << true << true;
    }
    void softwareFlipsOnFrames()
    {
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        Rig rig(profileOfKind(3)); // no device flips: the camera turns the frames
        QCOMPARE(rig.camera->openCamera(), 0);
        rig.camera->onHFlipClicked(horizontal);
        rig.camera->onVFlipClicked(vertical);
        // Without an exposure window in the device there is none after a flip.
        QRect ae(1, 1, 1, 1);
        // The rectangle starts out non-null, so a null result shows that the camera wrote to it.
        // Null pointers stand for the rectangles the caller does not want.
        rig.camera->getAuxRects(nullptr, &ae, nullptr);
        QVERIFY(ae.isNull());
        // The stream runs from openCamera on, so frames may have arrived before the flips were
        // set. Waiting for three new ones puts those behind.
        QVERIFY(rig.waitShown(host, 3));
        // The test picture has red = column, green = row from the top (the device repeats
        // the row below in the top row).
        const auto pixel = [](const QByteArray& row, int x) {
            // The cast keeps channel values above 127 positive on platforms where char is signed.
            return QVector<int>{uchar(row[3 * x]), uchar(row[3 * x + 1])};
        };
        const int lastColumn = 63;
        QCOMPARE(host.lastFrame, QSize(64, 48));
        const int leftRed = horizontal ? lastColumn : 0;
        // Unflipped, the top left pixel is red 0, green 1 and the bottom right one is red 63,
        // green 47. A horizontal flip swaps the reds, so the left shows 63 and the right 63 - 63 =
        // 0. A vertical flip swaps the greens, so the top shows 47 and the bottom 1.
        QCOMPARE(pixel(host.topRow, 0), (QVector<int>{leftRed, vertical ? 47 : 1}));
        QCOMPARE(pixel(host.bottomRow, lastColumn), (QVector<int>{lastColumn - leftRed, vertical ? 1 : 47}));
    }

    void deviceFlipsAndRectangle()
    {
        Rig rig(profileOfKind(6));
        QCOMPARE(rig.camera->openCamera(), 0);
        QRect wb;
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        // The edges are cut to whole pixels: 25.6 and 38.4 become 25 and 38, 19.2 and 28.8 become
        // 19 and 28. A QRect built from two points includes both, so these are the last columns
        // and rows inside.
        const QRect centre(QPoint(25, 19), QPoint(38, 28)); // 40 % to 60 % of 64 x 48
        QCOMPARE(wb, centre);
        rig.camera->onHFlipClicked(true);
        // On this device command 2 carries the horizontal flip and command 3 the vertical one.
        QCOMPARE(rig.port->commandValue(rig.node, 2), 1);
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        QCOMPARE(wb, QRect(QPoint(63 - 38, 19), QPoint(63 - 25, 28)));
        // Folding the panels in between leaves it where it is.
        rig.camera->onPanelHideStatusChanged(1);
        rig.camera->onPanelHideStatusChanged(2);
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        QCOMPARE(wb, QRect(QPoint(63 - 38, 19), QPoint(63 - 25, 28)));
        rig.camera->onHFlipClicked(false);
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        QCOMPARE(wb, centre);
        QCOMPARE(rig.port->commandValue(rig.node, 2), 0);
        // The device flips, so frames are not turned a second time.
        rig.camera->onVFlipClicked(true);
        QCOMPARE(rig.port->commandValue(rig.node, 3), 1);
        QVERIFY(rig.waitShown(host, 2));
        // Byte 1 is the green of the top left pixel. The simulated picture arrives unturned and
        // must stay so; a flip on the frames as well would show 47 here.
        QCOMPARE(uchar(host.topRow[1]), uchar(1));
    }

    void wrongSizeFrameDropped()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        QVERIFY(rig.waitShown(host, 1));
        rig.port->setFrameSizeOverride(rig.node, QSize(40, 30));
        // Taken after the override, and the wait asks for three more, so the drops are really
        // those of the 40 x 30 frames.
        const quint64 dropped = rig.camera->framesDropped();
        QVERIFY(QTest::qWaitFor([&] { return rig.camera->framesDropped() >= dropped + 3; }, 5000));
        // Pictures of the right size may still be queued for this thread. They are delivered
        // before the count is taken, or they would look like wrong frames being shown.
        QCoreApplication::processEvents();
        const int shown = host.framesShown;
        // About ten frame intervals, ample time for a wrong-sized frame to show up.
        QTest::qWait(50);
        QCOMPARE(host.framesShown, shown);
        // An empty size ends the override. Frames must be shown again without reopening the
        // camera, so dropping does not stop the stream.
        rig.port->setFrameSizeOverride(rig.node, QSize());
        QVERIFY(rig.waitShown(host, 2));
        QCOMPARE(host.lastFrame, QSize(64, 48));
    }

    void stillFromTheNextFrame()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        // The still is emitted on the streaming thread and received on this one.
        QList<QImage> stills;
        // Serves as the context of the connection and belongs to this thread, so queued stills are
        // handled here. Declared after the list, it is destroyed first, and no late still can
        // reach a list that is gone.
        QObject receiver;
        connect(rig.camera.get(), &ZtCamera::imageCaptured, &receiver, [&](QImage image) { stills << image; },
                Qt::QueuedConnection);
        rig.camera->onCaptureImageClicked();
        QVERIFY(QTest::qWaitFor([&] { return !stills.isEmpty(); }, 5000));
        // Leaves time for about ten more frames, so a request that was not used up would produce a
        // second still.
        QTest::qWait(50);
        QCOMPARE(stills.size(), 1); // one request, one still
        const QImage still = stills.first();
        QCOMPARE(still.size(), QSize(64, 48));
        // Upright and in RGB order: red is the column, green the row.
        QCOMPARE(QColor(still.pixel(10, 20)).red(), 10);
        QCOMPARE(QColor(still.pixel(10, 20)).green(), 20);
    }

    void timeLapseTimerTakesWholeFrames()
    {
        // Large frames back to back keep the streaming thread inside the frame road most of
        // the time, while the GUI thread's timer takes the series from the frame buffer.
        SimulatedDeviceProfile profile = profileOfKind(3);
        profile.formats = {{FormatRgb24, 1024, 768}};
        profile.frameIntervalMs = 1;
        Rig rig(profile);
        // Set before the camera opens and the series starts, so the interval is in place whenever
        // the camera asks for it.
        host.timeLapseInterval = 0.002;
        QCOMPARE(rig.camera->openCamera(), 0);
        QVERIFY(rig.waitShown(host, 1));
        QList<QImage> series;
        connect(rig.camera.get(), &ZtCamera::imageAutoCaptured, rig.camera.get(), [&](QImage image) {
            if (!image.isNull())
                series << image;
        });
        rig.camera->setAutoCapture(true);
        // The series comes as fast as the timer gets the buffer between frames: on a loaded
        // machine that is far slower, and only the count matters.
        const bool enough = QTest::qWaitFor([&] { return series.size() >= 60; }, 180000);
        // The series is stopped before the check, because QVERIFY leaves the function on failure
        // and the list would go out of scope with the timer still running.
        rig.camera->setAutoCapture(false);
        host.timeLapseInterval = 0.0;
        QVERIFY(enough);
        // Every image is a whole, upright RGB frame: red is the column, green the row
        // (the top row repeats the one below it).
        int torn = 0;
        for (const QImage& image : series) {
            QCOMPARE(image.size(), QSize(1024, 768));
            bool whole = true;
            // Samples 35 points at the edges, around the middle rows 383 and 384 and in between,
            // since checking all 786432 pixels of 60 or more images would take far longer.
            for (int y : {0, 1, 100, 383, 384, 600, 767})
                for (int x : {0, 7, 200, 511, 1023}) {
                    const QColor c(image.pixel(x, y));
                    // A channel holds eight bits, so the pattern repeats every 256 pixels: column
                    // 511 has red 255 and row 600 has green 600 - 512 = 88. Row 0 is expected to
                    // be 1 like the row below it.
                    whole = whole && c.red() == (x & 0xFF) && c.green() == (std::max(y, 1) & 0xFF);
                }
            torn += whole ? 0 : 1;
        }
        QCOMPARE(torn, 0);
    }

    void failedOpenLeavesGroup_data()
    {
        QTest::addColumn<QString>("fault");
        // For the first two rows this is how many times the port is told to fail; for the restart
        // row it is the number of the stream start that fails.
        QTest::addColumn<int>("count");
        QTest::newRow("stream does not start") << "start" << 1;
        QTest::newRow("device does not open") << "open" << 1;
        // Started in the device's own format, then not again at the stored resolution.
        QTest::newRow("stream does not restart") << "restart" << 2;
    }
    void failedOpenLeavesGroup()
    {
        QFETCH(QString, fault);
        QFETCH(int, count);
        Rig rig(profileOfKind(3));
        store(rig.group(), ParamGamma, 200);
        store(rig.group(), ParamHorizontalFlip, 1);
        writeRelativeAuxRect(rig.group(), auxRectWhiteBalanceKey, QRect(QPoint(1, 2), QPoint(30, 20)), QSize(64, 48));
        const QMap<QString, QByteArray> before = storeFiles(settings->path());
        // An empty snapshot would equal another empty one and make the comparison meaningless.
        QVERIFY(!before.isEmpty());
        if (fault == QLatin1String("restart")) {
            FlakyEnumerator flaky(rig.port, count);
            // The camera keeps using the enumerator it is given, so the enumerator is declared
            // first and outlives it. The Rig's own camera stays closed in this case and only lends
            // its port and store.
            ZtSCamera camera(flaky.enumerateDevices().value(0), &flaky);
            QCOMPARE(camera.openCamera(), 1);
            QVERIFY(camera.device()); // the device object stays until the camera closes
            camera.closeCamera();
            QCOMPARE(storeFiles(settings->path()), before);
            return;
        }
        rig.port->failNext(fault, count);
        QCOMPARE(rig.camera->openCamera(), 1);
        // A normal close writes settings, as rectanglesInThousandths shows, so the store is
        // compared after the close: neither the failed open nor the close that follows may touch
        // it.
        rig.camera->closeCamera();
        QCOMPARE(storeFiles(settings->path()), before);
        QVERIFY(!rig.camera->isOpen());
    }

    void failedRestartAfterResolutionChange()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        rig.port->failNext("start");
        rig.camera->onCurPreviewResIndexChanged(1);
        // Both arguments of the signal are compared, the event and its error code, so another kind
        // of error would not pass.
        QVERIFY(events.contains(QVariantList{QVariant::fromValue(EVENT_ERROR), int(ERROR_RESTART_FAILED)}));
    }

    void refusedSizeKeepsStreaming()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        rig.port->refuseFormats(rig.node, true);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        rig.camera->onCurPreviewResIndexChanged(1);
        QVERIFY(!events.contains(QVariantList{QVariant::fromValue(EVENT_ERROR), int(ERROR_RESTART_FAILED)}));
        // When the device refuses the new format, the index, the frame header and the stream all
        // stay with the old size. An index that had moved on would no longer match the frames that
        // arrive.
        QCOMPARE(rig.camera->currentParams[ParamPreviewResolution].value, 0);
        QCOMPARE(int(rig.camera->frameHeader.biWidth), 64);
        QVERIFY(rig.waitShown(host, 2));
        QCOMPARE(host.lastFrame, QSize(64, 48));
    }

    void resolutionChangesWhileStreaming()
    {
        SimulatedDeviceProfile profile = profileOfKind(3);
        profile.frameIntervalMs = 1;
        Rig rig(profile);
        QCOMPARE(rig.camera->openCamera(), 0);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        const QSize sizes[] = {{64, 48}, {32, 24}};
        for (int i = 1; i <= 12; ++i) {
            // Odd rounds go to 32 x 24 and even ones back to 64 x 48. The camera starts at index
            // 0, so each call is a real change and the twelfth ends at the large size.
            rig.camera->onCurPreviewResIndexChanged(i % 2);
            // Read right after the call: the header must have the new size on return, not only
            // when the first new frame comes in.
            QCOMPARE(QSize(rig.camera->frameHeader.biWidth, rig.camera->frameHeader.biHeight), sizes[i % 2]);
            QVERIFY(rig.waitShown(host, 1));
        }
        QVERIFY(rig.waitShown(host, 2));
        QCOMPARE(host.lastFrame, sizes[0]);
        // One event per change and nothing else, so a failed restart or a repeated report would
        // show in the count.
        QCOMPARE(int(events.count()), 12);
        for (const QVariantList& e : events)
            QCOMPARE(e.at(0).value<eEvent>(), EVENT_RESOLUTION_CHANGED);
    }

    void rectanglesInThousandths()
    {
        SimulatedDeviceProfile profile = profileOfKind(3);
        profile.formats = {{FormatRgb24, 1920, 1080}, {FormatRgb24, 1280, 720}};
        profile.frameIntervalMs = 50;
        Rig rig(profile);
        QCOMPARE(rig.camera->openCamera(), 0);
        QRect ae(1, 1, 1, 1), wb;
        rig.camera->getAuxRects(nullptr, &ae, &wb);
        // With nothing stored, both windows cover 40 % to 60 % of the frame: 1920 gives 768 and
        // 1152, 1080 gives 432 and 648.
        QCOMPARE(wb, QRect(QPoint(768, 432), QPoint(1152, 648)));
        QCOMPARE(ae, QRect(QPoint(768, 432), QPoint(1152, 648)));
        // In thousandths the corners are 192 / 1920 = 100 and 108 / 1080 = 100, then 960 / 1920 =
        // 500 and 540 / 1080 = 500. At 1280 x 720 the same shares give 128, 72, 640 and 360.
        rig.camera->onAuxRectChanged(QRect(QPoint(192, 108), QPoint(960, 540)), AUX_RECT_WB);
        // A change of size keeps the rectangle where the user put it.
        rig.camera->onCurPreviewResIndexChanged(1);
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        QCOMPARE(wb, QRect(QPoint(128, 72), QPoint(640, 360)));
        rig.camera->closeCamera();
        QCOMPARE(readCameraInt(rig.group(), "WBRectLeftP", -1, -1, 1000), 100);
        QCOMPARE(readCameraInt(rig.group(), "WBRectBottomP", -1, -1, 1000), 500);
        QCOMPARE(rig.camera->openCamera(), 0);
        // The same pixels as before the close need both the stored shares and the stored size: at
        // 1920 x 1080 the left edge would be 192 again.
        rig.camera->getAuxRects(nullptr, nullptr, &wb);
        QCOMPARE(wb, QRect(QPoint(128, 72), QPoint(640, 360)));
    }

    void exposureSliderPowersOfTwo()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        int low = 0, high = 0;
        rig.camera->setExposureRange(122, 1000000, &low, &high);
        // Each position is one power of two: position p stands for 2^(p - 14) s. Position 1 is
        // 2^-13 s, cut to 122 microseconds, and position 14 is a full second. Position 4 is 2^-10
        // s = 976.56, cut to 976, and the way back must return to 4 despite the cut.
        QCOMPARE(low, 1);
        QCOMPARE(high, 14);
        QCOMPARE(rig.camera->positionToExposure(4), 976);
        QCOMPARE(rig.camera->exposureToPosition(976), 4);
        QCOMPARE(rig.camera->positionToExposure(14), 1000000);
        // A range the size of the int type gives no overflow.
        Rig wide(profileOfKind(4));
        QCOMPARE(wide.camera->openCamera(), 0);
        wide.camera->setExposureRange(0, INT_MAX, &low, &high);
        QCOMPARE(high, INT_MAX);
        QCOMPARE(wide.camera->positionToExposure(high), INT_MAX - 1);
    }

    void pollingReportsChangesOnce()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        // The first poll may report values it sees for the first time. Those events are discarded
        // so that only the change made below is counted.
        rig.camera->onMonitor();
        events.clear();
        // The automatic exposure moves to 2^-8 s.
        auto dev = rig.camera->device()->device();
        // Set on the device object and not through the camera, so the camera learns of it only by
        // polling. 2^-8 s is 3906.25 microseconds, reported as 3906.
        dev->setProperty(PropertySet::CameraControl, Exposure, -8, FlagNone);
        rig.camera->onMonitor();
        // The value has not moved since the previous poll, so this one must stay silent.
        rig.camera->onMonitor();
        int reports = 0;
        for (const QVariantList& e : events)
            if (e.at(0).value<eEvent>() == EVENT_AUTO_EXPOSURE_TIME) {
                ++reports;
                QCOMPARE(e.at(1).toInt(), 3906);
            }
        QCOMPARE(reports, 1);
    }

    void exposureWhileAutomaticNotSent()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        QCOMPARE(rig.camera->currentParams[ParamAutoExposureEnable].value, 1);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        // Opening the camera sends requests of its own; clearing them leaves only what the slider
        // change causes.
        rig.port->clearRequests();
        rig.camera->onExpTimeValueChanged(2000);
        // The record and the event follow the user's value even though the device, which is
        // choosing its own exposure, is sent nothing.
        QCOMPARE(rig.camera->currentParams[ParamExposureTime].value, 2000);
        QCOMPARE(events.size(), 1);
        QVERIFY(!rig.port->requestTexts().join('\n').contains("set cc 4"));
        // Light frequency 3 is no button: only the exposure is read and sent again.
        events.clear();
        const qint64 frequency = rig.camera->currentParams[ParamPowerFrequency].value;
        rig.camera->onLightFrequencyClicked(3);
        QCOMPARE(rig.camera->currentParams[ParamPowerFrequency].value, frequency);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).value<eEvent>(), EVENT_EXPOSURE_TIME);
    }

    void sensorProfileCamera()
    {
        // Profile 7's model: the sensor's extension units carry exposure, gain, the
        // exposure window, white balance and the flips.
        SimulatedDeviceProfile profile = XuRig::profile(4);
        const QString id = ZtSCMOSDeviceTable::sensorProfileStrings(7).first();
        profile.info.node = QStringLiteral("/dev/video4");
        profile.setUsbIds(id);
        profile.formats = {{FormatRgb24, 160, 120}, {FormatRgb24, 320, 240}};
        profile.frameIntervalMs = 20;
        // Added to the prepared profile with automatic mode available and on, which matches the
        // current value 1 in the check below.
        profile.setProperty(PropertySet::VideoProcAmp, WhiteBalance,
                            prop(2800, 6500, 4600, 4600, FlagAuto | FlagManual, FlagAuto));
        Rig rig(profile);
        QCOMPARE(rig.camera->openCamera(), 0);
        QCOMPARE(rig.camera->cameraType(), 3);
        QVERIFY(rig.camera->hasExpRect());
        const CameraParam& p = rig.camera->currentParams;
        QCOMPARE(fields(p[ParamAutoWhiteBalance]), (QVector<qint64>{1, 0, 2, 1}));
        for (int e : {ParamWhiteBalanceRed, ParamWhiteBalanceGreen, ParamWhiteBalanceBlue, ParamSharpness,
                      ParamAutoExposureTarget, ParamExposureTime, ParamExposureGain})
            QVERIFY2(p[e].supported, cameraParamKey(e));
        QCOMPARE(fields(p[ParamAutoExposureTarget]), (QVector<qint64>{48, 16, 208, 1}));

        // The cubic slider of the other kinds.
        ZtCamera plain;
        int low = 0, high = 0, plainLow = 0, plainHigh = 0;
        rig.camera->setExposureRange(100, 2000000, &low, &high);
        plain.setExposureRange(100, 2000000, &plainLow, &plainHigh);
        QCOMPARE(low, plainLow);
        QCOMPARE(high, plainHigh);
        QCOMPARE(rig.camera->positionToExposure(high / 2), plain.positionToExposure(high / 2));

        // The window goes to the device in the sensor's orientation and comes back in the
        // view's, before and after a horizontal flip, which the device does itself.
        const QRect window(QPoint(0, 0), QPoint(80, 60));
        rig.camera->onAuxRectChanged(window, AUX_RECT_AE);
        // Without a flip the view and the sensor agree, so the window arrives unchanged.
        QCOMPARE(rig.camera->device()->aeRect(), window);
        rig.camera->onHFlipClicked(true);
        QCOMPARE(rig.port->sensorRegister(rig.node, 0x3820), 0x8);
        QRect ae;
        rig.camera->getAuxRects(nullptr, &ae, nullptr);
        // In a frame 160 wide, column x mirrors to 159 - x, so the window from 0 to 80 becomes 79
        // to 159. The device still holds the old window; only the view of it has moved.
        QCOMPARE(ae, QRect(QPoint(159 - 80, 0), QPoint(159, 60)));
        rig.camera->onAuxRectChanged(window, AUX_RECT_AE);
        // The opposite direction: a window at the left of the mirrored view lies at the right of
        // the sensor.
        QCOMPARE(rig.camera->device()->aeRect(), QRect(QPoint(159 - 80, 0), QPoint(159, 60)));
        QVERIFY(rig.waitShown(host, 2));
        // Byte 0 is the red of the first column. Mirroring the frames as well would put 159 here.
        QCOMPARE(uchar(host.topRow[0]), uchar(0)); // not mirrored a second time

        // One-push white balance goes through the extension unit.
        rig.port->clearRequests();
        rig.camera->onWBClicked();
        // The request is matched as the port's text: the unit's identifier in hexadecimal,
        // selector 9 and the single byte 01.
        const QString set9 = QStringLiteral("xu %1 9 01").arg(QString::fromLatin1(ZTSCMOSXUPORT::controlUnitGuid().toHex()));
        QVERIFY(rig.port->requestTexts().contains(set9));
    }

    void vanishedDeviceReported()
    {
        Rig rig(profileOfKind(3));
        QCOMPARE(rig.camera->openCamera(), 0);
        QSignalSpy events(rig.camera.get(), &ZtCamera::sendEvent);
        rig.port->removeDevice(rig.node);
        // The report is waited for in the event loop for up to five seconds and need not be there
        // when removeDevice returns.
        QVERIFY(QTest::qWaitFor(
            [&] { return events.contains(QVariantList{QVariant::fromValue(EVENT_ERROR), int(ERROR_DEVICE_REMOVED)}); },
            5000));
        // Closing must also work when the device is already gone, and leaves the camera not open.
        rig.camera->closeCamera();
        QVERIFY(!rig.camera->isOpen());
    }
};

// The test class with its Q_OBJECT macro is defined in this source file, so the generated moc code
// has to be included here, after the class.
QTEST_MAIN(TestZtSCamera)
#include "tst_ztscamera.moc"
