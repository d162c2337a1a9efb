// Laplacian-pyramid fusion per colour channel. Each detail level of the frame is formed
// (Gaussian level minus the expanded next level) and merged into the fused level at once,
// so a frame costs one pass of pyramid steps, one merge and one collapse per channel.
// Method 0 does it all in one pass over each level, coarse to fine, band by band: a band
// expands the coarser Gaussian level and the coarser collapse over its own rows only, forms
// the frame's detail, merges it into the fused level in place and adds the result into the
// collapse (at level 0: writes the 8-bit output), so the full-size intermediate levels never
// reach memory. The bands of all three channels are shared out among OpenCV's threads
// together. Method 1 runs each channel on a thread of its own, loops over a level in bands
// on OpenCV's threads.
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kScale = 1.0f / 255.0f;

void toFloat(const cv::Mat& channel, cv::Mat& out)
{
    channel.convertTo(out, CV_32F, double(kScale));
}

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

// The row loops below are built twice, for the baseline instruction set and for AVX2, and
// the one the CPU runs is chosen when the program loads: the same operations in the same
// order, on twice as many values at a time, so the results are the same.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define MIRELVA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define MIRELVA_WIDE_LOOP
#endif

constexpr int kRadius = CPyrFuser::kMaxAbsWindow / 2;
constexpr int kWindow = CPyrFuser::kMaxAbsWindow;
// Rows of a level one band of the window rule covers (each band forms the two rows beyond
// either end again).
constexpr int kBandRows = 64;

// Sums of |v| over the window's columns around each column of the row v, into s.
MIRELVA_WIDE_LOOP void windowRowSum(const float* __restrict v, float* __restrict s, int cols)
{
    auto atBorder = [&](int x) {
        float a = 0;
        for (int d = -kRadius; d <= kRadius; ++d)
            a += std::fabs(v[mirrored(x + d, cols)]);
        s[x] = a;
    };
    if (cols < kWindow) {
        for (int x = 0; x < cols; ++x)
            atBorder(x);
        return;
    }
    for (int k = 0; k < kRadius; ++k) {
        atBorder(k);
        atBorder(cols - 1 - k);
    }
    for (int x = kRadius; x < cols - kRadius; ++x)
        s[x] = std::fabs(v[x - 2]) + std::fabs(v[x - 1]) + std::fabs(v[x]) + std::fabs(v[x + 1]) +
               std::fabs(v[x + 2]);
}

// One row of the window rule: fused takes level where the level's five row sums exceed the
// fused level's, and keeps its own otherwise. An unconditional select, so the loop
// vectorises.
MIRELVA_WIDE_LOOP void selectRow(const float* __restrict l0, const float* __restrict l1,
                                 const float* __restrict l2, const float* __restrict l3,
                                 const float* __restrict l4, const float* __restrict f0,
                                 const float* __restrict f1, const float* __restrict f2,
                                 const float* __restrict f3, const float* __restrict f4,
                                 const float* __restrict level, float* __restrict fused, int n)
{
    for (int x = 0; x < n; ++x) {
        const float a = l0[x] + l1[x] + l2[x] + l3[x] + l4[x];
        const float b = f0[x] + f1[x] + f2[x] + f3[x] + f4[x];
        const float lv = level[x], fv = fused[x]; // both read: the select needs no branch
        fused[x] = a - b > 0.0f ? lv : fv;
    }
}

// The top-left rows x cols of buffer, which grows (and only grows) to hold them: scratch
// used for levels of every size allocates once.
cv::Mat area(cv::Mat& buffer, int rows, int cols)
{
    if (buffer.rows < rows || buffer.cols < cols)
        buffer.create(std::max(rows, buffer.rows), std::max(cols, buffer.cols), CV_32FC1);
    return buffer(cv::Rect(0, 0, cols, rows));
}

