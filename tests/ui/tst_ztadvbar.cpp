// The advanced tool bar's toggles: which action each click leaves enabled, what it
// emits, what stopProcess emits for the mode that is on, and the shortcuts.
#include "startup.h"
#include "textdictionary.h"
#include "ztadvbar.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

// The toggles test is driven by short step strings, one character per call on a fresh bar, and
// compares the full list of emitted modes and the final enabled state of both actions.
class TestZtAdvBar : public QObject
{
    Q_OBJECT

private slots:
    void toggles_data();
    void toggles();
    void shortcuts();
};

void TestZtAdvBar::toggles_data()
{
    // Actions: s stitch click, e depth-of-field click, x stopProcess, + enable both.
    QTest::addColumn<QString>("steps");
    // Modes as integers, in order of emission: 0 comes from the stitch action, 1 from the
    // depth-of-field action.
    QTest::addColumn<QList<int>>("emitted");
    QTest::addColumn<bool>("stitchEnabled");
    QTest::addColumn<bool>("edfEnabled");
    QTest::newRow("depth of field on") << "+e" << QList<int>{1} << false << true;
    // The second click emits the same mode again, so a receiver has to treat the signal as a
    // toggle.
    QTest::newRow("depth of field twice") << "+ee" << QList<int>{1, 1} << true << true;
    QTest::newRow("stitching on") << "+s" << QList<int>{0} << true << false;
    QTest::newRow("stitching twice") << "+ss" << QList<int>{0, 0} << true << true;
    QTest::newRow("stop while idle") << "+x" << QList<int>{} << true << true;
    // Unlike a second click, stopProcess emits the mode but leaves the other action disabled. In
    // "+sx" the list becomes 0, 0 and depth of field stays off until setActionsEnabled(true), as
    // "+sx+" shows.
    QTest::newRow("stop after stitching") << "+sx" << QList<int>{0, 0} << true << false;
    QTest::newRow("stop after depth of field") << "+ex" << QList<int>{1, 1} << false << true;
    QTest::newRow("stop, then enable") << "+sx+" << QList<int>{0, 0} << true << true;
    // The first stop ends the mode, so the second finds nothing running and emits nothing.
    QTest::newRow("stop twice") << "+exx" << QList<int>{1, 1} << false << true;
}

void TestZtAdvBar::toggles()
{
    QFETCH(QString, steps);
    QFETCH(QList<int>, emitted);
    QFETCH(bool, stitchEnabled);
    QFETCH(bool, edfEnabled);
    TextDictionary texts{{"ids_stitch", "Stitch"}, {"ids_edf", "EDF"}};
    setTextDictionary(&texts);
    ZtAdvBar bar;
    // Both actions start disabled, and trigger() does nothing on a disabled action, so each row
    // begins with "+".
    QVERIFY(!bar.stitchAction()->isEnabled() && !bar.edfAction()->isEnabled());
    QList<int> seen;
    connect(&bar, &ZtAdvBar::process, this, [&seen](eAdvMode mode) { seen << int(mode); });
    for (QChar step : steps) {
        if (step == 's')
            bar.stitchAction()->trigger();
        else if (step == 'e')
            bar.edfAction()->trigger();
        else if (step == 'x')
            bar.stopProcess();
        else
            bar.setActionsEnabled(true);
    }
    QCOMPARE(seen, emitted);
    QCOMPARE(bar.stitchAction()->isEnabled(), stitchEnabled);
    QCOMPARE(bar.edfAction()->isEnabled(), edfEnabled);
    // The dictionary is a local of this function, so its pointer is withdrawn before it goes out
    // of scope.
    setTextDictionary(nullptr);
}

void TestZtAdvBar::shortcuts()
{
    ZtAdvBar bar;
    QCOMPARE(bar.stitchAction()->shortcut(), QKeySequence(QStringLiteral("Alt+T")));
    QCOMPARE(bar.edfAction()->shortcut(), QKeySequence(QStringLiteral("Alt+F")));
    QCOMPARE(bar.iconSize(), QSize(toolIconSize, toolIconSize));
    QVERIFY(!bar.isFloatable());
}

QTEST_MAIN(TestZtAdvBar)
#include "tst_ztadvbar.moc"
