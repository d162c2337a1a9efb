// Dark-field correction: capture progress and result, the hot-pixel search, subtraction
// and repair, early stops and frames of another size.
#include "frameops.h"
#include "ztdfc.h"

#include <QtTest>

#include <vector>

namespace {

// The meaning of the two numbers depends on hasData: without data they are frames taken and frames
// wanted, with data they are the width and height of the finished dark frame. A capture stopped
// before its first frame gives 0, 0 and no data.
struct Report {
    int first, second;
    bool hasData;
};

struct Recorder {
    std::vector<Report> reports;
    // The context must be the Recorder handed to beginCapture, which has to outlive the capture.
    // Only the presence of data is kept, so no pointer is held after the call.
    static void callback(void* context, int first, int second, const uint8_t* data)
    {
        static_cast<Recorder*>(context)->reports.push_back({first, second, data != nullptr});
    }
};

// A padded B, G, R frame filled with one value.
std::vector<uint8_t> frame(int width, int height, uint8_t value)
{
    // Rows are frameStride(width) bytes apart, and the padding gets the same value as the pixels,
    // which subtractAndRepair relies on.
    return std::vector<uint8_t>(size_t(frameStride(width)) * size_t(height), value);
}

// Points at the blue byte; green and red follow. There is no bounds check, and the width must be
// the one the frame was made with, or the row offset is wrong.
uint8_t* pixel(std::vector<uint8_t>& f, int width, int x, int y)
{
    return f.data() + size_t(y) * size_t(frameStride(width)) + size_t(x) * 3;
}

} // namespace

// Each test builds its own ZtDfc and Recorder, so none depends on what another left behind.
class TestZtDfc : public QObject
{
    Q_OBJECT

private slots:
    void progressThenResult_data();
    void progressThenResult();
    void refusedStarts_data();
    void refusedStarts();
    void stopMidCaptureUsesFramesSoFar();
    void stopBeforeFirstFrameKeepsOldDarkFrame();
    void defectsFromMeanLuminance_data();
    void defectsFromMeanLuminance();
    void subtractAndRepair();
    void disabledPassesFramesUnchanged();
    void frameOfAnotherSizeIgnored();
    void setDarkFrameReplacesDefects();
};

void TestZtDfc::progressThenResult_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one frame") << 1;
    QTest::newRow("ten frames") << 10;
    QTest::newRow("most the sums hold") << ZtDfc::maxFrameCount;
}

void TestZtDfc::progressThenResult()
{
    QFETCH(int, count);
    const int w = 7, h = 5;
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(w, h, count, &Recorder::callback, &rec));
    auto f = frame(w, h, 255); // the largest byte in every frame must not wrap the sums
    for (int i = 0; i < count; ++i)
        QVERIFY(!dfc.addFrame(f.data()));
    // One report per frame: the last frame brings the result instead of a progress report. With a
    // count of 1 the loop below therefore checks nothing.
    QCOMPARE(int(rec.reports.size()), count);
    for (int i = 0; i < count - 1; ++i) {
        QCOMPARE(rec.reports[size_t(i)].first, i + 1);
        QCOMPARE(rec.reports[size_t(i)].second, count);
        QVERIFY(!rec.reports[size_t(i)].hasData);
    }
    QCOMPARE(rec.reports.back().first, w);
    QCOMPARE(rec.reports.back().second, h);
    QVERIFY(rec.reports.back().hasData);
    QVERIFY(dfc.hasDarkFrame());
    QVERIFY(!dfc.capturing());
    QVERIFY(dfc.addFrame(f.data())); // idle again: the next frame is to be corrected
    // The average of 255s is 255 everywhere, so subtracting it clears a frame of 255s.
    dfc.enabled = true;
    dfc.apply(f.data());
    QCOMPARE(int(*pixel(f, w, 3, 2)), 0);
}

void TestZtDfc::refusedStarts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("count");
    // Each row spoils one argument and keeps the other two valid, so a refusal can only come from
    // that one.
    QTest::newRow("zero width") << 0 << 5 << 10;
    QTest::newRow("negative height") << 5 << -1 << 10;
    QTest::newRow("zero frames") << 5 << 5 << 0;
    QTest::newRow("more than the sums hold") << 5 << 5 << ZtDfc::maxFrameCount + 1;
}

