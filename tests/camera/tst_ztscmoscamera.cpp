// The video-capture enumerator: the maker's devices listed from a simulated port and from a
// V4L2 sysfs tree (other makers' devices and non-capture nodes left out), the fixed model
// names, the kind, sensor profile and short resolution list decided from the path, and
// device objects made from a path, including paths that are malformed or gone, and a
// profiled model reaching its extension units through the V4L2 port by GUID.
#include "appidentity.h"
#include "fakev4l2device.h"
#include "simulatedcaptureport.h"
#include "v4l2captureport.h"
#include "ztscmoscameraport.h"
#include "ztscmosdevicetable.h"
#include "ztscmosxuport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace capture;

namespace {

// The vendor identifier the enumerator accepts. The sysfs trees below write it as the text 3e5d,
// so the two have to change together.
constexpr uint16_t maker = 0x3e5d;

// The four formats hold three sizes, because 32x16 is offered both as RGB24 and as MJPEG. The
// resolution lists expected further down depend on this.
SimulatedDeviceProfile simDevice(const QString& node, uint16_t vendor, uint16_t product,
                                 const QString& name = "Cam")
{
    SimulatedDeviceProfile s;
    s.info.node = node;
    s.info.name = name;
    s.info.vendorId = vendor;
    s.info.productId = product;
    s.formats = {{FormatRgb24, 16, 8}, {FormatRgb24, 32, 16}, {FormatMjpeg, 32, 16}, {FormatRgb24, 64, 32}};
    s.frameIntervalMs = 5;
    return s;
}

// Builds the path form the enumerator hands out, for example sim0#vid_3e5d&pid_2001. Nothing
// checks that the node exists, which lets the refusal tests make paths to devices that aren't
// there.
QString pathOf(const QString& node, uint16_t product)
{
    return node + "#" + ZtSCMOSDeviceTable::usbIdString(maker, product);
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // In a helper QVERIFY returns from the helper alone. The test is marked as failed, but its
    // caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A USB video-class descriptor set naming two extension units by GUID.
QByteArray unitDescriptors(const QVector<QPair<int, QByteArray>>& units)
{
    // The first byte of a descriptor is its length, here 4. A reader has to step over this one by
    // that length to reach the units.
    QByteArray d = QByteArray::fromHex("0401ff00"); // a short vendor descriptor first
    for (const auto& u : units) {
        QByteArray unit;
        // The length has to equal the bytes put together here: 4 for the header, 16 for the GUID
        // and 4 at the end. A wrong number would make a reader lose its place in the descriptors
        // that follow.
        unit += char(24);
        unit += char(0x24); // class-specific interface
        unit += char(0x06); // extension unit
        unit += char(u.first);
        unit += u.second;
        // Fills the rest of the shortest extension unit the USB video class allows: no controls,
        // no input pins, a control-size byte of zero and no name string.
        unit += QByteArray::fromHex("00000000");
        d += unit;
    }
    return d;
}

// The sysfs entries of one of the maker's cameras as node video0, and a device object made
// from it through the V4L2 port over the fake kernel.
std::unique_ptr<ZtSCMOS> makerDeviceOnV4l2(const QTemporaryDir& sysfs, FakeV4l2Device& fake,
                                            const QByteArray& product, const QByteArray& descriptors = {})
{
    // The caller's fake is shared with the port, which is why tests can look into it after using
    // the device. It has to outlive the returned object, so tests declare it first.
    fake.nodes["/dev/video0"] = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    const QString dir = sysfs.path() + "/devices/usb1/1-1";
    // Sysfs attributes end with a newline, so the files do too, and the port has to cope with it
    // when it reads the numbers.
    writeFile(dir + "/idVendor", "3e5d\n");
    writeFile(dir + "/idProduct", product + "\n");
    // A model without extension units needs no descriptor file, so the plain case leaves it out.
    if (!descriptors.isEmpty())
        writeFile(dir + "/descriptors", descriptors);
    QDir().mkpath(dir + "/1-1:1.0");
    QDir().mkpath(sysfs.path() + "/class/video4linux/video0");
    // As in a real sysfs, the video node links to the USB interface directory, while the
    // identifiers lie one level up in the device's directory. QFile::link takes the target first
    // and the link second, and the link's own directory has to exist already.
    QFile::link(dir + "/1-1:1.0", sysfs.path() + "/class/video4linux/video0/device");
    // The enumerator ends with this function while the device it made lives on in the test.
    ZTSCMOSCAMERAPORT enumerator(std::make_shared<V4l2CapturePort>(MjpegDecoderEntries{}, fake, sysfs.path()));
    const QVector<UvcDevice> list = enumerator.enumerateDevices();
    // Null unless exactly one camera is found, so a faulty tree shows up in the caller's check of
    // the pointer.
    return list.size() == 1 ? enumerator.createDevice(list[0].path) : nullptr;
}

} // namespace

// A slot whose name ends in _data is no test of its own: it fills a table, and Qt Test runs the
// slot without that ending once for each row.
class TestZtSCMOSCamera : public QObject
{
    Q_OBJECT

private slots:
    void listsTheMakersDevicesFromTheSimulatedPort()
    {
        auto port = std::make_shared<SimulatedCapturePort>();
        port->addDevice(simDevice("sim0", maker, 0x2001, "Plain"));
        port->addDevice(simDevice("sim1", 0x1a2b, 0x2001, "Other maker"));
        port->addDevice(simDevice("sim2", maker, 0x4001, "Register camera"));
        port->addDevice(simDevice("sim3", maker, 0x7fff, "Unknown product"));
        port->addDevice(simDevice("sim4", maker, 0x5002, "Command camera"));
        // Product 6003 is a listed model with no fixed name, so the empty name alone can be what
        // excludes it.
        port->addDevice(simDevice("sim5", maker, 0x6003, "")); // no name: not offered
        port->addDevice(simDevice("sim6", maker, 0x3701, "Profiled"));
        ZTSCMOSCAMERAPORT enumerator(port);
        const QVector<UvcDevice> list = enumerator.enumerateDevices();
        // Of seven devices three drop out: another vendor, a product not in the table, and the one
        // with no name. The rest keep the order in which the port has them.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].path, QString("sim0#vid_3e5d&pid_2001"));
        QCOMPARE(list[0].name, QString("Plain"));
        QCOMPARE(list[1].path, QString("sim2#vid_3e5d&pid_4001"));
        // A model with a fixed name shows it in place of the one the device reports, here Register
        // camera. A model without one, like the first and last entries, keeps the reported name.
        QCOMPARE(list[1].name, QString::fromUtf8(uvcModelName1()));
        QCOMPARE(list[2].name, QString::fromUtf8(uvcModelName3()));
        QCOMPARE(list[3].name, QString("Profiled"));

        // The list isn't kept between calls: the next enumeration asks the port again and one
        // entry is gone.
        port->removeDevice("sim0");
        QCOMPARE(enumerator.enumerateDevices().size(), 3);
    }

