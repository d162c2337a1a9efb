// The simulated capture port: listing and removal, property tables, the register and
// command protocols as a device would answer them, extension-unit registers, frames,
// faults on demand and the request log.
#include "capturereceiver.h"
#include "simulatedcaptureport.h"

#include <QtTest>

#include <atomic>
#include <mutex>

using namespace capture;

namespace {

const QByteArray guid = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");

// The device the tests start from: manual gain, white balance that begins in automatic mode, three
// formats and one extension-unit register. A test that needs more changes its copy before
// addDevice().
SimulatedDeviceProfile standardDevice(const QString& node = "sim0")
{
    SimulatedDeviceProfile s;
    s.info.node = node;
    s.info.name = "Sim " + node;
    s.info.vendorId = 0x1a2b;
    s.info.productId = 0x0001;
    s.formats = {{FormatRgb24, 16, 8}, {FormatRgb24, 32, 16}, {FormatMjpeg, 32, 16}};
    s.frameIntervalMs = 2;
    SimulatedProperty gain;
    // Minimum, maximum, step, default and mode flags; with FlagManual alone, propertyTable() can
    // check that automatic mode is refused.
    gain.range = {0, 63, 1, 10, FlagManual};
    gain.value = 10;
    s.setProperty(PropertySet::VideoProcAmp, Gain, gain);
    SimulatedProperty wb;
    wb.range = {2800, 6500, 10, 4600, FlagAuto | FlagManual};
    wb.value = 4600;
    wb.flags = FlagAuto;
    s.setProperty(PropertySet::VideoProcAmp, WhiteBalance, wb);
    // The four zero bytes also set the register's length, which extensionUnitRegisters() reads
    // back and then gets wrong on purpose.
    s.extensionUnits[guid][2] = QByteArray(4, 0);
    return s;
}

} // namespace

// Drives the simulated port through the interface that capture code uses, and looks behind it with
// the port's own queries for values, requests and frame counts. Each test builds its own port and
// profile, so nothing written to a device carries over to the next test.
class TestSimulatedCapturePort : public QObject
{
    Q_OBJECT

private slots:
    void listsOpensAndRemoves()
    {
        SimulatedCapturePort port;
        port.addDevice(standardDevice("sim0"));
        port.addDevice(standardDevice("sim1"));
        QCOMPARE(port.devices().size(), 2);
        QCOMPARE(port.devices()[1].usbId(), QString("vid_1a2b&pid_0001"));
        QVERIFY(!port.openDevice("nothing"));
        // One failure is ordered, so the first open of sim0 fails and the next succeeds.
        port.failNext("open");
        QVERIFY(!port.openDevice("sim0"));
        auto device = port.openDevice("sim0");
        QVERIFY(device);
        // The handle stays in use after the removal: its calls must fail rather than reach a
        // device that is gone.
        port.removeDevice("sim0");
        QCOMPARE(port.devices().size(), 1);
        QCOMPARE(port.devices()[0].node, QString("sim1"));
        int v = 0;
        QVERIFY(!device->property(PropertySet::VideoProcAmp, Gain, &v, nullptr));
        QVERIFY(!port.openDevice("sim0"));
    }

    void propertyTable()
    {
        SimulatedCapturePort port;
        port.addDevice(standardDevice());
        auto device = port.openDevice("sim0");
        const auto vpa = PropertySet::VideoProcAmp;
        PropertyRange r;
        QVERIFY(device->propertyRange(vpa, Gain, &r));
        QCOMPARE(r.maximum, 63);
        QVERIFY(device->setProperty(vpa, Gain, 40, FlagManual));
        QVERIFY(!device->setProperty(vpa, Gain, 64, FlagManual)); // outside the range
        QVERIFY(!device->setProperty(vpa, Gain, 0, FlagAuto));    // no automatic mode
        // Both refused writes have left the 40 in place.
        QCOMPARE(port.propertyValue("sim0", vpa, Gain), 40);
        int v = 0;
        int f = 0;
        QVERIFY(device->property(vpa, WhiteBalance, &v, &f));
        QCOMPARE(f, int(FlagAuto));
        QVERIFY(device->setProperty(vpa, WhiteBalance, 5000, FlagManual));
        QVERIFY(device->property(vpa, WhiteBalance, &v, &f));
        QCOMPARE(v, 5000);
        QCOMPARE(f, int(FlagManual));
        QVERIFY(!device->propertyRange(vpa, Hue, &r)); // not in the table

        // Two failures are ordered: the first two reads fail and the third works again.
        port.failNext("get", 2);
        QVERIFY(!device->property(vpa, Gain, &v, &f));
        QVERIFY(!device->property(vpa, Gain, &v, &f));
        QVERIFY(device->property(vpa, Gain, &v, &f));
    }

