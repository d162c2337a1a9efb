// The sensor profiles on a simulated sensor: exposure, gain and flips of every profile as
// the registers and timing bytes they write and the values they read back, a failed access
// repeated once, accesses of the wrong length, and register values that a conversion
// cannot take (a zero divisor, a result outside its field) failing without an answer.
#include "sensorprofile.h"
#include "xurig.h"

#include <QtTest>

using RegisterList = QList<QPair<int, int>>;

namespace {

// Gives the length in bytes of control 13, the timing selector, that each profile expects. Index 0
// only pads the table so that profiles 1 to 9 index it directly; no range check is made, so a
// number outside 0 to 9 would read past the array.
int timingBytes(int profile)
{
    static const int bytes[10] = {0, 6, 6, 6, 6, 3, 5, 4, 4, 3};
    return bytes[profile];
}

// A simulated device with one sensor profile attached to it. The base builds the device first and
// the constructor then attaches the profile to it; on the way out xu, a member of the derived
// struct, is destroyed before the base's device, so the profile does not outlive what it was
// attached to.
struct ProfileRig : XuRig {
    std::unique_ptr<SensorProfile> xu;

    // Without a second argument the device gets a timing selector of the length this profile
    // needs; a test that wants a misfit, or prepared registers, passes its own device profile.
    explicit ProfileRig(int number, SimulatedDeviceProfile p = {}) : XuRig(prepared(number, p))
    {
        xu = SensorProfile::create(number);
        xu->attach(device.get());
    }

    // Static because it runs to make the base's argument, before the rig exists. An empty node
    // name marks the default argument; a profile with a node is taken as it stands, including its
    // timing length.
    static SimulatedDeviceProfile prepared(int number, const SimulatedDeviceProfile& p)
    {
        return p.info.node.isEmpty() ? XuRig::profile(timingBytes(number)) : p;
    }

    // Writes the registers straight into the simulated sensor in list order, so a register listed
    // twice keeps its last value.
    void setRegs(const RegisterList& regs)
    {
        for (const auto& r : regs)
            setReg(r.first, r.second);
    }
};

} // namespace

// Lets a RegisterList travel through the QTest data columns, which hold their values as meta
// types.
Q_DECLARE_METATYPE(RegisterList)

class TestSensorProfile : public QObject
{
    Q_OBJECT

private slots:
    // Creation yields a null pointer just outside both ends of the range, at 0 and at 10.
    void createsTheNineProfiles()
    {
        for (int n = 1; n <= 9; ++n)
            QVERIFY(SensorProfile::create(n));
        QVERIFY(!SensorProfile::create(0));
        QVERIFY(!SensorProfile::create(10));
    }

