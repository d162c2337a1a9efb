// The parameter operations of a video-capture device by kind, on the simulated port: the
// register and command protocols as request transcripts (with their pauses), the fixed
// ranges, the shared focus bytes, power-frequency codes, exposure units and the range
// cache, manual modes that keep the values the automatic modes reached, and kind-3 models
// whose sensor profile takes over exposure, gain, white balance, the exposure window and flips.
#include "simulatedcaptureport.h"
#include "xurig.h"
#include "ztscmos.h"
#include "ztscmosdevicetable.h"

#include <QtTest>

#include <mutex>

using namespace capture;

namespace {

// Argument order is low, high, default, current value. Capabilities and current flags both fall
// back to manual, so a property gets an automatic mode just where a test passes FlagAuto.
SimulatedProperty prop(int lo, int hi, int def, int value, int caps = FlagManual, int flags = FlagManual)
{
    return simulatedProperty(lo, hi, def, value, caps, flags);
}

// Holds a simulated port and the one device opened on it. Members are destroyed in reverse order
// of declaration, so keeping port above device lets the device go while the port it was opened
// from still exists.
struct Rig
{
    SimulatedCapturePort port;
    std::unique_ptr<ZtSCMOS> device;

    // The profile is taken by value: node and formats are overwritten in this copy, and the
    // caller's own object stays as it was. The simulated protocol has to match the kind, Register
    // for 4 and Command for 5 and 6, while kind 3 keeps the profile's own setting.
    explicit Rig(int kind, SimulatedDeviceProfile profile = {})
    {
        profile.info.node = "sim0";
        profile.formats = {{FormatRgb24, 16, 8}};
        if (kind == 4)
            profile.protocol = SimulatedDeviceProfile::Register;
        if (kind == 5 || kind == 6)
            profile.protocol = SimulatedDeviceProfile::Command;
        port.addDevice(profile);
        device = std::make_unique<ZtSCMOS>(port.openDevice("sim0"), kind);
        // Drops whatever opening and constructing the device sent, so a test's first transcript
        // starts with its own first call.
        port.clearRequests();
    }

    // Reading also clears, so each transcript covers just the requests since the previous one.
    // Checks that look straight into the port, such as commandValue(), leave no entry and can
    // stand between two transcripts.
    QStringList transcript()
    {
        const QStringList t = port.requestTexts();
        port.clearRequests();
        return t;
    }

    // Every request came at least this long after the one before it.
    bool pacedBy(int microseconds)
    {
        // Looks at the log without clearing it, so it has to run before transcript(). Called
        // afterwards it would find an empty log and return true with nothing compared.
        const auto r = port.requests();
        for (int i = 1; i < r.size(); ++i)
            if (r[i].microseconds - r[i - 1].microseconds < microseconds)
                return false;
        return true;
    }
};

// The registers a kind-4 device may address, all zero but one, so a register found at 1 later was
// written by the test.
SimulatedDeviceProfile registerSpec()
{
    SimulatedDeviceProfile s;
    for (int r : {1, 3, 4, 6, 7, 8, 12, 14, 65, 66, 67, 68, 69, 71, 72, 73, 113, 114, 115, 116})
        s.registers[r] = 0;
    // Non-zero, so that exposure() returning 321 proves which register it reads.
    s.registers[12] = 321;
    return s;
}

// Each command entry holds the current value first, then low, high and default. Command 23, for
// instance, stands at 9 within 0 to 15 and has default 8.
SimulatedDeviceProfile commandSpec()
{
    SimulatedDeviceProfile s;
    for (int c : {2, 3, 4, 5, 6, 7, 8, 10, 16, 19, 22, 23, 24, 25, 26, 27, 32})
        s.commands[c] = {0, 0, 100, 50};
    // A value found nowhere else in the profile, so it can be recognised when command 10 is read
    // and written back.
    s.commands[10].value = 44;
    s.commands[23] = {9, 0, 15, 8};
    // Two gains packed in one number: the low byte is red and the high byte blue. The current
    // value holds red 5 and blue 20, the default 0x1412 holds red 0x12 and blue 0x14.
    s.setProperty(PropertySet::CameraControl, Focus, prop(0, 0xFFFF, 0x1412, 20 * 256 + 5));
    s.setProperty(PropertySet::VideoProcAmp, Brightness, prop(1, 5000, 100, 250));
    return s;
}

} // namespace

