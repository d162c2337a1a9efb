// The frame thread keeps every announcement made while it starts or starts over: one
// made after arm, while the start runs, or while the thread it replaces ends its frame.
#include "framethread.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TestFrameThread : public QObject
{
    Q_OBJECT

private slots:
    void restartKeepsFrameAnnouncedWhileOldThreadEnds();
    void startKeepsFrameAnnouncedMeanwhile();
    void stopDropsLaterAnnouncements();
};

void TestFrameThread::restartKeepsFrameAnnouncedWhileOldThreadEnds()
{
    FrameThread frames;
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> first{0}, second{0};
    frames.start([&] {
        ++first;
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [&] { return open; });
    });
    QVERIFY(frames.announce());
    QVERIFY(QTest::qWaitFor([&] { return first.load() == 1; }, 5000));
    // The restart waits for the frame being handled; a frame announced meanwhile is the
    // new handler's.
    std::thread restart([&] { frames.start([&] { ++second; }); });
    QVERIFY(QTest::qWaitFor([&] { return !frames.running(); }, 5000));
    frames.announce();
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    restart.join();
    QVERIFY(QTest::qWaitFor([&] { return second.load() == 1; }, 5000));
    QCOMPARE(first.load(), 1);
    frames.stop();
}

void TestFrameThread::startKeepsFrameAnnouncedMeanwhile()
{
    // The announcement races the start: whichever comes first, its frame is handled.
    for (int round = 0; round < 300; ++round) {
        FrameThread frames;
        std::atomic<int> handled{0};
        frames.arm();
        std::atomic<bool> go{false};
        std::thread library([&] {
            while (!go.load())
                std::this_thread::yield();
            frames.announce();
        });
        go = true;
        frames.start([&] { ++handled; });
        library.join();
        QVERIFY2(QTest::qWaitFor([&] { return handled.load() == 1; }, 5000), qPrintable(QString::number(round)));
        frames.stop();
    }
}

void TestFrameThread::stopDropsLaterAnnouncements()
{
    FrameThread frames;
    std::atomic<int> handled{0};
    frames.start([&] { ++handled; });
    frames.stop();
    QVERIFY(!frames.announce());
    // Not armed: what came before the start is not kept.
    frames.start([&] { ++handled; });
    QVERIFY(frames.waitIdle(5000));
    QCOMPARE(handled.load(), 0);
    QVERIFY(frames.announce());
    QVERIFY(QTest::qWaitFor([&] { return handled.load() == 1; }, 5000));
}

QTEST_GUILESS_MAIN(TestFrameThread)
#include "tst_framethread.moc"
