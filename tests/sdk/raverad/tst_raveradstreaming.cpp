// The camera-SDK stand-in's streams: events on the library's thread, pulls within the
// frame, stepped frames, snapshots, triggers, lines, automatic exposure, histogram,
// flat-field progress and cooling.
#include "raveradtestsupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <array>
#include <cmath>
#include <cstring>

using namespace RaveradTest;

namespace {

// The hexadecimal literal does not fit a signed 32-bit integer, so it is cast to compare directly
// with the signed statuses the calls return. The tests expect this status before the first frame,
// after a frame has been pulled, and when the waiting picture has another size than the buffer was
// made for.
constexpr int32_t kNoFrame = static_cast<int32_t>(0x8000000Au);

// Passed to the library as a bare context pointer, so a log must stay alive for as long as it is
// subscribed. The mutex guards the callback's writes; the tests read the fields after Step has
// returned.
struct HistogramLog {
    std::mutex mutex;
    int calls = 0;
    double totals[4] = {0, 0, 0, 0}; // of the last call, per array
};

void histogramCallback(const float* a1, const float* a2, const float* a3, const float* a4, void* context)
{
    auto* log = static_cast<HistogramLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    ++log->calls;
    const float* arrays[4] = {a1, a2, a3, a4};
    for (int k = 0; k < 4; ++k) {
        // Starting from zero on each call keeps only the latest frame's totals, while calls keeps
        // growing over all of them.
        log->totals[k] = 0;
        for (int i = 0; i < 256; ++i)
            log->totals[k] += arrays[k][i];
    }
}

using Stream = StreamingCamera;

// Green mean of each quarter of the frame's rows, leaving out the top row with the number.
std::array<double, 4> quarterMeans(const FrameBuffer& frame)
{
    std::array<double, 4> means{};
    for (int q = 0; q < 4; ++q) {
        double sum = 0;
        int64_t count = 0;
        // The quarters share no row and leave none out, as each ends where the next begins: 1024
        // rows give 0-255, 256-511, 512-767 and 768-1022. Row 1023 is the one left out, so the top
        // of the picture is the last row in memory. The 1 in the index picks green, the middle of
        // three bytes per pixel.
        for (int y = frame.height * q / 4; y < frame.height * (q + 1) / 4 && y < frame.height - 1; ++y)
            for (int x = 0; x < frame.width; ++x, ++count)
                sum += frame.bytes[size_t(y * frame.stride + 3 * x + 1)];
        // A very low frame can leave a quarter without rows; dividing by at least 1 then gives a
        // mean of 0 instead of a division by zero.
        means[size_t(q)] = sum / double(std::max<int64_t>(count, 1));
    }
    return means;
}

} // namespace

// Tests that need special cameras call configure before they open a stream. The others use the
// listed cameras by index and count on stepped mode, in which frames are made only when Step asks
// for them; Step is refused once SetStepped(0) lets the camera run freely.
class TestRaveradStreaming : public CameraTestCase
{
    Q_OBJECT

private slots:
    void eventsArriveOnTheLibrarysThread()
    {
        QVERIFY(rvd().configure("camera trigger resolution=64x48 fps=200 exposure=1000"));
        rvd().SetStepped(0);
        Stream s(0);
        QVERIFY(s.h);
        QVERIFY(s.recorder.waitFor(SDK_EVENT_IMAGE, 3));
        {
            // The camera is still running here, so the callback may be adding to the recorder's
            // threads while this reads them.
            std::lock_guard<std::mutex> lock(s.recorder.mutex);
            QVERIFY(!s.recorder.threads.count(std::this_thread::get_id()));
        }
        auto frame = pullFrame(s.h);
        QVERIFY(frame);
        QVERIFY(frame->guardIntact());
        uint32_t frames = 0, ms = 0, total = 0;
        QCOMPARE(rvd().Rvd_get_FrameRate(s.h, &frames, &ms, &total), SDK_S_OK);
        // A lower bound, because frames go on arriving between the wait and this query.
        QVERIFY(total >= 3);
    }