// out := (level + sum) * 255, rounded to the nearest (ties to even) and clamped to 0..255, as
// cv::saturate_cast does it.
void addToBytes(const float* __restrict level, const float* __restrict sum, uchar* __restrict out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(255.0f);
    for (; x + 16 <= n; x += 16) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k) {
            const __m128 t = _mm_add_ps(_mm_loadu_ps(level + x + 4 * k), _mm_loadu_ps(sum + x + 4 * k));
            v[k] = _mm_cvtps_epi32(_mm_mul_ps(t, scale));
        }
        const __m128i lo = _mm_packs_epi32(v[0], v[1]), hi = _mm_packs_epi32(v[2], v[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        out[x] = cv::saturate_cast<uchar>((level[x] + sum[x]) * 255.0f);
}

// The rows of one band of the window rule, formed on demand and kept for the window's rows:
// the level's row (gauss - up, or gauss alone) and the row sums of the level and of the
// fused level before the merge.
struct BandRows {
    static constexpr int kSlots = 8; // at least the window's rows
    cv::Mat levelBuffer, sumLevelBuffer, sumFusedBuffer;
    cv::Mat level, sumLevel, sumFused;

    void start(int cols)
    {
        level = area(levelBuffer, kSlots, cols);
        sumLevel = area(sumLevelBuffer, kSlots, cols);
        sumFused = area(sumFusedBuffer, kSlots, cols);
    }
    float* levelRow(int y) { return level.ptr<float>(y % kSlots); }
    float* sumLevelRow(int y) { return sumLevel.ptr<float>(y % kSlots); }
    float* sumFusedRow(int y) { return sumFused.ptr<float>(y % kSlots); }
};

// Where the window rule reads and writes one level: the frame's level is gauss minus the
// coarser Gaussian level expanded to its size (coarserGauss null: gauss itself); fused is
// merged in place. Then the collapse, when coarserSum (the coarser merged levels collapsed)
// is given: the merged level plus coarserSum expanded goes to sum, or with bytes given, to
// the 8-bit channel instead (rounded, clamped).
struct LevelMerge {
    const cv::Mat* gauss = nullptr;
    bool gaussIsBytes = false; // gauss is the 8-bit channel, scaled to 0..1 row by row
    const cv::Mat* coarserGauss = nullptr;
    cv::Mat* fused = nullptr;
    const cv::Mat* coarserSum = nullptr;
    cv::Mat* sum = nullptr;
    cv::Mat* bytes = nullptr;
};

// The scratch of one band: the window's rows and the coarser levels expanded over the
// band's rows. Kept per thread, so a frame allocates nothing once the first has run.
struct BandScratch {
    BandRows rows;
    cv::Mat upBuffer, collapseBuffer, gaussBuffer;
    cv::Mat up, collapse, gauss;
    int expandedFirst = 0; // the level's row that row 0 of up and collapse stand for
    int gaussFirst = 0;    // the level's row that row 0 of gauss stands for
};

// Rows r0..r1 of the step up of coarser to a level of the given size, computed by
// OpenCV's own step on the coarser rows they depend on (one more on each side, so the rows
// wanted never meet the slice's own border): row r of the result is out's row
// r - first. Equal, row for row, to the step up of the whole level.
void expandRows(const cv::Mat& coarser, cv::Size size, int r0, int r1, cv::Mat& buffer, cv::Mat& out,
                int& first)
{
    const int s0 = std::max(0, r0 / 2 - 1);
    const int s1 = std::min(coarser.rows, (r1 - 1) / 2 + 2);
    first = 2 * s0;
    const int rows = std::min(2 * s1, size.height) - first;
    out = area(buffer, rows, size.width);
    cv::pyrUp(coarser.rowRange(s0, s1), out, cv::Size(size.width, rows));
}

// out := a - b
MIRELVA_WIDE_LOOP void subtract(const float* __restrict a, const float* __restrict b, float* __restrict out,
                                int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = a[x] - b[x];
}

// out := level + sum
MIRELVA_WIDE_LOOP void addTo(const float* __restrict level, const float* __restrict sum,
                             float* __restrict out, int n)
{
    for (int x = 0; x < n; ++x)
        out[x] = level[x] + sum[x];
}

// The band of rows y0..y1 of a level, and the row sums of the fused level's rows beside it
// (two above, two below, where the level has them) taken before any band changed them.
struct Band {
    int merge; // index of the level
    int y0, y1;
    int halo; // first of its four rows in the halo buffer
};

// Forms row r of the band: the level's row and both row sums. The fused level's row sums
// of rows outside the band come from the halo, the band beside having changed those rows.
void formRow(const LevelMerge& m, const Band& b, const cv::Mat& halo, BandScratch& scratch, int r)
{
    BandRows& rows = scratch.rows;
    const int cols = m.gauss->cols;
    float* l = rows.levelRow(r);
    const float* __restrict g =
        m.gaussIsBytes ? scratch.gauss.ptr<float>(r - scratch.gaussFirst) : m.gauss->ptr<float>(r);
    if (m.coarserGauss) {
        subtract(g, scratch.up.ptr<float>(r - scratch.expandedFirst), l, cols);
    } else {
        std::copy(g, g + cols, l);
    }
    windowRowSum(l, rows.sumLevelRow(r), cols);
    if (r >= b.y0 && r < b.y1) {
        windowRowSum(m.fused->ptr<float>(r), rows.sumFusedRow(r), cols);
    } else {
        const int k = r < b.y0 ? r - (b.y0 - kRadius) : kRadius + (r - b.y1);
        const float* h = halo.ptr<float>(b.halo + k);
        std::copy(h, h + cols, rows.sumFusedRow(r));
    }
}

// The window rule, and the collapse step, on the band's rows: the fused level takes the
// level's coefficient where the level's magnitudes summed over the window around it exceed
// its own, and keeps its own otherwise.
void mergeBand(const LevelMerge& m, const Band& b, const cv::Mat& halo, BandScratch& scratch)
{
    const int rows = m.gauss->rows, cols = m.gauss->cols;
    const int r0 = std::max(0, b.y0 - kRadius), r1 = std::min(rows, b.y1 + kRadius);
    if (m.coarserGauss)
        expandRows(*m.coarserGauss, m.gauss->size(), r0, r1, scratch.upBuffer, scratch.up,
                   scratch.expandedFirst);
    if (m.coarserSum)
        expandRows(*m.coarserSum, m.gauss->size(), r0, r1, scratch.collapseBuffer, scratch.collapse,
                   scratch.expandedFirst);
    if (m.gaussIsBytes) {
        scratch.gauss = area(scratch.gaussBuffer, r1 - r0, cols);
        scratch.gaussFirst = r0;
        toFloat(m.gauss->rowRange(r0, r1), scratch.gauss);
    }
    BandRows& window = scratch.rows;
    window.start(cols);
    int next = r0; // the next row to form
    for (int y = b.y0; y < b.y1; ++y) {
        // The window's rows, mirrored at the level's ends, all lie within y - 2 .. y + 2;
        // each is formed before row y changes.
        for (const int last = std::min(rows - 1, y + kRadius); next <= last; ++next)
            formRow(m, b, halo, scratch, next);
        const float* sl[kWindow];
        const float* sf[kWindow];
        for (int d = -kRadius; d <= kRadius; ++d) {
            sl[d + kRadius] = window.sumLevelRow(mirrored(y + d, rows));
            sf[d + kRadius] = window.sumFusedRow(mirrored(y + d, rows));
        }
        float* fused = m.fused->ptr<float>(y);
        selectRow(sl[0], sl[1], sl[2], sl[3], sl[4], sf[0], sf[1], sf[2], sf[3], sf[4], window.levelRow(y),
                  fused, cols);
        if (m.coarserSum) {
            const float* expanded = scratch.collapse.ptr<float>(y - scratch.expandedFirst);
            if (m.bytes)
                addToBytes(fused, expanded, m.bytes->ptr<uchar>(y), cols);
            else
                addTo(fused, expanded, m.sum->ptr<float>(y), cols);
        }
    }
}

// Runs body(first, end) over 0..count, on OpenCV's threads when parallel.
template <typename Body> void forItems(int count, bool parallel, const Body& body)
{
    if (parallel && count > 1)
        cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& r) { body(r.start, r.end); });
    else
        body(0, count);
}

