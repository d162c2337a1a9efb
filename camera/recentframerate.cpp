// The frame rate over a short recent window.
#include "recentframerate.h"

#include <chrono>

qint64 RecentFrameRate::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RecentFrameRate::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    next = 0;
    count = 0;
}

void RecentFrameRate::addFrame()
{
    addFrameAt(nowMs());
}

void RecentFrameRate::addFrameAt(qint64 ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    stamps[size_t(next)] = ms;
    next = (next + 1) % capacity;
    if (count < capacity)
        ++count;
}

float RecentFrameRate::rate() const
{
    return rateAt(nowMs());
}

float RecentFrameRate::rateAt(qint64 ms) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (count < 2)
        return 0.0f;
    const auto stamp = [this](int back) { return stamps[size_t((next - 1 - back + 2 * capacity) % capacity)]; };
    const qint64 newest = stamp(0);
    int inWindow = 0;
    while (inWindow < count && stamp(inWindow) > ms - windowMs)
        ++inWindow;
    if (inWindow >= 2) {
        const qint64 span = newest - stamp(inWindow - 1);
        return float(double(inWindow - 1) * 1000.0 / double(qMax<qint64>(span, 1)));
    }
    // Slower than the window: the last interval, while the stream keeps about that pace.
    const qint64 interval = qMax<qint64>(newest - stamp(1), 1);
    if (ms - newest > 2 * interval)
        return 0.0f;
    return float(1000.0 / double(interval));
}
