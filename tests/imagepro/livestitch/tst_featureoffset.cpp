// Feature offsets: the random-chain estimate with a fixed seed (an exact translation for any
// reject ratio, outliers among the check points, a chain full of outliers, the check against
// the mean), its private random engine, the FAST threshold, and whole feature offsets between
// specimen patches, with a third of the patch replaced.
#include "stitchtestsupport.h"

#include <QtTest>

#include <cstdlib>

namespace {

std::vector<cv::Point2f> randomPoints(int n, int seed)
{
    cv::RNG rng{uint64_t(seed)};
    std::vector<cv::Point2f> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(float(rng.uniform(0, 300)), float(rng.uniform(0, 300)));
    return points;
}

std::vector<cv::Point2f> moved(const std::vector<cv::Point2f>& a, cv::Point2f by)
{
    std::vector<cv::Point2f> b;
    for (const auto& p : a)
        b.push_back(p + by);
    return b;
}

} // namespace

class TestFeatureOffset : public QObject
{
    Q_OBJECT

private slots:
    void exactTranslation_data();
    void exactTranslation();
    void outliersAmongCheckPoints();
    void chainFullOfOutliersFails();
    void checkAgainstTheMean_data();
    void checkAgainstTheMean();
    void tooFewPointsFail();
    void privateRandomEngine();
    void fastThreshold();
    void offsetBetweenPatches_data();
    void offsetBetweenPatches();
    void emptyOrFlatPatchesFail();
};

void TestFeatureOffset::exactTranslation_data()
{
    QTest::addColumn<double>("reject");
    QTest::newRow("r 0") << 0.0;
    QTest::newRow("r 0.5") << 0.5;
    QTest::newRow("r 1") << 1.0;
}

void TestFeatureOffset::exactTranslation()
{
    QFETCH(double, reject);
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(42);
    const auto a = randomPoints(60, 1);
    const auto b = moved(a, {3.5f, -2.25f});
    // Chain error 0; confidence 0.8 + 0.2 (1 - r), accepted for every r up to 1.
    for (int chain : {20, 30}) {
        const cv::Point2f f = p.estimateShift(a, b, a, b, chain, reject);
        QVERIFY(std::abs(f.x - 3.5f) < 1e-4f && std::abs(f.y + 2.25f) < 1e-4f);
    }
}

void TestFeatureOffset::outliersAmongCheckPoints()
{
    // The chain runs on the matches the pair filter kept; 30 % more matches, wrong by 20 pixels
    // either way, only enter the check against the mean and cancel there.
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(5);
    const auto a = randomPoints(70, 2);
    const auto b = moved(a, {6.0f, 4.0f});
    std::vector<cv::Point2f> checkA = a, checkB = b;
    const auto extra = randomPoints(30, 3);
    for (size_t i = 0; i < extra.size(); ++i) {
        checkA.push_back(extra[i]);
        checkB.push_back(extra[i] + cv::Point2f(i % 2 ? 26.0f : -14.0f, 4.0f));
    }
    const cv::Point2f f = p.estimateShift(a, b, checkA, checkB, 20, 0.3);
    QVERIFY(std::abs(f.x - 6.0f) < 1e-4f && std::abs(f.y - 4.0f) < 1e-4f);
    // Outliers all on one side pull the mean 3 pixels off (relative deviation 0.5): refused.
    for (size_t i = a.size(); i < checkB.size(); ++i)
        checkB[i] = checkA[i] + cv::Point2f(16.0f, 4.0f); // mean x 9
    QVERIFY(CZtProcessor::isFailureMarker(p.estimateShift(a, b, checkA, checkB, 20, 0.3)));
}

void TestFeatureOffset::chainFullOfOutliersFails()
{
    // 30 % of the chain points are wrong by random amounts: every chain of 30 meets several and
    // its length errors exceed 0.7 per step.
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(9);
    const auto a = randomPoints(100, 4);
    auto b = moved(a, {2.0f, 1.0f});
    cv::RNG rng(77);
    for (size_t i = 0; i < b.size(); i += 3)
        b[i] += cv::Point2f(float(rng.uniform(-40, 40)), float(rng.uniform(-40, 40)));
    QVERIFY(CZtProcessor::isFailureMarker(p.estimateShift(a, b, a, b, 30, 0.1)));
}

void TestFeatureOffset::checkAgainstTheMean_data()
{
    QTest::addColumn<float>("offset");
    QTest::addColumn<float>("mean");
    QTest::addColumn<double>("reject");
    QTest::addColumn<bool>("accepted");
    // Deviation 0.5 is within 0.6: no relative deviation.
    QTest::newRow("0.3 against 0.8") << 0.3f << 0.8f << 0.1 << true;
    // Relative deviation 0.3: confidence 0.56 + 0.2 (1 - r) < 0.8.
    QTest::newRow("10 against 13") << 10.0f << 13.0f << 0.0 << false;
    // Relative deviation 0.05: 0.76 + 0.2 (1 - r) is 0.8 or more only for r up to 0.8.
    QTest::newRow("20 against 21, r 0.7") << 20.0f << 21.0f << 0.7 << true;
    QTest::newRow("20 against 21, r 0.9") << 20.0f << 21.0f << 0.9 << false;
}

