// Injected failures of the stand-ins: named by suffix or whole name, a prefixed name counts
// as its suffix, counted down call by call, cleared by a count of 0.
#include "faultmap.h"

#include <QtTest>

using standin::FaultMap;
using standin::FaultPlan;

// Plans failures in a map made for one library prefix, then plays the calls and looks at which are
// told to fail. plan() stores a name, a status and a count, key() turns a called name into the
// form stored, and take() uses up one planned failure and hands out its status. Each test builds
// its own map, so no plan carries over.
class TestFaultMap : public QObject
{
    Q_OBJECT

private slots:
    void namesAndCounts_data()
    {
        QTest::addColumn<QString>("planned");
        QTest::addColumn<QString>("called");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("failures"); // of five calls
        QTest::newRow("suffix") << "_Snap"
                                << "_Snap" << 2 << 2;
        QTest::newRow("prefixed name") << "Rvd_Snap"
                                       << "_Snap" << 1 << 1;
        QTest::newRow("whole name") << "DllEnumCamera"
                                    << "DllEnumCamera" << 3 << 3;
        // Just the map's own prefix is stripped. "Ksn_Snap" stays whole in a map for "Rvd" and so
        // does not meet "_Snap".
        QTest::newRow("other library's prefix") << "Ksn_Snap"
                                                << "_Snap" << 1 << 0;
        // With no suffix after the prefix, the name is matched as it stands.
        QTest::newRow("prefix alone") << "Rvd"
                                      << "Rvd" << 1 << 1;
        QTest::newRow("more than called") << "_Open"
                                          << "_Open" << 9 << 5;
        QTest::newRow("count 0") << "_Open"
                                 << "_Open" << 0 << 0;
    }
    void namesAndCounts()
    {
        QFETCH(QString, planned);
        QFETCH(QString, called);
        QFETCH(int, times);
        QFETCH(int, failures);
        FaultMap faults("Rvd");
        QVERIFY(faults.plan(FaultPlan{planned.toStdString(), -5, times}));
        int failed = 0;
        // Five calls against a plan of 9 give 5 failures, against a plan of 2 give 2.
        for (int i = 0; i < 5; ++i) {
            // Reset for each call, so the -5 must come from take() itself.
            int32_t status = 0;
            if (faults.take(faults.key(called.toStdString()), status)) {
                QCOMPARE(status, -5);
                ++failed;
            }
        }
        QCOMPARE(failed, failures);
    }

    void clearingAndEmptyNames()
    {
        FaultMap faults("Ksn");
        // An empty name is refused through the result.
        QVERIFY(!faults.plan(FaultPlan{"", -1, 1}));
        QVERIFY(faults.plan(FaultPlan{"_Open", -1, 4}));
        QVERIFY(faults.plan(FaultPlan{"Ksn_Open", -1, 0})); // the same entry, cleared
        int32_t status = 0;
        QVERIFY(!faults.take("_Open", status));
        // Whether a failure was planned is told by the bool from take(), not by the status, so a
        // status of 0 still counts as taken.
        QVERIFY(faults.plan(FaultPlan{"_Close", 0, 1})); // a success status is kept as given
        QVERIFY(faults.take("_Close", status));
        QCOMPARE(status, 0);
        QVERIFY(faults.plan(FaultPlan{"_Stop", -2, 3}));
        faults.clear();
        QVERIFY(!faults.take("_Stop", status));
    }
};

QTEST_APPLESS_MAIN(TestFaultMap)
#include "tst_faultmap.moc"
