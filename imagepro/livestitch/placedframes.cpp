// Kept placed frames and sub-pixel refinement. A frame's candidate windows are the squares
// of a grid with the largest smaller eigenvalue of the gradient structure tensor; against a
// kept frame, the windows that fall inside it are aligned by Gauss-Newton on one shared
// translation, with each window's gain and offset eliminated from the normal equations
// (a Schur complement), so brightness differences do not pull the shift.
#include "placedframes.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWindowsPerPair = 12; // windows aligned against one kept frame
// With fewer windows than this, align fails before sampling anything.
constexpr int kLeastWindows = 4;
constexpr int kFramesPerRefine = 3; // kept frames a new frame is aligned against
// Compared with the mean, not the sum, of the gradient products, so the limit holds for every
// window side and sampling step.
constexpr double kLeastTexture = 8; // grey levels squared per pixel
constexpr double kLeastCorrelation = 0.7;
// Used twice: align gives up beyond this distance, and fitsSample reserves the same distance
// around a window, so no iteration can read outside the kept frame.
constexpr double kFarthest = 4;     // pixels a refinement may move from its start
constexpr double kDisagreement = 1; // pixels between kept frames' answers

// Keys' cubic convolution weights for a sample at fraction f past the second tap.
void cubicWeights(double f, float w[4])
{
    // The weights sum to 1 for every f. At f = 0 they are 0, 1, 0, 0, so a whole-pixel shift
    // returns the pixels themselves; at f = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625. The
    // negative ones can push a result outside 0..255, which is why samples stay in float.
    const double f2 = f * f, f3 = f2 * f;
    w[0] = float(-0.5 * f3 + f2 - 0.5 * f);
    w[1] = float(1.5 * f3 - 2.5 * f2 + 1);
    w[2] = float(-1.5 * f3 + 2 * f2 + 0.5 * f);
    w[3] = float(0.5 * f3 - 0.5 * f2);
}

// The side x side square of `kept` whose top-left lies at (x, y) (sub-pixel), by cubic
// interpolation. The caller keeps one pixel before and two after the square inside `kept`.
void sampleCubic(const cv::Mat& kept, double x, double y, int side, cv::Mat& out, cv::Mat& rows)
{
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    float wx[4], wy[4];
    cubicWeights(x - ix, wx);
    cubicWeights(y - iy, wy);
    // The filter runs along rows first and then down columns; side output rows need side + 3
    // filtered rows, one above and two below. create keeps the buffer when size and type already
    // match, so align reuses it for every window and iteration.
    rows.create(side + 3, side, CV_32F);
    for (int r = 0; r < side + 3; ++r) {
        // Starts one column to the left, so k[c] to k[c + 3] are the four taps. For x = 10.25 the
        // first output pixel reads columns 9 to 12 with f = 0.25.
        const uint8_t* k = kept.ptr<uint8_t>(iy - 1 + r) + ix - 1;
        float* t = rows.ptr<float>(r);
        for (int c = 0; c < side; ++c)
            t[c] = wx[0] * k[c] + wx[1] * k[c + 1] + wx[2] * k[c + 2] + wx[3] * k[c + 3];
    }
    out.create(side, side, CV_32F);
    for (int r = 0; r < side; ++r) {
        const float* t0 = rows.ptr<float>(r);
        const float* t1 = rows.ptr<float>(r + 1);
        const float* t2 = rows.ptr<float>(r + 2);
        const float* t3 = rows.ptr<float>(r + 3);
        float* o = out.ptr<float>(r);
        for (int c = 0; c < side; ++c)
            o[c] = wy[0] * t0[c] + wy[1] * t1[c] + wy[2] * t2[c] + wy[3] * t3[c];
    }
}

// Leaves room for the cubic taps plus the whole travel align allows. With a 64-pixel window and a
// kept frame 640 wide, the shifted x must be at least 5 and below 570.
bool fitsSample(const cv::Rect& window, cv::Point2d shift, cv::Size kept)
{
    const double x = window.x + shift.x, y = window.y + shift.y;
    return x >= 1 + kFarthest && y >= 1 + kFarthest && x + window.width + 2 + kFarthest < kept.width &&
           y + window.height + 2 + kFarthest < kept.height;
}

} // namespace

