// The stitch canvas: where frames land, when they are painted (motion sums, stops, area no
// placed frame covers, alike whether the compositor keeps up or not), a failed blend makes the
// next frame painted and queued, the jump test, growth to the right and to the left with frames queued and
// blending (content, mask and positions stay together), a growth that fails (events, canvas kept and usable),
// the paste queue's cap, a frame ending exactly at the canvas edge, rendering and the stitched rectangle.
#include "stitchtestsupport.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

constexpr int kW = 64, kH = 48;

cv::Mat flat(int value, int w = kW, int h = kH)
{
    return cv::Mat(h, w, CV_8UC3, cv::Scalar::all(value));
}

// Every painted pixel holds a frame value (blending flat frames over each other may round by a
// level or two) and every unpainted one the background.
bool consistent(const CStitchCanvas& canvas, int frameValue)
{
    cv::Mat image, mask;
    canvas.snapshot(image, mask);
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.cols; ++c) {
            const cv::Vec3b p = image.at<cv::Vec3b>(r, c);
            const bool painted = mask.at<uint8_t>(r, c) == 255;
            const bool isFrame = std::abs(p[0] - frameValue) <= 2 && p[0] == p[1] && p[1] == p[2];
            const bool isBackground = p == cv::Vec3b::all(255) || p == cv::Vec3b::all(204);
            if (painted != isFrame || painted == isBackground) {
                qWarning("pixel (%d, %d): mask %d, value %d", c, r, mask.at<uint8_t>(r, c), p[0]);
                return false;
            }
        }
    }
    return true;
}

bool paintedRect(const CStitchCanvas& canvas, const cv::Rect& r)
{
    cv::Mat image, mask;
    canvas.snapshot(image, mask);
    return cv::countNonZero(mask(r)) == r.area();
}

} // namespace

class TestStitchCanvas : public QObject
{
    Q_OBJECT

private slots:
    void firstFrameLandsAtTheOrigin();
    void paintDecisions_data();
    void paintDecisions();
    void failedBlendPaintsTheNextFrame();
    void jumpTooFar();
    void frameAtTheEdgeFits();
    void growRight();
    void growLeftWithFramesQueued();
    void growthWhileBlending();
    void failedGrowth();
    void pasteQueueCap();
    void render();
    void stitchedRectCountsBlendedFramesOnly();
    void background();
};

void TestStitchCanvas::firstFrameLandsAtTheOrigin()
{
    CStitchCanvas canvas(0, 640, 480, 2560, 1920, 1280, 960, 0, 10, nullptr, nullptr);
    int x = 0, y = 0;
    bool jump = true, grow = true;
    // The initial last step (-1, -1) makes the first frame count as a stop.
    QVERIFY(canvas.trackPosition(x, y, jump, grow));
    QCOMPARE(x, 1280);
    QCOMPARE(y, 960);
    QVERIFY(!jump);
    QVERIFY(!grow);
    QVERIFY(canvas.queueFrame(flat(90, 640, 480), x, y));
    int sx = 1300, sy = 1000;
    canvas.fromCanvas(sx, sy);
    QCOMPARE(cv::Point(sx, sy), cv::Point(20, 40));
}

void TestStitchCanvas::paintDecisions_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("compositor held") << true;
    QTest::newRow("compositor running") << false;
}

void TestStitchCanvas::paintDecisions()
{
    // 640 x 480 frames moving 100 pixels per frame in x: a frame is painted once a third of it
    // would land where no placed frame lies, when the sample stops, or after half a frame of
    // motion over placed frames. Whether the compositor has blended them yet changes nothing.
    QFETCH(bool, held);
    CStitchCanvas canvas(0, 640, 480, 2560, 1920, 1280, 960, 0, 10, nullptr, nullptr);
    canvas.pauseCompositor(held);
    const int xs[] = {0, 100, 200, 300, 300, 300, 200, 100, 0, -100};
    const bool expected[] = {true, false, false, true, true, false, false, false, false, true};
    int queued = 0;
    for (int i = 0; i < 10; ++i) {
        int x = xs[i], y = 0;
        bool jump = false, grow = false;
        const bool paint = canvas.trackPosition(x, y, jump, grow);
        QVERIFY2(paint == expected[i], qPrintable(QString("frame %1").arg(i)));
        if (paint)
            queued += canvas.queueFrame(flat(90, 640, 480), x, y);
        if (!held)
            canvas.drain();
    }
    // Queued: x 0, 300 and -100; the stop at 300 is within a tenth of a frame of the last
    // queued one.
    QCOMPARE(queued, 3);
    canvas.pauseCompositor(false);
}