    void listsTheMakersCaptureNodesFromSysfs()
    {
        QTemporaryDir sysfs;
        FakeV4l2Device fake;
        fake.formats = {{V4L2_PIX_FMT_YUYV, {{8, 4}}}};
        const uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        fake.nodes["/dev/video0"] = capture;
        fake.nodes["/dev/video1"] = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING; // same camera's metadata
        fake.nodes["/dev/video2"] = capture;
        // Writes one USB device and links any number of video nodes to its single interface, since
        // a camera can have a metadata node beside its capture node.
        auto usb = [&](const QString& dev, const QByteArray& vid, const QByteArray& pid, QStringList nodes) {
            const QString dir = sysfs.path() + "/devices/usb1/" + dev;
            writeFile(dir + "/idVendor", vid + "\n");
            writeFile(dir + "/idProduct", pid + "\n");
            QDir().mkpath(dir + "/" + dev + ":1.0");
            for (const QString& n : nodes) {
                QDir().mkpath(sysfs.path() + "/class/video4linux/" + n);
                QFile::link(dir + "/" + dev + ":1.0", sysfs.path() + "/class/video4linux/" + n + "/device");
            }
        };
        usb("1-1", "3e5d", "3201", {"video0", "video1"});
        // Same product number as the first camera, so the vendor identifier alone has to tell them
        // apart.
        usb("1-2", "046d", "3201", {"video2"});
        ZTSCMOSCAMERAPORT enumerator(
            std::make_shared<V4l2CapturePort>(MjpegDecoderEntries{}, fake, sysfs.path()));
        const QVector<UvcDevice> list = enumerator.enumerateDevices();
        QCOMPARE(list.size(), 1);
        // The node part is now the full device file name, where the simulated port has a short
        // name like sim0.
        QCOMPARE(list[0].path, QString("/dev/video0#vid_3e5d&pid_3201"));
        QCOMPARE(list[0].name, QString("Fake Camera"));

        std::unique_ptr<ZtSCMOS> device = enumerator.createDevice(list[0].path);
        QVERIFY(device);
        // Model 3201 belongs to a sensor profile, and profiled models are kind 3.
        QCOMPARE(device->kind(), 3);
        // The path is well formed and names a listed model, so the identifiers in it can't be
        // taken on trust: they have to be compared with those of the device behind the node.
        QVERIFY(!enumerator.createDevice("/dev/video2#vid_3e5d&pid_3201")); // another maker's node
        QVERIFY(!enumerator.createDevice("/dev/video1#vid_3e5d&pid_3201")); // not a capture node
    }