// Each slot builds its own port and device, so no simulated state passes from one test to the next
// and they can be run singly or in another order.
class TestZtSCMOS : public QObject
{
    Q_OBJECT

private slots:
    void registerProtocolTranscript()
    {
        Rig rig(4, registerSpec());
        QVERIFY(rig.device->setAeTarget(5));
        // A register write takes two requests: property 5 receives the register number, then
        // property 2 receives the value. Here register 68 is selected and 5 is written to it, and
        // the last field is the flags.
        QCOMPARE(rig.transcript(), (QStringList{"set vpa 5 68 0", "set vpa 2 5 0"}));
        QCOMPARE(rig.device->exposure(), 321);
        // A read selects the register in the same way and then fetches property 2, so the order of
        // the two requests matters as much as their content.
        QCOMPARE(rig.transcript(), (QStringList{"set vpa 5 12 0", "get vpa 2"}));
        QVERIFY(rig.device->setWbRect(10.7, 20.2, 30.5, 40.9));
        // The arguments are left, top, width and height, while the registers take start and end.
        // The sum is formed before the fraction is dropped: 10.7 + 30.5 = 41.2 gives 41 and 20.2 +
        // 40.9 = 61.1 gives 61. Truncating first would have given 40 and 60.
        QCOMPARE(rig.transcript(),
                 (QStringList{"set vpa 5 113 0", "set vpa 2 10 0", "set vpa 5 114 0", "set vpa 2 41 0",
                              "set vpa 5 115 0", "set vpa 2 20 0", "set vpa 5 116 0", "set vpa 2 61 0"}));
        // Probing switches the automatic mode on.
        QVERIFY(rig.device->probeAutoExposure());
        QVERIFY(rig.device->probeAutoWb());
        // Both registers started at 0 in registerSpec(), so the probes themselves changed them.
        // Code calling these probes can't treat them as plain queries.
        QCOMPARE(rig.port.registerValue("sim0", 7), 1);
        QCOMPARE(rig.port.registerValue("sim0", 8), 1);
        QVERIFY(rig.device->probeFlip(1));
        QVERIFY(rig.device->setFlip(0, true));
        QCOMPARE(rig.port.registerValue("sim0", 3), 1);
        // The protocol stops at the first failing step.
        rig.transcript();
        // The next set request is the selection of register 14. Its failure has to hold back the
        // value, which would otherwise go to whichever register was selected before. The failed
        // request itself still shows in the transcript.
        rig.port.failNext("set");
        QVERIFY(!rig.device->setGain(9));
        QCOMPARE(rig.transcript(), (QStringList{"set vpa 5 14 0"}));
    }

    void registerKindFixedRanges()
    {
        Rig rig(4, registerSpec());
        using Range = bool (ZtSCMOS::*)(int&, int&, int&);
        // Each row pairs a range method with the low, high and default it must report for kind 4.
        // Holding the methods as member pointers lets one loop check them, so a new range needs
        // just a new row.
        const QList<QPair<Range, QVector<int>>> table = {
            {&ZtSCMOS::exposureRange, {1, 999, 16}},  {&ZtSCMOS::gainRange, {0, 63, 0}},
            {&ZtSCMOS::aeTargetRange, {0, 19, 9}},    {&ZtSCMOS::redGainRange, {0, 63, 18}},
            {&ZtSCMOS::blueGainRange, {0, 63, 20}},   {&ZtSCMOS::saturationRange, {0, 15, 8}},
            {&ZtSCMOS::contrastRange, {0, 15, 8}},    {&ZtSCMOS::gammaRange, {0, 63, 32}},
            {&ZtSCMOS::sharpnessRange, {0, 7, 3}},    {&ZtSCMOS::denoiseRange, {0, 7, 5}}};
        for (const auto& row : table) {
            // Many lows are 0, so the outputs start at -1 to show up a method that returns true
            // without filling them in.
            int r[3] = {-1, -1, -1};
            // std::unique_ptr has no ->* operator, hence the raw pointer from get().
            QVERIFY((rig.device.get()->*row.first)(r[0], r[1], r[2]));
            QCOMPARE(QVector<int>(r, r + 3), row.second);
        }
        QVERIFY(rig.transcript().isEmpty()); // answered without asking the device
        QVERIFY(rig.device->isColorDevice());
        QVERIFY(rig.device->hasGain());
        QVERIFY(!rig.device->hasWbTemp());
        // A register device reports no exposure window, and a null rectangle is how callers learn
        // that.
        QVERIFY(rig.device->aeRect().isNull());
    }