    void aFrameIsPulledOnce()
    {
        Stream s(0);
        QVERIFY(s.h);
        FrameBuffer frame(96, 64);
        int w = 0, h = 0;
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 24, &w, &h), kNoFrame); // nothing made yet
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(rvd().Rvd_PullImage(s.h, nullptr, 24, &w, &h), SDK_S_OK); // the size alone
        QCOMPARE(w, 96);
        QCOMPARE(h, 64);
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 32, &w, &h), SDK_E_INVALIDARG);
        // The frame is still there: neither the size query with a null buffer nor the refused
        // 32-bit pull has used it up. Only this pull into a buffer does, for both pull functions.
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 24, nullptr, nullptr), SDK_S_OK);
        QVERIFY(frame.guardIntact());
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 24, &w, &h), kNoFrame); // already pulled
        QCOMPARE(rvd().Rvd_PullImageV2(s.h, frame.data(), 24, &w, &h), kNoFrame);
    }

    // A frame of another size than the current one is never written into the caller's
    // buffer, which was made from the current size.
    void pullsFollowTheCurrentSize_data()
    {
        QTest::addColumn<uint32_t>("from");
        QTest::addColumn<uint32_t>("to");
        // Here the waiting frame is larger than the new buffer, so writing it would run past the
        // end. In the other row it would fit, and the returned status is what shows that it was
        // held back.
        QTest::newRow("to a smaller size") << 0u << 2u;
        QTest::newRow("to a larger size") << 2u << 0u;
    }
    void pullsFollowTheCurrentSize()
    {
        QFETCH(uint32_t, from);
        QFETCH(uint32_t, to);
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_put_eSize(s.h, from), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(rvd().Rvd_put_eSize(s.h, to), SDK_S_OK); // while streaming
        int w = 0, h = 0;
        QCOMPARE(rvd().Rvd_get_Size(s.h, &w, &h), SDK_S_OK);
        FrameBuffer frame(w, h);
        // The waiting frame was made at the old size while the buffer has the new one. After the
        // next step there is a frame of the new size, and the same buffer takes it.
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 24, nullptr, nullptr), kNoFrame);
        QCOMPARE(rvd().Step(s.h, 1), 1);
        int pw = 0, ph = 0;
        QCOMPARE(rvd().Rvd_PullImage(s.h, frame.data(), 24, &pw, &ph), SDK_S_OK);
        QCOMPARE(pw, w);
        QCOMPARE(ph, h);
        QVERIFY(frame.guardIntact());
    }

    void steppedFramesCarryTheirNumbers()
    {
        Stream s(1);
        QVERIFY(s.h);
        for (uint32_t n = 1; n <= 5; ++n) {
            QCOMPARE(rvd().Step(s.h, 1), 1);
            QCOMPARE(s.recorder.count(SDK_EVENT_IMAGE), int(n)); // the step returned after its callback
            auto frame = pullFrame(s.h);
            QVERIFY(frame);
            QCOMPARE(stampOf(*frame), n);
        }
        // Frames 6, 7 and 8 are made without a pull in between, and the pull gives the newest, 8.
        // Frames 6 and 7 are passed over rather than queued.
        QCOMPARE(rvd().Step(s.h, 3), 3);
        QCOMPARE(stampOf(*pullFrame(s.h)), 8u);
        QCOMPARE(rvd().Step(s.h, -1), SDK_E_INVALIDARG);
    }

    // While the camera draws frames as fast as it can and another thread keeps switching the
    // exposure, every pulled frame is one whole frame: all four quarters of its rows (the
    // bands a frame this large is drawn in) show one and the same exposure.
    void freeRunningPullsGiveWholeFrames()
    {
        QVERIFY(rvd().configure("camera color resolution=1024x1024 fps=1000\n"));
        Stream s(0);
        QVERIFY(s.h);
        const uint32_t exposures[2] = {2000, 9000};
        std::array<double, 4> expected[2];
        // Still in stepped mode, this measures what a whole frame looks like at each exposure. Two
        // frames are made after each change and the second is the one measured.
        for (int e = 0; e < 2; ++e) {
            QCOMPARE(rvd().Rvd_put_ExpoTime(s.h, exposures[e]), SDK_S_OK);
            QCOMPARE(rvd().Step(s.h, 2), 2);
            auto frame = pullFrame(s.h);
            QVERIFY(frame);
            expected[e] = quarterMeans(*frame);
        }
        // The two exposures must lie more than 20 apart in every quarter. The tolerance of 3 used
        // below then cannot match both: a mean within 3 of one is more than 17 from the other.
        for (int q = 0; q < 4; ++q)
            QVERIFY(expected[1][size_t(q)] > expected[0][size_t(q)] + 20);

        // The flag is atomic because both threads use it. The thread has to be joined on every way
        // out from here on, since destroying a std::thread that is still joinable ends the
        // program.
        std::atomic<bool> switching{true};
        std::thread switcher([&] {
            for (int i = 0; switching; ++i) {
                rvd().Rvd_put_ExpoTime(s.h, exposures[i % 2]);
                std::this_thread::sleep_for(std::chrono::microseconds(700));
            }
        });
        rvd().SetStepped(0);
        FrameBuffer frame(1024, 1024);
        int seen[2] = {0, 0};
        QElapsedTimer running;
        running.start();
        // Runs until 40 frames have been checked and both exposures seen, or for 30 seconds at
        // most. At the time limit fewer than 40 frames will do, as long as both exposures came up.
        while (running.elapsed() < 30000 && (seen[0] + seen[1] < 40 || !seen[0] || !seen[1])) {
            int w = 0, h = 0;
            if (rvd().Rvd_PullImage(s.h, frame.data(), 24, &w, &h) != SDK_S_OK) {
                std::this_thread::yield();
                continue;
            }
            const std::array<double, 4> means = quarterMeans(frame);
            // The first quarter decides which exposure the frame is held against, and all four
            // quarters must then agree with it. A frame whose first quarter was drawn at 9000 and
            // whose third at 2000 would miss by more than 17 in the third.
            const int e = std::abs(means[0] - expected[0][0]) < std::abs(means[0] - expected[1][0]) ? 0 : 1;
            for (int q = 0; q < 4; ++q)
                if (std::abs(means[size_t(q)] - expected[e][size_t(q)]) > 3) {
                    // QFAIL returns from the function, so the switching thread is stopped and
                    // joined before it.
                    switching = false;
                    switcher.join();
                    QFAIL(qPrintable(QStringLiteral("quarter %1 of frame %2: %3, not %4")
                                         .arg(q)
                                         .arg(stampOf(frame))
                                         .arg(means[size_t(q)])
                                         .arg(expected[e][size_t(q)])));
                }
            ++seen[e];
        }
        switching = false;
        switcher.join();
        QVERIFY(seen[0] > 0 && seen[1] > 0);
    }

    void stepsAreForOtherThreads()
    {
        Stream s(1);
        QVERIFY(s.h);
        // Starts at 1, which is not the expected status, so the comparison also fails if the
        // callback never ran.
        std::atomic<int> fromCallback{1};
        // Step returns only after the callback for its frame has finished. A step made from inside
        // that callback would be waiting for itself, so it has to be refused at once.
        s.recorder.during = [&](uint32_t) { fromCallback = rvd().Step(s.h, 1); };
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(fromCallback.load(), SDK_E_WRONG_THREAD);
        // Cleared while no frame is being made. The function refers to a local variable, and free
        // running would otherwise go on calling it from the other thread.
        s.recorder.during = nullptr;
        rvd().SetStepped(0);
        QCOMPARE(rvd().Step(s.h, 1), SDK_E_UNEXPECTED); // the camera runs freely
    }

    void snapshotThenStillEvent()
    {
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_Snap(s.h, 1), SDK_S_OK);
        // Snap only asks for the still; the next step makes it and raises its event. Size index 1
        // gives 48x32, half of the 96x64 that index 0 gives.
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(s.recorder.count(SDK_EVENT_STILLIMAGE), 1);
        int w = 0, h = 0;
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, nullptr, 24, &w, &h), SDK_S_OK);
        QCOMPARE(w, 48);
        QCOMPARE(h, 32);
        FrameBuffer still(w, h);
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, still.data(), 24, nullptr, nullptr), SDK_S_OK);
        QVERIFY(still.guardIntact());
        // Shows that a picture was drawn, not just a buffer of the right size handed back.
        QVERIFY(channelMean(still, 1) > 20);
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, nullptr, 24, &w, &h), kNoFrame);
        QCOMPARE(rvd().Rvd_Snap(s.h, 3), SDK_E_INVALIDARG);
        QCOMPARE(rvd().Rvd_Stop(s.h), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Snap(s.h, 0), SDK_E_UNEXPECTED);
    }

    // A larger still that arrives between the size query and the pull is never written into
    // the buffer made from the size the query gave; it is pulled in its own turn.
    void aStillOfAnotherSizeWaitsForItsOwnQuery()
    {
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_Snap(s.h, 1), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 1), 1);
        int w = 0, h = 0;
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, nullptr, 24, &w, &h), SDK_S_OK);
        QCOMPARE(w, 48);
        FrameBuffer small(w, h);
        // The first still has been queried but not pulled when this one, at 96 wide, takes its
        // place. Pulling into the 48-wide buffer must then fail without using up the larger still,
        // so that the next query finds it.
        QCOMPARE(rvd().Rvd_Snap(s.h, 0), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(s.recorder.count(SDK_EVENT_STILLIMAGE), 2);
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, small.data(), 24, nullptr, nullptr), kNoFrame);
        QVERIFY(small.guardIntact());
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, nullptr, 24, &w, &h), SDK_S_OK);
        QCOMPARE(w, 96);
        FrameBuffer large(w, h);
        QCOMPARE(rvd().Rvd_PullStillImage(s.h, large.data(), 24, nullptr, nullptr), SDK_S_OK);
        QVERIFY(large.guardIntact());
    }

    void monochromeStillsOnlyAtTheFirstSize()
    {
        Stream s(1);
        QVERIFY(s.h);
        // Camera 0 accepts this same size index for a still, so the refusal belongs to this camera
        // and not to the index.
        QCOMPARE(rvd().Rvd_Snap(s.h, 1), SDK_E_INVALIDARG);
        QCOMPARE(rvd().Rvd_Snap(s.h, 0), SDK_S_OK);
    }

    void softwareTriggers_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<QList<int>>("triggers"); // counts given to _Trigger in turn
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("frames"); // made by a step of 10
        const int ok = SDK_S_OK;
        QTest::newRow("counted") << 3 << QList<int>{3} << QList<int>{ok} << 3;
        QTest::newRow("counts add up") << 3 << QList<int>{2, 4} << QList<int>{ok, ok} << 6;
        QTest::newRow("none") << 3 << QList<int>{} << QList<int>{} << 0;
        // 0xFFFF is not taken as a count of 65535 but as running until told otherwise, so every
        // one of the 10 steps gives a frame. A later 0 ends it, as the next row shows.
        QTest::newRow("continuous") << 3 << QList<int>{0xFFFF} << QList<int>{ok} << 10;
        QTest::newRow("continuous, then stopped") << 3 << QList<int>{0xFFFF, 0} << QList<int>{ok, ok} << 0;
        QTest::newRow("one at a time") << 4 << QList<int>{1, 1, 1} << QList<int>{ok, ok, ok} << 3;
        QTest::newRow("no counts on a camera that cannot count")
            << 4 << QList<int>{2} << QList<int>{int(SDK_E_INVALIDARG)} << 0;
    }
    void softwareTriggers()
    {
        QFETCH(int, camera);
        QFETCH(QList<int>, triggers);
        QFETCH(QList<int>, statuses);
        Stream s(camera);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_Trigger(s.h, 1), SDK_E_UNEXPECTED); // video mode takes no trigger
        // Option 11 set to 1 leaves video mode for software triggering; the same call that was
        // refused just above is then accepted.
        QCOMPARE(rvd().Rvd_put_Option(s.h, 11, 1), SDK_S_OK);
        for (int i = 0; i < triggers.size(); ++i)
            QCOMPARE(rvd().Rvd_Trigger(s.h, uint16_t(triggers[i])), statuses[i]);
        // Step returns the number of frames really made, which may be fewer than asked for. With
        // triggers of 2 and 4 waiting, a step of 10 makes 6.
        QTEST(rvd().Step(s.h, 10), "frames");
        QFETCH(int, frames);
        QCOMPARE(s.recorder.count(SDK_EVENT_IMAGE), frames);
    }

    void triggersAreRefusedAfterTheLimit()
    {
        QVERIFY(rvd().configure("camera softtrigger resolution=32x24 triggerlimit=2"));
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_put_Option(s.h, 11, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Trigger(s.h, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Trigger(s.h, 1), SDK_S_OK);
        // Any failing status will do here. The refused trigger must also leave nothing behind, so
        // the step of 5 makes just the 2 frames of the accepted ones.
        QVERIFY(rvd().Rvd_Trigger(s.h, 1) != SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 5), 2);
    }

    void externalPulses()
    {
        Stream s(5);
        QVERIFY(s.h);
        QCOMPARE(rvd().ExternalPulse(s.h, 1), SDK_E_UNEXPECTED);      // not in external mode
        QCOMPARE(rvd().Rvd_put_Option(s.h, 11, 1), SDK_E_INVALIDARG); // external only
        QCOMPARE(rvd().Rvd_put_Option(s.h, 11, 2), SDK_S_OK);
        // In external mode without a pulse, a step makes no frame and returns 0 rather than an
        // error.
        QCOMPARE(rvd().Step(s.h, 5), 0);
        QCOMPARE(rvd().ExternalPulse(s.h, 2), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 5), 2);
        QCOMPARE(rvd().Rvd_IoControl(s.h, 0, 18, 3, nullptr), SDK_S_OK); // frames per pulse
        QCOMPARE(rvd().ExternalPulse(s.h, 1), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 5), 3);
        int counter = -1;
        QCOMPARE(rvd().Rvd_IoControl(s.h, 0, 23, 0, &counter), SDK_S_OK);
        // The counter follows frames, not pulses: two pulses gave one frame each and the third
        // gave 3, which makes 5 frames from 3 pulses.
        QCOMPARE(counter, 5);
        QCOMPARE(rvd().Rvd_IoControl(s.h, 0, 24, 0, nullptr), SDK_S_OK); // counter reset
        QCOMPARE(rvd().Rvd_IoControl(s.h, 0, 23, 0, &counter), SDK_S_OK);
        QCOMPARE(counter, 0);
    }

    void freeRunningTriggersKeepTime()
    {
        QVERIFY(rvd().configure("camera trigger resolution=32x24 fps=200 exposure=2000"));
        rvd().SetStepped(0);
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Rvd_put_Option(s.h, 11, 1), SDK_S_OK);
        // The camera was running freely in video mode until the option changed. The pause lets
        // frames already under way arrive, so that clearing the recorder removes them from the
        // count.
        QTest::qWait(50);
        s.recorder.clear();
        QCOMPARE(rvd().Rvd_Trigger(s.h, 3), SDK_S_OK);
        QVERIFY(s.recorder.waitFor(SDK_EVENT_IMAGE, 3));
        // At 200 frames a second, 100 ms has room for about 20 more frames, so a camera that did
        // not stop after its three triggers would be noticed.
        QTest::qWait(100);
        QCOMPARE(s.recorder.count(SDK_EVENT_IMAGE), 3);
    }

    void inputOutputLines_data()
    {
        QTest::addColumn<uint32_t>("line");
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<int>("status");
        QTest::newRow("line mode") << 1u << 4u << int(SDK_S_OK);
        QTest::newRow("trigger source") << 0u << 14u << int(SDK_S_OK);
        QTest::newRow("strobe delay") << 0u << 36u << int(SDK_S_OK);
        QTest::newRow("line past the last") << 4u << 4u << int(SDK_E_INVALIDARG);
        QTest::newRow("unknown code") << 0u << 99u << int(SDK_E_NOTIMPL);
    }
    void inputOutputLines()
    {
        QFETCH(uint32_t, line);
        QFETCH(uint32_t, code);
        Stream s(3);
        QVERIFY(s.h);
        QTEST(rvd().Rvd_IoControl(s.h, line, code, 7, nullptr), "status");
        QFETCH(int, status);
        if (status != SDK_S_OK)
            return;
        int value = 0;
        QCOMPARE(rvd().IoValue(s.h, line, code, &value), SDK_S_OK);
        QCOMPARE(value, 7);
        QCOMPARE(rvd().Rvd_IoControl(s.h, line, code - 1, 0, &value), SDK_S_OK); // read back
        QCOMPARE(value, 7);
        // Reading needs somewhere to put the value, so a null pointer is refused here, while
        // setting accepts one.
        QCOMPARE(rvd().Rvd_IoControl(s.h, line, code - 1, 0, nullptr), SDK_E_POINTER);
    }

    void automaticExposureFollowsItsTarget()
    {
        Stream s(0);
        QVERIFY(s.h);
        uint32_t start = 0, later = 0;
        QCOMPARE(rvd().Rvd_get_ExpoTime(s.h, &start), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_AutoExpoEnable(s.h, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_AutoExpoTarget(s.h, 40), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 8), 8);
        QVERIFY(s.recorder.count(SDK_EVENT_EXPOSURE) >= 1);
        QCOMPARE(rvd().Rvd_get_ExpoTime(s.h, &later), SDK_S_OK);
        QVERIFY(later < start);
        // Cleared so that the exposure events counted next can only come from the change to the
        // brighter target.
        s.recorder.clear();
        QCOMPARE(rvd().Rvd_put_AutoExpoTarget(s.h, 200), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 8), 8);
        QVERIFY(s.recorder.count(SDK_EVENT_EXPOSURE) >= 1);
        uint32_t brighter = 0;
        QCOMPARE(rvd().Rvd_get_ExpoTime(s.h, &brighter), SDK_S_OK);
        QVERIFY(brighter > later);
        // Settled: the frames sit near the target.
        QCOMPARE(rvd().Step(s.h, 12), 12);
        auto frame = pullFrame(s.h);
        QVERIFY(frame);
        // Weighs the channels into brightness in the byte order blue, green, red. The three
        // weights add up to 1, so the result is on the same 0 to 255 scale as the target.
        const double luma =
            0.114 * channelMean(*frame, 0) + 0.587 * channelMean(*frame, 1) + 0.299 * channelMean(*frame, 2);
        QVERIFY2(std::abs(luma - 200) < 25, qPrintable(QString::number(luma)));
    }

    void histogramDelivery()
    {
        Stream s(0);
        QVERIFY(s.h);
        HistogramLog first, second;
        // Histograms need both this option and a subscription. The rest of the test takes away one
        // at a time and expects the calls to stop.
        QCOMPARE(rvd().Rvd_put_Option(s.h, 5, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_GetHistogram(s.h, histogramCallback, &first), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 3), 3);
        QCOMPARE(first.calls, 3);
        for (int k = 1; k < 4; ++k)
            QCOMPARE(first.totals[k], first.totals[0]); // every array counts the same pixels
        // Equal totals would also be found if every array were empty, so one of them is checked to
        // hold something.
        QVERIFY(first.totals[0] > 0);
        // Armed again: the new subscription replaces the old one.
        QCOMPARE(rvd().Rvd_GetHistogram(s.h, histogramCallback, &second), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 2), 2);
        QCOMPARE(first.calls, 3);
        QCOMPARE(second.calls, 2);
        QCOMPARE(rvd().Rvd_put_Option(s.h, 5, 0), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 2), 2);
        QCOMPARE(second.calls, 2);
        // Switched on again first, so that only the null subscription can explain the silence that
        // follows.
        QCOMPARE(rvd().Rvd_put_Option(s.h, 5, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_GetHistogram(s.h, nullptr, nullptr), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 2), 2);
        QCOMPARE(second.calls, 2);
    }

    void automaticLevels()
    {
        Stream s(0);
        QVERIFY(s.h);
        // Gives the camera a frame to work out the levels from.
        QCOMPARE(rvd().Step(s.h, 1), 1);
        QCOMPARE(rvd().Rvd_LevelRangeAuto(s.h), SDK_S_OK);
        uint16_t low[4] = {}, high[4] = {};
        QCOMPARE(rvd().Rvd_get_LevelRange(s.h, low, high), SDK_S_OK);
        for (int i = 0; i < 4; ++i)
            QVERIFY(low[i] < high[i] && high[i] <= 255);
        QVERIFY(high[1] < 255 || low[1] > 0); // the frame does not span every value
    }

    void correctionProgress_data()
    {
        QTest::addColumn<uint32_t>("option");
        QTest::addColumn<uint32_t>("event");
        QTest::newRow("flat field") << 27u << SDK_EVENT_FFC;
        QTest::newRow("fixed pattern") << 103u << SDK_EVENT_FPNC;
    }
    void correctionProgress()
    {
        QFETCH(uint32_t, option);
        QFETCH(uint32_t, event);
        Stream s(0);
        QVERIFY(s.h);
        std::vector<std::pair<int, int>> progress; // step, total as the program reads them
        // Reads the option from inside the callback, so the library must allow calls back into it
        // there. The value packs the step in bits 8 to 15 and the total in bits 16 to 23:
        // 0x00040200 reads as step 2 of 4.
        s.recorder.during = [&](uint32_t e) {
            int v = -1;
            if (e == event && rvd().Rvd_get_Option(s.h, option, &v) == SDK_S_OK)
                progress.emplace_back((v >> 8) & 0xFF, (v >> 16) & 0xFF);
        };
        // The low part asks for a correction over 4 frames, the total the progress then reports.
        // The cast is needed because the top bits make the value too large for a signed int.
        QCOMPARE(rvd().Rvd_put_Option(s.h, option, int(0xFF000000u | 4)), SDK_S_OK);
        QCOMPARE(event == SDK_EVENT_FFC ? rvd().Rvd_FfcOnce(s.h) : rvd().Rvd_FpncOnce(s.h), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 6), 6);
        s.recorder.during = nullptr;
        // Six frames give five events. The total drops to 0 when the fourth step completes the
        // correction, and one more event repeats that finished state, so a program can take a
        // total of 0 as done.
        const std::vector<std::pair<int, int>> expected = {{1, 4}, {2, 4}, {3, 4}, {4, 0}, {4, 0}};
        QCOMPARE(progress, expected);
        QCOMPARE(rvd().Rvd_put_Option(s.h, option, 1), SDK_S_OK);
        int v = 0;
        QCOMPARE(rvd().Rvd_get_Option(s.h, option, &v), SDK_S_OK);
        // Only the lowest bit is compared, as the other bits of the option may still carry the
        // progress.
        QCOMPARE(v & 1, 1);
    }

    void coolingFollowsTheTarget()
    {
        // Opened without starting a stream, as cooling needs no frames; the test therefore closes
        // the handle itself at the end.
        SdkHandle h = openListed(2);
        QVERIFY(h);
        int16_t t = 0;
        QCOMPARE(rvd().Rvd_get_Temperature(h, &t), SDK_S_OK);
        QCOMPARE(int(t), 250); // the room
        QCOMPARE(rvd().Rvd_put_Option(h, 8, 1), SDK_S_OK);
        // Temperatures are in tenths of a degree, so this asks for -10.0. The setter takes an
        // unsigned value and the getter gives a signed one, so the negative number is passed as
        // its 16-bit pattern.
        QCOMPARE(rvd().Rvd_put_Temperature(h, uint16_t(int16_t(-100))), SDK_S_OK);
        QCOMPARE(rvd().AdvanceClock(10), SDK_S_OK);
        QCOMPARE(rvd().Rvd_get_Temperature(h, &t), SDK_S_OK);
        QVERIFY2(std::abs(t - 150) <= 3, qPrintable(QString::number(t))); // a degree a second
        // From 15.0 degrees the target is 25 seconds away. Without a stop there, 60 seconds would
        // lead far below it.
        QCOMPARE(rvd().AdvanceClock(60), SDK_S_OK);
        QCOMPARE(rvd().Rvd_get_Temperature(h, &t), SDK_S_OK);
        QCOMPARE(int(t), -100); // held at the target
        QCOMPARE(rvd().Rvd_put_Option(h, 8, 0), SDK_S_OK);
        QCOMPARE(rvd().AdvanceClock(5), SDK_S_OK);
        QCOMPARE(rvd().Rvd_get_Temperature(h, &t), SDK_S_OK);
        QVERIFY2(std::abs(t + 50) <= 3, qPrintable(QString::number(t))); // warming back
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void raisedEventsReachTheCallback()
    {
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().RaiseEvent(s.h, SDK_EVENT_ERROR), SDK_S_OK);
        QCOMPARE(s.recorder.count(SDK_EVENT_ERROR), 1); // returned after the callback
        // A number other than the named events used here, to show that the event reaches the
        // callback unchanged.
        QCOMPARE(rvd().RaiseEvent(s.h, 77), SDK_S_OK);
        QCOMPARE(s.recorder.count(77), 1);
        {
            std::lock_guard<std::mutex> lock(s.recorder.mutex);
            QVERIFY(!s.recorder.threads.count(std::this_thread::get_id()));
        }
    }

    void stopAndStartAgain()
    {
        Stream s(0);
        QVERIFY(s.h);
        QCOMPARE(rvd().Step(s.h, 2), 2);
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(s.h, pullCallback, &s.recorder), SDK_E_UNEXPECTED);
        QCOMPARE(rvd().Rvd_Stop(s.h), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 1), SDK_E_UNEXPECTED);
        // Stopping a stream that is already stopped succeeds, unlike stepping it or starting one
        // that is running.
        QCOMPARE(rvd().Rvd_Stop(s.h), SDK_S_OK);
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(s.h, nullptr, nullptr), SDK_E_POINTER);
        // The start refused for its null callback has left the camera stopped, so a proper start
        // still works.
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(s.h, pullCallback, &s.recorder), SDK_S_OK);
        QCOMPARE(rvd().Step(s.h, 2), 2);
        // The recorder lives through the restart and holds 2 + 2 image events, while the camera's
        // own total below begins again at 2.
        QCOMPARE(s.recorder.count(SDK_EVENT_IMAGE), 4);
        uint32_t frames = 0, ms = 0, total = 0;
        QCOMPARE(rvd().Rvd_get_FrameRate(s.h, &frames, &ms, &total), SDK_S_OK);
        QCOMPARE(total, 2u); // counted since the stream started
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRaveradStreaming)
#include "tst_raveradstreaming.moc"
