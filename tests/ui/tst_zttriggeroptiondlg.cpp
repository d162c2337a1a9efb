// The trigger and input/output option dialog: the record's round trip through the boxes,
// the enabled controls for each line, direction and output mode, what OK stores per line,
// Cancel keeping the record, the show modes and the input/output tab.
#include "iooptions.h"
#include "textdictionary.h"
#include "ztsavepanel.h"
#include "zttriggeroptiondlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

// Checks the dialog from outside: each test builds its own ZtTriggerOptionDlg, sets its boxes as a
// user would, clicks a button and compares the options record or the state of the boxes. sample()
// supplies the record most tests start from, and enables() turns the state of ten controls into
// one string that the table test can compare. The only state shared between tests is the text
// dictionary, which is set before the first test and cleared after the last.
IoOptions sample()
{
    // The two debouncer times differ, 300 and 900, so a time read from or stored to the wrong line
    // shows at once. Fields not set here keep the defaults of IoOptions.
    IoOptions r;
    r.reserved = 42;
    r.debouncerIso = 300;
    r.debouncerGpio0 = 900;
    r.triggerDelay = 12345;
    r.strobeDelay = 5;
    r.strobeDuration = 6;
    r.userValue = 7;
    r.counterValue = 8;
    return r;
}

// Enabled states as 0/1 of: GPIO mode, debouncer, activation, trigger delay, inverter,
// output mode, strobe type, strobe delay, strobe duration, user value.
QString enables(ZtTriggerOptionDlg& d)
{
    // The position in the string names the control: "0111000000" means that debouncer, activation
    // and trigger delay are enabled, "0000110000" inverter and output mode. Changing the order of
    // the list changes the meaning of each string in enableTable_data().
    QString s;
    for (QWidget* w : std::initializer_list<QWidget*>{
             d.gpioModeCombo, d.debouncerSpin, d.activationCombo, d.triggerDelaySpin, d.inverterCombo,
             d.outputModeCombo, d.strobeTypeCombo, d.strobeDelaySpin, d.strobeDurationSpin, d.userValueSpin})
        s += w->isEnabled() ? '1' : '0';
    return s;
}

} // namespace

class TestZtTriggerOptionDlg : public QObject
{
    Q_OBJECT
    TextDictionary texts{{"ids_ioctrl", "Input/Output"}, {"ids_ioctrloc", "Opto-isolated"}};

private slots:
    void initTestCase() { setTextDictionary(&texts); }
    // The dictionary is a member of this object, so the global pointer is cleared before the
    // object goes away.
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void recordRoundTrip()
    {
        ZtTriggerOptionDlg d;
        const IoOptions r = sample();
        d.setIoOptions(r);
        QCOMPARE(d.debouncerSpin->value(), 300);
        QCOMPARE(d.triggerDelaySpin->value(), 12345);
        QCOMPARE(d.counterValueSpin->value(), 8);
        d.okButton()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(d.options == r); // the reserved field travels through untouched

        // The expected record starts as a copy of the first one, so the second OK must also leave
        // the delays, both debouncer times, the user value and the counter value as they were.
        IoOptions combos = r;
        d.lineCombo->setCurrentIndex(2);
        d.gpioModeCombo->setCurrentIndex(1);
        d.inverterCombo->setCurrentIndex(0);
        // With GPIO0 as output this box is disabled, yet its index can still be set by code, and
        // OK must store the 3 all the same.
        d.activationCombo->setCurrentIndex(3);
        d.outputModeCombo->setCurrentIndex(5);
        d.strobeTypeCombo->setCurrentIndex(1);
        d.counterSourceCombo->setCurrentIndex(2);
        d.auxSourceCombo->setCurrentIndex(1);
        d.okButton()->click();
        combos.lineSelector = 2;
        combos.gpioMode = 1;
        combos.outputInverter = 0;
        combos.triggerActivation = 3;
        combos.outputMode = 5;
        combos.strobeDelayType = 1;
        combos.counterSource = 2;
        combos.auxSource = 1;
        QVERIFY(d.options == combos);
    }

