// The exposure panels: exposure-time texts (64-bit times, the millisecond flag), which
// slider moves reach the camera, the one-step rule of the exposure slider, the range rule,
// gain texts of both variants, enabling by the automatic-exposure state.
#include "checkrow.h"
#include "sliderrow.h"
#include "ztllexppanel.h"
#include "ztnexppanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

// What a drag by the user does to a slider: down, moved, released.
void drag(QSlider* slider, int to)
{
    // Qt's slider emits sliderPressed when it goes down and sliderReleased when it comes up, so
    // the value has to change between the two calls to count as a drag. Without them, setValue
    // looks like a move made without a press.
    slider->setSliderDown(true);
    slider->setValue(to);
    slider->setSliderDown(false);
}

// The panel is parented to the owner, yet callers also hold it in a unique_ptr. That works only
// while the owner is declared first: the panel is then destroyed earlier and leaves the owner's
// child list, so it is not deleted twice.
ZtExpPanel* makePanel(bool lowLight, QWidget* owner)
{
    if (lowLight)
        return new ZtLLExpPanel(owner);
    return new ZtNExpPanel(owner);
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with its "_data" twin, whose rows it
// fetches by column name. Every test builds its own owner and panel, so no slider position, range
// or flag carries over between tests or rows.
class TestZtExpPanel : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data()
    {
        QTest::addColumn<bool>("lowLight");
        QTest::addColumn<bool>("inMs");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // With the flag off the values are microseconds. 1500000 stays in plain milliseconds,
        // while 61000000 is split into 1 min, 1 s and 0 ms. In 3723004500, 3723 s give 01h02m03s
        // and the remaining 4500 µs show as 4.00ms, so the split form drops the fraction, whereas
        // 999 rounds to 1.00ms. The 100-hour row does not fit in 32 bits, and a negative time
        // reads as zero.
        const struct {
            qint64 value;
            const char* text;
        } rows[] = {{0, "0.00ms"},
                    {999, "1.00ms"},
                    {10000, "10.00ms"},
                    {1500000, "1500.00ms"},
                    {61000000, "01m01s0.00ms"},
                    {3723004500LL, "01h02m03s4.00ms"},
                    {360000000000LL, "100h00m00s0.00ms"},
                    {-5, "0.00ms"}};
        // Both variants must give the same texts while the flag is off. Variant and value go into
        // the row name, so a failure points to one case.
        for (bool lowLight : {false, true})
            for (const auto& r : rows)
                QTest::newRow(qPrintable(QString("%1 %2").arg(lowLight ? "LL" : "N").arg(r.value)))
                    << lowLight << false << r.value << QString(r.text);
        QTest::newRow("N, ms flag, 10") << false << true << qint64(10) << QString("10.00ms");
        QTest::newRow("N, ms flag, 3723004.5 s in ms")
            << false << true << qint64(3723004) << QString("01h02m03s4.00ms");
        // The same input, 10, gives 10.00ms in the other variant with the flag set; here it is
        // still read as microseconds, 10 / 1000 = 0.01.
        QTest::newRow("LL ignores the ms flag") << true << true << qint64(10) << QString("0.01ms");
    }
    void timeText()
    {
        QFETCH(bool, lowLight);
        QFETCH(bool, inMs);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QWidget owner;
        std::unique_ptr<ZtExpPanel> panel(makePanel(lowLight, &owner));
        QCOMPARE(panel->exposureRow()->valueText(), QString("10ms"));
        // The flag has to be set before the text call, because the text is compared straight after
        // it.
        panel->exposureInMs = inMs;
        panel->setExpTimeText(value);
        QCOMPARE(panel->exposureRow()->valueText(), text);
    }

    void userMoveEmitsProgramMoveDoesNot()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        // The range is set before the spies exist, so this first move cannot add to their counts.
        panel.setExpTimeSlider(10, 1, 5000);
        QSignalSpy moved(&panel, &ZtExpPanel::valueExpTimeChanged);
        QSignalSpy released(&panel, &ZtExpPanel::expTimeSliderReleased);
        QSignalSpy anyReleased(&panel, &ZtExpPanel::sliderReleased);
        QSignalSpy pressed(&panel, &ZtExpPanel::sliderPressed);

        // Both moves are far larger than one step, so the slider really changes and the silence is
        // not due to a skipped move. The second also changes the range.
        panel.setExpTimeSlider(300, 0, 0);
        panel.setExpTimeSlider(400, 1, 6000);
        QCOMPARE(moved.count(), 0);
        // A range that pulls the handle in is no move of the user's either.
        panel.setExpTimeSlider(200, 1, 200);
        QCOMPARE(panel.exposureRow()->value(), 200);
        QCOMPARE(moved.count(), 0);
        // The wide range has to come back first, or the drag to 700 would be held at 200.
        panel.setExpTimeSlider(300, 1, 5000);

        drag(panel.exposureRow()->slider(), 700);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), 700);
        // An accessibility client sets the value without a press: it reaches the camera.
        panel.exposureRow()->slider()->setValue(650);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(moved.at(1).at(0).toInt(), 650);
        moved.clear();
        // These spies were not cleared, so they cover both moves: the drag gives one press and one
        // release, and the bare setValue adds none.
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(anyReleased.count(), 1);
        QCOMPARE(panel.exposureRow()->valueText(), QString("10ms")); // the camera's echo sets it

        // Under automatic exposure a drag reaches nobody.
        panel.setAEChecked(true);
        // Qt lets code set the value of a disabled slider, so disabling the row alone would not
        // keep these two moves from being emitted.
        drag(panel.exposureRow()->slider(), 900);
        panel.exposureRow()->slider()->setValue(950);
        QCOMPARE(moved.count(), 0);
    }

    void oneStepRule_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");
        // Starting from 100, a difference of exactly 1 is ignored in either direction, while 98
        // and 102 are applied. The last row is held at the maximum of 5000.
        QTest::newRow("same") << 100 << 100;
        QTest::newRow("one up") << 101 << 100;
        QTest::newRow("one down") << 99 << 100;
        QTest::newRow("two up") << 102 << 102;
        QTest::newRow("two down") << 98 << 98;
        QTest::newRow("beyond the range") << 9000 << 5000;
    }
    void oneStepRule()
    {
        QFETCH(int, position);
        QFETCH(int, expected);
        QWidget owner;
        ZtLLExpPanel panel(&owner);
        panel.setExpTimeSlider(100, 10, 5000);
        QCOMPARE(panel.expTimeSliderValue(), 100);
        panel.setExpTimeSlider(position, 0, 0);
        QCOMPARE(panel.expTimeSliderValue(), expected);
        QCOMPARE(panel.exposureRow()->slider()->minimum(), 10); // (p, 0, 0) keeps the range
        QCOMPARE(panel.exposureRow()->slider()->maximum(), 5000);
    }

    void rangeRule()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        QSlider* target = panel.targetRow()->slider();
        QCOMPARE(target->minimum(), 16);
        QCOMPARE(target->maximum(), 220);
        QCOMPARE(target->value(), 120);
        panel.setAETarget(200, 0, 0);
        QCOMPARE(target->minimum(), 16);
        QCOMPARE(target->value(), 200);
        panel.setAETarget(50, 0, 100); // a zero minimum with a non-zero maximum is a range
        // The value 50 fits both the old range 16 to 220 and the new one, so only the maximum
        // shows that the new range was taken.
        QCOMPARE(target->maximum(), 100);
        QCOMPARE(target->value(), 50);
        panel.setGain(250, 100, 500);
        QCOMPARE(panel.gainSliderValue(), 250);
        // Zero for both limits keeps 100 to 500, so 600 ends at 500.
        panel.setGain(600, 0, 0);
        QCOMPARE(panel.gainSliderValue(), 500);

        ZtLLExpPanel lowLight(&owner);
        QVERIFY(!lowLight.targetRow());
        lowLight.setAETarget(50, 0, 100); // no target: nothing happens
        lowLight.setAETargetText(7);
    }

    void gainTexts_data()
    {
        // One variant shows the value divided by 100 with two decimals, so 1234 becomes 12.34; the
        // other shows it undivided with one decimal.
        QTest::addColumn<bool>("lowLight");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("N 100") << false << 100 << QString("1.00");
        QTest::newRow("N 250") << false << 250 << QString("2.50");
        QTest::newRow("N 1234") << false << 1234 << QString("12.34");
        QTest::newRow("LL 100") << true << 100 << QString("100.0");
        QTest::newRow("LL 250") << true << 250 << QString("250.0");
    }
    void gainTexts()
    {
        QFETCH(bool, lowLight);
        QFETCH(int, value);
        QFETCH(QString, text);
        QWidget owner;
        std::unique_ptr<ZtExpPanel> panel(makePanel(lowLight, &owner));
        panel->setGainText(value);
        QCOMPARE(panel->gainRow()->valueText(), text);
    }

    void gainMovesEmitUnlessAutomatic()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        panel.setGain(100, 100, 1000);
        QSignalSpy gain(&panel, &ZtExpPanel::valueExpGainChanged);
        panel.setGain(300, 0, 0); // the program's move is sent too
        QCOMPARE(gain.count(), 1);
        QCOMPARE(gain.at(0).at(0).toInt(), 300);
        QCOMPARE(panel.gainRow()->valueText(), QString("3.00"));
        panel.setAEChecked(true);
        // Under automatic exposure the text still follows the slider; only the signal is held
        // back.
        panel.setGain(400, 0, 0);
        QCOMPARE(gain.count(), 1);
        QCOMPARE(panel.gainRow()->valueText(), QString("4.00"));
    }

    void targetEmitsOnlyUnderAutomatic()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        QSignalSpy target(&panel, &ZtExpPanel::valueAETgtChanged);
        // The target works the other way round from gain: its signal is held back until automatic
        // exposure is on, though the text follows at once.
        panel.setAETarget(130, 0, 0);
        QCOMPARE(target.count(), 0);
        QCOMPARE(panel.targetRow()->valueText(), QString("130"));
        panel.setAEChecked(true);
        panel.setAETarget(140, 0, 0);
        QCOMPARE(target.count(), 1);
        QCOMPARE(target.at(0).at(0).toInt(), 140);
    }

    void automaticExposureStates()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        QSignalSpy state(&panel, &ZtExpPanel::stateAEChanged);
        // Without this flag the time button would stay disabled even after automatic exposure is
        // switched off, and the last button check would fail.
        panel.expTimeEditable = true;
        panel.setAEChecked(true);
        QCOMPARE(state.count(), 1);
        // The argument is a Qt::CheckState value: 2 is checked, and 0, expected further down, is
        // unchecked.
        QCOMPARE(state.at(0).at(0).toInt(), 2);
        QVERIFY(!panel.exposureRow()->isSliderEnabled());
        QVERIFY(!panel.exposureRow()->valueButton()->isEnabled());
        QVERIFY(!panel.gainRow()->isSliderEnabled());
        QVERIFY(panel.targetRow()->isSliderEnabled());
        panel.setAEChecked(true); // no change, no signal
        QCOMPARE(state.count(), 1);
        panel.setAEChecked(false);
        QCOMPARE(state.at(1).at(0).toInt(), 0);
        QVERIFY(panel.exposureRow()->isSliderEnabled());
        QVERIFY(panel.exposureRow()->valueButton()->isEnabled());
        QVERIFY(!panel.targetRow()->isSliderEnabled());
    }

    void timeButtonNeedsEditable()
    {
        QWidget owner;
        ZtLLExpPanel panel(&owner);
        panel.setExpTimeEnabled(true);
        QVERIFY(panel.exposureRow()->isSliderEnabled());
        QVERIFY(!panel.exposureRow()->valueButton()->isEnabled());
        panel.expTimeEditable = true;
        // The call is repeated after the flag changes, so that the button's state is worked out
        // with the new value.
        panel.setExpTimeEnabled(true);
        QVERIFY(panel.exposureRow()->valueButton()->isEnabled());
        QSignalSpy edit(&panel, &ZtExpPanel::valueExpTimeEdit);
        // A disabled button ignores click(), so the signal also depends on the enabling above.
        panel.exposureRow()->valueButton()->click();
        QCOMPARE(edit.count(), 1);
    }

    void lowLightBox()
    {
        QWidget owner;
        ZtLLExpPanel panel(&owner);
        QVERIFY(!panel.lowLightRow()->checkBox()->isEnabled());
        QSignalSpy state(&panel, &ZtExpPanel::stateLLCChanged);
        panel.setLLCEnabled(true);
        panel.setLLCChecked(true);
        QVERIFY(panel.lowLightRow()->checkBox()->isEnabled());
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toInt(), 2);
        ZtNExpPanel standard(&owner);
        QVERIFY(!standard.lowLightRow());
        standard.setLLCChecked(true); // nothing to check
    }

    void collapseAnnounced()
    {
        QWidget owner;
        ZtNExpPanel panel(&owner);
        QSignalSpy hide(&panel, &ZtExpPanel::expPanelHideStatusChanged);
        panel.hideGroupBox();
        panel.hideGroupBox();
        // Each call has to announce a change, and the first one carries 1.
        QCOMPARE(hide.count(), 2);
        QCOMPARE(hide.at(0).at(0).toInt(), 1);
    }
};

// The macro supplies main() with the application object that widgets need. The moc include below
// it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestZtExpPanel)
#include "tst_ztexppanel.moc"