    // The three numbers of a row stand in the order in which paramRange fills its outputs.
    // Profiles 1 and 3 end at one second of exposure, the others at two; the upper gain differs
    // between groups of profiles.
    void ranges_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QList<int>>("exposure");
        QTest::addColumn<QList<int>>("gain");
        const QList<int> longExposure{100, 2000000, 10000};
        QTest::newRow("1") << 1 << QList<int>{100, 1000000, 10000} << QList<int>{100, 500, 100};
        QTest::newRow("3") << 3 << QList<int>{100, 1000000, 10000} << QList<int>{100, 500, 100};
        QTest::newRow("4") << 4 << longExposure << QList<int>{100, 3000, 100};
        QTest::newRow("5") << 5 << longExposure << QList<int>{100, 1500, 100};
        QTest::newRow("7") << 7 << longExposure << QList<int>{100, 1500, 100};
        QTest::newRow("9") << 9 << longExposure << QList<int>{100, 1500, 100};
        QTest::newRow("2") << 2 << longExposure << QList<int>{100, 5000, 100};
        QTest::newRow("6") << 6 << longExposure << QList<int>{100, 5000, 100};
        QTest::newRow("8") << 8 << longExposure << QList<int>{100, 5000, 100};
    }

    void ranges()
    {
        QFETCH(int, profile);
        QFETCH(QList<int>, exposure);
        QFETCH(QList<int>, gain);
        auto xu = SensorProfile::create(profile);
        int r[3];
        QCOMPARE(xu->paramRange(ZTSCMOSXU::Exposure, &r[0], &r[1], &r[2]), XuStatus::Ok);
        QCOMPARE((QList<int>{r[0], r[1], r[2]}), exposure);
        QCOMPARE(xu->paramRange(ZTSCMOSXU::Gain, &r[0], &r[1], &r[2]), XuStatus::Ok);
        QCOMPARE((QList<int>{r[0], r[1], r[2]}), gain);
        // A sensor profile answers for its exposure and gain limits but not for the auto-exposure
        // target of the model.
        QCOMPARE(xu->modelRange(ZTSCMOSXU::AeTarget, &r[0], &r[1], &r[2]), XuStatus::NotImplemented);
    }

    // Rows of timing bytes with the time read back from them. In profile 2 two little-endian
    // 24-bit numbers hold the start line and the frame end: e40c00 is 3300 and 941100 is 4500, so
    // 1200 lines make 10000 us, about 8.33 us a line. The time read back is cut to whole lines and
    // whole microseconds, which is why many rows return slightly less than was asked.
    void exposureThroughTheTimingSelector_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("microseconds");
        QTest::addColumn<QByteArray>("timing");
        QTest::addColumn<int>("readBack");
        QTest::newRow("2 short") << 2 << 10000 << QByteArray::fromHex("e40c00941100") << 10000;
        QTest::newRow("2 long frame") << 2 << 1000000 << QByteArray::fromHex("090000c9d401") << 1000000;
        // Zero time still exposes one line, from 4499 to 4500, and so reads back as 8 us.
        QTest::newRow("2 zero lines") << 2 << 0 << QByteArray::fromHex("931100941100") << 8;
        QTest::newRow("4") << 4 << 10000 << QByteArray::fromHex("b00200650400") << 9981;
        QTest::newRow("4 long frame") << 4 << 1000000 << QByteArray::fromHex("080000a8aa00") << 999956;
        // Profile 5 puts its most significant byte first and leaves the lowest four bits free:
        // 0x002a30 shifted right by four is 675 lines, about 14.8 us each. The next row's 0x000010
        // is the one line kept as the minimum.
        QTest::newRow("5") << 5 << 10000 << QByteArray::fromHex("002a30") << 10000;
        QTest::newRow("5 at least one line") << 5 << 0 << QByteArray::fromHex("000010") << 14;
        QTest::newRow("9 as 5") << 9 << 10000 << QByteArray::fromHex("002a30") << 10000;
        QTest::newRow("6") << 6 << 10000 << QByteArray::fromHex("730cc61100") << 9995;
        // Profile 7 sends the frame length and then the exposure, both 16 bits and little-endian.
        // The frame stays at least four lines longer than the exposure: 0x0987 is 2439 and 0x0983
        // is 2435. Short times keep a frame of 0x0322, or 802 lines.
        QTest::newRow("7 long") << 7 << 100000 << QByteArray::fromHex("87098309") << 99970;
        QTest::newRow("7 short") << 7 << 10000 << QByteArray::fromHex("2203f300") << 9976;
        QTest::newRow("7 zero lines") << 7 << 0 << QByteArray::fromHex("22030100") << 41;
        // A time far beyond the field is clamped instead of refused: the frame stops at 65535
        // lines and the exposure at 65531, four below it, which reads back as about 2.69 s.
        QTest::newRow("7 past 16 bits") << 7 << 2000000000 << QByteArray::fromHex("fffffbff") << 2690411;
        QTest::newRow("8") << 8 << 10000 << QByteArray::fromHex("1c0c6e02") << 9996;
    }

    // Checks both directions on one rig: the bytes written must match exactly, and the getter must
    // compute its answer from those same bytes. They are compared as hex so that a failure prints
    // readably.
    void exposureThroughTheTimingSelector()
    {
        QFETCH(int, profile);
        QFETCH(int, microseconds);
        QFETCH(QByteArray, timing);
        QFETCH(int, readBack);
        ProfileRig rig(profile);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::Exposure, microseconds), XuStatus::Ok);
        QCOMPARE(rig.control(13).toHex(), timing.toHex());
        int v = -1;
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::Exposure, &v), XuStatus::Ok);
        QCOMPARE(v, readBack);
    }

    // Profiles 1 and 3 count exposure in lines in 0x3012, and the duration of a line follows from
    // the length in 0x300C. With a length of 2000, 10000 us becomes 1913 whole lines of about 5.23
    // us, so 9998 us comes back.
    void exposureThroughLineRegisters()
    {
        for (int profile : {1, 3}) {
            ProfileRig rig(profile);
            rig.setReg(0x300C, 2000);
            QCOMPARE(rig.xu->setParam(ZTSCMOSXU::Exposure, 10000), XuStatus::Ok);
            QCOMPARE(rig.reg(0x3012), 1913);
            int v = -1;
            QCOMPARE(rig.xu->getParam(ZTSCMOSXU::Exposure, &v), XuStatus::Ok);
            QCOMPARE(v, 9998);
        }
    }

    // Each row makes the line count impossible. Length 0 would divide by zero. Scaled from 1913
    // lines at length 2000, length 1 would need some 3.8 million lines for 10000 us, and length 2
    // some 191 million for a second, both far past 16 bits.
    void lineLengthThatCannotConvertFailsTheWrite_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("microseconds");
        QTest::newRow("zero line length") << 0 << 10000;
        QTest::newRow("line length 1") << 1 << 10000;
        QTest::newRow("more lines than 16 bits") << 2 << 1000000;
        QTest::newRow("negative time") << 2000 << -5;
    }

    void lineLengthThatCannotConvertFailsTheWrite()
    {
        QFETCH(int, lineLength);
        QFETCH(int, microseconds);
        ProfileRig rig(1);
        rig.setReg(0x300C, lineLength);
        // A marker value: if it is still there afterwards, the failed conversion did not reach the
        // exposure register.
        rig.setReg(0x3012, 77);
        QVERIFY(rig.xu->setParam(ZTSCMOSXU::Exposure, microseconds) != XuStatus::Ok);
        QCOMPARE(rig.reg(0x3012), 77);
        // Reading the line length also starts with an "r 4 set", so only the absence of "r 5 set",
        // the step that carries a value to write, shows that nothing was written.
        QVERIFY(!rig.transcript().contains("r 5 set"));
    }

    // Gains are in hundredths, 100 being unity. Profiles 2 and 4 fit steps of 0.3 dB: register 66
    // is 19.8 dB, a factor of 9.772, read back as 977. Profile 7 counts sixteenths, so 40 is 2.5
    // times. The profile 6 rows fit 8 / (8 - n) and the profile 8 row 4 / (4 - n): n = 4 gives 2
    // in the first and n = 3 gives 4 in the second.
    void gain_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("gain");
        QTest::addColumn<RegisterList>("registers");
        QTest::addColumn<int>("readBack");
        QTest::newRow("1") << 1 << 250 << RegisterList{{0x305E, 0x2018}} << 250;
        QTest::newRow("3") << 3 << 100 << RegisterList{{0x305E, 0x2000}} << 100;
        QTest::newRow("2") << 2 << 200 << RegisterList{{0x30E8, 20}, {0x30E9, 0}} << 199;
        QTest::newRow("2 high byte") << 2 << 5000 << RegisterList{{0x30E8, 0x71}, {0x30E9, 0}} << 4954;
        QTest::newRow("4") << 4 << 1000 << RegisterList{{0x3014, 66}} << 977;
        // Profiles 5 and 9 split the gain into a coarse band in 0x3E08 (3, 7, 15 or 31 in these
        // tests) and a fine value in 0x3E09, so both registers must belong together for the gain
        // to read back.
        QTest::newRow("5 first band") << 5 << 150 << RegisterList{{0x3E08, 3}, {0x3E09, 48}} << 149;
        QTest::newRow("5 third band") << 5 << 500 << RegisterList{{0x3E08, 15}, {0x3E09, 39}} << 491;
        QTest::newRow("9 top band") << 9 << 1500 << RegisterList{{0x3E08, 31}, {0x3E09, 60}} << 1500;
        QTest::newRow("6") << 6 << 200 << RegisterList{{0x300A, 0}, {0x300B, 4}} << 200;
        QTest::newRow("7 quarter") << 7 << 250 << RegisterList{{0x350B, 40}} << 250;
        QTest::newRow("7 eighth") << 7 << 125 << RegisterList{{0x350B, 20}} << 125;
        QTest::newRow("8") << 8 << 400 << RegisterList{{0x205, 0}, {0x204, 3}} << 400;
    }

    void gain()
    {
        QFETCH(int, profile);
        QFETCH(int, gain);
        QFETCH(RegisterList, registers);
        QFETCH(int, readBack);
        ProfileRig rig(profile);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::Gain, gain), XuStatus::Ok);
        for (const auto& r : registers)
            QCOMPARE(rig.reg(r.first), r.second);
        int v = -1;
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::Gain, &v), XuStatus::Ok);
        QCOMPARE(v, readBack);
    }

    // A gain of 300 falls in band 7 and takes two register writes, each an "r 4 set" followed by
    // an "r 5 set".
    void coarseGainIsWrittenFirst()
    {
        ProfileRig rig(5);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::Gain, 300), XuStatus::Ok);
        QCOMPARE(rig.transcript(), (QStringList{"r 4 set", "r 5 set", "r 4 set", "r 5 set"}));
        QCOMPARE(rig.reg(0x3E08), 7);
    }

    // Register contents for which the gain formula has no usable result: n = 8 in profile 6 and n
    // = 4 in profile 8 make the divisor zero, larger values make it negative, band 1 is not a band
    // of profile 5, and 0xFFFF steps of 0.3 dB give a factor no int can hold.
    void registersThatCannotConvertGiveNoGain_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<RegisterList>("registers");
        QTest::newRow("6 divisor zero") << 6 << RegisterList{{0x300A, 0}, {0x300B, 8}};
        QTest::newRow("6 negative") << 6 << RegisterList{{0x300A, 0xFF}, {0x300B, 9}};
        QTest::newRow("8 divisor zero") << 8 << RegisterList{{0x205, 0}, {0x204, 4}};
        QTest::newRow("8 negative") << 8 << RegisterList{{0x205, 1}, {0x204, 4}};
        QTest::newRow("5 unknown band") << 5 << RegisterList{{0x3E08, 1}, {0x3E09, 40}};
        QTest::newRow("2 beyond an int") << 2 << RegisterList{{0x30E8, 0xFF}, {0x30E9, 0xFF}};
    }

    void registersThatCannotConvertGiveNoGain()
    {
        QFETCH(int, profile);
        QFETCH(RegisterList, registers);
        ProfileRig rig(profile);
        rig.setRegs(registers);
        // An arbitrary value that must survive: on failure the getter leaves the caller's variable
        // alone.
        int v = 1234;
        QVERIFY(rig.xu->getParam(ZTSCMOSXU::Gain, &v) != XuStatus::Ok);
        QCOMPARE(v, 1234);
    }

    // Unlike the over-long exposure of profile 7, these gains are refused and not clamped to the
    // nearest one.
    void gainsOutsideTheRegisterFail_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("gain");
        for (int p : {2, 4, 6, 8}) {
            QTest::addRow("%d zero", p) << p << 0;
            QTest::addRow("%d below unity", p) << p << 50;
        }
        QTest::newRow("1 below unity") << 1 << 50;
        QTest::newRow("7 negative") << 7 << -100;
    }

    void gainsOutsideTheRegisterFail()
    {
        QFETCH(int, profile);
        QFETCH(int, gain);
        ProfileRig rig(profile);
        QVERIFY(rig.xu->setParam(ZTSCMOSXU::Gain, gain) != XuStatus::Ok);
        // The refusal comes before any access, so the sensor cannot be left with half of a gain.
        QVERIFY(rig.transcript().isEmpty());
    }

    void timingThatCannotConvertGivesNoExposure_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QByteArray>("timing");
        QTest::newRow("2 start after frame end") << 2 << QByteArray::fromHex("941100930000");
        QTest::newRow("4 start at frame end") << 4 << QByteArray::fromHex("650400650400");
        QTest::newRow("6 start after frame end") << 6 << QByteArray::fromHex("c611731100");
    }

    void timingThatCannotConvertGivesNoExposure()
    {
        QFETCH(int, profile);
        QFETCH(QByteArray, timing);
        ProfileRig rig(profile);
        rig.setControl(13, timing);
        int v = 555;
        QVERIFY(rig.xu->getParam(ZTSCMOSXU::Exposure, &v) != XuStatus::Ok);
        QCOMPARE(v, 555);
    }

    // The rows give the registers before the change and those checked after it. Most start with
    // stray bits set, to show which bits a flip keeps: normally the other flip's, while unrelated
    // bits are dropped.
    void flips_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("on");
        QTest::addColumn<RegisterList>("before");
        QTest::addColumn<RegisterList>("after");
        // The high byte of 0x301D holds both flips, vertical in bit 1 and horizontal in bit 0.
        // Switching vertical on turns 0x01 into 0x03, clears the low byte and copies the 3 into
        // 0x2106.
        QTest::newRow("1 vertical on") << 1 << true << true << RegisterList{{0x301D, 0x0155}}
                                       << RegisterList{{0x301D, 0x0300}, {0x2106, 3}};
        QTest::newRow("3 horizontal off") << 3 << false << false << RegisterList{{0x301D, 0x0355}}
                                          << RegisterList{{0x301D, 0x0200}, {0x2106, 2}};
        QTest::newRow("2 vertical on")
            << 2 << true << true << RegisterList{} << RegisterList{{0x304F, 1}, {0x3081, 254}, {0x3083, 254}};
        QTest::newRow("2 vertical off") << 2 << true << false << RegisterList{{0x304F, 1}}
                                        << RegisterList{{0x304F, 0}, {0x3081, 2}, {0x3083, 2}};
        // Only the vertical flip touches 0x3081, so the 9 put there beforehand must remain.
        QTest::newRow("2 horizontal on")
            << 2 << false << true << RegisterList{{0x3081, 9}} << RegisterList{{0x304E, 1}, {0x3081, 9}};
        QTest::newRow("4 horizontal on")
            << 4 << false << true << RegisterList{{0x3007, 0xF1}} << RegisterList{{0x3007, 0x3}};
        // Each flip is a pair of bits here, 0x60 for vertical and 0x06 for horizontal: 0x0106
        // keeps its 0x06, gains 0x60 and loses the 0x0100.
        QTest::newRow("5 vertical on")
            << 5 << true << true << RegisterList{{0x3221, 0x0106}} << RegisterList{{0x3221, 0x66}};
        QTest::newRow("9 horizontal off")
            << 9 << false << false << RegisterList{{0x3221, 0x66}} << RegisterList{{0x3221, 0x60}};
        QTest::newRow("6 vertical off")
            << 6 << true << false << RegisterList{{0x301A, 0x7}} << RegisterList{{0x301A, 0x2}};
        // Bit 2 is the vertical flip and bit 3 the horizontal one. 0xFB becomes 0x0F: bit 2 is
        // set, bit 3 stays, and the upper four bits go.
        QTest::newRow("7 vertical keeps horizontal")
            << 7 << true << true << RegisterList{{0x3820, 0xFB}} << RegisterList{{0x3820, 0x0F}};
        QTest::newRow("7 horizontal off keeps vertical")
            << 7 << false << false << RegisterList{{0x3820, 0xFF}} << RegisterList{{0x3820, 0x07}};
        // Profile 8 changes two registers together. In 0x101 bit 0 is horizontal and bit 1
        // vertical. In 0x2106 bit 1 follows the vertical flip, but bit 0 runs the other way:
        // horizontal on clears it and off sets it. The two rows that clear a bit there also lose
        // bit 2 (0x07 to 0x01 and to 0x02), while the two that set one keep it.
        QTest::newRow("8 vertical on") << 8 << true << true << RegisterList{{0x101, 0x0301}, {0x2106, 0x05}}
                                       << RegisterList{{0x101, 0x3}, {0x2106, 0x07}};
        QTest::newRow("8 vertical off") << 8 << true << false << RegisterList{{0x101, 0x3}, {0x2106, 0x07}}
                                        << RegisterList{{0x101, 0x1}, {0x2106, 0x01}};
        QTest::newRow("8 horizontal on") << 8 << false << true << RegisterList{{0x101, 0x0}, {0x2106, 0x07}}
                                         << RegisterList{{0x101, 0x1}, {0x2106, 0x02}};
        QTest::newRow("8 horizontal off") << 8 << false << false << RegisterList{{0x101, 0x3}, {0x2106, 0x04}}
                                          << RegisterList{{0x101, 0x2}, {0x2106, 0x05}};
    }

    void flips()
    {
        QFETCH(int, profile);
        QFETCH(bool, vertical);
        QFETCH(bool, on);
        QFETCH(RegisterList, before);
        QFETCH(RegisterList, after);
        ProfileRig rig(profile);
        rig.setRegs(before);
        QCOMPARE(rig.xu->setParam(vertical ? ZTSCMOSXU::FlipVertical : ZTSCMOSXU::FlipHorizontal, on),
                 XuStatus::Ok);
        for (const auto& r : after)
            QCOMPARE(rig.reg(r.first), r.second);
    }

    // Both flips of profile 7 share one register, so setting one must not make the other read as
    // on.
    void flipsReadBack()
    {
        ProfileRig rig(7);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::FlipVertical, 1), XuStatus::Ok);
        int v = -1, h = -1;
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::FlipVertical, &v), XuStatus::Ok);
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::FlipHorizontal, &h), XuStatus::Ok);
        QCOMPARE(v, 1);
        QCOMPARE(h, 0);
    }

    // The horizontal flip is reported as not implemented before any access, with the caller's
    // variable and the shared flip register unchanged.
    void profileSixHasNoHorizontalFlip()
    {
        ProfileRig rig(6);
        rig.setReg(0x301A, 0x3);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::FlipHorizontal, 0), XuStatus::NotImplemented);
        int v = 8;
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::FlipHorizontal, &v), XuStatus::NotImplemented);
        QCOMPARE(v, 8);
        QCOMPARE(rig.reg(0x301A), 0x3);
        QVERIFY(rig.transcript().isEmpty());
    }

    void mirrorAfterAFailedFlipWrite()
    {
        // Profile 1 mirrors the flips into 0x2106 even when the flip register refuses the
        // write; profile 3 does not.
        for (int profile : {1, 3}) {
            SimulatedDeviceProfile p = XuRig::profile();
            // The simulated sensor refuses writes to 0x301D, which keeps 0x0100. Profile 1 still
            // sends 0x2106 the flips it tried to set, 0x01 with 0x02 added, hence 3; profile 3
            // leaves the 0x77 in place.
            p.sensorReadOnly.insert(0x301D);
            p.sensorRegisters[0x301D] = 0x0100;
            p.sensorRegisters[0x2106] = 0x77;
            ProfileRig rig(profile, p);
            QVERIFY(rig.xu->setParam(ZTSCMOSXU::FlipVertical, 1) != XuStatus::Ok);
            QCOMPARE(rig.reg(0x301D), 0x0100);
            QCOMPARE(rig.reg(0x2106), profile == 1 ? 3 : 0x77);
        }
    }

    // The repeat covers the single access that failed, not the whole operation: the register
    // selection is sent twice and the value once.
    void aFailedAccessIsRepeatedOnce()
    {
        ProfileRig rig(7);
        rig.port.failNext("xu", 1);
        QCOMPARE(rig.xu->setParam(ZTSCMOSXU::Gain, 250), XuStatus::Ok);
        QCOMPARE(rig.reg(0x350B), 40);
        QCOMPARE(rig.transcript(), (QStringList{"r 4 set", "r 4 set", "r 5 set"}));

        rig.port.failNext("xu", 1);
        int v = 0;
        QCOMPARE(rig.xu->getParam(ZTSCMOSXU::Exposure, &v), XuStatus::Ok);
        // This list holds only the accesses of the exposure read, not those already compared
        // above.
        QCOMPARE(rig.transcript(), (QStringList{"c 13 get", "c 13 get"}));
    }

    void aSecondFailureEndsTheOperation()
    {
        ProfileRig rig(8);
        rig.setRegs({{0x101, 0x3}, {0x2106, 0x1}});
        // The first register read fails twice: nothing further is asked or written.
        rig.port.failNext("xu", 2);
        QVERIFY(rig.xu->setParam(ZTSCMOSXU::FlipHorizontal, 0) != XuStatus::Ok);
        QCOMPARE(rig.transcript(), (QStringList{"r 4 set", "r 4 set"}));
        QCOMPARE(rig.reg(0x101), 0x3);
        QCOMPARE(rig.reg(0x2106), 0x1);

        // The same limit holds for the timing selector: two attempts, then an error, and the
        // caller's value stays.
        rig.port.failNext("xu", 2);
        int v = 4321;
        QVERIFY(rig.xu->getParam(ZTSCMOSXU::Exposure, &v) != XuStatus::Ok);
        QCOMPARE(v, 4321);
        QCOMPARE(rig.transcript(), (QStringList{"c 13 get", "c 13 get"}));
    }

    void timingOfTheWrongLengthFails()
    {
        // A profile-2 sensor whose timing selector is five bytes long.
        ProfileRig rig(2, XuRig::profile(5));
        int v = 99;
        QVERIFY(rig.xu->getParam(ZTSCMOSXU::Exposure, &v) != XuStatus::Ok);
        QCOMPARE(v, 99);
        QVERIFY(rig.xu->setParam(ZTSCMOSXU::Exposure, 10000) != XuStatus::Ok);
        // The setter would send six bytes; the five-byte selector keeps its zeros, so no shortened
        // timing gets through.
        QCOMPARE(rig.control(13), QByteArray(5, 0));
    }

    // A vertical flip in profile 8 needs both 0x101 and 0x2106. Selector 3 of the register unit is
    // made two bytes long here, so the operation fails while it is still reading.
    void eightBitRegisterOfTheWrongLengthStopsAFlip()
    {
        SimulatedDeviceProfile p = XuRig::profile(4);
        p.extensionUnits[ZTSCMOSXUPORT::registerUnitGuid()][3] = QByteArray(2, 0);
        ProfileRig rig(8, p);
        rig.setReg(0x101, 0x3);
        QVERIFY(rig.xu->setParam(ZTSCMOSXU::FlipVertical, 0) != XuStatus::Ok);
        QCOMPARE(rig.reg(0x101), 0x3); // read both before writing either
    }
};

// The tests need only a QCoreApplication, so they also run without a display.
QTEST_GUILESS_MAIN(TestSensorProfile)
#include "tst_sensorprofile.moc"
