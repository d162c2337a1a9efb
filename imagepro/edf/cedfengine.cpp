// Brightness equalisation (both images mapped to their common mean on a sparse grid),
// shift-and-zoom estimation (pattern search on grey pyramids, coarse to fine, scored by a
// sum of squared grey differences on a sparse grid; points falling outside add nothing)
// and the nearest-neighbour warp that moves the frame onto the fused image's geometry.
#include "cedfengine.h"

#include "cpyrfuser.h"
#include "cstackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Maps every byte of the source through the table into the destination (which may be the
// source itself). cv::LUT walks a three-channel image element by element, several times
// slower.
void applyTable(const cv::Mat& source, cv::Mat& destination, const cv::Mat& table)
{
    uchar t[256];
    std::memcpy(t, table.ptr<uchar>(), sizeof t);
    if (destination.data != source.data)
        destination.create(source.size(), source.type());
    const int n = source.cols * source.channels();
    cv::parallel_for_(
        cv::Range(0, source.rows),
        [&](const cv::Range& range) {
            // Local copies: a byte store could otherwise alias the captured table and count.
            uchar lut[256];
            std::memcpy(lut, t, sizeof lut);
            const int count = n;
            for (int r = range.start; r < range.end; ++r) {
                const uchar* p = source.ptr<uchar>(r);
                uchar* q = destination.ptr<uchar>(r);
                for (int i = 0; i < count; ++i)
                    q[i] = lut[p[i]];
            }
        },
        std::max(1, source.rows / 32));
}

// The sampling step of the alignment cost along a side of n pixels.
int costStep(int n)
{
    return n < 300 ? 2 : n / 100;
}

} // namespace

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

void CEdfEngine::reset(const cv::Mat& frame)
{
    if (m_fuser)
        m_fuser->reset(frame);
}

void CEdfEngine::alignAndFuse(cv::Mat& frame, cv::Mat& output)
{
    if (!m_previous.empty() && m_previous.size() != frame.size())
        m_previous.release(); // another frame size: nothing to align to
    if (!m_previous.empty()) {
        // The previous image is levelled into a buffer of its own: it shares its pixels
        // with the output, which the caller keeps as it was given.
        cv::Mat lutFrame, lutPrevious;
        if (brightnessTables(frame, m_previous, lutFrame, lutPrevious)) {
            applyTable(frame, frame, lutFrame);
            // Levelled and turned grey in one pass, with cvtColor's weights of R, G, B (14-bit
            // fixed point).
            m_levelled.create(m_previous.size(), CV_8UC1);
            const uchar* t = lutPrevious.ptr<uchar>();
            const cv::Mat& previous = m_previous;
            cv::Mat& grey = m_levelled;
            cv::parallel_for_(
                cv::Range(0, previous.rows),
                [&](const cv::Range& range) {
                    uchar lut[256];
                    std::memcpy(lut, t, sizeof lut);
                    for (int r = range.start; r < range.end; ++r) {
                        const uchar* p = previous.ptr<uchar>(r);
                        uchar* g = grey.ptr<uchar>(r);
                        for (int c = 0; c < previous.cols; ++c, p += 3)
                            g[c] =
                                uchar((lut[p[0]] * 4899 + lut[p[1]] * 9617 + lut[p[2]] * 1868 + 8192) >> 14);
                    }
                },
                std::max(1, previous.rows / 32));
            cv::cvtColor(frame, m_frameGrey, cv::COLOR_RGB2GRAY);
            int x = 0, y = 0;
            float z = 1.0f;
            searchShiftZoom(m_frameGrey, m_levelled, x, y, z, m_framePyramid, m_previousPyramid);
            warpShiftZoom(frame, -x, -y, 1.0f / z, &m_warpSource);
        }
    }
    if (m_fuser) {
        m_fuser->fuse(frame, output);
        // Shared, not copied: the output is only written by the next fusion, after the
        // previous image has been used.
        m_previous = output;
    }
}

void CEdfEngine::equalizeBrightness(cv::Mat& a, cv::Mat& b)
{
    equalizeBrightness(a, b, b);
}

void CEdfEngine::equalizeBrightness(cv::Mat& a, const cv::Mat& b, cv::Mat& bOut)
{
    cv::Mat lutA, lutB;
    if (!brightnessTables(a, b, lutA, lutB))
        return;
    applyTable(a, a, lutA);
    applyTable(b, bOut, lutB);
}

bool CEdfEngine::brightnessTables(const cv::Mat& a, const cv::Mat& b, cv::Mat& lutA, cv::Mat& lutB)
{
    if (a.empty() || b.empty())
        return false;
    CV_Assert(a.type() == CV_8UC3 && b.type() == CV_8UC3);
    auto sampleSum = [](const cv::Mat& m) {
        // Frames under 100 pixels on a side are sampled at every pixel.
        const int sy = std::max(1, m.rows / 100), sx = std::max(1, m.cols / 100);
        int32_t sum = 1;
        for (int r = 0; r < m.rows - sy; r += sy) {
            const uchar* p = m.ptr<uchar>(r);
            for (int c = 0; c < m.cols - sx; c += sx)
                sum += p[3 * c] + p[3 * c + 1] + p[3 * c + 2];
        }
        return sum;
    };
    const int32_t sa = sampleSum(a), sb = sampleSum(b);
    const int64_t m = (int64_t(sa) + sb) / 2;
    lutA.create(1, 256, CV_8U);
    lutB.create(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        lutA.at<uchar>(i) = uchar(std::clamp<int64_t>(i * m / sa, 0, 255));
        lutB.at<uchar>(i) = uchar(std::clamp<int64_t>(i * m / sb, 0, 255));
    }
    return true;
}