// The window side is a sixteenth of the shorter frame side, held between 12 and 64: 480 gives 30,
// 160 gives 12 and 1080 gives 64. Capacity is at least 1, so add never pops from an empty deque.
CPlacedFrames::CPlacedFrames(int width, int height, int capacity)
    : m_width(width), m_height(height), m_capacity(std::max(capacity, 1)),
      m_side(std::min(std::max(std::min(width, height) / 16, 12), 64))
{}

// An image of another size is ignored without notice; compose and refine count on every kept frame
// being m_width by m_height.
void CPlacedFrames::add(const cv::Mat& grey, cv::Point2d position)
{
    if (grey.empty() || grey.cols != m_width || grey.rows != m_height)
        return;
    Kept k;
    if (grey.channels() == 3) {
        cv::Mat single;
        cv::cvtColor(grey, single, cv::COLOR_RGB2GRAY);
        single.convertTo(k.grey, CV_8U);
    } else {
        grey.convertTo(k.grey, CV_8U); // rounds and saturates a float image
    }
    k.position = position;
    // The oldest frame leaves from the front and the new one joins at the back, so a higher index
    // always means a newer frame. compose and refine both rely on that order.
    if (int(m_frames.size()) >= m_capacity)
        m_frames.pop_front();
    m_frames.push_back(std::move(k));
}

void CPlacedFrames::compose(cv::Point2d position, cv::Mat& grey, cv::Mat& mask) const
{
    grey = cv::Mat::zeros(m_height, m_width, CV_8UC1);
    mask = cv::Mat::zeros(m_height, m_width, CV_8UC1);
    // Runs from oldest to newest, so later frames overwrite earlier ones where they overlap.
    for (const Kept& k : m_frames) {
        // Frame pixel u shows kept pixel u - s: the kept frame covers u in [s, s + W - 1].
        const cv::Point2d s = k.position - position;
        // Only pixels whose source point lies within the kept frame are covered; x1 and y1 are
        // exclusive. For a width of 100, s.x = 2.5 gives columns 3 to 99, and s.x = -2.5 gives 0
        // to 96, the last showing kept column 98.5.
        const int x0 = std::max(0, int(std::ceil(s.x))), y0 = std::max(0, int(std::ceil(s.y)));
        const int x1 = std::min(m_width, int(std::floor(s.x + m_width - 1)) + 1);
        const int y1 = std::min(m_height, int(std::floor(s.y + m_height - 1)) + 1);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const cv::Rect covered(x0, y0, x1 - x0, y1 - y0);
        // With WARP_INVERSE_MAP the matrix leads from output to source pixels. Output column 0 is
        // frame column x0, hence the offset x0 - s.x: 0.5 when s.x = 2.5 and x0 = 3.
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, x0 - s.x, 0, 1, y0 - s.y);
        // A header onto grey's own pixels. Its size and type already match what warpAffine needs,
        // so the warp writes straight into grey.
        cv::Mat part = grey(covered);
        cv::warpAffine(k.grey, part, move, covered.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        mask(covered).setTo(255);
    }
}

// Expects CV_32F, since rows are read as float. The margin keeps the neighbours used by the
// central differences, here and in prepare, inside the image.
std::vector<CPlacedFrames::Window> CPlacedFrames::candidateWindows(const cv::Mat& grey) const
{
    const int side = m_side, margin = 2;
    // Thins the samples in large windows: a side of 64 steps by 4 and takes 256 samples, while a
    // side below 32 uses every pixel.
    const int step = std::max(1, side / 16);
    std::vector<Window> all;
    for (int y = margin; y + side + margin <= grey.rows; y += side) {
        for (int x = margin; x + side + margin <= grey.cols; x += side) {
            double a = 0, b = 0, c = 0;
            int n = 0;
            for (int r = y; r < y + side; r += step) {
                const float* up = grey.ptr<float>(r - 1);
                const float* mid = grey.ptr<float>(r);
                const float* down = grey.ptr<float>(r + 1);
                for (int q = x; q < x + side; q += step) {
                    const double gx = 0.5 * (mid[q + 1] - mid[q - 1]), gy = 0.5 * (down[q] - up[q]);
                    a += gx * gx;
                    b += gx * gy;
                    c += gy * gy;
                    ++n;
                }
            }
            a /= n;
            b /= n;
            c /= n;
            // The smaller eigenvalue is high only when the gradients vary in both directions. A
            // straight edge with a = 100, b = c = 0 gives 50 - 50 = 0 and is rejected, because it
            // cannot fix the shift along itself.
            const double least = 0.5 * (a + c) - std::sqrt(0.25 * (a - c) * (a - c) + b * b);
            if (least >= kLeastTexture) {
                Window w;
                w.rect = cv::Rect(x, y, side, side);
                w.texture = least;
                all.push_back(std::move(w));
            }
        }
    }
    // Most textured first; equal textures keep grid order, so the choice never varies.
    std::stable_sort(all.begin(), all.end(),
                     [](const Window& l, const Window& r) { return l.texture > r.texture; });
    return all;
}

