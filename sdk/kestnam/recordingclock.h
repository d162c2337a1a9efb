// The time line of a recording, shared by every video format. Header only, so tests
// reach it without the library's exports.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kestnam {

// Where the frames of a recording lie on its time line, in milliseconds from the
// opening of the file: a frame at the first frame's moment plus its time stamp's
// distance from the first frame's, always later than the frame before. A time stamp
// that goes back (the caller's clock started over) starts a new stretch at the moment
// it came.
class RecordingClock
{
public:
    // `nominalFrameMs`: a frame's length when nothing better is known.
    explicit RecordingClock(int64_t nominalFrameMs) : m_nominalFrameMs(std::max<int64_t>(1, nominalFrameMs))
    {}
    // The place of a frame with this time stamp, given `nowMs` since the opening.
    int64_t place(int64_t stampMs, int64_t nowMs)
    {
        if (!m_placed || stampMs < m_lastStamp) {
            m_anchorStamp = stampMs;
            m_anchorAt = m_placed ? std::max(nowMs, m_lastAt + 1) : std::max<int64_t>(0, nowMs);
        }
        int64_t at = m_anchorAt + (stampMs - m_anchorStamp);
        if (m_placed) {
            at = std::max(at, m_lastAt + 1);
            m_lastLength = at - m_lastAt;
        }
        m_placed = true;
        m_lastStamp = stampMs;
        m_lastAt = at;
        return at;
    }
    // The end of the recording closed `nowMs` after the opening: then, or one frame
    // length after the last frame when the time stamps ran ahead of that.
    int64_t end(int64_t nowMs) const
    {
        if (!m_placed)
            return std::max<int64_t>(0, nowMs);
        if (nowMs > m_lastAt)
            return nowMs;
        return m_lastAt + (m_lastLength > 0 ? m_lastLength : m_nominalFrameMs);
    }

private:
    const int64_t m_nominalFrameMs;
    bool m_placed = false;
    int64_t m_anchorStamp = 0;
    int64_t m_anchorAt = 0;
    int64_t m_lastStamp = 0;
    int64_t m_lastAt = 0;
    int64_t m_lastLength = 0;
};

} // namespace kestnam
