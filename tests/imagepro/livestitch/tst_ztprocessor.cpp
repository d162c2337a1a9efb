// The live-stitching processor: constants from the frame size and the two settings (indices
// out of range take the defaults), the sharpness score, the bounded frame queue, the choice of
// the sharpest of the oldest frames, the first frame, the paste decisions (the sharpness test
// of every paint, a frame whose content does not match refused and the next one painted) and
// failures of the per-frame step (one event, the worker ends, stop, restart and destruction
// stay safe).
#include "stitchtestsupport.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

class TestZtProcessor : public QObject
{
    Q_OBJECT

private slots:
    void constants_data();
    void constants();
    void precisionKeepsAnEffect();
    void thresholds_data();
    void thresholds();
    void sharpnessOfAnEdge();
    void squareTable();
    void goodMatches_data();
    void goodMatches();
    void lostMatches_data();
    void lostMatches();
    void queueIsBoundedAndIgnoredWhenStopped();
    void sharpestOfTheOldestIsChosen();
    void firstFrameIsTheReference();
    void framesOfAnotherSizeAreIgnored();
    void sharpnessTestForEveryPaint_data();
    void sharpnessTestForEveryPaint();
    void refusedContentPaintsTheNextFrame_data();
    void refusedContentPaintsTheNextFrame();
    void unrelatedContentLeavesTheMosaic_data();
    void unrelatedContentLeavesTheMosaic();
    void failureEndsTheWorker_data();
    void failureEndsTheWorker();
    void destroyedWhileBusy();
};

void TestZtProcessor::constants_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("pct");
    QTest::addColumn<int>("o");
    QTest::addColumn<int>("t");
    for (int precision = -1; precision <= 5; ++precision) {
        static const int pcts[5] = {10, 15, 20, 30, 40};
        const int pct = precision >= 0 && precision <= 4 ? pcts[precision] : 10;
        // sqrt(sqrt(640 * 480)) / 2 = 11.8 rounds to 12: o = 120, which takes t = 300.
        QTest::addRow("640x480 precision %d", precision) << 640 << 480 << precision << pct << 120 << 300;
        QTest::addRow("1920x1080 precision %d", precision) << 1920 << 1080 << precision << pct << 190 << 300;
    }
    // sqrt(sqrt(854 * 480)) / 2 = 12.65: o = 130 and t = 300; the search window of 390 and
    // the match window of 340 fit in 480 rows, so the tables hold.
    QTest::newRow("854x480") << 854 << 480 << 0 << 10 << 130 << 300;
    QTest::newRow("854x480 precision 3") << 854 << 480 << 3 << 30 << 130 << 300;
    QTest::newRow("4096x3072") << 4096 << 3072 << 0 << 10 << 300 << 400;
    // Small frames, where the windows do not fit: every working scale grows by the factor
    // that keeps the reduced images at 64 x 48 (twice at 320 x 240), spread below 100 % when
    // the largest would pass it (160 x 120: 40 to 100 in the table's steps), and the windows
    // shrink to fit, o to a quarter and t to five eighths of the shorter side.
    static const int small320[5] = {20, 30, 40, 60, 80}, small160[5] = {40, 50, 60, 80, 100};
    for (int precision = 0; precision <= 4; ++precision) {
        QTest::addRow("320x240 precision %d", precision)
            << 320 << 240 << precision << small320[precision] << 60 << 150;
        QTest::addRow("160x120 precision %d", precision)
            << 160 << 120 << precision << small160[precision] << 30 << 75;
    }
}

