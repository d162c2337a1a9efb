// Laplacian-pyramid fusion per colour channel.
// Method 0 builds the frame's levels 1 and 2 straight from the 8-bit frame, measures its
// focus (the magnitudes of its two finest detail levels, all channels, summed over a window
// on the grid of level 1), chooses where it beats the fused image's focus, keeps a choice
// only where most of its neighbourhood shares it, and blends every level by the smoothed
// choice. Level 0 is never stored for the frame: one pass per row forms its detail from the
// frame and the expanded level 1, blends it into the fused level 0, adds the expanded
// collapse of the coarser levels and writes the 8-bit result clamped to the inputs' range.
// Method 1 builds, merges and collapses each channel on a thread of its own.
// Loops over a level run in bands on OpenCV's threads.
#include "cpyrfuser.h"

#include "pyramidsteps.h"

#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>
#include <exception>
#include <thread>

using PyramidSteps::expandRow;
using PyramidSteps::ExpandScratch;
using PyramidSteps::forRows;

namespace {

constexpr float kScale = 1.0f / 255.0f;
// Method 0: the focus measure sums over 3 x 3 pixels of level 1 (6 x 6 of the frame: a
// larger window lets a sharp edge win the surface beside it, which then shows blurred); a
// choice stands where most of the 5 x 5 pixels around it share it; the choice is smoothed
// by a Gaussian of 1 pixel of level 1 before it weighs the levels.
constexpr int kFocusWindow = 3;
constexpr int kConsistency = 5;
constexpr double kChoiceSigma = 1.0;
// Focus below this (the detail magnitudes of the three channels in units of 255, summed)
// is rounding, not detail.
constexpr double kFocusFloor = 1e-4;

// fused := l * w + fused * (1 - w), w = |a| / (|a| + |b| + FLT_MIN).
void mergeWeightedRows(const cv::Mat& gauss, const cv::Mat* up, const cv::Mat& a, const cv::Mat& b,
                       cv::Mat& fused, bool parallel)
{
    const int cols = fused.cols;
    forRows(fused.rows, parallel, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* g = gauss.ptr<float>(y);
            const float* u = up ? up->ptr<float>(y) : nullptr;
            const float* pa = a.ptr<float>(y);
            const float* pb = b.ptr<float>(y);
            float* f = fused.ptr<float>(y);
            for (int x = 0; x < cols; ++x) {
                const float l = u ? g[x] - u[x] : g[x];
                const float aa = std::fabs(pa[x]);
                const float w = aa / (aa + std::fabs(pb[x]) + FLT_MIN);
                f[x] = l * w + f[x] * (1.0f - w);
            }
        }
    });
}

// fused += weight * (level - fused)
void blendRows(const cv::Mat& level, const cv::Mat& weight, cv::Mat& fused, bool parallel)
{
    const int cols = fused.cols;
    forRows(fused.rows, parallel, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* __restrict l = level.ptr<float>(y);
            const float* __restrict w = weight.ptr<float>(y);
            float* __restrict f = fused.ptr<float>(y);
            for (int x = 0; x < cols; ++x)
                f[x] += w[x] * (l[x] - f[x]);
        }
    });
}

// The scratch of a band of full-size rows.
struct Band {
    PyramidSteps::ExpandScratch scratch;
    cv::Mat planes[3], collapsed[3], weight, interleaved, near, line;
    float* row(int cols)
    {
        line.create(1, cols, CV_32FC1);
        return line.ptr<float>();
    }
};

// Runs body(first, end, band) over bands of a few rows (on OpenCV's threads when
// parallel), so that what a band reads and writes stays in the cache.
template <typename Body> void forBands(int rows, bool parallel, const Body& body)
{
    constexpr int kBandRows = 8;
    forRows(rows, parallel, [&](int first, int end) {
        Band band;
        for (int y0 = first; y0 < end; y0 += kBandRows)
            body(y0, std::min(end, y0 + kBandRows), band);
    });
}

