// Seam blending: a 10 % brightness step across the seam is spread out (at most half the
// steepest step of a hard paste), the Laplacian blender's extremes, the seam band and level
// count (including a painted area that touches only a corner), the brightness gap, the paste
// of a frame at its sub-pixel position, and the flow check of a frame against the picture
// under it (verdicts, correction, refusal of unrelated content, the painted area's edge).
#include "laplacianblender.h"
#include "stitchtestsupport.h"

#include <QtTest>

namespace {

constexpr int kW = 320, kH = 240;

CStitchCanvas* makeCanvas()
{
    return new CStitchCanvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 0, 10, nullptr, nullptr);
}

// The steepest change between neighbouring columns of the row-averaged image.
double steepestColumnStep(const cv::Mat& rgb)
{
    cv::Mat grey, profile;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::reduce(grey, profile, 0, cv::REDUCE_AVG, CV_64F);
    double steepest = 0;
    for (int c = 1; c < profile.cols; ++c)
        steepest = std::max(steepest, std::abs(profile.at<double>(0, c) - profile.at<double>(0, c - 1)));
    return steepest;
}

} // namespace

class TestSeamBlending : public QObject
{
    Q_OBJECT

private slots:
    void gainStepIsSpread_data();
    void gainStepIsSpread();
    void blenderExtremes();
    void nearSeamIsTheWholeBlend_data();
    void nearSeamIsTheWholeBlend();
    void unpaintedRegionTakesTheFrame();
    void paintedRegionKeepsABorder();
    void seamBandLevels_data();
    void seamBandLevels();
    void cornerOnlyPaintedHasNoBand();
    void brightnessGap();
    void subPixelPaste_data();
    void subPixelPaste();
    void flowVerdict_data();
    void flowVerdict();
    void flowFollowsThePicture_data();
    void flowFollowsThePicture();
    void flowRefusesUnrelatedContent();
    void flowNeedsCorners();
};

void TestSeamBlending::gainStepIsSpread_data()
{
    QTest::addColumn<bool>("textured");
    QTest::newRow("flat") << false;
    QTest::newRow("specimen") << true;
}

void TestSeamBlending::gainStepIsSpread()
{
    QFETCH(bool, textured);
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    const cv::Mat region = textured ? stitchtest::specimen({-900, -300}, kW, kH)
                                    : cv::Mat(kH, kW, CV_8UC3, cv::Scalar::all(150));
    cv::Mat frame;
    region.convertTo(frame, -1, 1.1); // 10 % more light
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask.colRange(0, 2 * kW / 5).setTo(255);

    cv::Mat hard = frame.clone();
    region.copyTo(hard, mask);
    cv::Mat maskPart = mask.clone();
    const cv::Mat blended = canvas->blendSeam(region, maskPart, frame);
    // Measured on the seam step alone: the texture is divided out by comparing with the region.
    auto seamStep = [&region](const cv::Mat& pasted) {
        cv::Mat a, b, gain;
        pasted.convertTo(a, CV_32F);
        region.convertTo(b, CV_32F);
        cv::divide(a, b + cv::Scalar::all(1), gain, 150.0);
        cv::Mat gain8;
        gain.convertTo(gain8, CV_8U);
        return steepestColumnStep(gain8);
    };
    const double hardStep = seamStep(hard), blendedStep = seamStep(blended);
    QVERIFY2(hardStep > 10, qPrintable(QString::number(hardStep)));
    QVERIFY2(blendedStep <= 0.5 * hardStep,
             qPrintable(QString("%1 against %2").arg(blendedStep).arg(hardStep)));
    // Far from the seam each side keeps its own picture.
    QVERIFY(cv::norm(blended.colRange(0, 20), region.colRange(0, 20), cv::NORM_INF) <= 2);
    QVERIFY(cv::norm(blended.colRange(kW - 20, kW), frame.colRange(kW - 20, kW), cv::NORM_INF) <= 2);
}

void TestSeamBlending::blenderExtremes()
{
    const cv::Mat left = stitchtest::specimen({-900, -300}, kW, kH), right = stitchtest::noise(kW, kH, 60, 4);
    for (int levels : {0, 3}) {
        cv::Mat out;
        CLaplacianBlender(levels, left, right, cv::Mat(kH, kW, CV_8UC1, cv::Scalar(255)))
            .blend()
            .convertTo(out, CV_8U);
        QCOMPARE(cv::norm(out, left, cv::NORM_INF), 0.0);
        CLaplacianBlender(levels, left, right, cv::Mat::zeros(kH, kW, CV_8UC1)).blend(CV_8U).copyTo(out);
        QCOMPARE(cv::norm(out, right, cv::NORM_INF), 0.0);
    }
    // Without levels the mask chooses pixel by pixel.
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask.colRange(0, 100).setTo(255);
    const cv::Mat out = CLaplacianBlender(0, left, right, mask).blend(CV_8U);
    QCOMPARE(cv::norm(out.colRange(0, 100), left.colRange(0, 100), cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(out.colRange(100, kW), right.colRange(100, kW), cv::NORM_INF), 0.0);
    QCOMPARE(CLaplacianBlender(3, left, right, mask).blend().type(), CV_16SC3);
}

void TestSeamBlending::nearSeamIsTheWholeBlend_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("levels");
    for (int levels : {1, 3, 5}) {
        QTest::addRow("vertical seam, %d levels", levels) << 0 << levels;
        QTest::addRow("corner, %d levels", levels) << 1 << levels;
        QTest::addRow("island, %d levels", levels) << 2 << levels;
        QTest::addRow("uniform, %d levels", levels) << 3 << levels;
    }
}

