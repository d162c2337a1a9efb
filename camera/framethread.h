// The thread a camera handles its frames on. The library's thread only announces a new
// frame (a flag and a wake-up, never a queue); this thread runs the camera's frame handler
// once for every announcement it finds, so announcements that come while it works are
// merged into one and counted. Stopping waits for the frame being handled to end.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class FrameThread
{
public:
    FrameThread() = default;
    ~FrameThread();
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

    // Takes announcements from now on without running anything yet (the stream starts
    // before the camera is ready for its frames); start runs the frame announced meanwhile.
    void arm();
    // Starts the thread with the handler it runs for each announced frame; a running
    // thread ends first (after its frame). Announcements are taken all the while: one made
    // since arm, or while the running thread ends, is handled by the new thread.
    void start(std::function<void()> handler);
    // Waits for the frame being handled, then ends the thread. Announcements that come
    // later are ignored until the next start. Never call it from the handler.
    void stop();
    bool running() const;

    // Any thread: a new frame is there. False when it was merged into one that was
    // already waiting (or no thread runs).
    bool announce();
    // Test hook: waits until no announced frame waits and none is being handled; false
    // when that did not happen within the time.
    bool waitIdle(int timeoutMs);

    // Announcements, and those merged into one that already waited, since construction.
    quint64 announced() const { return announcedCount.load(); }
    quint64 merged() const { return mergedCount.load(); }
    // Whether an announced frame waits for the thread now.
    bool pending() const;

private:
    void run();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> handler;
    std::thread thread;
    bool waiting = false;  // an announced frame waits
    bool handling = false; // the handler runs
    bool stopping = false;
    bool accepting = false; // announcements are taken
    bool active = false;    // the thread runs
    std::atomic<quint64> announcedCount{0};
    std::atomic<quint64> mergedCount{0};
};
