// Tone curve through one table per frame; hue and saturation as one 3x3 matrix that
// turns colours around the grey axis and scales their distance from it.
#include "imageadjust.h"

#include <algorithm>
#include <cmath>

namespace kestnam {

// Changes a frame's tones and colours in place and averages the channels of a rectangle.
// applyTone() sends each byte through a 256-entry table and then, only if hue or saturation differ
// from neutral, multiplies the pixel by a fixed-point matrix. measure() only reads the frame; the
// two functions share no state.
void applyTone(const ToneSettings& tone, uint8_t* frame, int width, int height, int64_t stride)
{
    if (tone.identity())
        return;
    uint8_t table[256];
    const double slope = 1.0 + tone.contrast / 100.0;
    // Gamma 200 gives exponent 0.5, which lifts input 64 to about 128. The lower bound of 1 avoids
    // a division by zero.
    const double exponent = 100.0 / std::max(1, tone.gamma);
    for (int i = 0; i < 256; ++i) {
        double v = 255.0 * std::pow(i / 255.0, exponent);
        // Contrast pivots on 128: at contrast 50 and brightness 10, a value of 200 becomes 72 *
        // 1.5 + 128 + 10 = 246.
        v = (v - 128.0) * slope + 128.0 + tone.brightness;
        table[i] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
    const bool colour = tone.hue != 0 || tone.saturation != 128;
    // Rotation about the grey axis by the hue angle, then scaling away from grey.
    const double angle = tone.hue * M_PI / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double third = 1.0 / 3.0;
    const double root = std::sqrt(third);
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each row sums to 1, so a pixel with equal channels keeps its value apart from
            // rounding.
            const double rotation = (i == j ? c : 0.0) + third * (1.0 - c) +
                                    ((j - i + 3) % 3 == 1   ? -root * s
                                     : (j - i + 3) % 3 == 2 ? root * s
                                                            : 0.0);
            m[i][j] = rotation;
        }
    const double k = tone.saturation / 128.0;
    // The row sums stay 1. At saturation 0 all entries become one third, so each channel gets the
    // mean of the three.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = third + k * (m[i][j] - third);
    int fixed[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fixed[i][j] = int(std::lround(m[i][j] * 1024.0));

    for (int y = 0; y < height; ++y) {
        uint8_t* p = frame + int64_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            int b = table[p[0]];
            int g = table[p[1]];
            int r = table[p[2]];
            if (colour) {
                // The matrix works in R, G, B order although memory holds B, G, R. At saturation 0
                // the entries are 341, so 200, 100, 0 gives 102300 >> 10 = 99.
                const int nr = (fixed[0][0] * r + fixed[0][1] * g + fixed[0][2] * b) >> 10;
                const int ng = (fixed[1][0] * r + fixed[1][1] * g + fixed[1][2] * b) >> 10;
                const int nb = (fixed[2][0] * r + fixed[2][1] * g + fixed[2][2] * b) >> 10;
                r = std::clamp(nr, 0, 255);
                g = std::clamp(ng, 0, 255);
                b = std::clamp(nb, 0, 255);
            }
            p[0] = uint8_t(b);
            p[1] = uint8_t(g);
            p[2] = uint8_t(r);
        }
    }
}

ChannelMeans measure(const uint8_t* frame, int width, int height, int64_t stride, int left, int top,
                     int rectWidth, int rectHeight)
{
    const int x0 = std::clamp(left, 0, width);
    const int y0 = std::clamp(top, 0, height);
    // The lower bound x0 keeps the range from inverting. Left -10 with width 50 covers columns 0
    // to 39.
    const int x1 = std::clamp(left + std::max(0, rectWidth), x0, width);
    const int y1 = std::clamp(top + std::max(0, rectHeight), y0, height);
    ChannelMeans means;
    if (x1 <= x0 || y1 <= y0)
        return means;
    // The shorter side sets the step: a 640x480 rectangle gives 480 / 64 = 7, hence 92 by 69
    // samples.
    const int step = std::max(1, std::min(x1 - x0, y1 - y0) / 64);
    double sum[3] = {0, 0, 0};
    int64_t count = 0;
    for (int y = y0; y < y1; y += step) {
        const uint8_t* row = frame + int64_t(height - 1 - y) * stride; // bottom-up
        for (int x = x0; x < x1; x += step) {
            sum[0] += row[3 * x];
            sum[1] += row[3 * x + 1];
            sum[2] += row[3 * x + 2];
            ++count;
        }
    }
    // count is at least 1, because empty rectangles returned earlier.
    means.blue = sum[0] / double(count);
    means.green = sum[1] / double(count);
    means.red = sum[2] / double(count);
    return means;
}

} // namespace kestnam
