// The exposure-time dialog: texts of values, which fields the maximum shows, the fields a
// value fills, acceptance at the ends of the range and refusal beyond them (with the
// message), 64-bit times, the ms flag.
#include "exposuretext.h"
#include "testsupport.h"
#include "textdictionary.h"
#include "ztexptimeeditdialog.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

// One row of typed input, in the order the braces in the tests fill it. Only the milliseconds are
// a double, because that field takes fractions such as 0.29, while the other three hold whole
// numbers.
struct Entry {
    int h, m, s;
    double ms;
};

// Goes through setValue, so each spin box clamps to its own range. A value outside a field's range
// would be cut silently and the test would then check another time than the one written in its
// row.
void enter(ZtExpTimeEditDialog& dialog, Entry e)
{
    dialog.hoursField()->setValue(e.h);
    dialog.minutesField()->setValue(e.m);
    dialog.secondsField()->setValue(e.s);
    dialog.millisecondsField()->setValue(e.ms);
}

// Presses OK; returns the message shown, empty when none was.
QString pressOk(ZtExpTimeEditDialog& dialog)
{
    // Calls the dialog's check directly instead of clicking a button, so the result depends on the
    // range check alone and not on how the button is found or laid out.
    return TestSupport::messageShownBy([&dialog] { dialog.checkAndAccept(); });
}

} // namespace

class TestZtExpTimeEditDialog : public QObject
{
    Q_OBJECT

private:
    // A member rather than a local, because setTextDictionary takes a pointer and the texts have
    // to outlive the dialogs made by the test methods. The two %s stand for the minimum and the
    // maximum, in that order.
    TextDictionary texts{{"ids_exptimeoutofrange", "The time must lie between %s and %s."},
                         {"ids_range", "Range"},
                         {"ids_ok", "OK"},
                         {"ids_cancel", "Cancel"}};

private slots:
    void initTestCase() { setTextDictionary(&texts); }
    // Takes the pointer back before this object, and the dictionary in it, is destroyed.
    void cleanupTestCase() { setTextDictionary(nullptr); }

    // Without the flag values are microseconds, with it they are milliseconds. That is why 2000
    // reads as 2000.00ms in the flagged row, while 10000 reads as 10.00ms in an unflagged one.
    void formatTime_data()
    {
        QTest::addColumn<bool>("msFlag");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << false << qint64(0) << "0.00ms";
        QTest::newRow("250 us") << false << qint64(250) << "0.25ms";
        QTest::newRow("10 ms") << false << qint64(10000) << "10.00ms";
        QTest::newRow("10.5 ms") << false << qint64(10500) << "10.50ms";
        QTest::newRow("1 s") << false << qint64(1000000) << "1000.00ms";
        QTest::newRow("1.5 s") << false << qint64(1500000) << "1500.00ms";
        QTest::newRow("1.0005 s") << false << qint64(1000500) << "1000.50ms";
        QTest::newRow("15 s") << false << qint64(15000000) << "15000.00ms";
        // From here on the text is split into parts. Minutes and seconds are padded to two digits,
        // the milliseconds are not, and a leading hour part appears once the value reaches an
        // hour.
        QTest::newRow("61 s") << false << qint64(61000000) << "01m01s0.00ms";
        QTest::newRow("1 h") << false << qint64(3600000000LL) << "01h00m00s0.00ms";
        // 3723004500 us is 3723 s, thus 1 h 2 min 3 s, with 4500 us left over. The split form
        // keeps whole milliseconds only, so 4.5 becomes 4.00, whereas the plain form above keeps
        // 10.50.
        QTest::newRow("1 h 2 m 3 s 4.5 ms") << false << qint64(3723004500LL) << "01h02m03s4.00ms";
        QTest::newRow("ms flag, 2000") << true << qint64(2000) << "2000.00ms";
        QTest::newRow("ms flag, 1") << true << qint64(1) << "1.00ms";
    }
    void formatTime()
    {
        QFETCH(bool, msFlag);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        // The range ends at 1000000, yet rows go up to an hour: formatting does not clamp to the
        // dialog's limits.
        ZtExpTimeEditDialog dialog(0, 0, 1000000, msFlag);
        QCOMPARE(dialog.formatTime(value), text);
    }

