// Figures of a fused image against the stack it came from, for any stack, truth or not:
// - overshoot: share of pixels whose fused luma lies more than 10 levels outside the range
//   of every aligned input within +-1 px there (ringing, over- and undershoot);
// - glow: mean |low-pass(fused) - low-pass(the sharpest input there)| in luma levels, in
//   the band 2..32 px from strong depth edges, after a smooth gain field between the two
//   is taken out (light of a blurred edge spread over its surroundings);
// - detail: share of textured blocks whose fused sharpness is at least 90 % of the
//   sharpest input's there.
// The inputs are first brought onto the fused image (mean brightness, shift and zoom, as
// the engine aligns). Where the depth is not given it is estimated: the sharpest input at
// each pixel by a local focus measure, low-texture pixels taking their nearest textured
// neighbour's.
#pragma once

#include "cedfengine.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

// Lumas of the inputs brought onto the fused image: scaled to its mean brightness, then
// shifted and zoomed by the engine's own estimate (nearest neighbour, as the engine warps).
inline std::vector<cv::Mat> alignedLumas(const std::vector<cv::Mat>& inputs, const cv::Mat& fused)
{
    std::vector<cv::Mat> out;
    const double fusedMean = cv::mean(luma(fused))[0];
    for (const cv::Mat& in : inputs) {
        cv::Mat frame = in.clone();
        const double m = cv::mean(luma(frame))[0];
        if (m > 0)
            frame.convertTo(frame, CV_8UC3, fusedMean / m);
        int x = 0, y = 0;
        float z = 1.0f;
        CEdfEngine::estimateShiftZoom(frame, fused, x, y, z);
        CEdfEngine::warpShiftZoom(frame, -x, -y, 1.0f / z);
        out.push_back(luma(frame));
    }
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
// focus at each pixel) is estimated when empty.
// glowMap, when given, receives the glow per pixel of the band (luma levels, 32-bit float).
inline StackFigures measureStack(const cv::Mat& fused, const std::vector<cv::Mat>& inputs,
                                 const cv::Mat& knownDepth = cv::Mat(), cv::Mat* glowMap = nullptr)
{
    StackFigures figures;
    if (fused.empty() || inputs.empty())
        return figures;
    const std::vector<cv::Mat> lumas = Measure::alignedLumas(inputs, fused);
    const cv::Mat fusedLuma = Measure::luma(fused);
    figures.overshoot = Measure::overshoot(fusedLuma, lumas);
    const cv::Mat depth = knownDepth.empty() ? Measure::estimateDepth(lumas) : knownDepth;
    const cv::Mat distance = Measure::edgeDistance(depth, int(inputs.size()), &figures.edgeShare);
    figures.glow = Measure::glow(fusedLuma, lumas, depth, distance, &figures.bandShare, glowMap);
    figures.detail = Measure::detail(fusedLuma, lumas, &figures.texturedBlocks);
    return figures;
}

} // namespace EdfTest
