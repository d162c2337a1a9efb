// Expansion by its two phases (even rows and columns weigh 1 6 1 / 8, odd ones 1 1 / 2),
// first down the columns into a row of the source's width, then along it; reduction by
// the 1 4 6 4 1 / 16 kernel in integers down the columns, then along the row per channel.
#include "pyramidsteps.h"

namespace PyramidSteps {

void expandRow(const cv::Mat& src, int y, int dstCols, ExpandScratch& scratch, float* out)
{
    const int sh = src.rows, sw = src.cols;
    const int i = y >> 1;
    float* __restrict v = scratch.row(sw);
    if ((y & 1) == 0) {
        const float* __restrict a = src.ptr<float>(mirrored(i - 1, sh));
        const float* __restrict b = src.ptr<float>(i);
        const float* __restrict c = src.ptr<float>(mirrored(i + 1, sh));
        for (int x = 0; x < sw; ++x)
            v[x] = (a[x] + c[x] + 6.0f * b[x]) * 0.125f;
    } else {
        const float* __restrict b = src.ptr<float>(i);
        const float* __restrict c = src.ptr<float>(mirrored(i + 1, sh));
        for (int x = 0; x < sw; ++x)
            v[x] = (b[x] + c[x]) * 0.5f;
    }
    if (sw == 1) {
        for (int x = 0; x < dstCols; ++x)
            out[x] = v[0];
        return;
    }
    out[0] = (2.0f * v[1] + 6.0f * v[0]) * 0.125f;
    if (dstCols > 1)
        out[1] = (v[0] + v[1]) * 0.5f;
    for (int j = 1; j < sw - 1; ++j) {
        out[2 * j] = (v[j - 1] + v[j + 1] + 6.0f * v[j]) * 0.125f;
        out[2 * j + 1] = (v[j] + v[j + 1]) * 0.5f;
    }
    const int j = sw - 1;
    out[2 * j] = (2.0f * v[j - 1] + 6.0f * v[j]) * 0.125f;
    if (2 * j + 1 < dstCols)
        out[2 * j + 1] = (v[j] + v[j - 1]) * 0.5f;
}

void expand(const cv::Mat& src, cv::Mat& dst, cv::Size size, bool parallel)
{
    CV_Assert(src.type() == CV_32FC1 && size.width <= 2 * src.cols && size.height <= 2 * src.rows);
    dst.create(size, CV_32FC1);
    forRows(size.height, parallel, [&](int y0, int y1) {
        ExpandScratch scratch;
        for (int y = y0; y < y1; ++y)
            expandRow(src, y, size.width, scratch, dst.ptr<float>(y));
    });
}

void reduceChannels(const cv::Mat& src, cv::Mat planes[3], float scale, bool parallel)
{
    CV_Assert(src.type() == CV_8UC3 && !src.empty());
    const int w = src.cols, h = src.rows;
    const cv::Size size((w + 1) / 2, (h + 1) / 2);
    for (int c = 0; c < 3; ++c)
        planes[c].create(size, CV_32FC1);
    const float k = scale / 256.0f;
    forRows(size.height, parallel, [&](int y0, int y1) {
        std::vector<int> column(size_t(w) * 3);
        int* __restrict v = column.data();
        for (int y = y0; y < y1; ++y) {
            const uchar* __restrict r0 = src.ptr<uchar>(mirrored(2 * y - 2, h));
            const uchar* __restrict r1 = src.ptr<uchar>(mirrored(2 * y - 1, h));
            const uchar* __restrict r2 = src.ptr<uchar>(2 * y);
            const uchar* __restrict r3 = src.ptr<uchar>(mirrored(2 * y + 1, h));
            const uchar* __restrict r4 = src.ptr<uchar>(mirrored(2 * y + 2, h));
            for (int x = 0; x < 3 * w; ++x)
                v[x] = r0[x] + r4[x] + 4 * (r1[x] + r3[x]) + 6 * r2[x];
            float* out[3] = {planes[0].ptr<float>(y), planes[1].ptr<float>(y), planes[2].ptr<float>(y)};
            auto edge = [&](int j) {
                const int a = mirrored(2 * j - 2, w), b = mirrored(2 * j - 1, w), m = 2 * j,
                          d = mirrored(2 * j + 1, w), e = mirrored(2 * j + 2, w);
                for (int c = 0; c < 3; ++c)
                    out[c][j] = float(v[3 * a + c] + v[3 * e + c] + 4 * (v[3 * b + c] + v[3 * d + c]) +
                                      6 * v[3 * m + c]) *
                                k;
            };
            const int first = std::min(size.width, 1), last = std::max(first, (w - 3) / 2 + 1);
            for (int j = 0; j < first; ++j)
                edge(j);
            for (int j = first; j < last; ++j) {
                const int* p = v + 6 * j;
                for (int c = 0; c < 3; ++c)
                    out[c][j] = float(p[c - 6] + p[c + 6] + 4 * (p[c - 3] + p[c + 3]) + 6 * p[c]) * k;
            }
            for (int j = last; j < size.width; ++j)
                edge(j);
        }
    });
}

} // namespace PyramidSteps
