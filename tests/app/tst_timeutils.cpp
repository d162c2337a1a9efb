// Splitting durations for display and the exposure exponents of video-capture cameras.
#include "timeutils.h"

#include <QtTest>

#include <climits>

class TestTimeUtils : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<quint64>("us");
        QTest::addColumn<quint64>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("rest");
        // 3723004005 us is 3723 s, 4 ms and 5 us, and 3723 s is 1 h, 2 min and 3 s. Each unit gets
        // a different number, so swapped outputs show.
        QTest::newRow("all units") << quint64(3723004005ULL) << quint64(1) << 2 << 3 << 4 << 5;
        QTest::newRow("zero") << quint64(0) << quint64(0) << 0 << 0 << 0 << 0;
        QTest::newRow("just below a second") << quint64(999999) << quint64(0) << 0 << 0 << 999 << 999;
        QTest::newRow("59:59.999999") << quint64(3599999999ULL) << quint64(0) << 59 << 59 << 999 << 999;
        // The hours alone, 5124095576, do not fit in 32 bits, which is why h is a quint64 while
        // the other units are int.
        QTest::newRow("largest") << quint64(ULLONG_MAX) << quint64(5124095576ULL) << 1 << 49 << 551 << 615;
    }
    void split()
    {
        QFETCH(quint64, us);
        quint64 h = 99;
        // Start values that no row expects, so an output left unset fails.
        int m = -1, s = -1, ms = -1, rest = -1;
        splitDuration(us, h, m, s, ms, rest);
        QTEST(h, "h");
        QTEST(m, "m");
        QTEST(s, "s");
        QTEST(ms, "ms");
        QTEST(rest, "rest");
    }

    void toExponent_data()
    {
        QTest::addColumn<int>("us");
        QTest::addColumn<int>("exponent");
        QTest::newRow("1 s") << 1000000 << 0;
        QTest::newRow("0.5 s") << 500000 << -1;
        // log2(0.1) is about -3.32, which becomes -3. Rounding down would give -4.
        QTest::newRow("0.1 s truncates toward zero") << 100000 << -3;
        QTest::newRow("0.125 s") << 125000 << -3;
        QTest::newRow("2 s") << 2000000 << 1;
        QTest::newRow("8 s") << 8000000 << 3;
        QTest::newRow("3 s") << 3000000 << 1;
        QTest::newRow("1 us") << 1 << -19;
        QTest::newRow("largest") << INT_MAX << 11;
        // Zero and negative times have no logarithm and map to the smallest exponent.
        QTest::newRow("zero") << 0 << minExposureExponent;
        QTest::newRow("negative") << -5 << minExposureExponent;
        QTest::newRow("most negative") << INT_MIN << minExposureExponent;
    }
    void toExponent()
    {
        QFETCH(int, us);
        // The argument is both input and output: the time is replaced by its exponent.
        exposureToExponent(&us);
        QTEST(us, "exponent");
    }

    void toExposure_data()
    {
        QTest::addColumn<int>("exponent");
        QTest::addColumn<int>("us");
        QTest::newRow("-3") << -3 << 125000;
        QTest::newRow("1") << 1 << 2000000;
        QTest::newRow("0") << 0 << 1000000;
        QTest::newRow("-19") << -19 << 1;
        // 1000000 / 2^20 is about 0.95, which truncates to 0.
        QTest::newRow("-20 truncates") << -20 << 0;
        QTest::newRow("11") << 11 << 2048000000;
        // 2^12 s is 4096000000 us, beyond INT_MAX, so the result stops there. Exponent 11 is the
        // last that fits.
        QTest::newRow("12 saturates") << 12 << INT_MAX;
        QTest::newRow("huge") << INT_MAX << INT_MAX;
        QTest::newRow("tiny") << INT_MIN << 0;
    }
    void toExposure()
    {
        QFETCH(int, exponent);
        exponentToExposure(&exponent);
        QTEST(exponent, "us");
    }

    void roundTripAtPowersOfTwo()
    {
        for (int e = minExposureExponent; e <= 11; ++e) {
            int v = e;
            exponentToExposure(&v);
            // Exponents whose time truncates to 0 cannot be recovered. From -19 on it works: 1.9
            // us becomes 1, whose logarithm of about -19.9 truncates back to -19.
            if (v <= 0)
                continue;
            exposureToExponent(&v);
            QCOMPARE(v, e);
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeUtils)
#include "tst_timeutils.moc"
