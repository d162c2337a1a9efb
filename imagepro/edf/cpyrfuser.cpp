// Laplacian-pyramid fusion per colour channel. Each detail level of the frame is formed
// (Gaussian level minus the expanded next level) and merged into the fused level at once,
// so a frame costs one pass of pyramid steps, one merge and one collapse per channel. The
// three channels run on threads of their own; loops over a level run in bands on OpenCV's
// threads.
// Method 0 keeps the coefficient of larger magnitude, judged over a 5 x 5 window: a single
// coefficient lifted by noise or by a blurred edge's ringing does not outweigh a
// neighbourhood of real detail, so frame noise does not pile up in the result and less of a
// blurred edge's light is taken over the sharp surface beside it.
#include "cpyrfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <thread>

namespace {

constexpr float kScale = 1.0f / 255.0f;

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

// Index of a neighbour across the border, mirrored without repeating the edge (OpenCV's
// default border).
inline int mirrored(int i, int n)
{
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * n - 2 - i;
    return i;
}

constexpr int kRadius = CPyrFuser::kMaxAbsWindow / 2;

// Sums of |v| over the window's columns around each pixel, for rows y0..y1 of the level and
// of the fused level. With up given, the level's row is first formed in place as gauss - up
// (up then holds the frame's detail coefficients).
void rowSums(const cv::Mat& gauss, cv::Mat* up, const cv::Mat& fused, cv::Mat& sumLevel, cv::Mat& sumFused,
             int y0, int y1)
{
    const int cols = gauss.cols;
    for (int y = y0; y < y1; ++y) {
        const float* l = gauss.ptr<float>(y);
        if (up) {
            float* u = up->ptr<float>(y);
            for (int x = 0; x < cols; ++x)
                u[x] = l[x] - u[x];
            l = u;
        }
        const float* f = fused.ptr<float>(y);
        float *sl = sumLevel.ptr<float>(y), *sf = sumFused.ptr<float>(y);
        auto atBorder = [&](int x) {
            float a = 0, b = 0;
            for (int d = -kRadius; d <= kRadius; ++d) {
                const int i = mirrored(x + d, cols);
                a += std::fabs(l[i]);
                b += std::fabs(f[i]);
            }
            sl[x] = a;
            sf[x] = b;
        };
        if (cols < 2 * kRadius + 1) {
            for (int x = 0; x < cols; ++x)
                atBorder(x);
            continue;
        }
        for (int k = 0; k < kRadius; ++k) {
            atBorder(k);
            atBorder(cols - 1 - k);
        }
        const float* __restrict lr = l, * __restrict fr = f;
        float* __restrict slr = sl, * __restrict sfr = sf;
        for (int x = kRadius; x < cols - kRadius; ++x) {
            slr[x] = std::fabs(lr[x - 2]) + std::fabs(lr[x - 1]) + std::fabs(lr[x]) + std::fabs(lr[x + 1]) +
                     std::fabs(lr[x + 2]);
            sfr[x] = std::fabs(fr[x - 2]) + std::fabs(fr[x - 1]) + std::fabs(fr[x]) + std::fabs(fr[x + 1]) +
                     std::fabs(fr[x + 2]);
        }
    }
}

// One row of the window rule: fused takes level where the level's five row sums exceed the
// fused level's. An unconditional select, so the loop vectorises.
void selectRow(const float* const* sl, const float* const* sf, const float* __restrict level,
               float* __restrict fused, int n)
{
    const float* __restrict l0 = sl[0], * __restrict l1 = sl[1], * __restrict l2 = sl[2], * __restrict l3 = sl[3], * __restrict l4 = sl[4];
    const float* __restrict f0 = sf[0], * __restrict f1 = sf[1], * __restrict f2 = sf[2], * __restrict f3 = sf[3], * __restrict f4 = sf[4];
    for (int x = 0; x < n; ++x) {
        const float a = l0[x] + l1[x] + l2[x] + l3[x] + l4[x];
        const float b = f0[x] + f1[x] + f2[x] + f3[x] + f4[x];
        const float lv = level[x], fv = fused[x];
        fused[x] = a - b > 0.0f ? lv : fv;
    }
}

// The maximum-absolute rule on one level, coefficient by coefficient: fused takes the
// level's coefficient where its magnitude is strictly larger. The level is gauss, or gauss -
// up when up is given.
void mergeMaxAbsSingle(const cv::Mat& gauss, const cv::Mat* up, cv::Mat& fused, bool parallel)
{
    const int cols = fused.cols;
    forRows(fused.rows, parallel, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* __restrict g = gauss.ptr<float>(y);
            const float* __restrict u = up ? up->ptr<float>(y) : nullptr;
            float* __restrict f = fused.ptr<float>(y);
            for (int x = 0; x < cols; ++x) {
                const float l = u ? g[x] - u[x] : g[x];
                f[x] = std::fabs(l) - std::fabs(f[x]) > 0.0f ? l : f[x];
            }
        }
    });
}