void toFloat(const cv::Mat& channel, cv::Mat& out)
{
    channel.convertTo(out, CV_32F, double(kScale));
}

// Collapses the pyramid into the 8-bit channel; scratch keeps the expanded levels.
void collapse(const std::vector<cv::Mat>& pyramid, cv::Mat& channel, std::vector<cv::Mat>& scratch,
              bool parallel)
{
    const int n = int(pyramid.size());
    scratch.resize(size_t(n));
    const cv::Mat* r = &pyramid[size_t(n - 1)];
    channel.create(pyramid[0].size(), CV_8UC1);
    for (int i = n - 2; i >= 0; --i) {
        const cv::Mat& level = pyramid[size_t(i)];
        cv::Mat& sum = scratch[size_t(i)];
        PyramidSteps::expand(*r, sum, level.size(), parallel);
        const int cols = level.cols;
        if (i > 0) {
            forRows(level.rows, parallel, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    const float* l = level.ptr<float>(y);
                    float* s = sum.ptr<float>(y);
                    for (int x = 0; x < cols; ++x)
                        s[x] = l[x] + s[x];
                }
            });
        } else {
            forRows(level.rows, parallel, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    const float* l = level.ptr<float>(y);
                    const float* s = sum.ptr<float>(y);
                    uchar* o = channel.ptr<uchar>(y);
                    for (int x = 0; x < cols; ++x)
                        o[x] = cv::saturate_cast<uchar>((l[x] + s[x]) * 255.0f);
                }
            });
        }
        r = &sum;
    }
    if (n == 1) {
        for (int y = 0; y < channel.rows; ++y)
            for (int x = 0; x < channel.cols; ++x)
                channel.at<uchar>(y, x) = cv::saturate_cast<uchar>(pyramid[0].at<float>(y, x) * 255.0f);
    }
}

} // namespace

CPyrFuser::CPyrFuser(int method) : m_work(3), m_method(method) {}

void CPyrFuser::buildLaplacianPyramid(const cv::Mat& channel, std::vector<cv::Mat>& pyramid, int levels)
{
    pyramid.clear();
    cv::Mat g;
    toFloat(channel, g);
    for (int i = 0; i < levels - 1; ++i) {
        cv::Mat d, u;
        cv::pyrDown(g, d);
        PyramidSteps::expand(d, u, g.size(), true);
        pyramid.push_back(g - u);
        g = d;
    }
    pyramid.push_back(g);
}

void CPyrFuser::collapsePyramid(const std::vector<cv::Mat>& pyramid, cv::Mat& channel)
{
    if (pyramid.empty()) {
        channel.release();
        return;
    }
    std::vector<cv::Mat> scratch;
    collapse(pyramid, channel, scratch, true);
}

void CPyrFuser::reset(const cv::Mat& frame)
{
    CV_Assert(frame.type() == CV_8UC3 && !frame.empty());
    if (m_method == 1) {
        cv::split(frame, m_inputs);
        for (int c = 0; c < 3; ++c)
            buildLaplacianPyramid(m_inputs[c], m_fused[c], kLevels);
        return;
    }
    prepareFrame(frame);
    const int cols = frame.cols;
    for (int c = 0; c < 3; ++c) {
        std::vector<cv::Mat>& fused = m_fused[c];
        fused.resize(kChoiceLevels);
        fused[0].create(frame.size(), CV_32FC1);
        m_l1[c].copyTo(fused[1]);
        m_g2[c].copyTo(fused[2]);
        forRows(frame.rows, m_parallel, [&](int y0, int y1) {
            ExpandScratch scratch;
            for (int y = y0; y < y1; ++y) {
                const uchar* in = frame.ptr<uchar>(y);
                float* f = fused[0].ptr<float>(y);
                expandRow(m_g1[c], y, cols, scratch, f);
                for (int x = 0; x < cols; ++x)
                    f[x] = float(in[3 * x + c]) * kScale - f[x];
            }
        });
    }
    m_energy.copyTo(m_focus);
    startRange(frame);
}

