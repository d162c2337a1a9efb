// The extension units over the simulated port: the units found by GUID, the register
// accesses as request transcripts with their length checks, automatic exposure with its
// target and window (converted between frame and sensor pixels), and the white balance.
#include "xurig.h"

#include <QtTest>

namespace {

// Joins the le16 form of each value in order, which is how the tests below spell a whole control
// payload: four words for the exposure window, three for the white balance gains.
QByteArray words(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += xubytes::le16(v);
    return b;
}

} // namespace

class TestZtSCMOSXUPort : public QObject
{
    Q_OBJECT

private slots:
    void unitGuidsAreInDescriptorByteOrder()
    {
        // toHex prints the bytes in the order they are held. The first three fields of a GUID are
        // little-endian in a USB descriptor, so the bytes c385b80f stand for 0fb885c3 in the usual
        // text form; a GUID held in text order would fail here.
        QCOMPARE(ZTSCMOSXUPORT::controlUnitGuid().toHex(), QByteArray("c385b80fc268474590f78f47579d95fc"));
        QCOMPARE(ZTSCMOSXUPORT::registerUnitGuid().toHex(), QByteArray("820661637050ab49b8ccb3855e8d221d"));
    }

    void registerAccessesSendTheAddressThenTheData()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        rig.setReg(0x3012, 0xBEEF);
        rig.setReg(0x2106, 0x5A);
        int v = 0;
        QCOMPARE(xu.readReg16(0x3012, &v), XuStatus::Ok);
        QCOMPARE(v, 0xBEEF);
        QCOMPARE(xu.readReg8(0x2106, &v), XuStatus::Ok);
        QCOMPARE(v, 0x5A);
        QCOMPARE(xu.writeReg16(0x301D, 0x1234), XuStatus::Ok);
        // The value is wider than the register on purpose: the 8-bit write must cut 0x1FF down to
        // its low byte, 0xFF.
        QCOMPARE(xu.writeReg8(0x2106, 0x1FF), XuStatus::Ok);
        QCOMPARE(rig.reg(0x301D), 0x1234);
        QCOMPARE(rig.reg(0x2106), 0xFF);
        // Each access takes two transfers, first the address and then the data. The 16-bit
        // accesses use selectors 4 and 5, the 8-bit ones 2 and 3, so the four calls above give
        // eight entries in call order.
        QCOMPARE(rig.transcript(), (QStringList{"r 4 set", "r 5 get", "r 2 set", "r 3 get", "r 4 set",
                                                "r 5 set", "r 2 set", "r 3 set"}));
    }

    void accessesOfTheWrongLengthFail()
    {
        SimulatedDeviceProfile p = XuRig::profile();
        // A device whose 8-bit data selector is two bytes long and whose exposure window is
        // six bytes long.
        p.extensionUnits[ZTSCMOSXUPORT::registerUnitGuid()][3] = QByteArray(2, 0);
        // The window is normally four 16-bit words, eight bytes, so six bytes cannot hold it.
        p.extensionUnits[ZTSCMOSXUPORT::controlUnitGuid()][8] = QByteArray(6, 0);
        XuRig rig(p);
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        int v = 7;
        QVERIFY(xu.readReg8(0x10, &v) != XuStatus::Ok);
        QVERIFY(xu.writeReg8(0x10, 1) != XuStatus::Ok);
        // Both 8-bit accesses failed, and a failed read must leave the caller's value alone.
        QCOMPARE(v, 7);
        QCOMPARE(xu.readReg16(0x10, &v), XuStatus::Ok); // the 16-bit pair is sound
        xu.setGeometry(16, 8, 16, 8, QRect(QPoint(2, 2), QPoint(10, 6)));
        QVERIFY(xu.getParam(ZTSCMOSXU::AeLeft, &v) != XuStatus::Ok);
        // The window that setGeometry had to send was refused, so the simulated control still
        // holds its starting zeros.
        QCOMPARE(rig.control(8), QByteArray(6, 0));
    }

    void everyRequestFailsWhileDetached()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        int v = 5;
        QVERIFY(xu.readReg16(0x3012, &v) != XuStatus::Ok);
        QVERIFY(xu.setParam(ZTSCMOSXU::AutoExposure, 1) != XuStatus::Ok);
        xu.attach(rig.device.get());
        QCOMPARE(xu.setParam(ZTSCMOSXU::AutoExposure, 1), XuStatus::Ok);
        // Attaching null is how the port is detached again; requests must then fail as they did
        // before the first attach.
        xu.attach(nullptr);
        QVERIFY(xu.getParam(ZTSCMOSXU::AutoExposure, &v) != XuStatus::Ok);
        QCOMPARE(v, 5);
    }

    void automaticExposureAndItsTarget()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        QCOMPARE(xu.setParam(ZTSCMOSXU::AutoExposure, 5), XuStatus::Ok);
        // A switch value of 5 reaches the device as the single byte 1.
        QCOMPARE(rig.control(6), QByteArray(1, 1));
        QCOMPARE(xu.setParam(ZTSCMOSXU::AeTarget, 300), XuStatus::Ok);
        // 300 is 0x012C, low byte first. It lies above the reported maximum of 208 and is still
        // sent unchanged, so setParam does not clamp the target.
        QCOMPARE(rig.control(7), QByteArray::fromHex("2c01"));
        int v = -1;
        QCOMPARE(xu.getParam(ZTSCMOSXU::AeTarget, &v), XuStatus::Ok);
        QCOMPARE(v, 300);
        int lo = 0, hi = 0, def = 0;
        QCOMPARE(xu.paramRange(ZTSCMOSXU::AeTarget, &lo, &hi, &def), XuStatus::Ok);
        QCOMPARE((QList<int>{lo, hi, def}), (QList<int>{16, 208, 48}));
        // Without a sensor the exposure and gain have no range: the outputs stay.
        lo = hi = def = 9;
        QVERIFY(xu.paramRange(ZTSCMOSXU::Exposure, &lo, &hi, &def) != XuStatus::Ok);
        QCOMPARE((QList<int>{lo, hi, def}), (QList<int>{9, 9, 9}));
    }

    void exposureWindowIsSentInSensorPixels()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        xu.setGeometry(1920, 1080, 3840, 2160, QRect(QPoint(768, 432), QPoint(1152, 648)));
        // The sensor is twice the frame in both directions. The payload is left, top, width and
        // height: 768 * 2 = 1536, 432 * 2 = 864, (1152 - 768) * 2 = 768 and (648 - 432) * 2 = 432.
        QCOMPARE(rig.control(8), words({1536, 864, 768, 432}));
        // Reading back gives four edges in frame pixels, not the position and size the device
        // holds.
        const int expected[4] = {768, 432, 1152, 648};
        for (int p = ZTSCMOSXU::AeLeft; p <= ZTSCMOSXU::AeBottom; ++p) {
            int v = -1;
            QCOMPARE(xu.getParam(p, &v), XuStatus::Ok);
            QCOMPARE(v, expected[p - ZTSCMOSXU::AeLeft]);
        }

        // A coordinate outside the frame is ignored; for the bottom nothing is sent.
        rig.transcript();
        QVERIFY(xu.setParam(ZTSCMOSXU::AeLeft, 1921) != XuStatus::Ok);
        QVERIFY(xu.setParam(ZTSCMOSXU::AeBottom, -1) != XuStatus::Ok);
        // The bare transcript call above took the earlier requests, so anything left here would
        // come from the two refused settings.
        QVERIFY(rig.transcript().isEmpty());
        QCOMPARE(xu.setParam(ZTSCMOSXU::AeLeft, 0), XuStatus::Ok);
        // The frame height itself is accepted as a bottom edge, while 1921 was refused for a width
        // of 1920: the limit is inclusive.
        QCOMPARE(xu.setParam(ZTSCMOSXU::AeBottom, 1080), XuStatus::Ok);
        // The right and top edges stay where they were, so the size grows: (1152 - 0) * 2 = 2304
        // and (1080 - 432) * 2 = 1296.
        QCOMPARE(rig.control(8), words({0, 864, 2304, 1296}));
    }

    void exposureWindowNeedsTheGeometry()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        int v = 3;
        // Even 0 is refused here, because without a frame and sensor size no coordinate can be
        // converted.
        QVERIFY(xu.setParam(ZTSCMOSXU::AeBottom, 0) != XuStatus::Ok);
        QVERIFY(xu.getParam(ZTSCMOSXU::AeTop, &v) != XuStatus::Ok);
        QCOMPARE(v, 3);
        QVERIFY(rig.transcript().isEmpty());
    }

    void whiteBalanceModeAndGains()
    {
        XuRig rig;
        ZTSCMOSXUPORT xu;
        xu.attach(rig.device.get());
        QCOMPARE(xu.setParam(ZTSCMOSXU::WbMode, 3), XuStatus::Ok);
        int defaults[3];
        for (int p = ZTSCMOSXU::WbRed; p <= ZTSCMOSXU::WbBlue; ++p) {
            int lo, hi;
            QCOMPARE(xu.paramRange(p, &lo, &hi, &defaults[p - ZTSCMOSXU::WbRed]), XuStatus::Ok);
            QCOMPARE(hi, 255);
        }
        // After mode 3 the gain control must hold the same defaults that paramRange reports; the
        // next check pins their actual numbers.
        QCOMPARE(rig.control(10), words({defaults[0], defaults[1], defaults[2]}));
        QCOMPARE(rig.control(10), words({128, 64, 128}));

        QCOMPARE(xu.setParam(ZTSCMOSXU::WbGreen, 77), XuStatus::Ok);
        // The three gains share one control, so a change of green sends red and blue along with
        // their present values.
        QCOMPARE(rig.control(10), words({128, 77, 128}));
        int v = 0;
        QCOMPARE(xu.getParam(ZTSCMOSXU::WbBlue, &v), XuStatus::Ok);
        QCOMPARE(v, 128);

        QCOMPARE(xu.setParam(ZTSCMOSXU::WbMode, 1), XuStatus::Ok);
        QCOMPARE(rig.control(9), QByteArray(1, 1));
        QCOMPARE(xu.getParam(ZTSCMOSXU::WbMode, &v), XuStatus::Ok);
        QCOMPARE(v, 1);
        // A mode the unit does not define leaves the answer as it was.
        rig.setControl(9, QByteArray(1, 2));
        // 9 differs from both the earlier answer 1 and the device's 2, so an untouched output can
        // be recognised.
        v = 9;
        QCOMPARE(xu.getParam(ZTSCMOSXU::WbMode, &v), XuStatus::Ok);
        QCOMPARE(v, 9);
    }
};

QTEST_GUILESS_MAIN(TestZtSCMOSXUPort)
#include "tst_ztscmosxuport.moc"
