// The simulated network cameras: start-up and the device-list event, enumeration,
// records, parameters, streaming and pulling, recording of a camera's stream, the
// end of every callback at close and shutdown, stale handles and injected faults.
#include "kestnamtestsupport.h"

#include <QFile>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <thread>

using namespace KestnamTest;

namespace {

// The literal has its top bit set, so the cast turns it into the negative int32_t that
// Ksn_PullImage returns when no frame is waiting: before the stream starts, and again once the
// waiting frame has been taken.
constexpr int32_t kNoFrame = static_cast<int32_t>(0x8000000Au);

// Parameter ids count from 1 and the array from 0, so id 32 is read from descriptors[31]. The id
// must be at least 1 and lie inside the array. The reference points into the record and is valid
// no longer than the record is.
const SdkNetParamDescriptor& descriptor(const SdkNetDeviceRecord& record, int id)
{
    return record.descriptors[id - 1];
}

// The white-balance rectangle as the camera keeps it: ids 32 to 35 are left, top,
// width and height.
QRect wbRect(SdkHandle h)
{
    // The read statuses are not checked. A read that fails leaves its -1 in place, so the
    // rectangle then matches none of those the tests expect.
    int v[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i)
        Ksn_get_Para(h, 32 + i, &v[i]);
    return QRect(v[0], v[1], v[2], v[3]);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. The library is one per process, so each test starts it itself and
// cleanup() shuts it down again before the next test or row.
class TestKestnamNetwork : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that use startLibrary and by the recording test. QTemporaryDir removes
    // the folder when the test object is destroyed.
    QTemporaryDir m_dir;
    // The context handed to the library's callback. It is filled on the library's thread while the
    // test thread reads it, so it has to outlive the running library; cleanup() ends the library
    // before this object goes.
    EventLog m_log;

    // Looks the camera up in the current list and opens it. Null means either that the camera is
    // not listed or that opening was refused. A caller that passes a record gets it filled in and
    // can reopen the camera from it later.
    SdkHandle openCamera(const char* id, SdkNetDeviceRecord* record = nullptr)
    {
        SdkNetDeviceRecord local{};
        SdkNetDeviceRecord& r = record ? *record : local;
        if (!findCamera(id, &r))
            return nullptr;
        return Ksn_Open(&r);
    }

private slots:
    void init()
    {
        // The log and its switches outlast a single test, so they are reset here. A callback delay
        // or a shutdown request left over from one test would otherwise act on the next one's
        // events.
        m_log.clear();
        m_log.sleepMs = 0;
        m_log.closeOnImage = nullptr;
        m_log.finiOnImage = false;
        // Stepping is set for the whole library, not for one handle. Tests that wait for frames to
        // arrive by themselves need it off; the others turn it on before they start the library.
        KsnSim_SetStepped(0);
    }

    void cleanup()
    {
        // Runs after a failed test too, where an early return may have left cameras open and
        // streaming. The status is ignored because noEventAfterShutdown has already shut the
        // library down, and a second call then reports SDK_E_UNEXPECTED.
        Ksn_Fini();
        // Keeps the configuration path of this test from reaching a later one that starts the
        // library without a configuration.
        qunsetenv("KESTNAM_SIM_CONFIG");
    }

    // Starts the library by hand instead of through startLibrary, because the state between
    // Ksn_Init and the first device-list event is what is being checked.
    void deviceListEventArrivesAfterStart()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("c.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Stretching discovery from 20 to 300 ms leaves time for the checks that the list is still
        // empty and no event has come.
        file.write(smallCameras().replace("discovery_ms = 20", "discovery_ms = 300"));
        // Closing flushes the text to disk, which must happen before Ksn_Init can find it through
        // the environment variable.
        file.close();
        qputenv("KESTNAM_SIM_CONFIG", file.fileName().toLocal8Bit());

        QCOMPARE(Ksn_Init(eventCallback, &m_log), SDK_S_OK);
        SdkNetDeviceRecord records[SDK_MAX_NET_DEVICES];
        // Discovery takes a moment: nothing is listed before the event.
        QCOMPARE(Ksn_Enum(records, SDK_MAX_NET_DEVICES), 0);
        QCOMPARE(m_log.count(SDK_NET_EVENT_DEVICELIST), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.count(SDK_NET_EVENT_DEVICELIST), 1, 5000);
        QCOMPARE(Ksn_Enum(records, SDK_MAX_NET_DEVICES), 3);
        QCOMPARE(QByteArray(records[0].id), QByteArray("net-colour"));
        QCOMPARE(QByteArray(records[2].name), QByteArray("Mono camera"));
        // Delivered on the library's thread, with the context given at start.
        QVERIFY(!m_log.threads.count(std::this_thread::get_id()));
        QVERIFY(!m_log.wrongContext);
        QCOMPARE(Ksn_PriFlag(0, 1), SDK_S_OK);
        // A second start while the library is running is refused, even with the same callback and
        // context.
        QCOMPARE(Ksn_Init(eventCallback, &m_log), SDK_E_UNEXPECTED);
    }

    void builtInCamerasWithoutConfiguration()
    {
        // A value inherited from the surrounding environment would replace the built-in cameras.
        qunsetenv("KESTNAM_SIM_CONFIG");
        QCOMPARE(Ksn_Init(eventCallback, &m_log), SDK_S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.count(SDK_NET_EVENT_DEVICELIST), 1, 5000);
        SdkNetDeviceRecord records[SDK_MAX_NET_DEVICES];
        QCOMPARE(Ksn_Enum(records, SDK_MAX_NET_DEVICES), 3);
        // Between them the capability bits the program tests.
        QCOMPARE(records[0].flags, 0x820u);
        QCOMPARE(records[1].flags, 0x4040u);
        QCOMPARE(records[2].flags, 0u);
        // Widths fill the first 64 entries and heights the last 64, so resolution i is sizes[i] by
        // sizes[64 + i]. Entry 2 is 640x360, read from sizes[2] and sizes[66]. The return value is
        // the number of resolutions.
        int sizes[128] = {};
        QCOMPARE(Ksn_get_Resolution(&records[0], sizes), 3);
        QCOMPARE(sizes[0], 1920);
        QCOMPARE(sizes[64], 1080);
        QCOMPARE(sizes[2], 640);
        QCOMPARE(sizes[66], 360);
    }

    void enumerationBoundedByArray_data()
    {
        // The configuration makes 70 copies of one camera. The expected count is the smaller of
        // the array's capacity and 70: capacity 5 gives 5 and capacity 100 gives 70.
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("some") << 5 << 5;
        QTest::newRow("program's array") << SDK_MAX_NET_DEVICES << SDK_MAX_NET_DEVICES;
        QTest::newRow("more than cameras") << 100 << 70;
    }
    void enumerationBoundedByArray()
    {
        QFETCH(int, capacity);
        QFETCH(int, expected);
        const QByteArray config = "[sdk]\ndiscovery_ms = 0\n[camera]\nid = many\nname = Camera\n"
                                  "resolutions = 16x12\ncopies = 70\n";
        QVERIFY(startLibrary(m_dir, m_log, config));
        // One record more than the library is told about. The extra one at the end is the guard
        // that must stay untouched.
        std::vector<SdkNetDeviceRecord> records(size_t(capacity) + 1);
        // With no zero byte in the memory beforehand, a terminator found in id or name must have
        // been written by the library.
        std::memset(records.data(), 0xAB, records.size() * sizeof(SdkNetDeviceRecord));
        QCOMPARE(Ksn_Enum(records.data(), capacity), expected);
        for (int i = 0; i < expected; ++i) {
            const SdkNetDeviceRecord& r = records[size_t(i)];
            QVERIFY(memchr(r.id, 0, sizeof r.id));
            QVERIFY(memchr(r.name, 0, sizeof r.name));
        }
        // With capacity 0 the guard is the first record, so that row shows that nothing at all is
        // written.
        const auto* guard = reinterpret_cast<const unsigned char*>(&records[size_t(capacity)]);
        for (size_t b = 0; b < sizeof(SdkNetDeviceRecord); ++b)
            QCOMPARE(int(guard[b]), 0xAB);
        // A null array gives a count of 0, whatever capacity is claimed.
        QCOMPARE(Ksn_Enum(nullptr, 10), 0);
    }

    void longNamesStayInsideTheirFields()
    {
        const QByteArray name(300, 'n');
        const QByteArray config = "[sdk]\ndiscovery_ms = 0\n[camera]\nid = " + QByteArray(300, 'i') +
                                  "\nname = " + name + "\nresolutions = 16x12\n";
        QVERIFY(startLibrary(m_dir, m_log, config));
        SdkNetDeviceRecord record;
        // The fill holds no zero byte, so a length of exactly the field size less one means that
        // the 300-character text was cut to fit and terminated in the last byte.
        std::memset(&record, 0xFF, sizeof record);
        QCOMPARE(Ksn_Enum(&record, 1), 1);
        QCOMPARE(strnlen(record.id, sizeof record.id), sizeof record.id - 1);
        QCOMPARE(strnlen(record.name, sizeof record.name), sizeof record.name - 1);
        // The id in the record is now the shortened one, and it must still lead back to the
        // camera.
        QVERIFY(Ksn_Open(&record));
    }

    void descriptorsTellWhatEachCameraHas_data()
    {
        // The flips go by two ids each, 36 or 129 and 37 or 130, and a descriptor is enabled under
        // the id the camera uses. So net-colour has 36 disabled, while net-rgb has 37 disabled.
        QTest::addColumn<QByteArray>("camera");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("present");
        QTest::newRow("colour: temperature") << QByteArray("net-colour") << 4 << true;
        QTest::newRow("colour: no red gain") << QByteArray("net-colour") << 19 << false;
        QTest::newRow("colour: vertical flip by 129") << QByteArray("net-colour") << 36 << false;
        QTest::newRow("colour: horizontal flip") << QByteArray("net-colour") << 37 << true;
        QTest::newRow("colour: rectangle") << QByteArray("net-colour") << 32 << true;
        QTest::newRow("rgb: red gain") << QByteArray("net-rgb") << 19 << true;
        QTest::newRow("rgb: no tint") << QByteArray("net-rgb") << 5 << false;
        QTest::newRow("rgb: horizontal flip by 130") << QByteArray("net-rgb") << 37 << false;
        QTest::newRow("mono: no white balance") << QByteArray("net-mono") << 12 << false;
        QTest::newRow("mono: exposure") << QByteArray("net-mono") << 1 << true;
        QTest::newRow("unused id") << QByteArray("net-colour") << 15 << false;
    }
    void descriptorsTellWhatEachCameraHas()
    {
        QFETCH(QByteArray, camera);
        QFETCH(int, id);
        QFETCH(bool, present);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera(camera.constData(), &record));
        // The field is inverted: zero in disabled means that the camera has the parameter.
        QCOMPARE(descriptor(record, id).disabled == 0, present);
        SdkHandle h = Ksn_Open(&record);
        QVERIFY(h);
        int value = -1;
        const int status = Ksn_get_Para(h, id, &value);
        // For net-colour, id 36 is disabled in the record yet can still be read, so the flips are
        // judged apart from the present column.
        if (id == 36 || id == 37)
            QCOMPARE(status, SDK_S_OK); // a flip answers to both of its ids
        else
            QCOMPARE(status, present ? SDK_S_OK : SDK_E_NOTIMPL);
        // A freshly started camera holds its defaults, which this compares for ids 1, 4 and 19.
        // The rows for 32 and 37 check the status alone; the rectangle's values depend on the
        // current frame size.
        if (present && id < 32)
            QCOMPARE(value, descriptor(record, id).defaultValue);
    }

