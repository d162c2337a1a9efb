// The camera parameter record's settings keys, storing and reading a camera's group with
// clamping, and the text keys of the camera codes.
#include "cameraevents.h"
#include "cameraparam.h"
#include "settingsaccess.h"

#include "appidentity.h"
#include "testsupport.h"

#include <QSet>
#include <QSettings>
#include <QtTest>

namespace {

// The caller owns the object. QSettings writes pending changes at the latest when destroyed, so
// the tests hold it in a QScopedPointer and close the scope where another reader follows.
QSettings* openStore()
{
    return new QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
}

} // namespace

class TestCameraParam : public QObject
{
    Q_OBJECT

private slots:
    void keys()
    {
        // These strings are the names under which values are stored, unusual spellings included.
        // Correcting one would cut the program off from values already saved under it.
        QCOMPARE(QLatin1String(cameraParamKey(ParamSharpness)), QLatin1String("Sharpnesss"));
        QCOMPARE(QLatin1String(cameraParamKey(ParamTargetTemperature)), QLatin1String("TargetTempture"));
        QCOMPARE(QLatin1String(cameraParamKey(ParamTriggerTime)), QLatin1String("TriggerSwitch"));
        QCOMPARE(QLatin1String(cameraParamKey(ParamExposureGain)), QLatin1String("ExposureAGain"));
        QCOMPARE(QLatin1String(cameraParamKey(ParamPreviewResolution)), QLatin1String("PreviewResolution"));
        // Entries that are not stored have a null key, and so have indexes just outside the range,
        // -1 and cameraParamCount. Callers have to test for null before using the key.
        QVERIFY(!cameraParamKey(ParamExposureTimeEditable));
        QVERIFY(!cameraParamKey(ParamPixelFormat));
        QVERIFY(!cameraParamKey(-1));
        QVERIFY(!cameraParamKey(cameraParamCount));

        // Every entry with a key is written, every written entry but the tone mapping read.
        QSet<int> keyed;
        // The expected set is built from the key function itself, so giving an entry a key without
        // adding it to the written list fails here.
        for (int i = 0; i < cameraParamCount; ++i)
            if (cameraParamKey(i))
                keyed.insert(i);
        const auto& written = writtenCameraParams();
        QCOMPARE(QSet<int>(written.begin(), written.end()), keyed);
        const auto& read = storedCameraParams();
        QSet<int> readSet(read.begin(), read.end());
        QCOMPARE(readSet.size(), 37);
        // The 37 entries read plus the tone mapping make the 38 keys that
        // toneMappingIsWrittenNotRead counts in the store.
        QCOMPARE(readSet + QSet<int>{ParamToneMapping}, keyed);
    }

