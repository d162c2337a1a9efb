// Figures of a fused image against the stack it came from, for any stack, truth or not:
// - overshoot: share of pixels whose fused luma lies more than 10 levels outside the range
//   of every aligned input within +-1 px there (ringing, over- and undershoot);
// - glow: mean |low-pass(fused) - low-pass(the sharpest input there)| in luma levels, in
//   the band 2..32 px from strong depth edges, after a smooth gain field between the two
//   is taken out (light of a blurred edge spread over its surroundings);
// - detail: share of textured blocks whose fused sharpness is at least 90 % of the
//   sharpest input's there.
// The inputs are first brought onto the fused image without the engine under test: every
// input aligned to the middle one by chained ECC (affine, each to its neighbour), its gain
// matched to the middle one, then the fused image registered to the middle input (template
// match, then ECC) and every input warped into the fused image's grid; the figures are taken
// in the box where every warped input is valid. Where the depth is not given it is
// estimated: the sharpest input at each pixel by a local focus measure, low-texture pixels
// taking their nearest textured neighbour's.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace EdfTest {

struct StackFigures {
    double overshoot = 0;   // share of pixels, 0..1
    double glow = 0;        // luma levels
    double detail = 0;      // share of textured blocks, 0..1
    int texturedBlocks = 0; // blocks judged for detail
    double edgeShare = 0;   // share of pixels on strong depth edges
    double bandShare = 0;   // share of pixels in the glow band
};

namespace Measure {

constexpr int kMargin = 8;          // border left out (warped inputs keep their own pixels there)
constexpr double kOvershootDn = 10; // tolerance of the range, luma levels
constexpr double kBandNear = 2, kBandFar = 32;
constexpr double kLowPassSigma = 4;  // low-pass of the glow figure
constexpr double kFocusSigma = 4;    // window of the focus measure
constexpr double kEdgeShare = 0.25;  // a strong depth edge spans this share of the stack at least
constexpr int kBlock = 32;           // blocks of the detail figure
constexpr double kTexturedRms = 4.0; // RMS gradient (levels per px) of a textured block
constexpr double kDetailShare = 0.9; // fused sharpness against the sharpest input's

inline cv::Mat luma(const cv::Mat& rgb)
{
    cv::Mat y;
    cv::transform(rgb, y, cv::Matx13f(0.299f, 0.587f, 0.114f));
    cv::Mat f;
    y.convertTo(f, CV_32F);
    return f;
}

constexpr int kAlignSide = 1024; // ECC runs on images at most this large

inline cv::Matx33d toHomogeneous(const cv::Matx23d& m)
{
    return cv::Matx33d(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), 0, 0, 1);
}

inline cv::Matx23d compose(const cv::Matx23d& a, const cv::Matx23d& b) // a after b
{
    const cv::Matx33d m = toHomogeneous(a) * toHomogeneous(b);
    return cv::Matx23d(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2));
}

// The affine warp W with image(W x) ~ templ(x), refined by ECC from start at a size of at
// most kAlignSide (or full size when full); start when ECC does not converge.
inline cv::Matx23d ecc(const cv::Mat& templ, const cv::Mat& image, const cv::Matx23d& start,
                       bool full = false, int iterations = 60, double eps = 1e-5, int gauss = 5)
{
    const double s = full ? 1.0 : std::min(1.0, double(kAlignSide) / std::max(templ.cols, templ.rows));
    cv::Mat t = templ, i = image;
    if (s < 1.0) {
        cv::resize(templ, t, cv::Size(), s, s, cv::INTER_AREA);
        cv::resize(image, i, cv::Size(), s, s, cv::INTER_AREA);
    }
    cv::Mat w(2, 3, CV_32F);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            w.at<float>(r, c) = float(c == 2 ? start(r, c) * s : start(r, c));
    try {
        cv::findTransformECC(
            t, i, w, cv::MOTION_AFFINE,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, iterations, eps), cv::noArray(),
            gauss);
    } catch (const cv::Exception&) {
        return start;
    }
    cv::Matx23d out;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = c == 2 ? w.at<float>(r, c) / s : w.at<float>(r, c);
    return out;
}

