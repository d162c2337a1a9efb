// The trigger panel: time fields to microseconds in 64 bits, which fields a maximum
// enables, the source list with and without I/O lines and what each source locks, the
// single/loop/sequence buttons' shared running state, the modes and the gain rule.
#include "checkrow.h"
#include "sliderrow.h"
#include "textdictionary.h"
#include "zttriggerpanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Lets a QVariant hold the enum, which the spies need to hand back signal arguments. It has to
// stand at global scope, before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(eTriggerType)

namespace {

// The control's own state, whatever its group box says.
bool own(const QWidget* w)
{
    // setEnabled(false) on a widget sets this attribute, while a disabled parent does not.
    // isEnabled would be false for everything in the trigger group in video mode and hide what the
    // panel decided for each field.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

// The result keeps the order of timeFields: hours, minutes, seconds, milliseconds, microseconds.
QList<bool> enabledFields(ZtTriggerPanel& panel)
{
    QList<bool> list;
    for (QSpinBox* field : panel.timeFields())
        list << own(field);
    return list;
}

QStringList entries(QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Expects five values in the order of the fields. They are set one after another, so the panel
// passes through intermediate times and only the last signal carries the full one.
void setFields(ZtTriggerPanel& panel, QList<int> values)
{
    for (int i = 0; i < 5; ++i)
        panel.timeFields().at(i)->setValue(values.at(i));
}

} // namespace

// Each test drives a fresh panel through its setters or buttons and watches both sides: the state
// of the controls and the signals meant for the camera.
class TestZtTriggerPanel : public QObject
{
    Q_OBJECT

private:
    // Distinct captions let the tests read the running state from a button's text and the order of
    // the sources from the list.
    TextDictionary texts{
        {"ids_si", "Single"},         {"ids_lp", "Loop"},         {"ids_sq", "Sequence"},
        {"ids_stop", "Stop"},         {"ids_sw", "Software"},     {"ids_extrigger", "External"},
        {"ids_ioctrlii", "Isolated"}, {"ids_ioctrlg0", "GPIO 0"}, {"ids_ioctrlg1", "GPIO 1"},
        {"ids_ioctrlco", "Counter"},  {"ids_ioctrlpw", "PWM"}};

private slots:
    void initTestCase()
    {
        setTextDictionary(&texts);
        // The spy finds argument types by their registered names when it is made, so this must run
        // before any spy on the trigger signal.
        qRegisterMetaType<eTriggerType>("eTriggerType");
    }
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void triggerTimeOfFields_data()
    {
        QTest::addColumn<QList<int>>("fields"); // h, min, s, ms, µs
        QTest::addColumn<quint64>("micros");
        // 75 minutes are 4500000000 microseconds, just past the 4294967295 that 32 bits can hold.
        QTest::newRow("75 min") << QList<int>{0, 75, 0, 0, 0} << quint64(4500000000ULL);
        QTest::newRow("1 h") << QList<int>{1, 0, 0, 0, 0} << quint64(3600000000ULL);
        // 1 h, 2 min and 3 s are 3723 seconds; 4 ms and 5 µs fill the last six digits with 004005.
        QTest::newRow("every unit") << QList<int>{1, 2, 3, 4, 5} << quint64(3723004005ULL);
        // 99 hours, minutes and seconds are 356400 + 5940 + 99 = 362439 seconds. Each field may go
        // past its natural limit of 59 or 23, so the units have to be added up.
        QTest::newRow("all at maximum") << QList<int>{99, 99, 99, 999, 999} << quint64(362439999999ULL);
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0} << quint64(0);
    }
    void triggerTimeOfFields()
    {
        QFETCH(QList<int>, fields);
        QFETCH(quint64, micros);
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        QSignalSpy changed(&panel, &ZtCapturePanel::triggerTimeChange);
        setFields(panel, fields);
        QCOMPARE(panel.triggerTime(), micros);
        // Writing zeros may change no field and so send nothing, and last() must not be called on
        // an empty spy.
        if (micros != 0)
            QCOMPARE(changed.last().at(0).value<qulonglong>(), qulonglong(micros));
    }

    // A field is open when one of its units fits into the maximum. The time itself is split into
    // the largest units first.
    void setTriggerTimeSplitsAndEnables_data()
    {
        QTest::addColumn<quint64>("time");
        QTest::addColumn<quint64>("maximum");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("1 h of 2 h") << quint64(3600000000ULL) << quint64(7200000000ULL)
                                    << QList<int>{1, 0, 0, 0, 0} << QList<bool>{true, true, true, true, true};
        // 5 seconds hold no whole minute or hour, so those two fields are locked. 1500000
        // microseconds split into 1 s and 500 ms.
        QTest::newRow("maximum 5 s") << quint64(1500000) << quint64(5000000) << QList<int>{0, 0, 1, 500, 0}
                                     << QList<bool>{false, false, true, true, true};
        // 61000001 microseconds are 1 min, 1 s and 1 µs; the zero milliseconds in between must not
        // shift the rest.
        QTest::newRow("maximum 2 min") << quint64(61000001) << quint64(120000000) << QList<int>{0, 1, 1, 0, 1}
                                       << QList<bool>{false, true, true, true, true};
        QTest::newRow("maximum 999 us") << quint64(10) << quint64(999) << QList<int>{0, 0, 0, 0, 10}
                                        << QList<bool>{false, false, false, false, true};
        QTest::newRow("maximum 0") << quint64(0) << quint64(0) << QList<int>{0, 0, 0, 0, 0}
                                   << QList<bool>{false, false, false, false, false};
        // The maximum is 25 hours, so a calculation that wraps at a day would lock the hours. The
        // time is the 75 minutes from above, now shown as 1 h 15 min.
        QTest::newRow("a day and more")
            << quint64(4500000000ULL) << quint64(90000000000ULL) << QList<int>{1, 15, 0, 0, 0}
            << QList<bool>{true, true, true, true, true};
    }
    void setTriggerTimeSplitsAndEnables()
    {
        QFETCH(quint64, time);
        QFETCH(quint64, maximum);
        QFETCH(QList<int>, fields);
        QFETCH(QList<bool>, enabled);
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        panel.setTriggerTime(time, maximum);
        QList<int> values;
        for (QSpinBox* field : panel.timeFields())
            values << field->value();
        QCOMPARE(values, fields);
        QCOMPARE(enabledFields(panel), enabled);
        // Splitting and adding up must be exact inverses, to the last microsecond.
        QCOMPARE(panel.triggerTime(), time);
    }

    void sourceLists_data()
    {
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<bool>("ioLines");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("listEnabled");
        // 0x80000 offers the software source and 0x100000 the external one; 0x180000 is both
        // together. A list with fewer than two entries leaves nothing to choose and is disabled.
        QTest::newRow("software, no lines") << quint64(0x80000) << false << QStringList{"Software"} << false;
        QTest::newRow("both, no lines")
            << quint64(0x180000) << false << QStringList{"Software", "External"} << true;
        QTest::newRow("hardware, no lines") << quint64(0x100000) << false << QStringList{"External"} << false;
        // With I/O lines the external source is replaced by five named lines that come before
        // Software, so Software moves from index 1 to 5.
        QTest::newRow("both, lines") << quint64(0x180000) << true
                                     << QStringList{"Isolated", "GPIO 0", "GPIO 1",
                                                    "Counter",  "PWM",    "Software"}
                                     << true;
        // The lines come with the hardware flag: without it they do not appear, even though the
        // camera has them.
        QTest::newRow("software, lines") << quint64(0x80000) << true << QStringList{"Software"} << false;
        QTest::newRow("none") << quint64(0) << true << QStringList{} << false;
    }
    void sourceLists()
    {
        QFETCH(quint64, flags);
        QFETCH(bool, ioLines);
        QFETCH(QStringList, items);
        QFETCH(bool, listEnabled);
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        QSignalSpy change(&panel, &ZtCapturePanel::triggerSourceChange);
        panel.fillTriggerSources(flags, ioLines);
        QCOMPARE(entries(panel.sourceList()), items);
        QCOMPARE(own(panel.sourceList()), listEnabled);
        QCOMPARE(change.count(), 0); // refilling tells the camera nothing
    }

    // The list here is the long one, so index 3 is Counter, 4 is PWM and 5 is Software.
    void sourceLocks()
    {
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        // A maximum of 5 seconds leaves seconds, milliseconds and microseconds open, the state
        // that a source without a lock must return to.
        panel.setTriggerTime(0, 5000000);
        panel.fillTriggerSources(0x180000, true);
        QSignalSpy change(&panel, &ZtCapturePanel::triggerSourceChange);
        panel.setTriggerSource(4, true);
        QCOMPARE(enabledFields(panel), (QList<bool>{false, false, false, false, false}));
        QVERIFY(!own(panel.countField()));
        QVERIFY(!own(panel.singleButton()));
        // The time fields come back as the maximum allows, not all five, while the count stays
        // locked.
        panel.setTriggerSource(3, true);
        QCOMPARE(enabledFields(panel), (QList<bool>{false, false, true, true, true}));
        QVERIFY(!own(panel.countField()));
        panel.setTriggerSource(5, true);
        QCOMPARE(enabledFields(panel), (QList<bool>{false, false, true, true, true}));
        QVERIFY(own(panel.countField()));
        QVERIFY(own(panel.singleButton()) && own(panel.loopButton()) && own(panel.sequenceButton()));
        // One signal for each of the three valid choices above.
        QCOMPARE(change.count(), 3);
        QCOMPARE(change.at(2).at(0).toInt(), 5);
        panel.setTriggerSource(9, false); // outside the list: no entry, nothing sent
        QCOMPARE(panel.sourceList()->currentIndex(), -1);
        QVERIFY(!own(panel.sourceList()));
        QCOMPARE(change.count(), 3);
    }

    // Single, loop and sequence act as one switch: the pressed button becomes Stop, and pressing
    // it again ends the run.
    void buttonsShareRunningState()
    {
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        panel.setVideoMode(false);
        // Without lines Software is index 0 and External is index 1.
        panel.fillTriggerSources(0x180000, false); // software first
        panel.setTriggerSource(0, true);
        QSignalSpy trig(&panel, &ZtCapturePanel::trigger);
        // The press alone must start the trigger. The release that follows adds no action, as the
        // list of actions below confirms.
        QTest::mousePress(panel.singleButton(), Qt::LeftButton);
        QCOMPARE(panel.singleButton()->text(), QString("Stop"));
        QVERIFY(panel.isTriggerRunning());
        QTest::mouseRelease(panel.singleButton(), Qt::LeftButton);
        QTest::mousePress(panel.singleButton(), Qt::LeftButton);
        QTest::mouseRelease(panel.singleButton(), Qt::LeftButton);
        QCOMPARE(panel.singleButton()->text(), QString("Single"));
        QVERIFY(!panel.isTriggerRunning());

        // Emits the button's signal directly, which runs the same handler without a mouse.
        panel.loopButton()->pressed();
        QCOMPARE(panel.loopButton()->text(), QString("Stop"));
        panel.loopButton()->pressed();
        panel.sequenceButton()->pressed();
        QCOMPARE(panel.sequenceButton()->text(), QString("Stop"));
        QList<int> actions;
        for (const QList<QVariant>& call : trig)
            actions << call.at(0).value<eTriggerType>();
        // In order: single, stop, loop, stop, sequence. The sequence is left running for the reset
        // below.
        QCOMPARE(actions, (QList<int>{1, 0, 3, 0, 2}));

        // Reset: every caption back, stop sent, the flag cleared.
        panel.resetTriggerButtons();
        QCOMPARE(panel.sequenceButton()->text(), QString("Sequence"));
        QVERIFY(!panel.isTriggerRunning());
        QCOMPARE(trig.last().at(0).value<eTriggerType>(), TRIGGER_STOP);

        // Sequence under a hardware source: nothing.
        panel.setTriggerSource(1, true);
        // Counted after the source has changed, so only the press can add to it.
        const int before = trig.count();
        panel.sequenceButton()->pressed();
        QCOMPARE(trig.count(), before);
        QCOMPARE(panel.sequenceButton()->text(), QString("Sequence"));
    }

    void lockingByCameraValues()
    {
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        // Uses the list with I/O lines, where source 5 is Software and 2 is GPIO 1.
        panel.fillTriggerSources(0x180000, true);
        CameraParam param;
        param[ParamTriggerSource] = {5, 0, 5, true};
        // The maximum of 5000000 microseconds decides the fields checked below: hours and minutes
        // stay locked.
        param[ParamTriggerTime] = {10000, 10, 5000000, true};
        panel.setTriggerEnabled(true, &param);
        QVERIFY(own(panel.singleButton()) && own(panel.loopButton()));
        QVERIFY(own(panel.sourceList()));
        QCOMPARE(enabledFields(panel), (QList<bool>{false, false, true, true, true}));
        // Locking overrides everything the record allows, the radio button for video included.
        panel.setTriggerEnabled(false, &param);
        QVERIFY(!own(panel.singleButton()) && !own(panel.sequenceButton()) && !own(panel.optionButton()) &&
                !own(panel.countField()));
        QVERIFY(!own(panel.videoRadio()));
        QCOMPARE(enabledFields(panel), (QList<bool>{false, false, false, false, false}));
        // A hardware source, marked as not changeable: the list is locked and so is the single
        // button, while the sequence button stays open.
        param[ParamTriggerSource] = {2, 0, 5, false};
        panel.setTriggerEnabled(true, &param);
        QVERIFY(!own(panel.singleButton()));
        QVERIFY(own(panel.sequenceButton()));
        QVERIFY(!own(panel.sourceList()));
        panel.setTriggerEnabled(true, nullptr); // no record: nothing to read, no crash
    }

    // Automatic exposure locks the gain in video mode only. The test switches it on once and then
    // changes nothing but the mode.
    void modes()
    {
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        QVERIFY(panel.videoRadio()->isChecked());
        QVERIFY(!panel.triggerGroup()->isEnabled());
        QSignalSpy mode(&panel, &ZtCapturePanel::captureModeChanged);
        panel.setAEChecked(true);
        // Already in video mode, yet the call counts as an announcement, which is why two signals
        // are expected below.
        panel.setVideoMode(true);
        QVERIFY(!panel.gainRow()->isSliderEnabled());
        panel.setVideoMode(false);
        QVERIFY(panel.isTriggerMode());
        QVERIFY(panel.triggerGroup()->isEnabled());
        QVERIFY(!panel.videoGroup()->isEnabled());
        QVERIFY(panel.gainRow()->isSliderEnabled());
        QCOMPARE(mode.count(), 2);
        QCOMPARE(mode.at(1).at(0).toBool(), false);
        // The gain travels in trigger mode even with automatic exposure on.
        QSignalSpy gain(&panel, &ZtCapturePanel::expGainValueChanged);
        // Range ends of 0 and 0 are passed because only the value matters here.
        panel.setGain(50, 0, 0);
        QCOMPARE(gain.count(), 1);
        panel.setVideoMode(true);
        // Back in video mode with automatic exposure on, the gain is no longer sent, so the count
        // stays at 1.
        panel.setGain(60, 0, 0);
        QCOMPARE(gain.count(), 1);
        // Clicking the checked radio again still announces the mode.
        panel.videoRadio()->click();
        // Two announcements from before, one from the setter above and one from this click.
        QCOMPARE(mode.count(), 4);
    }

    void exposureControls()
    {
        QWidget owner;
        ZtTriggerPanel panel(&owner);
        panel.setExpTimeSlider(100, 1, 5000);
        QSignalSpy moved(&panel, &ZtCapturePanel::expTimeValueChanged);
        panel.setExpTimeSlider(101, 0, 0);
        QCOMPARE(panel.expTimeSliderPosition(), 100);
        QSlider* slider = panel.exposureRow()->slider();
        // Imitates a drag: however the value changes while the handle is down, one signal is
        // expected in all.
        slider->setSliderDown(true);
        slider->setValue(300);
        slider->setSliderDown(false);
        QCOMPARE(moved.count(), 1);
        // 3723004500 does not fit a signed 32-bit number, hence the long literal. Its 3723 whole
        // seconds read as 1 h, 2 min and 3 s.
        panel.setExpTimeText(3723004500LL);
        QCOMPARE(panel.exposureRow()->valueText(), QString("01h02m03s4.00ms"));
        // The gain is counted in hundredths, so 100 is shown as 1.0.
        panel.setGainText(100);
        QCOMPARE(panel.gainRow()->valueText(), QString("1.0"));
        QSignalSpy ae(&panel, &ZtCapturePanel::aexpStateChanged);
        panel.setAEChecked(true);
        // 2 is the value of Qt::Checked: the signal carries a check state and not a bool.
        QCOMPARE(ae.at(0).at(0).toInt(), 2);
        // Automatic exposure swaps the two rows: the target becomes adjustable and the exposure
        // time is locked.
        QVERIFY(panel.targetRow()->isSliderEnabled());
        QVERIFY(!panel.exposureRow()->isSliderEnabled());
        // Must be set before setCtrlEnabled: enabling the row then still leaves the button for
        // typing a value disabled.
        panel.expTimeEditable = false;
        panel.setCtrlEnabled(ZtTriggerPanel::Exposure, true);
        QVERIFY(!panel.exposureRow()->valueButton()->isEnabled());
        // Numbers outside the field are clamped to its ends, 65534 above and 1 below. The second
        // argument decides whether the field is open.
        panel.setTriggerNumber(70000, true);
        QCOMPARE(panel.countField()->value(), 65534);
        panel.setTriggerNumber(0, false);
        QCOMPARE(panel.countField()->value(), 1);
        QVERIFY(!own(panel.countField()));
    }
};

QTEST_MAIN(TestZtTriggerPanel)
#include "tst_zttriggerpanel.moc"