void CPyrFuser::fuse(const cv::Mat& frame, cv::Mat& output)
{
    if (m_method != 0 && m_method != 1)
        return;
    CV_Assert(frame.type() == CV_8UC3 && !frame.empty());
    if (m_fused[0].empty() || m_fused[0][0].size() != frame.size()) {
        // Nothing to merge into (or a frame of another size): the frame starts over.
        reset(frame);
        frame.copyTo(output);
        return;
    }
    if (m_method == 1)
        fuseWeighted(frame, output);
    else
        fuseChosen(frame, output);
}

void CPyrFuser::prepareFrame(const cv::Mat& frame)
{
    // Level 1 rounded to 8 bits: the detail of level 0 is formed against the same rounded
    // level, so nothing is lost, and OpenCV reduces a three-channel byte image fastest.
    cv::pyrDown(frame, m_reduced);
    cv::split(m_reduced, m_g1);
    for (int c = 0; c < 3; ++c)
        m_g1[c].convertTo(m_g1[c], CV_32F, double(kScale));
    const cv::Size half = m_g1[0].size();
    m_detail1.create(half, CV_32FC1);
    m_detail1.setTo(0);
    for (int c = 0; c < 3; ++c) {
        cv::pyrDown(m_g1[c], m_g2[c]);
        PyramidSteps::expand(m_g2[c], m_l1[c], half, m_parallel);
        const cv::Mat& g = m_g1[c];
        cv::Mat& l = m_l1[c];
        forRows(half.height, m_parallel, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* __restrict pg = g.ptr<float>(y);
                float* __restrict pl = l.ptr<float>(y);
                float* __restrict e = m_detail1.ptr<float>(y);
                for (int x = 0; x < half.width; ++x) {
                    pl[x] = pg[x] - pl[x];
                    e[x] += std::fabs(pl[x]);
                }
            }
        });
    }
    // The finest detail, formed row by row and only kept as its magnitude.
    const int cols = frame.cols;
    m_detail0.create(frame.size(), CV_32FC1);
    forBands(frame.rows, m_parallel, [&](int y0, int y1, Band& band) {
        cv::split(frame.rowRange(y0, y1), band.planes);
        float* __restrict u = band.row(cols);
        for (int y = y0; y < y1; ++y) {
            float* __restrict e = m_detail0.ptr<float>(y);
            for (int c = 0; c < 3; ++c) {
                const uchar* __restrict p = band.planes[c].ptr<uchar>(y - y0);
                expandRow(m_g1[c], y, cols, band.scratch, u);
                if (c == 0) {
                    for (int x = 0; x < cols; ++x)
                        e[x] = std::fabs(float(p[x]) * kScale - u[x]);
                } else {
                    for (int x = 0; x < cols; ++x)
                        e[x] += std::fabs(float(p[x]) * kScale - u[x]);
                }
            }
        }
    });
    cv::Mat fine;
    cv::pyrDown(m_detail0, fine, half);
    m_detail1 += fine;
    cv::boxFilter(m_detail1, m_energy, CV_32F, cv::Size(kFocusWindow, kFocusWindow), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT_101);
}

void CPyrFuser::chooseFrame(const cv::Mat& energy, const cv::Mat& focus, cv::Mat& weight)
{
    CV_Assert(energy.type() == CV_32FC1 && focus.type() == CV_32FC1 && energy.size() == focus.size());
    // The frame is chosen where its focus beats the fused image's by more than rounding
    // (equal focus keeps the fused image); a pixel whose choice most of its neighbourhood
    // does not share follows the neighbourhood, so a speck of noise does not pull in a
    // blurred frame.
    cv::Mat raised, choice, share;
    cv::add(focus, cv::Scalar(kFocusFloor), raised);
    cv::compare(energy, raised, choice, cv::CMP_GT);
    cv::boxFilter(choice, share, CV_32F, cv::Size(kConsistency, kConsistency), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT_101);
    cv::threshold(share, share, 127.5, 1.0, cv::THRESH_BINARY);
    cv::GaussianBlur(share, weight, cv::Size(0, 0), kChoiceSigma, kChoiceSigma, cv::BORDER_REFLECT_101);
}

