// The rows the panels are built from: the range rule, values the program sets quietly,
// the user's moves of a slider told from the program's,
// the one-step rule, and out-of-range inputs held rather than wrapped.
#include "checkrow.h"
#include "comborow.h"
#include "rangerule.h"
#include "sliderrow.h"
#include "spinrow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

// Exercises the slider, spin, combo and check rows on their own, without a panel around them. The
// data-driven tests build fresh rows for each data line, apply one range or one move, and read the
// result from the widget inside the row. Signal spies tell the setters that stay silent from those
// that announce a change, and valueEdited must report the user's moves alone.
class TestPanelRows : public QObject
{
    Q_OBJECT

private slots:
    void rangeRule_data()
    {
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<int>("lowAfter");
        QTest::addColumn<int>("highAfter");
        // Zero for both ends means no range was given, so 10..20 stays; in the next two rows a
        // single zero is a real limit.
        QTest::newRow("both zero keeps") << qint64(0) << qint64(0) << 10 << 20;
        QTest::newRow("zero minimum") << qint64(0) << qint64(50) << 0 << 50;
        QTest::newRow("zero maximum") << qint64(-5) << qint64(0) << -5 << 0;
        // 5000000000 does not fit a 32-bit int. Cut to its low 32 bits it would become 705032704,
        // so the limits must be held at the ends of int instead.
        QTest::newRow("beyond int") << qint64(-5000000000LL) << qint64(5000000000LL) << INT_MIN << INT_MAX;
    }
    void rangeRule()
    {
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(int, lowAfter);
        QFETCH(int, highAfter);
        // The rows start at 10..20, unlike Qt's default of 0..99, so a kept range can be told from
        // a reset one.
        SliderRow slider("Caption", "0", 10, 20, 15);
        slider.setRangeByRule(minimum, maximum);
        QCOMPARE(slider.slider()->minimum(), lowAfter);
        QCOMPARE(slider.slider()->maximum(), highAfter);
        SpinRow spin("Caption", 10, 20, 15);
        spin.setValueByRule(15, minimum, maximum);
        QCOMPARE(spin.spinBox()->minimum(), lowAfter);
        QCOMPARE(spin.spinBox()->maximum(), highAfter);
    }

    void userMovesFromProgramMoves_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("edited");
        for (const char* program : {"setValue", "setValueIfFar", "range clamps"})
            QTest::newRow(program) << QString(program) << false;
        for (const char* user : {"PageUp", "End", "Left", "drag", "accessibility"})
            QTest::newRow(user) << QString(user) << true;
    }
    // The name of the move selects the branch, and the last else takes whatever is left, so a new
    // data row needs its own branch or it runs as the accessibility case.
    void userMovesFromProgramMoves()
    {
        QFETCH(QString, move);
        QFETCH(bool, edited);
        // Starting in the middle leaves room both ways: End reaches 100, Left goes below 50, and
        // the range 0..20 pushes the value down to 20.
        SliderRow row("Gain", "1.00", 0, 100, 50);
        QSlider* bar = row.slider();
        QSignalSpy spy(&row, &SliderRow::valueEdited);
        if (move == "setValue")
            row.setValue(70);
        else if (move == "setValueIfFar")
            row.setValueIfFar(70);
        else if (move == "range clamps")
            row.setRangeByRule(0, 20);
        else if (move == "PageUp")
            QTest::keyClick(bar, Qt::Key_PageUp);
        else if (move == "End")
            QTest::keyClick(bar, Qt::Key_End);
        else if (move == "Left")
            QTest::keyClick(bar, Qt::Key_Left);
        else if (move == "drag") {
            // Press, move and release together must count as one edit, not one for each step.
            bar->setSliderDown(true);
            bar->setSliderPosition(80);
            bar->setSliderDown(false);
        } else {
            // A change made through the accessibility interface is the user's, though no key or
            // mouse event reaches the slider.
            QAccessible::queryAccessibleInterface(bar)->valueInterface()->setCurrentValue(30);
        }
        // Without a real move, a count of zero would prove nothing for the program's rows.
        QVERIFY(row.value() != 50);
        QCOMPARE(spy.count(), edited ? 1 : 0);
        if (edited)
            QCOMPARE(spy.at(0).at(0).toInt(), row.value());
    }

    void sliderRow()
    {
        SliderRow row("Exposure", "10ms", 0, 100, 50, SliderRow::ValueButton);
        QVERIFY(row.valueButton());
        QCOMPARE(row.valueWidget(), static_cast<QWidget*>(row.valueButton()));
        QCOMPARE(row.valueText(), QString("10ms"));
        QVERIFY(row.slider()->maximumHeight() <= 16);
        QSignalSpy moved(row.slider(), &QSlider::valueChanged);
        // 51 and 49 are one step from 50 and are ignored. 49 is still measured from 50, since 51
        // was never taken; 52 is two steps away and goes through.
        row.setValueIfFar(51);
        row.setValueIfFar(49);
        QCOMPARE(moved.count(), 0);
        row.setValueIfFar(52);
        QCOMPARE(row.value(), 52);
        row.setSliderEnabled(false);
        QVERIFY(!row.isSliderEnabled());
        QVERIFY(row.captionLabel()->isEnabled()); // the caption stays readable
        SliderRow plain("Gain", "1.00", 0, 10, 0);
        QVERIFY(!plain.valueButton());
        plain.setValueText("2.00");
        QCOMPARE(plain.valueText(), QString("2.00"));
    }

    void quietSetters()
    {
        SpinRow spin("Count", 1, 100, 1, "frames");
        // QOverload picks the int version, as Qt 5 also has a valueChanged that takes a string.
        QSignalSpy spinChanged(spin.spinBox(), QOverload<int>::of(&QSpinBox::valueChanged));
        spin.setValueQuietly(7);
        QCOMPARE(spin.value(), 7);
        spin.setValueByRule(9, 0, 0);
        // The spy was already listening during setValueQuietly(7), so a count of 1 also shows that
        // the quiet call sent nothing.
        QCOMPARE(spinChanged.count(), 1); // the rule setter is an ordinary change
        spin.setValueByRule(5000000000LL, 0, 0);
        QCOMPARE(spin.value(), 100);

        ComboRow combo("Source", {"A", "B", "C"});
        QSignalSpy comboChanged(combo.comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged));
        combo.setCurrentIndexQuietly(2);
        QCOMPARE(combo.currentIndex(), 2);
        // There are three entries, so index 7 matches none and the box ends with no selection,
        // again without a signal.
        combo.setCurrentIndexQuietly(7);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(comboChanged.count(), 0);

        CheckRow check("Auto");
        QSignalSpy state(check.checkBox(), &QCheckBox::stateChanged);
        check.setCheckedQuietly(true);
        QVERIFY(check.isChecked());
        QCOMPARE(state.count(), 0);
        // This is a change only because the quiet call really checked the box; an unchanged state
        // would send nothing.
        check.setChecked(false);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toInt(), 0);
        check.setChecked(true);
        QCOMPARE(state.at(1).at(0).toInt(), 2); // the toolkit's checked state
    }
};

QTEST_MAIN(TestPanelRows)
#include "tst_panelrows.moc"
