// Stage motion as a function of simulated time: a serpentine scan (rows of `width`, `step`
// apart, back and forth, restarting after 20 rows) or a triangular focus sweep.
#include "simstage.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace raverad {

namespace {

// Turns elapsed simulated time into a stage position. The clock is the steady clock plus this
// offset, which the whole program shares and which is atomic because it is read without a lock. A
// Stage keeps a base, a motion and a start time under its mutex, and position works everything out
// from them on each call, storing nothing.
std::atomic<int64_t> clockOffsetUs{0};

} // namespace

double simSeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::microseconds>(now).count() + clockOffsetUs.load()) *
           1e-6;
}

void advanceSimClock(double seconds)
{
    // NaN, infinity and negative values are ignored, and the cap keeps the product at 1e15, well
    // inside int64_t.
    if (std::isfinite(seconds) && seconds > 0)
        clockOffsetUs += int64_t(std::min(seconds, 1e9) * 1e6);
}

void resetSimClock()
{
    clockOffsetUs = 0;
}

void Stage::configure(const SimConfig& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = StagePosition{config.stageX, config.stageY, config.focus};
    m_motion = config.motion;
    m_start = simSeconds();
}

void Stage::move(const StagePosition& to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_base = to;
    m_start = simSeconds();
}

StagePosition Stage::position() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    StagePosition p = m_base;
    // resetSimClock can put the clock before m_start; the motion then waits at its beginning.
    const double t = std::max(0.0, simSeconds() - m_start);
    if (m_motion.kind == MotionConfig::Serpentine) {
        constexpr int kRows = 20;
        // With width 1000, step 100 and d = 1150, r is 1 and within is 50, so x = 950 on the way
        // back and y = 100.
        const double row = m_motion.width + m_motion.step;
        const double d = std::fmod(m_motion.speed * t, row * kRows);
        const int r = int(d / row);
        const double within = d - r * row;
        const bool forward = r % 2 == 0;
        double x, y = r * m_motion.step;
        if (within < m_motion.width) {
            x = forward ? within : m_motion.width - within;
        } else {
            x = forward ? m_motion.width : 0;
            y += within - m_motion.width;
        }
        p.x += x - m_motion.width / 2;
        p.y += y;
    } else if (m_motion.kind == MotionConfig::FocusSweep) {
        const double phase = std::fmod(t / m_motion.period, 1.0);            // 0..1
        const double triangle = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; // -1 .. 1 .. -1
        p.focus += m_motion.amplitude * triangle;
    }
    return p;
}

} // namespace raverad
