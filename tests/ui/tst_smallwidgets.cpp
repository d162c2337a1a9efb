// The status bar item (hidden while empty, double clicks reported) and the countdown
// dialog (one step a second, accepted at 0, rejected by Escape).
#include "textdictionary.h"
#include "ztstatusbaritem.h"
#include "zttimerdialog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Drives the two widgets directly, with no main window around them. A two-entry dictionary, shared
// by the whole run, is installed before the first test and supplies the dialog's title. The
// countdown tests block in exec(), so anything that has to happen while the dialog is open is set
// up as a timer beforehand.
class TestSmallWidgets : public QObject
{
    Q_OBJECT

private:
    TextDictionary texts{{"IDD_WAIT.t", "Please Wait"}, {"IDD_WAIT.p", "Seconds left"}};

private slots:
    void initTestCase() { setTextDictionary(&texts); }
    // The dictionary is handed over by address, so it is withdrawn before this object, which holds
    // it, is destroyed.
    void cleanupTestCase() { setTextDictionary(nullptr); }

    void statusItem()
    {
        QWidget bar;
        auto* item = new ZtStatusBarItem(QString(), &bar);
        // A child of a hidden parent is never visible, so without this the hidden check below
        // would prove nothing.
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!item->isVisible());
        QCOMPARE(item->contentsMargins(), QMargins(10, 0, 10, 0));
        item->setItemText("1920 x 1080");
        QVERIFY(item->isVisible());
        QCOMPARE(item->text(), QString("1920 x 1080"));
        item->setItemText(QString());
        QVERIFY(!item->isVisible());

        ZtStatusBarItem shown("25.0 fps", &bar);
        // A child created after its parent was shown stays hidden until it is shown itself.
        shown.show();
        QVERIFY(shown.isVisible());
        QSignalSpy spy(&shown, &ZtStatusBarItem::itemDoubleClicked);
        QTest::mouseDClick(&shown, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }

    void countdownSteps()
    {
        ZtTimerDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Please Wait"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QStringList seen;
        QTimer watch;
        // Looks every 20 ms from inside exec() and notes a text only when it differs from the last
        // one, so a second of "3" gives one entry.
        connect(&watch, &QTimer::timeout, &dialog, [&] {
            if (seen.isEmpty() || seen.last() != dialog.shownText())
                seen << dialog.shownText();
        });
        dialog.startCountdown(3);
        QCOMPARE(dialog.shownText(), QString("3"));
        watch.start(20);
        QElapsedTimer clock;
        clock.start();
        const int result = dialog.exec();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(result, int(QDialog::Accepted));
        // The last step shows 0 as the dialog accepts; a look may catch it or not.
        if (seen.size() == 4)
            QCOMPARE(seen.takeLast(), QString("0"));
        QCOMPARE(seen, (QStringList{"3", "2", "1"}));
        QCOMPARE(dialog.shownText(), QString("0"));
        // Three steps take about 3000 ms; the lower bound leaves room for timer slack, the upper
        // one for a busy machine.
        QVERIFY2(elapsed >= 2500 && elapsed < 30000, qPrintable(QString::number(elapsed)));
    }

    void countdownFromZero()
    {
        ZtTimerDialog dialog;
        dialog.startCountdown(0);
        QCOMPARE(dialog.shownText(), QString("0"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // A start at 0 is not accepted at once: one step still runs, taking 0 to -1.
        QCOMPARE(dialog.shownText(), QString("-1"));
    }

    void escapeRejects()
    {
        ZtTimerDialog dialog;
        dialog.startCountdown(30);
        // Escape comes at 50 ms, well before the first one-second step, so the count is still 30.
        QTimer::singleShot(50, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(dialog.remaining(), 30);
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
