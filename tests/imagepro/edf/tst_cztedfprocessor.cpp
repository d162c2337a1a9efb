// The depth-of-field processor: the queue of three, the first result, padded results and
// copyResult's bounds, failures (one event, the last result kept, clean destruction) and
// frames of a new size.
#include "cztedfprocessor.h"
#include "edftestsupport.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// What the callbacks saw.
struct Camera
{
    // Held by both callbacks while they append and by the wait methods while they read the sizes,
    // because the callbacks arrive on another thread than the test's.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<EdfResultShape> results;
    std::vector<int> events;

    // Waits until n results have arrived in total, not n more; results that came before the call
    // count too. Returns false after 20 seconds, so a callback that never comes fails the test
    // instead of hanging it.
    bool waitResults(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() >= n; });
    }
    bool waitEvents(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.size() >= n; });
    }
};

// The void pointer is the Camera address given to the processor's constructor. Each test declares
// its Camera before the processor, so it is destroyed after it and the pointer stays valid for
// every callback.
void onResult(void *camera, int result, void *data, int stride, int width, int height, int type)
{
    auto *c = static_cast<Camera *>(camera);
    std::lock_guard<std::mutex> lock(c->mutex);
    // A result without data or with another result code is recorded as an empty shape.
    c->results.push_back(data && result == 0 ? EdfResultShape{width, height, stride, type} : EdfResultShape{});
    // One condition serves both results and events, so every waiter is woken and checks its own
    // count again.
    c->changed.notify_all();
}

void onEvent(void *camera, int event)
{
    auto *c = static_cast<Camera *>(camera);
    std::lock_guard<std::mutex> lock(c->mutex);
    c->events.push_back(event);
    c->changed.notify_all();
}

// A fuser that records the frames it sees (by their first byte), can be held inside reset
// until released, and throws on a chosen fusion.
class ScriptedFuser : public CEdfFuser
{
public:
    enum Failure { None, CvNoMemory, CvOther, BadAlloc, Standard };

    // Records the frame, reports that it got here, then blocks for as long as the hold is on. The
    // wait gives up the mutex, so the test can still call waitEntered, seen and release meanwhile.
    void reset(const cv::Mat &frame) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The solid frames carry one value in all their pixel bytes, so the first byte is enough
        // to tell which frame this is.
        m_seen.push_back(frame.data[0]);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold; });
    }
    // The frame is recorded before the failure check, so a fusion that throws still appears in the
    // list, but its output is never written.
    void fuse(const cv::Mat &frame, cv::Mat &output) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(frame.data[0]);
            // The count includes the entry made by reset: with 3, reset and the first fuse succeed
            // and the second fuse throws. The default of -1 matches no count.
            if (int(m_seen.size()) == m_failAt) {
                switch (m_failure) {
                // This and the next case throw the same exception type and differ only in the
                // error code, so the processor must look at the code to tell lack of memory from
                // other OpenCV errors.
                case CvNoMemory: throw cv::Exception(cv::Error::StsNoMem, "no memory", "fuse", __FILE__, __LINE__);
                case CvOther: throw cv::Exception(cv::Error::StsBadArg, "bad", "fuse", __FILE__, __LINE__);
                case BadAlloc: throw std::bad_alloc();
                case Standard: throw std::runtime_error("failed");
                case None: break;
                }
            }
        }
        // A deep copy, so the output does not share pixels with the incoming frame.
        output = frame.clone();
    }

    // Takes no lock, so it has to be called before the fuser is handed to a processor; the same
    // goes for failAt.
    void hold() { m_hold = true; }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    // The flag is never cleared, so this also succeeds at once if reset was entered earlier.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_entered; });
    }
    void failAt(int fusion, Failure failure)
    {
        m_failAt = fusion;
        m_failure = failure;
    }
    std::vector<int> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_seen;
    bool m_hold = false, m_entered = false;
    int m_failAt = -1;
    Failure m_failure = None;
};

// A 24-bit frame with rows padded to 4 bytes, every byte `value` (padding 0xEE).
std::vector<uchar> solidFrame(int width, int height, uchar value)
{
    // Rounds the row up to a multiple of 4: 33 pixels give 99 bytes and a stride of 100, while 32
    // pixels give 96 and no padding.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uchar> buf(size_t(stride) * size_t(height), 0xEE);
    for (int y = 0; y < height; ++y)
        std::fill_n(buf.begin() + y * stride, width * 3, value);
    return buf;
}

} // namespace

