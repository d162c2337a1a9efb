// Loading the two camera libraries: names, order, missing libraries and entries, and the
// bounded readers of what the libraries hand back.
#include "sdkfunctiontable.h"
#include "testsupport.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <type_traits>

using namespace TestSupport;

namespace {

// Checks how the SDK function table is filled from the two libraries, what a call through an empty
// slot answers, and how the free wrappers bound the counts and strings a library returns. Two
// globals tie the tests together. One is the current table, which a test sets by loading or
// through setSdkTable and resets to null before its local table ends. The other is enumCount,
// which the three fakes return as their result, so a test chooses the count a library reports.
int enumCount = 0;
int fakeEnumUsb(SdkDeviceRecord*)
{
    return enumCount;
}
int fakeEnumNet(SdkNetDeviceRecord*, int)
{
    return enumCount;
}
int fakeResolutions(const SdkNetDeviceRecord*, int*)
{
    return enumCount;
}

// Looks for a path in the list of files mapped into this process, where a loaded shared library
// shows up. It also returns false when the list cannot be opened.
bool processMaps(const QString& needle)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromLocal8Bit(maps.readAll()).contains(needle);
}

// The enumeration and resolution-list slots cannot be called past the wrappers that
// clamp their counts; every other slot can.
static_assert(!std::is_invocable_v<const decltype(SdkFunctionTable::DllEnumCamera)&, SdkDeviceRecord*>);
static_assert(!std::is_invocable_v<const decltype(SdkFunctionTable::Net_Enum)&, SdkNetDeviceRecord*, int>);
static_assert(!std::is_invocable_v<const decltype(SdkFunctionTable::Net_get_Resolution)&,
                                   const SdkNetDeviceRecord*, int*>);
// The counterpart to the checks above: without it they would also hold if no slot at all could be
// called.
static_assert(std::is_invocable_v<const decltype(SdkFunctionTable::Net_Open)&, const SdkNetDeviceRecord*>);

} // namespace

