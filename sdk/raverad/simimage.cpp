// The histogram, the levels it suggests and the frame-number stamp. The histogram
// samples at most about 65536 pixels.
#include "simimage.h"

#include "imagecontrols.h"

#include <algorithm>
#include <cmath>

namespace raverad {

using standin::sampleStep;

// Counts, summarises and marks the pixels of a frame without keeping any state. histogram walks a
// grid with the same step in x and y and adds to four tables; levelsFromHistogram reads such
// tables and closes in from both ends of a channel until enough samples are cut off; stampSequence
// writes straight into the pixels and uses neither.
void histogram(const uint8_t* frame, int width, int height, int64_t stride, Histogram& out)
{
    // Clearing comes before the check, so a null or empty frame leaves zeros instead of old
    // counts.
    for (auto& channel : out)
        channel.fill(0);
    if (!frame || width <= 0 || height <= 0)
        return;
    const int step = sampleStep(int64_t(width) * height);
    for (int y = 0; y < height; y += step) {
        const uint8_t* p = frame + int64_t(y) * stride;
        for (int x = 0; x < width; x += step) {
            const uint8_t* q = p + 3 * x;
            out[1][q[0]] += 1;
            out[2][q[1]] += 1;
            out[3][q[2]] += 1;
            // The weights add up to 256, so white gives 255 * 256 >> 8 = 255 and the index stays
            // inside the table.
            out[0][(q[0] * 29 + q[1] * 150 + q[2] * 77) >> 8] += 1;
        }
    }
}

void levelsFromHistogram(const Histogram& h, uint16_t low[4], uint16_t high[4])
{
    // Pairs are red, green, blue, grey; the histogram holds grey, blue, green, red.
    static constexpr int source[4] = {3, 2, 1, 0};
    for (int pair = 0; pair < 4; ++pair) {
        const auto& counts = h[size_t(source[pair])];
        double total = 0;
        for (float c : counts)
            total += c;
        if (total <= 0) {
            low[pair] = 0;
            high[pair] = 255;
            continue;
        }
        double below = 0;
        int lo = 0, hi = 255;
        // With 10000 samples at most 50 may lie below lo.
        while (lo < 255 && below + counts[size_t(lo)] <= 0.005 * total)
            below += counts[size_t(lo++)];
        double above = 0;
        // Stopping at lo + 1 keeps high above low even when one value holds all samples.
        while (hi > lo + 1 && above + counts[size_t(hi)] <= 0.005 * total)
            above += counts[size_t(hi--)];
        low[pair] = uint16_t(lo);
        high[pair] = uint16_t(std::max(hi, lo + 1));
    }
}

void stampSequence(uint8_t* frame, int width, int height, int64_t stride, uint32_t sequence)
{
    if (!frame || width < 4 || height < 1)
        return;
    uint8_t* top = frame + int64_t(height - 1) * stride; // bottom-up: the top row is last
    for (int i = 0; i < 4; ++i) {
        const auto byte = uint8_t(sequence >> (8 * i));
        top[3 * i] = top[3 * i + 1] = top[3 * i + 2] = byte;
    }
}

} // namespace raverad