    void fieldsByMaximum_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<QList<bool>>("shown"); // hours, minutes, seconds, milliseconds
        // The maximum alone decides which fields appear, and reaching exactly one hour is enough
        // for the hours field. The milliseconds field stays in every row, as the smallest unit.
        QTest::newRow("1 h") << qint64(3600000000LL) << QList<bool>{true, true, true, true};
        QTest::newRow("2 min") << qint64(120000000) << QList<bool>{false, true, true, true};
        QTest::newRow("5 s") << qint64(5000000) << QList<bool>{false, false, true, true};
        QTest::newRow("250 us") << qint64(250) << QList<bool>{false, false, false, true};
    }
    void fieldsByMaximum()
    {
        QFETCH(qint64, maximum);
        QFETCH(QList<bool>, shown);
        ZtExpTimeEditDialog dialog(0, 0, maximum, false);
        // isVisible is false for the children of a window that was never shown, so without this
        // step every row would read as all hidden.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE((QList<bool>{dialog.hoursField()->isVisible(), dialog.minutesField()->isVisible(),
                              dialog.secondsField()->isVisible(), dialog.millisecondsField()->isVisible()}),
                 shown);
    }

    void rangeLabel()
    {
        ZtExpTimeEditDialog small(100, 10, 250, false);
        QCOMPARE(small.rangeText(), QString("[0.01ms,0.25ms]"));
        ZtExpTimeEditDialog large(10000, 100, 3600000000LL, false);
        QCOMPARE(large.rangeText(), QString("[0.10ms,01h00m00s0.00ms]"));
        // Each limit reads as the exposure panel shows that exposure.
        ZtExpTimeEditDialog usual(10000, 100, 15000000, false);
        QCOMPARE(usual.rangeText(), "[" + exposureTimeText(100) + "," + exposureTimeText(15000000) + "]");
        // The literal is checked as well, since the comparison above would still pass if both
        // formatting functions changed in the same way.
        QCOMPARE(usual.rangeText(), QString("[0.10ms,15000.00ms]"));
    }

    void initialFields()
    {
        // Both the value and the maximum lie above 2147483647, so a 32-bit int anywhere on the way
        // would spoil the fields.
        ZtExpTimeEditDialog hours(3723004500LL, 0, 4000000000LL, false);
        QCOMPARE(hours.hoursField()->value(), 1);
        QCOMPARE(hours.minutesField()->value(), 2);
        QCOMPARE(hours.secondsField()->value(), 3);
        QCOMPARE(hours.millisecondsField()->value(), 4.0); // whole milliseconds only
        // Same maximum as above, so the half millisecond is kept because of the value, which has
        // no larger parts, and not because of the range.
        ZtExpTimeEditDialog small(10500, 0, 4000000000LL, false);
        QCOMPARE(small.hoursField()->value(), 0);
        QCOMPARE(small.millisecondsField()->value(), 10.5);
    }

    void acceptAndRefuse_data()
    {
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<bool>("msFlag");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<double>("ms");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        QTest::newRow("minimum") << qint64(100) << qint64(5000000) << false << 0 << 0 << 0 << 0.1 << true
                                 << qint64(100);
        QTest::newRow("maximum") << qint64(100) << qint64(5000000) << false << 0 << 0 << 5 << 0.0 << true
                                 << qint64(5000000);
        // 5 s and 0.01 ms make 5000010 us, one step of 10 us over the limit. The value column is a
        // filler in refused rows, where the test compares with the starting value instead.
        QTest::newRow("just above the maximum")
            << qint64(100) << qint64(5000000) << false << 0 << 0 << 5 << 0.01 << false << qint64(0);
        QTest::newRow("just below the minimum")
            << qint64(100) << qint64(5000000) << false << 0 << 0 << 0 << 0.09 << false << qint64(0);
        // 2400000000 us no longer fits a signed 32-bit int although the hours field is 0, so the
        // minutes alone must be multiplied in 64 bits.
        QTest::newRow("40 min of 1 h") << qint64(100) << qint64(3600000000LL) << false << 0 << 40 << 0 << 0.0
                                       << true << qint64(2400000000LL);
        // Typed fractions survive next to hours: the result ends in 4500 us, although filling the
        // fields from that same value would show 4 ms.
        QTest::newRow("1 h 2 min 3 s 4.5 ms") << qint64(100) << qint64(4000000000LL) << false << 1 << 2 << 3
                                              << 4.5 << true << qint64(3723004500LL);
        // 0.29 has no exact binary form, so this row pins that the conversion still arrives at 290
        // and not one below.
        QTest::newRow("0.29 ms is 290 us")
            << qint64(1) << qint64(5000000) << false << 0 << 0 << 0 << 0.29 << true << qint64(290);
        // The milliseconds are added to the sum, not limited to 999: 1 s and 1000 ms give 2000000
        // us.
        QTest::newRow("1000 ms adds a second")
            << qint64(1) << qint64(5000000) << false << 0 << 0 << 1 << 1000.0 << true << qint64(2000000);
        // With the flag the sum is in milliseconds: 1 s and 0.5 ms make 1000.5, and the fraction
        // is cut to give 1000.
        QTest::newRow("ms flag truncates")
            << qint64(1) << qint64(2000) << true << 0 << 0 << 1 << 0.5 << true << qint64(1000);
        QTest::newRow("ms flag, above")
            << qint64(1) << qint64(2000) << true << 0 << 0 << 2 << 1.0 << false << qint64(0);
    }
    void acceptAndRefuse()
    {
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(bool, msFlag);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(double, ms);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        // The starting value 0 differs from every accepted result in the table, so an unchanged
        // value can be told from a stored one.
        ZtExpTimeEditDialog dialog(0, minimum, maximum, msFlag);
        dialog.show();
        enter(dialog, {h, m, s, ms});
        const QString message = pressOk(dialog);
        // A dialog's result starts as Rejected, so a refusal shows by the result never having been
        // set to Accepted.
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (accepted) {
            QVERIFY(message.isEmpty());
            QCOMPARE(dialog.value(), value);
        } else {
            QCOMPARE(message, "The time must lie between " + dialog.formatTime(minimum) + " and " +
                                  dialog.formatTime(maximum) + ".");
            QCOMPARE(dialog.value(), qint64(0)); // unchanged, as Cancel leaves it
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.secondsField()->value(), s); // the fields stay for correcting
        }
    }

    void percentInLanguageText()
    {
        // A language file's text is never a format string.
        TextDictionary odd{{"ids_exptimeoutofrange", "%n %x %s-%s %d"}};
        setTextDictionary(&odd);
        ZtExpTimeEditDialog dialog(0, 0, 1000, false);
        dialog.show();
        // 5 ms is above the maximum of 1000 us, which forces the message this test is about.
        enter(dialog, {0, 0, 0, 5.0});
        const QString message = pressOk(dialog);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the global pointer on the local dictionary.
        setTextDictionary(&texts);
        // The two %s are replaced and nothing else: %n, %x and %d come through as plain
        // characters.
        QCOMPARE(message, QString("%n %x 0.00ms-1.00ms %d"));
    }
};

// Supplies a main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestZtExpTimeEditDialog)
#include "tst_ztexptimeeditdialog.moc"
