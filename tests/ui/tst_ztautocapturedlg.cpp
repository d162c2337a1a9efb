// The time-lapse dialog: its defaults, every frame and no limit read as 0, the spin
// boxes' bounds, and choices kept after Cancel.
#include "ztautocapturedlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

// Each test drives the dialog through its public widgets and reads the outcome back from
// interval() and count(), where 0 stands for every frame or no limit.
class TestZtAutoCaptureDlg : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        ZtAutoCaptureDlg d;
        QCOMPARE(d.interval(), 5);
        QCOMPARE(d.count(), 10);
        QVERIFY(d.intervalRadio->isChecked());
        QVERIFY(!d.everyFrameRadio->isChecked());
        QVERIFY(d.intervalSpin->isEnabled() && d.countSpin->isEnabled());
    }

    void everyFrameAndNoLimit()
    {
        ZtAutoCaptureDlg d;
        // A value other than the default 5, so that getting 60 back later proves the spin box kept
        // it while disabled.
        d.intervalSpin->setValue(60);
        d.everyFrameRadio->click();
        QVERIFY(!d.intervalSpin->isEnabled());
        QCOMPARE(d.interval(), 0);
        d.countCheck->click();
        QVERIFY(!d.countSpin->isEnabled());
        QCOMPARE(d.count(), 0);
        // Going back to the timed modes restores the earlier numbers: the 0 is only what the
        // getters report and is not written into the spin boxes.
        d.intervalRadio->click();
        d.countCheck->click();
        QCOMPARE(d.interval(), 60);
        QCOMPARE(d.count(), 10);
    }

    void bounds_data()
    {
        QTest::addColumn<bool>("intervalBox");
        QTest::addColumn<int>("typed");
        // Passed to setValue(), which clamps to the spin box's range; 3601 therefore reads back as
        // 3600.
        QTest::addColumn<int>("read");
        QTest::newRow("interval below 1") << true << 0 << 1;
        QTest::newRow("interval above an hour") << true << 3601 << 3600;
        QTest::newRow("count below 1") << false << -3 << 1;
        QTest::newRow("count above 9999") << false << 10000 << 9999;
    }

    void bounds()
    {
        QFETCH(bool, intervalBox);
        QFETCH(int, typed);
        QFETCH(int, read);
        // A fresh dialog has both limits active, so the getters return the spin box values and not
        // 0.
        ZtAutoCaptureDlg d;
        (intervalBox ? d.intervalSpin : d.countSpin)->setValue(typed);
        QCOMPARE(intervalBox ? d.interval() : d.count(), read);
    }

    void cancelKeepsChoices()
    {
        ZtAutoCaptureDlg d;
        d.show();
        d.intervalSpin->setValue(30);
        d.countCheck->click();
        d.cancelButton()->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Cancel does not roll the widgets back, so a caller has to check result() before using
        // these values.
        QCOMPARE(d.interval(), 30);
        QCOMPARE(d.count(), 0);
        d.show();
        d.okButton()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestZtAutoCaptureDlg)
#include "tst_ztautocapturedlg.moc"