// Fills in what align needs, only for chosen windows and once each, even when several kept frames
// choose the same window. It writes to the window, so it must run before align.
void CPlacedFrames::prepare(const cv::Mat& grey, Window& w) const
{
    const int side = m_side;
    if (w.prepared)
        return;
    w.prepared = true;
    {
        w.values = grey(w.rect).clone();
        w.gx.create(side, side, CV_32F);
        w.gy.create(side, side, CV_32F);
        // gg holds the sums of gx*gx, gx*gy, gy*gy; gp those of gx*f, gx, gy*f, gy; pp those of
        // f*f, f and 1. Unlike the texture measure, they cover every pixel and are not averaged.
        double gg[3] = {}, gp[4] = {}, pp[3] = {};
        for (int r = 0; r < side; ++r) {
            const float* up = grey.ptr<float>(w.rect.y + r - 1) + w.rect.x;
            const float* mid = grey.ptr<float>(w.rect.y + r) + w.rect.x;
            const float* down = grey.ptr<float>(w.rect.y + r + 1) + w.rect.x;
            float* gx = w.gx.ptr<float>(r);
            float* gy = w.gy.ptr<float>(r);
            for (int q = 0; q < side; ++q) {
                gx[q] = 0.5f * (mid[q + 1] - mid[q - 1]);
                gy[q] = 0.5f * (down[q] - up[q]);
                const double f = mid[q];
                gg[0] += double(gx[q]) * gx[q];
                gg[1] += double(gx[q]) * gy[q];
                gg[2] += double(gy[q]) * gy[q];
                gp[0] += gx[q] * f;
                gp[1] += gx[q];
                gp[2] += gy[q] * f;
                gp[3] += gy[q];
                pp[0] += f * f;
                pp[1] += f;
            }
        }
        pp[2] = double(side) * side;
        std::copy(gg, gg + 3, w.gg);
        std::copy(gp, gp + 4, w.gp);
        std::copy(pp, pp + 3, w.pp);
    }
}

// Returns indices into `windows`, which is already sorted by texture, so the first that fit are
// the most textured. The vector must not be reordered while the indices are in use.
std::vector<int> CPlacedFrames::choose(const std::vector<Window>& windows, cv::Size kept,
                                       cv::Point2d shift) const
{
    std::vector<int> chosen;
    for (size_t i = 0; i < windows.size() && chosen.size() < size_t(kWindowsPerPair); ++i)
        if (fitsSample(windows[i].rect, shift, kept))
            chosen.push_back(int(i));
    return chosen;
}