void TestZtProcessor::constants()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, precision);
    QFETCH(int, pct);
    QFETCH(int, o);
    QFETCH(int, t);
    const StitchConstants c = stitchConstants(width, height, precision, 2);
    QCOMPARE(c.pct, pct);
    QCOMPARE(c.o, o);
    QCOMPARE(c.t, t);
    QCOMPARE(c.searchSide, 3 * o);
    QCOMPARE(c.matchMargin, 20);
    QCOMPARE(c.k, 0.25 * width / height + double(width) * height / 1e8 + 0.02 * pct);
    if (width == 1920 && pct == 10)
        QVERIFY(std::abs(c.k - 0.665180) < 1e-5);
    QCOMPARE(c.fastMin, 3);
    QCOMPARE(c.fastMax, 30);
    QCOMPARE(c.longChain, 30);
    QCOMPARE(c.shortChain, 20);
    QCOMPARE(c.trials, 80);
    QCOMPARE(c.filterLimit, 250);
    QCOMPARE(c.minGoodMatches, 20);
}

void TestZtProcessor::precisionKeepsAnEffect()
{
    // Each precision works at a scale of its own, on frames as small as 80 x 60 too.
    for (const cv::Size size :
         {cv::Size(80, 60), cv::Size(100, 75), cv::Size(160, 120), cv::Size(320, 240), cv::Size(400, 300),
          cv::Size(600, 480), cv::Size(854, 480), cv::Size(1920, 1080), cv::Size(2000, 300)}) {
        int last = 0;
        for (int precision = 0; precision <= 4; ++precision) {
            const int pct = stitchConstants(size.width, size.height, precision, 2).pct;
            QVERIFY2(pct > last && pct <= 100, qPrintable(QString("%1x%2 precision %3: %4 %%")
                                                              .arg(size.width)
                                                              .arg(size.height)
                                                              .arg(precision)
                                                              .arg(pct)));
            last = pct;
        }
    }
}

void TestZtProcessor::thresholds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("minSharp");
    QTest::addColumn<float>("minScore");
    QTest::newRow("0") << 0 << 0.06f << 0.80f;
    QTest::newRow("1") << 1 << 0.07f << 0.85f;
    QTest::newRow("2") << 2 << 0.08f << 0.90f;
    QTest::newRow("3") << 3 << 0.09f << 0.92f;
    QTest::newRow("4") << 4 << 0.10f << 0.95f;
    QTest::newRow("-1 takes the default") << -1 << 0.08f << 0.90f;
    QTest::newRow("5 takes the default") << 5 << 0.08f << 0.90f;
    QTest::newRow("huge takes the default") << 1 << 0.07f << 0.85f;
}

void TestZtProcessor::thresholds()
{
    QFETCH(int, index);
    QFETCH(float, minSharp);
    QFETCH(float, minScore);
    for (const auto& size : {cv::Size(640, 480), cv::Size(1920, 1080)}) {
        const StitchConstants c = stitchConstants(size.width, size.height, 0, index);
        QCOMPARE(c.minSharp, minSharp);
        QCOMPARE(c.minScore, minScore);
    }
    const StitchConstants huge = stitchConstants(640, 480, 1 << 30, 1 << 30);
    QCOMPARE(huge.pct, 10);
    QCOMPARE(huge.minScore, 0.90f);
}

