// The frame thread: one flag for the announced frame, one wake-up, the handler run outside
// the thread's own lock.
#include "framethread.h"

#include <chrono>

FrameThread::~FrameThread()
{
    stop();
}

void FrameThread::arm()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (active)
        return;
    accepting = true;
    waiting = false;
}

void FrameThread::start(std::function<void()> frameHandler)
{
    // Announcements stay taken all through: a frame announced while a running thread ends
    // (its frame finishing) or before the new one starts is handled by the new one.
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!accepting)
            waiting = false; // not armed: nothing announced before now is kept
        accepting = true;
        if (active)
            stopping = true;
        ending = std::move(thread);
    }
    changed.notify_all();
    if (ending.joinable())
        ending.join();
    std::lock_guard<std::mutex> lock(mutex);
    handler = std::move(frameHandler);
    handling = false;
    stopping = false;
    active = true;
    thread = std::thread([this] { run(); });
}

void FrameThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        accepting = false;
        waiting = false;
        if (!active)
            return;
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    active = false;
    waiting = false;
    handling = false;
    handler = nullptr;
}

bool FrameThread::running() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return active && !stopping;
}

bool FrameThread::announce()
{
    ++announcedCount;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!accepting)
            return false;
        if (waiting) {
            ++mergedCount;
            return false;
        }
        waiting = true;
    }
    changed.notify_all();
    return true;
}

bool FrameThread::pending() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

bool FrameThread::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return stopping || (!waiting && !handling) || (!active && !accepting);
    });
}

void FrameThread::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return waiting || stopping; });
        if (stopping)
            break; // a waiting announcement stays for the thread that follows
        waiting = false;
        handling = true;
        lock.unlock();
        handler();
        lock.lock();
        handling = false;
        changed.notify_all(); // for waitIdle
    }
    handling = false;
    changed.notify_all();
}
