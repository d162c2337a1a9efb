// Kept placed frames: a frame is aligned with a kept one to a few hundredths of a pixel from
// a start a pixel off, through gain, offset and vignetting differences; unrelated or flat
// content is refused; against several kept frames, one whose position is wrong is outvoted;
// the set keeps its capacity.
#include "stitchtestsupport.h"

#include <QtTest>

namespace {

constexpr int kW = 320, kH = 240;

// The specimen as the stitching material photographs it (two specimen pixels per frame pixel,
// any sub-pixel position), without noise, shading or compression.
cv::Mat greyAt(double x, double y, double gain = 1, double offset = 0, double vignetting = 0)
{
    stitchmaterial::Options o;
    o.width = kW;
    o.height = kH;
    o.readNoise = o.shotNoise = o.vignetting = o.flicker = 0;
    o.jpegQuality = 0;
    stitchmaterial::Frame f;
    f.topLeft = {x, y};
    const cv::Mat grey = stitchtest::greyFloat(stitchmaterial::photograph(o, f, 0));
    cv::Mat out(grey.size(), CV_32F);
    const double cx = (kW - 1) / 2.0, cy = (kH - 1) / 2.0, r2 = cx * cx + cy * cy;
    for (int r = 0; r < grey.rows; ++r)
        for (int c = 0; c < grey.cols; ++c) {
            const double d2 = ((c - cx) * (c - cx) + (r - cy) * (r - cy)) / r2;
            out.at<float>(r, c) = float(grey.at<float>(r, c) * gain * (1 - vignetting * d2) + offset);
        }
    return out;
}

} // namespace

class TestPlacedFrames : public QObject
{
    Q_OBJECT

private slots:
    void alignsToAFraction_data();
    void alignsToAFraction();
    void refusesWhatDoesNotMatch();
    void outvotesAWrongFrame();
    void keepsItsCapacity();
};

void TestPlacedFrames::alignsToAFraction_data()
{
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("vignetting");
    QTest::newRow("whole pixels") << 60.0 << -20.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("fractions") << 37.3 << 12.71 << 1.0 << 0.0 << 0.0;
    QTest::newRow("half pixels") << -80.5 << 30.5 << 1.0 << 0.0 << 0.0;
    QTest::newRow("gain and offset") << 37.3 << -12.71 << 1.08 << -6.0 << 0.0;
    QTest::newRow("vignetting") << 120.45 << 8.2 << 0.99 << 0.0 << 0.25;
}

void TestPlacedFrames::alignsToAFraction()
{
    // The kept frame's top-left lies at (300, 250) of the scene, the new frame's at
    // (300 + sx, 250 + sy): the frame's corner is at (sx, sy) in the kept frame.
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, gain);
    QFETCH(double, offset);
    QFETCH(double, vignetting);
    CPlacedFrames placed(kW, kH, 4);
    const cv::Mat kept = greyAt(300, 250, 1, 0, vignetting);
    const cv::Mat grey = greyAt(300 + sx, 250 + sy, gain, offset, vignetting);
    cv::Point2d shift(sx + 0.8, sy - 0.7);
    double correlation = 0;
    QVERIFY(placed.refinePair(grey, kept, shift, correlation));
    QVERIFY2(cv::norm(shift - cv::Point2d(sx, sy)) < 0.05,
             qPrintable(QString("found %1, %2").arg(shift.x).arg(shift.y)));
    QVERIFY(correlation > 0.9);
}

void TestPlacedFrames::refusesWhatDoesNotMatch()
{
    CPlacedFrames placed(kW, kH, 4);
    const cv::Mat kept = greyAt(300, 250);
    cv::Point2d shift(40, 10);
    double correlation = 0;
    // Another part of the scene.
    QVERIFY(!placed.refinePair(greyAt(1650, 1520), kept, shift, correlation));
    // Nothing to align.
    const cv::Mat flat(kH, kW, CV_32F, cv::Scalar(128));
    shift = {40, 10};
    QVERIFY(!placed.refinePair(flat, kept, shift, correlation));
    // And with nothing kept, nothing is refined.
    CPlacedFrames::Result result;
    QVERIFY(!placed.refine(greyAt(340, 260), {40, 10}, result));
}

void TestPlacedFrames::outvotesAWrongFrame()
{
    // Three kept frames around the new one; the middle one was placed 2 pixels off. The
    // positions are stitch coordinates with the scene's (300, 250) at 0, 0.
    CPlacedFrames placed(kW, kH, 4);
    placed.add(greyAt(300, 250), {0, 0});
    placed.add(greyAt(380.25, 250.5), {80.25 + 2, 0.5});
    placed.add(greyAt(360.5, 300), {60.5, 50});
    const cv::Mat grey = greyAt(350.4, 270.6);
    CPlacedFrames::Result result;
    QVERIFY(placed.refine(grey, {50.4 + 0.6, 20.6 - 0.5}, result));
    QVERIFY2(cv::norm(result.position - cv::Point2d(50.4, 20.6)) < 0.05,
             qPrintable(QString("found %1, %2").arg(result.position.x).arg(result.position.y)));
    QCOMPARE(result.frames, 2);
}

void TestPlacedFrames::keepsItsCapacity()
{
    CPlacedFrames placed(kW, kH, 3);
    for (int i = 0; i < 5; ++i)
        placed.add(greyAt(300 + 10 * i, 250), {10.0 * i, 0});
    QCOMPARE(int(placed.size()), 3);
    // A frame of another size is not kept.
    placed.add(cv::Mat(10, 10, CV_32F, cv::Scalar(0)), {0, 0});
    QCOMPARE(int(placed.size()), 3);
    // Colour frames are kept as grey.
    cv::Mat colour;
    cv::cvtColor(greyAt(310, 250), colour, cv::COLOR_GRAY2RGB);
    placed.add(colour, {10, 0});
    QCOMPARE(int(placed.size()), 3);
    CPlacedFrames::Result result;
    QVERIFY(placed.refine(greyAt(335.3, 262.2), {35, 12}, result));
    QVERIFY(cv::norm(result.position - cv::Point2d(35.3, 12.2)) < 0.05);
}

QTEST_APPLESS_MAIN(TestPlacedFrames)
#include "tst_placedframes.moc"
