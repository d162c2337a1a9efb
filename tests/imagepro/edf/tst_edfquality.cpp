// Fusion quality on the camera-SDK stand-in: a focus sweep of 12 frames over a specimen
// with depth edges, fused through the processor as the live road does, against the
// all-in-focus render of the same field (reduced size; full size in edf_bench).
#include "edfdriver.h"
#include "edfsweep.h"

#include <QtTest>

class TestEdfQuality : public QObject
{
    Q_OBJECT

private slots:
    void sweep_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("gain");
        QTest::newRow("pyramid max-abs") << 0 << 4.0;
        QTest::newRow("stack") << 2 << 0.0;
    }
    void sweep()
    {
        QFETCH(int, method);
        QFETCH(double, gain);
        const EdfTest::Sweep sweep = EdfTest::standinSweep(640, 480, 12);
        EdfTest::Driver driver(method);
        for (const cv::Mat &f : sweep.frames)
            QVERIFY(driver.process(f));
        const cv::Mat fused = driver.result();
        QCOMPARE(fused.size(), sweep.truth.size());
        const double psnr = cv::PSNR(fused, sweep.truth), best = EdfTest::bestSinglePsnr(sweep);
        std::vector<double> profile;
        const int halo = EdfTest::haloWidth(fused, sweep, &profile);
        qInfo("fused %.2f dB, best single frame %.2f dB, halo %d px; error at 0..5 px: %.2f %.2f %.2f %.2f %.2f %.2f, far %.2f",
              psnr, best, halo, profile[0], profile[1], profile[2], profile[3], profile[4], profile[5], profile[30]);
        QVERIFY(psnr >= best + gain);
        if (method == 0)
            QVERIFY(halo <= 3);
    }

    void haloMeasureSeesABand()
    {
        // The truth with its columns up to 5 px either side of every depth edge damaged by
        // 12 levels: a halo 6 px wide (the two columns at the edge count as distance 0).
        const EdfTest::Sweep sweep = EdfTest::standinSweep(320, 240, 2);
        QCOMPARE(EdfTest::haloWidth(sweep.truth, sweep), 0);
        cv::Mat damaged = sweep.truth.clone();
        for (int e : sweep.edgeColumns)
            for (int c = std::max(0, e - 6); c < std::min(damaged.cols, e + 6); ++c)
                damaged.col(c) += cv::Scalar::all(12);
        QCOMPARE(EdfTest::haloWidth(damaged, sweep), 6);
    }
};

QTEST_GUILESS_MAIN(TestEdfQuality)
#include "tst_edfquality.moc"
