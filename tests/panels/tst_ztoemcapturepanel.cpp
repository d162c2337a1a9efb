// The OEM capture panel: the edition test by maker name, the series checks with their
// messages, running and stopped states, the series values, the settings round trip,
// motor focus shown inverted, the remembered light level and the watermark text.
#include "appidentity.h"
#include "temperaturesource.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztoemcapturepanel_morav.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Returns whatever text the test puts in, so the watermark can be checked without a camera.
class FakeTemperature : public TemperatureSource
{
public:
    QString text;
    QString temperatureInfo() const override { return text; }
};

// Opens the settings under the current maker and product names. The caller owns the object and
// should destroy it before a panel reads or after a panel has written, since destruction flushes
// pending writes.
QSettings* store()
{
    return new QSettings(QString::fromLatin1(makerName()), QString::fromLatin1(productName()));
}

// Clicks the start button; returns the text of the message box shown, empty when none.
QString pressStart(ZtOemCapturePanel_MORAV& panel)
{
    // The click is passed as a callable so that the helper is already at work when a message box
    // opens. An empty result means that no check refused, and the same call serves for stopping.
    return TestSupport::messageShownBy([&panel] { panel.startButton()->click(); });
}

} // namespace

// Each test and each data row starts with fresh temporary settings, so stored values cannot leak
// between them. Tests that check what is saved let the panel die in an inner scope and then read
// the store.
class TestZtOemCapturePanel : public QObject
{
    Q_OBJECT

private:
    // Each refusal has its own wording, so a test can tell from the message which check stopped
    // the series.
    TextDictionary texts{{"ids_capspanerr", "interval is zero"}, {"ids_captterr", "total is zero"},
                         {"ids_capstless", "lead too long"},     {"ids_strtdspz", "Start series"},
                         {"ids_stopdspz", "Stop series"},        {"ids_ok", "OK"}};
    std::unique_ptr<TestSupport::TemporarySettings> settings;
    // Lives as long as the test object and so outlasts every panel built with it.
    QWidget owner;

private slots:
    // The dictionary is registered by pointer. It must be withdrawn in cleanupTestCase, before
    // this member is destroyed.
    void initTestCase() { setTextDictionary(&texts); }
    void cleanupTestCase() { setTextDictionary(nullptr); }
    // Runs before every test function and every data row. The new object is constructed before
    // reset would delete an old one, so cleanup has to empty the pointer first or two temporary
    // stores would overlap.
    void init() { settings.reset(new TestSupport::TemporarySettings); }
    void cleanup() { settings.reset(); }