    void commandProtocolTranscriptWithPauses()
    {
        Rig rig(6, commandSpec());
        QVERIFY(rig.device->setSaturation(7));
        // commandPauseMs is in milliseconds and the log is in microseconds, hence the factor. This
        // comes before transcript(), which empties the log.
        QVERIFY(rig.pacedBy(ZtSCMOS::commandPauseMs * 1000));
        // Camera-control property 2 selects the command and property 3 carries the value. The
        // selection has flag 2 when a write follows, and flag 0 when a read or a range query
        // follows, as the transcripts below show.
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 23 2", "set cc 3 7 2"}));
        QCOMPARE(rig.port.commandValue("sim0", 23), 7);
        int r[3] = {-1, -1, -1};
        QVERIFY(rig.device->saturationRange(r[0], r[1], r[2]));
        QCOMPARE(QVector<int>(r, r + 3), (QVector<int>{0, 15, 8}));
        QVERIFY(rig.pacedBy(ZtSCMOS::commandPauseMs * 1000));
        // One selection serves the whole range query. The three reads after it deliver the low,
        // high and default, 0, 15 and 8, that commandSpec() gave command 23.
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 23 0", "get vpa 2", "get vpa 10", "get vpa 12"}));
        int v = 0;
        // The return value tells success and the number comes back through the pointer, so a
        // command whose value is 0 can be told from a failed read.
        QVERIFY(rig.device->readCommand(10, &v));
        QCOMPARE(v, 44);
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 10 0", "get cc 3"}));
        // An unknown command: the selection fails and nothing else is sent.
        QVERIFY(!rig.device->writeCommand(99, 1));
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 99 2"}));
    }

