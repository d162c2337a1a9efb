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
    bool keep = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        keep = accepting && !active && waiting;
    }
    stop();
    std::lock_guard<std::mutex> lock(mutex);
    handler = std::move(frameHandler);
    waiting = keep;
    handling = false;
    stopping = false;
    accepting = true;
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
        if (!accepting || stopping)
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
            break;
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
