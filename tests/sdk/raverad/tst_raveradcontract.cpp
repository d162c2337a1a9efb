// The camera-SDK stand-in's promises to the program: no callback once close (or the
// ending entry) has returned, callbacks may call back into the library, hot plug,
// injected failures and the call log.
#include "raveradtestsupport.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace RaveradTest;

namespace {

// Shared between the test's thread and the thread that runs the hot-plug callback, so the fields
// the callback writes are atomic. `caller` is a plain field because the test sets it before it
// registers the callback and leaves it alone afterwards.
struct HotPlugLog {
    std::atomic<int> calls{0};
    // The -1 stands for "no callback has listed yet", which no real count of cameras can equal.
    std::atomic<int> listedInside{-1};
    std::atomic<bool> otherThread{false};
    std::thread::id caller;
};

// Enumerates from inside the callback to show that the library can be called back there; an entry
// that held a lock across the callback could hang here.
void hotPlugCallback(void* context)
{
    auto* log = static_cast<HotPlugLog*>(context);
    log->otherThread = std::this_thread::get_id() != log->caller;
    log->listedInside = int(listed().size()); // calling back in: enumeration
    // Raised last, so a reader that sees the new count also sees the thread check and the listing
    // that belong to it.
    ++log->calls;
}

// A histogram callback that takes 30 ms, and says when one begins: histograms come every
// 100 ms or so, so a poll of `inside` may keep missing them.
struct SlowHistogram {
    // Callbacks now under way: raised as the first step of a callback and lowered as the last, so
    // 0 means that none is still using this object.
    std::atomic<int> inside{0};
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::condition_variable began;
    // Guarded by `mutex`. It is a running count rather than a flag, so a waiter can tell a new
    // beginning from one that happened before it started to wait.
    int begun = 0;

    // Waits until a callback begins; false when none does within the time.
    bool waitForOne(int milliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count is taken under the lock, so a callback that began earlier does not satisfy the
        // wait. With begun at 4, only a rise to 5 or more ends it; at the time limit wait_for
        // returns what the predicate says then.
        const int before = begun;
        return began.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return begun > before; });
    }
};

void slowHistogramCallback(const float*, const float*, const float*, const float*, void* context)
{
    auto* h = static_cast<SlowHistogram*>(context);
    // Comes before the announcement below, so a test woken by it finds `inside` already raised.
    ++h->inside;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        ++h->begun;
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    h->began.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Counted before `inside` falls: once `inside` reads 0, `calls` is complete and can be
    // compared with a later reading.
    ++h->calls;
    --h->inside;
}

// At namespace scope because the white balance callback is registered with a null context. It is
// not reset between rounds, so a test compares it with an earlier reading and not with a fixed
// number.
std::atomic<int> whiteBalanceCalls{0};
void whiteBalanceCallback(int, int, void*)
{
    ++whiteBalanceCalls;
}

// Reads the log in two calls: one without a buffer for its length, one to fill a buffer of that
// size.
QString logText()
{
    const int length = rvd().CallLog(nullptr, 0);
    // One byte more than the length, for the terminating zero that constData() is read up to.
    QByteArray text(length + 1, '\0');
    rvd().CallLog(text.data(), text.size());
    return QString::fromLatin1(text.constData());
}

} // namespace