    void sensorProfileReachesTheDevicesUnitsByGuid()
    {
        QTemporaryDir sysfs;
        FakeV4l2Device fake;
        fake.formats = {{V4L2_PIX_FMT_YUYV, {{16, 8}, {32, 16}}}};
        // A model of sensor profile 7. The register unit comes first in the descriptors:
        // units are found by GUID.
        std::unique_ptr<ZtSCMOS> device =
            makerDeviceOnV4l2(sysfs, fake, "3701",
                              unitDescriptors({{6, ZTSCMOSXUPORT::registerUnitGuid()},
                                               {4, ZTSCMOSXUPORT::controlUnitGuid()}}));
        // The helper may return null, so the pointer is tested before it is used.
        QVERIFY(device && device->hasSensorProfile());
        QVERIFY(device->openDevice());
        QVERIFY(device->setExposure(10000));
        // The key is the unit number followed by the selector. Unit 4 is the one the descriptors
        // pair with the control GUID, although it comes second there, so a choice by position
        // would have written to unit 6.
        QVERIFY(fake.xuRegisters[std::make_pair(4, 13)] == (std::vector<uint8_t>{0x22, 0x03, 0xf3, 0x00}));
        // Forgets the calls made by opening and by the exposure, so the count below belongs to the
        // gain alone.
        fake.xuCalls.clear();
        QVERIFY(device->setGain(250));
        // A sensor register write takes two calls to the register unit: the address goes to
        // selector 4 and the value to selector 5. Both are two bytes, low byte first, so 0x350B is
        // sent as 0b 35 and the gain of 250 as 40, 0.
        QCOMPARE(fake.xuCalls.size(), size_t(2));
        QCOMPARE(fake.xuCalls[0].unit, 6);
        QCOMPARE(fake.xuCalls[0].selector, 4);
        QVERIFY(fake.xuRegisters[std::make_pair(6, 4)] ==
                (std::vector<uint8_t>{0x0b, 0x35})); // address 0x350B
        QVERIFY(fake.xuRegisters[std::make_pair(6, 5)] == (std::vector<uint8_t>{40, 0}));
        device->closeDevice();
    }

    void deviceLeftInAnUndeliverableFormatStreamsOneItOffers()
    {
        QTemporaryDir sysfs;
        FakeV4l2Device fake;
        // Its current format (the first) is one the port cannot turn into frames.
        fake.formats = {{V4L2_PIX_FMT_H264, {{32, 16}}}, {V4L2_PIX_FMT_YUYV, {{16, 8}, {32, 16}}}};
        std::unique_ptr<ZtSCMOS> device = makerDeviceOnV4l2(sysfs, fake, "2001");
        QVERIFY(device);
        // Before opening, the object reports the size the device was left in, even though that
        // format can't be streamed.
        QCOMPARE(device->frameSize(), QSize(32, 16));
        QVERIFY(device->openDevice());
        QVERIFY(device->device()->isStreaming());
        // The offer of the size it had.
        QCOMPARE(device->device()->currentFormat(), (CaptureFormat{FormatYuyv, 32, 16}));
        device->closeDevice();
    }

