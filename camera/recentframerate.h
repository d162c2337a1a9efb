// The frame rate of a stream over its last moments: the frames that arrived within a short
// window and the time from the first to the last of them, so a stream that has just
// started, sped up or slowed down shows its rate at once instead of an average since the
// start. A stream slower than the window is measured over its last two frames; a stream
// that stopped reads 0 once its frames are stale. Frames are added on the thread of the
// frame road and the rate is read on the GUI thread.
#pragma once

#include <QtGlobal>

#include <array>
#include <mutex>

class RecentFrameRate
{
public:
    // The window, and the most frames it holds (a faster stream is measured over fewer
    // milliseconds).
    static constexpr qint64 windowMs = 2000;
    static constexpr int capacity = 512;

    void reset();
    // A frame arrived now, or at `ms` on the same steady clock (tests).
    void addFrame();
    void addFrameAt(qint64 ms);
    // Frames per second now, or at `ms`; 0 before two frames and once the stream stopped.
    float rate() const;
    float rateAt(qint64 ms) const;

    static qint64 nowMs();

private:
    mutable std::mutex mutex;
    std::array<qint64, capacity> stamps{};
    int next = 0;  // where the next stamp goes
    int count = 0; // stamps held, up to capacity
};