void TestStitchCanvas::failedBlendPaintsTheNextFrame()
{
    // A frame the compositor cannot blend sets force queue: the next frame is painted though
    // the sample has hardly moved, and queued though it lies within a tenth of a frame of the
    // last queued one; it becomes the last queued frame and force queue is cleared.
    CStitchCanvas canvas(0, 640, 480, 2560, 1920, 1280, 960, 0, 10, nullptr, nullptr);
    int x = 0, y = 0;
    bool jump = false, grow = false;
    QVERIFY(canvas.trackPosition(x, y, jump, grow));
    QVERIFY(canvas.queueFrame(cv::Mat(480, 640, CV_8UC1, cv::Scalar(0)), x, y)); // unblendable
    canvas.drain();
    QVERIFY(canvas.forceQueue());
    x = 30;
    y = 0;
    QVERIFY(canvas.trackPosition(x, y, jump, grow)); // 30 pixels: painted only because forced
    QVERIFY(canvas.wouldQueue(x, y));
    QVERIFY(canvas.queueFrame(flat(90, 640, 480), x, y));
    QVERIFY(!canvas.forceQueue());
    canvas.drain();
    QVERIFY(!canvas.forceQueue()); // this one was blended
    QVERIFY(paintedRect(canvas, cv::Rect(1280 + 30, 960, 640, 480)));
    // Without force, 30 more pixels are neither painted nor queued.
    x = 60;
    y = 0;
    QVERIFY(!canvas.trackPosition(x, y, jump, grow));
    QVERIFY(!canvas.wouldQueue(x, y));
    QVERIFY(!canvas.queueFrame(flat(90, 640, 480), x, y));
    // The retry at 30 is the last queued frame: 670 is one frame width from it, not too far
    // (from the frame at 0 it would be).
    x = 670;
    y = 0;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(!jump);
}

void TestStitchCanvas::jumpTooFar()
{
    CStitchCanvas canvas(0, 640, 480, 2560, 1920, 1280, 960, 0, 10, nullptr, nullptr);
    canvas.pauseCompositor(true);
    int x = 0, y = 0;
    bool jump = false, grow = false;
    canvas.trackPosition(x, y, jump, grow);
    canvas.queueFrame(flat(90, 640, 480), x, y);
    x = 640;
    y = 0;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(!jump); // exactly one frame width away
    x = 641;
    y = 0;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(jump);
    x = 0;
    y = -481;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(jump);
    canvas.pauseCompositor(false);
}

void TestStitchCanvas::frameAtTheEdgeFits()
{
    // A frame ending exactly at the right or bottom edge lies on the canvas: it needs no
    // growth and is blended.
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 0, 10, nullptr, nullptr);
    QVERIFY(!canvas.isOutside(3 * kW, 3 * kH));
    QVERIFY(canvas.isOutside(3 * kW + 1, 0));
    QVERIFY(canvas.isOutside(0, 3 * kH + 1));
    QVERIFY(canvas.isOutside(-1, 0));
    int x = kW, y = kH; // canvas (3 W, 3 H)
    bool jump = false, grow = true;
    canvas.trackPosition(x, y, jump, grow);
    QCOMPARE(cv::Point(x, y), cv::Point(3 * kW, 3 * kH));
    QVERIFY(!grow);
    QVERIFY(canvas.blendFrame(flat(90), x, y));
    QVERIFY(paintedRect(canvas, cv::Rect(3 * kW, 3 * kH, kW, kH)));
    x = kW + 1;
    y = 0;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(grow);
}

