// The V4L2 capture port against a fake device: enumeration from a sysfs tree, formats,
// the release-before-format order, streaming and conversion, a device that vanishes,
// the property-to-control mapping and extension units found by GUID.
#include "capturereceiver.h"
#include "fakev4l2device.h"
#include "v4l2captureport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace capture;

namespace {

// A node with these two flags is listed and opened; enumeratesCaptureNodesOnly() adds nodes with
// other ones.
constexpr uint32_t captureCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
const QByteArray guidA = QByteArray::fromHex("00112233445566778899aabbccddeeff");
// The bytes of guidA in reverse, so a lookup that read a GUID backwards would find the wrong unit
// and show up.
const QByteArray guidB = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");

std::vector<uint8_t> bytes(const QByteArray& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

// QVERIFY returns from this function alone, which is why it must be void; on failure the test is
// marked as failed but the caller goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A USB video-class descriptor set with two extension units: unit 3 (guidA), unit 5 (guidB).
QByteArray descriptors()
{
    QByteArray d;
    d += QByteArray::fromHex("12010002ef0201400000000000000102"); // device (trimmed length)
    // The first byte is the descriptor's length. It said 18, but 16 bytes are here, so a reader
    // that steps by lengths would miss the first unit.
    d[0] = 16;
    // Appends one 24-byte unit: length, two type bytes, id, 16 GUID bytes and four more, 4 + 16 +
    // 4 = 24. The length must match, or the second unit would not be found.
    auto unit = [&](int id, const QByteArray& guid) {
        QByteArray u;
        u += char(24);
        u += char(0x24);
        u += char(0x06);
        u += char(id);
        u += guid;
        u += QByteArray::fromHex("0401");
        u += QByteArray::fromHex("00");
        u += QByteArray::fromHex("00");
        d += u;
        d[d.size() - 24] = char(24);
    };
    unit(3, guidA);
    unit(5, guidB);
    return d;
}

// A made-up sysfs tree and a fake device that agree about one USB camera, /dev/video0. The ports
// and devices made from it work on fake, so a test declares the fixture first and it is destroyed
// last.
struct Fixture
{
    QTemporaryDir sysfs;
    FakeV4l2Device fake;

    Fixture()
    {
        // 8x4 YUYV, the front entry, is what the fake reports until a format is set. H264 is there
        // to be left out by the port.
        fake.formats = {{V4L2_PIX_FMT_YUYV, {{8, 4}, {16, 8}}},
                        {V4L2_PIX_FMT_H264, {{16, 8}}},
                        {V4L2_PIX_FMT_MJPEG, {{32, 16}}}};
        fake.nodes["/dev/video0"] = captureCaps;
        // As in the real sysfs, the ids and descriptors lie in the USB device's directory, while
        // the video node links to an interface directory below it; the port has to go up one
        // level.
        const QString usb = sysfs.path() + "/devices/usb1/1-1";
        writeFile(usb + "/idVendor", "1a2b\n");
        writeFile(usb + "/idProduct", "00c4\n");
        writeFile(usb + "/descriptors", descriptors());
        QDir().mkpath(usb + "/1-1:1.0");
        QDir().mkpath(sysfs.path() + "/class/video4linux/video0");
        QFile::link(usb + "/1-1:1.0", sysfs.path() + "/class/video4linux/video0/device");
    }

    // Tests often open a device from a temporary port, so the device must go on working after its
    // port is gone. The decoder can be left out by passing an empty MjpegDecoderEntries.
    V4l2CapturePort port(MjpegDecoderEntries decoder = MarkingDecoder::entries())
    {
        return V4l2CapturePort(decoder, fake, sysfs.path(), "/dev");
    }
};

// Luma sits in the even bytes; the odd ones are chroma, and 128 there means grey. Unequal halves
// tell top from bottom.
std::vector<uint8_t> yuyvFrame(int width, int height, uint8_t topY, uint8_t bottomY)
{
    std::vector<uint8_t> f(size_t(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            f[size_t(y * width + x) * 2] = y < height / 2 ? topY : bottomY;
            f[size_t(y * width + x) * 2 + 1] = 128;
        }
    return f;
}

} // namespace

// Runs the port and its devices on the fixture, from listing nodes to streaming, and compares what
// reaches the receiver with what the fake was given and logged. The fake's tables are set up
// before a device is opened. Streaming tests wait with QTRY_COMPARE, since frames arrive on
// another thread, and stop the device before they read the frames. The last two tests check the
// JPEG header reader and the colour conversion without a device.
class TestV4l2CapturePort : public QObject
{
    Q_OBJECT

private slots:
    void enumeratesCaptureNodesOnly()
    {
        Fixture fx;
        fx.fake.nodes["/dev/video1"] = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING; // metadata of video0
        fx.fake.nodes["/dev/video2"] = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
        fx.fake.nodes["/dev/video10"] = captureCaps; // no USB parent
        // Class entries alone do not make a device: video1 and video2 lack the capture flag, and
        // video3 and v4l-subdev0 have no node that opens.
        for (const char* n : {"video1", "video2", "video3", "video10", "v4l-subdev0"})
            QDir().mkpath(fx.sysfs.path() + "/class/video4linux/" + n);
        // video3 has a class entry but its node does not open.
        V4l2CapturePort port = fx.port();
        const QVector<CaptureDeviceInfo> list = port.devices();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].node, QString("/dev/video0"));
        QCOMPARE(list[0].name, QString("Fake Camera"));
        QCOMPARE(list[0].busInfo, QString("usb-fake-1"));
        QCOMPARE(list[0].usbId(), QString("vid_1a2b&pid_00c4"));
        QCOMPARE(list[1].node, QString("/dev/video10")); // numeric order, not text order
        QCOMPARE(list[1].usbId(), QString("vid_0000&pid_0000"));
        QVERIFY(!port.openDevice("/dev/video1"));
        QVERIFY(!port.openDevice("/dev/video2"));
        // Names the same node in another way, and is refused all the same.
        QVERIFY(!port.openDevice("/dev/../dev/video0"));
        QVERIFY(port.openDevice("/dev/video0"));
    }