// The same judged over the 5 x 5 window: fused takes the level's coefficient where the
// level's magnitudes summed around it are strictly larger than the fused level's. With up
// given, the level gauss - up is formed into up.
void mergeMaxAbsWindow(const cv::Mat& gauss, cv::Mat* up, cv::Mat& fused, CPyrFuser::MergeScratch& scratch,
                       bool parallel)
{
    const int rows = fused.rows, cols = fused.cols;
    // The sums of every level live in the buffers of the largest, allocated once.
    if (scratch.sumLevel.rows < rows || scratch.sumLevel.cols < cols) {
        scratch.sumLevel.create(fused.size(), CV_32FC1);
        scratch.sumFused.create(fused.size(), CV_32FC1);
    }
    cv::Mat sumLevel = scratch.sumLevel(cv::Rect(0, 0, cols, rows));
    cv::Mat sumFused = scratch.sumFused(cv::Rect(0, 0, cols, rows));
    forRows(rows, parallel, [&](int y0, int y1) { rowSums(gauss, up, fused, sumLevel, sumFused, y0, y1); });
    const cv::Mat& level = up ? *up : gauss;
    // The sums were taken from the fused level before any change, so each row may be
    // replaced while the next rows are decided.
    forRows(rows, parallel, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float *sl[2 * kRadius + 1], *sf[2 * kRadius + 1];
            for (int d = -kRadius; d <= kRadius; ++d) {
                sl[d + kRadius] = sumLevel.ptr<float>(mirrored(y + d, rows));
                sf[d + kRadius] = sumFused.ptr<float>(mirrored(y + d, rows));
            }
            selectRow(sl, sf, level.ptr<float>(y), fused.ptr<float>(y), cols);
        }
    });
}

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
        cv::pyrUp(*r, sum, level.size());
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
    if (n == 1)
        pyramid[0].convertTo(channel, CV_8U, 255.0);
}

} // namespace

CPyrFuser::CPyrFuser(int method) : m_work(3), m_method(method) {}

void CPyrFuser::buildLaplacianPyramid(const cv::Mat& channel, std::vector<cv::Mat>& pyramid)
{
    pyramid.clear();
    cv::Mat g;
    toFloat(channel, g);
    for (int i = 0; i < kLevels - 1; ++i) {
        cv::Mat d, u;
        cv::pyrDown(g, d);
        cv::pyrUp(d, u, g.size());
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

void CPyrFuser::mergeMaxAbs(const cv::Mat& level, cv::Mat& fused, int window)
{
    CV_Assert(level.type() == CV_32FC1 && fused.type() == CV_32FC1 && level.size() == fused.size());
    CV_Assert(window == 1 || window == kMaxAbsWindow);
    if (window == 1) {
        mergeMaxAbsSingle(level, nullptr, fused, true);
    } else {
        MergeScratch scratch;
        mergeMaxAbsWindow(level, nullptr, fused, scratch, true);
    }
}

void CPyrFuser::reset(const cv::Mat& frame)
{
    CV_Assert(frame.type() == CV_8UC3 && !frame.empty());
    cv::split(frame, m_inputs);
    for (int c = 0; c < 3; ++c)
        buildLaplacianPyramid(m_inputs[c], m_fused[c]);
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
    cv::split(frame, m_inputs);
    for (auto& o : m_outputs)
        o.create(frame.size(), CV_8UC1);
    if (m_method == 1)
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
    buildLaplacianPyramid(mean, m_weightA);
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
    for (int i = 0; i <= kLevels - 1; ++i) {
        cv::Mat& f = fused[size_t(i)];
        const bool residual = i == kLevels - 1;
        const cv::Mat& g = w.gauss[size_t(i)];
        cv::Mat* up = nullptr;
        if (!residual) {
            cv::pyrDown(g, w.gauss[size_t(i + 1)]);
            up = &w.up[size_t(i)];
            cv::pyrUp(w.gauss[size_t(i + 1)], *up, g.size());
        }
        // The residual is merged by the same rule as the detail levels.
        if (m_method == 1)
            mergeWeightedRows(g, up, m_weightA[size_t(i)], m_weightB[size_t(i)], f, m_parallel);
        else
            mergeMaxAbsWindow(g, up, f, w.merge, m_parallel);
    }
    collapse(fused, m_outputs[c], w.collapse, m_parallel);
}