void CPyrFuser::choose()
{
    if (m_focus.size() != m_energy.size())
        m_focus = cv::Mat::zeros(m_energy.size(), CV_32FC1);
    chooseFrame(m_energy, m_focus, m_w1);
    // The fused image's focus follows what it takes of the frame.
    forRows(m_focus.rows, m_parallel, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* __restrict e = m_energy.ptr<float>(y);
            const float* __restrict w = m_w1.ptr<float>(y);
            float* __restrict f = m_focus.ptr<float>(y);
            for (int x = 0; x < m_focus.cols; ++x)
                f[x] += w[x] * (e[x] - f[x]);
        }
    });
    cv::pyrDown(m_w1, m_w2, m_g2[0].size());
}

void CPyrFuser::startRange(const cv::Mat& frame)
{
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::erode(frame, m_low, kernel);
    cv::dilate(frame, m_high, kernel);
}

void CPyrFuser::fuseChosen(const cv::Mat& frame, cv::Mat& output)
{
    prepareFrame(frame);
    choose();
    for (int c = 0; c < 3; ++c) {
        std::vector<cv::Mat>& fused = m_fused[c];
        blendRows(m_g2[c], m_w2, fused[2], m_parallel);
        blendRows(m_l1[c], m_w1, fused[1], m_parallel);
        PyramidSteps::expand(fused[2], m_r1[c], fused[1].size(), m_parallel);
        m_r1[c] += fused[1];
    }
    output.create(frame.size(), CV_8UC3);
    const int cols = frame.cols;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    forBands(frame.rows, m_parallel, [&](int y0, int y1, Band& band) {
        const cv::Mat in = frame.rowRange(y0, y1);
        cv::split(in, band.planes);
        band.weight.create(y1 - y0, cols, CV_32FC1);
        for (int y = y0; y < y1; ++y)
            expandRow(m_w1, y, cols, band.scratch, band.weight.ptr<float>(y - y0));
        float* __restrict u = band.row(cols);
        for (int c = 0; c < 3; ++c) {
            band.collapsed[c].create(y1 - y0, cols, CV_32FC1);
            for (int y = y0; y < y1; ++y) {
                const uchar* __restrict p = band.planes[c].ptr<uchar>(y - y0);
                const float* __restrict w = band.weight.ptr<float>(y - y0);
                float* __restrict f = m_fused[c][0].ptr<float>(y);
                float* __restrict r = band.collapsed[c].ptr<float>(y - y0);
                expandRow(m_g1[c], y, cols, band.scratch, u);
                expandRow(m_r1[c], y, cols, band.scratch, r);
                for (int x = 0; x < cols; ++x) {
                    f[x] += w[x] * (float(p[x]) * kScale - u[x] - f[x]);
                    r[x] += f[x];
                }
            }
        }
        // The inputs' range within +-1 px widened by the frame (the 3 x 3 minimum and maximum
        // of a band read the rows beside it), and the result rounded to 8 bits inside it.
        cv::Mat lo = m_low.rowRange(y0, y1), hi = m_high.rowRange(y0, y1), out = output.rowRange(y0, y1);
        cv::erode(in, band.near, kernel);
        cv::min(lo, band.near, lo);
        cv::dilate(in, band.near, kernel);
        cv::max(hi, band.near, hi);
        cv::merge(band.collapsed, 3, band.interleaved);
        band.interleaved.convertTo(out, CV_8U, 255.0);
        cv::max(out, lo, out);
        cv::min(out, hi, out);
    });
}

void CPyrFuser::fuseWeighted(const cv::Mat& frame, cv::Mat& output)
{
    cv::split(frame, m_inputs);
    for (auto& o : m_outputs)
        o.create(frame.size(), CV_8UC1);
    weightPyramids();
    runChannels([this](int c) { fuseChannel(c); });
    cv::merge(m_outputs, 3, output);
}