// The window rule over levels (one per channel, say), merged in place, in bands on OpenCV's
// threads when parallel. Every row's figures are formed the same way whatever the bands, so
// the result does not depend on the number of threads. haloBuffer keeps its memory between
// calls.
void mergeLevels(const LevelMerge* levels, int count, bool parallel, cv::Mat& haloBuffer)
{
    std::vector<Band> bands;
    int cols = 0;
    for (int i = 0; i < count; ++i) {
        const int rows = levels[i].gauss->rows;
        const int n = parallel ? std::max(1, rows / kBandRows) : 1;
        for (int k = 0; k < n; ++k)
            bands.push_back({i, int(int64_t(k) * rows / n), int(int64_t(k + 1) * rows / n), 0});
        cols = std::max(cols, levels[i].gauss->cols);
    }
    for (size_t k = 0; k < bands.size(); ++k)
        bands[k].halo = int(k) * 2 * kRadius;
    cv::Mat halo = area(haloBuffer, std::max(1, int(bands.size()) * 2 * kRadius), cols);
    // The row sums of the fused rows beside each band, before any band changes them.
    forItems(int(bands.size()), parallel, [&](int first, int end) {
        for (int k = first; k < end; ++k) {
            const Band& b = bands[size_t(k)];
            const cv::Mat& fused = *levels[b.merge].fused;
            for (int j = 0; j < 2 * kRadius; ++j) {
                const int r = j < kRadius ? b.y0 - kRadius + j : b.y1 + (j - kRadius);
                if (r >= 0 && r < fused.rows)
                    windowRowSum(fused.ptr<float>(r), halo.ptr<float>(b.halo + j), fused.cols);
            }
        }
    });
    forItems(int(bands.size()), parallel, [&](int first, int end) {
        thread_local BandScratch scratch;
        for (int k = first; k < end; ++k) {
            const Band& b = bands[size_t(k)];
            mergeBand(levels[b.merge], b, halo, scratch);
        }
    });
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
        LevelMerge m;
        m.gauss = &level;
        m.fused = &fused;
        cv::Mat halo;
        mergeLevels(&m, 1, true, halo);
    }
}