    void registerProtocol()
    {
        SimulatedCapturePort port;
        SimulatedDeviceProfile profile = standardDevice();
        profile.protocol = SimulatedDeviceProfile::Register;
        // Address and starting value of each register; 12 starts at 16, which the read below
        // returns.
        profile.registers = {{3, 0}, {7, 0}, {12, 16}};
        port.addDevice(profile);
        auto device = port.openDevice("sim0");
        // Leaves out of the transcript whatever was logged before, so it begins with the first
        // write below.
        port.clearRequests();
        const auto vpa = PropertySet::VideoProcAmp;
        // Write register 7 := 1, then read register 12.
        QVERIFY(device->setProperty(vpa, Gamma, 7, FlagNone));
        // Gamma chooses the register and Hue carries its data, so the order of the two calls
        // matters: this writes 1 to register 7, chosen just above.
        QVERIFY(device->setProperty(vpa, Hue, 1, FlagNone));
        QVERIFY(device->setProperty(vpa, Gamma, 12, FlagNone));
        int v = 0;
        QVERIFY(device->property(vpa, Hue, &v, nullptr));
        QCOMPARE(v, 16);
        QCOMPARE(port.registerValue("sim0", 7), 1);
        // A register the device lacks cannot be chosen; the data channel wants flags 0.
        QVERIFY(!device->setProperty(vpa, Gamma, 99, FlagNone));
        QVERIFY(!device->setProperty(vpa, Hue, 5, FlagManual));
        // Property set, property number, value and flags: "set vpa 5 7 0" is Gamma := 7 with
        // FlagNone. The two refused writes at the end are logged as well.
        const QStringList transcript = {"set vpa 5 7 0",  "set vpa 2 1 0",  "set vpa 5 12 0",
                                        "get vpa 2",      "set vpa 5 99 0", "set vpa 2 5 2"};
        QCOMPARE(port.requestTexts(), transcript);
        const auto requests = port.requests();
        for (int i = 1; i < requests.size(); ++i)
            QVERIFY(requests[i].microseconds >= requests[i - 1].microseconds);
    }

    void commandProtocol()
    {
        SimulatedCapturePort port;
        SimulatedDeviceProfile profile = standardDevice();
        profile.protocol = SimulatedDeviceProfile::Command;
        profile.commands[19] = {0, 0, 1, 1};
        // Of these four, Zoom reads 9, and after the same choice Hue reads 0 and DigitalMultiplier
        // 19, as the range check below shows.
        profile.commands[4] = {9, 0, 19, 9};
        port.addDevice(profile);
        auto device = port.openDevice("sim0");
        const auto cc = PropertySet::CameraControl;
        const auto vpa = PropertySet::VideoProcAmp;
        // Write: command chosen with flags 2, data with flags 2.
        QVERIFY(device->setProperty(cc, Roll, 19, FlagManual));
        QVERIFY(device->setProperty(cc, Zoom, 1, FlagManual));
        QCOMPARE(port.commandValue("sim0", 19), 1);
        // A read after choosing for writing fails.
        int v = 0;
        QVERIFY(!device->property(cc, Zoom, &v, nullptr));
        // Read and range: command chosen with flags 0.
        QVERIFY(device->setProperty(cc, Roll, 4, FlagNone));
        QVERIFY(device->property(cc, Zoom, &v, nullptr));
        QCOMPARE(v, 9);
        // Starts at -1 so that a read that fills nothing in cannot pass for a value.
        int range[4] = {-1, -1, -1, -1};
        QVERIFY(device->property(vpa, Hue, &range[0], nullptr));
        QVERIFY(device->property(vpa, DigitalMultiplier, &range[1], nullptr));
        QVERIFY(device->property(vpa, WhiteBalanceComponent, &range[2], nullptr));
        QVERIFY(device->property(vpa, DigitalMultiplierLimit, &range[3], nullptr));
        QCOMPARE(QVector<int>(range, range + 4), (QVector<int>{0, 19, 9, 9}));
        // Data written without a write selection, or an unknown command: refused.
        QVERIFY(!device->setProperty(cc, Zoom, 3, FlagManual));
        QVERIFY(!device->setProperty(cc, Roll, 77, FlagManual));
        // Command 4 was last chosen with flags 0, for reading, so the 3 was refused and the 9 is
        // still there.
        QCOMPARE(port.commandValue("sim0", 4), 9);
    }

