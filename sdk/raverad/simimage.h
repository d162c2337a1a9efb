// What the simulated camera does with a rendered frame: measurements for automatic
// exposure and the one-push balances, the histogram, the image controls the sensor does
// not model (levels, gamma, contrast, brightness, saturation, hue) and the frame-number
// stamp. Frames are 24-bit bottom-up BGR with rows `stride` bytes apart.
#pragma once

#include <array>
#include <cstdint>

namespace raverad {

using Histogram = std::array<std::array<float, 256>, 4>; // grey, blue, green, red

struct ImageControls {
    int hue = 0, saturation = 128, brightness = 0, contrast = 0, gamma = 100;
    uint16_t low[4] = {0, 0, 0, 0}; // output levels: red, green, blue, grey
    uint16_t high[4] = {255, 255, 255, 255};
    bool mono = false;
    bool identity() const;
};

// Applies the controls in place (a table per channel, then the colour matrix).
void applyControls(uint8_t* frame, int width, int height, int64_t stride, const ImageControls& controls);

// Mean B, G, R inside a rectangle given on the sensor (left, top, right, bottom inclusive,
// before the flips); the whole frame when the rectangle holds no pixel of it.
struct ChannelMeans {
    double bgr[3] = {0, 0, 0};
    double luma() const { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }
};
ChannelMeans regionMeans(const uint8_t* frame, int width, int height, int64_t stride, const int ltrb[4],
                         bool hflip, bool vflip);

// Counts of a sample of the frame's pixels per value.
void histogram(const uint8_t* frame, int width, int height, int64_t stride, Histogram& out);

// Levels that clip 0.5 % at each end of each channel.
void levelsFromHistogram(const Histogram& h, uint16_t low[4], uint16_t high[4]);

// The frame number in the first four pixels of the picture's top row, least significant
// byte first, each byte in all three channels of its pixel.
void stampSequence(uint8_t* frame, int width, int height, int64_t stride, uint32_t sequence);

} // namespace raverad