    void parameterSurvivesCloseAndOpen()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        SdkHandle h = openCamera("net-colour", &record);
        QVERIFY(h);
        int w = 0, hgt = 0;
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        QCOMPARE(w, 64);
        // Id 39 is the index into the camera's resolution list. Index 2 is the third size, 16x12,
        // which shows up in Ksn_get_Size only after the camera is opened again.
        QCOMPARE(Ksn_put_Para(h, 39, 2), SDK_S_OK);
        QCOMPARE(Ksn_put_Para(h, 9, 17), SDK_S_OK);
        QCOMPARE(Ksn_put_Para(h, 129, 1), SDK_S_OK);
        // The new resolution applies at the next opening.
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        QCOMPARE(w, 64);
        QCOMPARE(Ksn_Close(h), SDK_S_OK);

        // The record filled in before the changes still opens the camera. The values come from
        // what the library kept while the camera was closed, not from the record.
        h = Ksn_Open(&record);
        QVERIFY(h);
        int value = -1;
        QCOMPARE(Ksn_get_Para(h, 39, &value), SDK_S_OK);
        QCOMPARE(value, 2);
        QCOMPARE(Ksn_get_Para(h, 9, &value), SDK_S_OK);
        QCOMPARE(value, 17);
        QCOMPARE(Ksn_get_Para(h, 129, &value), SDK_S_OK);
        QCOMPARE(value, 1);
        QCOMPARE(Ksn_get_Para(h, 13, &value), SDK_S_OK);
        QCOMPARE(value, 0); // the camera bins down to its smaller sizes
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        QCOMPARE(w, 16);
        QCOMPARE(hgt, 12);
    }

    void parameterWrites_data()
    {
        // A readBack of -1 marks ids that have no value to read. Writes outside the range succeed
        // and are moved to the nearest limit: 500 for id 6 is stored as 100, and 1 for id 1 is
        // raised to 100.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("readBack");
        QTest::newRow("in range") << 6 << 40 << SDK_S_OK << 40;
        QTest::newRow("above range clamps") << 6 << 500 << SDK_S_OK << 100;
        QTest::newRow("below range clamps") << 1 << 1 << SDK_S_OK << 100;
        QTest::newRow("resolution index clamps") << 39 << 99 << SDK_S_OK << 2;
        QTest::newRow("read only") << 13 << 1 << SDK_E_ACCESSDENIED << 0;
        QTest::newRow("missing") << 19 << 5 << SDK_E_NOTIMPL << -1;
        QTest::newRow("unknown id") << 77 << 5 << SDK_E_INVALIDARG << -1;
        QTest::newRow("negative id") << -3 << 5 << SDK_E_INVALIDARG << -1;
        QTest::newRow("rectangle kept as written") << 34 << 39 << SDK_S_OK << 39;
        QTest::newRow("monochrome") << 128 << 5 << SDK_S_OK << 1;
    }
    void parameterWrites()
    {
        QFETCH(int, id);
        QFETCH(int, value);
        QFETCH(int, status);
        QFETCH(int, readBack);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-colour");
        QVERIFY(h);
        QCOMPARE(Ksn_put_Para(h, id, value), status);
        // The status is ignored because the missing and unknown ids fail here. The preset -1 then
        // remains and meets the expected readBack of those rows.
        int read = -1;
        Ksn_get_Para(h, id, &read);
        QCOMPARE(read, readBack);
        // Ids without a value are left out, since a null pointer and a bad id would then compete
        // for the status.
        if (readBack != -1)
            QCOMPARE(Ksn_get_Para(h, id, nullptr), SDK_E_POINTER);
    }

    // The sampling choice shows 0 as binning and 1 as skipping; any other value turns
    // it off. Whatever the resolution, the camera reports one of the two.
    void binSkipIsAModeAtEveryResolution()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-colour", &record));
        QCOMPARE(descriptor(record, 13).disabled, 0);
        QCOMPARE(descriptor(record, 13).minimum, 0);
        QCOMPARE(descriptor(record, 13).maximum, 1);
        // A new resolution takes effect at the next opening, so every round opens the camera to
        // set the index, closes it, and opens it again to read the mode.
        for (int index = 0; index < 3; ++index) {
            SdkHandle h = Ksn_Open(&record);
            QVERIFY(h);
            QCOMPARE(Ksn_put_Para(h, 39, index), SDK_S_OK);
            QCOMPARE(Ksn_Close(h), SDK_S_OK);
            h = Ksn_Open(&record);
            QVERIFY(h);
            int mode = -1;
            QCOMPARE(Ksn_get_Para(h, 13, &mode), SDK_S_OK);
            QVERIFY2(mode == 0 || mode == 1, QByteArray::number(mode));
            QCOMPARE(Ksn_Close(h), SDK_S_OK);
        }
    }

    // The white-balance rectangle is in the coordinates of the frames the camera sends:
    // its default fits a small sensor, and a new resolution carries it along.
    void whiteBalanceRectangleStaysOnTheFrame()
    {
        // Stepping lets the test produce the one frame that the white balance is to measure.
        KsnSim_SetStepped(1);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-colour", &record));
        // The four descriptors have to be consistent in themselves: each default must lie within
        // its own limits.
        for (int id = 32; id <= 35; ++id) {
            const SdkNetParamDescriptor& d = descriptor(record, id);
            QVERIFY2(d.minimum <= d.defaultValue && d.defaultValue <= d.maximum, QByteArray::number(id));
        }
        SdkHandle h = Ksn_Open(&record);
        QVERIFY(h);
        // The whole default rectangle must fit the 64x48 frame, which a default meant for a larger
        // sensor would not.
        QVERIFY2(QRect(0, 0, 64, 48).contains(wbRect(h)), QByteArray::number(wbRect(h).left()));
        // Written as the program writes it, in the lower right part of a 64x48 frame.
        const int written[4] = {40, 30, 20, 15};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Ksn_put_Para(h, 32 + i, written[i]), SDK_S_OK);
        QCOMPARE(wbRect(h), QRect(40, 30, 20, 15));
        // Index 2 selects 16x12, a quarter of 64x48 in both directions, from the next opening on.
        QCOMPARE(Ksn_put_Para(h, 39, 2), SDK_S_OK);
        QCOMPARE(Ksn_Close(h), SDK_S_OK);

        h = Ksn_Open(&record); // now 16x12
        QVERIFY(h);
        // A quarter of 40, 30, 20 and 15 is 10, 7.5, 5 and 3.75. Cutting the edges down to whole
        // pixels gives left 10, top 7, right 60/4 = 15 and bottom 45/4 = 11, so the size is 5 by 4
        // and the rectangle ends inside the 12 rows.
        QCOMPARE(wbRect(h), QRect(10, 7, 5, 4));
        // One-push white balance measures inside the rectangle and completes.
        QCOMPARE(Ksn_put_Para(h, 11, 0), SDK_S_OK);
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        // Writing 1 to id 12 asks for a single measurement. The next frame carries it out and sets
        // the parameter back to 0, which is how completion is seen below.
        QCOMPARE(Ksn_put_Para(h, 12, 1), SDK_S_OK);
        QCOMPARE(KsnSim_Step(h, 1), 1);
        int mode = -1;
        QCOMPARE(Ksn_get_Para(h, 12, &mode), SDK_S_OK);
        QCOMPARE(mode, 0);
    }

    // The default rectangle is given for the largest frame; a camera that starts at a
    // smaller one has it on that frame.
    void whiteBalanceRectangleOfACameraStartingSmall()
    {
        // The three numbers of param.39 are minimum, maximum and default, so this camera starts at
        // index 1, which is 320x240.
        const QByteArray config =
            "[sdk]\ndiscovery_ms = 0\n[camera]\nkind = colour\nid = cam\nname = Camera\n"
            "resolutions = 640x480, 320x240\nparam.39 = 0 1 1\n";
        QVERIFY(startLibrary(m_dir, m_log, config));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("cam", &record));
        SdkHandle h = Ksn_Open(&record);
        QVERIFY(h);
        int w = 0, hgt = 0;
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        QCOMPARE(w, 320);
        // A quarter of the frame in from the left and top and half its size: 80 = 320/4, 60 =
        // 240/4, 160 = 320/2 and 120 = 240/2. On the 640x480 frame the same rectangle is 160, 120,
        // 320, 240.
        QCOMPARE(wbRect(h), QRect(80, 60, 160, 120));
    }

    // A configured range of the resolution index cannot reach past the resolution list.
    void resolutionIndexStaysInsideTheList()
    {
        // The first camera gives its range before its resolution list and the second after it, so
        // the limit must hold in either order. With three sizes the maximum 10 becomes 2; with two
        // sizes the maximum 9 becomes 1 and the default 7 must come down as well.
        const QByteArray config = "[sdk]\ndiscovery_ms = 0\n[camera]\nid = cam\nname = Camera\n"
                                  "param.39 = 0 10 0\nresolutions = 64x48, 32x24, 16x12\n"
                                  "[camera]\nid = cam2\nname = Camera 2\n"
                                  "resolutions = 64x48, 32x24\nparam.39 = 0 9 7\n";
        QVERIFY(startLibrary(m_dir, m_log, config));
        for (const char* id : {"cam", "cam2"}) {
            SdkNetDeviceRecord record;
            QVERIFY(findCamera(id, &record));
            const SdkNetParamDescriptor& d = descriptor(record, 39);
            const int last = QByteArray(id) == "cam" ? 2 : 1;
            QCOMPARE(d.maximum, last);
            QVERIFY(d.defaultValue <= last);
            SdkHandle h = Ksn_Open(&record);
            QVERIFY(h);
            // 10 is past the end for both cameras, so the write succeeds and the last index is
            // stored.
            QCOMPARE(Ksn_put_Para(h, 39, 10), SDK_S_OK);
            int index = -1;
            QCOMPARE(Ksn_get_Para(h, 39, &index), SDK_S_OK);
            QCOMPARE(index, last);
            QCOMPARE(Ksn_Close(h), SDK_S_OK);
        }
    }

    void streamDeliversFramesToPull()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-rgb");
        QVERIFY(h);
        int w = 0, hgt = 0;
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        // A row takes sdkFrameStride(w) bytes, which may be more than three per pixel, so the
        // buffer is sized by the stride and not by the width.
        const size_t size = size_t(sdkFrameStride(w)) * size_t(hgt);
        std::vector<unsigned char> frame(size);
        int pw = 0, ph = 0;
        QCOMPARE(Ksn_PullImage(h, frame.data(), 24, &pw, &ph), kNoFrame); // not started
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.count(SDK_NET_EVENT_IMAGE) > 0, 5000);
        QVERIFY(!m_log.threads.count(std::this_thread::get_id()));
        QCOMPARE(Ksn_PullImage(h, frame.data(), 24, &pw, &ph), SDK_S_OK);
        QCOMPARE(pw, w);
        QCOMPARE(ph, hgt);
        // The waiting frame was just taken and another may or may not have come since. The bad
        // depth and the null buffer must therefore be reported ahead of kNoFrame for these two
        // checks to hold.
        QCOMPARE(Ksn_PullImage(h, frame.data(), 32, &pw, &ph), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_PullImage(h, nullptr, 24, &pw, &ph), SDK_E_POINTER);
        QCOMPARE(Ksn_Stop(h), SDK_S_OK);
    }

    void steppedFramesArriveOneEventEach()
    {
        KsnSim_SetStepped(1);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-mono");
        QVERIFY(h);
        QCOMPARE(KsnSim_Step(h, 3), SDK_E_UNEXPECTED); // not streaming yet
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        // Ksn_Step returns the number of frames made. The image events are counted straight
        // afterwards without waiting, so they must have been delivered by the time it returns.
        QCOMPARE(KsnSim_Step(h, 4), 4);
        QCOMPARE(m_log.count(SDK_NET_EVENT_IMAGE), 4);
        std::vector<unsigned char> frame(size_t(sdkFrameStride(48)) * 32);
        int w = 0, hgt = 0;
        // Four frames were made, yet one pull empties the camera: frames not pulled in time do not
        // queue up.
        QCOMPARE(Ksn_PullImage(h, frame.data(), 24, &w, &hgt), SDK_S_OK);
        QCOMPARE(Ksn_PullImage(h, frame.data(), 24, &w, &hgt), kNoFrame);
        // A monochrome camera sends grey pixels.
        for (int x = 0; x < 48; ++x) {
            QCOMPARE(frame[size_t(3 * x)], frame[size_t(3 * x + 1)]);
            QCOMPARE(frame[size_t(3 * x + 1)], frame[size_t(3 * x + 2)]);
        }
    }

    void automaticExposureFollowsTarget_data()
    {
        // The test starts from an exposure of 5000. With target 235 the picture has to become
        // brighter than that, with target 16 it must not.
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("longer");
        QTest::newRow("bright target") << 235 << true;
        QTest::newRow("dark target") << 16 << false;
    }
    void automaticExposureFollowsTarget()
    {
        QFETCH(int, target);
        QFETCH(bool, longer);
        KsnSim_SetStepped(1);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-colour");
        QVERIFY(h);
        // Id 11 switches automatic exposure and id 3 is its target. The exposure written next is
        // the starting point that the five frames move away from.
        QCOMPARE(Ksn_put_Para(h, 11, 1), SDK_S_OK);
        QCOMPARE(Ksn_put_Para(h, 3, target), SDK_S_OK);
        QCOMPARE(Ksn_put_Para(h, 1, 5000), SDK_S_OK);
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        QCOMPARE(KsnSim_Step(h, 5), 5);
        int exposure = 0, gain = 0;
        QCOMPARE(Ksn_get_Para(h, 1, &exposure), SDK_S_OK);
        QCOMPARE(Ksn_get_Para(h, 2, &gain), SDK_S_OK);
        // Exposure up to one frame period, gain for the rest.
        QCOMPARE(int64_t(exposure) * gain > 5000 * 100, longer);
        // The correction may have gone to exposure or to gain alone, so a parameter event for
        // either id is enough.
        QTRY_VERIFY(m_log.count(SDK_NET_EVENT_PARAMETER, 1) + m_log.count(SDK_NET_EVENT_PARAMETER, 2) > 0);
    }

    void onePushWhiteBalanceNeutralisesThePicture()
    {
        KsnSim_SetStepped(1);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-rgb");
        QVERIFY(h);
        // With automatic exposure off, a change between two frames comes from the white balance
        // and not from a moving exposure.
        QCOMPARE(Ksn_put_Para(h, 11, 0), SDK_S_OK);
        QCOMPARE(Ksn_put_Para(h, 1, 8000), SDK_S_OK); // well below white
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        std::vector<unsigned char> frame(size_t(sdkFrameStride(64)) * 48);
        // Red and blue away from green, relative to green.
        auto imbalance = [&]() {
            int w = 0, hgt = 0;
            if (KsnSim_Step(h, 1) != 1 || Ksn_PullImage(h, frame.data(), 24, &w, &hgt) != SDK_S_OK)
                return -1.0;
            double sum[3] = {};
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += frame[size_t(y * sdkFrameStride(64) + 3 * x + c)];
            return (std::abs(sum[0] - sum[1]) + std::abs(sum[2] - sum[1])) / sum[1];
        };
        const double before = imbalance();
        QVERIFY(before > 0.05); // the sensor's own colour cast
        double after = before;
        // Each push measures once; a few pushes settle whatever the scene's response.
        for (int push = 0; push < 3 && after > 0.03; ++push) {
            QCOMPARE(Ksn_put_Para(h, 12, 1), SDK_S_OK);
            // Called for the frame it makes, which the push measures. Its value is not kept,
            // because the effect of the new gains is read from the following frame.
            QVERIFY(imbalance() >= 0); // this frame is measured
            int mode = -1;
            QCOMPARE(Ksn_get_Para(h, 12, &mode), SDK_S_OK);
            QCOMPARE(mode, 0); // one push done
            after = imbalance();
        }
        // The picture must be close to neutral and also clearly better than before: a start of
        // 0.06 has to end below 0.03, not merely below 0.05.
        QVERIFY2(after < 0.05 && after < before / 2,
                 QByteArray::number(before) + " -> " + QByteArray::number(after));
        QTRY_VERIFY(m_log.count(SDK_NET_EVENT_PARAMETER, 19) + m_log.count(SDK_NET_EVENT_PARAMETER, 21) > 0);
    }

    void recordsTheCameraStreamByItsSuffix()
    {
        KsnSim_SetStepped(1);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-colour");
        QVERIFY(h);
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        // Kept in a named array so that the pointer from constData() stays valid for the call and
        // the path can be reused for the size checks.
        const QByteArray path = m_dir.filePath("stream.ser").toUtf8();
        QCOMPARE(Ksn_Record(h, path.constData()), SDK_S_OK);
        QCOMPARE(KsnSim_Step(h, 5), 5);
        // A null path ends the recording and completes the file, while the stream itself goes on.
        QCOMPARE(Ksn_Record(h, nullptr), SDK_S_OK);
        // A SER file has a 178-byte header, the frames without row padding, and an 8-byte time
        // stamp per frame at the end: 178 + 5 * 9216 + 40 = 46298 bytes.
        QCOMPARE(QFileInfo(QString::fromUtf8(path)).size(), 178 + 5 * 64 * 48 * 3 + 5 * 8);
        QCOMPARE(KsnSim_Step(h, 2), 2); // no longer recorded
        QCOMPARE(QFileInfo(QString::fromUtf8(path)).size(), 178 + 5 * 64 * 48 * 3 + 5 * 8);
        // Both a folder that does not exist and the suffix .avi are refused at the call itself,
        // before any frame is made.
        QVERIFY(Ksn_Record(h, "/nonexistent-folder/stream.mp4") < 0);
        QVERIFY(Ksn_Record(h, m_dir.filePath("stream.avi").toUtf8().constData()) < 0);
    }

    void noEventAfterClose()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-rgb");
        QVERIFY(h);
        QCOMPARE(Ksn_put_Para(h, 1, 1000), SDK_S_OK); // as fast as the camera goes
        // The slow callback makes it likely that Ksn_Close arrives while an event is being
        // delivered, the case in which it has to wait.
        m_log.sleepMs = 2;
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.count(SDK_NET_EVENT_IMAGE) > 3, 5000);
        QCOMPARE(Ksn_Close(h), SDK_S_OK);
        // No callback may still be running once Ksn_Close has returned; the pause that follows
        // then shows that none starts later either.
        QCOMPARE(m_log.inCallback.load(), 0);
        const int delivered = m_log.delivered;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(m_log.delivered.load(), delivered);
    }

    void callbackMayCloseTheCamera()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-rgb");
        QVERIFY(h);
        QCOMPARE(Ksn_put_Para(h, 1, 1000), SDK_S_OK);
        // 1 is a marker that differs from the awaited status, so the wait ends when the callback
        // has stored the result of its own call. Marker and request are set before the start,
        // since images arrive on another thread from then on.
        m_log.callStatus = 1;
        m_log.closeOnImage = h;
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.callStatus.load(), SDK_S_OK, 5000);
        const int images = m_log.count(SDK_NET_EVENT_IMAGE);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(m_log.count(SDK_NET_EVENT_IMAGE), images);
        QCOMPARE(Ksn_Close(h), SDK_E_INVALIDARG); // closed inside the callback
        // Stopping from the callback ends the stream; the camera stays open.
        h = openCamera("net-rgb");
        QVERIFY(h);
        m_log.callStatus = 1;
        m_log.stopOnImage = h;
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        QTRY_COMPARE_WITH_TIMEOUT(m_log.callStatus.load(), SDK_S_OK, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // an image queued before the stop
        const int stopped = m_log.count(SDK_NET_EVENT_IMAGE);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(m_log.count(SDK_NET_EVENT_IMAGE), stopped);
        QCOMPARE(Ksn_Close(h), SDK_S_OK);
        // Shutting down from the callback cannot wait for the callback's own thread.
        h = openCamera("net-rgb");
        QVERIFY(h);
        m_log.callStatus = 1;
        m_log.finiOnImage = true;
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        // The refused shutdown leaves the library running and the camera open. cleanup() then
        // shuts it down from the test's thread, where waiting for the callback is possible.
        QTRY_COMPARE_WITH_TIMEOUT(m_log.callStatus.load(), SDK_E_WRONG_THREAD, 5000);
    }

    void noEventAfterShutdown()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-rgb");
        QVERIFY(h);
        QCOMPARE(Ksn_put_Para(h, 1, 1000), SDK_S_OK);
        m_log.sleepMs = 2;
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
        // Fifty extra events at 2 ms each build up a backlog, so the shutdown is likely to find
        // events still undelivered.
        for (int i = 0; i < 50; ++i)
            KsnSim_RaiseEvent(200, i);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.count(SDK_NET_EVENT_IMAGE) > 3, 5000);
        QCOMPARE(Ksn_Fini(), SDK_S_OK);
        QCOMPARE(m_log.inCallback.load(), 0);
        const int delivered = m_log.delivered;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCOMPARE(m_log.delivered.load(), delivered);
        // Shutdown closed the camera: its handle is stale now.
        int w = 0, hgt = 0;
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_E_INVALIDARG);
        // The library is no longer running, so shutting it down again is an error and not a silent
        // success.
        QCOMPARE(Ksn_Fini(), SDK_E_UNEXPECTED);
    }

    void staleAndNullHandlesAreRefused()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkHandle h = openCamera("net-colour");
        QVERIFY(h);
        QCOMPARE(Ksn_Close(h), SDK_S_OK);
        int w = 0, hgt = 0, value = 0;
        // Far too small for a frame, which is enough because a stale handle has to be refused
        // before anything is written.
        unsigned char frame[16];
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_get_Para(h, 1, &value), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_PullImage(h, frame, 24, &w, &hgt), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_Close(h), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_Close(nullptr), SDK_E_POINTER);
        QCOMPARE(Ksn_put_Para(nullptr, 1, 1), SDK_E_POINTER);
        // The address of a local variable is a valid pointer but was never given out as a handle.
        // The library has to check it against its open cameras instead of using what it points to.
        int local = 0;
        QCOMPARE(Ksn_StartPullModeWithCallback(&local, nullptr), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_Record(&local, "x.ser"), SDK_E_INVALIDARG);
        QCOMPARE(KsnSim_Step(&local, 1), SDK_E_INVALIDARG);
    }

    void openIsExclusiveAndNeedsAListedCamera()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-mono", &record));
        SdkHandle h = Ksn_Open(&record);
        QVERIFY(h);
        QVERIFY(!Ksn_Open(&record));
        QCOMPARE(Ksn_Close(h), SDK_S_OK);

        // The copy differs from a listed record in the id alone, which shows that the id decides
        // whether a camera is found.
        SdkNetDeviceRecord unknown = record;
        std::strcpy(unknown.id, "not-on-the-network");
        QVERIFY(!Ksn_Open(&unknown));
        int sizes[128];
        QCOMPARE(Ksn_get_Resolution(&unknown, sizes), 0);
        QVERIFY(!Ksn_Open(nullptr));
    }

    void cameraLeavingTheNetworkChangesTheList()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-rgb", &record));
        QCOMPARE(KsnSim_SetVisible("net-rgb", 0), SDK_S_OK);
        // The first of the two events is the one from start-up, still in the log; the second
        // reports that the camera has gone.
        QTRY_COMPARE(m_log.count(SDK_NET_EVENT_DEVICELIST), 2);
        SdkNetDeviceRecord records[SDK_MAX_NET_DEVICES];
        QCOMPARE(Ksn_Enum(records, SDK_MAX_NET_DEVICES), 2);
        QVERIFY(!findCamera("net-rgb", &record));
        QVERIFY(!Ksn_Open(&record));
        QCOMPARE(KsnSim_SetVisible("net-rgb", 1), SDK_S_OK);
        QTRY_COMPARE(m_log.count(SDK_NET_EVENT_DEVICELIST), 3);
        QVERIFY(findCamera("net-rgb", &record));
    }

    void raisedEventsReachTheCallback()
    {
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        QCOMPARE(KsnSim_RaiseEvent(SDK_NET_EVENT_ERROR, 7), SDK_S_OK);
        // Delivery happens on another thread, so the test waits. Counting with 7 checks that the
        // parameter arrives along with the event code.
        QTRY_COMPARE(m_log.count(SDK_NET_EVENT_ERROR, 7), 1);
    }

    void injectedFaults_data()
    {
        // Entries are named by the part after the Ksn prefix, including the underscore.
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("open") << QByteArray("_Open");
        QTest::newRow("start") << QByteArray("_StartPullModeWithCallback");
        QTest::newRow("get") << QByteArray("_get_Para");
        QTest::newRow("size") << QByteArray("_get_Size");
    }
    void injectedFaults()
    {
        QFETCH(QByteArray, entry);
        QVERIFY(startLibrary(m_dir, m_log, smallCameras()));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-colour", &record));
        constexpr int status = static_cast<int32_t>(0x80070015u);
        // Arms one failure for the named entry. Calls to other entries do not use it up, so in the
        // later rows Ksn_Open succeeds and the fault is still waiting for its own call.
        KsnSim_FailNext(entry.constData(), status, 1);
        int value = 0, w = 0, hgt = 0;
        SdkHandle h = Ksn_Open(&record);
        if (entry == "_Open") {
            QVERIFY(!h);
            // The single failure was spent on the first attempt, so the second one succeeds and
            // the row continues with an open camera.
            h = Ksn_Open(&record);
        }
        QVERIFY(h);
        if (entry == "_StartPullModeWithCallback")
            QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), status);
        if (entry == "_get_Para")
            QCOMPARE(Ksn_get_Para(h, 1, &value), status);
        if (entry == "_get_Size")
            QCOMPARE(Ksn_get_Size(h, &w, &hgt), status);
        // Only the next call fails.
        QCOMPARE(Ksn_get_Para(h, 1, &value), SDK_S_OK);
        QCOMPARE(Ksn_get_Size(h, &w, &hgt), SDK_S_OK);
        QCOMPARE(Ksn_StartPullModeWithCallback(h, nullptr), SDK_S_OK);
    }

    void faultsFromTheConfiguration()
    {
        // The fault section arms two failures of Ksn_Open from the start, so the third attempt
        // below succeeds. The unknown section and the line without an equals sign must not keep
        // the library from starting.
        const QByteArray config = smallCameras() + "[fault]\nentry = _Open\nstatus = 0x80004005\ncount = 2\n"
                                                   "[nonsense]\nline without equals\n";
        QVERIFY(startLibrary(m_dir, m_log, config));
        SdkNetDeviceRecord record;
        QVERIFY(findCamera("net-mono", &record));
        QVERIFY(!Ksn_Open(&record));
        QVERIFY(!Ksn_Open(&record));
        QVERIFY(Ksn_Open(&record));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKestnamNetwork)
#include "tst_kestnamnetwork.moc"