void TestZtProcessor::sharpnessOfAnEdge()
{
    CZtProcessor p(64, 48, 256, 192, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    QCOMPARE(p.sharpness(cv::Mat()), 0.0);
    QCOMPARE(p.sharpness(cv::Mat(8, 8, CV_8UC1, cv::Scalar(90))), 0.0);
    // A vertical step: the x gradient saturates to 255 on the two columns beside it, the y
    // gradient is 0; mean of squares 255^2 / 4, so the score is 0.5 k.
    cv::Mat edge(8, 8, CV_8UC1, cv::Scalar(0));
    edge.colRange(4, 8).setTo(255);
    QVERIFY(std::abs(p.sharpness(edge) - 0.5 * p.constants().k) < 1e-12);
    // The same in colour, and rotated: the larger of the two gradients counts.
    cv::Mat colour, rotated;
    cv::cvtColor(edge, colour, cv::COLOR_GRAY2RGB);
    cv::transpose(edge, rotated);
    QCOMPARE(p.sharpness(colour), p.sharpness(edge));
    QCOMPARE(p.sharpness(rotated), p.sharpness(edge));
    // More contrast is sharper.
    QVERIFY(p.sharpness(stitchtest::noise(64, 48, 60, 1)) > p.sharpness(stitchtest::noise(64, 48, 20, 1)));
}

void TestZtProcessor::squareTable()
{
    const std::vector<uint8_t> lut = CZtProcessor::makeSquareLut();
    QCOMPARE(lut.size(), size_t(256));
    QCOMPARE(int(lut[0]), 0);
    QCOMPARE(int(lut[8]), 0);    // 64 / 255 = 0.25
    QCOMPARE(int(lut[12]), 1);   // 144 / 255 = 0.56
    QCOMPARE(int(lut[128]), 64); // 16384 / 255 = 64.25
    QCOMPARE(int(lut[255]), 255);
}

void TestZtProcessor::goodMatches_data()
{
    QTest::addColumn<bool>("lastGood");
    QTest::addColumn<double>("score");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sharpness");
    QTest::addColumn<bool>("good");
    // minScore 0.90 (threshold index 2).
    QTest::newRow("after good: clear peak") << true << 0.80 << 0.10 << 0.08 << true;
    QTest::newRow("after good: clear peak, blurred") << true << 0.80 << 0.10 << 0.07 << false;
    QTest::newRow("after good: high score") << true << 0.91 << 0.40 << 0.08 << true;
    QTest::newRow("after good: neither") << true << 0.85 << 0.25 << 0.5 << false;
    QTest::newRow("after bad: clear peak, low score") << false << 0.80 << 0.10 << 0.5 << false;
    QTest::newRow("after bad: both") << false << 0.95 << 0.40 << 0.01 << true;
    QTest::newRow("after bad: high score, flat") << false << 0.95 << 0.50 << 0.5 << false;
}

void TestZtProcessor::goodMatches()
{
    QFETCH(bool, lastGood);
    QFETCH(double, score);
    QFETCH(double, mean);
    QFETCH(double, sharpness);
    QFETCH(bool, good);
    QCOMPARE(CZtProcessor::isGoodMatch(lastGood, score, mean, sharpness, 0.90f), good);
}

void TestZtProcessor::lostMatches_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("score");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("lost");
    QTest::newRow("0.7 W, score 0.4") << 448.0 << 0.0 << 0.4 << 0 << true;
    QTest::newRow("0.7 W, score 0.3") << 448.0 << 0.0 << 0.3 << 0 << false;
    QTest::newRow("-0.7 H, score 0.4") << 0.0 << -336.0 << 0.4 << 0 << true;
    QTest::newRow("0.5 W, score 0.9") << 320.0 << 0.0 << 0.9 << 0 << false;
    QTest::newRow("nine failures") << 0.0 << 0.0 << 0.1 << 9 << true;
    QTest::newRow("eight failures") << 0.0 << 0.0 << 0.1 << 8 << false;
}

void TestZtProcessor::lostMatches()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, score);
    QFETCH(int, failures);
    QFETCH(bool, lost);
    QCOMPARE(CZtProcessor::isLostMatch(dx, dy, 640, 480, score, failures), lost);
}

