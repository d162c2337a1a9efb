// The fusers: a reset pyramid collapses back to the frame, the choice of the sharper frame
// (and of no frame where none is sharper), the result kept within the inputs' range,
// clamping, threaded against single-threaded runs, and every method against the best single
// frame of a synthetic focus stack.
#include "cedfengine.h"
#include "cpyrfuser.h"
#include "cstackfuser.h"
#include "edftestsupport.h"

#include <QtTest>

#include <memory>

namespace {

cv::Mat channel(const cv::Mat& frame, int c)
{
    cv::Mat ch;
    cv::extractChannel(frame, ch, c);
    return ch;
}

cv::Mat fuseAll(CEdfFuser& fuser, const std::vector<cv::Mat>& frames)
{
    fuser.reset(frames[0]);
    cv::Mat out = frames[0].clone();
    for (size_t i = 1; i < frames.size(); ++i)
        fuser.fuse(frames[i], out);
    return out;
}

} // namespace

class TestEdfFusers : public QObject
{
    Q_OBJECT

private slots:
    void resetThenCollapseReproducesFrame_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (int method : {0, 1}) {
            const QByteArray m = method ? "weighted " : "choice ";
            QTest::newRow(m + "320x240") << method << 320 << 240;
            QTest::newRow(m + "odd 161x97") << method << 161 << 97;
            QTest::newRow(m + "tiny 5x3") << method << 5 << 3;
        }
    }
    void resetThenCollapseReproducesFrame()
    {
        QFETCH(int, method);
        QFETCH(int, width);
        QFETCH(int, height);
        const cv::Mat frame = EdfTest::texture(width, height, 2);
        CPyrFuser fuser(method);
        fuser.reset(frame);
        QCOMPARE(fuser.levels(), method ? CPyrFuser::kLevels : CPyrFuser::kChoiceLevels);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(int(fuser.fusedPyramid(c).size()), fuser.levels());
            cv::Mat collapsed;
            CPyrFuser::collapsePyramid(fuser.fusedPyramid(c), collapsed);
            QVERIFY(cv::norm(collapsed, channel(frame, c), cv::NORM_INF) <= 1.0);
        }
        // Fusing the same frame again gives the frame back and, choosing by focus, changes no
        // coefficient (the weighted rule takes half of each).
        std::vector<cv::Mat> before[3];
        for (int c = 0; c < 3; ++c)
            for (const cv::Mat& l : fuser.fusedPyramid(c))
                before[c].push_back(l.clone());
        cv::Mat out;
        fuser.fuse(frame, out);
        QVERIFY(cv::norm(out, frame, cv::NORM_INF) <= 1.0);
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < fuser.levels(); ++k)
                QVERIFY(cv::norm(fuser.fusedPyramid(c)[size_t(k)], before[c][size_t(k)], cv::NORM_INF) <=
                        (method ? 1e-6 : 0.0));
    }

    void choiceFollowsTheSharperFrame()
    {
        // The fused image is blurred; the frame is sharp on its left half and more blurred
        // than the fused image on its right half: the left half comes from the frame, the
        // right half stays.
        const cv::Mat truth = EdfTest::texture(320, 240, 12);
        cv::Mat soft, softer;
        cv::GaussianBlur(truth, soft, cv::Size(0, 0), 2.5);
        cv::GaussianBlur(truth, softer, cv::Size(0, 0), 5.0);
        cv::Mat frame = softer.clone();
        truth.colRange(0, 160).copyTo(frame.colRange(0, 160));
        CPyrFuser fuser(0);
        fuser.reset(soft);
        cv::Mat out;
        fuser.fuse(frame, out);
        const cv::Rect left(16, 16, 120, 208), right(184, 16, 120, 208);
        QVERIFY2(cv::norm(out(left), truth(left), cv::NORM_INF) <= 2, "the sharp half is taken");
        QVERIFY2(cv::norm(out(right), soft(right), cv::NORM_INF) <= 2, "the blurred half is left out");
    }

    void loneChoiceFollowsItsNeighbourhood()
    {
        // The frame's focus beats the fused image's at one lone pixel, along a line one pixel
        // wide, and over a patch: most of the pixels around the lone pixel and the line do
        // not choose the frame, so they do not either; the patch is chosen.
        const cv::Mat focus(60, 80, CV_32FC1, cv::Scalar(0.2f));
        cv::Mat energy = focus.clone();
        energy.at<float>(10, 10) = 0.9f;
        energy.row(30).colRange(5, 75).setTo(0.9f);
        energy(cv::Rect(50, 40, 12, 12)).setTo(0.9f);
        cv::Mat weight;
        CPyrFuser::chooseFrame(energy, focus, weight);
        QCOMPARE(weight.at<float>(10, 10), 0.0f);
        QCOMPARE(weight.at<float>(30, 40), 0.0f);
        QVERIFY(weight.at<float>(46, 56) > 0.99f);
        // Equal focus keeps the fused image.
        CPyrFuser::chooseFrame(focus, focus, weight);
        QCOMPARE(cv::countNonZero(weight), 0);
    }

    void frameWithoutDetailDoesNotReplace()
    {
        // Flat frames have no detail to choose them by: a brighter or darker one leaves the
        // fused image as it is (a rule that picks the larger low-pass value would let the
        // brightest frame glow over everything).
        CPyrFuser fuser(0);
        fuser.reset(cv::Mat(64, 64, CV_8UC3, cv::Scalar(100, 100, 100)));
        cv::Mat out;
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(200, 50, 200)), out);
        QCOMPARE(out.at<cv::Vec3b>(30, 30), cv::Vec3b(100, 100, 100));
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(20, 20, 20)), out);
        QCOMPARE(out.at<cv::Vec3b>(10, 50), cv::Vec3b(100, 100, 100));
    }

    void resultStaysWithinTheInputsRange_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("200x150") << 200 << 150;
        QTest::newRow("odd 161x97") << 161 << 97;
        QTest::newRow("tiny 7x5") << 7 << 5;
    }
    void resultStaysWithinTheInputsRange()
    {
        // Every fused value lies between the smallest and the largest value any frame so far
        // had within +-1 px, channel by channel.
        QFETCH(int, width);
        QFETCH(int, height);
        const cv::Mat truth = EdfTest::texture(width, height, 14, 0.7);
        const std::vector<cv::Mat> frames =
            EdfTest::focusStack(truth, EdfTest::terraceDepth(width, height), 6, 6.0);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
        CPyrFuser fuser(0);
        fuser.reset(frames[0]);
        cv::Mat lo, hi, out;
        cv::erode(frames[0], lo, kernel);
        cv::dilate(frames[0], hi, kernel);
        for (size_t i = 1; i < frames.size(); ++i) {
            cv::Mat a, b;
            cv::erode(frames[i], a, kernel);
            cv::dilate(frames[i], b, kernel);
            cv::min(lo, a, lo);
            cv::max(hi, b, hi);
            fuser.fuse(frames[i], out);
            cv::Mat below, above;
            cv::subtract(lo, out, below);
            cv::subtract(out, hi, above);
            QCOMPARE(cv::norm(below, cv::NORM_INF) + cv::norm(above, cv::NORM_INF), 0.0);
        }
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
        const std::vector<cv::Mat> frames =
            EdfTest::focusStack(truth, EdfTest::terraceDepth(400, 300), 5, 4.0);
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
        const std::vector<cv::Mat> frames =
            EdfTest::focusStack(truth, EdfTest::terraceDepth(320, 240), 6, 5.0);
        CEdfEngine engine(method);
        engine.reset(frames[0]);
        cv::Mat out;
        for (size_t i = 1; i < frames.size(); ++i) {
            cv::Mat f = frames[i].clone();
            engine.alignAndFuse(f, out);
        }
        const double fused = cv::PSNR(out, truth), best = EdfTest::bestSinglePsnr(frames, truth);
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
        for (CEdfFuser* f : std::initializer_list<CEdfFuser*>{&pyr, &stack}) {
            cv::Mat out;
            f->fuse(frame, out);
            QCOMPARE(cv::norm(out, frame, cv::NORM_INF), 0.0);
        }
    }
};

QTEST_APPLESS_MAIN(TestEdfFusers)
#include "tst_edffusers.moc"