    void extensionUnitRegisters()
    {
        SimulatedCapturePort port;
        port.addDevice(standardDevice());
        auto device = port.openDevice("sim0");
        QByteArray len(2, 0);
        // The length arrives in two bytes, low byte first: 04 00 is 4.
        QVERIFY(device->extensionQuery(guid, 2, XuGetLen, &len));
        QCOMPARE(len, QByteArray::fromHex("0400"));
        QByteArray value = QByteArray::fromHex("01020304");
        QVERIFY(device->extensionQuery(guid, 2, XuSetCur, &value));
        QCOMPARE(port.extensionValue("sim0", guid, 2), value);
        QByteArray wrong(3, 0);
        QVERIFY(!device->extensionQuery(guid, 2, XuSetCur, &wrong)); // length mismatch
        QVERIFY(!device->extensionQuery(guid, 2, XuGetCur, &wrong));
        QByteArray back(4, 0);
        QVERIFY(device->extensionQuery(guid, 2, XuGetCur, &back));
        QCOMPARE(back, value);
        QVERIFY(!device->extensionQuery(guid, 9, XuGetCur, &back));
        // A GUID of the right length, but of no unit the device has.
        QVERIFY(!device->extensionQuery(QByteArray(16, 'z'), 2, XuGetCur, &back));
        port.failNext("xu");
        QVERIFY(!device->extensionQuery(guid, 2, XuGetCur, &back));
        QVERIFY(port.requestTexts().contains("xu " + guid.toHex() + " 2 81"));
    }

    void rgbFramesAndFormats()
    {
        SimulatedCapturePort port;
        port.addDevice(standardDevice());
        auto device = port.openDevice("sim0");
        QVERIFY(!device->setFormat({FormatRgb24, 640, 480})); // not offered
        QVERIFY(device->setFormat({FormatRgb24, 32, 16}));
        CaptureReceiver r;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        QVERIFY(!device->setFormat({FormatRgb24, 16, 8})); // not while streaming
        QTRY_VERIFY(r.count() >= 2);
        // Changes the size of the delivered frames without a format change, while the stream runs.
        port.setFrameSizeOverride("sim0", QSize(16, 8));
        QTRY_COMPARE(r.lastSize(), QSize(16, 8));
        // Stopped before the lists are read, so that no frame is added meanwhile.
        device->stop();
        QCOMPARE(r.sizes[0], QSize(32, 16));
        // Bottom-up: the first row in memory is the bottom row (green = its index 15).
        const QByteArray& f = r.frames[0];
        QCOMPARE(uchar(f[1]), uchar(15));
        QCOMPARE(uchar(f[15 * bgrStride(32) + 1]), uchar(0));
        // Pixel 5 at three bytes each, and red is the third byte in BGR order: byte 17 of the row.
        QCOMPARE(uchar(f[3 * 5 + 2]), uchar(5)); // red across
        port.refuseFormats("sim0", true);
        QVERIFY(!device->setFormat({FormatRgb24, 16, 8}));
        port.failNext("start");
        QVERIFY(!device->start(r.onFrame(), r.onRemoved()));
    }

    void mjpegFramesCheckedAndDecoded()
    {
        SimulatedCapturePort port(MarkingDecoder::entries());
        SimulatedDeviceProfile profile = standardDevice();
        profile.jpeg = jpegHeader(64, 64); // not the stream's size
        port.addDevice(profile);
        auto device = port.openDevice("sim0");
        QVERIFY(device->setFormat({FormatMjpeg, 32, 16}));
        MarkingDecoder::decodes() = 0;
        CaptureReceiver r;
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        // At 2 ms a frame, 30 ms gives time for several frames, so receiving none means they were
        // dropped.
        QTest::qWait(30);
        device->stop();
        QCOMPARE(r.count(), 0);
        // The size in the header is compared before the decoder is called.
        QCOMPARE(MarkingDecoder::decodes().load(), 0);

        profile.jpeg = jpegHeader(32, 16);
        // Adding the same node again replaces its profile, and the handle opened earlier goes on
        // with the new one.
        port.addDevice(profile);
        QVERIFY(device->setFormat({FormatMjpeg, 32, 16}));
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        QTRY_VERIFY(r.count() >= 1);
        device->stop();
        QCOMPARE(uchar(r.frames[0][0]), uchar(0x5A));

        // Without a decoder MJPEG does not start.
        SimulatedCapturePort plain;
        plain.addDevice(profile);
        auto other = plain.openDevice("sim0");
        // The format itself is accepted; it is start() that needs the decoder.
        QVERIFY(other->setFormat({FormatMjpeg, 32, 16}));
        QVERIFY(!other->start(r.onFrame(), r.onRemoved()));
    }

    void removalWhileStreamingAndDroppedFrames()
    {
        SimulatedCapturePort port;
        port.addDevice(standardDevice());
        auto device = port.openDevice("sim0");
        CaptureReceiver r;
        // The first three frames are lost, yet streaming goes on and a later one arrives.
        port.failNext("frame", 3);
        QVERIFY(device->start(r.onFrame(), r.onRemoved()));
        QTRY_VERIFY(r.count() >= 1);
        port.removeDevice("sim0");
        QTRY_COMPARE(r.removed.load(), 1);
        QVERIFY(!device->isStreaming());
        // Stopping after a removal is allowed and must not report the removal again.
        device->stop();
        // Dropped frames do not count as delivered.
        QCOMPARE(port.framesDelivered("sim0"), r.count());
        QCOMPARE(r.removed.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSimulatedCapturePort)
#include "tst_simulatedcaptureport.moc"