// dst(x) = src(w x) in a grid of the given size: an exact integer shift when w moves every
// corner to within 0.1 px of the same whole-pixel shift (so an image that needs no
// resampling is not blurred), else cubic; outside the source dst is 0.
inline cv::Mat warpInto(const cv::Mat& src, const cv::Matx23d& w, cv::Size size,
                        int interpolation = cv::INTER_CUBIC)
{
    const double tx = std::round(w(0, 2)), ty = std::round(w(1, 2));
    bool shift = true;
    for (double cx : {0.0, double(size.width)})
        for (double cy : {0.0, double(size.height)}) {
            const double mx = w(0, 0) * cx + w(0, 1) * cy + w(0, 2),
                         my = w(1, 0) * cx + w(1, 1) * cy + w(1, 2);
            shift = shift && std::abs(mx - cx - tx) < 0.1 && std::abs(my - cy - ty) < 0.1;
        }
    cv::Mat m = shift ? cv::Mat(cv::Matx23d(1, 0, tx, 0, 1, ty)) : cv::Mat(w);
    cv::Mat out;
    cv::warpAffine(src, out, m, size, (shift ? cv::INTER_NEAREST : interpolation) | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

// The warp from the fused image's coordinates to the reference input's: the translation of
// the fused image's centre found by template matching at a reduced size, refined by ECC.
inline cv::Matx23d registerFused(const cv::Mat& fused, const cv::Mat& reference)
{
    const double s = std::min(1.0, 768.0 / std::max(reference.cols, reference.rows));
    cv::Mat r, f;
    cv::resize(reference, r, cv::Size(), s, s, cv::INTER_AREA);
    cv::resize(fused, f, cv::Size(), s, s, cv::INTER_AREA);
    const int mh = int(f.rows * 0.1) + 1, mw = int(f.cols * 0.1) + 1;
    const int ch = std::min(f.rows - 2 * mh, r.rows - 8), cw = std::min(f.cols - 2 * mw, r.cols - 8);
    cv::Matx23d g(1, 0, 0, 0, 1, 0);
    if (ch >= 8 && cw >= 8) {
        const int y0 = (f.rows - ch) / 2, x0 = (f.cols - cw) / 2;
        cv::Mat score;
        cv::matchTemplate(r, f(cv::Rect(x0, y0, cw, ch)), score, cv::TM_CCOEFF_NORMED);
        cv::Point best;
        cv::minMaxLoc(score, nullptr, nullptr, nullptr, &best);
        g(0, 2) = (best.x - x0) / s;
        g(1, 2) = (best.y - y0) / s;
    }
    g = ecc(fused, reference, g);
    if (std::max(fused.cols, fused.rows) > kAlignSide)
        g = ecc(fused, reference, g, true, 30, 1e-6, 3);
    return g;
}

// The gain that brings an aligned input to the reference's brightness: the median over an
// 8 x 6 grid of blocks of their mean ratios (block means hardly change with defocus).
inline double matchedGain(const cv::Mat& reference, const cv::Mat& aligned)
{
    const int b = int(0.06 * std::min(reference.cols, reference.rows));
    const cv::Rect inside(b, b, reference.cols - 2 * b, reference.rows - 2 * b);
    cv::Mat r, a;
    cv::resize(reference(inside), r, cv::Size(8, 6), 0, 0, cv::INTER_AREA);
    cv::resize(aligned(inside), a, cv::Size(8, 6), 0, 0, cv::INTER_AREA);
    std::vector<double> ratios;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            if (r.at<float>(y, x) > 10 && a.at<float>(y, x) > 10)
                ratios.push_back(double(r.at<float>(y, x)) / a.at<float>(y, x));
    if (ratios.empty())
        return 1.0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// Lumas of the inputs in the fused image's grid, aligned apart from the engine, and the box
// where all of them are valid.
inline std::vector<cv::Mat> alignedLumas(const std::vector<cv::Mat>& inputs, const cv::Mat& fusedLuma,
                                         cv::Rect* valid)
{
    std::vector<cv::Mat> lumas;
    for (const cv::Mat& in : inputs)
        lumas.push_back(luma(in));
    const size_t n = lumas.size(), ref = n / 2;
    std::vector<cv::Matx23d> w(n, cv::Matx23d(1, 0, 0, 0, 1, 0)); // reference -> input i
    for (int direction : {-1, 1}) {
        size_t previous = ref;
        for (long i = long(ref) + direction; i >= 0 && i < long(n); i += direction) {
            w[size_t(i)] =
                compose(ecc(lumas[previous], lumas[size_t(i)], cv::Matx23d(1, 0, 0, 0, 1, 0)), w[previous]);
            previous = size_t(i);
        }
    }
    const cv::Matx23d g = registerFused(fusedLuma, lumas[ref]); // fused -> reference
    const cv::Size size = fusedLuma.size();
    cv::Mat inside(size, CV_8U, cv::Scalar(1));
    std::vector<cv::Mat> out;
    for (size_t i = 0; i < n; ++i) {
        const cv::Matx23d m = compose(w[i], g);
        cv::Mat warped = warpInto(lumas[i], m, size);
        if (i != ref) {
            const cv::Mat onReference = warpInto(lumas[i], w[i], lumas[ref].size(), cv::INTER_LINEAR);
            warped *= matchedGain(lumas[ref], onReference);
        }
        out.push_back(warped);
        cv::Mat ones(lumas[i].size(), CV_8U, cv::Scalar(1));
        cv::Mat covered = warpInto(ones, m, size, cv::INTER_NEAREST);
        inside &= covered;
    }
    cv::erode(inside, inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    cv::Rect box = cv::boundingRect(inside);
    while (box.width > 64 && box.height > 64 && cv::countNonZero(inside(box)) < box.area())
        box = cv::Rect(box.x + 1, box.y + 1, box.width - 2, box.height - 2);
    if (valid)
        *valid = box;
    return out;
}

inline cv::Mat focusEnergy(const cv::Mat& y)
{
    cv::Mat s, lap, e;
    cv::GaussianBlur(y, s, cv::Size(0, 0), 1.0);
    cv::Laplacian(s, lap, CV_32F, 3);
    cv::multiply(lap, lap, e);
    cv::GaussianBlur(e, e, cv::Size(0, 0), kFocusSigma);
    return e;
}

inline cv::Rect inner(const cv::Size& size)
{
    return cv::Rect(kMargin, kMargin, std::max(0, size.width - 2 * kMargin),
                    std::max(0, size.height - 2 * kMargin));
}

// The index of the sharpest input at every pixel (32-bit float): from the focus measure,
// median-filtered, textureless pixels filled from their nearest textured neighbour.
inline cv::Mat estimateDepth(const std::vector<cv::Mat>& lumas)
{
    const cv::Size size = lumas[0].size();
    cv::Mat best(size, CV_32F, cv::Scalar(-1)), index(size, CV_8U, cv::Scalar(0)),
        sum(size, CV_32F, cv::Scalar(0));
    for (size_t i = 0; i < lumas.size(); ++i) {
        const cv::Mat e = focusEnergy(lumas[i]);
        sum += e;
        for (int y = 0; y < size.height; ++y) {
            const float* pe = e.ptr<float>(y);
            float* pb = best.ptr<float>(y);
            uchar* pi = index.ptr<uchar>(y);
            for (int x = 0; x < size.width; ++x)
                if (pe[x] > pb[x]) {
                    pb[x] = pe[x];
                    pi[x] = uchar(std::min<size_t>(i, 255));
                }
        }
    }
    cv::medianBlur(index, index, 7);
    // Textured where the best focus stands out of the stack's mean and above the noise.
    cv::Mat mean = sum / double(lumas.size());
    cv::Mat textured = (best > 2.0 * mean) & (best > 4.0);
    cv::Mat depth;
    index.convertTo(depth, CV_32F);
    if (cv::countNonZero(textured) == 0)
        return depth;
    cv::Mat dist, labels;
    cv::distanceTransform(~textured, dist, labels, cv::DIST_L2, 5, cv::DIST_LABEL_PIXEL);
    std::vector<float> value(size_t(size.area()) + 1, 0.0f);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (textured.at<uchar>(y, x))
                value[size_t(labels.at<int>(y, x))] = depth.at<float>(y, x);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            depth.at<float>(y, x) = value[size_t(labels.at<int>(y, x))];
    return depth;
}

// Distance (px) of every pixel from the nearest strong depth edge: a 5 x 5 window whose
// depths span at least kEdgeShare of the stack (and 2 frames).
inline cv::Mat edgeDistance(const cv::Mat& depth, int frames, double* edgeShare)
{
    const double span = std::max(2.0, kEdgeShare * (frames - 1));
    cv::Mat hi, lo;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    cv::dilate(depth, hi, kernel);
    cv::erode(depth, lo, kernel);
    cv::Mat edges = (hi - lo) >= span;
    if (edgeShare)
        *edgeShare = double(cv::countNonZero(edges)) / double(depth.total());
    cv::Mat dist;
    if (cv::countNonZero(edges) == 0)
        return cv::Mat(depth.size(), CV_32F, cv::Scalar(1e9));
    cv::distanceTransform(~edges, dist, cv::DIST_L2, 5);
    return dist;
}

inline double overshoot(const cv::Mat& fusedLuma, const std::vector<cv::Mat>& lumas)
{
    cv::Mat lo, hi;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (const cv::Mat& l : lumas) {
        cv::Mat a, b;
        cv::erode(l, a, kernel);
        cv::dilate(l, b, kernel);
        if (lo.empty()) {
            lo = a;
            hi = b;
        } else {
            cv::min(lo, a, lo);
            cv::max(hi, b, hi);
        }
    }
    const cv::Rect r = inner(fusedLuma.size());
    const cv::Mat f = fusedLuma(r);
    const cv::Mat below = lo(r) - kOvershootDn, above = hi(r) + kOvershootDn;
    const cv::Mat out = (f < below) | (f > above);
    return r.area() > 0 ? double(cv::countNonZero(out)) / double(r.area()) : 0.0;
}

// Fits fused ~ g(x, y) * reference, g a quadratic surface, on block means outside the band.
inline cv::Mat gainField(const cv::Mat& fused, const cv::Mat& reference, const cv::Mat& outside)
{
    constexpr int kStep = 16, kTerms = 6;
    const cv::Size size = fused.size();
    auto terms = [&](double x, double y, double* t) {
        const double u = x / size.width * 2 - 1, v = y / size.height * 2 - 1;
        t[0] = 1;
        t[1] = u;
        t[2] = v;
        t[3] = u * u;
        t[4] = u * v;
        t[5] = v * v;
    };
    std::vector<double> rows;
    std::vector<double> rhs;
    for (int pass = 0; pass < 2 && rhs.size() < 2 * kTerms; ++pass) {
        rows.clear();
        rhs.clear();
        for (int y = 0; y + kStep <= size.height; y += kStep)
            for (int x = 0; x + kStep <= size.width; x += kStep) {
                const cv::Rect b(x, y, kStep, kStep);
                if (pass == 0 && cv::countNonZero(outside(b)) < kStep * kStep / 2)
                    continue;
                const double f = cv::mean(fused(b))[0], r = cv::mean(reference(b))[0];
                double t[kTerms];
                terms(x + kStep / 2.0, y + kStep / 2.0, t);
                for (double v : t)
                    rows.push_back(v * r);
                rhs.push_back(f);
            }
    }
    cv::Mat gain(size, CV_32F, cv::Scalar(1));
    if (rhs.size() < size_t(kTerms))
        return gain;
    cv::Mat a(int(rhs.size()), kTerms, CV_64F, rows.data()), b(int(rhs.size()), 1, CV_64F, rhs.data()), c;
    if (!cv::solve(a, b, c, cv::DECOMP_SVD))
        return gain;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            double t[kTerms];
            terms(x + 0.5, y + 0.5, t);
            double g = 0;
            for (int k = 0; k < kTerms; ++k)
                g += c.at<double>(k) * t[k];
            gain.at<float>(y, x) = float(g);
        }
    return gain;
}

// The fused luma with the smooth gain field between it and the target taken out: an
// engine's own exposure levelling is no overshoot.
inline cv::Mat levelledTo(const cv::Mat& fusedLuma, const cv::Mat& target)
{
    const cv::Mat everywhere(fusedLuma.size(), CV_8U, cv::Scalar(255));
    cv::Mat gain = gainField(fusedLuma, target, everywhere), levelled;
    cv::max(gain, 0.1, gain);
    cv::divide(fusedLuma, gain, levelled);
    return levelled;
}

inline double glow(const cv::Mat& fusedLuma, const std::vector<cv::Mat>& lumas, const cv::Mat& depth,
                   const cv::Mat& distance, double* bandShare, cv::Mat* map = nullptr)
{
    const cv::Size size = fusedLuma.size();
    cv::Mat lowFused, reference(size, CV_32F, cv::Scalar(0));
    cv::GaussianBlur(fusedLuma, lowFused, cv::Size(0, 0), kLowPassSigma);
    for (size_t i = 0; i < lumas.size(); ++i) {
        cv::Mat low;
        cv::GaussianBlur(lumas[i], low, cv::Size(0, 0), kLowPassSigma);
        const cv::Mat here = (depth >= float(i) - 0.5f) & (depth < float(i) + 0.5f);
        low.copyTo(reference, here);
    }
    cv::Mat band = (distance >= kBandNear) & (distance <= kBandFar);
    cv::Mat border(size, CV_8U, cv::Scalar(0));
    border(inner(size)).setTo(255);
    band &= border;
    const cv::Mat gain = gainField(lowFused, reference, ~band & border);
    const int n = cv::countNonZero(band);
    if (bandShare)
        *bandShare = double(n) / double(size.area());
    if (n == 0)
        return 0;
    cv::Mat diff;
    cv::multiply(reference, gain, diff);
    cv::absdiff(lowFused, diff, diff);
    if (map) {
        *map = cv::Mat(size, CV_32F, cv::Scalar(0));
        diff.copyTo(*map, band);
    }
    return cv::mean(diff, band)[0];
}

inline double blockSharpness(const cv::Mat& gradient, const cv::Rect& b)
{
    return std::sqrt(cv::mean(gradient(b))[0]);
}

inline cv::Mat squaredGradient(const cv::Mat& y)
{
    cv::Mat s, gx, gy, g;
    cv::GaussianBlur(y, s, cv::Size(0, 0), 0.8);
    cv::Sobel(s, gx, CV_32F, 1, 0, 3, 0.125);
    cv::Sobel(s, gy, CV_32F, 0, 1, 3, 0.125);
    cv::magnitude(gx, gy, g);
    cv::multiply(g, g, g);
    return g;
}

inline double detail(const cv::Mat& fusedLuma, const std::vector<cv::Mat>& lumas, int* textured)
{
    const cv::Mat fg = squaredGradient(fusedLuma);
    std::vector<cv::Mat> ig;
    for (const cv::Mat& l : lumas)
        ig.push_back(squaredGradient(l));
    int blocks = 0, kept = 0;
    const cv::Rect area = inner(fusedLuma.size());
    for (int y = area.y; y + kBlock <= area.br().y; y += kBlock)
        for (int x = area.x; x + kBlock <= area.br().x; x += kBlock) {
            const cv::Rect b(x, y, kBlock, kBlock);
            double sharpest = 0;
            for (const cv::Mat& g : ig)
                sharpest = std::max(sharpest, blockSharpness(g, b));
            if (sharpest < kTexturedRms)
                continue;
            ++blocks;
            if (blockSharpness(fg, b) >= kDetailShare * sharpest)
                ++kept;
        }
    if (textured)
        *textured = blocks;
    return blocks ? double(kept) / blocks : 1.0;
}

} // namespace Measure

// The figures of `fused` against its stack; depth (32-bit float, the index of the input in
// focus at each pixel, in the fused image's grid) is estimated when empty.
// glowMap, when given, receives the glow per pixel of the band (luma levels, 32-bit float,
// 0 outside the box where every aligned input is valid).
inline StackFigures measureStack(const cv::Mat& fused, const std::vector<cv::Mat>& inputs,
                                 const cv::Mat& knownDepth = cv::Mat(), cv::Mat* glowMap = nullptr)
{
    StackFigures figures;
    if (fused.empty() || inputs.empty())
        return figures;
    const cv::Mat wholeLuma = Measure::luma(fused);
    cv::Rect box;
    std::vector<cv::Mat> lumas = Measure::alignedLumas(inputs, wholeLuma, &box);
    if (box.area() == 0)
        return figures;
    for (cv::Mat& l : lumas)
        l = l(box);
    const cv::Mat fusedLuma = wholeLuma(box);
    cv::Mat mean(fusedLuma.size(), CV_32F, cv::Scalar(0));
    for (const cv::Mat& l : lumas)
        mean += l / double(lumas.size());
    figures.overshoot = Measure::overshoot(Measure::levelledTo(fusedLuma, mean), lumas);
    const cv::Mat depth = knownDepth.empty() ? Measure::estimateDepth(lumas) : knownDepth(box);
    const cv::Mat distance = Measure::edgeDistance(depth, int(inputs.size()), &figures.edgeShare);
    cv::Mat map;
    figures.glow =
        Measure::glow(fusedLuma, lumas, depth, distance, &figures.bandShare, glowMap ? &map : nullptr);
    if (glowMap) {
        *glowMap = cv::Mat(fused.size(), CV_32F, cv::Scalar(0));
        map.copyTo((*glowMap)(box));
    }
    figures.detail = Measure::detail(fusedLuma, lumas, &figures.texturedBlocks);
    return figures;
}

} // namespace EdfTest