// Tests that need exact frame counts stay in stepped mode and drive the camera with Step, so they
// can compare as soon as it returns. Tests about races turn stepping off and wait or poll, since
// callbacks then come in their own time. Recorders live on the test's stack and must outlast the
// stream that calls into them, so a stream has to end before its recorder goes out of scope.
class TestRaveradContract : public CameraTestCase
{
    Q_OBJECT

private slots:
    // Free-running cameras with slow callbacks, closed in the middle of things: after the
    // close returns, nothing is called any more and nothing is still running.
    void noCallbackAfterClose()
    {
        QVERIFY(rvd().configure("camera color resolution=32x24 fps=1000 exposure=200"));
        // Has to follow configure(), which turns stepped mode on again.
        rvd().SetStepped(0);
        for (int round = 0; round < 15; ++round) {
            Recorder recorder;
            // Rounds cycle through callbacks of 0, 1 and 2 ms (round 4 gives 1), so the close
            // meets the callback at different points.
            recorder.sleepMs = round % 3;
            SlowHistogram histogram;
            SdkHandle h = openListed(0);
            QVERIFY(h);
            QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
            rvd().Rvd_put_Option(h, 5, 1);
            rvd().Rvd_GetHistogram(h, slowHistogramCallback, &histogram);
            rvd().Rvd_AwbOnce(h, whiteBalanceCallback, nullptr);
            // Two images prove that the stream is running before the close; without them the close
            // could come before any callback.
            QVERIFY(recorder.waitFor(SDK_EVENT_IMAGE, 2));
            QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
            // Read straight after the close, with no waiting: the close itself has to wait for a
            // running callback.
            QCOMPARE(recorder.inCallback.load(), 0);
            QCOMPARE(histogram.inside.load(), 0);
            // Taken after the close, then compared again 20 ms later. At 1000 frames a second that
            // leaves time for about 20 more events if the stream were still alive.
            const int calls = recorder.calls, histograms = histogram.calls, balances = whiteBalanceCalls;
            QTest::qWait(20);
            QCOMPARE(recorder.calls.load(), calls);
            QCOMPARE(histogram.calls.load(), histograms);
            QCOMPARE(whiteBalanceCalls.load(), balances);
        }
    }

