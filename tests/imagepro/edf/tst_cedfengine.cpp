// The alignment engine: brightness equalisation, the cost, the shift-and-zoom estimate on
// synthetic shifts and zooms, and the warp that undoes them.
#include "cedfengine.h"
#include "edftestsupport.h"

#include <QtTest>

namespace {

// The field of a larger texture seen with the frame geometry of the engine: frame pixel
// (r, c) shows previous pixel ((r - y - H/2) z + H/2, (c - x - W/2) z + W/2).
cv::Mat view(const cv::Mat& big, cv::Size size, double x, double y, double z)
{
    const int ox = (big.cols - size.width) / 2, oy = (big.rows - size.height) / 2;
    cv::Mat mapX(size, CV_32F), mapY(size, CV_32F);
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c) {
            mapX.at<float>(r, c) = float((c - x - size.width / 2) * z + size.width / 2 + ox);
            mapY.at<float>(r, c) = float((r - y - size.height / 2) * z + size.height / 2 + oy);
        }
    cv::Mat out;
    cv::remap(big, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

} // namespace

class TestEdfEngine : public QObject
{
    Q_OBJECT

private slots:
    void estimate_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("z");
        QTest::newRow("identical") << 0 << 0 << 1.0;
        QTest::newRow("right 15") << 15 << 0 << 1.0;
        QTest::newRow("left 15 down 7") << -15 << 7 << 1.0;
        QTest::newRow("up 15") << 3 << -15 << 1.0;
        QTest::newRow("diagonal -15 -15") << -15 << -15 << 1.0;
        QTest::newRow("zoom 0.95") << 0 << 0 << 0.95;
        QTest::newRow("zoom 1.05") << 0 << 0 << 1.05;
        QTest::newRow("zoom 0.97 shift") << 10 << -10 << 0.97;
        QTest::newRow("zoom 1.03 shift") << -12 << 12 << 1.03;
        QTest::newRow("zoom 1.025 shift") << 6 << 4 << 1.025;
    }
    void estimate()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, z);
        const cv::Mat big = EdfTest::texture(800, 640, 3, 2.0);
        const cv::Size size(640, 480);
        const cv::Mat previous = view(big, size, 0, 0, 1.0);
        const cv::Mat frame = view(big, size, x, y, z);
        int ex = 0, ey = 0;
        float ez = 1.0f;
        CEdfEngine::estimateShiftZoom(frame, previous, ex, ey, ez);
        QVERIFY2(std::abs(ex - x) <= 1 && std::abs(ey - y) <= 1 && std::abs(ez - z) <= 0.005,
                 qPrintable(QString("estimate %1 %2 %3").arg(ex).arg(ey).arg(double(ez))));
        if (x == 0 && y == 0 && z == 1.0) {
            QCOMPARE(ex, 0);
            QCOMPARE(ey, 0);
            QCOMPARE(ez, 1.0f);
        }
        // Warped back, the frame matches the previous image inside the common field.
        cv::Mat warped = frame.clone();
        CEdfEngine::warpShiftZoom(warped, -ex, -ey, 1.0f / ez);
        const cv::Rect inner(40, 40, size.width - 80, size.height - 80);
        QVERIFY2(cv::PSNR(warped(inner), previous(inner)) > 28,
                 qPrintable(QString::number(cv::PSNR(warped(inner), previous(inner)))));
    }

    void warpShiftsByWholePixels()
    {
        const cv::Mat image = EdfTest::texture(64, 48, 5);
        cv::Mat warped = image.clone();
        CEdfEngine::warpShiftZoom(warped, -4, 0, 1.0f);
        QCOMPARE(cv::norm(warped.colRange(0, 60), image.colRange(4, 64), cv::NORM_INF), 0.0);
        // Pixels whose source lies outside keep their own value.
        QCOMPARE(cv::norm(warped.colRange(60, 64), image.colRange(60, 64), cv::NORM_INF), 0.0);

        cv::Mat same = image.clone();
        CEdfEngine::warpShiftZoom(same, 0, 0, 1.0f);
        QCOMPARE(cv::norm(same, image, cv::NORM_INF), 0.0);
    }

    void identicalCostsNothing()
    {
        const cv::Mat grey = [] {
            cv::Mat g;
            cv::cvtColor(EdfTest::texture(320, 240, 9), g, cv::COLOR_RGB2GRAY);
            return g;
        }();
        QCOMPARE(CEdfEngine::alignmentCost(grey, grey, 0, 0, 1.0f), qint64(0));
        QVERIFY(CEdfEngine::alignmentCost(grey, grey, 2, 0, 1.0f) > 0);
    }

    void costLeavesOutsidePointsOut()
    {
        // A uniform difference of 10 costs 100 for every sampled point that lands inside the
        // previous image; points a shift or zoom moves out of it add nothing.
        const cv::Mat previous(150, 200, CV_8UC1, cv::Scalar(100)), frame(150, 200, CV_8UC1, cv::Scalar(110));
        auto inside = [](int x, int y, float z) {
            // The grid of a level under 300 pixels: every second pixel.
            qint64 n = 0;
            for (int r = 0; r < 150 - 2; r += 2)
                for (int c = 0; c < 200 - 2; c += 2) {
                    const int ya = int((float(r - y) - 75.0f) * z + 75.0f);
                    const int xa = int((float(c - x) - 100.0f) * z + 100.0f);
                    n += ya >= 0 && ya < 150 && xa >= 0 && xa < 200;
                }
            return n;
        };
        const qint64 still = CEdfEngine::alignmentCost(previous, frame, 0, 0, 1.0f);
        QCOMPARE(still, 100 * inside(0, 0, 1.0f));
        QCOMPARE(CEdfEngine::alignmentCost(previous, frame, 7, 5, 1.0f), 100 * inside(7, 5, 1.0f));
        QCOMPARE(CEdfEngine::alignmentCost(previous, frame, -3, 0, 1.08f), 100 * inside(-3, 0, 1.08f));
        QVERIFY(inside(7, 5, 1.0f) < inside(0, 0, 1.0f));
    }

    void smallFramePyramid()
    {
        // 64 x 64 has a pyramid of one level; the search still runs and stays put.
        const cv::Mat image = EdfTest::texture(64, 64, 11);
        int x = 0, y = 0;
        float z = 1.0f;
        CEdfEngine::estimateShiftZoom(image, image, x, y, z);
        QCOMPARE(x, 0);
        QCOMPARE(y, 0);
        QCOMPARE(z, 1.0f);
    }

    void equalizeToCommonMean_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("640x480") << 640 << 480;
        QTest::newRow("under 100 px") << 60 << 40;
    }
    void equalizeToCommonMean()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        cv::Mat a(height, width, CV_8UC3, cv::Scalar::all(120));
        cv::Mat b(height, width, CV_8UC3, cv::Scalar::all(60));
        CEdfEngine::equalizeBrightness(a, b);
        // Sums 2:1: the frame maps to about 0.75 of itself, the previous image to 1.5.
        QVERIFY(std::abs(a.at<cv::Vec3b>(5, 5)[0] - 90) <= 1);
        QVERIFY(std::abs(b.at<cv::Vec3b>(5, 5)[0] - 90) <= 1);

        cv::Mat bright(height, width, CV_8UC3, cv::Scalar::all(240));
        cv::Mat dark(height, width, CV_8UC3, cv::Scalar::all(40));
        dark.at<cv::Vec3b>(0, 0) = cv::Vec3b(250, 250, 250);
        CEdfEngine::equalizeBrightness(bright, dark);
        QCOMPARE(int(dark.at<cv::Vec3b>(0, 0)[0]), 255); // clamped
    }

    // The previous image shares the output's pixels: levelling it to the next frame must
    // leave the caller's image as it was, and a new matrix each time fuses as one reused.
    void earlierOutputsStayAsGiven()
    {
        std::vector<cv::Mat> frames;
        for (int k = 0; k < 4; ++k) {
            cv::Mat f;
            cv::GaussianBlur(EdfTest::texture(160, 120, 21), f, cv::Size(0, 0), 0.5 + k);
            frames.push_back(f * (0.6 + 0.2 * k)); // brightness differs: levelling changes pixels
        }
        CEdfEngine fresh(0), reused(0);
        fresh.reset(frames[0]);
        reused.reset(frames[0]);
        cv::Mat same;
        std::vector<cv::Mat> outputs, kept;
        for (size_t k = 1; k < frames.size(); ++k) {
            cv::Mat a = frames[k].clone(), b = frames[k].clone(), out;
            fresh.alignAndFuse(a, out);
            reused.alignAndFuse(b, same);
            outputs.push_back(out);
            kept.push_back(out.clone());
            QCOMPARE(cv::norm(out, same, cv::NORM_INF), 0.0);
        }
        for (size_t k = 0; k < outputs.size(); ++k)
            QCOMPARE(cv::norm(outputs[k], kept[k], cv::NORM_INF), 0.0);
    }

    void alignAndFuseWithoutFuserLeavesOutputEmpty()
    {
        CEdfEngine engine(7);
        QVERIFY(!engine.fuser());
        cv::Mat frame = EdfTest::texture(64, 64, 1), out;
        engine.reset(frame);
        engine.alignAndFuse(frame, out);
        QVERIFY(out.empty());
    }
};

QTEST_APPLESS_MAIN(TestEdfEngine)
#include "tst_cedfengine.moc"