// Qt Test runs a slot once per row built by the slot of the same name ending in _data. Renaming
// one means renaming the other, and QFETCH types must match the column types.
class TestSdkFunctionTable : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both sides of the boundary between the libraries: slot 21 is still a network
    // entry, slot 22 a camera entry. They also mix names that take the prefix with names exported
    // whole.
    void exportNames_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("network enum") << 1 << true << QByteArray("P_Enum");
        QTest::newRow("network record") << 18 << true << QByteArray("P_Record");
        QTest::newRow("decoder open") << 19 << true << QByteArray("MJPGDecoderOpen");
        QTest::newRow("decoder decode") << 20 << true << QByteArray("MJPGDecoderDecode");
        QTest::newRow("decoder close") << 21 << true << QByteArray("MJPGDecoderClose");
        QTest::newRow("camera open") << 22 << false << QByteArray("P_Open");
        QTest::newRow("enum camera") << 24 << false << QByteArray("DllEnumCamera");
        QTest::newRow("awb rectangle") << 81 << false << QByteArray("P_put_AWBAuxRect");
        QTest::newRow("focus motor") << 103 << false << QByteArray("P_get_FocusMotor");
        QTest::newRow("private flag") << 104 << false << QByteArray("DllputPrivateFlag");
    }
    void exportNames()
    {
        QFETCH(int, slot);
        const SdkEntryInfo& info = sdkEntryInfo(slot);
        QCOMPARE(info.slot, slot);
        QTEST(info.network, "network");
        // With prefix "P", slot 81 becomes "P_put_AWBAuxRect", while slot 24 stays "DllEnumCamera"
        // because its name carries no prefix.
        QTEST(sdkExportName(info, "P"), "name");
    }

    void longPrefixNeedsNoFixedBuffer()
    {
        // The result is 300 + 15 = 315 bytes long, so a name cut to a fixed length would not
        // compare equal.
        const QByteArray prefix(300, 'x');
        QCOMPARE(sdkExportName(sdkEntryInfo(81), prefix), prefix + "_put_AWBAuxRect");
    }

    void slotsAreInTableOrder()
    {
        // Slots count from 1. Looking an entry up by slot must give the entry that carries that
        // same number, and slots 1 to 21 belong to the network library.
        for (int slot = 1; slot <= SDK_ENTRY_COUNT; ++slot) {
            QCOMPARE(sdkEntryInfo(slot).slot, slot);
            QCOMPARE(sdkEntryInfo(slot).network, slot <= 21);
        }
    }

    void everyEntryResolvesFromTheStandIns()
    {
        SdkFunctionTable table;
        QVERIFY(loadSdkLibraries(&table, appDirectory()));
        // A successful load also installs the table as the current one.
        QCOMPARE(sdkTable, &table);
        QVERIFY(table.cameraLibrary && table.cameraLibrary->isLoaded());
        QVERIFY(table.networkLibrary && table.networkLibrary->isLoaded());
        for (int slot = 1; slot <= SDK_ENTRY_COUNT; ++slot)
            QVERIFY2(sdkEntryResolved(table, slot), sdkEntryInfo(slot).name);
        // The table is a local variable, so the global pointer must be dropped before it is
        // destroyed.
        setSdkTable(nullptr);
    }

    void failedLoads_data()
    {
        QTest::addColumn<QStringList>("libraries");
        // Tells whether loading gets as far as the network library, which happens only after the
        // camera library has been accepted.
        QTest::addColumn<bool>("networkTried");
        const QString app = appDirectory();
        const QString raverad = libraryFile(app, "raverad");
        const QString kestnam = libraryFile(app, "kestnam");
        QTest::newRow("no libraries") << QStringList() << false;
        QTest::newRow("camera library missing") << QStringList{kestnam} << false;
        QTest::newRow("network library missing") << QStringList{raverad} << true;
        QTest::newRow("camera library without prefix")
            << QStringList{libraryFile(sdkVariantDirectory("raverad_noprefix"), "raverad"), kestnam} << false;
        QTest::newRow("network library without prefix")
            << QStringList{raverad, libraryFile(sdkVariantDirectory("kestnam_noprefix"), "kestnam")} << true;
    }
    void failedLoads()
    {
        QFETCH(QStringList, libraries);
        QFETCH(bool, networkTried);
        QTemporaryDir dir;
        // A fresh folder gives the copies paths of their own, so the search of the process maps
        // cannot match a library that another test loaded from the application folder.
        QVERIFY(copyInto(dir.path(), libraries));
        SdkFunctionTable table;
        QVERIFY(!loadSdkLibraries(&table, dir.path()));
        QVERIFY(!table.networkLibrary);
        // The network library of a failed camera library is never even opened.
        if (!networkTried)
            QVERIFY(!processMaps(libraryFile(dir.path(), "kestnam")));
        setSdkTable(nullptr);
    }

    void lackingEntryLeavesOnlyItsSlotEmpty()
    {
        QTemporaryDir dir;
        QVERIFY(copyInto(dir.path(), {libraryFile(sdkVariantDirectory("raverad_lacking"), "raverad"),
                                      libraryFile(appDirectory(), "kestnam")}));
        SdkFunctionTable table;
        QVERIFY(loadSdkLibraries(&table, dir.path()));
        // Slot 81 is the one entry the variant library lacks. Loading still succeeds and the
        // neighbouring slots are filled.
        for (int slot = 1; slot <= SDK_ENTRY_COUNT; ++slot)
            QCOMPARE(sdkEntryResolved(table, slot), slot != 81);
        const int rect[4] = {0, 0, 10, 10};
        QCOMPARE(table.Cam_put_AWBAuxRect(nullptr, rect), SDK_E_NOTIMPL);
        setSdkTable(nullptr);
    }

    void missingEntriesFailCleanly()
    {
        // The answer of an empty slot depends on its return type: null for pointers, SDK_E_NOTIMPL
        // for status codes, 0 for the bit depth.
        SdkFunctionTable table; // nothing resolved
        SdkDeviceRecord devices[SDK_MAX_USB_DEVICES];
        QCOMPARE(table.Cam_Open(u"id"), nullptr);
        QCOMPARE(table.Cam_StartPullModeWithCallback(nullptr, nullptr, nullptr), SDK_E_NOTIMPL);
        uint32_t expo = 7;
        QCOMPARE(table.Cam_get_ExpoTime(nullptr, &expo), SDK_E_NOTIMPL);
        // The output argument keeps its old value when the entry is missing, so callers must look
        // at the status first.
        QCOMPARE(expo, 7u);
        QCOMPARE(table.Cam_get_PixelFormatName(3), nullptr);
        QCOMPARE(table.Cam_get_MaxBitDepth(nullptr), 0);
        QCOMPARE(table.Net_OpenVideo(640, 480, 25, 10000000, 100, "x.mp4", 0), nullptr);
        QCOMPARE(table.MJPGDecoderOpen(SDK_FOURCC_MJPG, 640, 480), nullptr);
        QCOMPARE(table.MJPGDecoderDecode(nullptr, nullptr, 0, nullptr), SDK_E_NOTIMPL);
        table.MJPGDecoderClose(nullptr);
        // The counting wrappers take no table argument and work on the current one, so it has to
        // be installed first.
        setSdkTable(&table);
        QCOMPARE(sdkEnumUsbCameras(devices), 0);
        SdkNetDeviceRecord net[4];
        QCOMPARE(sdkEnumNetCameras(net, 4), 0);
        int sizes[2 * SDK_MAX_NET_RESOLUTIONS];
        QCOMPARE(sdkNetResolutions(net, sizes), 0);
        setSdkTable(nullptr);
        // Having no table at all gives the same count of 0 as a table with empty slots.
        QCOMPARE(sdkEnumUsbCameras(devices), 0);
    }

    void countsAreClampedToTheArray_data()
    {
        QTest::addColumn<int>("returned");
        QTest::addColumn<int>("usb");
        QTest::addColumn<int>("net");
        QTest::addColumn<int>("resolutions");
        QTest::newRow("within") << 3 << 3 << 3 << 3;
        QTest::newRow("negative") << -5 << 0 << 0 << 0;
        // 100 fits the 128 USB records, but is cut to the 8 network records passed in and to the
        // 64 resolutions.
        QTest::newRow("above capacity") << 100 << 100 << 8 << 64;
        QTest::newRow("far above") << 5000 << 128 << 8 << 64;
    }
    void countsAreClampedToTheArray()
    {
        QFETCH(int, returned);
        SdkFunctionTable table;
        table.DllEnumCamera.set(fakeEnumUsb);
        table.Net_Enum.set(fakeEnumNet);
        table.Net_get_Resolution.set(fakeResolutions);
        setSdkTable(&table);
        enumCount = returned;
        SdkDeviceRecord devices[SDK_MAX_USB_DEVICES];
        SdkNetDeviceRecord net[8];
        // Each resolution takes two ints, so the array is twice as long as the largest count.
        int sizes[2 * SDK_MAX_NET_RESOLUTIONS];
        QTEST(sdkEnumUsbCameras(devices), "usb");
        QTEST(sdkEnumNetCameras(net, 8), "net");
        QTEST(sdkNetResolutions(&net[0], sizes), "resolutions");
        setSdkTable(nullptr);
    }

    void recordStringsStayInsideTheirFields()
    {
        SdkDeviceRecord device;
        std::memset(&device, 0, sizeof device);
        for (char16_t& c : device.displayName)
            c = u'A'; // no terminator inside the field
        for (char16_t& c : device.id)
            c = u'B';
        // Both fields are full, so the reader has to stop at 64 characters by itself; running on
        // would bring in characters from outside the field.
        QCOMPARE(sdkDeviceDisplayName(device), QString(64, QLatin1Char('A')));
        QCOMPARE(sdkDeviceId(device), QString(64, QLatin1Char('B')));

        // Five characters and the terminator at two bytes each make 12 bytes. The old 'A's behind
        // them must not appear in the result.
        std::memcpy(device.displayName, u"Cam \u00e9", 12);
        QCOMPARE(sdkDeviceDisplayName(device), QStringLiteral("Cam \u00e9"));

        SdkNetDeviceRecord net;
        std::memset(&net, 'x', sizeof net);
        QCOMPARE(sdkNetDeviceId(net), QByteArray(128, 'x'));
        QCOMPARE(sdkNetDeviceName(net), QString(128, QLatin1Char('x')));
        // The name is decoded as UTF-8: the two bytes C3 A9 become one character.
        std::strcpy(net.name, "Caf\xc3\xa9");
        QCOMPARE(sdkNetDeviceName(net), QStringLiteral("Caf\u00e9"));
    }

    void modelCountsAreBounded()
    {
        SdkModelRecord model{};
        model.previewCount = 3;
        model.stillCount = 1000;
        QCOMPARE(sdkModelPreviewCount(&model), 3);
        // 1000 is cut to the capacity of the record, while the preview count of 3 passes
        // unchanged. A null record counts as 0.
        QCOMPARE(sdkModelStillCount(&model), SDK_MODEL_RESOLUTIONS);
        QCOMPARE(sdkModelPreviewCount(nullptr), 0);
    }
};

QTEST_MAIN(TestSdkFunctionTable)
#include "tst_sdkfunctiontable.moc"
