// Brightness equalisation (both images mapped to their common mean on a sparse grid),
// shift-and-zoom estimation (pattern search on grey pyramids, coarse to fine, scored by a
// sum of squared grey differences on a sparse grid) and the nearest-neighbour warp that
// moves the frame onto the fused image's geometry.
#include "cedfengine.h"

#include "cpyrfuser.h"
#include "cstackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

CEdfEngine::CEdfEngine(int method)
{
    switch (unsigned(method)) {
    case 0:
    case 1:
        m_fuser = std::make_unique<CPyrFuser>(method);
        break;
    case 2:
        m_fuser = std::make_unique<CStackFuser>();
        break;
    default:
        break;
    }
}

CEdfEngine::CEdfEngine(std::unique_ptr<CEdfFuser> fuser) : m_fuser(std::move(fuser)) {}

CEdfEngine::~CEdfEngine() = default;

void CEdfEngine::reset(const cv::Mat &frame)
{
    if (m_fuser)
        m_fuser->reset(frame);
}

void CEdfEngine::alignAndFuse(cv::Mat &frame, cv::Mat &output)
{
    if (!m_previous.empty() && m_previous.size() != frame.size())
        m_previous.release(); // another frame size: nothing to align to
    if (!m_previous.empty()) {
        equalizeBrightness(frame, m_previous);
        if (!frame.empty() && !m_previous.empty()) {
            int x = 0, y = 0;
            float z = 1.0f;
            estimateShiftZoom(frame, m_previous, x, y, z);
            warpShiftZoom(frame, -x, -y, 1.0f / z);
        }
    }
    if (m_fuser) {
        m_fuser->fuse(frame, output);
        output.copyTo(m_previous);
    }
}

void CEdfEngine::equalizeBrightness(cv::Mat &a, cv::Mat &b)
{
    if (a.empty() || b.empty())
        return;
    CV_Assert(a.type() == CV_8UC3 && b.type() == CV_8UC3);
    auto sampleSum = [](const cv::Mat &m) {
        // Frames under 100 pixels on a side are sampled at every pixel.
        const int sy = std::max(1, m.rows / 100), sx = std::max(1, m.cols / 100);
        int32_t sum = 1;
        for (int r = 0; r < m.rows - sy; r += sy) {
            const uchar *p = m.ptr<uchar>(r);
            for (int c = 0; c < m.cols - sx; c += sx)
                sum += p[3 * c] + p[3 * c + 1] + p[3 * c + 2];
        }
        return sum;
    };
    const int32_t sa = sampleSum(a), sb = sampleSum(b);
    const int64_t m = (int64_t(sa) + sb) / 2;
    cv::Mat lutA(1, 256, CV_8U), lutB(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        lutA.at<uchar>(i) = uchar(std::clamp<int64_t>(i * m / sa, 0, 255));
        lutB.at<uchar>(i) = uchar(std::clamp<int64_t>(i * m / sb, 0, 255));
    }
    cv::LUT(a, lutA, a);
    cv::LUT(b, lutB, b);
}

int64_t CEdfEngine::alignmentCost(const cv::Mat &previous, const cv::Mat &frame, int x, int y, float z)
{
    const int w = previous.cols, h = previous.rows;
    const int sx = w < 300 ? 2 : w / 100;
    const int sy = h < 300 ? 2 : h / 100;
    const float hw = float(w / 2), hh = float(h / 2);
    int64_t sum = 0;
    for (int r = 0; r < h - sy; r += sy) {
        const int ya = int((float(r - y) - hh) * z + hh);
        if (ya < 0 || ya >= h)
            continue;
        const uchar *f = frame.ptr<uchar>(r);
        const uchar *p = previous.ptr<uchar>(ya);
        for (int c = 0; c < w - sx; c += sx) {
            const int xa = int((float(c - x) - hw) * z + hw);
            if (xa < 0 || xa >= w)
                continue;
            const int d = int(f[c]) - int(p[xa]);
            sum += int64_t(d) * d;
        }
    }
    return sum;
}

void CEdfEngine::estimateShiftZoom(const cv::Mat &frame, const cv::Mat &previous, int &x, int &y, float &z)
{
    if (frame.empty() || previous.empty() || frame.size() != previous.size())
        return;
    std::vector<cv::Mat> fp(1), pp(1);
    cv::cvtColor(frame, fp[0], cv::COLOR_RGB2GRAY);
    cv::cvtColor(previous, pp[0], cv::COLOR_RGB2GRAY);
    for (;;) {
        cv::Mat f, p;
        cv::pyrDown(fp.back(), f);
        cv::pyrDown(pp.back(), p);
        if (p.cols <= 32 || p.rows <= 32)
            break;
        fp.push_back(f);
        pp.push_back(p);
    }
    for (int level = int(pp.size()) - 1; level >= 0; --level) {
        const cv::Mat &p = pp[size_t(level)], &f = fp[size_t(level)];
        auto cost = [&](int cx, int cy, float cz) { return alignmentCost(p, f, cx, cy, cz); };
        bool improved = true;
        while (improved) {
            improved = false;
            int64_t best = cost(x, y, z);
            const float step = std::max(0.01f, 1.0f / float(p.cols));
            float bestZoom = z;
            const float upper = std::min(1.1f, z + 0.1f);
            for (float t = z; t < upper; t += step) {
                const int64_t c = cost(x, y, t);
                if (c < best) {
                    best = c;
                    bestZoom = t;
                    improved = true;
                }
            }
            z = bestZoom;
            const float lower = std::max(0.9f, z - 0.1f);
            for (float t = z; t > lower; t -= step) {
                const int64_t c = cost(x, y, t);
                if (c < best) {
                    best = c;
                    bestZoom = t;
                    improved = true;
                }
            }
            z = bestZoom;
            int bx = x, by = y;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const int64_t c = cost(x + dx, y + dy, z);
                    if (c < best) {
                        best = c;
                        bx = x + dx;
                        by = y + dy;
                        improved = true;
                    }
                }
            x = bx;
            y = by;
        }
        if (level > 0) {
            x *= 2;
            y *= 2;
        }
    }
}

void CEdfEngine::warpShiftZoom(cv::Mat &image, int x, int y, float z)
{
    if (image.empty())
        return;
    CV_Assert(image.type() == CV_8UC3);
    const int w = image.cols, h = image.rows;
    std::vector<int> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(h));
    bool identity = true;
    for (int c = 0; c < w; ++c) {
        xs[size_t(c)] = int(float(c - w / 2 - x) * z + float(w / 2));
        identity = identity && xs[size_t(c)] == c;
    }
    for (int r = 0; r < h; ++r) {
        ys[size_t(r)] = int(float(r - h / 2 - y) * z + float(h / 2));
        identity = identity && ys[size_t(r)] == r;
    }
    if (identity)
        return;
    const cv::Mat source = image.clone();
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range &range) {
        for (int r = range.start; r < range.end; ++r) {
            const int sr = ys[size_t(r)];
            if (sr < 0 || sr >= h)
                continue;
            const uchar *s = source.ptr<uchar>(sr);
            uchar *d = image.ptr<uchar>(r);
            for (int c = 0; c < w; ++c) {
                const int sc = xs[size_t(c)];
                if (sc < 0 || sc >= w)
                    continue;
                d[3 * c] = s[3 * sc];
                d[3 * c + 1] = s[3 * sc + 1];
                d[3 * c + 2] = s[3 * sc + 2];
            }
        }
    }, std::max(1, h / 32));
}
