// The frame rate of a stream over its last moments: the frames that arrived within a short
// window and the time they took, so a stream that has just started, sped up or slowed down
// shows its rate at once instead of an average since the start. A stream slower than the
// window is measured over its last two deliveries; a stream that stopped reads 0 once its
// deliveries are stale. Frames are added on the thread of the frame road and the rate is
// read on the GUI thread.
#pragma once

#include <QtGlobal>

#include <array>
#include <mutex>

class RecentFrameRate
{
public:
    // The window, and the most deliveries it holds (a faster stream is measured over fewer
    // milliseconds).
    static constexpr qint64 windowMs = 2000;
    static constexpr int capacity = 512;

    void reset();
    // `frames` arrived now (a camera library may hand over several at once), or at `ms` on
    // the same steady clock (tests).
    void addFrames(quint64 frames = 1);
    void addFramesAt(qint64 ms, quint64 frames = 1);
    // Frames per second now, or at `ms`; 0 before two deliveries and once the stream stopped.
    float rate() const;
    float rateAt(qint64 ms) const;

    static qint64 nowMs();

private:
    struct Delivery {
        qint64 ms = 0;
        quint64 total = 0; // frames up to and with this delivery
    };
    mutable std::mutex mutex;
    std::array<Delivery, capacity> deliveries{};
    int next = 0;  // where the next delivery goes
    int count = 0; // deliveries held, up to capacity
    quint64 total = 0;
};
