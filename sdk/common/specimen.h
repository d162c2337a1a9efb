// The simulated specimen both stand-in libraries photograph: a field of view of a given
// size, taken at a stage position, focus and exposure, rendered into a 24-bit bottom-up
// BGR frame with rows padded to 4 bytes.
#pragma once

#include <cstdint>

namespace standin {

struct FrameRequest {
    int width = 0;              // frame size in pixels
    int height = 0;
    double centreX = 0;         // stage: field centre on the specimen, in specimen pixels
    double centreY = 0;
    double scale = 1.0;         // specimen pixels per frame pixel (resolution, binning)
    double focus = 0;           // focus position; 0 is the specimen's mid depth
    double brightness = 1.0;    // exposure and gain relative to a well-exposed frame
    double red = 1.0;           // channel gains (white balance)
    double green = 1.0;
    double blue = 1.0;
    int blackLevel = 0;         // added to every channel, 0..255
    bool mono = false;
    bool hflip = false;
    bool vflip = false;
    uint64_t noiseSeed = 0;     // 0: no noise
};

// Renders the field of view into frame (stride bytes per row, bottom row first).
void renderFrame(const FrameRequest& request, uint8_t* frame, int64_t stride);

} // namespace standin
