// Fusion quality on the camera-SDK stand-in (a focus sweep of 12 frames over a specimen with
// depth edges) and on a textured relief whose near parts, out of focus, spread their light
// over the surface behind them; both fused through the processor as the live road does,
// against their all-in-focus truth (reduced size; full size in edf_bench). And the stack
// figures themselves, on damage of known size and on a stack that zooms.
#include "edfdriver.h"
#include "edfmeasure.h"
#include "edfrelief.h"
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
        for (const cv::Mat& f : sweep.frames)
            QVERIFY(driver.process(f));
        const cv::Mat fused = driver.result();
        QCOMPARE(fused.size(), sweep.truth.size());
        const double psnr = cv::PSNR(fused, sweep.truth), best = EdfTest::bestSinglePsnr(sweep);
        std::vector<double> profile;
        const int halo = EdfTest::haloWidth(fused, sweep, &profile);
        qInfo("fused %.2f dB, best single frame %.2f dB, halo %d px; error at 0..5 px: %.2f %.2f %.2f %.2f "
              "%.2f %.2f, far %.2f",
              psnr, best, halo, profile[0], profile[1], profile[2], profile[3], profile[4], profile[5],
              profile[30]);
        const EdfTest::StackFigures estimated = EdfTest::measureStack(fused, sweep.frames);
        const EdfTest::StackFigures known = EdfTest::measureStack(fused, sweep.frames, sweep.depth);
        qInfo("overshoot %.3f %%, glow %.2f levels (%.2f at the known depth), detail %.1f %% of %d blocks",
              100 * estimated.overshoot, estimated.glow, known.glow, 100 * estimated.detail,
              estimated.texturedBlocks);
        QVERIFY(psnr >= best + gain);
        // No wider a halo than the frames the known depth names give (5 px here).
        if (method == 0) {
            QVERIFY(halo <= EdfTest::haloWidth(EdfTest::depthPick(sweep), sweep));
            // The folds' blurred edges lie over the section beside them in the frames where
            // it is sharp, and the residual's larger value wins: the maximum-absolute rule on
            // the full pyramid glows at about half a level here.
            QVERIFY(estimated.overshoot <= 0.005);
            QVERIFY(estimated.glow <= 0.6 && known.glow <= 0.7);
            QVERIFY(estimated.texturedBlocks > 100 && estimated.detail >= 0.95);
        }
    }

    void relief()
    {
        const EdfTest::Relief relief = EdfTest::reliefStack(480, 270, 12);
        EdfTest::Driver driver(0);
        for (const cv::Mat& f : relief.frames)
            QVERIFY(driver.process(f));
        const cv::Mat fused = driver.result();
        QCOMPARE(fused.size(), relief.truth.size());
        const double best = EdfTest::bestSinglePsnr(relief.frames, relief.truth);
        const double psnr = cv::PSNR(fused, relief.truth);
        const EdfTest::StackFigures estimated = EdfTest::measureStack(fused, relief.frames);
        const EdfTest::StackFigures known = EdfTest::measureStack(fused, relief.frames, relief.depth);
        qInfo("fused %.2f dB, best single frame %.2f dB; overshoot %.3f %%, glow %.2f levels (%.2f at the "
              "known "
              "depth), detail %.1f %% of %d blocks",
              psnr, best, 100 * estimated.overshoot, estimated.glow, known.glow, 100 * estimated.detail,
              estimated.texturedBlocks);
        QVERIFY(psnr >= best + 6);
        QVERIFY(estimated.overshoot <= 0.005);
        // The maximum-absolute rule on the full pyramid glows at about 1.4 levels here.
        QVERIFY(estimated.glow <= 1.7);
        QVERIFY(known.glow <= 1.8);
        QVERIFY(estimated.texturedBlocks > 20 && estimated.detail >= 0.95);
    }

    void figuresSeeDamage()
    {
        // The truth has no detail a frame of the sweep lacks. Its glow is the near edges'
        // light that lies over the far surface in the frames where that is sharp (0.6 here).
        const EdfTest::Sweep sweep = EdfTest::standinSweep(320, 240, 12);
        const EdfTest::StackFigures clean = EdfTest::measureStack(sweep.truth, sweep.frames, sweep.depth);
        QVERIFY(clean.overshoot < 0.001);
        QVERIFY2(clean.glow < 1, qPrintable(QString::number(clean.glow)));
        QVERIFY(clean.texturedBlocks > 10 && clean.detail >= 0.95);

        // A patch 40 levels brighter than anything around it overshoots over its area.
        cv::Mat bright = sweep.truth.clone();
        bright(cv::Rect(100, 100, 20, 20)) += cv::Scalar::all(40);
        const EdfTest::StackFigures overshot = EdfTest::measureStack(bright, sweep.frames, sweep.depth);
        const double area = 20.0 * 20.0 / ((320 - 16) * (240 - 16));
        QVERIFY2(std::abs(overshot.overshoot - area) < 0.25 * area,
                 qPrintable(QString::number(overshot.overshoot)));

        // Light of 8 levels over everything 3 to 20 px from the depth edges glows.
        cv::Mat glowing = sweep.truth.clone();
        for (int e : sweep.edgeColumns)
            for (int c = e - 20; c < e + 20; ++c)
                if (c >= 0 && c < glowing.cols && std::abs(c - e) >= 3)
                    glowing.col(c) += cv::Scalar::all(8);
        const EdfTest::StackFigures glowed = EdfTest::measureStack(glowing, sweep.frames, sweep.depth);
        QVERIFY2(glowed.glow > clean.glow + 3, qPrintable(QString::number(glowed.glow)));

        // A blurred result keeps the detail of no textured block.
        cv::Mat blurred;
        cv::GaussianBlur(sweep.truth, blurred, cv::Size(0, 0), 2.0);
        QVERIFY(EdfTest::measureStack(blurred, sweep.frames, sweep.depth).detail < 0.5);
    }

    void figuresAlignTheStackThemselves()
    {
        // The frames zoom by 1 % each, as a lens that breathes while focusing: the figures
        // bring them onto the fused image by their own alignment, so the truth in the first
        // frame's geometry stays clean, and a result whose right half lies 3 % further out
        // (doubled outlines, as a misaligned fusion leaves) does not.
        const EdfTest::Sweep sweep = EdfTest::standinSweep(320, 240, 8);
        auto zoomed = [](const cv::Mat& image, double z) {
            const cv::Mat m =
                cv::getRotationMatrix2D(cv::Point2f(image.cols / 2.0f, image.rows / 2.0f), 0, z);
            cv::Mat out;
            cv::warpAffine(image, out, m, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
            return out;
        };
        std::vector<cv::Mat> frames;
        for (size_t i = 0; i < sweep.frames.size(); ++i)
            frames.push_back(zoomed(sweep.frames[i], 1.0 + 0.01 * double(i)));
        const EdfTest::StackFigures clean = EdfTest::measureStack(sweep.truth, frames);
        cv::Mat doubled = sweep.truth.clone();
        zoomed(sweep.truth, 1.03).colRange(160, 320).copyTo(doubled.colRange(160, 320));
        const EdfTest::StackFigures misaligned = EdfTest::measureStack(doubled, frames);
        qInfo("clean: overshoot %.3f %%, glow %.2f; doubled: overshoot %.3f %%, glow %.2f",
              100 * clean.overshoot, clean.glow, 100 * misaligned.overshoot, misaligned.glow);
        // Resampling the zoomed frames softens their finest texture, so the sharp truth lies
        // a little outside their range (0.4 % here).
        QVERIFY(clean.overshoot < 0.006);
        QVERIFY(clean.glow < 1.0);
        QVERIFY(misaligned.overshoot > clean.overshoot);
        QVERIFY(misaligned.glow > clean.glow + 1.0);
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