void TestStitchCanvas::growRight()
{
    // 640 x 480 in 2560 x 1920: a frame at canvas x 1921 needs 2561 columns; the width grows by
    // 4 W to 5120 and nothing moves.
    CStitchCanvas canvas(0, 640, 480, 2560, 1920, 1280, 960, 0, 10, nullptr, nullptr);
    int x = 1921 - 1280, y = 0;
    bool jump = false, grow = false;
    canvas.trackPosition(x, y, jump, grow);
    QVERIFY(grow);
    canvas.grow(x, y);
    QCOMPARE(canvas.width(), 5120);
    QCOMPARE(canvas.height(), 1920);
    QCOMPARE(cv::Point(x, y), cv::Point(1921, 960));
    QCOMPARE(canvas.growthOffset(), cv::Point(0, 0));
    QVERIFY(!canvas.isGrowing());
}

void TestStitchCanvas::growLeftWithFramesQueued()
{
    // Frames queued before a growth to the left and the top are blended where their content
    // moved to.
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 0, 10, nullptr, nullptr);
    canvas.pauseCompositor(true);
    QVERIFY(canvas.queueFrame(flat(90), 128, 96));
    QVERIFY(canvas.queueFrame(flat(90), 10, 20));
    int x = -2 * kW - 1, y = -2 * kH - 1; // stitch position: canvas (-1, -1)
    bool jump = false, grow = false;
    canvas.trackPosition(x, y, jump, grow);
    QCOMPARE(cv::Point(x, y), cv::Point(-1, -1));
    QVERIFY(grow);
    canvas.grow(x, y);
    QCOMPARE(canvas.growthOffset(), cv::Point(4 * kW, 4 * kH));
    QCOMPARE(cv::Point(x, y), cv::Point(4 * kW - 1, 4 * kH - 1));
    QCOMPARE(canvas.width(), 8 * kW);
    QCOMPARE(canvas.height(), 8 * kH);
    canvas.pauseCompositor(false);
    canvas.drain();
    QVERIFY(paintedRect(canvas, cv::Rect(128 + 4 * kW, 96 + 4 * kH, kW, kH)));
    QVERIFY(paintedRect(canvas, cv::Rect(10 + 4 * kW, 20 + 4 * kH, kW, kH)));
    QVERIFY(consistent(canvas, 90));
    cv::Mat image, mask;
    canvas.snapshot(image, mask);
    QCOMPARE(cv::countNonZero(mask), 2 * kW * kH); // the two do not overlap
}