void TestSeamBlending::nearSeamIsTheWholeBlend()
{
    // The blend computed only around the mask's edges equals the blend of the whole frame.
    QFETCH(int, shape);
    QFETCH(int, levels);
    const int w = 900, h = 700;
    const cv::Mat left = stitchtest::specimen({-900, -300}, w, h),
                  right = stitchtest::specimen({-500, -100}, w, h);
    cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
    if (shape == 0)
        mask.colRange(0, 137).setTo(255);
    else if (shape == 1)
        mask(cv::Rect(0, 0, 611, 433)).setTo(255);
    else if (shape == 2)
        mask(cv::Rect(700, 500, 90, 70)).setTo(255);
    else
        mask.setTo(255);
    cv::Mat whole;
    CLaplacianBlender(levels, left, right, mask).blend().convertTo(whole, CV_8U);
    const cv::Mat near = CStitchCanvas::blendNearSeam(levels, left, right, mask);
    QCOMPARE(cv::norm(near, whole, cv::NORM_INF), 0.0);
}

void TestSeamBlending::unpaintedRegionTakesTheFrame()
{
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    const cv::Mat region(kH, kW, CV_8UC3, cv::Scalar::all(255)),
        frame = stitchtest::specimen({-900, -300}, kW, kH);
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    QCOMPARE(cv::norm(canvas->blendSeam(region, mask, frame), frame, cv::NORM_INF), 0.0);
}

void TestSeamBlending::paintedRegionKeepsABorder()
{
    // Fully painted: no boundary, levels min(log2(240) - 2, cap 3) = 3, band 32: the mosaic keeps
    // a 16-pixel border and the frame replaces the inside.
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    QCOMPARE(canvas->levelCap(), 3);
    const cv::Mat region = stitchtest::specimen({-900, -300}, kW, kH),
                  frame = stitchtest::noise(kW, kH, 50, 2);
    cv::Mat mask(kH, kW, CV_8UC1, cv::Scalar(255));
    int band = 0, levels = 0;
    QVERIFY(!canvas->seamBand(mask, 0, band, levels));
    QCOMPARE(levels, 3);
    QCOMPARE(band, 32);
    const cv::Mat out = canvas->blendSeam(region, mask, frame);
    QCOMPARE(cv::countNonZero(mask), kW * kH - (kW - 32) * (kH - 32));
    const cv::Rect inside(60, 60, kW - 120, kH - 120);
    QVERIFY(cv::norm(out(inside), frame(inside), cv::NORM_INF) <= 2);
    QVERIFY(cv::norm(out.rowRange(0, 2), region.rowRange(0, 2), cv::NORM_INF) <= 30);
}

void TestSeamBlending::seamBandLevels_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("levels");
    // The left 100 columns painted: the boundary crosses the top and bottom borders at x 99,
    // so the band is min(top H, H - bottom + 1, left 99, W - right + 1) ... = 99 wide on the
    // crossing side: log2(99) - 2 = 4, capped by the level cap 3 (2 when |gap| <= 1).
    QTest::newRow("gap 5") << 5 << 3;
    QTest::newRow("gap 2") << 2 << 3;
    QTest::newRow("gap 1") << 1 << 2;
    QTest::newRow("gap 0") << 0 << 2;
    QTest::newRow("gap -1") << -1 << 2;
    QTest::newRow("gap -2") << -2 << 3; // one level less than 4, then the cap
    QTest::newRow("gap -9") << -9 << 3;
}

void TestSeamBlending::seamBandLevels()
{
    QFETCH(int, gap);
    QFETCH(int, levels);
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask.colRange(0, 100).setTo(255);
    int band = 0, found = 0;
    QVERIFY(canvas->seamBand(mask, gap, band, found));
    QCOMPARE(found, levels);
    QCOMPARE(band, 1 << (levels + 2));
}