    void stopEndsTheEvents()
    {
        QVERIFY(rvd().configure("camera mono resolution=32x24 fps=1000 exposure=200"));
        rvd().SetStepped(0);
        Recorder recorder;
        // A callback of about one frame's length makes it likely that the stop arrives while one
        // is running.
        recorder.sleepMs = 1;
        SdkHandle h = openListed(0);
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        QVERIFY(recorder.waitFor(SDK_EVENT_IMAGE, 3));
        QCOMPARE(rvd().Rvd_Stop(h), SDK_S_OK);
        QCOMPARE(recorder.inCallback.load(), 0);
        const int calls = recorder.calls;
        QTest::qWait(20);
        QCOMPARE(recorder.calls.load(), calls);
        // Stopping leaves the handle open, so it still has to be closed, and the close must
        // succeed.
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void histogramOffWaitsForItsCallback()
    {
        QVERIFY(rvd().configure("camera color resolution=32x24 fps=1000 exposure=200"));
        rvd().SetStepped(0);
        Recorder recorder;
        SlowHistogram histogram;
        SdkHandle h = openListed(0);
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_Option(h, 5, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_GetHistogram(h, slowHistogramCallback, &histogram), SDK_S_OK);
        // Off as soon as one begins: normally while it is still under way.
        QVERIFY(histogram.waitForOne(30000));
        // A null callback turns histograms off. The slow callback sleeps 30 ms after it announces
        // itself, so this call normally has to sit out the rest of that sleep before it returns.
        QCOMPARE(rvd().Rvd_GetHistogram(h, nullptr, nullptr), SDK_S_OK);
        QCOMPARE(histogram.inside.load(), 0);
        const int calls = histogram.calls;
        // Only the histograms must be silent here: the image stream goes on until the close below.
        QTest::qWait(50);
        QCOMPARE(histogram.calls.load(), calls);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    // The program pulls in answer to the event; a test may do so inside the callback.
    void pullInsideTheCallback()
    {
        Recorder recorder;
        SdkHandle h = openListed(0);
        std::atomic<int> pulled{0};
        // Set before the stream starts, because the recorder reads `during` from the callback. The
        // lambda refers to `h`, which already holds the open handle by then.
        recorder.during = [&](uint32_t event) {
            if (event == SDK_EVENT_IMAGE && pullFrame(h))
                ++pulled;
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        QCOMPARE(rvd().Step(h, 4), 4);
        // Compared without waiting, so the four callbacks and their pulls have to be finished when
        // Step returns.
        QCOMPARE(pulled.load(), 4);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void closeInsideTheCallback_data()
    {
        QTest::addColumn<bool>("stepped");
        QTest::newRow("stepped") << true;
        QTest::newRow("free-running") << false;
    }
    // Runs the same close in both modes, because the callback is reached differently: from Step
    // when stepped, by itself when free-running.
    void closeInsideTheCallback()
    {
        QFETCH(bool, stepped);
        QVERIFY(rvd().configure("camera color resolution=32x24 fps=1000 exposure=200"));
        rvd().SetStepped(stepped ? 1 : 0);
        Recorder recorder;
        SdkHandle h = openListed(0);
        // The 1 means "not closed yet" and differs from SDK_S_OK. It lets the callback close once
        // and gives the test something to poll.
        std::atomic<int> closed{1};
        recorder.during = [&](uint32_t event) {
            if (event == SDK_EVENT_IMAGE && closed == 1)
                closed = rvd().Rvd_Close(h);
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        if (stepped)
            QCOMPARE(rvd().Step(h, 3), 1); // the stream ended with the first frame
        QTRY_COMPARE(closed.load(), SDK_S_OK);
        // A close made inside the callback cannot wait for that same callback, so the test waits
        // here until the recorder is no longer in use.
        QTRY_COMPARE(recorder.inCallback.load(), 0);
        QTest::qWait(20);
        QCOMPARE(recorder.count(SDK_EVENT_IMAGE), 1);
        // The handle died with the close inside the callback, so a later call on it is refused as
        // an invalid argument.
        QCOMPARE(rvd().Rvd_Stop(h), SDK_E_INVALIDARG);
        SdkHandle again = openListed(0); // free to open again
        QVERIFY(again);
        QCOMPARE(rvd().Rvd_Close(again), SDK_S_OK);
    }

    void stopAndStartInsideTheCallback()
    {
        Recorder recorder;
        SdkHandle h = openListed(0);
        // Again 1 means "not done yet", so only the first image restarts the stream and later
        // images pass through.
        std::atomic<int> restarted{1};
        recorder.during = [&](uint32_t event) {
            if (event == SDK_EVENT_IMAGE && restarted == 1 && rvd().Rvd_Stop(h) == SDK_S_OK)
                restarted = rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder);
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        QCOMPARE(rvd().Step(h, 3), 1); // the first stream ended inside its callback
        QCOMPARE(restarted.load(), SDK_S_OK);
        // Changed between two steps, when no callback is running; changing it during one would
        // race with the callback that reads it.
        recorder.during = nullptr;
        QCOMPARE(rvd().Step(h, 2), 2); // the new stream runs
        // One image from the first stream and two from the second, since both report to the same
        // recorder.
        QCOMPARE(recorder.count(SDK_EVENT_IMAGE), 3);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    // An ending entry called inside one camera's callback cannot wait for another
    // camera's callback that is under way: it returns at once, that callback runs to its
    // end, and no callback of the ended stream starts afterwards.
    void endingEntryInsideACallbackReturnsEarly_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("close") << true;
        QTest::newRow("stop") << false;
    }
    // The second camera's callback is held by `release` while the first camera's callback ends the
    // second stream. Only then is the held callback let go, which fixes the order of events
    // without relying on timing.
    void endingEntryInsideACallbackReturnsEarly()
    {
        QFETCH(bool, close);
        QVERIFY(rvd().configure("camera color resolution=32x24 fps=1000 exposure=200 count=2"));
        rvd().SetStepped(0);
        Recorder first, second;
        SdkHandle a = openListed(0), b = openListed(1);
        QVERIFY(a && b);
        std::atomic<bool> release{false};
        second.during = [&](uint32_t event) {
            while (event == SDK_EVENT_IMAGE && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(b, pullCallback, &second), SDK_S_OK);
        QTRY_COMPARE(second.inCallback.load(), 1); // held inside its first image event

        std::atomic<int> ended{1}, heldWhenReturned{-1};
        first.during = [&](uint32_t event) {
            if (event != SDK_EVENT_IMAGE || ended != 1)
                return;
            heldWhenReturned = -2;
            ended = close ? rvd().Rvd_Close(b) : rvd().Rvd_Stop(b);
            heldWhenReturned = second.inCallback.load();
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(a, pullCallback, &first), SDK_S_OK);
        QTRY_COMPARE(ended.load(), SDK_S_OK);
        QCOMPARE(heldWhenReturned.load(), 1); // returned while b's callback was still running
        // The held callback is expected to be missing from `calls` until it ends, which is why
        // this is 0 here and 1 after the release.
        QCOMPARE(second.calls.load(), 0);

        release = true;
        QTRY_COMPARE(second.inCallback.load(), 0);
        // Time for about 30 more frames, had the ended stream gone on.
        QTest::qWait(30);
        QCOMPARE(second.calls.load(), 1); // the held callback ended; none started after
        QCOMPARE(rvd().Rvd_Close(a), SDK_S_OK);
        // After a close the handle is refused; after a stop it is still open and this is its
        // proper close.
        QCOMPARE(rvd().Rvd_Close(b), close ? SDK_E_INVALIDARG : SDK_S_OK);
    }

    // One camera's callback stops and starts another camera that is making frames: the
    // ended stream's worker may still be drawing when the new one starts, and neither may
    // draw into the other's frame.
    void restartAnotherCameraFromACallback()
    {
        // 320x240 is 100 times the pixels of the 32x24 used elsewhere, so drawing takes longer and
        // an old worker is more likely to overlap the new stream.
        QVERIFY(rvd().configure("camera color resolution=320x240 fps=1000 exposure=200 count=2"));
        rvd().SetStepped(0);
        Recorder first, second;
        SdkHandle a = openListed(0), b = openListed(1);
        QVERIFY(a && b);
        std::atomic<int> restarts{0}, failures{0};
        first.during = [&](uint32_t event) {
            if (event != SDK_EVENT_IMAGE || restarts >= 30)
                return;
            if (rvd().Rvd_Stop(b) != SDK_S_OK ||
                rvd().Rvd_StartPullModeWithCallback(b, pullCallback, &second) != SDK_S_OK)
                ++failures;
            ++restarts;
        };
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(b, pullCallback, &second), SDK_S_OK);
        // The second camera must be making frames before the first one starts to restart it.
        QVERIFY(second.waitFor(SDK_EVENT_IMAGE, 1));
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(a, pullCallback, &first), SDK_S_OK);
        // Thirty restarts may take longer than the five seconds that QTRY_COMPARE allows by
        // default.
        QTRY_COMPARE_WITH_TIMEOUT(restarts.load(), 30, 20000);
        QCOMPARE(failures.load(), 0);
        // Read after the last restart, so the two further images have to come from the stream that
        // restart began.
        const int before = second.count(SDK_EVENT_IMAGE);
        QVERIFY(second.waitFor(SDK_EVENT_IMAGE, before + 2)); // the last stream runs
        QVERIFY(pullFrame(b));
        QCOMPARE(rvd().Rvd_Close(a), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Close(b), SDK_S_OK);
    }

    void hotPlug()
    {
        HotPlugLog log;
        log.caller = std::this_thread::get_id();
        QCOMPARE(rvd().Rvd_GigeEnable(hotPlugCallback, &log), SDK_S_OK);
        const int before = int(listed().size());
        Recorder recorder;
        // Index 1 names the same camera in the list and in SetPlugged while all of them are
        // plugged in.
        SdkHandle h = openListed(1);
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);

        QCOMPARE(rvd().SetPlugged(1, 0), SDK_S_OK);
        QCOMPARE(log.calls.load(), 1); // returned after the callback
        QVERIFY(log.otherThread);
        // The list seen inside the callback has already lost the camera: with seven before, it
        // holds six.
        QCOMPARE(log.listedInside.load(), before - 1);
        QCOMPARE(int(listed().size()), before - 1);
        QCOMPARE(recorder.count(SDK_EVENT_DISCONNECTED), 1);
        // Every call on the handle fails now, with a status other than "not implemented".
        int w = 0, hh = 0;
        uint32_t u = 0;
        // The handle is still open although its camera is gone, so the status differs from the
        // SDK_E_INVALIDARG of a closed handle.
        QCOMPARE(rvd().Rvd_get_Size(h, &w, &hh), SDK_E_GEN_FAILURE);
        QCOMPARE(rvd().Rvd_get_ExpoTime(h, &u), SDK_E_GEN_FAILURE);
        QCOMPARE(rvd().Rvd_Stop(h), SDK_E_GEN_FAILURE);
        QCOMPARE(rvd().Step(h, 1), SDK_E_GEN_FAILURE);
        // Close is the one call that still succeeds, and it is needed to give the handle up.
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);

        QCOMPARE(rvd().SetPlugged(1, 1), SDK_S_OK);
        QCOMPARE(log.calls.load(), 2);
        QCOMPARE(int(listed().size()), before);
        // The camera comes back at its old index and can be opened again under a new handle.
        SdkHandle again = openListed(1);
        QVERIFY(again);
        QCOMPARE(rvd().Rvd_Close(again), SDK_S_OK);

        QCOMPARE(rvd().Rvd_GigeEnable(nullptr, nullptr), SDK_S_OK);
        QCOMPARE(rvd().SetPlugged(0, 0), SDK_S_OK);
        // Still 2: with the callback withdrawn, unplugging another camera must not reach `log`.
        QCOMPARE(log.calls.load(), 2);
        QCOMPARE(rvd().SetPlugged(99, 0), SDK_E_INVALIDARG);
    }

    void injectedFailures_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("times");
        QTest::newRow("exposure twice") << QByteArray("_get_ExpoTime") << int(SDK_E_FAIL) << 2;
        // An entry can be named by its suffix from the underscore on, or by its full export name.
        QTest::newRow("by its export name") << QByteArray("Rvd_get_ExpoTime") << int(SDK_E_UNEXPECTED) << 1;
        QTest::newRow("any status") << QByteArray("_get_ExpoTime") << -7 << 3;
    }
    void injectedFailures()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, status);
        QFETCH(int, times);
        SdkHandle h = openListed(0);
        QCOMPARE(rvd().FailNext(entry.constData(), status, times), SDK_S_OK);
        uint32_t u = 0;
        // Each call uses up one injected failure: with times = 2, two calls return the status and
        // the third succeeds.
        for (int i = 0; i < times; ++i)
            QCOMPARE(rvd().Rvd_get_ExpoTime(h, &u), status);
        QCOMPARE(rvd().Rvd_get_ExpoTime(h, &u), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void injectedFailuresOfOtherEntries()
    {
        std::vector<SdkDeviceRecord> records(SDK_MAX_USB_DEVICES);
        QCOMPARE(rvd().FailNext("DllEnumCamera", -5, 1), SDK_S_OK);
        QCOMPARE(rvd().DllEnumCamera(records.data()), -5);
        // The result is either a negative status or a count, so the same entry gives -5 once and
        // then the seven cameras.
        QCOMPARE(rvd().DllEnumCamera(records.data()), 7);
        QCOMPARE(rvd().FailNext("_Open", SDK_E_FAIL, 1), SDK_S_OK);
        // Open has no status to return, so the injected failure shows as a null handle. The next
        // line opens the same id, so the failed attempt must not leave the camera taken.
        QVERIFY(!rvd().Rvd_Open(records[0].id));
        SdkHandle h = rvd().Rvd_Open(records[0].id);
        QVERIFY(h);
        QCOMPARE(rvd().FailNext("_Snap", SDK_E_FAIL, 5), SDK_S_OK);
        // A count of 0 cancels the five failures just set, so the snap below succeeds.
        QCOMPARE(rvd().FailNext("_Snap", SDK_E_FAIL, 0), SDK_S_OK); // cleared
        Recorder recorder;
        QCOMPARE(rvd().Rvd_StartPullModeWithCallback(h, pullCallback, &recorder), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Snap(h, 0), SDK_S_OK);
        // From the configuration file as well.
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
        // The new configuration is loaded with no handle open. The added line uses the hexadecimal
        // form of SDK_E_FAIL, as the first get_Size below shows.
        QVERIFY(rvd().configure(smallCameras() + "fail _get_Size 0x80004005 times=1\n"));
        h = openListed(0);
        int w = 0, hh = 0;
        QCOMPARE(rvd().Rvd_get_Size(h, &w, &hh), SDK_E_FAIL);
        QCOMPARE(rvd().Rvd_get_Size(h, &w, &hh), SDK_S_OK);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void callLog()
    {
        SdkHandle h = openListed(0);
        // Cleared after the camera is opened, so the log holds just the three calls that follow.
        QCOMPARE(rvd().ClearLog(), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_Option(h, 17, 35), SDK_S_OK);
        const int rect[4] = {10, 20, 329, 259};
        QCOMPARE(rvd().Rvd_put_AWBAuxRect(h, rect), SDK_S_OK);
        // A refused call is logged as well, with its status in hexadecimal.
        QCOMPARE(rvd().Rvd_put_eSize(h, 9), SDK_E_INVALIDARG);
        const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // The handle appears as # and a number that varies, hence a pattern for it and fixed text
        // for the rest.
        QVERIFY(QRegularExpression(QStringLiteral("^Rvd_put_Option\\(#\\d+, 17, 35\\) = 0$"))
                    .match(lines[0])
                    .hasMatch());
        QVERIFY(lines[1].startsWith(QStringLiteral("Rvd_put_AWBAuxRect(#")));
        QVERIFY(lines[1].endsWith(QStringLiteral(", [10, 20, 329, 259]) = 0")));
        QVERIFY(lines[2].endsWith(QStringLiteral(", 9) = 0x80070057")));
        // Only whole lines go into a short buffer; the length of the whole log comes back.
        char shortBuffer[40];
        const int length = rvd().CallLog(shortBuffer, sizeof shortBuffer);
        // Both readings agree only if reading the log adds nothing to it.
        QCOMPARE(length, logText().size());
        // With a one-digit handle number the first line takes 31 characters with its newline and
        // fits into 40 bytes, while the second does not. An empty result is accepted too, for when
        // even the first line is too long.
        QVERIFY(QByteArray(shortBuffer).isEmpty() || QByteArray(shortBuffer).endsWith('\n'));
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void camerasStreamSideBySide()
    {
        QVERIFY(rvd().configure("camera color resolution=32x24 fps=500 exposure=500 count=3"));
        rvd().SetStepped(0);
        Recorder recorders[3];
        SdkHandle handles[3];
        for (int i = 0; i < 3; ++i) {
            handles[i] = openListed(i);
            QCOMPARE(rvd().Rvd_StartPullModeWithCallback(handles[i], pullCallback, &recorders[i]), SDK_S_OK);
        }
        // Waits for all three before any is closed, so the cameras really do run at the same time.
        for (auto& recorder : recorders)
            QVERIFY(recorder.waitFor(SDK_EVENT_IMAGE, 5));
        for (SdkHandle h : handles)
            QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRaveradContract)
#include "tst_raveradcontract.moc"