    void readClamps_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("expected");
        // The maximum 0xFF0A01F4 is 4278845940, more than a signed 32-bit number holds. Cut to 32
        // bits it would turn negative and clamping would spoil the value, hence the 64-bit
        // columns.
        QTest::newRow("packed sharpness unchanged")
            << int(ParamSharpness) << QVariant(0x20000) << qint64(0x10000) << qint64(0xFF0A01F4)
            << qint64(0x20000);
        QTest::newRow("hue above range")
            << int(ParamHue) << QVariant(500) << qint64(-180) << qint64(180) << qint64(180);
        QTest::newRow("gain below range")
            << int(ParamExposureGain) << QVariant(3) << qint64(100) << qint64(500) << qint64(100);
        // Text that is not a number ends at the minimum, 20, just as a 0 would after clamping.
        QTest::newRow("wrong type") << int(ParamGamma) << QVariant("high") << qint64(20) << qint64(180)
                                    << qint64(20);
        // An invalid QVariant means that nothing is stored. The 11 set before reading then stays.
        QTest::newRow("absent keeps the probe")
            << int(ParamContrast) << QVariant() << qint64(-255) << qint64(255) << qint64(11);
    }
    void readClamps()
    {
        QFETCH(int, entry);
        QFETCH(QVariant, stored);
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        TestSupport::TemporarySettings temp;
        if (stored.isValid()) {
            // The store is destroyed at the end of this block, so the value is saved before
            // readCameraSettings looks for it.
            QScopedPointer<QSettings> s(openStore());
            s->setValue(QStringLiteral("Cam/") + QLatin1String(cameraParamKey(entry)), stored);
        }
        CameraParam params;
        // The range comes from the caller and limits what is read. 11 marks a value that reading
        // left alone.
        params[entry] = ParamValue{11, minimum, maximum, false};
        readCameraSettings(cameraSettingsGroup("Cam"), params);
        QTEST(params[entry].value, "expected");
        QCOMPARE(params[entry].minimum, minimum);
        QCOMPARE(params[entry].maximum, maximum);
        QVERIFY(!params[entry].supported); // supported flags are not stored
    }

    void toneMappingIsWrittenNotRead()
    {
        TestSupport::TemporarySettings temp;
        CameraParam params;
        // Each entry gets its own non-zero number, so a value stored under another entry's key
        // would show. All stay below 1000, so clamping changes none.
        for (int i = 0; i < cameraParamCount; ++i)
            params[i] = ParamValue{i + 1, 0, 1000, true};
        writeCameraSettings(cameraSettingsGroup("Cam"), params);

        QScopedPointer<QSettings> s(openStore());
        s->beginGroup("Cam");
        QCOMPARE(s->childKeys().size(), 38);
        QCOMPARE(s->value("ToneMapping").toInt(), ParamToneMapping + 1);
        QCOMPARE(s->value("Sharpnesss").toInt(), ParamSharpness + 1);
        s->endGroup();

        CameraParam fresh;
        // Starting at 0, which no entry was written with, makes an entry that was not read easy to
        // tell.
        for (int i = 0; i < cameraParamCount; ++i)
            fresh[i] = ParamValue{0, 0, 1000, true};
        readCameraSettings(cameraSettingsGroup("Cam"), fresh);
        QCOMPARE(fresh[ParamToneMapping].value, qint64(0));
        QCOMPARE(fresh[ParamSharpness].value, qint64(ParamSharpness + 1));
        QCOMPARE(fresh[ParamTriggerTime].value, qint64(ParamTriggerTime + 1));
        QCOMPARE(fresh[ParamBandwidth].value, qint64(0)); // never stored
    }

    // A camera whose name is an application group or contains separators stores its
    // record beside the application's groups, never inside them.
    void hostileCameraNames()
    {
        TestSupport::TemporarySettings temp;
        {
            // Closed before the cameras are written, so the application's own group already exists
            // when a camera of the same name arrives.
            QScopedPointer<QSettings> s(openStore());
            s->setValue("PanelStatus/PanelCapture", 0);
        }
        CameraParam params;
        params[ParamHue] = ParamValue{90, -180, 180, true};
        // Three ways to collide: the name of an application group, which gets the suffix _camera;
        // a slash, which QSettings takes as a group separator and which becomes an underscore; and
        // an empty name, which could put the keys at the root.
        for (const QString& name :
             {QStringLiteral("PanelStatus"), QStringLiteral("x/PanelStatus"), QString()})
            writeCameraSettings(cameraSettingsGroup(name), params);

        QScopedPointer<QSettings> s(openStore());
        s->beginGroup("PanelStatus");
        // allKeys() also lists keys in subgroups, so a camera record nested deeper inside
        // PanelStatus would be found too.
        QCOMPARE(s->allKeys(), QStringList{"PanelCapture"});
        s->endGroup();
        QVERIFY(!s->childKeys().contains("Hue")); // nothing at the root
        QCOMPARE(s->value("PanelStatus_camera/Hue").toInt(), 90);
        QCOMPARE(s->value("x_PanelStatus/Hue").toInt(), 90);
    }

    // Several codes share one text: opening, restarting and SDK events all give ids_previewfail.
    // Codes without a text, such as 7 and -1, give null and not an empty key.
    void codeTexts()
    {
        QCOMPARE(QLatin1String(errorTextKey(ERROR_OPEN_FAILED)), QLatin1String("ids_previewfail"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_RESTART_FAILED)), QLatin1String("ids_previewfail"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_DEVICE_REMOVED)), QLatin1String("ids_surpriseremoval"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_SDK_EVENT)), QLatin1String("ids_previewfail"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_SNAPSHOT_FAILED)), QLatin1String("ids_captureerror"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_RECORD_START_FAILED)), QLatin1String("ids_recordfail1"));
        QCOMPARE(QLatin1String(errorTextKey(ERROR_RECORD_FAILED)), QLatin1String("ids_recordfail1"));
        QVERIFY(!errorTextKey(7));
        QVERIFY(!errorTextKey(-1));
        QCOMPARE(QLatin1String(auxRectLabelKey(AUX_RECT_AE)), QLatin1String("ids_autoe"));
        QVERIFY(!auxRectLabelKey(0));
    }
};

QTEST_GUILESS_MAIN(TestCameraParam)
#include "tst_cameraparam.moc"