    void decidesFromThePath_data()
    {
        // The column types have to match those in the QFETCH lines of the test below, or the fetch
        // fails at run time.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("profile");
        QTest::addColumn<bool>("shortList");
        QTest::addColumn<QString>("model");

        const QString m1 = QString::fromUtf8(uvcModelName1());
        const QString m2 = QString::fromUtf8(uvcModelName2());
        const QString m3 = QString::fromUtf8(uvcModelName3());
        QTest::newRow("plain") << pathOf("n", 0x2001) << true << 3 << 0 << false << QString();
        // With the rows for 0x600e and 0x600f this pins the ends of number ranges, where a slip of
        // one in the table would show.
        QTest::newRow("last plain") << pathOf("n", 0x205a) << true << 3 << 0 << false << QString();
        QTest::newRow("kind 4") << pathOf("n", 0x4001) << true << 4 << 0 << false << m1;
        // The two kind-5 models share their protocol but not their name, so the name can't be
        // derived from the kind.
        QTest::newRow("kind 5 first") << pathOf("n", 0x5001) << true << 5 << 0 << false << m2;
        QTest::newRow("kind 5 second") << pathOf("n", 0x5002) << true << 5 << 0 << false << m3;
        QTest::newRow("kind 6 first") << pathOf("n", 0x6001) << true << 6 << 0 << false << QString();
        QTest::newRow("kind 6 last") << pathOf("n", 0x600e) << true << 6 << 0 << false << QString();
        // An unknown model still gets kind 3, since that is the answer when nothing matches. A
        // kind of 3 therefore doesn't prove that a device is supported, and isListed() has to be
        // asked as well.
        QTest::newRow("past kind 6") << pathOf("n", 0x600f) << false << 3 << 0 << false << QString();
        QTest::newRow("profile 1") << pathOf("n", 0x3101) << true << 3 << 1 << false << QString();
        // A sensor profile and the short resolution list are separate properties: this model has
        // both, while the rows for profiles 1, 6 and 9 have just the profile.
        QTest::newRow("profile 2 short") << pathOf("n", 0x3202) << true << 3 << 2 << true << QString();
        QTest::newRow("profile 6") << pathOf("n", 0x3602) << true << 3 << 6 << false << QString();
        QTest::newRow("profile 9") << pathOf("n", 0x3901) << true << 3 << 9 << false << QString();
        // The match is case-sensitive, so identifiers in capitals are not recognised.
        QTest::newRow("upper case") << "n#VID_3E5D&PID_4001" << false << 3 << 0 << false << QString();
        QTest::newRow("other vendor") << "n#vid_1a2b&pid_4001" << false << 3 << 0 << false << QString();
        // The table looks for the identifiers anywhere in the path. createDevice() is stricter and
        // refuses text after them, so a path can be listed here and still give no device.
        QTest::newRow("inside a longer path")
            << "usb-1#vid_3e5d&pid_6005#x" << true << 6 << 0 << false << QString();
    }