// Needs every chosen window prepared. `shift` is updated in place and may hold a rejected trial
// value when the result is false.
bool CPlacedFrames::align(const std::vector<Window>& windows, const std::vector<int>& chosen,
                          const cv::Mat& kept, cv::Point2d& shift, double& information,
                          double& correlation) const
{
    const cv::Point2d start = shift;
    if (chosen.size() < size_t(kLeastWindows))
        return false;
    std::vector<const Window*> use;
    for (int i : chosen)
        use.push_back(&windows[size_t(i)]);

    cv::Mat sample, rows;
    double a[3] = {}, sumCorrelation = 0;
    // Gradients and window sums come from the new frame, so `a` comes out the same in each round
    // and only `b` follows the shift. Running through all ten rounds is not a failure; the last
    // shift is still judged below.
    for (int iteration = 0; iteration < 10; ++iteration) {
        a[0] = a[1] = a[2] = 0;
        double b[2] = {}, corr = 0;
        for (const Window* w : use) {
            sampleCubic(kept, w->rect.x + shift.x, w->rect.y + shift.y, m_side, sample, rows);
            // Here y stands for the kept frame's sample, not the vertical axis: gy0 and gy1 are
            // its products with gx and gy, py0 and py1 its products with the window's values and
            // with 1.
            double gy0 = 0, gy1 = 0, py0 = 0, py1 = 0, yy = 0;
            for (int r = 0; r < m_side; ++r) {
                const float* s = sample.ptr<float>(r);
                const float* f = w->values.ptr<float>(r);
                const float* gx = w->gx.ptr<float>(r);
                const float* gy = w->gy.ptr<float>(r);
                for (int q = 0; q < m_side; ++q) {
                    gy0 += double(gx[q]) * s[q];
                    gy1 += double(gy[q]) * s[q];
                    py0 += double(f[q]) * s[q];
                    py1 += s[q];
                    yy += double(s[q]) * s[q];
                }
            }
            // Eliminate the window's gain and offset: P = [F 1], G = [gx gy].
            const double n = w->pp[2];
            // Zero for a window of one grey level, where gain and offset cannot be told apart. A
            // skipped window still counts in the division by use.size(), so it lowers the mean
            // correlation.
            const double det = w->pp[0] * n - w->pp[1] * w->pp[1];
            if (det <= 0)
                continue;
            const double inv[3] = {n / det, -w->pp[1] / det, w->pp[0] / det}; // (P'P)^-1
            // M = G'P (P'P)^-1
            const double m00 = w->gp[0] * inv[0] + w->gp[1] * inv[1],
                         m01 = w->gp[0] * inv[1] + w->gp[1] * inv[2];
            const double m10 = w->gp[2] * inv[0] + w->gp[3] * inv[1],
                         m11 = w->gp[2] * inv[1] + w->gp[3] * inv[2];
            a[0] += w->gg[0] - (m00 * w->gp[0] + m01 * w->gp[1]);
            a[1] += w->gg[1] - (m00 * w->gp[2] + m01 * w->gp[3]);
            a[2] += w->gg[2] - (m10 * w->gp[2] + m11 * w->gp[3]);
            // Takes out the part of the sample that gain and offset explain. A sample equal to 2F
            // + 10 leaves b at zero, so it causes no movement.
            b[0] += gy0 - (m00 * py0 + m01 * py1);
            b[1] += gy1 - (m10 * py0 + m11 * py1);
            const double covariance = py0 - w->pp[1] * py1 / n;
            const double varF = w->pp[0] - w->pp[1] * w->pp[1] / n, varY = yy - py1 * py1 / n;
            corr += varF > 0 && varY > 0 ? covariance / std::sqrt(varF * varY) : 0;
        }
        sumCorrelation = corr / double(use.size());
        const double det = a[0] * a[2] - a[1] * a[1];
        // Written as a negation so that NaN fails too.
        if (!(det > 0))
            return false;
        const double dx = (a[2] * b[0] - a[1] * b[1]) / det, dy = (a[0] * b[1] - a[1] * b[0]) / det;
        // The solved step is how far the sample lies past the right place, so it is subtracted: at
        // 100.5 with the match at 100, dx is about 0.5.
        shift.x -= dx;
        shift.y -= dy;
        // Must come before the next round samples at the new shift. The finite test is separate
        // because a NaN would pass the distance comparisons.
        if (!std::isfinite(shift.x) || !std::isfinite(shift.y) || std::abs(shift.x - start.x) > kFarthest ||
            std::abs(shift.y - start.y) > kFarthest)
            return false;
        if (std::abs(dx) < 0.002 && std::abs(dy) < 0.002)
            break;
    }
    // The smaller eigenvalue of the summed system, which tells how firmly the shift is held in its
    // weakest direction. refine uses it as the weight of this answer.
    information = 0.5 * (a[0] + a[2]) - std::sqrt(0.25 * (a[0] - a[2]) * (a[0] - a[2]) + a[1] * a[1]);
    correlation = sumCorrelation;
    return correlation >= kLeastCorrelation && information > 0;
}