class TestEdfProcessor : public QObject
{
    Q_OBJECT

private slots:
    // Holding the worker inside reset with frame 1 lets frames 2 to 6 pile up behind it. The queue
    // of three then keeps 4, 5 and 6, which makes four results once the worker is released.
    void queueKeepsTheNewestThree()
    {
        Camera camera;
        auto fuser = std::make_unique<ScriptedFuser>();
        // Taken before the move below, which leaves the unique_ptr null.
        ScriptedFuser *script = fuser.get();
        script->hold();
        CZtEdfProcessor processor(std::move(fuser), onResult, onEvent, &camera, 0);
        const std::vector<uchar> before = solidFrame(32, 24, 99);
        processor.pushFrame(before.data(), 32, 24, 8, 0); // not started: dropped
        QCOMPARE(processor.queuedFrames(), size_t(0));
        processor.start();
        const std::vector<uchar> first = solidFrame(32, 24, 1);
        processor.pushFrame(first.data(), 32, 24, 8, 0);
        // Frame 1 must have left the queue before more are pushed; otherwise it could itself be
        // among the frames dropped, and the counts below would depend on timing.
        QVERIFY(script->waitEntered());
        for (uchar v = 2; v <= 6; ++v) {
            const std::vector<uchar> f = solidFrame(32, 24, v);
            processor.pushFrame(f.data(), 32, 24, 8, 0);
        }
        QCOMPARE(processor.queuedFrames(), size_t(3));
        script->release();
        QVERIFY(camera.waitResults(4));
        // Frames 2 and 3 were dropped. The second fused frame is taken unaligned as it came;
        // later ones are brightness-matched to the result first, so only their count shows.
        const std::vector<int> seen = script->seen();
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(seen[0], 1);
        QCOMPARE(seen[1], 4);
        // Dropping frames from a full queue is not reported as an event.
        QVERIFY(camera.events.empty());
    }

    void firstResultIsTheFramePadded()
    {
        // 641 pixels: 1923 bytes a row, published with rows of 1924.
        const int width = 641, height = 37;
        const cv::Mat frame = EdfTest::texture(width, height, 12);
        const int stride = 1924;
        // The single padding byte of each row is zero here, and the comparison below covers it, so
        // the processor has to publish zero padding as well.
        std::vector<uchar> buffer(size_t(stride) * height, 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer.data() + y * stride, frame.ptr(y), size_t(width) * 3);

        Camera camera;
        CZtEdfProcessor processor(0, onResult, onEvent, &camera, 0);
        processor.start();
        // With 0 as the last argument the rows are taken as padded to 4 bytes, which is how the
        // buffer is laid out.
        processor.pushFrame(buffer.data(), width, height, 8, 0);
        QVERIFY(camera.waitResults(1));
        const EdfResultShape shape = camera.results[0];
        QCOMPARE(shape.width, width);
        QCOMPARE(shape.height, height);
        QCOMPARE(shape.stride, stride);
        QCOMPARE(shape.type, CV_8UC3);

        // Exactly stride x height bytes, the row padding included; nothing past them.
        const size_t total = size_t(stride) * height, guard = 4096;
        std::vector<uchar> out(total + guard, 0xCD);
        // The capacity passed includes the guard area, so only the size of the result itself keeps
        // the copy from running into it.
        const EdfResultShape copied = processor.copyResult(out.data(), stride, out.size());
        QCOMPARE(copied.stride, stride);
        QVERIFY(std::memcmp(out.data(), buffer.data(), total) == 0);
        QVERIFY(std::all_of(out.begin() + long(total), out.end(), [](uchar b) { return b == 0xCD; }));
    }