void TestZtDfc::refusedStarts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, count);
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(!dfc.beginCapture(width, height, count, &Recorder::callback, &rec));
    QVERIFY(!dfc.capturing());
    // beginCapture also returns false when it stops a running capture, but that sends a report; a
    // refused start sends none.
    QVERIFY(rec.reports.empty());
}

void TestZtDfc::stopMidCaptureUsesFramesSoFar()
{
    const int w = 6, h = 4;
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(w, h, 10, &Recorder::callback, &rec));
    for (uint8_t v : {10, 20, 30, 41}) {
        auto f = frame(w, h, v);
        QVERIFY(!dfc.addFrame(f.data()));
    }
    QVERIFY(!dfc.beginCapture(w, h, 10, &Recorder::callback, &rec)); // the stop
    QVERIFY(rec.reports.back().hasData);
    QVERIFY(!dfc.capturing());
    auto f = frame(w, h, 100);
    dfc.enabled = true;
    dfc.apply(f.data());
    // The sum 101 is divided by the 4 frames added, not the 10 asked for: 101 / 4 = 25, leaving
    // 75. Dividing by 10 would leave 90.
    QCOMPARE(int(*pixel(f, w, 0, 0)), 100 - (10 + 20 + 30 + 41) / 4);
}

void TestZtDfc::stopBeforeFirstFrameKeepsOldDarkFrame()
{
    const int w = 6, h = 4;
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(w, h, 1, &Recorder::callback, &rec));
    auto dark = frame(w, h, 7);
    dfc.addFrame(dark.data());
    QVERIFY(dfc.hasDarkFrame());

    QVERIFY(dfc.beginCapture(w, h, 5, &Recorder::callback, &rec));
    // Drops the report of the first capture, so that the one counted below comes from the stop.
    rec.reports.clear();
    QVERIFY(!dfc.beginCapture(w, h, 5, &Recorder::callback, &rec)); // stop with no frame
    QCOMPARE(int(rec.reports.size()), 1);
    QCOMPARE(rec.reports[0].first, 0);
    QCOMPARE(rec.reports[0].second, 0);
    QVERIFY(!rec.reports[0].hasData);
    QVERIFY(!dfc.capturing());

    // The next live frame is corrected with the old dark frame, not taken as a new one.
    auto live = frame(w, h, 50);
    QVERIFY(dfc.addFrame(live.data()));
    dfc.enabled = true;
    dfc.apply(live.data());
    // 50 - 7 = 43, with the 7 from the first capture.
    QCOMPARE(int(*pixel(live, w, 2, 2)), 43);
}

void TestZtDfc::defectsFromMeanLuminance_data()
{
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("hot");
    QTest::addColumn<int>("expectedDefects");
    // Grey g has luminance int(g*.299)+int(g*.587)+int(g*.114).
    QTest::newRow("dark: hot pixel above mean + 16") << 10 << 200 << 1;
    // Grey 80 gives 23 + 46 + 9 = 78, already over 64, so even a pixel of 255 is not listed.
    QTest::newRow("not dark: mean above 64 lists none") << 80 << 255 << 0;
    // Grey 10 gives 2 + 5 + 1 = 8 and grey 24 gives 7 + 14 + 2 = 23, which does not exceed 8 + 16
    // = 24.
    QTest::newRow("just below threshold") << 10 << 24 << 0;
}

void TestZtDfc::defectsFromMeanLuminance()
{
    QFETCH(int, background);
    QFETCH(int, hot);
    QFETCH(int, expectedDefects);
    // Among 1200 pixels the three bright ones raise the mean by less than 1, so the thresholds
    // worked out from the background still hold.
    const int w = 40, h = 30;
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(w, h, 1, &Recorder::callback, &rec));
    auto f = frame(w, h, uint8_t(background));
    for (int c = 0; c < 3; ++c)
        pixel(f, w, 5, 6)[c] = uint8_t(hot);
    // Border pixels are never listed, however bright.
    for (int c = 0; c < 3; ++c) {
        pixel(f, w, 0, 3)[c] = 255;
        pixel(f, w, w - 1, h - 1)[c] = 255;
    }
    dfc.addFrame(f.data());
    QCOMPARE(dfc.defectList().size(), expectedDefects);
    if (expectedDefects)
        QCOMPARE(dfc.defectList().first(), QPoint(5, 6));
}

