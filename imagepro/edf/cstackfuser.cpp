// Focus-measure fusion. The focus measure of a channel sums the absolute Laplacians of its
// Gaussian pyramid, coarse to fine; the frame and the accumulated image are compared by it
// and blended with the weight 1 / (1 + e^(k * (Sy - Sx))), k growing with the local detail
// against the frame's typical detail, smoothed over 3 x 3 pixels.
#include "cstackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

// The running sum is resized to each finer level before that level's absolute Laplacian is added,
// so the result ends at the channel's size. The kernel yields at most 4 * 255 = 1020 per level, so
// the eight levels reach at most 8160 and fit 16 bits.
cv::Mat CStackFuser::focusMeasure(const cv::Mat &channel)
{
    CV_Assert(channel.type() == CV_8UC1 && !channel.empty());
    std::vector<cv::Mat> gauss;
    cv::buildPyramid(channel, gauss, 7);
    cv::Mat m = cv::Mat::zeros(gauss[7].size(), CV_16SC1);
    cv::Mat lap, absLap, resized;
    for (int n = 7; n >= 0; --n) {
        cv::Laplacian(gauss[size_t(n)], lap, CV_16S, 1, 1, 0);
        cv::resize(m, resized, gauss[size_t(n)].size(), 0, 0, cv::INTER_LINEAR);
        absLap = cv::abs(lap);
        cv::add(resized, absLap, m, cv::noArray(), CV_16S);
    }
    return m;
}

int CStackFuser::focusScale(const cv::Mat &focus)
{
    CV_Assert(focus.type() == CV_16SC1 && !focus.empty());
    // Blocks are at least one pixel, so a map narrower than 8 still gives valid rectangles, some
    // of them repeated.
    const int bw = std::max(1, focus.cols / 8), bh = std::max(1, focus.rows / 8);
    double mn = DBL_MAX, mx = -DBL_MAX;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const int x = std::min(i * focus.cols / 8, focus.cols - bw);
            const int y = std::min(j * focus.rows / 8, focus.rows - bh);
            const double mean = std::trunc(cv::mean(focus(cv::Rect(x, y, bw, bh)))[0]);
            mn = std::min(mn, mean);
            mx = std::max(mx, mean);
        }
    if (mn < DBL_MIN)
        mn = 1;
    // A minimum of 0 has become 1 by now, so the division is defined. Means from 3 to 50 have a
    // ratio above 10 and give 50 / 10 = 5; means from 20 to 150 give the minimum, 20.
    const int value = mx / mn > 10 ? int(mx / 10) : int(mn);
    const auto scale = uint16_t(value);
    return scale == 0 ? 1 : scale;
}

void CStackFuser::fuseStack(const cv::Mat &frame, const cv::Mat &accumulated, cv::Mat &output)
{
    CV_Assert(frame.type() == CV_8UC3 && accumulated.type() == CV_8UC3 && frame.size() == accumulated.size());
    cv::Mat x[3], y[3];
    cv::split(frame, x);
    cv::split(accumulated, y);
    cv::Mat sx = cv::Mat::zeros(frame.size(), CV_16SC1), sy = cv::Mat::zeros(frame.size(), CV_16SC1);
    for (int c = 0; c < 3; ++c) {
        cv::add(sx, focusMeasure(x[c]), sx, cv::noArray(), CV_16S);
        cv::add(sy, focusMeasure(y[c]), sy, cv::noArray(), CV_16S);
    }
    cv::Mat s;
    // Each sum stays within 3 * 8160 = 24480, but both together can pass 32767, where cv::add
    // saturates instead of wrapping.
    cv::add(sx, sy, s, cv::noArray(), CV_16S);
    const int g = focusScale(sx);

    cv::Mat u(frame.size(), CV_32FC1);
    for (int r = 0; r < u.rows; ++r) {
        const short *ps = s.ptr<short>(r), *px = sx.ptr<short>(r), *py = sy.ptr<short>(r);
        float *pu = u.ptr<float>(r);
        for (int c = 0; c < u.cols; ++c) {
            // The division is on integers, so h is whole: 0, 1, 2 and 3 or more give k = 0.1, 1, 8
            // and 81.
            const float h = float((2 * int(ps[c])) / g);
            const float k = h <= 0.5f ? 0.1f : (h < 3.0f ? h * h * h : 81.0f);
            const short d = cv::saturate_cast<short>(int(py[c]) - int(px[c]));
            // A sharper frame makes d negative and moves its weight towards 1; equal focus gives
            // 0.5.
            pu[c] = 1.0f / (1.0f + std::exp(k * float(d)));
        }
    }
    cv::GaussianBlur(u, u, cv::Size(3, 3), 1.0, 1.0);

    output.create(frame.size(), CV_8UC3);
    for (int r = 0; r < output.rows; ++r) {
        const uchar *pxr = frame.ptr<uchar>(r), *pyr = accumulated.ptr<uchar>(r);
        const float *pu = u.ptr<float>(r);
        uchar *po = output.ptr<uchar>(r);
        for (int c = 0; c < output.cols; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                const int i = 3 * c + ch;
                // The shares are rounded separately: 255 and 255 at weight 0.5 give 128 + 128 =
                // 256, hence the clamp.
                const int p = int(std::lround(pxr[i] * pu[c]));
                const int q = int(std::lround(pyr[i] * (1.0f - pu[c])));
                po[i] = uchar(std::min(255, p + q));
            }
    }
}

void CStackFuser::reset(const cv::Mat &frame)
{
    m_accumulated = frame.clone();
}

void CStackFuser::fuse(const cv::Mat &frame, cv::Mat &output)
{
    if (m_accumulated.empty() || m_accumulated.size() != frame.size()) {
        reset(frame);
        frame.copyTo(output);
        return;
    }
    cv::Mat blended;
    fuseStack(frame, m_accumulated, blended);
    output = blended;
    // The output shares the pixels of blended, so the accumulated image needs a copy that writes
    // to the output cannot reach.
    m_accumulated = blended.clone();
}
