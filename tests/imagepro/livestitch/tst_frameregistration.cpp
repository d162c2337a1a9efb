// Frame registration: known sub-pixel shifts (both signs, up to 0.6 of the frame) through the
// feature path and through template refinement alone; a patch kept inside the reference at
// the right edge; the ambiguity rule and the sub-pixel centroid on synthetic response maps;
// overlap scores and the template choice on ties.
#include "stitchtestsupport.h"

#include <QtTest>

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kMarginX = 420, kMarginY = 320;

// A response map of zeros with the given peaks.
cv::Mat responseWith(std::initializer_list<std::pair<cv::Point, float>> peaks, cv::Size size = {101, 101})
{
    cv::Mat m = cv::Mat::zeros(size, CV_32FC1);
    for (const auto& p : peaks)
        m.at<float>(p.first) = p.second;
    return m;
}

} // namespace

Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::Point)

class TestFrameRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void knownShifts_data();
    void knownShifts();
    void patchKeptInsideAtTheRightEdge();
    void ambiguity_data();
    void ambiguity();
    void centroid();
    void centroidNeedsFloatResponse();
    void overlapScores();
    void templateChoiceOnTies();

private:
    cv::Mat m_big;
};

void TestFrameRegistration::initTestCase()
{
    m_big = stitchtest::specimen({-1300, -600}, kW + 2 * kMarginX, kH + 2 * kMarginY);
}

void TestFrameRegistration::knownShifts_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("features");
    const std::pair<double, double> shifts[] = {{3.3, -2.7},      {-45.5, 20.25}, {150.4, 90.6},
                                                {-200.2, -130.8}, {384.3, 12.5},  {-20.7, 288.4},
                                                {-383.6, -40.1},  {0.0, 0.0}};
    for (const auto& s : shifts) {
        QTest::addRow("(%.2f, %.2f) features", s.first, s.second) << s.first << s.second << true;
        QTest::addRow("(%.2f, %.2f) template", s.first, s.second) << s.first << s.second << false;
    }
}

void TestFrameRegistration::knownShifts()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, features);
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(11);
    const cv::Mat ref = stitchtest::cropAt(m_big, kMarginX, kMarginY, kW, kH);
    const cv::Mat cur = stitchtest::cropAt(m_big, kMarginX + dx, kMarginY + dy, kW, kH);
    const int pct = p.constants().pct;
    const cv::Mat curFull = stitchtest::greyFloat(cur), refFull = stitchtest::greyFloat(ref);
    const cv::Mat curSmall = stitchtest::greyFloat(stitchtest::reduced(cur, pct));
    const cv::Mat refSmall = stitchtest::greyFloat(stitchtest::reduced(ref, pct));

    double fx = 0, fy = 0, score = 0;
    if (features) {
        double mean = 0;
        score = p.registerFrame(curFull, curSmall, refFull, refSmall, fx, fy, mean);
    } else {
        double cdx = 0, cdy = 0;
        bool unambiguous = true;
        p.coarseShift(curFull, curSmall, refSmall, cdx, cdy);
        QVERIFY(std::abs(cdx * 100 / pct - dx) <= 100.0 / pct &&
                std::abs(cdy * 100 / pct - dy) <= 100.0 / pct);
        score = p.refineByTemplate(curFull, refFull, fx, fy, unambiguous).first;
        QVERIFY(unambiguous);
    }
    QVERIFY2(std::abs(fx - dx) < 0.35 && std::abs(fy - dy) < 0.35,
             qPrintable(QString("found (%1, %2)").arg(fx).arg(fy)));
    QVERIFY2(score > 0.9, qPrintable(QString::number(score)));
}