void CPyrFuser::runChannels(const std::function<void(int)>& work)
{
    if (!m_parallel) {
        for (int c = 0; c < 3; ++c)
            work(c);
        return;
    }
    std::exception_ptr failure[3];
    std::vector<std::thread> threads;
    threads.reserve(3);
    try {
        for (int c = 0; c < 3; ++c)
            threads.emplace_back([&work, c, &failure] {
                try {
                    work(c);
                } catch (...) {
                    failure[c] = std::current_exception();
                }
            });
    } catch (...) {
        // A thread that could not be started: the ones running are joined before the error
        // leaves, and nothing is left half merged on the caller's side to rely on.
        for (auto& t : threads)
            t.join();
        throw;
    }
    for (auto& t : threads)
        t.join();
    for (auto& f : failure)
        if (f)
            std::rethrow_exception(f);
}

void CPyrFuser::weightPyramids()
{
    // A: pyramid of the mean of the channels, each divided by 3 (rounded) before adding.
    cv::Mat mean(m_inputs[0].size(), CV_8UC1);
    for (int y = 0; y < mean.rows; ++y) {
        const uchar *c0 = m_inputs[0].ptr<uchar>(y), *c1 = m_inputs[1].ptr<uchar>(y),
                    *c2 = m_inputs[2].ptr<uchar>(y);
        uchar* m = mean.ptr<uchar>(y);
        for (int x = 0; x < mean.cols; ++x)
            m[x] = cv::saturate_cast<uchar>(cv::saturate_cast<uchar>(c0[x] / 3.0f) +
                                            cv::saturate_cast<uchar>(c1[x] / 3.0f) +
                                            cv::saturate_cast<uchar>(c2[x] / 3.0f));
    }
    buildLaplacianPyramid(mean, m_weightA, kLevels);
    // B: mean magnitude of the fused channels' coefficients.
    m_weightB.resize(kLevels);
    for (int k = 0; k < kLevels; ++k) {
        const cv::Mat &f0 = m_fused[0][size_t(k)], &f1 = m_fused[1][size_t(k)], &f2 = m_fused[2][size_t(k)];
        cv::Mat& b = m_weightB[size_t(k)];
        b.create(f0.size(), CV_32FC1);
        forRows(b.rows, m_parallel, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float *p0 = f0.ptr<float>(y), *p1 = f1.ptr<float>(y), *p2 = f2.ptr<float>(y);
                float* pb = b.ptr<float>(y);
                for (int x = 0; x < b.cols; ++x)
                    pb[x] = std::fabs(p0[x]) / 3.0f + std::fabs(p1[x]) / 3.0f + std::fabs(p2[x]) / 3.0f;
            }
        });
    }
}

void CPyrFuser::fuseChannel(int c)
{
    ChannelWork& w = m_work[size_t(c)];
    std::vector<cv::Mat>& fused = m_fused[c];
    w.gauss.resize(kLevels);
    w.up.resize(kLevels - 1);
    toFloat(m_inputs[c], w.gauss[0]);
    for (int i = 0; i < kLevels - 1; ++i) {
        cv::pyrDown(w.gauss[size_t(i)], w.gauss[size_t(i + 1)]);
        PyramidSteps::expand(w.gauss[size_t(i + 1)], w.up[size_t(i)], w.gauss[size_t(i)].size(), m_parallel);
        mergeWeightedRows(w.gauss[size_t(i)], &w.up[size_t(i)], m_weightA[size_t(i)], m_weightB[size_t(i)],
                          fused[size_t(i)], m_parallel);
    }
    const int top = kLevels - 1;
    mergeWeightedRows(w.gauss[size_t(top)], nullptr, m_weightA[size_t(top)], m_weightB[size_t(top)],
                      fused[size_t(top)], m_parallel);
    collapse(fused, m_outputs[c], w.collapse, m_parallel);
}