    void listsDeliverableFormats()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        const QVector<CaptureFormat> expected = {
            {FormatYuyv, 8, 4}, {FormatYuyv, 16, 8}, {FormatMjpeg, 32, 16}};
        QCOMPARE(device->formats(), expected);
        // Without the decoder MJPEG cannot be delivered and is not offered.
        auto plain = fx.port(MjpegDecoderEntries{}).openDevice("/dev/video0");
        QCOMPARE(plain->formats().size(), 2);
        QCOMPARE(device->currentFormat(), (CaptureFormat{FormatYuyv, 8, 4}));
    }

    void setFormatReleasesBuffersFirstAndDetectsNearestSize()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        fx.fake.log.clear();
        QVERIFY(device->setFormat({FormatYuyv, 16, 8}));
        // The fake answers S_FMT with EBUSY while buffers exist, so the release has to come first.
        QCOMPARE(fx.fake.log, (std::vector<std::string>{"REQBUFS(0)", "S_FMT"}));
        QCOMPARE(device->currentFormat(), (CaptureFormat{FormatYuyv, 16, 8}));

        // A size the device lacks: it answers another, which is a refusal.
        QVERIFY(!device->setFormat({FormatYuyv, 800, 600}));
        // The refused request has still changed the device, whose fallback is 8x4, and the port
        // reports what the device now has.
        QCOMPARE(device->currentFormat(), (CaptureFormat{FormatYuyv, 8, 4}));
        // A format the port cannot deliver is not even asked for.
        fx.fake.log.clear();
        QVERIFY(!device->setFormat({V4L2_PIX_FMT_H264, 16, 8}));
        QVERIFY(fx.fake.log.empty());

        // Not while streaming.
        CaptureReceiver r;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        QVERIFY(!device->setFormat({FormatYuyv, 16, 8}));
        device->stop();
        QVERIFY(device->setFormat({FormatYuyv, 16, 8}));
    }

    void yuyvArrivesAsBottomUpBgr()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        QVERIFY(device->setFormat({FormatYuyv, 16, 8}));
        CaptureReceiver r;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        QVERIFY(device->isStreaming());
        // A 16x8 YUYV picture takes 16 * 8 * 2 = 256 bytes.
        fx.fake.pushFrame(std::vector<uint8_t>(100, 0)); // short: dropped
        fx.fake.pushFrame(yuyvFrame(16, 8, 235, 16));      // white above, black below
        // The good frame is second, so once it arrives the short one has been dealt with; a count
        // of 1 means it was dropped.
        QTRY_COMPARE(r.count(), 1);
        QTRY_COMPARE(fx.fake.pendingFrames(), size_t(0));
        device->stop();
        QVERIFY(!device->isStreaming());
        QCOMPARE(r.sizes[0], QSize(16, 8));
        const QByteArray& f = r.frames[0];
        const int stride = bgrStride(16);
        QCOMPARE(f.size(), stride * 8);
        // The first row in memory is the picture's bottom row: black; the last is white.
        for (int x = 0; x < 16 * 3; ++x) {
            // The limits leave a step for rounding: luma 16 should become 0 and 235 should become
            // 255.
            QVERIFY(uchar(f[x]) <= 1);
            QVERIFY(uchar(f[7 * stride + x]) >= 254);
        }
        // Stopping released the buffers and ended streaming on the device.
        QVERIFY(!fx.fake.streamingNow());
        // The fake refuses REQBUFS while streaming, so STREAMOFF has to go first.
        QCOMPARE(fx.fake.log.back(), std::string("REQBUFS(0)"));
    }

    void mjpegSizesCheckedBeforeDecoding()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        QVERIFY(device->setFormat({FormatMjpeg, 32, 16}));
        CaptureReceiver r;
        // The counter is shared by the users of the decoder, so it is set to zero first.
        MarkingDecoder::decodes() = 0;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        fx.fake.pushFrame({0x00, 0x01, 0x02, 0x03}); // not a JPEG
        fx.fake.pushFrame(bytes(jpegHeader(64, 64)));     // another size
        // The length field says 64, but the data end right after it.
        fx.fake.pushFrame({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x40}); // segment past the end
        fx.fake.pushFrame(bytes(jpegHeader(32, 16)));
        QTRY_COMPARE(r.count(), 1);
        QTRY_COMPARE(fx.fake.pendingFrames(), size_t(0));
        device->stop();
        // Four frames but one decoding: the bad three were dropped by their headers, before the
        // decoder.
        QCOMPARE(MarkingDecoder::decodes().load(), 1);
        QCOMPARE(r.sizes[0], QSize(32, 16));
        QCOMPARE(uchar(r.frames[0][0]), uchar(0x5A));
    }

    void vanishedDeviceEndsTheStreamingThread()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        CaptureReceiver r;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        fx.fake.pushFrame(yuyvFrame(8, 4, 100, 100));
        QTRY_COMPARE(r.count(), 1);
        // The streaming thread may be waiting in poll() here; it is woken and gets POLLERR and
        // POLLHUP.
        fx.fake.unplug();
        QTRY_COMPARE(r.removed.load(), 1);
        QVERIFY(!device->isStreaming());
        device->stop(); // cleans up although the device is gone
        QCOMPARE(r.removed.load(), 1);
        // The fake refuses QBUF once it is unplugged, so a new start has to fail.
        QVERIFY(!device->start(r.onFrame(), r.onRemoved()));
    }

    // One row per property; control 0 marks a property with no V4L2 counterpart, which the port
    // must refuse.
    void controlMapping_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("id");
        QTest::addColumn<uint>("control");
        const int cc = int(PropertySet::CameraControl);
        const int vpa = int(PropertySet::VideoProcAmp);
        QTest::newRow("pan") << cc << int(Pan) << uint(V4L2_CID_PAN_ABSOLUTE);
        QTest::newRow("tilt") << cc << int(Tilt) << uint(V4L2_CID_TILT_ABSOLUTE);
        QTest::newRow("zoom") << cc << int(Zoom) << uint(V4L2_CID_ZOOM_ABSOLUTE);
        QTest::newRow("iris") << cc << int(Iris) << uint(V4L2_CID_IRIS_ABSOLUTE);
        QTest::newRow("focus") << cc << int(Focus) << uint(V4L2_CID_FOCUS_ABSOLUTE);
        QTest::newRow("brightness") << vpa << int(Brightness) << uint(V4L2_CID_BRIGHTNESS);
        QTest::newRow("contrast") << vpa << int(Contrast) << uint(V4L2_CID_CONTRAST);
        QTest::newRow("hue") << vpa << int(Hue) << uint(V4L2_CID_HUE);
        QTest::newRow("saturation") << vpa << int(Saturation) << uint(V4L2_CID_SATURATION);
        QTest::newRow("sharpness") << vpa << int(Sharpness) << uint(V4L2_CID_SHARPNESS);
        QTest::newRow("gamma") << vpa << int(Gamma) << uint(V4L2_CID_GAMMA);
        QTest::newRow("white balance") << vpa << int(WhiteBalance) << uint(V4L2_CID_WHITE_BALANCE_TEMPERATURE);
        QTest::newRow("backlight") << vpa << int(BacklightCompensation) << uint(V4L2_CID_BACKLIGHT_COMPENSATION);
        QTest::newRow("gain") << vpa << int(Gain) << uint(V4L2_CID_GAIN);
        QTest::newRow("roll") << cc << int(Roll) << 0u;
        QTest::newRow("multiplier") << vpa << int(DigitalMultiplier) << 0u;
        QTest::newRow("multiplier limit") << vpa << int(DigitalMultiplierLimit) << 0u;
        QTest::newRow("wb component") << vpa << int(WhiteBalanceComponent) << 0u;
    }

    void controlMapping()
    {
        QFETCH(int, set);
        QFETCH(int, id);
        QFETCH(uint, control);
        Fixture fx;
        // Each mapped control is present, so a refusal comes from the mapping and not from a
        // control the fake lacks.
        for (uint32_t c : {V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE, V4L2_CID_ZOOM_ABSOLUTE,
                           V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST,
                           V4L2_CID_HUE, V4L2_CID_SATURATION, V4L2_CID_SHARPNESS, V4L2_CID_GAMMA,
                           V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CID_GAIN})
            fx.fake.addControl(c, V4L2_CTRL_TYPE_INTEGER, 0, 10000, 1, 7);
        auto device = fx.port().openDevice("/dev/video0");
        const auto ps = PropertySet(set);
        PropertyRange range;
        int value = -1;
        int flags = -1;
        if (!control) {
            QVERIFY(!device->propertyRange(ps, id, &range));
            QVERIFY(!device->property(ps, id, &value, &flags));
            QVERIFY(!device->setProperty(ps, id, 5, FlagNone));
            QVERIFY(fx.fake.controlWrites.empty());
            return;
        }
        QVERIFY(device->propertyRange(ps, id, &range));
        QCOMPARE(range.maximum, 10000);
        QCOMPARE(range.defaultValue, 7);
        QVERIFY(device->setProperty(ps, id, 42, FlagNone));
        QCOMPARE(fx.fake.controlWrites.back(), (std::pair<uint32_t, int>(control, 42)));
        QVERIFY(device->property(ps, id, &value, &flags));
        QCOMPARE(value, 42);
        // No automatic partner was added, so the mode reads as manual.
        QCOMPARE(flags, int(FlagManual));
    }

    void exposureInLog2SecondsWithItsAutoPartner()
    {
        Fixture fx;
        // 100 us units from 1 to 10000 (1 s); manual and aperture-priority modes only.
        fx.fake.addControl(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, 1, 10000, 1, 156);
        // The range is 0 to 3, but the menu has two entries, so the port must look for an
        // automatic mode that exists and cannot assume one.
        fx.fake.addControl(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
                           {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY});
        auto device = fx.port().openDevice("/dev/video0");
        PropertyRange range;
        QVERIFY(device->propertyRange(PropertySet::CameraControl, Exposure, &range));
        // One power less would be 2^-14 s = 61 us, which is below one unit.
        QCOMPARE(range.minimum, -13); // 2^-13 s = 122 us, the shortest whole power within 100 us units
        QCOMPARE(range.maximum, 0);
        // 156 units are 15.6 ms, and log2(0.0156) is about -6.002.
        QCOMPARE(range.defaultValue, -6); // 15.6 ms
        QCOMPARE(range.capsFlags, int(FlagAuto | FlagManual));

        int value = 0;
        int flags = 0;
        QVERIFY(device->property(PropertySet::CameraControl, Exposure, &value, &flags));
        QCOMPARE(flags, int(FlagAuto));

        // Manual: the partner first (the driver refuses the value in automatic mode).
        fx.fake.controlWrites.clear();
        // 2^-10 s is 977 us, or 9.77 units, so 10 is written; read back, 1 ms is about 2^-9.97 s
        // and rounds to -10.
        QVERIFY(device->setProperty(PropertySet::CameraControl, Exposure, -10, FlagManual));
        const std::vector<std::pair<uint32_t, int>> manual = {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
                                                              {V4L2_CID_EXPOSURE_ABSOLUTE, 10}};
        // In the other order the fake would refuse the exposure with EACCES, as it would still be
        // in aperture priority.
        QCOMPARE(fx.fake.controlWrites, manual);
        QVERIFY(device->property(PropertySet::CameraControl, Exposure, &value, &flags));
        QCOMPARE(value, -10);
        QCOMPARE(flags, int(FlagManual));

        // Automatic: the mode the device offers, and no value.
        fx.fake.controlWrites.clear();
        // The 0 would be a valid exposure here, yet it is not written: automatic mode sends the
        // mode alone.
        QVERIFY(device->setProperty(PropertySet::CameraControl, Exposure, 0, FlagAuto));
        const std::vector<std::pair<uint32_t, int>> automatic = {
            {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}};
        QCOMPARE(fx.fake.controlWrites, automatic);
    }

    void whiteBalanceAndPowerLineFrequency()
    {
        Fixture fx;
        fx.fake.addControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10, 4600);
        fx.fake.addControl(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1);
        fx.fake.addControl(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1, {0, 1, 2});
        fx.fake.addControl(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, 0, 100, 1, 0);
        auto device = fx.port().openDevice("/dev/video0");
        const auto vpa = PropertySet::VideoProcAmp;
        QVERIFY(device->setProperty(vpa, WhiteBalance, 5000, FlagManual));
        QVERIFY(device->setProperty(vpa, WhiteBalance, 0, FlagAuto));
        // Manual turns the automatic off and then writes 5000; automatic is a single switch, and
        // its 0 is dropped.
        const std::vector<std::pair<uint32_t, int>> wb = {{V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                                          {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
                                                          {V4L2_CID_AUTO_WHITE_BALANCE, 1}};
        QCOMPARE(fx.fake.controlWrites, wb);

        // 0 off, 1 50 Hz, 2 60 Hz on both sides; a value the menu lacks is not written.
        fx.fake.controlWrites.clear();
        QVERIFY(device->setProperty(vpa, PowerLineFrequency, 2, FlagManual));
        // Neither 3 nor -1 is brought into range, as an ordinary number would be; a menu value is
        // taken or refused.
        QVERIFY(!device->setProperty(vpa, PowerLineFrequency, 3, FlagManual));
        QVERIFY(!device->setProperty(vpa, PowerLineFrequency, -1, FlagManual));
        QCOMPARE(fx.fake.controlWrites, (std::vector<std::pair<uint32_t, int>>{{V4L2_CID_POWER_LINE_FREQUENCY, 2}}));

        // A property without an automatic partner refuses automatic mode.
        PropertyRange range;
        QVERIFY(device->propertyRange(vpa, Gain, &range));
        QCOMPARE(range.capsFlags, int(FlagManual));
        QVERIFY(!device->setProperty(vpa, Gain, 0, FlagAuto));
    }

    void offStepValuesAreNeverWritten()
    {
        Fixture fx;
        // Counting from 100 in tens, the highest value is 490; the maximum 495 is not on a step.
        fx.fake.addControl(V4L2_CID_GAMMA, V4L2_CTRL_TYPE_INTEGER, 100, 495, 10, 300);
        auto device = fx.port().openDevice("/dev/video0");
        const auto vpa = PropertySet::VideoProcAmp;
        // Each is accepted and moved to the nearest step within the range: 126 gives 130, 99 gives
        // 100, and 9999 gives 490, as 500 would be above 495.
        for (int v : {123, 126, 99, 494, 9999, -5})
            QVERIFY(device->setProperty(vpa, Gamma, v, FlagManual));
        const std::vector<std::pair<uint32_t, int>> written = {{V4L2_CID_GAMMA, 120}, {V4L2_CID_GAMMA, 130},
                                                               {V4L2_CID_GAMMA, 100}, {V4L2_CID_GAMMA, 490},
                                                               {V4L2_CID_GAMMA, 490}, {V4L2_CID_GAMMA, 100}};
        QCOMPARE(fx.fake.controlWrites, written);
    }

    void extensionUnitChosenByGuid()
    {
        Fixture fx;
        auto device = fx.port().openDevice("/dev/video0");
        QByteArray data = QByteArray::fromHex("0102");
        // guidB has to be found as unit 5 in the descriptors, since the kernel's query takes a
        // unit number and not a GUID.
        QVERIFY(device->extensionQuery(guidB, 7, XuSetCur, &data));
        QByteArray back(2, 0);
        QVERIFY(device->extensionQuery(guidB, 7, XuGetCur, &back));
        QCOMPARE(back, data);
        // The fake leaves the data as they are for this request; the call is here for the unit
        // number it records.
        QVERIFY(device->extensionQuery(guidA, 2, XuGetLen, &back));
        QCOMPARE(fx.fake.xuCalls.size(), size_t(3));
        QCOMPARE(fx.fake.xuCalls[0].unit, 5);
        QCOMPARE(fx.fake.xuCalls[0].selector, 7);
        QCOMPARE(fx.fake.xuCalls[0].request, int(XuSetCur));
        QCOMPARE(fx.fake.xuCalls[2].unit, 3);
        // A unit the device lacks, a bad GUID or no data: nothing reaches the device.
        QVERIFY(!device->extensionQuery(QByteArray(16, 'x'), 1, XuGetCur, &back));
        QVERIFY(!device->extensionQuery(guidA.left(15), 1, XuGetCur, &back));
        QByteArray empty;
        QVERIFY(!device->extensionQuery(guidA, 1, XuGetCur, &empty));
        // The count has not moved from 3, so the three refusals came before a query was sent.
        QCOMPARE(fx.fake.xuCalls.size(), size_t(3));
    }

    void jpegFrameSizeReadsTheFrameHeader_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QSize>("size");
        QTest::newRow("baseline") << jpegHeader(1920, 1080) << true << QSize(1920, 1080);
        QByteArray withApp = jpegHeader(640, 480);
        // Put in after the two-byte start marker. Its length 4 counts itself and the two bytes
        // that follow, and the reader must step over it.
        withApp.insert(2, QByteArray::fromHex("ffe000044a46"));
        QTest::newRow("after a segment") << withApp << true << QSize(640, 480);
        QTest::newRow("empty") << QByteArray() << false << QSize();
        QTest::newRow("no start marker") << QByteArray::fromHex("0000ffc0") << false << QSize();
        QTest::newRow("scan before frame") << QByteArray::fromHex("ffd8ffda000400") << false << QSize();
        QTest::newRow("truncated frame header") << jpegHeader(8, 8).left(8) << false << QSize();
    }

    void jpegFrameSizeReadsTheFrameHeader()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, found);
        QFETCH(QSize, size);
        int w = 0;
        int h = 0;
        QCOMPARE(jpegFrameSize(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), &w, &h),
                 found);
        if (found)
            QCOMPARE(QSize(w, h), size);
    }

    void yuyvConversionMatchesReference()
    {
        // Odd width: padded rows, and a last pixel pair half outside the picture.
        const int w = 7;
        const int h = 3;
        // Seven pixels need four pairs of four bytes, so 16 bytes a row.
        const int srcStride = 16;
        std::vector<uint8_t> src(size_t(srcStride) * h);
        // Gives the 48 positions distinct bytes, wrapping at 256, so that reading a wrong one is
        // likely to show.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> out(size_t(bgrStride(w)) * h, 0xAA);
        yuyvToBottomUpBgr(src.data(), srcStride, out.data(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // x & ~1 is the first pixel of the pair: 6 for x = 6, whose partner 7 is outside
                // the picture, so its luma p[2] is not used.
                const uint8_t* p = src.data() + y * srcStride + (x & ~1) * 2;
                const double Y = 1.164 * ((x & 1 ? p[2] : p[0]) - 16);
                const double U = p[1] - 128;
                const double V = p[3] - 128;
                // Blue, green and red, in the order of the output bytes.
                const double rgb[3] = {Y + 2.018 * U, Y - 0.391 * U - 0.813 * V, Y + 1.596 * V};
                const uint8_t* o = out.data() + (h - 1 - y) * bgrStride(w) + x * 3;
                // A difference of 3 leaves room for rounding in the conversion; results outside 0
                // to 255 must have been clamped.
                for (int c = 0; c < 3; ++c)
                    QVERIFY2(std::abs(o[c] - std::clamp(rgb[c], 0.0, 255.0)) <= 3,
                             qPrintable(QString("pixel %1,%2 channel %3").arg(x).arg(y).arg(c)));
            }
    }
};

QTEST_GUILESS_MAIN(TestV4l2CapturePort)
#include "tst_v4l2captureport.moc"