void CPyrFuser::reset(const cv::Mat& frame)
{
    CV_Assert(frame.type() == CV_8UC3 && !frame.empty());
    // The pyramids buildLaplacianPyramid gives, built in the buffers the fusions use next.
    buildGaussians(frame);
    struct Piece {
        int channel, level, y0, y1;
    };
    std::vector<Piece> pieces;
    for (int c = 0; c < 3; ++c) {
        m_fused[c].resize(kLevels);
        for (int i = 0; i < kLevels; ++i) {
            const cv::Size size = i == 0 ? frame.size() : m_work[size_t(c)].gauss[size_t(i)].size();
            m_fused[c][size_t(i)].create(size, CV_32FC1);
            const int n = m_parallel ? std::max(1, size.height / kBandRows) : 1;
            for (int k = 0; k < n; ++k)
                pieces.push_back(
                    {c, i, int(int64_t(k) * size.height / n), int(int64_t(k + 1) * size.height / n)});
        }
    }
    forItems(int(pieces.size()), m_parallel, [&](int first, int end) {
        thread_local cv::Mat upBuffer, gaussBuffer;
        for (int k = first; k < end; ++k) {
            const Piece& p = pieces[size_t(k)];
            const std::vector<cv::Mat>& gauss = m_work[size_t(p.channel)].gauss;
            cv::Mat& l = m_fused[p.channel][size_t(p.level)];
            // The Gaussian level's rows; level 0 from the channel's bytes.
            cv::Mat g;
            int gFirst = 0;
            if (p.level == 0) {
                g = area(gaussBuffer, p.y1 - p.y0, l.cols);
                gFirst = p.y0;
                toFloat(m_inputs[p.channel].rowRange(p.y0, p.y1), g);
            } else {
                g = gauss[size_t(p.level)];
            }
            if (p.level == kLevels - 1) {
                g.rowRange(p.y0, p.y1).copyTo(l.rowRange(p.y0, p.y1));
                continue;
            }
            cv::Mat up;
            int upFirst = 0;
            expandRows(gauss[size_t(p.level + 1)], l.size(), p.y0, p.y1, upBuffer, up, upFirst);
            for (int y = p.y0; y < p.y1; ++y)
                subtract(g.ptr<float>(y - gFirst), up.ptr<float>(y - upFirst), l.ptr<float>(y), l.cols);
        }
    });
}

