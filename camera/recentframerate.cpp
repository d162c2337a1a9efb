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
    total = 0;
}

void RecentFrameRate::addFrames(quint64 frames)
{
    addFramesAt(nowMs(), frames);
}

void RecentFrameRate::addFramesAt(qint64 ms, quint64 frames)
{
    std::lock_guard<std::mutex> lock(mutex);
    total += frames;
    deliveries[size_t(next)] = {ms, total};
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
    const auto back = [this](int steps) -> const Delivery& {
        return deliveries[size_t((next - 1 - steps + 2 * capacity) % capacity)];
    };
    const Delivery& newest = back(0);
    int inWindow = 0;
    while (inWindow < count && back(inWindow).ms > ms - windowMs)
        ++inWindow;
    // The frames after the oldest delivery of the window, over the time since it; a stream
    // slower than the window, over its last interval while it keeps about that pace.
    const Delivery& oldest = back(inWindow >= 2 ? inWindow - 1 : 1);
    const qint64 span = qMax<qint64>(newest.ms - oldest.ms, 1);
    if (inWindow < 2 && ms - newest.ms > 2 * span)
        return 0.0f;
    return float(double(newest.total - oldest.total) * 1000.0 / double(span));
}
