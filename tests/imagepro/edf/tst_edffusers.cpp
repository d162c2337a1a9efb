// The fusers: a reset pyramid collapses back to the frame, the maximum-absolute rule, the
// residual and clamping, threaded against single-threaded runs, and every method against
// the best single frame of a synthetic focus stack.
#include "cedfengine.h"
#include "cpyrfuser.h"
#include "cstackfuser.h"
#include "edftestsupport.h"

#include <QtTest>

#include <memory>

namespace {

cv::Mat channel(const cv::Mat &frame, int c)
{
    cv::Mat ch;
    cv::extractChannel(frame, ch, c);
    return ch;
}

cv::Mat fuseAll(CEdfFuser &fuser, const std::vector<cv::Mat> &frames)
{
    fuser.reset(frames[0]);
    cv::Mat out = frames[0].clone();
    for (size_t i = 1; i < frames.size(); ++i)
        fuser.fuse(frames[i], out);
    return out;
}

double bestSingle(const std::vector<cv::Mat> &frames, const cv::Mat &truth)
{
    double best = 0;
    for (const cv::Mat &f : frames)
        best = std::max(best, cv::PSNR(f, truth));
    return best;
}

} // namespace

class TestEdfFusers : public QObject
{
    Q_OBJECT

private slots:
    void resetThenCollapseReproducesFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("320x240") << 320 << 240;
        QTest::newRow("odd 161x97") << 161 << 97;
        QTest::newRow("tiny 5x3") << 5 << 3;
    }
    void resetThenCollapseReproducesFrame()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const cv::Mat frame = EdfTest::texture(width, height, 2);
        CPyrFuser fuser(0);
        fuser.reset(frame);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(int(fuser.fusedPyramid(c).size()), CPyrFuser::kLevels);
            cv::Mat collapsed;
            CPyrFuser::collapsePyramid(fuser.fusedPyramid(c), collapsed);
            QVERIFY(cv::norm(collapsed, channel(frame, c), cv::NORM_INF) <= 1.0);
        }
        // Fusing the same frame again changes no coefficient and gives the frame back.
        std::vector<cv::Mat> before[3];
        for (int c = 0; c < 3; ++c)
            for (const cv::Mat &l : fuser.fusedPyramid(c))
                before[c].push_back(l.clone());
        cv::Mat out;
        fuser.fuse(frame, out);
        QVERIFY(cv::norm(out, frame, cv::NORM_INF) <= 1.0);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < CPyrFuser::kLevels; ++k)
                QCOMPARE(cv::norm(fuser.fusedPyramid(c)[size_t(k)], before[c][size_t(k)], cv::NORM_INF), 0.0);
    }

    void mergeRule_data()
    {
        QTest::addColumn<float>("fused");
        QTest::addColumn<float>("frame");
        QTest::addColumn<float>("expected");
        QTest::newRow("larger negative wins with its sign") << 0.3f << -0.5f << -0.5f;
        QTest::newRow("equal magnitude keeps the fused one") << 0.3f << -0.3f << 0.3f;
        QTest::newRow("smaller loses") << -0.2f << 0.1f << -0.2f;
        QTest::newRow("larger positive wins") << 0.0f << 0.25f << 0.25f;
        QTest::newRow("zero against zero") << 0.0f << 0.0f << 0.0f;
    }
    void mergeRule()
    {
        QFETCH(float, fused);
        QFETCH(float, frame);
        QFETCH(float, expected);
        cv::Mat f(3, 70, CV_32F, cv::Scalar(fused)), l(3, 70, CV_32F, cv::Scalar(frame));
        CPyrFuser::mergeMaxAbs(l, f);
        QCOMPARE(f.at<float>(2, 69), expected);
        QCOMPARE(f.at<float>(0, 0), expected);
    }

    void singleSpikeDoesNotOutweighDetail()
    {
        // A lone large coefficient (noise) against fused detail all around: the 5 x 5 window
        // keeps the detail; a patch of the same coefficients wins.
        cv::Mat fused(20, 20, CV_32F, cv::Scalar(0.05f));
        cv::Mat level = cv::Mat::zeros(20, 20, CV_32F);
        level.at<float>(5, 5) = 0.2f;
        level(cv::Rect(12, 12, 5, 5)).setTo(0.2f);
        CPyrFuser::mergeMaxAbs(level, fused);
        QCOMPARE(fused.at<float>(5, 5), 0.05f);
        QCOMPARE(fused.at<float>(14, 14), 0.2f);
        QCOMPARE(fused.at<float>(0, 0), 0.05f);
    }

    void residualMergedByMaxAbs()
    {
        // Flat frames have no detail: only the residual decides, brighter magnitude wins.
        CPyrFuser fuser(0);
        fuser.reset(cv::Mat(64, 64, CV_8UC3, cv::Scalar(100, 100, 100)));
        cv::Mat out;
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(200, 50, 200)), out);
        QCOMPARE(out.at<cv::Vec3b>(30, 30), cv::Vec3b(200, 100, 200));
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(20, 20, 20)), out);
        QCOMPARE(out.at<cv::Vec3b>(10, 50), cv::Vec3b(200, 100, 200));
    }

    void collapseClamps()
    {
        std::vector<cv::Mat> pyramid;
        for (int i = 0; i < CPyrFuser::kLevels; ++i)
            pyramid.push_back(cv::Mat::zeros(1, 1, CV_32F));
        pyramid.back().at<float>(0, 0) = 2.0f;
        cv::Mat out;
        CPyrFuser::collapsePyramid(pyramid, out);
        QCOMPARE(int(out.at<uchar>(0, 0)), 255);
        pyramid.back().at<float>(0, 0) = -1.0f;
        CPyrFuser::collapsePyramid(pyramid, out);
        QCOMPARE(int(out.at<uchar>(0, 0)), 0);
    }

    void threadedMatchesSingleThreaded_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("max-abs") << 0;
        QTest::newRow("weighted") << 1;
    }
    void threadedMatchesSingleThreaded()
    {
        QFETCH(int, method);
        const cv::Mat truth = EdfTest::texture(400, 300, 4);
        const std::vector<cv::Mat> frames = EdfTest::focusStack(truth, EdfTest::terraceDepth(400, 300), 5, 4.0);
        CPyrFuser threaded(method);
        const cv::Mat a = fuseAll(threaded, frames);
        const int threads = cv::getNumThreads();
        cv::setNumThreads(1);
        CPyrFuser single(method);
        single.setParallel(false);
        const cv::Mat b = fuseAll(single, frames);
        cv::setNumThreads(threads);
        QCOMPARE(cv::norm(a, b, cv::NORM_INF), 0.0);
    }

    void beatsBestSingleFrame_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("gain"); // dB over the best single frame at least
        QTest::newRow("pyramid max-abs") << 0 << 4.0;
        QTest::newRow("pyramid weighted") << 1 << 1.0;
        QTest::newRow("stack") << 2 << 1.0;
    }
    void beatsBestSingleFrame()
    {
        QFETCH(int, method);
        QFETCH(double, gain);
        const cv::Mat truth = EdfTest::texture(320, 240, 6);
        const std::vector<cv::Mat> frames = EdfTest::focusStack(truth, EdfTest::terraceDepth(320, 240), 6, 5.0);
        CEdfEngine engine(method);
        engine.reset(frames[0]);
        cv::Mat out;
        for (size_t i = 1; i < frames.size(); ++i) {
            cv::Mat f = frames[i].clone();
            engine.alignAndFuse(f, out);
        }
        const double fused = cv::PSNR(out, truth), best = bestSingle(frames, truth);
        qInfo("method %d: fused %.2f dB, best single frame %.2f dB", method, fused, best);
        QVERIFY(fused >= best + gain);
    }

    void stackFocusScale()
    {
        // Uniform detail: the smallest block mean; a block ten times richer: a tenth of it.
        cv::Mat flat(64, 64, CV_16S, cv::Scalar(40));
        QCOMPARE(CStackFuser::focusScale(flat), 40);
        cv::Mat rich = flat.clone();
        rich(cv::Rect(0, 0, 8, 8)).setTo(1000);
        QCOMPARE(CStackFuser::focusScale(rich), 100);
        QCOMPARE(CStackFuser::focusScale(cv::Mat::zeros(16, 16, CV_16S)), 1);
        QCOMPARE(CStackFuser::focusScale(cv::Mat(3, 5, CV_16S, cv::Scalar(7))), 7);
    }

    void fuseWithoutResetStartsFromTheFrame()
    {
        const cv::Mat frame = EdfTest::texture(40, 30, 8);
        CPyrFuser pyr(0);
        CStackFuser stack;
        for (CEdfFuser *f : std::initializer_list<CEdfFuser *>{&pyr, &stack}) {
            cv::Mat out;
            f->fuse(frame, out);
            QCOMPARE(cv::norm(out, frame, cv::NORM_INF), 0.0);
        }
    }
};

QTEST_APPLESS_MAIN(TestEdfFusers)
#include "tst_edffusers.moc"