    void decidesFromThePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, listed);
        QFETCH(int, kind);
        QFETCH(int, profile);
        QFETCH(bool, shortList);
        QFETCH(QString, model);
        // The five answers are checked separately because each is its own lookup on the path, with
        // its own result when nothing matches.
        QCOMPARE(ZtSCMOSDeviceTable::isListed(path), listed);
        QCOMPARE(ZtSCMOSDeviceTable::kind(path), kind);
        QCOMPARE(ZtSCMOSDeviceTable::sensorProfile(path), profile);
        QCOMPARE(ZtSCMOSDeviceTable::hasShortResolutionList(path), shortList);
        QCOMPARE(ZtSCMOSDeviceTable::modelName(path), model);
    }

    void everyRecognisedModelIsListed()
    {
        const QStringList listed = ZtSCMOSDeviceTable::listedDevices();
        // Adding a model means raising this count, and the one for its profile or for kind 6 below
        // if it belongs there.
        QCOMPARE(listed.size(), 121);
        // A set drops repeated strings, so equal sizes prove that no model is listed twice.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
        // Collects the models that some special rule applies to. One may come in twice, by its
        // profile and by its short list, which does no harm because each is just looked up.
        QStringList recognised = ZtSCMOSDeviceTable::shortResolutionListStrings();
        int profiled = 0;
        for (int k : {4, 5, 6})
            recognised += ZtSCMOSDeviceTable::kindStrings(k);
        for (int p = 1; p <= 9; ++p) {
            profiled += ZtSCMOSDeviceTable::sensorProfileStrings(p).size();
            recognised += ZtSCMOSDeviceTable::sensorProfileStrings(p);
        }
        QCOMPARE(profiled, 14);
        QCOMPARE(ZtSCMOSDeviceTable::kindStrings(6).size(), 14);
        // A model with a rule but no entry in the list would never be offered by the enumerator,
        // so its rule would have no effect. The message names the string that is absent.
        for (const QString& s : recognised)
            QVERIFY2(listed.contains(s), qPrintable(s));
    }

    void createsDevicesFromPaths()
    {
        auto port = std::make_shared<SimulatedCapturePort>();
        port->addDevice(simDevice("sim0", maker, 0x6002));
        port->addDevice(simDevice("sim1", maker, 0x3201));
        ZTSCMOSCAMERAPORT enumerator(port);

        std::unique_ptr<ZtSCMOS> kind6 = enumerator.createDevice(pathOf("sim0", 0x6002));
        QVERIFY(kind6);
        QCOMPARE(kind6->kind(), 6);
        QCOMPARE(kind6->path(), pathOf("sim0", 0x6002));
        QVERIFY(kind6->openDevice());
        // 32x16 appears once although two formats offer it.
        QCOMPARE(kind6->resolutionList(), (QList<QSize>{{16, 8}, {32, 16}, {64, 32}}));
        kind6->closeDevice();

        // The model whose largest size is not usable lists one size fewer.
        std::unique_ptr<ZtSCMOS> shortList = enumerator.createDevice(pathOf("sim1", 0x3201));
        QVERIFY(shortList && shortList->openDevice());
        // The device offers the same formats as the one above, so the absent 64x32 comes from the
        // rule for this model.
        QCOMPARE(shortList->resolutionList(), (QList<QSize>{{16, 8}, {32, 16}}));
        shortList->closeDevice();
    }

    void refusesPathsThatAreMalformedOrGone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("no identifiers") << QString("sim0");
        // The rows up to here lack a part of the path, the next two have a product number of the
        // wrong length or extra text, and the last three are well formed but lead to no matching
        // device.
        QTest::newRow("no node") << QString("#vid_3e5d&pid_2001");
        QTest::newRow("short product") << QString("sim0#vid_3e5d&pid_201");
        QTest::newRow("trailing text") << QString("sim0#vid_3e5d&pid_2001x");
        QTest::newRow("unknown node") << pathOf("sim9", 0x2001);
        // The node is present but holds product 2001, so the path must not open whatever now sits
        // there.
        QTest::newRow("node holds another device") << pathOf("sim0", 0x2002);
        QTest::newRow("unplugged") << pathOf("gone", 0x2003);
    }

    void refusesPathsThatAreMalformedOrGone()
    {
        QFETCH(QString, path);
        auto port = std::make_shared<SimulatedCapturePort>();
        port->addDevice(simDevice("sim0", maker, 0x2001));
        port->addDevice(simDevice("gone", maker, 0x2003));
        // Added and then removed, so the port has known this device, unlike sim9, which it never
        // had.
        port->removeDevice("gone");
        ZTSCMOSCAMERAPORT enumerator(port);
        QVERIFY(!enumerator.createDevice(path));
        QVERIFY(enumerator.createDevice(pathOf("sim0", 0x2001))); // the rig itself works
    }

    void aDeviceThatFailsToOpenGivesNoObject()
    {
        auto port = std::make_shared<SimulatedCapturePort>();
        port->addDevice(simDevice("sim0", maker, 0x2001));
        ZTSCMOSCAMERAPORT enumerator(port);
        // The path is correct and the device present, so the failed open request alone accounts
        // for the null result.
        port->failNext("open");
        QVERIFY(!enumerator.createDevice(pathOf("sim0", 0x2001)));
    }
};

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestZtSCMOSCamera)
#include "tst_ztscmoscamera.moc"
