// What a simulated camera does to its picture after the sensor (output levels,
// brightness, contrast, gamma, saturation, hue) and the channel means its automatic
// exposure and balances measure. Frames are 24-bit bottom-up BGR with rows `stride`
// bytes apart; both stand-in libraries use these.
#pragma once

#include <cstdint>

namespace standin {

// Each library maps its own ranges onto these: brightness in grey levels added, contrast
// as the slope around mid grey.
struct ImageControls {
    double brightness = 0;          // added to every channel
    double contrast = 1;            // slope around 128
    int gamma = 100;                // 100 = linear; larger lifts the mid tones
    int hue = 0;                    // degrees
    int saturation = 128;           // 128 = unchanged, 0 = grey
    uint16_t low[4] = {0, 0, 0, 0}; // output levels: red, green, blue, grey
    uint16_t high[4] = {255, 255, 255, 255};
    bool mono = false; // saturation and hue do nothing
    bool identity() const;
};

// Applies the controls in place: one table per channel (levels, brightness, contrast,
// gamma), then the saturation and hue matrix.
void applyControls(uint8_t* frame, int width, int height, int64_t stride, const ImageControls& controls);

struct ChannelMeans {
    double bgr[3] = {0, 0, 0};
    double blue() const { return bgr[0]; }
    double green() const { return bgr[1]; }
    double red() const { return bgr[2]; }
    double luma() const { return 0.114 * bgr[0] + 0.587 * bgr[1] + 0.299 * bgr[2]; }
};

// Mean B, G, R inside a rectangle given on the sensor (left, top, right, bottom
// inclusive, before the frame's flips), clipped to the frame; the whole frame when the
// rectangle holds no pixel of it. At most about 65536 pixels are sampled.
ChannelMeans channelMeans(const uint8_t* frame, int width, int height, int64_t stride, const int ltrb[4],
                          bool hflip, bool vflip);
// The sensor rectangle channelMeans measures (clipped, or the whole frame) and the step
// between its sampled rows and columns; false for an empty frame.
bool measuredRegion(int width, int height, const int ltrb[4], int region[4], int& step);

// The step between sampled rows and columns that keeps a measurement to about 65536
// pixels.
int sampleStep(int64_t pixels);

} // namespace standin