void TestStitchCanvas::growthWhileBlending()
{
    // The compositor blends while the canvas keeps growing to the left and the top: afterwards
    // every queued frame is painted where its content went, and mask and image agree.
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 0, 10, nullptr, nullptr);
    std::vector<cv::Point> queued;
    cv::Point moved(0, 0);
    for (int i = 0; i < 60; ++i) {
        const cv::Point at(7 * (i % 20) + 5, 5 * (i % 23) + 3); // within the first canvas
        if (canvas.queueFrame(flat(90), at.x + moved.x, at.y + moved.y))
            queued.push_back(at + moved);
        if (i % 6 == 5 && canvas.width() < 16 * kW) {
            int x = -1, y = i % 12 == 5 ? -1 : 0;
            const cv::Point before = canvas.growthOffset();
            canvas.grow(x, y);
            const cv::Point step = canvas.growthOffset() - before;
            moved += step;
            for (cv::Point& q : queued)
                q += step;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    canvas.drain();
    QVERIFY(consistent(canvas, 90));
    // The queue holds at most 11: frames queued more than 11 before a blend may have been
    // dropped, so only the last ones are sure to be painted.
    for (size_t i = queued.size() - 3; i < queued.size(); ++i)
        QVERIFY(paintedRect(canvas, cv::Rect(queued[i], cv::Size(kW, kH))));
}

void TestStitchCanvas::failedGrowth()
{
    // A growth past the memory the canvas may use: events 3 then 2 (no 5), the frame is still
    // reported, and the canvas keeps its size, content and geometry and goes on pasting.
    StitchRecorder rec;
    CZtProcessor p(kW, kH, 4 * kW, 4 * kH, 0, &StitchRecorder::show, &StitchRecorder::event, &rec, 0, 0, 2);
    p.canvas().setByteLimit(int64_t(4 * kW) * 4 * kH * 4 + 1);
    const cv::Mat big = stitchtest::specimen({-1200, -300}, 400, 200);
    auto frameAt = [&big](int x, int y) { return big(cv::Rect(x + 300, y + 100, kW, kH)).clone(); };
    p.setCurrentSharpness(0.5);
    p.updateCanvas(frameAt(0, 0), 0, 0, 1, 0.5);       // canvas (128, 96): the first frame
    p.updateCanvas(frameAt(-60, 0), -60, 0, 1, 0.5);   // canvas (68, 96)
    p.updateCanvas(frameAt(-120, 0), -120, 0, 1, 0.5); // canvas (8, 96)
    p.canvas().drain();
    cv::Mat before, beforeMask;
    p.canvas().snapshot(before, beforeMask);
    p.updateCanvas(frameAt(-150, 0), -150, 0, 1, 0.5); // canvas (-22, 96): must grow
    QCOMPARE(rec.events, (std::vector<int>{3, 2}));
    QCOMPARE(rec.reports.size(), size_t(4));
    QCOMPARE(rec.reports.back().canvasWidth, 4 * kW);
    QVERIFY(rec.reports.back().size);
    QVERIFY(!p.canvas().isGrowing());
    QCOMPARE(p.canvas().width(), 4 * kW);
    QCOMPARE(p.canvas().growthOffset(), cv::Point(0, 0));
    p.canvas().drain();
    cv::Mat after, afterMask;
    p.canvas().snapshot(after, afterMask);
    QCOMPARE(cv::norm(before, after, cv::NORM_INF), 0.0); // the frame outside was not pasted
    QCOMPARE(cv::norm(beforeMask, afterMask, cv::NORM_INF), 0.0);
    // Still usable: a frame back on the canvas is pasted, the view can render.
    p.updateCanvas(frameAt(-90, 30), -90, 30, 1, 0.5);
    p.canvas().drain();
    p.canvas().snapshot(after, afterMask);
    QVERIFY(cv::countNonZero(afterMask) > cv::countNonZero(beforeMask));
    std::vector<uint8_t> buffer(size_t(4 * kW * 3) * size_t(4 * kH));
    QVERIFY(p.canvas().render(buffer.data(), 4 * kW, 4 * kH, 0, 0, 0, 0));
}

void TestStitchCanvas::pasteQueueCap()
{
    // Twelve frames queued while the compositor is held: eleven stay, the oldest is dropped.
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 3 * kH, 2 * kW, kH, 0, 10, nullptr, nullptr);
    canvas.pauseCompositor(true);
    for (int j = 2; j >= 0; --j)
        for (int i = 3; i >= 0; --i)
            QVERIFY(canvas.queueFrame(flat(90), i * kW, j * kH)); // the first ones end at the edges
    QCOMPARE(canvas.queueLength(), size_t(11));
    canvas.pauseCompositor(false);
    canvas.drain();
    cv::Mat image, mask;
    canvas.snapshot(image, mask);
    QCOMPARE(cv::countNonZero(mask(cv::Rect(3 * kW, 2 * kH, kW, kH))), 0);
    QCOMPARE(cv::countNonZero(mask), 11 * kW * kH);
    QVERIFY(consistent(canvas, 90));
}