    void pixelTypesPublishTheirLayout_data()
    {
        QTest::addColumn<int>("pixelType");
        QTest::addColumn<int>("bytesPerSample");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("stride");
        QTest::addColumn<int>("type");
        QTest::newRow("rgb24") << 0 << 1 << 3 << 1924 << CV_8UC3;
        // Three 16-bit samples make 641 * 6 = 3846 bytes, padded to 3848. The four-channel rows
        // below are multiples of 4 already and get no padding.
        QTest::newRow("rgb48") << 1 << 2 << 3 << 3848 << CV_16UC3;
        QTest::newRow("rgba32") << 2 << 1 << 4 << 2564 << CV_8UC4;
        QTest::newRow("rgba64") << 3 << 2 << 4 << 5128 << CV_16UC4;
    }
    void pixelTypesPublishTheirLayout()
    {
        QFETCH(int, pixelType);
        QFETCH(int, bytesPerSample);
        QFETCH(int, channels);
        QFETCH(int, stride);
        QFETCH(int, type);
        const int width = 641, height = 9;
        // Samples that survive the trip to 8 bits and back: multiples of 257 in 16 bits,
        // full alpha.
        std::vector<uchar> frame(size_t(stride) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    // The offset of 70 per channel makes swapped channels show. For x = 1, y = 2,
                    // c = 1 the value is 3 + 22 + 70 = 95, stored in 16 bits as 95 * 257 = 24415,
                    // which is 95 in both bytes.
                    const int v8 = c == 3 ? 255 : (x * 3 + y * 11 + c * 70) % 256;
                    uchar *p = frame.data() + size_t(y) * stride + size_t((x * channels + c) * bytesPerSample);
                    if (bytesPerSample == 1) {
                        *p = uchar(v8);
                    } else {
                        const uint16_t v = uint16_t(v8 * 257);
                        std::memcpy(p, &v, 2);
                    }
                }
        Camera camera;
        CZtEdfProcessor processor(0, onResult, onEvent, &camera, pixelType);
        processor.start();
        processor.pushFrame(frame.data(), width, height, 8, 0);
        QVERIFY(camera.waitResults(1));
        QCOMPARE(camera.results[0].stride, stride);
        QCOMPARE(camera.results[0].type, type);
        std::vector<uchar> out(frame.size(), 0xCD);
        processor.copyResult(out.data(), stride, out.size());
        // Compares whole buffers, so the row padding must come back as zeros over the 0xCD fill.
        QVERIFY(out == frame);
    }

    void copyResultStaysInsideTheDestination_data()
    {
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("capacity");
        QTest::newRow("buffer of an older, smaller result") << 100 * 3 + 0 << 300 * 20;
        // Room for five full rows and 900 bytes of the sixth, so the capacity ends in the middle
        // of a row.
        QTest::newRow("half a row short") << 1924 << 1924 * 5 + 900;
        QTest::newRow("rows wider than the result") << 4000 << 4000 * 37;
        QTest::newRow("nothing") << 1924 << 0;
    }
    void copyResultStaysInsideTheDestination()
    {
        QFETCH(int, rowBytes);
        QFETCH(int, capacity);
        const std::vector<uchar> frame = solidFrame(641, 37, 77);
        Camera camera;
        CZtEdfProcessor processor(0, onResult, onEvent, &camera, 0);
        processor.start();
        processor.pushFrame(frame.data(), 641, 37, 8, 0);
        QVERIFY(camera.waitResults(1));
        // Exactly capacity bytes of heap: AddressSanitizer reports any write past them.
        std::vector<uchar> out(size_t(capacity) + 1, 0xCD);
        const EdfResultShape shape = processor.copyResult(capacity ? out.data() : nullptr, rowBytes, size_t(capacity));
        // The returned shape describes the whole result, even when only part of it, or nothing,
        // fitted.
        QCOMPARE(shape.width, 641);
        // This byte lies just past the capacity that was passed, so it must keep its fill value.
        QCOMPARE(int(out[size_t(capacity)]), 0xCD);
        if (capacity > 0)
            QCOMPARE(int(out[0]), 77);
        // Checked only for the wider rows: with shorter ones, byte 1924 belongs to a later row and
        // may rightly be overwritten.
        if (rowBytes > 1924 && capacity > 0)
            QCOMPARE(int(out[1924]), 0xCD); // past a result row: left alone
    }

