// The frame rate over a short recent window: right from the second delivery, after a slow
// start, for streams slower than the window, for several frames at once, after a change of
// pace, once the stream stopped, and with more deliveries than the window holds.
#include "recentframerate.h"

#include <QtTest>

class TestRecentFrameRate : public QObject
{
    Q_OBJECT

private slots:
    void rates_data()
    {
        QTest::addColumn<QList<qint64>>("times"); // deliveries, ms
        QTest::addColumn<QList<int>>("frames");   // frames of each delivery (1 when empty)
        QTest::addColumn<qint64>("readAt");       // ms
        QTest::addColumn<double>("expected");
        const auto every = [](qint64 start, qint64 step, int n) {
            QList<qint64> t;
            for (int i = 0; i < n; ++i)
                t << start + step * i;
            return t;
        };
        QTest::newRow("nothing yet") << QList<qint64>{} << QList<int>{} << qint64(100) << 0.0;
        QTest::newRow("one frame") << QList<qint64>{1000} << QList<int>{} << qint64(1001) << 0.0;
        QTest::newRow("two frames at 25")
            << QList<qint64>{1000, 1040} << QList<int>{} << qint64(1050) << 25.0;
        // The first frame two seconds after the start changes nothing.
        QTest::newRow("slow start, then 30") << every(2000, 33, 10) << QList<int>{} << qint64(2300) << 30.3;
        QTest::newRow("one every five seconds")
            << QList<qint64>{0, 5000, 10000} << QList<int>{} << qint64(12000) << 0.2;
        QTest::newRow("slow stream stopped")
            << QList<qint64>{0, 5000, 10000} << QList<int>{} << qint64(20001) << 0.0;
        QTest::newRow("fast stream stopped") << every(0, 20, 50) << QList<int>{} << qint64(980 + 2001) << 0.0;
        QTest::newRow("frames merged into deliveries")
            << every(0, 100, 11) << QList<int>{1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3} << qint64(1000) << 30.0;
        QList<qint64> change = every(0, 100, 30); // 10 a second for three seconds
        change << every(3000, 20, 101);           // then 50 a second for two
        QTest::newRow("after a change of pace") << change << QList<int>{} << qint64(5000) << 50.0;
        QTest::newRow("more than the window holds")
            << every(0, 1, 2000) << QList<int>{} << qint64(2000) << 1000.0;
    }
    void rates()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, frames);
        QFETCH(qint64, readAt);
        QFETCH(double, expected);
        RecentFrameRate meter;
        for (int i = 0; i < times.size(); ++i)
            meter.addFramesAt(times.at(i), frames.isEmpty() ? 1 : quint64(frames.at(i)));
        QVERIFY2(qAbs(meter.rateAt(readAt) - expected) <= 0.02 * expected + 0.01,
                 qPrintable(QString::number(meter.rateAt(readAt))));
    }

    void resetForgets()
    {
        RecentFrameRate meter;
        for (int i = 0; i < 10; ++i)
            meter.addFramesAt(100 * i);
        QVERIFY(meter.rateAt(950) > 9.0f);
        meter.reset();
        QCOMPARE(meter.rateAt(950), 0.0f);
        meter.addFramesAt(1000);
        meter.addFramesAt(1050);
        QCOMPARE(meter.rateAt(1050), 20.0f);
    }

    void clockOfTheProcess()
    {
        RecentFrameRate meter;
        meter.addFrames();
        QTest::qWait(50);
        meter.addFrames();
        const float rate = meter.rate();
        QVERIFY2(rate > 5.0f && rate <= 21.0f, qPrintable(QString::number(rate)));
    }
};

QTEST_GUILESS_MAIN(TestRecentFrameRate)
#include "tst_recentframerate.moc"