void TestFeatureOffset::checkAgainstTheMean()
{
    QFETCH(float, offset);
    QFETCH(float, mean);
    QFETCH(double, reject);
    QFETCH(bool, accepted);
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(1);
    const auto a = randomPoints(40, 6);
    const auto b = moved(a, {offset, 5.0f});
    // Check points: the chain's matches and as many moved by 2 mean - offset.
    std::vector<cv::Point2f> checkA = a, checkB = b;
    for (const auto& q : a) {
        checkA.push_back(q);
        checkB.push_back(q + cv::Point2f(2 * mean - offset, 5.0f));
    }
    const cv::Point2f f = p.estimateShift(a, b, checkA, checkB, 20, reject);
    QCOMPARE(!CZtProcessor::isFailureMarker(f), accepted);
    if (accepted)
        QVERIFY(std::abs(f.x - offset) < 1e-4f);
}

void TestFeatureOffset::tooFewPointsFail()
{
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const std::vector<cv::Point2f> one{{1, 1}}, none;
    QVERIFY(CZtProcessor::isFailureMarker(p.estimateShift(one, one, one, one, 20, 0)));
    QVERIFY(CZtProcessor::isFailureMarker(p.estimateShift(none, none, none, none, 20, 0)));
}

void TestFeatureOffset::privateRandomEngine()
{
    // Matches with a little noise: the estimate depends on the draws, which a seed repeats, and
    // the C library's generator is left alone.
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const auto a = randomPoints(80, 7);
    auto b = moved(a, {4.0f, -3.0f});
    cv::RNG rng(3);
    for (auto& q : b)
        q += cv::Point2f(float(rng.uniform(-0.3, 0.3)), float(rng.uniform(-0.3, 0.3)));
    std::srand(1234);
    const int expected = std::rand();
    std::srand(1234);
    p.seedRandom(17);
    const cv::Point2f first = p.estimateShift(a, b, a, b, 20, 0.1);
    QCOMPARE(std::rand(), expected);
    p.seedRandom(17);
    const cv::Point2f again = p.estimateShift(a, b, a, b, 20, 0.1);
    QVERIFY(!CZtProcessor::isFailureMarker(first));
    QCOMPARE(again.x, first.x);
    QCOMPARE(again.y, first.y);
    QVERIFY(std::abs(first.x - 4.0f) < 0.2f && std::abs(first.y + 3.0f) < 0.2f);
}

void TestFeatureOffset::fastThreshold()
{
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    // A flat image: g goes 0, then 1 (the empty upper side has mean 1) and stays; 0.7 rounds
    // to 1, raised to 3.
    QCOMPARE(p.fastThreshold(cv::Mat(300, 300, CV_8UC1, cv::Scalar(77))), 3);
    cv::Mat busy;
    cv::cvtColor(stitchtest::specimen({-900, -300}, 300, 300), busy, cv::COLOR_RGB2GRAY);
    const int t = p.fastThreshold(busy);
    QVERIFY(t >= 3 && t <= 30);
    // Strong noise saturates at 30.
    cv::Mat noisy(300, 300, CV_8UC1);
    cv::randu(noisy, 0, 256);
    QCOMPARE(p.fastThreshold(noisy), 30);
}

void TestFeatureOffset::offsetBetweenPatches_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("replaceThird");
    QTest::newRow("(7, -4)") << 7 << -4 << false;
    QTest::newRow("(-12, 9)") << -12 << 9 << false;
    QTest::newRow("(7, -4), a third replaced") << 7 << -4 << true;
    QTest::newRow("(-12, 9), a third replaced") << -12 << 9 << true;
}

void TestFeatureOffset::offsetBetweenPatches()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, replaceThird);
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    p.seedRandom(21);
    const cv::Mat big = stitchtest::greyFloat(stitchtest::specimen({-1000, -400}, 400, 400, 1));
    const cv::Mat templ = big(cv::Rect(50, 50, 300, 300)).clone();
    // A template point u lies at u + (dx, dy) in the patch.
    cv::Mat patch = big(cv::Rect(50 - dx, 50 - dy, 300, 300)).clone();
    if (replaceThird) {
        const cv::Mat other = stitchtest::greyFloat(stitchtest::specimen({2000, 900}, 100, 300, 2));
        other.copyTo(patch(cv::Rect(200, 0, 100, 300)));
    }
    const cv::Point2f f = p.featureOffset(templ, patch);
    // Either the exact offset or a refusal (which falls back to template matching); never a
    // wrong offset.
    if (!CZtProcessor::isFailureMarker(f))
        QVERIFY2(std::abs(f.x - dx) < 0.2f && std::abs(f.y - dy) < 0.2f,
                 qPrintable(QString("(%1, %2)").arg(f.x).arg(f.y)));
    else
        QVERIFY(replaceThird); // a clean pair is measured
}

void TestFeatureOffset::emptyOrFlatPatchesFail()
{
    CZtProcessor p(640, 480, 2560, 1920, 0, nullptr, nullptr, nullptr, 0, 0, 2);
    const cv::Mat flat(300, 300, CV_32FC1, cv::Scalar(120));
    QVERIFY(CZtProcessor::isFailureMarker(p.featureOffset(cv::Mat(), flat)));
    QVERIFY(CZtProcessor::isFailureMarker(p.featureOffset(flat, flat)));
}

QTEST_APPLESS_MAIN(TestFeatureOffset)
#include "tst_featureoffset.moc"