    void editionByMakerName_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("oem");
        // A null QString, as opposed to an empty one, makes the test pass a null pointer, which
        // leaves the build's own maker name in force.
        QTest::newRow("this build") << QString() << false;
        QTest::newRow("Morav") << "Morav" << true;
        // The next rows pin an exact match: a longer name, a shorter one and another case must all
        // fail.
        QTest::newRow("longer") << "Morava" << false;
        QTest::newRow("shorter") << "Mora" << false;
        QTest::newRow("case") << "morav" << false;
    }
    void editionByMakerName()
    {
        QFETCH(QString, maker);
        QFETCH(bool, oem);
        // Keeps the characters alive while the raw pointer is registered. A temporary would be
        // gone before isOemEdition reads it.
        const QByteArray name = maker.toLatin1();
        setMakerNameForTesting(maker.isNull() ? nullptr : name.constData());
        // The result is kept and the name put back before comparing, because a failing QCOMPARE
        // returns at once and would leave the name set for the tests after it.
        const bool result = isOemEdition();
        setMakerNameForTesting(nullptr);
        QCOMPARE(result, oem);
    }

    // The store is empty here, so every value is the panel's own default.
    void defaults()
    {
        ZtOemCapturePanel_MORAV panel(&owner);
        QCOMPARE(panel.intervalMinutesBox()->value(), 5);
        QCOMPARE(panel.intervalSecondsBox()->value(), 0);
        QCOMPARE(panel.countBox()->value(), 10);
        QCOMPARE(panel.totalHoursBox()->value(), 24);
        QCOMPARE(panel.totalMinutesBox()->value(), 0);
        QCOMPARE(panel.leadBox()->value(), 3);
        QVERIFY(panel.loopRadio()->isChecked());
        QCOMPARE(panel.mode(), 0);
        QVERIFY(!panel.lightCheck()->isChecked());
        QVERIFY(!panel.dateCheck()->isChecked() && !panel.timeCheck()->isChecked() &&
                !panel.temperatureCheck()->isChecked());
        QVERIFY(panel.watermarkTimerRunning());
        // 5 minutes and 0 seconds make 300 seconds.
        QCOMPARE(panel.captureInterval(), 300);
        // The getters report what the series will use, not what the boxes show: in loop mode the
        // count is 0 although its box says 10, the total is 0 although its box says 24 hours, and
        // the lead is 0 while the light is off.
        QCOMPARE(panel.captureCount(), 0);
        QCOMPARE(panel.captureTotalTime(), 0);
        QCOMPARE(panel.captureLightComp(), 0);
    }

    void settingsRoundTrip()
    {
        {
            std::unique_ptr<QSettings> s(store());
            s->setValue("OemCaptureWatermarkTime", true);
            // 125 seconds must come back as 2 minutes and 5 seconds.
            s->setValue("OemCaptureTime", 125);
            s->setValue("OemCaptureNumber", 20000); // beyond the box: clamped
            // 90061 seconds are 25 hours, 1 minute and 1 second. The panel has boxes for hours and
            // minutes only, so the last second cannot survive.
            s->setValue("OemCaptureTotalTime", 25 * 3600 + 60 + 1);
            s->setValue("OemCaptureLightComp", 7);
            // Mode 0 is loop, 1 is a number of pictures and 2 is a total time.
            s->setValue("OemCaptureMode", 2);
            s->setValue("OemCaptureLight", 1);
            s->setValue("OemCaptureLightVal", 42);
        }
        {
            ZtOemCapturePanel_MORAV panel(&owner);
            QVERIFY(panel.timeCheck()->isChecked());
            QCOMPARE(panel.intervalMinutesBox()->value(), 2);
            QCOMPARE(panel.intervalSecondsBox()->value(), 5);
            QCOMPARE(panel.countBox()->value(), 9999);
            QCOMPARE(panel.totalHoursBox()->value(), 25);
            QCOMPARE(panel.totalMinutesBox()->value(), 1);
            QVERIFY(panel.totalRadio()->isChecked());
            QCOMPARE(panel.captureTotalTime(), 25 * 3600 + 60);
            QVERIFY(panel.lightCheck()->isChecked());
            // The stored lead counts now because the light is ticked. In the defaults test the
            // same getter gives 0.
            QCOMPARE(panel.captureLightComp(), 7);
            QVERIFY(panel.leadBox()->isEnabled());
            // Switching the mode changes which getter is live: the count becomes 9999 after
            // clamping, and the total drops to 0 although its boxes keep 25 hours and 1 minute.
            panel.countRadio()->click();
            QCOMPARE(panel.mode(), 1);
            QCOMPARE(panel.captureCount(), 9999);
            QCOMPARE(panel.captureTotalTime(), 0);
        }
        // Opened only after the panel is destroyed, so it shows what the panel left behind,
        // clamped and rounded values included.
        std::unique_ptr<QSettings> s(store());
        QCOMPARE(s->value("OemCaptureTotalTime").toInt(), 25 * 3600 + 60); // the second is gone
        QCOMPARE(s->value("OemCaptureTime").toInt(), 125);
        QCOMPARE(s->value("OemCaptureNumber").toInt(), 9999);
        QCOMPARE(s->value("OemCaptureMode").toInt(), 1);
        QCOMPARE(s->value("OemCaptureLight").toInt(), 1);
        QCOMPARE(s->value("OemCaptureWatermarkTime").toBool(), true);
        QCOMPARE(s->value("OemCaptureWatermarkDate").toBool(), false);
        // No camera gave the light a range: the remembered level stays as it was.
        QCOMPARE(s->value("OemCaptureLightVal").toInt(), 42);
    }

    // Another program on the same store changes the series keys while this panel lives:
    // the panel writes back only the mode chosen here; the other program's values stay.
    void otherProgramsValuesStay()
    {
        {
            std::unique_ptr<QSettings> s(store());
            s->setValue("OemCaptureNumber", 12);
            s->setValue("OemCaptureWatermarkDate", false);
        }
        {
            // The panel loads 12 and an unticked date before the store changes behind its back.
            ZtOemCapturePanel_MORAV panel(&owner);
            QCOMPARE(panel.mode(), 0);
            {
                std::unique_ptr<QSettings> s(store());
                s->setValue("OemCaptureNumber", 77);
                s->setValue("OemCaptureWatermarkDate", true);
            }
            // The one change made in this panel, and so the one stored key it has reason to
            // replace.
            panel.countRadio()->click();
            QCOMPARE(panel.mode(), 1);
        }
        std::unique_ptr<QSettings> s(store());
        // A panel that wrote back all its controls would put 12 here again.
        QCOMPARE(s->value("OemCaptureNumber").toInt(), 77);
        QCOMPARE(s->value("OemCaptureWatermarkDate").toBool(), true);
        QCOMPARE(s->value("OemCaptureMode").toInt(), 1);
        // What the store lacked is written.
        QCOMPARE(s->value("OemCaptureTime").toInt(), 300);
    }

    // Two kinds of repair: text that is no number and an unknown mode fall back to the default,
    // while a number below the lead box's range is clamped to its minimum of 1.
    void badStoredValues()
    {
        {
            std::unique_ptr<QSettings> s(store());
            s->setValue("OemCaptureTime", "soon");
            s->setValue("OemCaptureMode", 9);
            s->setValue("OemCaptureLightComp", -4);
        }
        ZtOemCapturePanel_MORAV panel(&owner);
        QCOMPARE(panel.captureInterval(), 300);
        QVERIFY(panel.loopRadio()->isChecked());
        QCOMPARE(panel.leadBox()->value(), 1);
    }

    // The rows come in near pairs that differ in one input, so each check is pinned from both
    // sides. An empty message means the series must start.
    void seriesChecks_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("totalMinutes");
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("leadSeconds");
        QTest::addColumn<QString>("message");
        QTest::newRow("interval 0, loop") << 0 << 0 << 0 << 24 << 0 << false << 3 << "interval is zero";
        QTest::newRow("interval 0, total") << 0 << 0 << 2 << 0 << 0 << false << 3 << "interval is zero";
        QTest::newRow("total 0 h 0 min") << 1 << 0 << 2 << 0 << 0 << false << 3 << "total is zero";
        // The same 6 seconds, light and lead are refused in the next row, in loop mode. Only the
        // total mode makes the difference.
        QTest::newRow("total mode skips the lead rule") << 0 << 6 << 2 << 1 << 0 << true << 3 << "";
        // With a lead of 3 seconds, exactly half the interval, the start is refused, while 2
        // seconds pass in the next row. The limit therefore lies at half the interval, which
        // itself is already too long.
        QTest::newRow("6 s with lead 3 s") << 0 << 6 << 0 << 24 << 0 << true << 3 << "lead too long";
        QTest::newRow("6 s with lead 2 s") << 0 << 6 << 1 << 24 << 0 << true << 2 << "";
        QTest::newRow("lead unused without light") << 0 << 6 << 0 << 24 << 0 << false << 3 << "";
        // The seconds box accepts 60, and the check must use the sum: a lead of 59 stays under
        // half of 120 but would be refused against 60 seconds alone.
        QTest::newRow("1 min 60 s is 120 s") << 1 << 60 << 0 << 24 << 0 << true << 59 << "";
    }
    void seriesChecks()
    {
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, mode);
        QFETCH(int, hours);
        QFETCH(int, totalMinutes);
        QFETCH(bool, light);
        QFETCH(int, leadSeconds);
        QFETCH(QString, message);
        ZtOemCapturePanel_MORAV panel(&owner);
        panel.show();
        panel.intervalMinutesBox()->setValue(minutes);
        panel.intervalSecondsBox()->setValue(seconds);
        panel.setCaptureMode(mode);
        panel.totalHoursBox()->setValue(hours);
        panel.totalMinutesBox()->setValue(totalMinutes);
        panel.lightCheck()->setChecked(light);
        panel.leadBox()->setValue(leadSeconds);
        // Made after all fields are set, so it counts nothing but the start button.
        QSignalSpy started(&panel, &ZtCapturePanel::startCapture);
        QCOMPARE(pressStart(panel), message);
        // A refused start must show its message, send nothing and leave the panel stopped.
        QCOMPARE(started.count(), message.isEmpty() ? 1 : 0);
        QCOMPARE(panel.isSeriesRunning(), message.isEmpty());
        if (message.isEmpty()) {
            // The argument tells start from stop: true here, false when a running series is ended.
            QCOMPARE(started.at(0).at(0).toBool(), true);
            QCOMPARE(panel.startButton()->text(), QString("Stop series"));
        }
    }

    void runningLocksAndStops()
    {
        ZtOemCapturePanel_MORAV panel(&owner);
        panel.show();
        // With the light ticked the lead box is enabled before the start, so finding it disabled
        // afterwards proves the lock.
        panel.lightCheck()->setChecked(true);
        QSignalSpy started(&panel, &ZtCapturePanel::startCapture);
        QCOMPARE(pressStart(panel), QString());
        // The element type is spelled out because the controls have different classes and the list
        // could not be deduced from them.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 panel.coarseAddButton(), panel.focusSlider(), panel.lightSlider(),
                 panel.intervalMinutesBox(), panel.loopRadio(), panel.countBox(), panel.leadBox(),
                 panel.dateCheck()})
            QVERIFY(!control->isEnabled());
        // The start button has to escape the lock, since it is also the only button that stops the
        // series here.
        QVERIFY(panel.startButton()->isEnabled());
        QCOMPARE(pressStart(panel), QString()); // stop
        QCOMPARE(started.at(1).at(0).toBool(), false);
        QCOMPARE(panel.startButton()->text(), QString("Start series"));
        // Stopping does not simply enable everything: each control returns to what the light and
        // the mode allow, so the lead box opens and the count box stays shut.
        QVERIFY(panel.intervalMinutesBox()->isEnabled());
        QVERIFY(panel.leadBox()->isEnabled());   // light checked
        QVERIFY(!panel.countBox()->isEnabled()); // loop mode
        panel.setSeriesRunning(false);           // already stopped: nothing
        QCOMPARE(panel.startButton()->text(), QString("Start series"));
        // A state set from outside locks the controls as a click does but emits nothing, so the
        // count stays at the one start and one stop made by the button.
        panel.setSeriesRunning(true);
        QVERIFY(!panel.focusSlider()->isEnabled());
        QCOMPARE(started.count(), 2); // the control panel's call sends nothing
    }

    void motorFocus()
    {
        ZtOemCapturePanel_MORAV panel(&owner);
        QSignalSpy focus(&panel, &ZtCapturePanel::focusValueChanged);
        // The arguments are position, minimum and maximum. The slider shows the range reversed:
        // position 30 of 0 to 100 stands at 70.
        panel.setFocusRange(30, 0, 100);
        QCOMPARE(panel.focusSlider()->value(), 70);
        QCOMPARE(panel.focusMaximumLabel()->text(), QString("100"));
        QCOMPARE(panel.focusMinimumLabel()->text(), QString("0"));
        // A coarse step is 10 on the slider: 70 becomes 80, and the motor is sent 100 - 80 = 20.
        panel.coarseAddButton()->click();
        QCOMPARE(panel.focusSlider()->value(), 80);
        QCOMPARE(focus.last().at(0).toInt(), 20);
        // A fine step is 2: 80 becomes 78, and the motor is sent 22.
        panel.fineReduceButton()->click();
        QCOMPARE(panel.focusSlider()->value(), 78);
        QCOMPARE(focus.last().at(0).toInt(), 22);
        panel.focusSlider()->setValue(95);
        panel.coarseAddButton()->click();
        QCOMPARE(panel.focusSlider()->value(), 100);
        QCOMPARE(focus.last().at(0).toInt(), -5);
        // A range whose ends are equal is not taken over, but the position still is: 10 in the
        // kept range of 0 to 100 shows as 90.
        panel.setFocusRange(10, 0, 0); // keeps the range
        QCOMPARE(panel.focusSlider()->maximum(), 100);
        QCOMPARE(panel.focusSlider()->value(), 90);
    }

    void slidersTakeKeys()
    {
        ZtOemCapturePanel_MORAV panel(&owner);
        panel.setFocusRange(30, 0, 100);
        panel.setLightRange(100, 0, 255);
        QSignalSpy focus(&panel, &ZtCapturePanel::focusValueChanged);
        QSignalSpy level(&panel, &ZtCapturePanel::lightValueChanged);
        // A position reported to the panel moves the slider without a signal. Otherwise each
        // report would come back as a command to the motor.
        panel.setFocusRange(40, 0, 100);
        QCOMPARE(focus.count(), 0);

        // A key moves the motor at once, to the position the slider shows inverted.
        QSlider* motor = panel.focusSlider();
        QTest::keyClick(motor, Qt::Key_PageUp);
        QCOMPARE(focus.count(), 1);
        // Computed from the slider, so the test does not depend on the size of a page step.
        QCOMPARE(focus.last().at(0).toInt(), 100 - motor->value());
        // End goes to the slider's maximum of 100, which is motor position 0.
        QTest::keyClick(motor, Qt::Key_End);
        QCOMPARE(focus.count(), 2);
        QCOMPARE(focus.last().at(0).toInt(), 0);
        // A drag moves it once, when it ends.
        motor->setSliderDown(true);
        motor->setSliderPosition(20);
        motor->setSliderPosition(30);
        QCOMPARE(focus.count(), 2);
        motor->setSliderDown(false);
        QCOMPARE(focus.count(), 3);
        QCOMPARE(focus.last().at(0).toInt(), 70);

        // The light follows keys, and its number with it.
        QSlider* light = panel.lightSlider();
        const int before = light->value();
        QTest::keyClick(light, Qt::Key_Home);
        QCOMPARE(light->value(), 0);
        // Makes sure Home really moved the slider; from 0 it would change nothing and send no
        // signal.
        QVERIFY(before != 0);
        QCOMPARE(level.count(), 1);
        QCOMPARE(level.last().at(0).toInt(), 0);
        QCOMPARE(panel.lightValueLabel()->text(), QString("0"));
        QTest::keyClick(light, Qt::Key_Right);
        QCOMPARE(level.last().at(0).toInt(), 1);
        QCOMPARE(panel.lightValueLabel()->text(), QString("1"));
    }

    void lightLevel()
    {
        {
            std::unique_ptr<QSettings> s(store());
            // Lies beyond the 0 to 255 range given later, so it must be clamped when used.
            s->setValue("OemCaptureLightVal", 300);
        }
        {
            ZtOemCapturePanel_MORAV panel(&owner);
            QSignalSpy level(&panel, &ZtCapturePanel::lightValueChanged);
            // Equal ends mean there is no usable range yet, so the remembered level has to wait
            // for a real one.
            panel.setLightRange(100, 5, 5); // no range: nothing
            QCOMPARE(level.count(), 0);
            QCOMPARE(panel.lightValueLabel()->text(), QString("0"));
            // The first real range brings the remembered level back. It wins over the reported
            // 100, is clamped from 300 to 255, and is emitted so that the camera follows.
            panel.setLightRange(100, 0, 255);
            QCOMPARE(level.count(), 1);
            QCOMPARE(level.at(0).at(0).toInt(), 255);
            QCOMPARE(panel.lightValueLabel()->text(), QString("255"));
            QCOMPARE(panel.lightSlider()->value(), 255);
            panel.onLightSliderMoved(40);
            QCOMPARE(level.last().at(0).toInt(), 40);
            QCOMPARE(panel.lightValueLabel()->text(), QString("40"));
            // Brings the slider itself to 40 as well, so the level saved when the panel goes is
            // not in doubt.
            panel.lightSlider()->setValue(40);
        }
        std::unique_ptr<QSettings> s(store());
        QCOMPARE(s->value("OemCaptureLightVal").toInt(), 40);
        // Removed and synced before the next panel is built, so that one finds no remembered
        // level.
        s->remove("OemCaptureLightVal");
        s->sync();
        ZtOemCapturePanel_MORAV fresh(&owner);
        QSignalSpy level(&fresh, &ZtCapturePanel::lightValueChanged);
        // The level came from the camera, so it is shown and not sent back.
        fresh.setLightRange(100, 0, 255); // nothing remembered: the camera's level
        QCOMPARE(level.count(), 0);
        QCOMPARE(fresh.lightValueLabel()->text(), QString("100"));
    }

    // The patterns are anchored at both ends, so a stray separator or an unwanted part fails the
    // row.
    void watermark_data()
    {
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("temp");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QString>("pattern");
        // A temperature is available, yet nothing is ticked: the ticks decide what appears.
        QTest::newRow("nothing") << false << false << false << "21.5"
                                 << "^$";
        QTest::newRow("date") << true << false << false << ""
                              << "^\\d{4}\\.\\d{2}\\.\\d{2}$";
        QTest::newRow("time") << false << true << false << ""
                              << "^\\d{2}:\\d{2}:\\d{2}$";
        QTest::newRow("all") << true << true << true << "21.5"
                             << "^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} 21\\.5$";
        // The space stays at the end: the separator goes with the temperature tick even when no
        // text follows it.
        QTest::newRow("temperature without camera") << true << false << true << ""
                                                    << "^\\d{4}\\.\\d{2}\\.\\d{2} $";
        // With nothing before it the temperature gets no leading space.
        QTest::newRow("temperature alone") << false << false << true << "-3.0"
                                           << "^-3\\.0$";
    }
    void watermark()
    {
        QFETCH(bool, date);
        QFETCH(bool, time);
        QFETCH(bool, temp);
        QFETCH(QString, temperature);
        QFETCH(QString, pattern);
        // Declared before the panel, so it is destroyed after it and the panel's pointer to it
        // never dangles.
        FakeTemperature camera;
        camera.text = temperature;
        ZtOemCapturePanel_MORAV panel(&owner);
        // An empty temperature in the row stands for no source at all.
        panel.setTemperatureSource(temperature.isEmpty() ? nullptr : &camera);
        panel.dateCheck()->setChecked(date);
        panel.timeCheck()->setChecked(time);
        panel.temperatureCheck()->setChecked(temp);
        QSignalSpy mark(&panel, &ZtCapturePanel::showWatermark);
        // Waiting for the signal runs the event loop so the timer can fire. Ten seconds is only an
        // upper limit for a slow machine.
        QVERIFY(mark.wait(10000)); // the one-second refresh
        const QString text = mark.last().at(0).toString();
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
        QVERIFY(!panel.dateValueLabel()->text().isEmpty()); // the values show whatever is ticked
        QCOMPARE(panel.temperatureValueLabel()->text(), temperature);
        // No event loop runs between this count and the next check, so the timer cannot slip in a
        // refresh and the one extra signal belongs to the click.
        const int before = mark.count();
        panel.dateCheck()->click(); // a tick refreshes at once
        QCOMPARE(mark.count(), before + 1);
    }
};

QTEST_MAIN(TestZtOemCapturePanel)
#include "tst_ztoemcapturepanel.moc"
