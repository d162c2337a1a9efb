// A placeholder specimen: a smooth colour field that moves with the stage.
#include "specimen.h"

#include <algorithm>
#include <cmath>

namespace standin {

void renderFrame(const FrameRequest& r, uint8_t* frame, int64_t stride)
{
    for (int y = 0; y < r.height; ++y) {
        uint8_t* row = frame + int64_t(r.height - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < r.width; ++x) {
            const double sx = r.centreX + (x - r.width / 2.0) * r.scale;
            const double sy = r.centreY + (y - r.height / 2.0) * r.scale;
            const double v = 0.5 + 0.25 * std::sin(sx * 0.05) + 0.25 * std::cos(sy * 0.05);
            auto channel = [&](double gain) {
                return uint8_t(std::clamp(v * 200.0 * r.brightness * gain + r.blackLevel, 0.0, 255.0));
            };
            row[3 * x + 0] = channel(r.blue);
            row[3 * x + 1] = channel(r.green);
            row[3 * x + 2] = channel(r.red);
        }
    }
}

} // namespace standin