void TestZtProcessor::queueIsBoundedAndIgnoredWhenStopped()
{
    StitchRecorder rec;
    CZtProcessor p(160, 120, 640, 480, 0, &StitchRecorder::show, &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = &p;
    const cv::Mat frame = stitchtest::noise(160, 120, 40, 3);
    p.pushFrame(frame.data, 160, 120, 8, int(frame.step));
    QCOMPARE(p.queuedFrames(), size_t(0)); // not started

    rec.hold = true;
    p.start();
    p.pushFrame(frame.data, 160, 120, 8, int(frame.step));
    QVERIFY(rec.waitReports(1)); // the worker waits inside the first report
    for (int i = 0; i < 25; ++i)
        p.pushFrame(frame.data, 160, 120, 8, int(frame.step));
    QCOMPARE(p.queuedFrames(), size_t(21));
    rec.release();
    p.stop();
    const size_t left = p.queuedFrames();
    p.pushFrame(frame.data, 160, 120, 8, int(frame.step));
    QCOMPARE(p.queuedFrames(), left); // stopped
}

void TestZtProcessor::sharpestOfTheOldestIsChosen()
{
    StitchRecorder rec;
    const int W = 320, H = 240;
    CZtProcessor p(W, H, 4 * W, 4 * H, 0, &StitchRecorder::show, &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = &p;
    rec.hold = true;
    p.start();
    const cv::Mat first = stitchtest::noise(W, H, 30, 1);
    p.pushFrame(first.data, W, H, 8, int(first.step));
    QVERIFY(rec.waitReports(1));

    // Scores rise, tie and fall (oldest first): the first of the two sharpest wins, it and
    // every older frame leave, the two after it stay.
    const cv::Mat frames[4] = {stitchtest::noise(W, H, 15, 2), stitchtest::noise(W, H, 50, 3),
                               stitchtest::noise(W, H, 50, 3), stitchtest::noise(W, H, 5, 4)};
    for (const cv::Mat& f : frames)
        p.pushFrame(f.data, W, H, 8, int(f.step));
    QCOMPARE(p.queuedFrames(), size_t(4));
    rec.release();
    QVERIFY(rec.waitReports(2));
    p.stop();
    const int pct = p.constants().pct;
    const double expected = p.sharpness(stitchtest::reduced(frames[1], pct));
    QVERIFY(expected > p.sharpness(stitchtest::reduced(frames[0], pct)));
    QCOMPARE(rec.reports[1].sharpness, float(expected));
    QCOMPARE(rec.reports[1].queued, size_t(2));
}

void TestZtProcessor::firstFrameIsTheReference()
{
    StitchRecorder rec;
    const int W = 640, H = 480;
    CZtProcessor p(W, H, 4 * W, 4 * H, 0, &StitchRecorder::show, &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = &p;
    p.start();
    const cv::Mat frame = stitchtest::specimen({-900, -300}, W, H, 1);
    p.pushFrame(frame.data, W, H, 8, int(frame.step));
    QVERIFY(rec.waitReports(1));
    p.stop();
    p.canvas().drain();
    const StitchRecorder::Report r = rec.reports[0];
    QCOMPARE(r.status, 1);
    QCOMPARE(r.x, 1280);
    QCOMPARE(r.y, 960);
    QVERIFY(r.size); // the first report announces the canvas size
    QCOMPARE(r.canvasWidth, 2560);
    QVERIFY(rec.events.empty());
    int x, y, w, h;
    p.stitchedRect(x, y, w, h);
    QCOMPARE(cv::Rect(x, y, w, h), cv::Rect(1280, 960, W, H));
    // Pasted as it came: nothing painted before it, so no blend.
    cv::Mat image, mask;
    p.canvas().snapshot(image, mask);
    QCOMPARE(cv::norm(image(cv::Rect(1280, 960, W, H)), frame, cv::NORM_INF), 0.0);
    QCOMPARE(cv::countNonZero(mask), W * H);
}

void TestZtProcessor::framesOfAnotherSizeAreIgnored()
{
    StitchRecorder rec;
    CZtProcessor p(160, 120, 640, 480, 0, &StitchRecorder::show, &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = &p;
    rec.hold = true;
    p.start();
    const cv::Mat frame = stitchtest::noise(160, 120, 40, 3), other = stitchtest::noise(200, 120, 40, 3);
    p.pushFrame(frame.data, 160, 120, 8, int(frame.step));
    QVERIFY(rec.waitReports(1));
    p.pushFrame(other.data, 200, 120, 8, int(other.step));
    p.pushFrame(nullptr, 160, 120, 8, 0);
    QCOMPARE(p.queuedFrames(), size_t(0));
    rec.release();
    p.stop();
}

namespace {

constexpr int kPW = 640, kPH = 480;

// The specimen along a strip twice a frame wide, with the optics' shading of every frame
// (light lost towards the corners) when asked.
cv::Mat strip()
{
    return stitchtest::specimen({-900, -300}, 2 * kPW, kPH, 1);
}

// The frame whose top-left lies `x` pixels along the strip; its contrast around its mean
// scaled by `contrast`, and `shading` of the light lost in its corners.
cv::Mat frameAt(const cv::Mat& strip, int x, double contrast = 1, double shading = 0)
{
    cv::Mat f;
    strip(cv::Rect(x, 0, kPW, kPH)).convertTo(f, CV_32FC3);
    const cv::Scalar mean = cv::mean(f);
    f = (f - mean) * contrast + mean;
    const double cx = (kPW - 1) / 2.0, cy = (kPH - 1) / 2.0, r2 = cx * cx + cy * cy;
    for (int r = 0; r < kPH; ++r) {
        cv::Vec3f* p = f.ptr<cv::Vec3f>(r);
        for (int c = 0; c < kPW; ++c)
            p[c] *= float(1 - shading * ((c - cx) * (c - cx) + (r - cy) * (r - cy)) / r2);
    }
    cv::Mat out;
    f.convertTo(out, CV_8UC3);
    return out;
}

// A processor, not started, that has taken `first` as its first frame (the reference, and
// the first frame placed, at stitch (0, 0)).
std::unique_ptr<CZtProcessor> startedWith(const cv::Mat& first)
{
    auto p =
        std::make_unique<CZtProcessor>(kPW, kPH, 4 * kPW, 4 * kPH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p->canvas().pauseCompositor(true);
    p->processFrame(first, stitchtest::reduced(first, p->constants().pct));
    return p;
}

// C / R of the sharpness test for a frame `ex` pixels right of the reference.
double sharpnessRatio(const CZtProcessor& p, const cv::Mat& reference, const cv::Mat& frame, int ex)
{
    const int ww = std::min(p.constants().t, kPW - ex), wh = std::min(p.constants().t, kPH);
    return p.levelledSharpness(frame(cv::Rect(0, 0, ww, wh))) /
           p.levelledSharpness(reference(cv::Rect(ex, 0, ww, wh)));
}

} // namespace

void TestZtProcessor::sharpnessTestForEveryPaint_data()
{
    QTest::addColumn<double>("away");
    QTest::addColumn<double>("ratio"); // C / R wanted
    QTest::addColumn<double>("shading");
    QTest::addColumn<bool>("queued");
    QTest::newRow("0.5 frame away with C = 0.92 R: not queued") << 0.5 << 0.92 << 0.0 << false;
    QTest::newRow("0.85 frame away with C = 0.92 R: queued") << 0.85 << 0.92 << 0.0 << true;
    QTest::newRow("0.5 frame away, as sharp: queued") << 0.5 << 1.0 << 0.0 << true;
    QTest::newRow("0.5 frame away, as sharp, shaded optics: queued") << 0.5 << 1.0 << 0.2 << true;
    QTest::newRow("0.5 frame away with C = 0.8 R, shaded optics: not queued") << 0.5 << 0.8 << 0.2 << false;
}

void TestZtProcessor::sharpnessTestForEveryPaint()
{
    // A frame half a frame on from the only frame placed lands half over unplaced area; the
    // sharpness test decides all the same. Its contrast is lowered until C / R is the ratio
    // wanted (the score is not linear in the contrast).
    QFETCH(double, away);
    QFETCH(double, ratio);
    QFETCH(double, shading);
    QFETCH(bool, queued);
    const cv::Mat s = strip();
    const cv::Mat reference = frameAt(s, 0, 1, shading);
    auto p = startedWith(reference);
    QCOMPARE(p->lastPaste(), CZtProcessor::PasteQueued);
    const int ex = int(away * kPW);
    double low = 0.5, high = 1.0;
    cv::Mat frame = frameAt(s, ex, 1, shading);
    if (ratio < 1) {
        for (int i = 0; i < 30; ++i) {
            const double mid = (low + high) / 2;
            (sharpnessRatio(*p, reference, frameAt(s, ex, mid, shading), ex) < ratio ? low : high) = mid;
        }
        frame = frameAt(s, ex, high, shading);
        QVERIFY(std::abs(sharpnessRatio(*p, reference, frame, ex) - ratio) < 0.005);
    } else {
        QVERIFY(sharpnessRatio(*p, reference, frame, ex) > 0.95);
    }
    p->updateCanvas(frame, ex, 0, CZtProcessor::StatusPainted, 0.5);
    QCOMPARE(p->lastPaste(), queued ? CZtProcessor::PasteQueued : CZtProcessor::PasteRefusedBlurred);
    QCOMPARE(p->canvas().queueLength(), size_t(queued ? 2 : 1));
    QCOMPARE(p->placedFrames().size(), size_t(queued ? 2 : 1));
    p->canvas().pauseCompositor(false);
}

void TestZtProcessor::refusedContentPaintsTheNextFrame_data()
{
    QTest::addColumn<bool>("unrelated");
    QTest::newRow("unrelated content at half a frame") << true;
    QTest::newRow("the strip at half a frame") << false;
}

void TestZtProcessor::refusedContentPaintsTheNextFrame()
{
    // Half a frame on, a frame that registration trusted but that shows coarse grain where the
    // frame placed under it shows tissue is not pasted, and the next frame is painted though the sample
    // moved only 20 pixels more; after a frame that is pasted, the next one is not.
    QFETCH(bool, unrelated);
    const cv::Mat s = strip();
    auto p = startedWith(frameAt(s, 0));
    const cv::Mat other = stitchtest::noise(kPW, kPH, 100, 5);
    p->updateCanvas(unrelated ? other : frameAt(s, kPW / 2), kPW / 2, 0, CZtProcessor::StatusPainted, 0.5);
    QCOMPARE(p->lastPaste(), unrelated ? CZtProcessor::PasteRefusedContent : CZtProcessor::PasteQueued);
    QCOMPARE(p->canvas().forceQueue(), unrelated);
    QCOMPARE(p->placedFrames().size(), size_t(unrelated ? 1 : 2));
    p->updateCanvas(frameAt(s, kPW / 2 + 20), kPW / 2 + 20, 0, CZtProcessor::StatusPainted, 0.5);
    QCOMPARE(p->lastPaste(), unrelated ? CZtProcessor::PasteQueued : CZtProcessor::PasteNone);
    QVERIFY(!p->canvas().forceQueue());
    QCOMPARE(p->canvas().queueLength(), size_t(2));
    p->canvas().pauseCompositor(false);
}

void TestZtProcessor::unrelatedContentLeavesTheMosaic_data()
{
    // Tissue of another part of the specimen at `contrast` times its own: the corners well
    // inside the painted half are tracked with a mean error below 35, the most textured
    // window of the painted picture as a whole above it.
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("contrast");
    QTest::newRow("tissue at (-1100, 0), contrast 1.8") << QPointF(-1100, 0) << 1.8;
    QTest::newRow("tissue at (1600, -300), contrast 2") << QPointF(1600, -300) << 2.0;
}

void TestZtProcessor::unrelatedContentLeavesTheMosaic()
{
    // A sharp frame of other tissue that registration put half a frame on from the only frame
    // placed: half of it lies over the mosaic, half over unplaced canvas. It is not pasted,
    // and not one pixel of the mosaic changes.
    QFETCH(QPointF, at);
    QFETCH(double, contrast);
    const cv::Mat s = strip();
    const cv::Mat reference = frameAt(s, 0);
    auto p = startedWith(reference);
    p->canvas().pauseCompositor(false);
    p->canvas().drain();
    cv::Mat before, beforeMask;
    p->canvas().snapshot(before, beforeMask);
    QVERIFY(cv::countNonZero(beforeMask) > 0);

    cv::Mat other;
    stitchtest::specimen({at.x(), at.y()}, kPW, kPH, 2).convertTo(other, CV_32FC3);
    other = (other - cv::mean(other)) * contrast + cv::mean(other);
    other.convertTo(other, CV_8UC3);
    QVERIFY(sharpnessRatio(*p, reference, other, kPW / 2) > 1);

    p->updateCanvas(other, kPW / 2, 0, CZtProcessor::StatusPainted, 0.5);
    p->canvas().drain();
    cv::Mat after, afterMask, changed;
    p->canvas().snapshot(after, afterMask);
    cv::absdiff(before, after, changed);
    QCOMPARE(cv::countNonZero(changed.reshape(1)), 0);
    QCOMPARE(cv::countNonZero(afterMask != beforeMask), 0);
    QCOMPARE(p->lastPaste(), CZtProcessor::PasteRefusedContent);
    QVERIFY(p->canvas().forceQueue());
}

void TestZtProcessor::failureEndsTheWorker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("event");
    QTest::newRow("OpenCV out of memory") << 0 << 2;
    QTest::newRow("other OpenCV error") << 1 << 1;
    QTest::newRow("standard exception") << 2 << 1;
    QTest::newRow("allocation failure") << 3 << 2;
}

void TestZtProcessor::failureEndsTheWorker()
{
    QFETCH(int, kind);
    QFETCH(int, event);
    StitchRecorder rec;
    const int W = 160, H = 120;
    auto p = std::make_unique<CZtProcessor>(W, H, 4 * W, 4 * H, 0, &StitchRecorder::show,
                                            &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = p.get();
    rec.onReport = [kind](int index) {
        if (index != 1)
            return;
        if (kind == 0)
            throw cv::Exception(cv::Error::StsNoMem, "no memory", "test", __FILE__, __LINE__);
        if (kind == 1)
            throw cv::Exception(cv::Error::StsAssert, "assertion", "test", __FILE__, __LINE__);
        if (kind == 2)
            throw std::runtime_error("broken");
        throw std::bad_alloc();
    };
    p->start();
    const cv::Mat frame = stitchtest::noise(W, H, 40, 5);
    p->pushFrame(frame.data, W, H, 8, int(frame.step));
    QVERIFY(rec.waitReports(1));
    p->pushFrame(frame.data, W, H, 8, int(frame.step));
    QVERIFY(rec.waitEvents(1));
    QTRY_VERIFY(!p->isRunning());
    for (int i = 0; i < 3; ++i)
        p->pushFrame(frame.data, W, H, 8, int(frame.step));
    QTest::qWait(100);
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        QCOMPARE(rec.events, std::vector<int>{event});
        QCOMPARE(rec.reports.size(), size_t(2));
    }
    // The ended worker is still joined by stop, and a new run can start.
    p->stop();
    rec.onReport = nullptr;
    p->start();
    p->pushFrame(frame.data, W, H, 8, int(frame.step));
    QVERIFY(rec.waitReports(3));
    // And destruction right after another failure, without stop, is safe.
    rec.onReport = [](int) { throw std::runtime_error("again"); };
    p->pushFrame(frame.data, W, H, 8, int(frame.step));
    QVERIFY(rec.waitEvents(2));
    p.reset();
}

void TestZtProcessor::destroyedWhileBusy()
{
    StitchRecorder rec;
    const int W = 640, H = 480;
    auto p = std::make_unique<CZtProcessor>(W, H, 4 * W, 4 * H, 0, &StitchRecorder::show,
                                            &StitchRecorder::event, &rec, 0, 0, 2);
    rec.processor = p.get();
    p->start();
    for (int i = 0; i < 8; ++i) {
        const cv::Mat f = stitchtest::specimen({-900.0 + 90 * i, -300}, W, H, uint64_t(i + 1));
        p->pushFrame(f.data, W, H, 8, int(f.step));
    }
    QVERIFY(rec.waitReports(2));
    p.reset(); // registration and compositing workers end, queued frames are dropped
}

QTEST_APPLESS_MAIN(TestZtProcessor)
#include "tst_ztprocessor.moc"
