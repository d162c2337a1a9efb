// The most textured square of an image, from the integral of its squared Laplacian: shared
// by the template choice of registration and the flow window of the canvas.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

// Scans squares of side b with top-left columns firstCol..lastCol (outer loop) and rows
// firstRow..lastRow (inner loop), ascending; the first square of strictly highest energy
// wins, (0, 0) when none has any.
inline cv::Point richestBox(const cv::Mat& integral, int firstCol, int lastCol, int firstRow, int lastRow,
                            int b)
{
    double best = 0;
    cv::Point at(0, 0);
    if (b <= 0)
        return at;
    firstCol = std::max(firstCol, 0);
    firstRow = std::max(firstRow, 0);
    lastCol = std::min(lastCol, integral.cols - 1 - b);
    lastRow = std::min(lastRow, integral.rows - 1 - b);
    for (int i = firstCol; i <= lastCol; ++i) {
        for (int j = firstRow; j <= lastRow; ++j) {
            const double e = std::abs(integral.at<double>(j + b, i + b) + integral.at<double>(j, i) -
                                      integral.at<double>(j, i + b) - integral.at<double>(j + b, i));
            if (e > best) {
                best = e;
                at = {i, j};
            }
        }
    }
    return at;
}