bool CPlacedFrames::refinePair(const cv::Mat& grey, const cv::Mat& kept, cv::Point2d& shift,
                               double& correlation) const
{
    // grey8 is the kept image, in the 8 bits sampleCubic reads; greyF is the new frame, in the
    // float that candidateWindows and prepare read. The kept frames of the object play no part
    // here.
    cv::Mat grey8, greyF;
    kept.convertTo(grey8, CV_8U);
    grey.convertTo(greyF, CV_32F);
    double information = 0;
    std::vector<Window> windows = candidateWindows(greyF);
    const std::vector<int> chosen = choose(windows, grey8.size(), shift);
    for (int i : chosen)
        prepare(greyF, windows[size_t(i)]);
    return align(windows, chosen, grey8, shift, information, correlation);
}

bool CPlacedFrames::refine(const cv::Mat& grey, cv::Point2d guess, Result& result) const
{
    if (m_frames.empty() || grey.cols != m_width || grey.rows != m_height || grey.type() != CV_32F)
        return false;
    // Kept frames by overlap with the guess, largest first (newest first among equals).
    std::vector<std::pair<double, int>> order;
    for (int i = int(m_frames.size()) - 1; i >= 0; --i) {
        const cv::Point2d s = guess - m_frames[size_t(i)].position;
        // Negative when the frames lie apart, which fails the test below. With 640 x 480 frames
        // and a side of 30, the overlap must exceed 120 pixels both ways.
        const double ow = m_width - std::abs(s.x), oh = m_height - std::abs(s.y);
        if (ow > 4 * m_side && oh > 4 * m_side)
            order.emplace_back(ow * oh, i);
    }
    if (order.empty())
        return false;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& l, const auto& r) { return l.first > r.first; });
    if (order.size() > size_t(kFramesPerRefine))
        order.resize(size_t(kFramesPerRefine));

    // The windows depend only on the new frame, so one list serves all the kept frames.
    std::vector<Window> windows = candidateWindows(grey);
    std::vector<std::vector<int>> chosen(order.size());
    for (size_t j = 0; j < order.size(); ++j) {
        const Kept& k = m_frames[size_t(order[j].second)];
        chosen[j] = choose(windows, k.grey.size(), guess - k.position);
        // Done here, before the parallel loop, so that the threads only read the shared windows
        // and each writes just its own answer.
        for (int i : chosen[j])
            prepare(grey, windows[size_t(i)]);
    }
    struct Answer {
        bool ok = false;
        cv::Point2d position;
        double information = 0, correlation = 0;
    };
    std::vector<Answer> answers(order.size());
    cv::parallel_for_(cv::Range(0, int(order.size())), [&](const cv::Range& range) {
        for (int j = range.start; j < range.end; ++j) {
            const Kept& k = m_frames[size_t(order[size_t(j)].second)];
            cv::Point2d shift = guess - k.position;
            Answer& a = answers[size_t(j)];
            a.ok = align(windows, chosen[size_t(j)], k.grey, shift, a.information, a.correlation);
            a.position = k.position + shift;
        }
    });

    // The information-weighted mean, without answers that disagree with it.
    for (int round = 0; round < 2; ++round) {
        cv::Point2d sum(0, 0);
        double weight = 0;
        for (const Answer& a : answers) {
            if (a.ok) {
                sum += a.position * a.information;
                weight += a.information;
            }
        }
        if (weight <= 0)
            return false;
        const cv::Point2d mean = sum / weight;
        bool dropped = false;
        for (Answer& a : answers) {
            if (a.ok && cv::norm(a.position - mean) > kDisagreement) {
                a.ok = false;
                dropped = true;
            }
        }
        // The second round accepts only if nothing more is dropped. `result` is filled in even
        // when it refuses, so callers must go by the return value.
        if (!dropped || round == 1) {
            result.position = mean;
            result.frames = 0;
            result.correlation = 1;
            for (const Answer& a : answers) {
                if (a.ok) {
                    ++result.frames;
                    result.correlation = std::min(result.correlation, a.correlation);
                }
            }
            return result.frames > 0 && !dropped;
        }
    }
    return false;
}
