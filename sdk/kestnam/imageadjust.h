// What a network camera does to its picture after the sensor: brightness, contrast,
// gamma, hue and saturation; and the statistics its automatic exposure and white
// balance measure. Frames are 24-bit bottom-up BGR with padded rows.
#pragma once

#include <cstdint>

namespace kestnam {

struct ToneSettings {
    int brightness = 0;   // -64..64, added
    int contrast = 0;     // -100..100, percent around mid grey
    int gamma = 100;      // 100 = linear; larger lifts the mid tones
    int hue = 0;          // degrees
    int saturation = 128; // 128 = unchanged, 0 = grey
    bool identity() const
    {
        return brightness == 0 && contrast == 0 && gamma == 100 && hue == 0 && saturation == 128;
    }
};

void applyTone(const ToneSettings& tone, uint8_t* frame, int width, int height, int64_t stride);

struct ChannelMeans {
    double blue = 0;
    double green = 0;
    double red = 0;
    double luma() const { return 0.114 * blue + 0.587 * green + 0.299 * red; }
};

// Means over the picture rectangle (top-down coordinates, clipped to the frame),
// sampled on a sparse grid.
ChannelMeans measure(const uint8_t* frame, int width, int height, int64_t stride, int left, int top,
                     int rectWidth, int rectHeight);

} // namespace kestnam