void TestSeamBlending::cornerOnlyPaintedHasNoBand()
{
    // Only the top-left pixel painted: its boundary touches no border between the corners and
    // its distance to the corner is 0, which has no logarithm: no levels, no band, and the blend
    // is a plain choice that ends up taking the frame.
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask.at<uint8_t>(0, 0) = 255;
    int band = -1, levels = -1;
    QVERIFY(!canvas->seamBand(mask, 0, band, levels));
    QCOMPARE(levels, 0);
    QCOMPARE(band, 0);
    const cv::Mat region = stitchtest::noise(kW, kH, 50, 1), frame = stitchtest::noise(kW, kH, 50, 2);
    QCOMPARE(cv::norm(canvas->blendSeam(region, mask, frame), frame, cv::NORM_INF), 0.0);
}

void TestSeamBlending::brightnessGap()
{
    const cv::Mat region(kH, kW, CV_8UC3, cv::Scalar(150, 40, 20)),
        frame(kH, kW, CV_8UC3, cv::Scalar(20, 165, 30));
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    QCOMPARE(CStitchCanvas::brightnessGap(region, frame, mask), 0); // nothing painted to compare
    mask.colRange(0, 10).setTo(255);
    QCOMPARE(CStitchCanvas::brightnessGap(region, frame, mask), 15); // value = largest sample
    QCOMPARE(CStitchCanvas::brightnessGap(frame, region, mask), -15);
}

void TestSeamBlending::subPixelPaste_data()
{
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::newRow("none") << 0.0 << 0.0;
    QTest::newRow("(0.3, -0.45)") << 0.3 << -0.45;
    QTest::newRow("(-0.5, 0.25)") << -0.5 << 0.25;
}

void TestSeamBlending::subPixelPaste()
{
    // A frame whose top-left lies at (x + fx, y + fy) is pasted at (x, y) moved on by the
    // fraction: what lands on the canvas is what the specimen shows there.
    QFETCH(double, fx);
    QFETCH(double, fy);
    const cv::Mat big = stitchtest::specimen({-1000, -400}, kW + 40, kH + 40, 0);
    const cv::Mat frame = stitchtest::cropAt(big, 20 + fx, 20 + fy, kW, kH);
    const cv::Mat truth = big(cv::Rect(20, 20, kW, kH));
    const cv::Mat moved = CStitchCanvas::shiftFrame(frame, cv::Point2f(float(fx), float(fy)));
    // Inside a border the interpolation cannot reach, the move brings the frame back onto
    // the whole pixels it came from.
    const cv::Rect inner(4, 4, kW - 8, kH - 8);
    cv::Mat diff;
    cv::absdiff(moved(inner), truth(inner), diff);
    const double unmoved = cv::norm(frame(inner), truth(inner), cv::NORM_L1) / double(inner.area());
    const double error = cv::sum(diff)[0] / double(inner.area());
    QVERIFY2(error <= 3 * 2.0, qPrintable(QString("mean error %1").arg(error)));
    if (fx != 0 || fy != 0)
        QVERIFY(error < 0.5 * unmoved);
    else
        QCOMPARE(moved.data, frame.data); // no fraction, no copy

    // Through the compositor: blended over unpainted canvas, the frame lands at (x, y) moved.
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    QVERIFY(canvas->blendFrame(frame, 100, 80, cv::Point2f(float(fx), float(fy))));
    cv::Mat image, mask;
    canvas->snapshot(image, mask);
    QCOMPARE(cv::norm(image(cv::Rect(100, 80, kW, kH)), moved, cv::NORM_INF), 0.0);
    QCOMPARE(cv::countNonZero(mask), kW * kH);
}

void TestSeamBlending::flowVerdict_data()
{
    // 16 corners moved by (fx, fy) with the same error; the last `lost` of them lost by the
    // tracker (reported with error 0 and a wild place).
    QTest::addColumn<int>("corners");
    QTest::addColumn<int>("lost");
    QTest::addColumn<float>("error");
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<bool>("decided");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("mean tracking error 36: not blended")
        << 16 << 0 << 36.0f << 0.0 << 0.0 << true << false << QPoint(100, 100);
    QTest::newRow("mean tracking error 35: kept")
        << 16 << 0 << 35.0f << 0.0 << 0.0 << false << true << QPoint(100, 100);
    QTest::newRow("mean flow (0.4, -0.6): one pixel down")
        << 16 << 0 << 3.0f << 0.4 << -0.6 << true << true << QPoint(100, 101);
    QTest::newRow("10 corners: position stands")
        << 10 << 0 << 36.0f << 2.0 << -1.0 << false << true << QPoint(100, 100);
    QTest::newRow("error 36 on the found, 4 lost: not blended")
        << 16 << 4 << 36.0f << 0.0 << 0.0 << true << false << QPoint(100, 100);
    QTest::newRow("4 lost: the found ones move it")
        << 16 << 4 << 3.0f << 2.0 << -1.0 << true << true << QPoint(98, 101);
    QTest::newRow("6 of 16 lost: 10 found, not blended")
        << 16 << 6 << 3.0f << 0.0 << 0.0 << true << false << QPoint(100, 100);
}

