// The fusers: a reset pyramid collapses back to the frame, the maximum-absolute rule on a
// level (sign kept, ties keep the fused coefficient, the window) and through the fuser
// (every level and the residual, each channel on its own), clamping, threaded against
// single-threaded runs, method 0 bit for bit against the rule written out plainly, and every
// method against the best single frame of a synthetic focus stack.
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

// Method 0 written out plainly, level by level and coefficient by coefficient: the oracle
// the fuser's banded passes must match bit for bit. Magnitudes are summed along the row
// first (columns x - 2 .. x + 2), then those row sums down the window (rows y - 2 .. y + 2),
// both mirrored at the level's ends without repeating the edge.
struct PlainMaxAbs {
    std::vector<cv::Mat> fused[3];

    static std::vector<cv::Mat> pyramid(const cv::Mat& channel)
    {
        std::vector<cv::Mat> p;
        cv::Mat g;
        channel.convertTo(g, CV_32F, double(1.0f / 255.0f));
        for (int i = 0; i < CPyrFuser::kLevels - 1; ++i) {
            cv::Mat d, u;
            cv::pyrDown(g, d);
            cv::pyrUp(d, u, g.size());
            p.push_back(g - u);
            g = d;
        }
        p.push_back(g);
        return p;
    }
    static cv::Mat windowSums(const cv::Mat& level)
    {
        const int r = CPyrFuser::kMaxAbsWindow / 2;
        cv::Mat a = cv::abs(level), padded;
        cv::copyMakeBorder(a, padded, r, r, r, r, cv::BORDER_REFLECT_101);
        cv::Mat rowSums(padded.rows, level.cols, CV_32F), sums(level.size(), CV_32F);
        for (int y = 0; y < padded.rows; ++y)
            for (int x = 0; x < level.cols; ++x) {
                float s = 0;
                for (int d = 0; d <= 2 * r; ++d)
                    s += padded.at<float>(y, x + d);
                rowSums.at<float>(y, x) = s;
            }
        for (int y = 0; y < level.rows; ++y)
            for (int x = 0; x < level.cols; ++x) {
                float s = rowSums.at<float>(y, x);
                for (int d = 1; d <= 2 * r; ++d)
                    s += rowSums.at<float>(y + d, x);
                sums.at<float>(y, x) = s;
            }
        return sums;
    }
    void reset(const cv::Mat& frame)
    {
        for (int c = 0; c < 3; ++c)
            fused[c] = pyramid(channel(frame, c));
    }
    cv::Mat fuse(const cv::Mat& frame)
    {
        std::vector<cv::Mat> out(3);
        for (int c = 0; c < 3; ++c) {
            const std::vector<cv::Mat> level = pyramid(channel(frame, c));
            for (size_t k = 0; k < level.size(); ++k) {
                const cv::Mat a = windowSums(level[k]), b = windowSums(fused[c][k]);
                for (int y = 0; y < a.rows; ++y)
                    for (int x = 0; x < a.cols; ++x)
                        if (a.at<float>(y, x) - b.at<float>(y, x) > 0.0f)
                            fused[c][k].at<float>(y, x) = level[k].at<float>(y, x);
            }
            cv::Mat r = fused[c].back().clone();
            for (int k = int(fused[c].size()) - 2; k >= 0; --k) {
                cv::Mat up;
                cv::pyrUp(r, up, fused[c][size_t(k)].size());
                r = fused[c][size_t(k)] + up;
            }
            out[size_t(c)].create(r.size(), CV_8UC1);
            for (int y = 0; y < r.rows; ++y)
                for (int x = 0; x < r.cols; ++x)
                    out[size_t(c)].at<uchar>(y, x) = cv::saturate_cast<uchar>(r.at<float>(y, x) * 255.0f);
        }
        cv::Mat merged;
        cv::merge(out, merged);
        return merged;
    }
};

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
            const QByteArray m = method ? "weighted " : "max-abs ";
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
        QCOMPARE(fuser.levels(), CPyrFuser::kLevels);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(int(fuser.fusedPyramid(c).size()), fuser.levels());
            cv::Mat collapsed;
            CPyrFuser::collapsePyramid(fuser.fusedPyramid(c), collapsed);
            QVERIFY(cv::norm(collapsed, channel(frame, c), cv::NORM_INF) <= 1.0);
        }
        // Fusing the same frame again gives the frame back and, the magnitudes being equal,
        // changes no coefficient (the weighted rule takes half of each).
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

    void maxAbsRule_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<float>("fused");
        QTest::addColumn<float>("frame");
        QTest::addColumn<float>("expected");
        for (int window : {1, CPyrFuser::kMaxAbsWindow}) {
            const QByteArray w = "window " + QByteArray::number(window) + ": ";
            QTest::newRow(w + "0.3 meets -0.5") << window << 0.3f << -0.5f << -0.5f;
            QTest::newRow(w + "+0.3 meets -0.3") << window << 0.3f << -0.3f << 0.3f;
            QTest::newRow(w + "-0.5 meets 0.3") << window << -0.5f << 0.3f << -0.5f;
            QTest::newRow(w + "0 meets 0") << window << 0.0f << 0.0f << 0.0f;
        }
    }
    void maxAbsRule()
    {
        QFETCH(int, window);
        QFETCH(float, fused);
        QFETCH(float, frame);
        QFETCH(float, expected);
        cv::Mat f(9, 11, CV_32FC1, cv::Scalar(fused));
        const cv::Mat level(9, 11, CV_32FC1, cv::Scalar(frame));
        CPyrFuser::mergeMaxAbs(level, f, window);
        QCOMPARE(cv::norm(f, cv::Mat(9, 11, CV_32FC1, cv::Scalar(expected)), cv::NORM_INF), 0.0);
    }

    void maxAbsWindowOutweighsALoneCoefficient()
    {
        // The fused level has detail of 0.1 everywhere; the frame has nothing but one
        // coefficient of 0.9 (a speck of noise). Alone it wins; over 5 x 5 the fused
        // neighbourhood (25 x 0.1) outweighs it (0.9). A patch of 0.2 wins inside, where the
        // whole window is the patch's.
        const cv::Mat fused(40, 40, CV_32FC1, cv::Scalar(0.1f));
        cv::Mat level(40, 40, CV_32FC1, cv::Scalar(0.0f));
        level.at<float>(10, 10) = 0.9f;
        level(cv::Rect(20, 20, 12, 12)).setTo(0.2f);
        cv::Mat single = fused.clone(), windowed = fused.clone();
        CPyrFuser::mergeMaxAbs(level, single, 1);
        CPyrFuser::mergeMaxAbs(level, windowed);
        QCOMPARE(single.at<float>(10, 10), 0.9f);
        QCOMPARE(windowed.at<float>(10, 10), 0.1f);
        QCOMPARE(windowed.at<float>(26, 26), 0.2f);
        QCOMPARE(windowed.at<float>(5, 30), 0.1f);
    }

    void residualFollowsTheSameRule()
    {
        // Flat frames have detail nowhere, so only the residual decides: per channel, the
        // larger low-pass value wins and an equal or smaller one leaves the fused image.
        CPyrFuser fuser(0);
        fuser.reset(cv::Mat(64, 64, CV_8UC3, cv::Scalar(100, 100, 100)));
        cv::Mat out;
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(200, 50, 100)), out);
        QCOMPARE(out.at<cv::Vec3b>(30, 30), cv::Vec3b(200, 100, 100));
        fuser.fuse(cv::Mat(64, 64, CV_8UC3, cv::Scalar(20, 20, 20)), out);
        QCOMPARE(out.at<cv::Vec3b>(10, 50), cv::Vec3b(200, 100, 100));
    }

    void channelsChooseApart()
    {
        // Red is sharp in the first frame and green in the second (blue is blurred in both):
        // each channel keeps its own sharp frame's detail.
        const cv::Mat truth = EdfTest::texture(320, 240, 16);
        cv::Mat blurred;
        cv::GaussianBlur(truth, blurred, cv::Size(0, 0), 4.0);
        cv::Mat first = blurred.clone(), second = blurred.clone();
        cv::mixChannels(truth, first, {0, 0});
        cv::mixChannels(truth, second, {1, 1});
        CPyrFuser fuser(0);
        fuser.reset(first);
        cv::Mat out;
        fuser.fuse(second, out);
        const cv::Rect inner(16, 16, 288, 208);
        for (int c = 0; c < 2; ++c) {
            const double psnr = cv::PSNR(channel(out, c)(inner), channel(truth, c)(inner));
            const double blurredPsnr = cv::PSNR(channel(blurred, c)(inner), channel(truth, c)(inner));
            qInfo("channel %d: %.1f dB (blurred %.1f dB)", c, psnr, blurredPsnr);
            QVERIFY(psnr >= 40.0);
        }
    }

    void maxAbsMatchesThePlainRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("parallel");
        // Sizes with several bands per level and odd sizes down the pyramid; a tiny one.
        QTest::newRow("400x300 threaded") << 400 << 300 << true;
        QTest::newRow("333x517 threaded") << 333 << 517 << true;
        QTest::newRow("333x517 one thread") << 333 << 517 << false;
        QTest::newRow("161x97 threaded") << 161 << 97 << true;
        QTest::newRow("7x5 threaded") << 7 << 5 << true;
    }
    void maxAbsMatchesThePlainRule()
    {
        // Every frame of a focus stack, fused and collapsed, equals the plain rule's result
        // byte for byte, and the kept pyramid its pyramid coefficient for coefficient.
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, parallel);
        const cv::Mat truth = EdfTest::texture(width, height, 9);
        const std::vector<cv::Mat> frames =
            EdfTest::focusStack(truth, EdfTest::terraceDepth(width, height), 4, 4.0);
        CPyrFuser fuser(0);
        fuser.setParallel(parallel);
        PlainMaxAbs plain;
        fuser.reset(frames[0]);
        plain.reset(frames[0]);
        cv::Mat out;
        for (size_t i = 1; i < frames.size(); ++i) {
            fuser.fuse(frames[i], out);
            const cv::Mat expected = plain.fuse(frames[i]);
            QCOMPARE(cv::norm(out, expected, cv::NORM_INF), 0.0);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < CPyrFuser::kLevels; ++k)
                    QCOMPARE(
                        cv::norm(fuser.fusedPyramid(c)[size_t(k)], plain.fused[c][size_t(k)], cv::NORM_INF),
                        0.0);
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