    void failureEndsTheRun_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("event");
        QTest::newRow("OpenCV out of memory") << int(ScriptedFuser::CvNoMemory) << 2;
        QTest::newRow("std::bad_alloc") << int(ScriptedFuser::BadAlloc) << 2;
        QTest::newRow("other OpenCV error") << int(ScriptedFuser::CvOther) << 1;
        QTest::newRow("standard exception") << int(ScriptedFuser::Standard) << 1;
    }
    // Frame 10 goes to reset, 11 to a fuse that succeeds and 12 to the one that throws. The run
    // must then end with a single event, and the result of frame 11 must remain.
    void failureEndsTheRun()
    {
        QFETCH(int, failure);
        QFETCH(int, event);
        Camera camera;
        auto fuser = std::make_unique<ScriptedFuser>();
        fuser->failAt(3, ScriptedFuser::Failure(failure)); // reset, fuse, then the failing fuse
        auto processor = std::make_unique<CZtEdfProcessor>(std::move(fuser), onResult, onEvent, &camera, 0);
        processor->start();
        for (uchar v = 10; v <= 12; ++v) {
            const std::vector<uchar> f = solidFrame(33, 20, v);
            processor->pushFrame(f.data(), 33, 20, 8, 0);
            // Frames 10 and 11 are waited for as results 1 and 2; frame 12 throws, so it has no
            // result to wait for.
            if (v < 12)
                QVERIFY(camera.waitResults(size_t(v - 9)));
        }
        QVERIFY(camera.waitEvents(1));
        // Read straight after the event arrives, so the processor has to count as stopped before
        // it calls onEvent.
        QVERIFY(!processor->isRunning());
        // Later frames are ignored: no more callbacks.
        const std::vector<uchar> late = solidFrame(33, 20, 50);
        processor->pushFrame(late.data(), 33, 20, 8, 0);
        QCOMPARE(processor->queuedFrames(), size_t(0));
        // Leaves time for a stray callback to arrive, so that the exact counts below would reveal
        // it.
        QTest::qWait(60);
        {
            std::lock_guard<std::mutex> lock(camera.mutex);
            QCOMPARE(camera.events, std::vector<int>{event});
            QCOMPARE(camera.results.size(), size_t(2));
        }
        // The last good result (the second frame) stays readable.
        std::vector<uchar> out(size_t(100) * 20, 0);
        const EdfResultShape shape = processor->copyResult(out.data(), 100, out.size());
        QCOMPARE(shape.stride, 100);
        QCOMPARE(int(out[0]), 11);
        // Byte 98 is the last pixel byte of the first row: 33 pixels take 99 bytes, and byte 99 is
        // padding.
        QCOMPARE(int(out[98]), 11);
        // The ended worker is joined at once.
        processor.reset();
    }

    // After the size changes, the result must equal the new frame exactly, with nothing blended in
    // from the old one.
    void newFrameSizeStartsOver()
    {
        Camera camera;
        CZtEdfProcessor processor(0, onResult, onEvent, &camera, 0);
        processor.start();
        const cv::Mat a = EdfTest::texture(64, 48, 1), b = EdfTest::texture(96, 80, 2);
        processor.pushFrame(a.data, a.cols, a.rows, 8, int(a.step[0]));
        QVERIFY(camera.waitResults(1));
        processor.pushFrame(b.data, b.cols, b.rows, 8, int(b.step[0]));
        QVERIFY(camera.waitResults(2));
        const EdfResultShape shape = processor.resultShape();
        QCOMPARE(shape.width, 96);
        QCOMPARE(shape.height, 80);
        std::vector<uchar> out(size_t(shape.stride) * shape.height);
        processor.copyResult(out.data(), shape.stride, out.size());
        const cv::Mat result(shape.height, shape.width, CV_8UC3, out.data(), size_t(shape.stride));
        QCOMPARE(cv::norm(result, b, cv::NORM_INF), 0.0);
        QVERIFY(camera.events.empty());
    }

    // There is no frame to process, so the worker is idle when the processor is destroyed at the
    // end of the scope. A destructor that failed to wake it would show as a test that never
    // finishes.
    void idleProcessorStopsPromptly()
    {
        Camera camera;
        CZtEdfProcessor processor(0, onResult, onEvent, &camera, 0);
        processor.start();
        processor.start(); // a second start does nothing
        QVERIFY(processor.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestEdfProcessor)
#include "tst_cztedfprocessor.moc"
