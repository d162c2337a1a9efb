// What the simulated camera measures and marks on a rendered frame besides its image
// controls (imagecontrols.h): the histogram, the levels it suggests and the frame-number
// stamp. Frames are 24-bit bottom-up BGR with rows `stride` bytes apart.
#pragma once

#include <array>
#include <cstdint>

namespace raverad {

using Histogram = std::array<std::array<float, 256>, 4>; // grey, blue, green, red

// Counts of a sample of the frame's pixels per value.
void histogram(const uint8_t* frame, int width, int height, int64_t stride, Histogram& out);

// Levels that clip 0.5 % at each end of each channel.
void levelsFromHistogram(const Histogram& h, uint16_t low[4], uint16_t high[4]);

// The frame number in the first four pixels of the picture's top row, least significant
// byte first, each byte in all three channels of its pixel.
void stampSequence(uint8_t* frame, int width, int height, int64_t stride, uint32_t sequence);

} // namespace raverad