void TestZtDfc::subtractAndRepair()
{
    const int w = 9, h = 7;
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(w, h, 1, &Recorder::callback, &rec));
    auto dark = frame(w, h, 20);
    for (int c = 0; c < 3; ++c)
        pixel(dark, w, 4, 3)[c] = 250;
    dfc.addFrame(dark.data());
    // The repair checked below needs this pixel to be listed; otherwise it would merely be
    // subtracted, and 60 - 250 would end at 0.
    QCOMPARE(dfc.defectList().size(), 1);

    auto live = frame(w, h, 60);
    pixel(live, w, 4, 2)[0] = 12;  // above: below the dark byte, becomes 0
    pixel(live, w, 4, 4)[0] = 100; // below
    pixel(live, w, 3, 3)[0] = 80;  // left
    // After subtracting 20 the neighbours are 0, 80, 60 and 16, so the repaired byte is 156 / 4 =
    // 39. Averaging before the subtraction would give 57.
    pixel(live, w, 5, 3)[0] = 36;  // right
    dfc.enabled = true;
    dfc.apply(live.data());
    QCOMPARE(int(pixel(live, w, 4, 2)[0]), 0);
    // Repaired from the corrected neighbours: (80 + 0 + 60 + 16) / 4.
    QCOMPARE(int(pixel(live, w, 4, 3)[0]), (80 + 0 + 60 + 16) / 4);
    // Each channel is repaired from its own neighbours: all four greens are 60 - 20 = 40.
    QCOMPARE(int(pixel(live, w, 4, 3)[1]), 40);
    // Padding after each row stays as it was.
    const size_t rowEnd = size_t(w) * 3;
    // Byte 27 follows the nine pixels of the first row; had it been subtracted too, it would read
    // 40.
    QCOMPARE(int(live[rowEnd]), 60);
}

void TestZtDfc::disabledPassesFramesUnchanged()
{
    const int w = 5, h = 5;
    ZtDfc dfc;
    Recorder rec;
    dfc.beginCapture(w, h, 1, &Recorder::callback, &rec);
    auto dark = frame(w, h, 30);
    dfc.addFrame(dark.data());
    auto live = frame(w, h, 90);
    const auto before = live;
    // enabled is never set here, so this also checks that correction is off by default.
    dfc.apply(live.data());
    QVERIFY(live == before);
    QVERIFY(dfc.hasDarkFrame());
}

void TestZtDfc::frameOfAnotherSizeIgnored()
{
    ZtDfc dfc;
    Recorder rec;
    QVERIFY(dfc.beginCapture(8, 6, 2, &Recorder::callback, &rec));
    auto small = frame(4, 3, 99);
    QVERIFY(!dfc.addFrame(small.data(), 4, 3)); // passed on uncorrected, not added
    QVERIFY(rec.reports.empty());
    auto right = frame(8, 6, 10);
    dfc.addFrame(right.data(), 8, 6);
    dfc.addFrame(right.data(), 8, 6);
    QVERIFY(dfc.hasDarkFrame());
    dfc.enabled = true;
    auto other = frame(4, 3, 99);
    dfc.apply(other.data(), 4, 3);
    // Subtracting the dark frame of 10s would have left 89.
    QCOMPARE(int(other[0]), 99);
}

void TestZtDfc::setDarkFrameReplacesDefects()
{
    const int w = 10, h = 10;
    ZtDfc dfc;
    Recorder rec;
    dfc.beginCapture(w, h, 1, &Recorder::callback, &rec);
    auto dark = frame(w, h, 5);
    for (int c = 0; c < 3; ++c)
        pixel(dark, w, 2, 2)[c] = 200;
    dfc.addFrame(dark.data());
    QCOMPARE(dfc.defectList().size(), 1);
    // Rows are packed at width * 3 without padding, unlike those from frame(). The call passes no
    // size, so the buffer has to match the 10 by 10 capture above.
    std::unique_ptr<uint8_t[]> clean(new uint8_t[size_t(w) * h * 3]);
    std::fill(clean.get(), clean.get() + size_t(w) * h * 3, uint8_t(5));
    // Ownership moves to dfc, so clean is empty afterwards. In a uniform picture no pixel exceeds
    // the mean, so the old entry at (2, 2) must go.
    dfc.setDarkFrame(std::move(clean));
    QVERIFY(dfc.defectList().isEmpty());
}

// Runs the tests without an application object, so a test added here cannot count on an event loop
// or queued signals.
QTEST_APPLESS_MAIN(TestZtDfc)
#include "tst_ztdfc.moc"
