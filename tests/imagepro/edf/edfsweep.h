// A focus sweep of the camera-SDK stand-in's specimen with straight depth edges, its
// all-in-focus truth, and the measures of a fused image against it: PSNR and the width
// of any halo along the depth edges.
#pragma once

#include "edftestsupport.h"
#include "specimen.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace EdfTest {

struct Sweep {
    std::vector<cv::Mat> frames; // top-down 8-bit RGB
    cv::Mat truth;
    std::vector<int> edgeColumns; // frame columns where the depth steps
    cv::Mat depth;                // 32-bit float: the frame index at which each pixel is sharp
};

constexpr double kDepthStep = 6.0; // micrometres between the bands
constexpr int kBand = 256;         // specimen columns per band
constexpr int kLeft = 1000;        // specimen column of the frame's first column

inline cv::Mat renderStandin(standin::FrameRequest request)
{
    const int stride = (request.width * 3 + 3) & ~3;
    cv::Mat buffer(request.height, stride, CV_8UC1, cv::Scalar(0));
    standin::renderFrame(request, buffer.data, stride);
    const cv::Mat bgr(request.height, request.width, CV_8UC3, buffer.data, size_t(stride));
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::flip(rgb, rgb, 0); // the stand-in renders bottom-up
    return rgb;
}

// zoomPerMicron: the lens magnifies by 1 + zoomPerMicron * focus (0: a telecentric lens).
inline Sweep standinSweep(int width, int height, int count, double zoomPerMicron = 0)
{
    standin::FrameRequest request;
    request.width = width;
    request.height = height;
    request.centreX = kLeft + width / 2.0;
    request.centreY = 3000 + height / 2.0;
    request.depthStep = kDepthStep;
    // The sweep covers the field's depths, edges included, with a margin.
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y <= height; y += 16)
        for (int x = 0; x <= width; x += 16) {
            const double d = standin::specimenDepth(kLeft + x, 3000 + y);
            lo = std::min(lo, d);
            hi = std::max(hi, d + kDepthStep);
        }
    Sweep sweep;
    const double first = lo - 1, step = (hi - lo + 2) / std::max(1, count - 1);
    sweep.depth.create(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d =
                standin::specimenDepth(kLeft + x, 3000 + y) + (((kLeft + x) / kBand) % 2 ? kDepthStep : 0.0);
            sweep.depth.at<float>(y, x) = float((d - first) / step);
        }
    for (int k = 0; k < count; ++k) {
        request.focus = lo - 1 + (hi - lo + 2) * k / std::max(1, count - 1);
        request.scale = 1.0 / (1.0 + zoomPerMicron * request.focus);
        request.noiseSeed = uint64_t(k + 1);
        sweep.frames.push_back(renderStandin(request));
    }
    request.focus = 0;
    request.scale = 1.0;
    request.noiseSeed = 0;
    request.allInFocus = true;
    sweep.truth = renderStandin(request);
    for (int c = 1; c < width; ++c)
        if ((kLeft + c) % kBand == 0)
            sweep.edgeColumns.push_back(c);
    return sweep;
}

inline double bestSinglePsnr(const Sweep& sweep)
{
    return bestSinglePsnr(sweep.frames, sweep.truth);
}

// Each pixel from the frame in which its depth is sharp. Beside a depth edge no frame shows
// the far surface clean (where it is sharp, the near edge's blur lies over it), so this is
// as close to the truth there as picking frames gets.
inline cv::Mat depthPick(const Sweep& sweep)
{
    cv::Mat pick = sweep.truth.clone();
    const int last = int(sweep.frames.size()) - 1;
    for (int y = 0; y < pick.rows; ++y)
        for (int x = 0; x < pick.cols; ++x) {
            const int k = std::clamp(int(std::lround(sweep.depth.at<float>(y, x))), 0, last);
            pick.at<cv::Vec3b>(y, x) = sweep.frames[size_t(k)].at<cv::Vec3b>(y, x);
        }
    return pick;
}

// Mean absolute grey error by distance (0..maxDistance columns) from the nearest depth
// edge, margins of 24 pixels left out. The halo width is the number of distances, counted
// from the edge outwards, whose error stays above 1.5 times (and 1 level over) the error
// far from the edges.
inline int haloWidth(const cv::Mat& image, const Sweep& sweep, std::vector<double>* profile = nullptr)
{
    constexpr int maxDistance = 40, margin = 24;
    cv::Mat a, b;
    cv::cvtColor(image, a, cv::COLOR_RGB2GRAY);
    cv::cvtColor(sweep.truth, b, cv::COLOR_RGB2GRAY);
    std::vector<double> sum(maxDistance + 1, 0), count(maxDistance + 1, 0);
    for (int c = margin; c < a.cols - margin; ++c) {
        int d = maxDistance;
        for (int e : sweep.edgeColumns)
            d = std::min(d, c < e ? e - 1 - c : c - e); // the columns either side are both 0
        for (int r = margin; r < a.rows - margin; ++r) {
            sum[size_t(d)] += std::abs(int(a.at<uchar>(r, c)) - int(b.at<uchar>(r, c)));
            count[size_t(d)] += 1;
        }
    }
    std::vector<double> e(maxDistance + 1, 0);
    for (int d = 0; d <= maxDistance; ++d)
        e[size_t(d)] = count[size_t(d)] > 0 ? sum[size_t(d)] / count[size_t(d)] : 0;
    if (profile)
        *profile = e;
    std::vector<double> far(e.begin() + 16, e.end());
    std::nth_element(far.begin(), far.begin() + long(far.size() / 2), far.end());
    const double base = far[far.size() / 2];
    int width = 0;
    while (width < 16 && e[size_t(width)] > std::max(1.5 * base, base + 1.0))
        ++width;
    return width;
}

} // namespace EdfTest