    // A -1 leaves that box as the dialog set it up, so a row names just the choices it is about.
    void enableTable_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("outputMode");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("inverter");
        QTest::newRow("start") << -1 << -1 << -1 << "0111000000"
                               << "Opto-isolated" << 0;
        QTest::newRow("isolated input") << 0 << -1 << -1 << "0111000000"
                                        << "Opto-isolated" << 0;
        QTest::newRow("isolated output") << 1 << -1 << -1 << "0000110000"
                                         << "Opto-isolated" << 0;
        // Output modes 2 and 5 open the three strobe controls, mode 3 opens the user value
        // instead, and mode 1 opens neither.
        QTest::newRow("output, strobe") << 1 << -1 << 2 << "0000111110"
                                        << "Opto-isolated" << 0;
        QTest::newRow("output, user output") << 1 << -1 << 3 << "0000110001"
                                             << "Opto-isolated" << 0;
        QTest::newRow("output, timer") << 1 << -1 << 5 << "0000111110"
                                       << "Opto-isolated" << 0;
        QTest::newRow("output, exposure active") << 1 << -1 << 1 << "0000110000"
                                                 << "Opto-isolated" << 0;
        QTest::newRow("GPIO0 input") << 2 << 0 << -1 << "1111000000"
                                     << "TTL" << 1;
        QTest::newRow("GPIO0 output, strobe") << 2 << 1 << 2 << "1000111110"
                                              << "TTL" << 1;
        QTest::newRow("GPIO1 keeps the page") << 3 << -1 << -1 << "0111000000"
                                              << "Opto-isolated" << 0;
    }

    void enableTable()
    {
        QFETCH(int, line);
        QFETCH(int, direction);
        QFETCH(int, outputMode);
        QFETCH(QString, enabled);
        QFETCH(QString, format);
        QFETCH(int, inverter);
        ZtTriggerOptionDlg d;
        // The line goes first because it decides whether the direction can be chosen, and the
        // output mode last because it decides which strobe or user value boxes open.
        if (line >= 0)
            d.lineCombo->setCurrentIndex(line);
        if (direction >= 0)
            d.gpioModeCombo->setCurrentIndex(direction);
        if (outputMode >= 0)
            d.outputModeCombo->setCurrentIndex(outputMode);
        QCOMPARE(enables(d), enabled);
        QCOMPARE(d.formatLabel->text(), format);
        QCOMPARE(d.inverterCombo->currentIndex(), inverter);
        // These controls stay enabled in every row, which is why they have no digit in the string.
        QVERIFY(d.lineCombo->isEnabled() && d.counterValueSpin->isEnabled() && d.resetButton->isEnabled());
    }

    void debouncerPerLine()
    {
        ZtTriggerOptionDlg d;
        d.setIoOptions(sample());
        d.lineCombo->setCurrentIndex(2);
        QCOMPARE(d.debouncerSpin->value(), 900);
        d.debouncerSpin->setValue(1000);
        d.okButton()->click();
        QCOMPARE(d.options.debouncerGpio0, 1000);
        QCOMPARE(d.options.debouncerIso, 300);
        d.setIoOptions(d.options); // the next opening, GPIO0 still chosen
        QCOMPARE(d.debouncerSpin->value(), 1000);

        d.lineCombo->setCurrentIndex(1); // isolated output: no debouncer, shows 0
        QCOMPARE(d.debouncerSpin->value(), 0);
        QVERIFY(!d.debouncerSpin->isEnabled());
        d.okButton()->click();
        QCOMPARE(d.options.debouncerIso, 300); // not overwritten by the 0 shown
        d.lineCombo->setCurrentIndex(0);
        QCOMPARE(d.debouncerSpin->value(), 300);

        // GPIO1 shares the isolated lines' time: it shows that one, not GPIO0's, and keeps it.
        d.lineCombo->setCurrentIndex(2);
        d.lineCombo->setCurrentIndex(3);
        QCOMPARE(d.debouncerSpin->value(), 300);
        d.debouncerSpin->setValue(350);
        d.okButton()->click();
        QCOMPARE(d.options.debouncerIso, 350);
        QCOMPARE(d.options.debouncerGpio0, 1000);
    }

    void cancelKeepsTheRecord()
    {
        ZtTriggerOptionDlg d;
        const IoOptions r = sample();
        d.setIoOptions(r);
        d.lineCombo->setCurrentIndex(2);
        // This replaces the 900 shown for GPIO0; Cancel must drop it together with the trigger
        // delay of 1.
        d.debouncerSpin->setValue(5);
        d.triggerDelaySpin->setValue(1);
        d.cancelButton()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.options == r);
        QCOMPARE(d.lineCombo->currentIndex(), 2); // the choice stays for the next opening
    }

    // Both ends of the range: a default record shows 1, and 5000 is cut to the box's maximum of
    // 1023.
    void counterValueAtLeastOne()
    {
        ZtTriggerOptionDlg d;
        d.setIoOptions(IoOptions{});
        QCOMPARE(d.counterValueSpin->value(), 1);
        d.counterValueSpin->setValue(5000);
        QCOMPARE(d.counterValueSpin->value(), 1023);
    }

    void showModesAndTab()
    {
        ZtTriggerOptionDlg d;
        QCOMPARE(d.showMode, 0);
        QVERIFY(!d.savePage->isEnabled());
        d.setShowMode(2);
        QVERIFY(d.savePage->isEnabled());
        QVERIFY(d.showModeGroup->button(2)->isChecked());
        // The mode can change from code or by a click, and both ways must keep showMode and the
        // save page in step; of the modes tried, just 2 enables the page.
        d.showModeGroup->button(1)->click();
        QCOMPARE(d.showMode, 1);
        QVERIFY(!d.savePage->isEnabled());

        QCOMPARE(d.tabs->count(), 2);
        d.setIoControlSupported(false);
        QCOMPARE(d.tabs->count(), 1);
        // A repeated call must change nothing: the tab is already gone, and the remaining one has
        // to stay.
        d.setIoControlSupported(false);
        QCOMPARE(d.tabs->count(), 1);
        d.setIoControlSupported(true);
        QCOMPARE(d.tabs->count(), 2);
        // The tab comes back in its old place, index 1, with the text the dictionary holds for it.
        QCOMPARE(d.tabs->tabText(1), QString("Input/Output"));
    }

    void counterResetAtOnce()
    {
        ZtTriggerOptionDlg d;
        // The dialog is shown so that the last check means something: the reset has to be
        // signalled without OK and without closing the window.
        d.show();
        QSignalSpy reset(&d, &ZtTriggerOptionDlg::counterReset);
        d.resetButton->click();
        QCOMPARE(reset.count(), 1);
        QVERIFY(d.isVisible());
    }
};

QTEST_MAIN(TestZtTriggerOptionDlg)
#include "tst_zttriggeroptiondlg.moc"