int64_t CEdfEngine::alignmentCost(const cv::Mat& previous, const cv::Mat& frame, int x, int y, float z)
{
    const int w = previous.cols, h = previous.rows;
    const int sx = costStep(w);
    const int sy = costStep(h);
    const float hw = float(w / 2), hh = float(h / 2);
    int64_t sum = 0;
    for (int r = 0; r < h - sy; r += sy) {
        const int ya = int((float(r - y) - hh) * z + hh);
        if (ya < 0 || ya >= h)
            continue;
        const uchar* f = frame.ptr<uchar>(r);
        const uchar* p = previous.ptr<uchar>(ya);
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

void CEdfEngine::estimateShiftZoom(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y, float& z)
{
    if (frame.empty() || previous.empty() || frame.size() != previous.size())
        return;
    cv::Mat f, p;
    cv::cvtColor(frame, f, cv::COLOR_RGB2GRAY);
    cv::cvtColor(previous, p, cv::COLOR_RGB2GRAY);
    estimateShiftZoomGrey(f, p, x, y, z);
}

void CEdfEngine::estimateShiftZoomGrey(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y,
                                       float& z)
{
    std::vector<cv::Mat> framePyramid, previousPyramid;
    searchShiftZoom(frame, previous, x, y, z, framePyramid, previousPyramid);
}

void CEdfEngine::searchShiftZoom(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y, float& z,
                                 std::vector<cv::Mat>& framePyramid, std::vector<cv::Mat>& previousPyramid)
{
    // The levels below the full size, in buffers kept by the caller from frame to frame
    // (the full-size images themselves are not held: the frame's memory goes back to the
    // caller).
    std::vector<cv::Mat>& fs = framePyramid;
    std::vector<cv::Mat>& ps = previousPyramid;
    size_t levels = 1;
    for (;;) {
        if (fs.size() < levels) {
            fs.resize(levels);
            ps.resize(levels);
        }
        cv::pyrDown(levels == 1 ? frame : fs[levels - 2], fs[levels - 1]);
        cv::pyrDown(levels == 1 ? previous : ps[levels - 2], ps[levels - 1]);
        if (ps[levels - 1].cols <= 32 || ps[levels - 1].rows <= 32)
            break;
        ++levels;
    }
    // Level k of the search: the full size for 0, the kept level k - 1 otherwise.
    auto frameLevel = [&](int k) -> const cv::Mat& { return k == 0 ? frame : fs[size_t(k - 1)]; };
    auto previousLevel = [&](int k) -> const cv::Mat& { return k == 0 ? previous : ps[size_t(k - 1)]; };
    struct Candidate {
        int x, y;
        float z;
        int64_t cost;
    };
    std::vector<Candidate> candidates;
    for (int level = int(levels) - 1; level >= 0; --level) {
        const cv::Mat &p = previousLevel(level), &f = frameLevel(level);
        // The candidates of a scan are costed at once, on OpenCV's threads, and then taken in
        // their order, so the estimate does not depend on the number of threads.
        auto costAll = [&] {
            cv::parallel_for_(cv::Range(0, int(candidates.size())), [&](const cv::Range& r) {
                for (int i = r.start; i < r.end; ++i) {
                    Candidate& c = candidates[size_t(i)];
                    c.cost = alignmentCost(p, f, c.x, c.y, c.z);
                }
            });
        };
        const float step = std::max(0.01f, 1.0f / float(p.cols));
        bool improved = true;
        while (improved) {
            improved = false;
            int64_t best = alignmentCost(p, f, x, y, z);
            // Ties never replace the best.
            auto take = [&](const Candidate& c) {
                if (c.cost < best) {
                    best = c.cost;
                    x = c.x;
                    y = c.y;
                    z = c.z;
                    improved = true;
                }
            };
            // Zoom upward, then downward from the better zoom (the start itself never wins).
            candidates.clear();
            const float upper = std::min(1.1f, z + 0.1f);
            for (float t = z + step; t < upper; t += step)
                candidates.push_back({x, y, t, 0});
            costAll();
            for (const Candidate& c : candidates)
                take(c);
            candidates.clear();
            const float lower = std::max(0.9f, z - 0.1f);
            for (float t = z - step; t > lower; t -= step)
                candidates.push_back({x, y, t, 0});
            costAll();
            for (const Candidate& c : candidates)
                take(c);
            // The eight neighbouring shifts.
            candidates.clear();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx != 0 || dy != 0)
                        candidates.push_back({x + dx, y + dy, z, 0});
            costAll();
            for (const Candidate& c : candidates)
                take(c);
        }
        if (level > 0) {
            x *= 2;
            y *= 2;
        }
    }
}

void CEdfEngine::warpShiftZoom(cv::Mat& image, int x, int y, float z, cv::Mat* scratch)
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
    cv::Mat copy;
    cv::Mat& source = scratch ? *scratch : copy;
    source.create(image.size(), image.type());
    cv::parallel_for_(
        cv::Range(0, h),
        [&](const cv::Range& range) {
            image.rowRange(range.start, range.end).copyTo(source.rowRange(range.start, range.end));
        },
        std::max(1, h / 32));
    cv::parallel_for_(
        cv::Range(0, h),
        [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const int sr = ys[size_t(r)];
                if (sr < 0 || sr >= h)
                    continue;
                const uchar* s = source.ptr<uchar>(sr);
                uchar* d = image.ptr<uchar>(r);
                for (int c = 0; c < w; ++c) {
                    const int sc = xs[size_t(c)];
                    if (sc < 0 || sc >= w)
                        continue;
                    d[3 * c] = s[3 * sc];
                    d[3 * c + 1] = s[3 * sc + 1];
                    d[3 * c + 2] = s[3 * sc + 2];
                }
            }
        },
        std::max(1, h / 32));
}
