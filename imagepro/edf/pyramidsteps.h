// The expansion step of the depth-of-field fusers' pyramids on 32-bit float planes: the
// 2x expansion by the 5-tap binomial kernel that undoes OpenCV's pyrDown, computed a row at
// a time so that a caller can expand into the row it works on instead of into a whole
// image (OpenCV's pyrUp makes the whole image on one thread). Borders mirror without
// repeating the edge.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace PyramidSteps {

// Runs body(first, end) over the rows, in bands on OpenCV's threads when parallel.
template <typename Body> void forRows(int rows, bool parallel, const Body& body)
{
    if (parallel && rows >= 64) {
        cv::parallel_for_(
            cv::Range(0, rows), [&](const cv::Range& r) { body(r.start, r.end); }, std::max(1, rows / 32));
    } else {
        body(0, rows);
    }
}

// Index of a neighbour across the border, mirrored without repeating the edge.
inline int mirrored(int i, int n)
{
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * n - 2 - i;
    return i;
}

// Scratch of expandRow: one source-wide row.
class ExpandScratch
{
public:
    float* row(int cols)
    {
        if (m_row.size() < size_t(cols))
            m_row.resize(size_t(cols));
        return m_row.data();
    }

private:
    std::vector<float> m_row;
};

// Row y of src (one float plane) expanded twice in each direction to dstCols columns, into
// out. The expanded image has 2 * src.rows rows, or one less.
void expandRow(const cv::Mat& src, int y, int dstCols, ExpandScratch& scratch, float* out);
// The whole expansion to size (each side twice the source's, or one less).
void expand(const cv::Mat& src, cv::Mat& dst, cv::Size size, bool parallel);
// One reduction of each channel of an 8-bit three-channel image into float planes of
// ((cols + 1) / 2, (rows + 1) / 2), values multiplied by scale.
void reduceChannels(const cv::Mat& src, cv::Mat planes[3], float scale, bool parallel);

} // namespace PyramidSteps