void TestFrameRegistration::patchKeptInsideAtTheRightEdge()
{
    // The template at x 280 truly lies at x 325 in the reference; a coarse shift 40 pixels too
    // far predicts it at 365, whose patch would reach x 665. The patch stops at the edge
    // (x 340) and the shift is measured from where it lies: 340 - 15 - 280 = 45, not the coarse
    // shift plus the feature offset (85 - 15). The coarse y is off by 8, so that the feature
    // offset has no zero component (which its check against the mean would refuse).
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(3);
    const double dx = 45, dy = 17;
    const cv::Mat ref = stitchtest::cropAt(m_big, kMarginX, kMarginY, kW, kH);
    const cv::Mat cur = stitchtest::cropAt(m_big, kMarginX + dx, kMarginY + dy, kW, kH);
    p.setTemplatePositions({280, 100}, {0, 0}, {0, 0}, {0, 0});
    double fx = 0, fy = 0, mean = 0;
    const double score =
        p.fineShift(stitchtest::greyFloat(cur), stitchtest::greyFloat(ref), dx + 40, dy - 8, fx, fy, mean);
    QVERIFY2(std::abs(fx - dx) < 0.35 && std::abs(fy - dy) < 0.35,
             qPrintable(QString("found (%1, %2)").arg(fx).arg(fy)));
    QVERIFY(score > 0.9);
}

void TestFrameRegistration::ambiguity_data()
{
    QTest::addColumn<cv::Mat>("response");
    QTest::addColumn<cv::Point>("peak");
    QTest::addColumn<bool>("ambiguous");
    QTest::newRow("rival 0.80 far from 0.90")
        << responseWith({{{20, 20}, 0.90f}, {{70, 70}, 0.80f}}) << cv::Point(20, 20) << true;
    QTest::newRow("rival 0.77 far from 0.90 (gap 0.13)")
        << responseWith({{{20, 20}, 0.90f}, {{70, 70}, 0.77f}}) << cv::Point(20, 20) << false;
    QTest::newRow("peak 0.97 is trusted")
        << responseWith({{{20, 20}, 0.97f}, {{70, 70}, 0.90f}}) << cv::Point(20, 20) << false;
    QTest::newRow("rival inside the block")
        << responseWith({{{50, 50}, 0.90f}, {{65, 35}, 0.89f}}) << cv::Point(50, 50) << false;
    QTest::newRow("peak at the corner, rival inside its block")
        << responseWith({{{0, 0}, 0.90f}, {{35, 35}, 0.85f}}) << cv::Point(0, 0) << false;
    QTest::newRow("peak at the corner, rival past its block")
        << responseWith({{{0, 0}, 0.90f}, {{45, 0}, 0.85f}}) << cv::Point(0, 0) << true;
    QTest::newRow("peak at the right edge: block moved inside")
        << responseWith({{{95, 50}, 0.90f}, {{62, 50}, 0.85f}}) << cv::Point(95, 50) << false;
    QTest::newRow("peak at the right edge, rival left of the block")
        << responseWith({{{95, 50}, 0.90f}, {{60, 50}, 0.85f}}) << cv::Point(95, 50) << true;
}

void TestFrameRegistration::ambiguity()
{
    QFETCH(cv::Mat, response);
    QFETCH(cv::Point, peak);
    QFETCH(bool, ambiguous);
    QCOMPARE(CZtProcessor::isAmbiguous(response.clone(), peak, response.at<float>(peak)), ambiguous);
}

