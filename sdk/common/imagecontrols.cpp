// Image controls through per-channel tables and a Q10 colour matrix; measurements sample
// a sparse grid, so they cost little next to rendering.
#include "imagecontrols.h"

#include <algorithm>
#include <cmath>

namespace standin {

int sampleStep(int64_t pixels)
{
    return std::max(1, int(std::sqrt(double(pixels) / 65536.0)));
}

bool ImageControls::identity() const
{
    for (int c = 0; c < 4; ++c)
        if (low[c] != 0 || high[c] != 255)
            return false;
    return gamma == 100 && contrast == 1 && brightness == 0 && (mono || (saturation == 128 && hue == 0));
}

void applyControls(uint8_t* frame, int width, int height, int64_t stride, const ImageControls& c)
{
    if (c.identity() || !frame || width <= 0 || height <= 0)
        return;
    // Byte c of a pixel (B, G, R) uses level pair 2 - c, then the grey pair.
    uint8_t table[3][256];
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) {
            double x = v;
            for (int pair : {2 - ch, 3}) {
                const double lo = c.low[pair], hi = std::max<double>(c.high[pair], lo + 1);
                x = std::clamp((x - lo) * 255.0 / (hi - lo), 0.0, 255.0);
            }
            x += c.brightness;
            x = (x - 128) * c.contrast + 128;
            x = 255 * std::pow(std::clamp(x / 255, 0.0, 1.0), 100.0 / std::max(1, c.gamma));
            table[ch][v] = uint8_t(std::lround(std::clamp(x, 0.0, 255.0)));
        }
    // Saturation and hue turn the chroma of each pixel around its luma, in Q10.
    const bool matrix = !c.mono && (c.saturation != 128 || c.hue != 0);
    int m[3][3] = {{1024, 0, 0}, {0, 1024, 0}, {0, 0, 1024}};
    if (matrix) {
        const double s = c.saturation / 128.0, a = c.hue * 3.14159265358979 / 180;
        const double cs = s * std::cos(a), sn = s * std::sin(a);
        // RGB -> (Y, U, V), scale and turn (U, V), back to RGB; rows and columns are B, G, R.
        const double wr = 0.299, wg = 0.587, wb = 0.114;
        const double toYuv[3][3] = {{wb, wg, wr}, {1 - wb, -wg, -wr}, {-wb, -wg, 1 - wr}}; // Y, B-Y, R-Y
        double turned[3][3];
        for (int k = 0; k < 3; ++k) {
            turned[0][k] = toYuv[0][k];
            turned[1][k] = cs * toYuv[1][k] - sn * toYuv[2][k];
            turned[2][k] = sn * toYuv[1][k] + cs * toYuv[2][k];
        }
        // B = Y + U, R = Y + V, G = Y - (wb U + wr V) / wg
        for (int k = 0; k < 3; ++k) {
            const double y = turned[0][k], u = turned[1][k], v = turned[2][k];
            m[0][k] = int(std::lround(1024 * (y + u)));
            m[1][k] = int(std::lround(1024 * (y - (wb * u + wr * v) / wg)));
            m[2][k] = int(std::lround(1024 * (y + v)));
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = frame + int64_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            const int b = table[0][p[0]], g = table[1][p[1]], r = table[2][p[2]];
            if (!matrix) {
                p[0] = uint8_t(b);
                p[1] = uint8_t(g);
                p[2] = uint8_t(r);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp((m[k][0] * b + m[k][1] * g + m[k][2] * r + 512) >> 10, 0, 255));
        }
    }
}

bool measuredRegion(int width, int height, const int ltrb[4], int region[4], int& step)
{
    if (width <= 0 || height <= 0 || !ltrb)
        return false;
    int l = std::max(0, ltrb[0]), t = std::max(0, ltrb[1]);
    int r = std::min(width - 1, ltrb[2]), b = std::min(height - 1, ltrb[3]);
    if (l > r || t > b) {
        l = 0;
        t = 0;
        r = width - 1;
        b = height - 1;
    }
    region[0] = l;
    region[1] = t;
    region[2] = r;
    region[3] = b;
    step = sampleStep(int64_t(r - l + 1) * (b - t + 1));
    return true;
}

ChannelMeans channelMeans(const uint8_t* frame, int width, int height, int64_t stride, const int ltrb[4],
                          bool hflip, bool vflip)
{
    ChannelMeans means;
    int region[4], step = 1;
    if (!frame || !measuredRegion(width, height, ltrb, region, step))
        return means;
    const int l = region[0], t = region[1], r = region[2], b = region[3];
    double sum[3] = {0, 0, 0};
    int64_t count = 0;
    for (int sy = t; sy <= b; sy += step) {
        const int pictureRow = vflip ? height - 1 - sy : sy;
        const uint8_t* row = frame + int64_t(height - 1 - pictureRow) * stride;
        for (int sx = l; sx <= r; sx += step) {
            const uint8_t* p = row + 3 * (hflip ? width - 1 - sx : sx);
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
            ++count;
        }
    }
    for (int c = 0; c < 3; ++c)
        means.bgr[c] = count ? sum[c] / double(count) : 0;
    return means;
}

} // namespace standin