void TestStitchCanvas::render()
{
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 2, 10, nullptr, nullptr);
    QVERIFY(canvas.blendFrame(flat(90), 10, 20));
    // Rows of 5 pixels are padded to 16 bytes.
    std::vector<uint8_t> buffer(16 * 3, 7);
    QVERIFY(canvas.render(buffer.data(), 5, 3, 10, 20, 5, 3));
    QCOMPARE(int(buffer[0]), 90);
    QCOMPARE(int(buffer[14]), 90);
    QCOMPARE(int(buffer[15]), 7); // padding untouched
    QCOMPARE(int(buffer[16]), 90);
    // A rectangle reaching outside is cut to the canvas; one wholly outside renders nothing.
    std::vector<uint8_t> big(size_t(4 * kW * 3) * size_t(4 * kH), 7);
    QVERIFY(canvas.render(big.data(), 2 * kW, 2 * kH, -kW, -kH, 2 * kW, 2 * kH));
    QVERIFY(!canvas.render(big.data(), 2 * kW, 2 * kH, 5 * kW, 0, kW, kH));
    QVERIFY(!canvas.render(nullptr, 5, 5, 0, 0, 0, 0));
    // The whole canvas, scaled down.
    QVERIFY(canvas.render(big.data(), kW, kH, 0, 0, 0, 0));
}

void TestStitchCanvas::stitchedRectCountsBlendedFramesOnly()
{
    CStitchCanvas canvas(0, kW, kH, 4 * kW, 4 * kH, 2 * kW, 2 * kH, 0, 10, nullptr, nullptr);
    int x, y, w, h;
    canvas.stitchedRect(x, y, w, h);
    QCOMPARE(cv::Rect(x, y, w, h), cv::Rect(2 * kW, 2 * kH, kW, kH)); // one frame at the origin
    // A frame tracked far away (even outside the canvas) but never blended does not count.
    int fx = 5 * kW, fy = 0;
    bool jump, grow;
    canvas.trackPosition(fx, fy, jump, grow);
    QVERIFY(canvas.blendFrame(flat(90), 10, 20));
    QVERIFY(canvas.blendFrame(flat(90), 100, 30));
    canvas.stitchedRect(x, y, w, h);
    QCOMPARE(cv::Rect(x, y, w, h), cv::Rect(10, 20, 100 + kW - 10, 30 + kH - 20));
    // A growth to the left moves it with the content.
    int gx = -1, gy = 5;
    canvas.grow(gx, gy);
    canvas.stitchedRect(x, y, w, h);
    QCOMPARE(cv::Rect(x, y, w, h), cv::Rect(10 + 4 * kW, 20, 100 + kW - 10, 30 + kH - 20));
}

void TestStitchCanvas::background()
{
    // Code 0: white with grey squares of 128 laid from the bottom-left corner.
    CStitchCanvas canvas(0, kW, kH, 300, 200, 150, 100, 0, 10, nullptr, nullptr);
    cv::Mat image, mask;
    canvas.snapshot(image, mask);
    QCOMPARE(image.at<cv::Vec3b>(199, 0), cv::Vec3b::all(204));   // bottom band, first square
    QCOMPARE(image.at<cv::Vec3b>(199, 128), cv::Vec3b::all(255)); // bottom band, second
    QCOMPARE(image.at<cv::Vec3b>(199, 256), cv::Vec3b::all(204));
    QCOMPARE(image.at<cv::Vec3b>(71, 0), cv::Vec3b::all(255)); // band above
    QCOMPARE(image.at<cv::Vec3b>(71, 128), cv::Vec3b::all(204));
    QCOMPARE(image.at<cv::Vec3b>(0, 128), cv::Vec3b::all(204)); // cut square at the top
    QCOMPARE(cv::countNonZero(mask), 0);
    CStitchCanvas black(0, kW, kH, 300, 200, 150, 100, 2, 10, nullptr, nullptr);
    black.snapshot(image, mask);
    QCOMPARE(cv::countNonZero(image.reshape(1)), 0);
    CStitchCanvas four(2, kW, kH, 300, 200, 150, 100, 1, 10, nullptr, nullptr);
    four.snapshot(image, mask);
    QCOMPARE(image.type(), CV_8UC4);
    QCOMPARE(image.at<cv::Vec4b>(10, 10), cv::Vec4b::all(255));
}

QTEST_APPLESS_MAIN(TestStitchCanvas)
#include "tst_stitchcanvas.moc"
