// Expansion by its two phases (even rows and columns weigh 1 6 1 / 8, odd ones 1 1 / 2),
// first down the columns into a row of the source's width, then along it.
#include "pyramidsteps.h"

namespace PyramidSteps {

void expandRow(const cv::Mat& src, int y, int dstCols, ExpandScratch& scratch, float* out)
{
    const int sh = src.rows, sw = src.cols;
    // An even row y lies on source row i, an odd one halfway to the next: for source rows of 10,
    // 20 and 30, y = 2 gives (10 + 30 + 120) / 8 = 20 and y = 3 gives (20 + 30) / 2 = 25.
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
    // A single column is its own neighbour on both sides, and there is no v[1] for the code below
    // to read.
    if (sw == 1) {
        for (int x = 0; x < dstCols; ++x)
            out[x] = v[0];
        return;
    }
    // The missing left neighbour mirrors to v[1], which therefore counts twice.
    out[0] = (2.0f * v[1] + 6.0f * v[0]) * 0.125f;
    if (dstCols > 1)
        out[1] = (v[0] + v[1]) * 0.5f;
    for (int j = 1; j < sw - 1; ++j) {
        out[2 * j] = (v[j - 1] + v[j + 1] + 6.0f * v[j]) * 0.125f;
        out[2 * j + 1] = (v[j] + v[j + 1]) * 0.5f;
    }
    const int j = sw - 1;
    out[2 * j] = (2.0f * v[j - 1] + 6.0f * v[j]) * 0.125f;
    // With three source columns, a width of 6 still has column 5 to fill, while a width of 5 ends
    // at column 4.
    if (2 * j + 1 < dstCols)
        out[2 * j + 1] = (v[j] + v[j - 1]) * 0.5f;
}

void expand(const cv::Mat& src, cv::Mat& dst, cv::Size size, bool parallel)
{
    CV_Assert(src.type() == CV_32FC1 && size.width <= 2 * src.cols && size.height <= 2 * src.rows);
    dst.create(size, CV_32FC1);
    forRows(size.height, parallel, [&](int y0, int y1) {
        // Each band owns its scratch, because expandRow overwrites it for every row.
        ExpandScratch scratch;
        for (int y = y0; y < y1; ++y)
            expandRow(src, y, size.width, scratch, dst.ptr<float>(y));
    });
}

} // namespace PyramidSteps
