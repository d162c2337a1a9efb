// The microscope every simulated camera looks through: a stage that moves the field of
// view over the specimen in x and y and the focus in depth, by hand (test hook) or by a
// configured motion, and the simulated clock that drives motion and temperatures.
#pragma once

#include "simconfig.h"

#include <mutex>

namespace raverad {

// Seconds on the simulated clock: the steady clock, plus whatever tests moved it on.
double simSeconds();
void advanceSimClock(double seconds);
void resetSimClock();

struct StagePosition {
    double x = 0, y = 0; // specimen pixels at the centre of the field of view
    double focus = 0;    // micrometres; 0 is the specimen's mid depth
};

class Stage
{
public:
    // Starting position and motion; the motion starts now.
    void configure(const SimConfig& config);
    // A new base position; a configured motion continues from there.
    void move(const StagePosition& to);
    StagePosition position() const;

private:
    mutable std::mutex m_mutex;
    StagePosition m_base;
    MotionConfig m_motion;
    double m_start = 0;
};

} // namespace raverad