void TestSeamBlending::flowVerdict()
{
    QFETCH(int, corners);
    QFETCH(int, lost);
    QFETCH(float, error);
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(bool, decided);
    QFETCH(bool, moved);
    QFETCH(QPoint, position);
    std::vector<cv::Point2f> from, to;
    std::vector<uchar> status;
    std::vector<float> errors;
    for (int i = 0; i < corners; ++i) {
        const bool isLost = i >= corners - lost;
        from.emplace_back(float(10 * i), float(5 * i));
        to.push_back(from.back() + (isLost ? cv::Point2f(90, 70) : cv::Point2f(float(fx), float(fy))));
        status.push_back(isLost ? 0 : 1);
        errors.push_back(isLost ? 0.0f : error);
    }
    int x = 100, y = 100;
    bool wasMoved = true;
    QCOMPARE(CStitchCanvas::judgeFlow(from, to, status, errors, x, y, wasMoved), decided);
    QCOMPARE(wasMoved, moved);
    QCOMPARE(QPoint(x, y), position);
}

void TestSeamBlending::flowFollowsThePicture_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("(3, -2)") << 3 << -2;
    QTest::newRow("(-4, 1)") << -4 << 1;
}

void TestSeamBlending::flowFollowsThePicture()
{
    // The frame shows what the picture under it shows (dx, dy) further on: it belongs
    // (dx, dy) further. Only the left three fifths are painted: the edge of the painted area,
    // the strongest structure of the masked picture, is not followed.
    QFETCH(int, dx);
    QFETCH(int, dy);
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    const cv::Mat big = stitchtest::specimen({-1000, -400}, kW + 40, kH + 40, 1);
    const cv::Mat region = big(cv::Rect(20, 20, kW, kH)).clone();
    const cv::Mat frame = big(cv::Rect(20 + dx, 20 + dy, kW, kH)).clone();
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8UC1);
    mask.colRange(0, 3 * kW / 5).setTo(255);
    int x = 500, y = 400;
    bool moved = true;
    QCOMPARE(canvas->refineByFlow(region, frame, mask, x, y, moved), dx != 0 || dy != 0);
    QVERIFY(moved);
    QCOMPARE(cv::Point(x, y), cv::Point(500 + dx, 400 + dy));
    // The picture as grey values gives the same verdict.
    cv::Mat grey;
    cv::cvtColor(region, grey, cv::COLOR_RGB2GRAY);
    x = 500;
    y = 400;
    QCOMPARE(canvas->refineByFlow(grey, frame, mask, x, y, moved), dx != 0 || dy != 0);
    QCOMPARE(cv::Point(x, y), cv::Point(500 + dx, 400 + dy));
}

void TestSeamBlending::flowRefusesUnrelatedContent()
{
    // A frame of coarse grain where the picture shows tissue: refused.
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    const cv::Mat region = stitchtest::specimen({-1000, -400}, kW, kH, 1);
    const cv::Mat frame = stitchtest::noise(kW, kH, 100, 2);
    const cv::Mat mask(kH, kW, CV_8UC1, cv::Scalar(255));
    int x = 500, y = 400;
    bool moved = true;
    QVERIFY(canvas->refineByFlow(region, frame, mask, x, y, moved));
    QVERIFY(!moved);
    QCOMPARE(cv::Point(x, y), cv::Point(500, 400));
}

void TestSeamBlending::flowNeedsCorners()
{
    // A flat picture, or nothing painted: no corners to follow, the position stands.
    std::unique_ptr<CStitchCanvas> canvas(makeCanvas());
    const cv::Mat region(kH, kW, CV_8UC3, cv::Scalar::all(120)), frame(kH, kW, CV_8UC3, cv::Scalar::all(130));
    const cv::Mat painted(kH, kW, CV_8UC1, cv::Scalar(255));
    int x = 500, y = 400;
    bool moved = true;
    QVERIFY(!canvas->refineByFlow(region, frame, painted, x, y, moved));
    QVERIFY(moved);
    QCOMPARE(cv::Point(x, y), cv::Point(500, 400));
    const cv::Mat tissue = stitchtest::specimen({-1000, -400}, kW, kH, 1);
    QVERIFY(!canvas->refineByFlow(tissue, stitchtest::specimen({-1700, 300}, kW, kH, 2),
                                  cv::Mat::zeros(kH, kW, CV_8UC1), x, y, moved));
    QVERIFY(moved);
}

QTEST_APPLESS_MAIN(TestSeamBlending)
#include "tst_seamblending.moc"
