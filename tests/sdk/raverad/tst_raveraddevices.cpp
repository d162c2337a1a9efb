// The camera-SDK stand-in's devices: exports, enumeration within the caller's array,
// configuration, opening and closing, stale handles, and what each model offers.
#include "raveradtestsupport.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>

using namespace RaveradTest;

namespace {

// Reads at most `field` units, so a field without a terminating zero comes back at full length and
// not with whatever follows it. A result of 64 therefore tells a test that the terminator is
// missing.
QString text16(const char16_t* s, int field = 64)
{
    int n = 0;
    // The bound is tested first, so s[64] is never read in a full field.
    while (n < field && s[n])
        ++n;
    return QString::fromUtf16(s, n);
}

// Index of each model in smallCameras().
int modelIndex(const QString& model)
{
    // Has to keep the order in which smallCameras() lists its models, since the position is used
    // as the index of the listed camera. A name that is not here gives -1.
    static const QStringList order = {"color",       "mono",     "cooled",   "trigger",
                                      "softtrigger", "external", "accessory"};
    return int(order.indexOf(model));
}

// One call of an entry with a handle, by name, with harmless arguments.
int probe(const QString& what, SdkHandle h)
{
    // The tables of whatEachModelOffers() and the capability test name an entry as text, and this
    // function turns the name into a call. The outputs go to locals and are dropped, because only
    // the status matters.
    Library& l = rvd();
    int i = 0, j = 0;
    uint32_t u = 0, v = 0, w = 0;
    uint16_t s3[3] = {0, 0, 0}, s = 0;
    int16_t t = 0;
    int seven[7] = {};
    if (what == "get_Chrome")
        return l.Rvd_get_Chrome(h, &i);
    if (what == "get_Hue")
        return l.Rvd_get_Hue(h, &i);
    if (what == "get_TempTint")
        return l.Rvd_get_TempTint(h, &i, &j);
    if (what == "get_Mode")
        return l.Rvd_get_Mode(h, &i);
    if (what == "get_Temperature")
        return l.Rvd_get_Temperature(h, &t);
    // Index -1 asks for the number of formats and not for one of them, so this works without
    // knowing how many a model has.
    if (what == "get_PixelFormatSupport")
        return l.Rvd_get_PixelFormatSupport(h, -1, &i);
    // The entry fills seven integers, so a shorter array would be overrun.
    if (what == "get_FocusMotor")
        return l.Rvd_get_FocusMotor(h, seven);
    if (what == "IoControl")
        return l.Rvd_IoControl(h, 0, 13, 0, &i);
    if (what == "Trigger")
        return l.Rvd_Trigger(h, 1);
    if (what == "AwbOnce")
        return l.Rvd_AwbOnce(h, nullptr, nullptr);
    if (what == "get_BlackBalance")
        return l.Rvd_get_BlackBalance(h, s3);
    if (what == "get_ExpTimeRange")
        return l.Rvd_get_ExpTimeRange(h, &u, &v, &w);
    // Three separate outputs: `s` and the first two places of `s3`.
    if (what == "get_ExpoAGainRange")
        return l.Rvd_get_ExpoAGainRange(h, &s, s3, s3 + 1);
    if (what == "get_eSize")
        return l.Rvd_get_eSize(h, &u);
    // "option " is seven characters long, so "option 30" leaves "30". With a null output the entry
    // only says whether the model has the option.
    if (what.startsWith("option "))
        return l.Rvd_get_Option(h, what.mid(7).toUInt(), nullptr); // asked with no output
    // No row of the tables expects this value, so a misspelt name fails its test and cannot pass
    // for an answer.
    return INT32_MIN;
}

} // namespace

// Tests that need particular cameras load their own configuration; the rest use the small cameras
// the base class sets up before each test. Many are driven by a table in a slot of the same name
// ending in _data, so a new case is usually one more row there. Handles are closed at the end of
// each case, because an open camera cannot be opened a second time.
class TestRaveradDevices : public CameraTestCase
{
    Q_OBJECT

private slots:
    // This text is what the export names are built from, as in Rvd_Open.
    void libraryPrefix() { QCOMPARE(QByteArray(rvd().DllPrefix()), QByteArray("Rvd")); }

    // Exactly the entries and the hooks leave the library.
    void exportsAreTheEntriesAndHooks()
    {
        QProcess nm;
        // -D reads the dynamic symbol table, which is what a loading program can see, and
        // --defined-only leaves out symbols the library itself imports.
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        TestSupport::libraryFile(TestSupport::appDirectory(), "raverad")});
        // A tool that is missing, too slow or failing skips the test, since none of these says
        // anything about the library.
        if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
            QSKIP("nm is not available");
        QSet<QString> exported;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            // A symbol line has three parts, an address, a type letter and the name. The empty
            // piece after the last newline has fewer and is passed over.
            if (parts.size() == 3)
                exported.insert(QString::fromLatin1(parts[2]));
        }
        // DllPrefix stands in neither of the two lists expanded below, so it is added by hand.
        QSet<QString> expected = {QStringLiteral("DllPrefix")};
#define EXPECT_ENTRY(slot, kind, name, fail)                                                                 \
    expected.insert(QStringLiteral(SDK_STR(SDK_EXPORT_NAME(Rvd, kind, name))));
        // The expected names come from the same lists that declare the pointers in Library, so a
        // new entry or hook is expected here without an edit. Comparing whole sets catches a
        // missing name and a stray export alike.
        SDK_CAMERA_ENTRIES(EXPECT_ENTRY)