void CPyrFuser::buildGaussians(const cv::Mat& frame)
{
    // Level 0 is kept only as the channels' bytes: whoever needs its float rows scales them
    // where they are used.
    for (auto& in : m_inputs)
        in.create(frame.size(), CV_8UC1);
    forRows(frame.rows, m_parallel, [&](int y0, int y1) {
        cv::Mat planes[3];
        for (int c = 0; c < 3; ++c)
            planes[c] = m_inputs[c].rowRange(y0, y1);
        cv::split(frame.rowRange(y0, y1), planes);
    });
    // Level 1 band by band from the scaled rows of level 0 it depends on (two more on each
    // side, so the rows kept never meet the slice's own border): equal, row for row, to the
    // step down of the whole level.
    const cv::Size half((frame.cols + 1) / 2, (frame.rows + 1) / 2);
    struct Piece {
        int channel, y0, y1;
    };
    std::vector<Piece> pieces;
    for (int c = 0; c < 3; ++c) {
        ChannelWork& w = m_work[size_t(c)];
        w.gauss.resize(kLevels);
        w.gauss[0].release(); // level 0 is m_inputs[c] (method 1 keeps its own)
        w.gauss[1].create(half, CV_32FC1);
        const int n = m_parallel ? std::max(1, half.height / kBandRows) : 1;
        for (int k = 0; k < n; ++k)
            pieces.push_back({c, int(int64_t(k) * half.height / n), int(int64_t(k + 1) * half.height / n)});
    }
    forItems(int(pieces.size()), m_parallel, [&](int first, int end) {
        thread_local cv::Mat gaussBuffer, downBuffer;
        for (int k = first; k < end; ++k) {
            const Piece& p = pieces[size_t(k)];
            const int t0 = std::max(0, 2 * p.y0 - 2), t1 = std::min(frame.rows, 2 * p.y1 + 2);
            cv::Mat g = area(gaussBuffer, t1 - t0, frame.cols);
            toFloat(m_inputs[p.channel].rowRange(t0, t1), g);
            cv::Mat down = area(downBuffer, (t1 - t0 + 1) / 2, half.width);
            cv::pyrDown(g, down, down.size());
            down.rowRange(p.y0 - t0 / 2, p.y1 - t0 / 2)
                .copyTo(m_work[size_t(p.channel)].gauss[1].rowRange(p.y0, p.y1));
        }
    });
    for (int c = 0; c < 3; ++c)
        for (int i = 1; i < kLevels - 1; ++i)
            cv::pyrDown(m_work[size_t(c)].gauss[size_t(i)], m_work[size_t(c)].gauss[size_t(i + 1)]);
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
    for (auto& o : m_outputs)
        o.create(frame.size(), CV_8UC1);
    if (m_method == 1) {
        cv::split(frame, m_inputs);
        weightPyramids();
        runChannels([this](int c) { fuseChannel(c); });
    } else {
        fuseMaxAbs(frame);
    }
    output.create(frame.size(), CV_8UC3);
    forRows(frame.rows, m_parallel, [&](int y0, int y1) {
        const cv::Mat planes[3] = {m_outputs[0].rowRange(y0, y1), m_outputs[1].rowRange(y0, y1),
                                   m_outputs[2].rowRange(y0, y1)};
        cv::Mat out = output.rowRange(y0, y1);
        cv::merge(planes, 3, out);
    });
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
        mergeWeightedRows(g, up, m_weightA[size_t(i)], m_weightB[size_t(i)], f, m_parallel);
    }
    collapse(fused, m_outputs[c], w.collapse, m_parallel);
}

void CPyrFuser::fuseMaxAbs(const cv::Mat& frame)
{
    // Every buffer keeps its size from frame to frame: nothing is allocated after the first.
    // The three channels' levels are shared out among OpenCV's threads together, band by
    // band, so no core waits for a channel.
    buildGaussians(frame);
    for (int c = 0; c < 3; ++c) {
        ChannelWork& w = m_work[size_t(c)];
        w.collapse.resize(kLevels - 1);
        for (int i = 1; i < kLevels - 1; ++i)
            w.collapse[size_t(i)].create(m_fused[c][size_t(i)].size(), CV_32FC1);
    }
    // Coarse to fine: each level is merged into the fused pyramid and, in the same pass,
    // added to the collapse of the coarser merged levels expanded to its size; level 0 goes
    // straight to the output channel.
    for (int i = kLevels - 1; i >= 0; --i) {
        LevelMerge m[3];
        for (int c = 0; c < 3; ++c) {
            ChannelWork& w = m_work[size_t(c)];
            m[c].gauss = i == 0 ? &m_inputs[c] : &w.gauss[size_t(i)];
            m[c].gaussIsBytes = i == 0;
            m[c].fused = &m_fused[c][size_t(i)];
            if (i < kLevels - 1) {
                m[c].coarserGauss = &w.gauss[size_t(i + 1)];
                m[c].coarserSum =
                    i + 1 == kLevels - 1 ? &m_fused[c][size_t(i + 1)] : &w.collapse[size_t(i + 1)];
                if (i > 0)
                    m[c].sum = &w.collapse[size_t(i)];
                else
                    m[c].bytes = &m_outputs[c];
            }
        }
        mergeLevels(m, 3, m_parallel, m_halo);
    }
}