void TestFrameRegistration::centroid()
{
    cv::Mat m = cv::Mat::zeros(30, 30, CV_32FC1);
    m.at<float>(12, 10) = 1.0f;
    m.at<float>(12, 9) = 0.5f;
    m.at<float>(12, 11) = 0.5f;
    m.at<float>(11, 10) = 0.5f;
    m.at<float>(13, 10) = 0.5f;
    cv::Point2d c = weightedCentroid(m, {10, 12}, {5, 5});
    QVERIFY(std::abs(c.x - 10) < 1e-9 && std::abs(c.y - 12) < 1e-9);
    // Heavier to the right: (1 * 10 + 1 * 11) / 2.
    m.at<float>(12, 11) = 1.0f;
    m.at<float>(12, 9) = 0.0f;
    m.at<float>(11, 10) = m.at<float>(13, 10) = 0.0f;
    c = weightedCentroid(m, {10, 12}, {5, 5});
    QVERIFY(std::abs(c.x - 10.5) < 1e-9 && std::abs(c.y - 12) < 1e-9);
    // At the border the window is cut: only columns and rows 0 to 2 count.
    cv::Mat corner = cv::Mat::zeros(10, 10, CV_32FC1);
    corner.at<float>(0, 0) = 1.0f;
    corner.at<float>(0, 2) = 1.0f;
    corner.at<float>(0, 3) = 5.0f; // outside the cut window
    c = weightedCentroid(corner, {0, 0}, {5, 5});
    QVERIFY(std::abs(c.x - 1.0) < 1e-9 && std::abs(c.y) < 1e-9);
}

void TestFrameRegistration::centroidNeedsFloatResponse()
{
    try {
        weightedCentroid(cv::Mat::zeros(5, 5, CV_64FC1), {2, 2}, {5, 5});
        QFAIL("no error");
    } catch (const cv::Exception& e) {
        QCOMPARE(e.code, int(cv::Error::StsAssert));
        QCOMPARE(QString::fromStdString(e.err), QString("CV_32FC1 == src.type()"));
    }
}

void TestFrameRegistration::overlapScores()
{
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const cv::Mat small =
        stitchtest::greyFloat(stitchtest::reduced(m_big(cv::Rect(0, 0, kW, kH)), 10)); // 64 x 48
    QVERIFY(std::abs(p.overlapScore(small, small, 0, 0) - 1.0) < 1e-9);
    // Overlaps narrower than 10 % of the larger side (6 pixels) score 0 without correlating.
    QCOMPARE(p.overlapScore(small, small, 59, 0), 0.0);
    QVERIFY(p.overlapScore(small, small, 58, 0) > 0.0);
    QCOMPARE(p.overlapScore(small, small, 0, -43), 0.0);
    QCOMPARE(p.overlapScore(small, small, 200, 0), 0.0);
    // A constant image has no correlation to give; it never wins.
    const cv::Mat flat(48, 64, CV_32FC1, cv::Scalar(100));
    QVERIFY(!(p.overlapScore(flat, flat, 0, 0) > 0.0));
}

void TestFrameRegistration::templateChoiceOnTies()
{
    // One bright energy pixel: every box of side b holding it ties; the first in scan order
    // (smallest column, then smallest row) wins.
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const int b = p.constants().t * p.constants().pct / 100; // 30
    cv::Mat energy = cv::Mat::zeros(48, 64, CV_32FC1), integral;
    energy.at<float>(25, 35) = 7.0f;
    cv::integral(energy, integral, CV_64F);
    cv::Point templ, search;
    p.pickTemplate(integral, kW, kH, 0, 0, templ, search);
    QCOMPARE(templ, cv::Point((35 - b + 1) * 10, 10));
    QCOMPARE(search, cv::Point(0, 0)); // 60 - o, raised to 0
    // Shifted, only boxes inside the reference after the shift are candidates.
    p.pickTemplate(integral, kW, kH, -10, 0, templ, search);
    QCOMPARE(templ, cv::Point(110, 10));
    // The search window starts o before the predicted place: 260 + 20 - 120.
    energy.at<float>(25, 35) = 0.0f;
    energy.at<float>(25, 55) = 7.0f;
    cv::integral(energy, integral, CV_64F);
    p.pickTemplate(integral, kW, kH, 2, 0, templ, search);
    QCOMPARE(templ, cv::Point(260, 10));
    QCOMPARE(search, cv::Point(160, 0));
}

QTEST_APPLESS_MAIN(TestFrameRegistration)
#include "tst_frameregistration.moc"