#undef EXPECT_ENTRY
#define EXPECT_HOOK(name) expected.insert(QStringLiteral("RvdSim_" #name));
        RAVERAD_SIM_HOOKS(EXPECT_HOOK)
#undef EXPECT_HOOK
        QCOMPARE(exported, expected);
    }

    void builtInCameras()
    {
        QVERIFY(rvd().configure(""));
        const std::vector<SdkDeviceRecord> records = listed();
        QCOMPARE(int(records.size()), 7);
        const QStringList names = {"SimColor 5M",  "SimMono 1.3M", "SimCool 20M", "SimTrig IO",
                                   "SimTrig Soft", "SimTrig Ext",  "SimFocus 3M"};
        QSet<QString> ids;
        for (size_t i = 0; i < records.size(); ++i) {
            const SdkDeviceRecord& r = records[i];
            QCOMPARE(text16(r.displayName), names[int(i)]);
            ids.insert(text16(r.id));
            // Checked before the lines below read through the pointer.
            QVERIFY(r.model);
            // The upper bound keeps the loop over `resolutions` inside its array.
            QVERIFY(r.model->previewCount >= 1 && r.model->previewCount <= SDK_MODEL_RESOLUTIONS);
            QVERIFY(r.model->stillCount <= r.model->previewCount);
            for (uint32_t k = 0; k < r.model->previewCount; ++k)
                QVERIFY(r.model->resolutions[k].width > 0 && r.model->resolutions[k].height > 0);
        }
        // A set drops duplicates, so seven ids here mean that no two cameras share one.
        QCOMPARE(ids.size(), 7);
        // What the program's paths need: a colour camera with three preview and still
        // sizes, a monochrome one with fewer stills, lines on the trigger camera.
        QCOMPARE(records[0].model->previewCount, 3u);
        QCOMPARE(records[0].model->stillCount, 3u);
        // Bit 4 marks a monochrome model: capabilityBitsMatchTheAnswers() expects the colour
        // entries to be missing when it is set. The constant is 64 bits wide like the flags, which
        // use bits above 31.
        QVERIFY(records[1].model->flags & (1ull << 4));
        QCOMPARE(records[1].model->stillCount, 1u);
        QCOMPARE(records[2].model->resolutions[0].width, 5496u);
        QCOMPARE(records[3].model->ioLineCount, 4u);
        // Shifting by 19 and masking with 3 keeps bits 19 and 20; a result of 3 means that both
        // are set.
        QCOMPARE((records[3].model->flags >> 19) & 3, 3ull);
        QVERIFY(records[4].model->flags & (1ull << 21));
    }

    void enumerationStaysWithinTheArray_data()
    {
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("listed");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("one short of the array") << 127 << 127;
        QTest::newRow("the array") << 128 << 128;
        // One camera more than the array holds: all 129 exist, but 128 are listed.
        QTest::newRow("one more") << 129 << 128;
        QTest::newRow("many more") << 300 << 128;
    }
    void enumerationStaysWithinTheArray()
    {
        QFETCH(int, configured);
        QVERIFY(rvd().configure("camera mono resolution=16x16 count=" + QByteArray::number(configured)));
        // The simulator's own count is not cut at the array size, which shows that the shorter
        // list comes from the enumeration.
        QCOMPARE(rvd().DeviceCount(), configured);
        // One record more than the program's array, filled with a pattern.
        std::vector<SdkDeviceRecord> records(SDK_MAX_USB_DEVICES + 1);
        // A write into the extra record would show as a changed byte. Filling the records by bytes
        // is possible because they are plain data.
        std::memset(records.data(), 0x5C, records.size() * sizeof(SdkDeviceRecord));
        // Compares the result with the "listed" column of the current row, so that column needs no
        // QFETCH.
        QTEST(rvd().DllEnumCamera(records.data()), "listed");
        const auto* beyond = reinterpret_cast<const unsigned char*>(&records[SDK_MAX_USB_DEVICES]);
        // Goes byte by byte, so that a write into padding is caught as well.
        for (size_t i = 0; i < sizeof(SdkDeviceRecord); ++i)
            QCOMPARE(int(beyond[i]), 0x5C);
        // Without an array there is nothing to fill, and the answer is a count of 0.
        QCOMPARE(rvd().DllEnumCamera(nullptr), 0);
    }

    void namesStayInsideTheirFields_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // 63 characters and the terminating zero fill the 64 units of the field exactly.
        const QByteArray longest(63, 'N');
        QTest::newRow("plain") << QByteArray("Bench camera") << QStringLiteral("Bench camera");
        QTest::newRow("longest") << longest << QString::fromLatin1(longest);
        // The two bytes C3 9C are the UTF-8 form of the single character U+00DC, so the shown name
        // is one unit shorter than the configured one.
        QTest::newRow("non-ASCII") << QByteArray("Kamera \xc3\x9c 2") << QStringLiteral("Kamera \u00dc 2");
        // The literal is in two pieces because the compiler would otherwise read the B as a
        // further digit of the hexadecimal escape. The byte FF cannot occur in UTF-8, so it turns
        // into the replacement character U+FFFD.
        QTest::newRow("bad UTF-8") << QByteArray("A\xff"
                                                 "B")
                                   << QStringLiteral("A\ufffdB");
    }
    void namesStayInsideTheirFields()
    {
        QFETCH(QByteArray, name);
        // The name is put in quotes because it may contain spaces, which otherwise separate the
        // settings.
        QVERIFY(rvd().configure("camera mono resolution=16x16 name=\"" + name + "\""));
        std::vector<SdkDeviceRecord> records(SDK_MAX_USB_DEVICES);
        // Filled with a non-zero pattern, so that units the library does not write cannot be
        // mistaken for zeros.
        std::memset(records.data(), 0x7F, records.size() * sizeof(SdkDeviceRecord));
        QCOMPARE(rvd().DllEnumCamera(records.data()), 1);
        QTEST(text16(records[0].displayName), "shown");
        // Zero-terminated, and zero to the end of each field.
        const QString shown = text16(records[0].displayName);
        // "Bench camera" has 12 characters, so units 12 to 63 must be 0; for the longest name only
        // unit 63 is left to check.
        for (int i = shown.size(); i < 64; ++i)
            QCOMPARE(int(records[0].displayName[i]), 0);
        // A length of 64 would mean that text16() found no terminator in the field.
        QVERIFY(text16(records[0].id).size() < 64);
    }

    void twoCamerasMayShareADisplayName()
    {
        QVERIFY(rvd().configure("camera color resolution=32x24 name=\"Bench camera\" count=2"));
        const std::vector<SdkDeviceRecord> records = listed();
        QCOMPARE(int(records.size()), 2);
        QCOMPARE(text16(records[0].displayName), text16(records[1].displayName));
        QVERIFY(text16(records[0].id) != text16(records[1].id));
        // Opened by id, since the display name cannot tell the two apart; both can be open at
        // once.
        SdkHandle a = openById(records[0].id), b = openById(records[1].id);
        QVERIFY(a && b && a != b);
        QCOMPARE(rvd().Rvd_Close(a), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Close(b), SDK_S_OK);
    }

    // `clean` says whether the whole text is accepted and `cameras` how many are listed
    // afterwards. The two are separate because a faulty line is reported without stopping the
    // lines after it from taking effect.
    void configurationIsCheckedLineByLine_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("clean");
        QTest::addColumn<int>("cameras");
        // The first line is refused, but the second still adds its camera, so one is listed.
        QTest::newRow("unknown model")
            << QByteArray("camera nosuch\ncamera mono resolution=16x16") << false << 1;
        QTest::newRow("unknown statement")
            << QByteArray("frobnicate 3\ncamera mono resolution=16x16") << false << 1;
        QTest::newRow("bad count") << QByteArray("camera mono count=0\ncamera mono resolution=16x16") << false
                                   << 1;
        // No line yields a camera, so the seven built-in ones are listed instead.
        QTest::newRow("bad resolution") << QByteArray("camera mono resolution=16y16") << false << 7;
        QTest::newRow("unclosed quote") << QByteArray("camera mono name=\"x") << false << 7;
        // This statement concerns failures and not cameras, so the built-in seven are listed here
        // too.
        QTest::newRow("bad status") << QByteArray("fail _Snap nope") << false << 7;
        // Blank lines, leading spaces and a comment behind a statement are all accepted without a
        // complaint.
        QTest::newRow("comments and blanks")
            << QByteArray("# cameras\n\n  camera mono  # one\n") << true << 1;
        // An unplugged camera is configured but not listed, so two lines give one.
        QTest::newRow("unplugged") << QByteArray("camera mono unplugged=1\ncamera color") << true << 1;
    }
    void configurationIsCheckedLineByLine()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, clean);
        // Calls the hook itself and not the configure() helper, because the plain status is
        // compared here and half the point is that it may be a failure.
        QCOMPARE(rvd().Configure(config.constData()) == SDK_S_OK, clean);
        QTEST(int(listed().size()), "cameras");
    }

    void configurationFileFromTheEnvironment()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cameras.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("camera external name=\"From file\" resolution=32x24\n");
        // Closed before the library reads it, so the buffered text has reached the disk.
        file.close();
        // Set before Reset, which is the call that has to pick the file up.
        qputenv(RAVERAD_SIM_CONFIG_VARIABLE, path.toLocal8Bit());
        QCOMPARE(rvd().Reset(), SDK_S_OK);
        std::vector<SdkDeviceRecord> records = listed();
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(text16(records[0].displayName), QStringLiteral("From file"));

        // The directory exists but this file does not, so the case is a configuration that cannot
        // be read.
        qputenv(RAVERAD_SIM_CONFIG_VARIABLE, dir.filePath(QStringLiteral("missing.conf")).toLocal8Bit());
        QVERIFY(rvd().Reset() < 0); // reported; the built-in cameras stand in
        QCOMPARE(int(listed().size()), 7);
        // The environment belongs to the whole process, so a value left behind would still be
        // there for later resets.
        qunsetenv(RAVERAD_SIM_CONFIG_VARIABLE);
    }

    void openAndClose()
    {
        const std::vector<SdkDeviceRecord> records = listed();
        SdkHandle h = openById(records[0].id);
        QVERIFY(h);
        // The second open fails while the first handle is held, and the handle already given out
        // stays valid, as the close below shows.
        QVERIFY(!openById(records[0].id)); // one user at a time
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
        // Closing twice is an error with a status, so a caller that loses track gets an answer
        // back.
        QCOMPARE(rvd().Rvd_Close(h), SDK_E_INVALIDARG);
        SdkHandle again = openById(records[0].id);
        // Because the new handle differs from the old one, a call made with the stale handle
        // cannot reach the reopened camera by accident.
        QVERIFY(again && again != h); // a handle is never handed out twice
        QCOMPARE(rvd().Rvd_Close(again), SDK_S_OK);
        QVERIFY(!openById(u"no such camera"));
        QVERIFY(!openById(nullptr));
        QCOMPARE(rvd().Rvd_Close(nullptr), SDK_E_INVALIDARG);
    }

    // Null and closed handles give an error from every entry, never a crash.
    void nullAndStaleHandlesAreRefused()
    {
        // Made by opening and closing a real camera, so this is a value the library once accepted.
        SdkHandle stale = openListed(0);
        QVERIFY(stale);
        QCOMPARE(rvd().Rvd_Close(stale), SDK_S_OK);
        Library& l = rvd();
        // The arguments are kept plausible so that a refusal can be put down to the handle.
        int i = 0, j = 0, seven[7] = {}, rect[4] = {0, 0, 9, 9};
        uint32_t u = 0, v = 0, w = 0;
        uint16_t s4[4] = {}, h4[4] = {255, 255, 255, 255}, s = 0;
        int16_t t = 0;
        std::vector<uint8_t> frame(4096);
        // Kept as a list so that each kind of bad handle goes through the same calls. A failure is
        // reported by its position here, counted from 0, so inserting a call shifts the numbers
        // after it.
        const std::vector<std::function<int(SdkHandle)>> calls = {
            [&](SdkHandle h) { return l.Rvd_StartPullModeWithCallback(h, pullCallback, nullptr); },
            [&](SdkHandle h) { return l.Rvd_PullImage(h, frame.data(), 24, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_PullImageV2(h, frame.data(), 24, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_PullStillImage(h, nullptr, 24, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_PullStillImageV2(h, nullptr, 24, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_Stop(h); },
            [&](SdkHandle h) { return l.Rvd_Snap(h, 0); },
            [&](SdkHandle h) { return l.Rvd_put_Size(h, 96, 64); },
            [&](SdkHandle h) { return l.Rvd_get_Size(h, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_get_FinalSize(h, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_put_eSize(h, 0); },
            [&](SdkHandle h) { return l.Rvd_get_eSize(h, &u); },
            [&](SdkHandle h) { return l.Rvd_get_ResolutionRatio(h, 0, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_get_AutoExpoEnable(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_AutoExpoEnable(h, 1); },
            [&](SdkHandle h) { return l.Rvd_get_AutoExpoTarget(h, &s); },
            [&](SdkHandle h) { return l.Rvd_put_AutoExpoTarget(h, 120); },
            [&](SdkHandle h) { return l.Rvd_get_ExpoTime(h, &u); },
            [&](SdkHandle h) { return l.Rvd_put_ExpoTime(h, 10000); },
            [&](SdkHandle h) { return l.Rvd_get_ExpTimeRange(h, &u, &v, &w); },
            [&](SdkHandle h) { return l.Rvd_get_ExpoAGain(h, &s); },
            [&](SdkHandle h) { return l.Rvd_put_ExpoAGain(h, 100); },
            [&](SdkHandle h) { return l.Rvd_get_ExpoAGainRange(h, s4, s4 + 1, s4 + 2); },
            [&](SdkHandle h) { return l.Rvd_AwbOnce(h, nullptr, nullptr); },
            [&](SdkHandle h) { return l.Rvd_AbbOnce(h, nullptr, nullptr); },
            [&](SdkHandle h) { return l.Rvd_put_TempTint(h, 6503, 1000); },
            [&](SdkHandle h) { return l.Rvd_get_TempTint(h, &i, &j); },
            [&](SdkHandle h) { return l.Rvd_put_BlackBalance(h, s4); },
            [&](SdkHandle h) { return l.Rvd_get_BlackBalance(h, s4); },
            [&](SdkHandle h) { return l.Rvd_put_Hue(h, 0); },
            [&](SdkHandle h) { return l.Rvd_get_Saturation(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_Brightness(h, 0); },
            [&](SdkHandle h) { return l.Rvd_get_Contrast(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_Gamma(h, 100); },
            [&](SdkHandle h) { return l.Rvd_get_Chrome(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_VFlip(h, 1); },
            [&](SdkHandle h) { return l.Rvd_get_HFlip(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_Speed(h, 0); },
            [&](SdkHandle h) { return l.Rvd_get_Speed(h, &s); },
            [&](SdkHandle h) { return l.Rvd_get_PixelFormatSupport(h, -1, &i); },
            [&](SdkHandle h) { return l.Rvd_put_HZ(h, 1); },
            [&](SdkHandle h) { return l.Rvd_get_Mode(h, &i); },
            [&](SdkHandle h) { return l.Rvd_put_AWBAuxRect(h, rect); },
            [&](SdkHandle h) { return l.Rvd_get_ABBAuxRect(h, rect); },
            [&](SdkHandle h) { return l.Rvd_put_AEAuxRect(h, rect); },
            [&](SdkHandle h) { return l.Rvd_put_Temperature(h, 0); },
            [&](SdkHandle h) { return l.Rvd_get_Temperature(h, &t); },
            [&](SdkHandle h) { return l.Rvd_put_LevelRange(h, s4, h4); },
            [&](SdkHandle h) { return l.Rvd_get_LevelRange(h, s4, h4); },
            [&](SdkHandle h) { return l.Rvd_LevelRangeAuto(h); },
            [&](SdkHandle h) { return l.Rvd_GetHistogram(h, nullptr, nullptr); },
            [&](SdkHandle h) { return l.Rvd_put_Option(h, 5, 1); },
            [&](SdkHandle h) { return l.Rvd_get_Option(h, 5, &i); },
            [&](SdkHandle h) { return l.Rvd_put_Roi(h, 0, 0, 0, 0); },
            [&](SdkHandle h) { return l.Rvd_get_Roi(h, &u, &v, &w, &w); },
            [&](SdkHandle h) { return l.Rvd_Trigger(h, 1); },
            [&](SdkHandle h) { return l.Rvd_IoControl(h, 0, 14, 0, nullptr); },
            [&](SdkHandle h) { return l.Rvd_FfcOnce(h); },
            [&](SdkHandle h) { return l.Rvd_FpncOnce(h); },
            [&](SdkHandle h) { return l.Rvd_get_FrameRate(h, &u, &v, &w); },
            [&](SdkHandle h) { return l.Rvd_get_FocusMotor(h, seven); },
            [&](SdkHandle h) { return l.Step(h, 1); },
        };
        // Three kinds of bad handle: null, one already closed, and the address of a local object
        // that the library never gave out.
        for (SdkHandle h : {SdkHandle(nullptr), stale, SdkHandle(&frame)}) {
            for (size_t k = 0; k < calls.size(); ++k)
                QVERIFY2(calls[k](h) == SDK_E_INVALIDARG, qPrintable(QStringLiteral("call %1").arg(k)));
            // These three return a value and not a status, so a bad handle shows as 0.
            QCOMPARE(l.Rvd_get_FanMaxSpeed(h), 0);
            QCOMPARE(l.Rvd_get_MaxBitDepth(h), 0);
            QCOMPARE(l.Rvd_get_MaxSpeed(h), 0);
        }
    }

    // The rows come mostly in pairs, with a model that has a feature beside one that lacks it. A
    // lacking model must answer SDK_E_NOTIMPL exactly, since any other error would look like a
    // fault and not like a missing feature.
    void whatEachModelOffers_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        const int ok = SDK_S_OK, no = SDK_E_NOTIMPL;
        QTest::newRow("colour: monochrome switch") << "color"
                                                   << "get_Chrome" << ok;
        QTest::newRow("mono: monochrome switch") << "mono"
                                                 << "get_Chrome" << no;
        QTest::newRow("mono: hue") << "mono"
                                   << "get_Hue" << no;
        QTest::newRow("mono: temperature and tint") << "mono"
                                                    << "get_TempTint" << no;
        QTest::newRow("mono: one-push white balance") << "mono"
                                                      << "AwbOnce" << no;
        QTest::newRow("mono: black balance") << "mono"
                                             << "get_BlackBalance" << ok;
        QTest::newRow("colour: bin or skip") << "color"
                                             << "get_Mode" << ok;
        QTest::newRow("mono: bin or skip") << "mono"
                                           << "get_Mode" << no;
        QTest::newRow("colour: thermometer") << "color"
                                             << "get_Temperature" << no;
        QTest::newRow("cooled: thermometer") << "cooled"
                                             << "get_Temperature" << ok;
        QTest::newRow("colour: pixel formats") << "color"
                                               << "get_PixelFormatSupport" << ok;
        QTest::newRow("cooled: pixel formats") << "cooled"
                                               << "get_PixelFormatSupport" << no;
        QTest::newRow("colour: focus motor") << "color"
                                             << "get_FocusMotor" << no;
        QTest::newRow("accessory: focus motor") << "accessory"
                                                << "get_FocusMotor" << ok;
        QTest::newRow("colour: lines") << "color"
                                       << "IoControl" << no;
        QTest::newRow("trigger: lines") << "trigger"
                                        << "IoControl" << ok;
        QTest::newRow("softtrigger: lines") << "softtrigger"
                                            << "IoControl" << no;
        QTest::newRow("colour: trigger") << "color"
                                         << "Trigger" << no;
        // For what all models share, each row picks a different model;
        // capabilityBitsMatchTheAnswers() goes through all seven.
        QTest::newRow("every model: exposure range") << "external"
                                                     << "get_ExpTimeRange" << ok;
        QTest::newRow("every model: gain range") << "softtrigger"
                                                 << "get_ExpoAGainRange" << ok;
        QTest::newRow("every model: preview index") << "cooled"
                                                    << "get_eSize" << ok;
        QTest::newRow("colour: bit depth option") << "color"
                                                  << "option 6" << ok;
        // The monochrome model has three pixel formats, and option 6 is offered for exactly two.
        QTest::newRow("mono: bit depth option") << "mono"
                                                << "option 6" << no;
        QTest::newRow("colour: sharpening") << "color"
                                            << "option 30" << ok;
        QTest::newRow("mono: sharpening") << "mono"
                                          << "option 30" << no;
        QTest::newRow("mono: denoise") << "mono"
                                       << "option 53" << ok;
        QTest::newRow("mono: shutter mode") << "mono"
                                            << "option 58" << ok;
        QTest::newRow("mono: anti-shutter") << "mono"
                                            << "option 75" << ok;
        QTest::newRow("colour: shutter mode") << "color"
                                              << "option 58" << no;
        QTest::newRow("cooled: cooling target range") << "cooled"
                                                      << "option 109" << ok;
        QTest::newRow("cooled: bandwidth") << "cooled"
                                           << "option 46" << ok;
        QTest::newRow("colour: bandwidth") << "color"
                                           << "option 46" << no;
        QTest::newRow("accessory: light") << "accessory"
                                          << "option 67" << ok;
        QTest::newRow("trigger: trigger mode") << "trigger"
                                               << "option 11" << ok;
        QTest::newRow("colour: trigger mode") << "color"
                                              << "option 11" << no;
        // A code that no model knows is answered like a feature the model lacks.
        QTest::newRow("no model: option 999") << "color"
                                              << "option 999" << no;
    }
    void whatEachModelOffers()
    {
        QFETCH(QString, model);
        QFETCH(QString, call);
        // The name is turned into a position, so this relies on modelIndex() and smallCameras()
        // having the same order.
        SdkHandle h = openListed(modelIndex(model));
        QVERIFY(h);
        QTEST(probe(call, h), "status");
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    // Every model answers exactly what its capability bits promise: the program decides
    // from the bits what to ask, and from "not implemented" what the model lacks.
    void capabilityBitsMatchTheAnswers()
    {
        // Opens each camera in turn and compares entries with the flags of its record. When a
        // capability is added, its line belongs here, so that the bit and the answer cannot drift
        // apart.
        Library& l = rvd();
        const std::vector<SdkDeviceRecord> records = listed();
        QCOMPARE(int(records.size()), 7);
        for (const SdkDeviceRecord& record : records) {
            const QString name = text16(record.displayName);
            const uint64_t flags = record.model->flags;
            // The shift is done before the mask, so bit(4) of flags 0x10 gives 1 and bit(5) gives
            // 0.
            auto bit = [&](int n) { return (flags >> n & 1) != 0; };
            SdkHandle h = openById(record.id);
            QVERIFY2(h, qPrintable(name));
            // A failed check leaves only this lambda, so the checks after it still run. The
            // message names the camera and the call because many checks share this one place.
            auto expect = [&](const char* what, int status, bool offered) {
                // An offered feature must succeed and a missing one must say "not implemented";
                // any third status, such as an invalid argument, fails both ways.
                QVERIFY2(offered ? status == SDK_S_OK : status == SDK_E_NOTIMPL,
                         qPrintable(QStringLiteral("%1: %2 answers %3").arg(name, what).arg(status, 0, 16)));
            };
            // Asks with a null output, so only the presence of the option is tested and not its
            // value.
            auto option = [&](uint32_t code) { return l.Rvd_get_Option(h, code, nullptr); };
            int i = 0, j = 0, seven[7] = {};
            int16_t t = 0;
            uint32_t u = 0, v = 0, w = 0;
            uint16_t s3[3] = {};

            // The condition is reversed for these: bit 4 marks a monochrome model, which has no
            // colour settings.
            for (const char* call : {"get_Chrome", "get_Hue", "get_TempTint"})
                expect(call, probe(call, h), !bit(4));
            expect("get_Saturation", l.Rvd_get_Saturation(h, &i), !bit(4));
            expect("get_Brightness", l.Rvd_get_Brightness(h, &i), !bit(4));
            expect("get_Mode", l.Rvd_get_Mode(h, &i), bit(5));
            expect("get_Temperature", l.Rvd_get_Temperature(h, &t), bit(7));
            expect("option 15", option(15), bit(7));
            expect("option 109", option(109), bit(7));
            // Needs both bits: a model with bit 7 alone must answer "not implemented".
            expect("option 8", option(8), bit(7) && bit(17));
            expect("option 7", option(7), bit(16));
            // This entry returns the speed itself, so a model without the feature gives 0 and not
            // a status.
            QCOMPARE(l.Rvd_get_FanMaxSpeed(h) > 0, bit(16));
            // Either of the two trigger bits is enough to offer the trigger mode. The trigger
            // camera has both and the colour camera neither.
            expect("option 11", option(11), bit(19) || bit(20));
            expect("option 21", option(21), bit(22));
            // Two different bits lead to the same entry, while option 36 below depends on the
            // second one alone.
            expect("get_FocusMotor", l.Rvd_get_FocusMotor(h, seven), bit(23) || bit(37));
            expect("option 36", option(36), bit(37));
            expect("option 25", option(25), bit(26));
            // These four codes come and go together with a single bit.
            for (uint32_t code : {44u, 45u, 46u, 50u})
                expect("precise frame rate", option(code), bit(38));
            expect("option 54", option(54), bit(39));
            expect("option 55", option(55), bit(39));
            expect("option 56", option(56), bit(40));
            expect("option 66", option(66), bit(43));
            expect("option 67", option(67), bit(43));
            // Decided by the number of lines in the model record and not by a flag.
            expect("IoControl", l.Rvd_IoControl(h, 0, 13, 0, &i), record.model->ioLineCount > 0);
            QVERIFY(record.model->stillCount <= record.model->previewCount);

            // Two pixel formats are the two bit depths of option 6; any other count is a
            // choice of pixel formats through option 26.
            int count = -1;
            const int formats = l.Rvd_get_PixelFormatSupport(h, -1, &count);
            QVERIFY(formats == SDK_S_OK || formats == SDK_E_NOTIMPL);
            // The colour camera reports 2 formats and offers option 6; the monochrome one reports
            // 3 and does not; the cooled one reports none and offers neither option 6 nor 26.
            expect("option 6", option(6), formats == SDK_S_OK && count == 2);
            // Expected whenever formats are reported at all, so a count of two offers option 26 as
            // well as option 6.
            expect("option 26", option(26), formats == SDK_S_OK);

            // What every model answers.
            expect("get_eSize", l.Rvd_get_eSize(h, &u), true);
            expect("get_ExpTimeRange", l.Rvd_get_ExpTimeRange(h, &u, &v, &w), true);
            expect("get_ExpoAGainRange", l.Rvd_get_ExpoAGainRange(h, s3, s3 + 1, s3 + 2), true);
            expect("get_AutoExpoEnable", l.Rvd_get_AutoExpoEnable(h, &i), true);
            expect("get_Contrast", l.Rvd_get_Contrast(h, &i), true);
            expect("get_Gamma", l.Rvd_get_Gamma(h, &i), true);
            expect("get_HZ", l.Rvd_get_HZ(h, &i), true);
            expect("get_VFlip", l.Rvd_get_VFlip(h, &i), true);
            expect("get_BlackBalance", l.Rvd_get_BlackBalance(h, s3), true);
            expect("get_ResolutionRatio", l.Rvd_get_ResolutionRatio(h, 0, &i, &j), true);
            QCOMPARE(l.Rvd_Close(h), SDK_S_OK);
        }
    }

    void modelValues()
    {
        // All three cameras are open at the same time, so each answer has to come from its own
        // handle and not from whichever was opened last.
        Library& l = rvd();
        SdkHandle colour = openListed(modelIndex("color"));
        SdkHandle mono = openListed(modelIndex("mono"));
        SdkHandle cooled = openListed(modelIndex("cooled"));
        QVERIFY(colour && mono && cooled);
        int count = -1, format = -1;
        QCOMPARE(l.Rvd_get_PixelFormatSupport(colour, -1, &count), SDK_S_OK);
        QCOMPARE(count, 2); // the program's bit-depth case
        QCOMPARE(l.Rvd_get_PixelFormatSupport(mono, -1, &count), SDK_S_OK);
        QCOMPARE(count, 3);
        // The index is a signed char because -1 is the request for the count; 0 to 2 name the
        // three formats, and 3 is refused below.
        for (signed char i = 0; i < 3; ++i) {
            QCOMPARE(l.Rvd_get_PixelFormatSupport(mono, i, &format), SDK_S_OK);
            QVERIFY(std::strlen(l.Rvd_get_PixelFormatName(format)) > 0);
        }
        QCOMPARE(l.Rvd_get_PixelFormatSupport(mono, 3, &format), SDK_E_INVALIDARG);
        QCOMPARE(QByteArray(l.Rvd_get_PixelFormatName(12345)), QByteArray(""));
        QCOMPARE(l.Rvd_get_MaxBitDepth(colour), 12);
        QCOMPARE(l.Rvd_get_MaxBitDepth(mono), 16);
        QCOMPARE(l.Rvd_get_FanMaxSpeed(colour), 0);
        QCOMPARE(l.Rvd_get_FanMaxSpeed(cooled), 3);
        int range = 0;
        QCOMPARE(l.Rvd_get_Option(cooled, 109, &range), SDK_S_OK);
        // Two values share one integer, the minimum in the low 16 bits and the maximum above them.
        // For -500 and 300 that is 0x012CFE0C: the low half 0xFE0C is 65036, and the cast to
        // int16_t restores the sign to give -500.
        QCOMPARE(int(int16_t(range & 0xFFFF)), -500);
        // The shift drops the low half and leaves 0x012C, which is 300. A lower end of -500 means
        // -50 degrees, since the setter table has -100 for -10 degrees.
        QCOMPARE(range >> 16, 300);
        uint32_t lo = 0, hi = 0, def = 0;
        QCOMPARE(l.Rvd_get_ExpTimeRange(cooled, &lo, &hi, &def), SDK_S_OK);
        // An hour in microseconds is 3,600,000,000, above the 2,147,483,647 of an int but within
        // 32 unsigned bits. Code that handles this range has to stay unsigned.
        QVERIFY(hi > uint32_t(INT32_MAX)); // an hour: more than an int holds
        int a = 0, b = 0;
        QCOMPARE(l.Rvd_get_ResolutionRatio(colour, 1, &a, &b), SDK_S_OK);
        // Converted to double before the division, since 1 / 2 in integers would be 0.
        QCOMPARE(double(b) / a, 0.5);
        // The colour camera has three sizes, so 3 is the first index past the end.
        QCOMPARE(l.Rvd_get_ResolutionRatio(colour, 3, &a, &b), SDK_E_INVALIDARG);
        for (SdkHandle h : {colour, mono, cooled})
            QCOMPARE(l.Rvd_Close(h), SDK_S_OK);
    }

    // A rectangle goes in with its last column and row and comes back one past them, so a
    // rectangle the program stores, reopens with and stores again keeps its size.
    void balanceRectanglesComeBackOnePast()
    {
        Library& l = rvd();
        SdkHandle h = openListed(modelIndex("color"));
        QVERIFY(h);
        using Put = SdkCam_put_AWBAuxRectFn*;
        using Get = SdkCam_get_AWBAuxRectFn*;
        // One table serves all three rectangles, which compiles because the three pairs of entries
        // have the same signatures.
        const std::vector<std::pair<Put, Get>> entries = {{l.Rvd_put_AWBAuxRect, l.Rvd_get_AWBAuxRect},
                                                          {l.Rvd_put_ABBAuxRect, l.Rvd_get_ABBAuxRect},
                                                          {l.Rvd_put_AEAuxRect, l.Rvd_get_AEAuxRect}};
        // The rectangles are tested one after another on the same handle, and each must still have
        // its default when its turn comes. A put that changed the wrong rectangle would be noticed
        // there.
        for (const auto& [put, get] : entries) {
            int got[4] = {};
            QCOMPARE(get(h, got), SDK_S_OK); // before any put: 320 x 240 in the middle
            // What comes back ends one past the last column and row, so plain differences give the
            // width and height.
            QCOMPARE(got[2] - got[0], 320);
            QCOMPARE(got[3] - got[1], 240);
            // Columns 10 to 41 are 32 wide and rows 20 to 37 are 18 high. They come back as 42 and
            // 38, and 42 - 10 = 32 and 38 - 20 = 18 give the same size.
            const int inclusive[4] = {10, 20, 41, 37};
            QCOMPARE(put(h, inclusive), SDK_S_OK);
            QCOMPARE(get(h, got), SDK_S_OK);
            QCOMPARE(QList<int>({got[0], got[1], got[2], got[3]}), QList<int>({10, 20, 42, 38}));
        }
        QCOMPARE(l.Rvd_Close(h), SDK_S_OK);
    }

    // A refused row needs a value that differs from the current setting, because the test takes
    // "reads back the same" as a sign that the value was accepted.
    void settersCheckTheirValues_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("status");
        const int ok = SDK_S_OK, bad = SDK_E_INVALIDARG;
        QTest::newRow("exposure below range") << "color"
                                              << "exposure" << 10 << bad;
        QTest::newRow("exposure within") << "color"
                                         << "exposure" << 5000 << ok;
        QTest::newRow("gain above range") << "color"
                                          << "gain" << 5000 << bad;
        // 180 is the last accepted hue and 181 the first refused one, so the pair pins the limit
        // from both sides.
        QTest::newRow("hue 180") << "color"
                                 << "hue" << 180 << ok;
        QTest::newRow("hue 181") << "color"
                                 << "hue" << 181 << bad;
        QTest::newRow("gamma 19") << "color"
                                  << "gamma" << 19 << bad;
        // Three sizes have the indexes 0 to 2.
        QTest::newRow("preview index past the list") << "color"
                                                     << "esize" << 3 << bad;
        QTest::newRow("preview index 2") << "color"
                                         << "esize" << 2 << ok;
        QTest::newRow("speed above maximum") << "color"
                                             << "speed" << 3 << bad;
        QTest::newRow("cooling -10 degrees") << "cooled"
                                             << "temperature" << -100 << ok;
        // -600 lies below the -500 that the cooled model reports as the lower end of its range.
        QTest::newRow("cooling -60 degrees") << "cooled"
                                             << "temperature" << -600 << bad;
        QTest::newRow("bit depth mode 2") << "color"
                                          << "option 6" << 2 << bad;
        // The model has this option but does not let it be written, which is a different status
        // from an option it lacks.
        QTest::newRow("read-only maximum frame rate") << "cooled"
                                                      << "option 44" << 10 << SDK_E_ACCESSDENIED;
        QTest::newRow("unsupported option") << "color"
                                            << "option 8" << 1 << SDK_E_NOTIMPL;
        // The radius sits above bit 16 and the strength below it, so this is 131072 + 500 =
        // 131572.
        QTest::newRow("sharpening strength 500") << "color"
                                                 << "option 30" << (2 << 16 | 500) << ok;
        QTest::newRow("sharpening strength 501") << "color"
                                                 << "option 30" << (2 << 16 | 501) << bad;
        // A plain 100 has nothing above bit 16, so it means radius 0 and is refused although the
        // strength would be fine.
        QTest::newRow("sharpening radius 0") << "color"
                                             << "option 30" << 100 << bad;
        // Mode 2 is refused here and mode 1 accepted below, so the option exists but its values
        // depend on the model.
        QTest::newRow("external mode on a software-only model") << "softtrigger"
                                                                << "option 11" << 2 << bad;
        QTest::newRow("software mode") << "softtrigger"
                                       << "option 11" << 1 << ok;
        QTest::newRow("black level past 8-bit range") << "color"
                                                      << "option 21" << 32 << bad;
    }
    void settersCheckTheirValues()
    {
        QFETCH(QString, model);
        QFETCH(QString, setter);
        QFETCH(int, value);
        QFETCH(int, status);
        Library& l = rvd();
        SdkHandle h = openListed(modelIndex(model));
        QVERIFY(h);
        // Matches no value in the table, so a getter that fails and writes nothing counts as "not
        // read back".
        int got = INT32_MIN;
        // Every branch does the same two things: it puts the value and checks the status, then
        // reads the setting back into `got` for the comparison at the end.
        if (setter == "exposure") {
            QCOMPARE(l.Rvd_put_ExpoTime(h, uint32_t(value)), status);
            uint32_t u = 0;
            l.Rvd_get_ExpoTime(h, &u);
            got = int(u);
        } else if (setter == "gain") {
            QCOMPARE(l.Rvd_put_ExpoAGain(h, uint16_t(value)), status);
            uint16_t s = 0;
            l.Rvd_get_ExpoAGain(h, &s);
            got = s;
        } else if (setter == "hue") {
            QCOMPARE(l.Rvd_put_Hue(h, value), status);
            l.Rvd_get_Hue(h, &got);
        } else if (setter == "gamma") {
            QCOMPARE(l.Rvd_put_Gamma(h, value), status);
            l.Rvd_get_Gamma(h, &got);
        } else if (setter == "esize") {
            QCOMPARE(l.Rvd_put_eSize(h, uint32_t(value)), status);
            uint32_t u = 0;
            l.Rvd_get_eSize(h, &u);
            got = int(u);
        } else if (setter == "speed") {
            QCOMPARE(l.Rvd_put_Speed(h, uint16_t(value)), status);
            uint16_t s = 0;
            l.Rvd_get_Speed(h, &s);
            got = s;
        } else if (setter == "temperature") {
            // A negative target travels as its 16-bit pattern.
            QCOMPARE(l.Rvd_put_Temperature(h, uint16_t(int16_t(value))), status);
            l.Rvd_get_Option(h, 15, &got);
        } else {
            // Drops the seven characters of "option ", leaving the code. A setter name that none
            // of the branches above knows also ends up here.
            const uint32_t option = setter.mid(7).toUInt();
            QCOMPARE(l.Rvd_put_Option(h, option, value), status);
            l.Rvd_get_Option(h, option, &got);
        }
        // An accepted value reads back; a refused one leaves the old value.
        QCOMPARE(got == value, status == SDK_S_OK);
        QCOMPARE(l.Rvd_Close(h), SDK_S_OK);
    }
};

// Starts without a display, under a QCoreApplication, which also gives the tests their application
// directory.
QTEST_GUILESS_MAIN(TestRaveradDevices)
#include "tst_raveraddevices.moc"
