// Clamped reads and writes of settings groups, camera group names that come from
// outside, and the region rectangles in pixels and in thousandths of the frame.
#include "settingsaccess.h"

#include "appidentity.h"
#include "diskfaults.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QtTest>

#include <climits>

namespace {

// Runs the settings helpers against a real QSettings store and checks both what they return and
// what they leave in the store. A test creates a TemporarySettings before it first touches the
// store, puts raw values in through store, then calls a helper with a SettingsGroup. It compares
// the result, a raw value, the file's bytes, or two snapshots taken around the call. openStore
// hands out a new object that the caller owns, which is why its results go into scoped pointers.
QSettings* openStore()
{
    return new QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
}

// The key includes its group, as in "Cam/Key". The settings object is destroyed on return, which
// writes the pending change out before the helper under test runs.
void store(const QString& fullKey, const QVariant& value)
{
    QScopedPointer<QSettings> s(openStore());
    s->setValue(fullKey, value);
}

using Snapshot = QMap<QString, QString>;

// Flattens the whole store into full keys and text values. Comparing two of these maps shows
// added, removed and changed keys alike, so it can prove that a call wrote nothing.
Snapshot snapshot()
{
    QScopedPointer<QSettings> s(openStore());
    Snapshot all;
    for (const QString& key : s->allKeys())
        all.insert(key, s->value(key).toString());
    return all;
}

} // namespace