    void whiteBalanceModeTwoFollowUp()
    {
        Rig rig(5, commandSpec());
        QVERIFY(rig.device->setWbMode(2));
        QVERIFY(rig.pacedBy(ZtSCMOS::commandPauseMs * 1000));
        // Mode 2 is three operations: command 16 is set to 2, command 10 is read, giving 44, and
        // that same 44 is written back. The pause check above spans the six requests, so the gaps
        // between these operations count as well as those inside them.
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 16 2", "set cc 3 2 2", "set cc 2 10 0", "get cc 3",
                                                "set cc 2 10 2", "set cc 3 44 2"}));
        QVERIFY(rig.device->setAutoWb(1));
        // Mode 1 has no follow-up: command 16 is written and command 10 is left alone.
        QCOMPARE(rig.transcript(), (QStringList{"set cc 2 16 2", "set cc 3 1 2"}));
    }

    void kindFiveGainsShareFocus()
    {
        Rig rig(5, commandSpec());
        QVERIFY(rig.device->setRedGain(10));
        // setRedGain() has to read the shared number, replace its low byte and write the whole
        // back. Red goes from 5 to 10 while blue keeps its 20, which makes 10 + 256 * 20 = 5130.
        QCOMPARE(rig.port.propertyValue("sim0", PropertySet::CameraControl, Focus), 10 + 256 * 20);
        QCOMPARE(rig.device->redGain(), 10);
        QCOMPARE(rig.device->blueGain(), 20);
        // The same in the other direction: the high byte becomes 30 and the red 10 written above
        // has to survive.
        QVERIFY(rig.device->setBlueGain(30));
        QCOMPARE(rig.device->redGain(), 10);
        QCOMPARE(rig.device->blueGain(), 30);
        int r[3];
        QVERIFY(rig.device->redGainRange(r[0], r[1], r[2]));
        // The property's own range of 0 to 0xFFFF is split by byte, giving 0 to 0xFF for either
        // gain. The default 0x1412 gives 0x12 here and 0x14 for blue below.
        QCOMPARE(QVector<int>(r, r + 3), (QVector<int>{0, 0xFF, 0x12}));
        QVERIFY(rig.device->blueGainRange(r[0], r[1], r[2]));
        QCOMPARE(QVector<int>(r, r + 3), (QVector<int>{0, 0xFF, 0x14}));
        // A failed read of the old value writes nothing.
        rig.transcript();
        // Without the old value the other gain's byte is unknown, and writing anyway would
        // overwrite blue. The transcript must therefore end at the read.
        rig.port.failNext("get");
        QVERIFY(!rig.device->setRedGain(1));
        QCOMPARE(rig.transcript(), (QStringList{"get cc 6"}));
    }

    void powerFrequencyCodes()
    {
        Rig six(6, commandSpec());
        QVERIFY(six.device->setPowerFrequency(0));
        // For kind 6 the caller's code and the device's value are swapped: 0 is stored as 1 and 1
        // as 0. The command started at 0, so finding 1 proves that the translation took place.
        QCOMPARE(six.port.commandValue("sim0", 27), 1);
        QCOMPARE(six.device->powerFrequency(), 0);
        QVERIFY(six.device->setPowerFrequency(1));
        QCOMPARE(six.port.commandValue("sim0", 27), 0);
        QCOMPARE(six.device->powerFrequency(), 1);

        SimulatedDeviceProfile profile;
        profile.setProperty(PropertySet::VideoProcAmp, PowerLineFrequency, prop(0, 2, 1, 1));
        Rig three(3, profile);
        // The device's value for each caller's code of a kind-3 camera: 0 is stored as 1, 1 as 2
        // and 2 as 0. The loop also reads the code back, so the two translations must stay
        // inverses of each other.
        const int device[3] = {1, 2, 0};
        for (int code = 0; code < 3; ++code) {
            QVERIFY(three.device->setPowerFrequency(code));
            QCOMPARE(three.port.propertyValue("sim0", PropertySet::VideoProcAmp, PowerLineFrequency), device[code]);
            QCOMPARE(three.device->powerFrequency(), code);
        }
        // Code 3 has no entry in the translation and is refused.
        QVERIFY(!three.device->setPowerFrequency(3));
    }

    void kindThreeExposureUnitsAndRangeCache()
    {
        SimulatedDeviceProfile profile;
        profile.setProperty(PropertySet::CameraControl, Exposure,
                         prop(-13, 0, -6, -10, FlagAuto | FlagManual, FlagManual));
        Rig rig(3, profile);
        // The property holds a power of two in seconds and callers work in microseconds. 2^-10 s
        // is 976.56, and the fraction is dropped.
        QCOMPARE(rig.device->exposure(), 976); // 2^-10 s
        QVERIFY(rig.device->setExposure(1000));
        // 1000 microseconds is about 2^-9.97 s and is stored as -9, although -10 lies closer. The
        // exposure set is thus the longer step, about 1953 microseconds.
        QCOMPARE(rig.port.propertyValue("sim0", PropertySet::CameraControl, Exposure), -9);

        // A failed first answer is not kept; the first real one is, and stays.
        int r[3] = {7, 7, 7};
        rig.port.failNext("range");
        QVERIFY(!rig.device->exposureRange(r[0], r[1], r[2]));
        QCOMPARE(QVector<int>(r, r + 3), (QVector<int>{7, 7, 7}));
        QVERIFY(rig.device->exposureRange(r[0], r[1], r[2]));
        // The exponents -13, 0 and -6 converted to microseconds: 122.07 cut to 122, then 1000000
        // and 15625.
        QCOMPARE(QVector<int>(r, r + 3), (QVector<int>{122, 1000000, 15625}));
        profile.setProperty(PropertySet::CameraControl, Exposure, prop(-5, -1, -3, -3));
        rig.port.addDevice(profile);
        QVERIFY(rig.device->exposureRange(r[0], r[1], r[2]));
        QCOMPARE(r[0], 122);
        QVERIFY(!rig.device->probeFlip(0));
        QVERIFY(!rig.device->setWbMode(1)); // not this kind's
    }

    void kindThreeManualModesKeepTheirValues()
    {
        SimulatedDeviceProfile profile;
        // Starts in automatic mode at -7, which differs from the default -6. White balance
        // likewise stands at 5200 against a default of 4600, so the transcript can tell a kept
        // value from a default one.
        profile.setProperty(PropertySet::CameraControl, Exposure,
                         prop(-13, 0, -6, -7, FlagAuto | FlagManual, FlagAuto));
        profile.setProperty(PropertySet::VideoProcAmp, WhiteBalance,
                         prop(2800, 6500, 4600, 5200, FlagAuto | FlagManual, FlagAuto));
        profile.setProperty(PropertySet::VideoProcAmp, Gain, prop(0, 100, 0, 3));
        Rig rig(3, profile);
        QVERIFY(rig.device->setAutoExposure(false));
        QVERIFY(rig.device->setAutoWb(0));
        // Leaving an automatic mode reads the current value and writes it back with flag 2,
        // manual. The picture thus keeps the exposure and white balance just reached.
        QCOMPARE(rig.transcript(), (QStringList{"get cc 4", "set cc 4 -7 2", "range vpa 7", "get vpa 7",
                                                "set vpa 7 5200 2"}));
        QVERIFY(rig.device->setAutoExposure(true));
        // Going back to automatic reads nothing first. Flag 1 asks for the mode, and the value
        // sent with it is 0.
        QCOMPARE(rig.transcript(), (QStringList{"set cc 4 0 1"}));
        QVERIFY(rig.device->isColorDevice());
        QVERIFY(rig.device->hasWbTemp());
        QVERIFY(rig.device->hasGain());
        // The profile declares white balance and gain but no backlight compensation, and the
        // answers follow what the device offers.
        QVERIFY(!rig.device->hasBacklightCompensation());
    }
    void streamsAndChangesResolution()
    {
        SimulatedDeviceProfile profile;
        profile.info.node = "sim0";
        // The order matters: 32x16 is offered first as MJPEG and later as RGB24, so a lookup by
        // size alone would pick the wrong entry.
        profile.formats = {{FormatRgb24, 16, 8}, {FormatMjpeg, 32, 16}, {FormatRgb24, 32, 16}};
        profile.frameIntervalMs = 1;
        SimulatedCapturePort port;
        port.addDevice(profile);
        ZtSCMOS device(port.openDevice("sim0"), 3);
        std::mutex mutex;
        QVector<QByteArray> frames;
        QVector<QSize> sizes;
        // With a direct connection the handler runs in whichever thread emits the signal, hence
        // the mutex around both lists. The picture is copied inside the handler, so nothing here
        // relies on the data pointer after it returns.
        connect(&device, &ZtSCMOS::imageCome, this,
                [&](void* data, int w, int h) {
                    std::lock_guard<std::mutex> lock(mutex);
                    frames.append(QByteArray(static_cast<const char*>(data), bgrStride(w) * h));
                    sizes.append(QSize(w, h));
                },
                Qt::DirectConnection);
        // Gives an empty size until the first picture arrives, which lets QTRY_COMPARE poll it
        // from the start.
        auto last = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return sizes.isEmpty() ? QSize() : sizes.back();
        };
        QVERIFY(device.openDevice());
        // Three offers make two entries because 32x16 is listed once. The positions in this list
        // are the indexes setResolution() takes.
        QCOMPARE(device.resolutionList(), (QList<QSize>{{16, 8}, {32, 16}}));
        QTRY_COMPARE(last(), QSize(16, 8));
        {
            // The picture's top row (last in memory) repeats the row below it (green = row).
            std::lock_guard<std::mutex> lock(mutex);
            // Picture row n lies at memory row 7 - n, and byte 1 of a pixel is green. Memory rows
            // 5 and 6 hold 2 and 1, their own row numbers, while row 7, the top one, holds 1 where
            // its own number would be 0.
            const QByteArray& f = frames.front();
            QCOMPARE(uchar(f[7 * bgrStride(16) + 1]), uchar(1));
            QCOMPARE(uchar(f[6 * bgrStride(16) + 1]), uchar(1));
            QCOMPARE(uchar(f[5 * bgrStride(16) + 1]), uchar(2));
        }
        // The size comes in the current subtype (RGB24), not the first offer (MJPEG, no decoder).
        QVERIFY(device.setResolution(1));
        QCOMPARE(device.frameSize(), QSize(32, 16));
        QTRY_COMPARE(last(), QSize(32, 16));
        // The valid indexes are 0 and 1. One past the end and a negative one are refused, and the
        // current size stays.
        QVERIFY(!device.setResolution(2));
        QVERIFY(!device.setResolution(-1));
        QCOMPARE(device.frameSize(), QSize(32, 16));
        // Refused: the change fails and the old format streams on.
        port.refuseFormats("sim0", true);
        QVERIFY(!device.setResolution(0));
        QCOMPARE(device.frameSize(), QSize(32, 16));
        QVERIFY(device.device()->isStreaming());
        port.refuseFormats("sim0", false);
        // The size is 32x16 at this point, so i = 0 already changes it and each later pass changes
        // it again, with the device streaming throughout.
        for (int i = 0; i < 6; ++i)
            QVERIFY(device.setResolution(i % 2));

        // The spy is connected before the device is removed, so the signal can't slip past it.
        QSignalSpy removed(&device, &ZtSCMOS::deviceRemoved);
        port.removeDevice("sim0");
        QTRY_COMPARE(removed.count(), 1);
        // Losing the device doesn't close the object, the caller does that. From then on getters
        // answer 0 or an empty size and setters answer false.
        device.closeDevice();
        QVERIFY(!device.setResolution(0));
        QCOMPARE(device.gain(), 0);
        QVERIFY(!device.setGain(1));
        QVERIFY(!device.setRedGain(1));
        QCOMPARE(device.frameSize(), QSize());
    }

    void sensorProfileTakesOverItsParameters()
    {
        SimulatedDeviceProfile p = XuRig::profile(4);
        // The device will run at 160x120 while the largest size is 320x240, so a factor of two
        // separates frame pixels from the pixels sent to the device.
        p.formats = {{FormatRgb24, 160, 120}, {FormatRgb24, 320, 240}};
        p.frameIntervalMs = 50;
        SimulatedProperty wb;
        wb.range = {2800, 6500, 10, 4600, FlagAuto | FlagManual};
        wb.value = 4600;
        p.setProperty(PropertySet::VideoProcAmp, WhiteBalance, wb);
        XuRig rig(p);
        // Profile 7's model.
        const QString path = "sim0#" + ZtSCMOSDeviceTable::sensorProfileStrings(7).first();
        ZtSCMOS device(rig.port.openDevice("sim0"), path);
        QCOMPARE(device.kind(), 3);
        QVERIFY(device.hasSensorProfile());
        QVERIFY(device.openDevice());
        QVERIFY(device.setResolution(0));
        rig.transcript();

        // The window starts as the centre of the frame, sent in the largest size's pixels.
        QCOMPARE(rig.control(8), QByteArray::fromHex("8000600040003000"));
        QCOMPARE(device.aeRect(), QRect(QPoint(64, 48), QPoint(96, 72)));
        QVERIFY(device.setAeRect(QRect(QPoint(0, 0), QPoint(80, 60))));
        QCOMPARE(device.aeRect(), QRect(QPoint(0, 0), QPoint(80, 60)));

        int lo = 0, hi = 0, def = 0;
        QVERIFY(device.exposureRange(lo, hi, def));
        QCOMPARE((QList<int>{lo, hi, def}), (QList<int>{100, 2000000, 10000})); // microseconds as they are
        QVERIFY(device.setExposure(100000));
        QCOMPARE(rig.control(13), QByteArray::fromHex("87098309"));
        // The time asked for isn't kept exactly: 100000 reads back as 99970. Compare with the
        // adjusted time, not with the one passed in.
        QCOMPARE(device.exposure(), 99970);
        QVERIFY(device.gainRange(lo, hi, def));
        QCOMPARE(hi, 1500);
        QVERIFY(device.hasGain());
        QVERIFY(device.setGain(250));
        // Gain is given in percent and stored in sixteenths: 250 * 16 / 100 = 40, and 40 * 100 /
        // 16 gives 250 again.
        QCOMPARE(rig.reg(0x350B), 40);
        QCOMPARE(device.gain(), 250);

        QVERIFY(device.setAutoExposure(true));
        QCOMPARE(rig.control(6), QByteArray(1, 1));
        QVERIFY(device.aeTargetRange(lo, hi, def));
        QCOMPARE((QList<int>{lo, hi, def}), (QList<int>{16, 208, 48}));
        QVERIFY(device.setAeTarget(100));
        QCOMPARE(rig.control(7), QByteArray::fromHex("6400"));

        // Axis 0 is the horizontal flip, axis 1 the vertical one.
        QVERIFY(device.probeFlip(0));
        QVERIFY(device.setFlip(0, true));
        QCOMPARE(rig.reg(0x3820), 0x8);
        QVERIFY(device.setFlip(1, true));
        // Both flips share one register. The vertical one adds 0x4 to the 0x8 already there, so
        // setting one axis must keep the other's bit.
        QCOMPARE(rig.reg(0x3820), 0xC);

        rig.transcript();
        QVERIFY(device.resetWbGains());
        // Control 9 switches automatic white balance and is set to 0 before control 10 is sent, so
        // the reset leaves manual mode on.
        QCOMPARE(rig.transcript(), (QStringList{"c 9 set", "c 10 set"}));
        QCOMPARE(rig.control(9), QByteArray(1, 0));
        // Three different values, so a mix-up between the channels would show when they are read
        // back.
        QVERIFY(device.setRedGain(90));
        QVERIFY(device.setGreenGain(70));
        QVERIFY(device.setBlueGain(110));
        QCOMPARE((QList<int>{device.redGain(), device.greenGain(), device.blueGain()}),
                 (QList<int>{90, 70, 110}));
        QVERIFY(device.greenGainRange(lo, hi, def));
        QCOMPARE(def, 64);
        // Mode 2 reaches control 9 as 1: for these models the control is just on or off.
        QVERIFY(device.setAutoWb(2));
        QCOMPARE(rig.control(9), QByteArray(1, 1));
        // The colour temperature stays a standard property.
        QVERIFY(device.hasWbTemp());
        device.closeDevice();
        QCOMPARE(device.exposure(), 0);
    }

    // The same kind 3 as the profiled camera, but made without a path. The window, the flips and
    // the gain reset, which work with a sensor profile, must be refused here.
    void withoutSensorProfile()
    {
        Rig rig(3);
        QVERIFY(!rig.device->hasSensorProfile());
        QVERIFY(rig.device->aeRect().isNull());
        QVERIFY(!rig.device->setAeRect(QRect(0, 0, 4, 4)));
        QVERIFY(!rig.device->probeFlip(0));
        QVERIFY(!rig.device->resetWbGains());
        QVERIFY(rig.transcript().filter("xu").isEmpty());
    }

    void failedStartFailsTheOpen()
    {
        SimulatedDeviceProfile profile;
        profile.info.node = "sim0";
        profile.formats = {{FormatRgb24, 16, 8}};
        SimulatedCapturePort port;
        port.addDevice(profile);
        ZtSCMOS device(port.openDevice("sim0"), 3);
        // Just the next start request fails, so the second openDevice() also proves that a failed
        // open leaves the object fit for another try.
        port.failNext("start");
        QVERIFY(!device.openDevice());
        QVERIFY(device.openDevice());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included after it, as the next line does.
QTEST_GUILESS_MAIN(TestZtSCMOS)
#include "tst_ztscmos.moc"