// The tests rely on each TemporarySettings starting empty: a row with nothing stored expects its
// default even though the rows before it stored a value under the same key.
class TestSettingsAccess : public QObject
{
    Q_OBJECT

private slots:
    // What the settings reader can hold: the byte array's limit, and a third of the
    // memory when it is known.
    void settingsFileFits_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("fits");
        // The factor is a 64-bit number, so 3072 * mb is computed without overflow.
        const qint64 mb = 1024 * 1024;
        QTest::newRow("100 MB, plenty of memory") << 100 * mb << 8000 * mb << true;
        // An available size of 0 means that the free memory is unknown, not that there is none, so
        // only the byte array's limit applies.
        QTest::newRow("100 MB, memory unknown") << 100 * mb << qint64(0) << true;
        // A third of 250 MB is about 83 MB, less than the file needs.
        QTest::newRow("100 MB, 250 MB free") << 100 * mb << 250 * mb << false;
        // The limit is inclusive: 300 / 3 is exactly 100.
        QTest::newRow("a third of the memory") << 100 * mb << 300 * mb << true;
        QTest::newRow("3 GB, memory unknown") << 3072 * mb << qint64(0) << false;
        // A third of 64 GB would hold the file easily, but the byte array's limit refuses it
        // whatever the memory.
        QTest::newRow("3 GB, 64 GB free") << 3072 * mb << 65536 * mb << false;
    }
    void settingsFileFits()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, available);
        QFETCH(bool, fits);
        // The leading :: picks the free function; without it the name would mean this test slot.
        QCOMPARE(::settingsFileFits(size, available), fits);
    }

    void clampedReads_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("above") << QVariant(300) << qint64(7) << qint64(0) << qint64(255) << qint64(255);
        QTest::newRow("below") << QVariant(-5) << qint64(7) << qint64(0) << qint64(255) << qint64(0);
        QTest::newRow("inside") << QVariant(42) << qint64(7) << qint64(0) << qint64(255) << qint64(42);
        QTest::newRow("absent") << QVariant() << qint64(77) << qint64(0) << qint64(255) << qint64(77);
        // The default is clamped like a stored value: 999 becomes 255.
        QTest::newRow("absent, current out of range")
            << QVariant() << qint64(999) << qint64(0) << qint64(255) << qint64(255);
        // A value that is no integer reads as 0, which is then clamped.
        QTest::newRow("not a number")
            << QVariant("abc") << qint64(7) << qint64(10) << qint64(20) << qint64(10);
        // The text is not cut to 3 or rounded to 4. It is no integer, so it reads as 0, which lies
        // inside the range and stays.
        QTest::newRow("fraction") << QVariant("3.7") << qint64(7) << qint64(-5) << qint64(5) << qint64(0);
        QTest::newRow("fraction, current inside")
            << QVariant("3.7") << qint64(2) << qint64(-5) << qint64(5) << qint64(0);
        QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4)) << qint64(42) << qint64(0) << qint64(255)
                                   << qint64(0);
        // With the limits reversed the maximum is tested first and the result is not tested again.
        // 50 is above 10 and becomes 10, although that is below the minimum of 100.
        QTest::newRow("max below min, above both")
            << QVariant(50) << qint64(0) << qint64(100) << qint64(10) << qint64(10);
        // 5 is not above the maximum of 10, so the minimum is tested next and raises it to 100.
        QTest::newRow("max below min, below both")
            << QVariant(5) << qint64(0) << qint64(100) << qint64(10) << qint64(100);
        QTest::newRow("max below min, between")
            << QVariant(50) << qint64(0) << qint64(40) << qint64(10) << qint64(10);
        // The value is above the largest signed 32-bit number, 2147483647, so it comes back intact
        // only if no step narrows it to int.
        QTest::newRow("64-bit") << QVariant(qint64(4278845940)) << qint64(0) << qint64(0)
                                << qint64(4278845940) << qint64(4278845940);
        QTest::newRow("negative range")
            << QVariant(500) << qint64(0) << qint64(-180) << qint64(180) << qint64(180);
    }
    void clampedReads()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, current);
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(qint64, expected);
        TestSupport::TemporarySettings temp;
        // An invalid variant stands for a missing key, so nothing may be written for it.
        if (stored.isValid())
            store("Cam/Key", stored);
        ParamValue entry{current, minimum, maximum, true};
        // Both readers run on the same stored value and must agree. They differ only in taking the
        // default and limits as one record or as separate arguments.
        QCOMPARE(readCameraParam(cameraSettingsGroup("Cam"), "Key", entry), expected);
        QCOMPARE(readCameraInt(cameraSettingsGroup("Cam"), "Key", current, minimum, maximum), expected);
    }

    // Every numeric reader takes a stored value that does not convert as 0, never as the
    // default: the camera readers then clamp it, the application's readers check its
    // range as they check any stored number. Nothing stored still gives the default.
    void valuesThatDoNotConvert_data()
    {
        // Names the function that the test calls for the row; the text must match the comparisons
        // there, and any unknown name ends up at the boolean reader.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<qint64>("fallback");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("expected");
        const QVariant rectangle(QRect(1, 2, 3, 4));
        const QVariant list(QStringList{"1", "2"});
        // The camera readers: 0 clamped to the range.
        QTest::newRow("camera int, text, range [5, 100]")
            << "camera int" << QVariant("abc") << qint64(50) << qint64(5) << qint64(100) << qint64(5);
        // The 0 lies above this range, so it is clamped to the upper limit, -5.
        QTest::newRow("camera int, text, range [-100, -5]")
            << "camera int" << QVariant("abc") << qint64(-50) << qint64(-100) << qint64(-5) << qint64(-5);
        QTest::newRow("camera int, text, 0 inside")
            << "camera int" << QVariant("abc") << qint64(50) << qint64(0) << qint64(100) << qint64(0);
        QTest::newRow("camera int, empty text")
            << "camera int" << QVariant("") << qint64(50) << qint64(0) << qint64(100) << qint64(0);
        // Too many digits count as a failed conversion, giving 0. The value is not held at the
        // maximum of 255.
        QTest::newRow("camera int, beyond 64 bits") << "camera int" << QVariant("99999999999999999999")
                                                     << qint64(7) << qint64(0) << qint64(255) << qint64(0);
        QTest::newRow("camera int, list")
            << "camera int" << list << qint64(7) << qint64(0) << qint64(255) << qint64(0);
        // The default of 50 is returned only because the key is missing; the text rows above have
        // the same default and do not use it.
        QTest::newRow("camera int, nothing stored")
            << "camera int" << QVariant() << qint64(50) << qint64(5) << qint64(100) << qint64(50);
        QTest::newRow("camera param, text")
            << "camera param" << QVariant("abc") << qint64(120) << qint64(16) << qint64(220) << qint64(16);
        QTest::newRow("camera param, rectangle")
            << "camera param" << rectangle << qint64(120) << qint64(16) << qint64(220) << qint64(16);
        // The application's readers: 0 where the range holds it; out of the range the
        // key's default, as for any number out of its range.
        QTest::newRow("setting int, text, any value")
            << "setting int" << QVariant("abc") << qint64(4) << qint64(INT_MIN) << qint64(INT_MAX) << qint64(0);
        // 0 lies inside the range and is taken as the setting, so the default of 2 is not used.
        QTest::newRow("setting int, text, range [0, 4]")
            << "setting int" << QVariant("abc") << qint64(2) << qint64(0) << qint64(4) << qint64(0);
        QTest::newRow("setting int, rectangle")
            << "setting int" << rectangle << qint64(1) << qint64(0) << qint64(INT_MAX) << qint64(0);
        // The two families differ here: 0 is outside 5 to 100, so this reader returns the default
        // of 50, where the camera reader returns the limit of 5.
        QTest::newRow("setting int, text, 0 out of range")
            << "setting int" << QVariant("abc") << qint64(50) << qint64(5) << qint64(100) << qint64(50);
        QTest::newRow("setting int, nothing stored")
            << "setting int" << QVariant() << qint64(4) << qint64(INT_MIN) << qint64(INT_MAX) << qint64(4);
        // The limits and the result pass through double and back. The numbers are whole, so
        // nothing is lost on the way.
        QTest::newRow("setting double, text")
            << "setting double" << QVariant("abc") << qint64(1500) << qint64(0) << qint64(1000000) << qint64(0);
        QTest::newRow("setting double, nothing stored")
            << "setting double" << QVariant() << qint64(1500) << qint64(0) << qint64(1000000) << qint64(1500);
        // Booleans: false where the value does not convert.
        QTest::newRow("setting bool, empty text")
            << "setting bool" << QVariant("") << qint64(1) << qint64(0) << qint64(1) << qint64(0);
        QTest::newRow("setting bool, rectangle")
            << "setting bool" << rectangle << qint64(1) << qint64(0) << qint64(1) << qint64(0);
        // The word "false" must be read as the value false, not as true for being a text that is
        // not empty.
        QTest::newRow("setting bool, false")
            << "setting bool" << QVariant("false") << qint64(1) << qint64(0) << qint64(1) << qint64(0);
        QTest::newRow("setting bool, 1")
            << "setting bool" << QVariant("1") << qint64(0) << qint64(0) << qint64(1) << qint64(1);
        QTest::newRow("setting bool, nothing stored")
            << "setting bool" << QVariant() << qint64(1) << qint64(0) << qint64(1) << qint64(1);
    }
    void valuesThatDoNotConvert()
    {
        QFETCH(QString, reader);
        QFETCH(QVariant, stored);
        QFETCH(qint64, fallback);
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        TestSupport::TemporarySettings temp;
        if (stored.isValid())
            store("Cam/Key", stored);
        qint64 read = 0;
        if (reader == "camera int") {
            read = readCameraInt(cameraSettingsGroup("Cam"), "Key", fallback, minimum, maximum);
        } else if (reader == "camera param") {
            read = readCameraParam(cameraSettingsGroup("Cam"), "Key", ParamValue{fallback, minimum, maximum, true});
        } else {
            // The application's readers take an open settings object and a key relative to its
            // current group, so the group is entered first. The camera readers take the group as
            // an argument instead.
            QScopedPointer<QSettings> s(openStore());
            s->beginGroup("Cam");
            if (reader == "setting int")
                read = readSettingInt(*s, "Key", fallback, minimum, maximum);
            else if (reader == "setting double")
                read = qint64(readSettingDouble(*s, "Key", double(fallback), double(minimum), double(maximum)));
            else
                read = readSettingBool(*s, "Key", fallback != 0) ? 1 : 0;
        }
        QTEST(read, "expected");
    }

    void writeThenRead()
    {
        TestSupport::TemporarySettings temp;
        writeCameraParam(applicationSettingsGroup("PanelStatus"), "PanelWb", 1);
        // 2 to the power 40 does not fit 32 bits. The upper limit of 2 to the power 50 in the read
        // below keeps clamping from hiding a wrong value.
        writeCameraParam(cameraSettingsGroup("Cam"), "Big", qint64(1) << 40);
        QCOMPARE(readCameraInt(applicationSettingsGroup("PanelStatus"), "PanelWb", 0, 0, 1), qint64(1));
        QCOMPARE(readCameraInt(cameraSettingsGroup("Cam"), "Big", 0, 0, qint64(1) << 50), qint64(1) << 40);
        QScopedPointer<QSettings> s(openStore());
        // Reads past the helpers, so an error made in the same way by writing and reading cannot
        // cancel itself out.
        QCOMPARE(s->value("PanelStatus/PanelWb").toLongLong(), qint64(1));
    }

    // Only the application's own groups are reached by name; any other name is no group.
    void applicationGroupsByName()
    {
        QCOMPARE(applicationSettingsGroup("PanelStatus").name(), QStringLiteral("PanelStatus"));
        QCOMPARE(applicationSettingsGroup("Calibration").name(), QStringLiteral("Calibration"));
        QVERIFY(applicationSettingsGroup("Camera 1").isEmpty());
        // The name has to match as a whole; starting with a known group is not enough.
        QVERIFY(applicationSettingsGroup("PanelStatus/x").isEmpty());
        QVERIFY(applicationSettingsGroup(nullptr).isEmpty());
        TestSupport::TemporarySettings temp;
        const Snapshot before = snapshot();
        writeCameraParam(applicationSettingsGroup("Camera 1"), "Key", 5);
        // Writing to an empty group does nothing at all. In particular the key does not end up at
        // the top level of the store.
        QCOMPARE(snapshot(), before);
    }

    void cameraGroupNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::newRow("plain") << "Camera 1"
                               << "Camera 1";
        // QSettings takes a slash as the separator between groups, so a name keeping it would open
        // a group inside another one. Each slash or backslash becomes an underscore.
        QTest::newRow("slash") << "a/b"
                               << "a_b";
        QTest::newRow("backslash") << "a\\b"
                                   << "a_b";
        // Once the slash is replaced, the name no longer equals an application group, so no suffix
        // is added.
        QTest::newRow("leading slash") << "/PanelStatus"
                                       << "_PanelStatus";
        // A camera with the name of an application group gets a suffix, or its values would mix
        // with the application's own.
        QTest::newRow("application group") << "PanelStatus"
                                           << "PanelStatus_camera";
        // Reserved names are matched without regard to case, while the camera's own spelling is
        // kept in the group name.
        QTest::newRow("application group, other case") << "calibration"
                                                       << "calibration_camera";
        QTest::newRow("array") << "Default_Property"
                               << "Default_Property_camera";
        QTest::newRow("dots") << ".."
                              << "..";
        // An empty name stays empty and so means no group.
        QTest::newRow("empty") << ""
                               << "";
    }
    void cameraGroupNames()
    {
        QFETCH(QString, name);
        QTEST(cameraSettingsGroup(name).name(), "group");
    }

    // Whatever a camera is called, its values land in its own group and nowhere else.
    void hostileNamesLeaveOtherGroupsAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("slashes only") << "//";
        QTest::newRow("empty") << "";
        QTest::newRow("dots") << "..";
        QTest::newRow("panel states") << "PanelStatus";
        QTest::newRow("calibrations") << "Calibration";
        QTest::newRow("other camera's child") << "Other/Inner";
    }
    void hostileNamesLeaveOtherGroupsAlone()
    {
        QFETCH(QString, name);
        TestSupport::TemporarySettings temp;
        // The stored keys are those that a badly handled name could reach: a top-level value, the
        // application's groups, the group "a" that "a/b" would open, and both levels of
        // "Other/Inner".
        store("SettingLang", "fr");
        store("PanelStatus/PanelWb", 0);
        store("Calibration/size", 1);
        // A size key beside numbered groups is how QSettings lays out an array. Overwriting that
        // size would change how many calibrations are read back, hence the write of "size" further
        // down.
        store("Calibration/1/Magnification", "10X");
        store("a/ExposureTime", 5);
        store("Other/Inner/ExposureTime", 6);
        store("Other/ExposureTime", 7);
        const Snapshot before = snapshot();

        const SettingsGroup group = cameraSettingsGroup(name);
        writeCameraParam(group, "ExposureTime", 1234);
        writeCameraParam(group, "PanelWb", 1);
        writeCameraParam(group, "size", 9);

        const Snapshot after = snapshot();
        // A key that has vanished reads as an empty text here, so removals are caught along with
        // changes.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        // The keys that are new after the writes: those in the second snapshot less those in the
        // first.
        const QStringList added = QSet<QString>(after.keyBegin(), after.keyEnd())
                                      .subtract(QSet<QString>(before.keyBegin(), before.keyEnd()))
                                      .values();
        if (name.isEmpty()) {
            QVERIFY(added.isEmpty());
            // Without a group, reading falls back to the default just as writing is dropped.
            QCOMPARE(readCameraInt(group, "ExposureTime", 3, 0, 9999), qint64(3));
        } else {
            // Three writes must give three new keys. Fewer would mean that one had landed on a key
            // that was already there.
            QCOMPARE(added.size(), 3);
            // All in one group of its own, beside the groups that were there before.
            QSet<QString> groupsBefore;
            // Takes the part before the first slash. A top-level key such as SettingLang has no
            // slash and counts as a whole, so a group of that name is ruled out too.
            for (const QString& key : before.keys())
                groupsBefore.insert(key.section('/', 0, 0));
            for (const QString& key : added) {
                // One slash means a key directly inside a top-level group, with no groups nested
                // in between.
                QVERIFY2(key.count('/') == 1, qPrintable(key));
                QVERIFY2(!groupsBefore.contains(key.section('/', 0, 0)), qPrintable(key));
            }
            QCOMPARE(readCameraInt(group, "ExposureTime", 3, 0, 9999), qint64(1234));
        }
    }

    void pixelRects_data()
    {
        QTest::addColumn<QSize>("frame");
        // Right and bottom are stored as one past the last pixel, while a QRect built from two
        // points includes both corners. A stored 110 is therefore expected as 109.
        QTest::addColumn<QList<qint64>>("stored"); // left, top, right, bottom; empty: none
        QTest::addColumn<QRect>("expected");
        // The default is 320 x 240 pixels in the middle of the frame: (1920 - 320) / 2 = 800 and
        // (1080 - 240) / 2 = 420.
        QTest::newRow("default on 1920 x 1080")
            << QSize(1920, 1080) << QList<qint64>{} << QRect(QPoint(800, 420), QPoint(1119, 659));
        // The default is larger than this frame, so it is cut down to the whole of it.
        QTest::newRow("default on a small frame")
            << QSize(160, 120) << QList<qint64>{} << QRect(QPoint(0, 0), QPoint(159, 119));
        QTest::newRow("stored") << QSize(1920, 1080) << QList<qint64>{10, 20, 110, 220}
                                << QRect(QPoint(10, 20), QPoint(109, 219));
        // -30 and -1 rise to 0; 9000 and 481 drop to 640 and 480, which makes 639 and 479 the last
        // column and row.
        QTest::newRow("clamped to the frame")
            << QSize(640, 480) << QList<qint64>{-30, -1, 9000, 481} << QRect(QPoint(0, 0), QPoint(639, 479));
    }
    void pixelRects()
    {
        QFETCH(QSize, frame);
        QFETCH(QList<qint64>, stored);
        TestSupport::TemporarySettings temp;
        // An empty list leaves all four keys out, so the reader has to supply its default
        // rectangle.
        if (!stored.isEmpty()) {
            store("Cam/WBRectLeftP", stored[0]);
            store("Cam/WBRectTopP", stored[1]);
            store("Cam/WBRectRightP", stored[2]);
            store("Cam/WBRectBottomP", stored[3]);
        }
        QTEST(readPixelAuxRect(cameraSettingsGroup("Cam"), auxRectWhiteBalanceKey, frame), "expected");
    }

    void pixelRectRoundTrip()
    {
        TestSupport::TemporarySettings temp;
        const QRect rect(QPoint(5, 6), QPoint(300, 200));
        writePixelAuxRect(cameraSettingsGroup("Cam"), auxRectBlackBalanceKey, rect);
        QScopedPointer<QSettings> s(openStore());
        QCOMPARE(s->value("Cam/BBRectRightP").toInt(), 301); // one past the last column
        QCOMPARE(s->value("Cam/BBRectBottomP").toInt(), 201);
        // Reading takes off the one that writing added, so the rectangle comes back unchanged.
        QCOMPARE(readPixelAuxRect(cameraSettingsGroup("Cam"), auxRectBlackBalanceKey, QSize(640, 480)), rect);
        // The other kinds keep their defaults.
        QCOMPARE(readPixelAuxRect(cameraSettingsGroup("Cam"), auxRectExposureKey, QSize(640, 480)),
                 QRect(QPoint(160, 120), QPoint(479, 359)));
    }

    void relativeRects()
    {
        TestSupport::TemporarySettings temp;
        // With nothing stored the region runs from 400 to 600 thousandths: 1920 * 0.4 = 768 and
        // 1920 * 0.6 = 1152. Unlike the pixel form, the far corner is used as it is, without
        // taking off one.
        QCOMPARE(readRelativeAuxRect(cameraSettingsGroup("Uvc"), auxRectExposureKey, QSize(1920, 1080)),
                 QRect(QPoint(768, 432), QPoint(1152, 648)));

        // 192 of 1920 and 108 of 1080 are both 100 thousandths; 960 and 540 are both 500. On 1280
        // x 720 these give 128, 72, 640 and 360.
        writeRelativeAuxRect(cameraSettingsGroup("Uvc"), auxRectExposureKey,
                             QRect(QPoint(192, 108), QPoint(960, 540)), QSize(1920, 1080));
        // The same relative place at another frame size.
        QCOMPARE(readRelativeAuxRect(cameraSettingsGroup("Uvc"), auxRectExposureKey, QSize(1280, 720)),
                 QRect(QPoint(128, 72), QPoint(640, 360)));

        // Stored thousandths are held between 0 and 1000. Top and bottom are not stored and keep
        // 400 and 600, which on a height of 500 give 200 and 300.
        store("Uvc/WBRectLeftP", -50);
        store("Uvc/WBRectRightP", 1500);
        QCOMPARE(readRelativeAuxRect(cameraSettingsGroup("Uvc"), auxRectWhiteBalanceKey, QSize(1000, 500)),
                 QRect(QPoint(0, 200), QPoint(1000, 300)));

        // No frame: nothing is stored rather than a division by zero.
        const Snapshot before = snapshot();
        writeRelativeAuxRect(cameraSettingsGroup("Uvc"), auxRectBlackBalanceKey, QRect(0, 0, 10, 10),
                             QSize(0, 0));
        QCOMPARE(snapshot(), before);
    }

    // A camera value written on a disk that fills at any byte leaves the store's file as it
    // was and nothing beside it; with room again it is written.
    void writeOnFullDiskKeepsTheStore()
    {
        TestSupport::TemporarySettings temp;
        {
            // The block destroys the settings object, so all 400 keys are in the file before its
            // bytes are taken as the reference.
            QScopedPointer<QSettings> s(openStore());
            for (int i = 0; i < 400; ++i)
                s->setValue(QStringLiteral("Cam/Key%1").arg(i), i);
        }
        QScopedPointer<QSettings> probe(openStore());
        const QString file = probe->fileName();
        const QByteArray original = TestSupport::fileBytes(file);
        // Makes sure that every limit tried below is smaller than the file, so that each one
        // interrupts the write.
        QVERIFY(original.size() > 2000);
        // The added key makes the new content longer than the old, so even the limit one byte
        // short of the old size runs out of room.
        for (qint64 limit : {qint64(1000), qint64(original.size() / 2), qint64(original.size() - 1)}) {
            {
                // The limit lasts as long as this object. The inner block ends it before the file
                // and its folder are examined.
                TestSupport::DiskFullAt full(limit);
                writeCameraParam(cameraSettingsGroup("Cam"), "ExposureTime", 5000);
            }
            QVERIFY2(TestSupport::fileBytes(file) == original, qPrintable(QString::number(limit)));
            // The settings file must be the folder's only entry, so no partly written file may
            // stay behind.
            QCOMPARE(TestSupport::folderEntries(QFileInfo(file).absolutePath()),
                     QStringList{QFileInfo(file).fileName()});
        }
        writeCameraParam(cameraSettingsGroup("Cam"), "ExposureTime", 5000);
        // The failed attempts must not block a later write. Key399, the last of the keys stored
        // first, shows that the older content is kept too.
        QCOMPARE(readCameraInt(cameraSettingsGroup("Cam"), "ExposureTime", 0, 0, 100000), qint64(5000));
        QCOMPARE(readCameraInt(cameraSettingsGroup("Cam"), "Key399", 0, 0, 1000), qint64(399));
    }

    // The maker's own settings file, which the settings library reads beside the store,
    // cannot be read (a folder stands in its place, which no file mode lets anyone read):
    // the store's writes go on. The store's own file in that state takes none.
    void unreadableMakerFileLeavesWritesAlone()
    {
        TestSupport::TemporarySettings temp;
        writeCameraParam(cameraSettingsGroup("Cam"), "Gain", 1);
        // This object only supplies the path of the store's file and is released before the files
        // are moved about.
        QScopedPointer<QSettings> probe(openStore());
        const QString file = probe->fileName();
        probe.reset();
        // The store's file lies in a folder named after the maker. Adding ".conf" to that folder's
        // path gives the maker's own file, which sits next to the folder.
        const QString makerFile = QFileInfo(file).absolutePath() + QStringLiteral(".conf");
        QVERIFY(QDir().mkpath(makerFile));
        writeCameraParam(cameraSettingsGroup("Cam"), "Gain", 2);
        // Looks at the bytes on disk, since a settings object might answer from values it holds in
        // memory.
        QVERIFY2(TestSupport::fileBytes(file).contains("Gain=2"), TestSupport::fileBytes(file).constData());

        QVERIFY(QDir().rmdir(makerFile));
        const QString aside = file + QStringLiteral(".aside");
        // Moving the real file away keeps its content for the last check while a folder takes over
        // its name.
        QVERIFY(QFile::rename(file, aside));
        QVERIFY(QDir().mkpath(file));
        writeCameraParam(cameraSettingsGroup("Cam"), "Gain", 3);
        // Only an empty folder can be removed this way, so this also shows that the write put
        // nothing inside it.
        QVERIFY(QDir().rmdir(file));
        QVERIFY(QFile::rename(aside, file));
        // The value from before the folder stood there is still in place: the write of 3 had no
        // effect on the file.
        QVERIFY2(TestSupport::fileBytes(file).contains("Gain=2"), TestSupport::fileBytes(file).constData());
    }
};

// The rectangles and sizes used here belong to Qt's core, so an application object without a
// display is enough.
QTEST_GUILESS_MAIN(TestSettingsAccess)
#include "tst_settingsaccess.moc"
