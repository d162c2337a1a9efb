// A textured relief photographed at several focus positions, with its all-in-focus truth
// and depth map: a board with raised blocks, domes and a pit, printed with texture, lines
// and flat paint. Each frame is drawn in depth layers from the farthest to the nearest,
// every layer blurred by its own defocus and laid over the ones behind, so a blurred near
// edge spreads its light over the surface behind it as a lens does.
#pragma once

#include "edftestsupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace EdfTest {

struct Relief {
    std::vector<cv::Mat> frames; // 8-bit RGB, focus from the lowest surface to the highest
    cv::Mat truth;               // every point in focus
    cv::Mat depth;               // 32-bit float: the frame index at which each pixel is sharp
};

// Colour blobs from fine grain to patches of about 1/20 of the frame, the fine ones
// weaker, as a printed or grown surface looks.
inline cv::Mat reliefTexture(int width, int height, int seed, double s)
{
    cv::RNG rng(uint64_t(seed) * 7919 + 5);
    cv::Mat sum(height, width, CV_32FC3, cv::Scalar::all(128));
    const double sigmas[] = {1.0, 3.0, 9.0, 27.0 * s}, amplitudes[] = {14, 22, 30, 40};
    for (int k = 0; k < 4; ++k) {
        cv::Mat noise(height, width, CV_32FC3);
        rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(-1), cv::Scalar::all(1));
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), sigmas[k], sigmas[k], cv::BORDER_REFLECT);
        cv::Scalar mean, dev;
        cv::meanStdDev(noise, mean, dev);
        sum += noise * (amplitudes[k] / std::max(1e-6, (dev[0] + dev[1] + dev[2]) / 3) / 2);
    }
    cv::Mat out;
    sum.convertTo(out, CV_8UC3);
    return out;
}

// Height 0 (farthest) to 1 (nearest) and the printed surface, 8-bit RGB.
inline void reliefScene(int width, int height, int seed, cv::Mat& heightMap, cv::Mat& albedo)
{
    cv::RNG rng(uint64_t(seed) * 104729 + 17);
    const double s = width / 640.0; // shapes scale with the frame
    heightMap.create(height, width, CV_32F);
    // A gently tilted, waving board.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            heightMap.at<float>(y, x) = float(0.08 + 0.10 * x / width + 0.05 * std::sin(y / (60.0 * s)));
    albedo = reliefTexture(width, height, seed, s);
    // Printed lines across the board, dark and bright.
    for (int i = 0; i < 14; ++i) {
        const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
        const int v = i % 2 ? 235 : 25;
        cv::line(albedo, a, b, cv::Scalar(v, v, v - 10), std::max(1, int(2 * s)), cv::LINE_AA);
    }
    // Raised parts: blocks with steep sides (some flat-painted, dark or bright), domes, a pit.
    struct Part {
        cv::Rect box;
        float top;
        int kind; // 0 textured block, 1 dark flat block, 2 bright flat block, 3 dome, 4 pit
    };
    const int n = 9;
    std::vector<Part> parts;
    for (int i = 0; i < n; ++i) {
        const int w = int(rng.uniform(50.0, 150.0) * s), h = int(rng.uniform(40.0, 120.0) * s);
        const cv::Rect box(rng.uniform(0, std::max(1, width - w)), rng.uniform(0, std::max(1, height - h)), w,
                           h);
        parts.push_back({box & cv::Rect(0, 0, width, height), float(rng.uniform(0.45, 1.0)), i % 5});
    }
    for (const Part& p : parts) {
        if (p.box.empty())
            continue;
        const cv::Mat face = reliefTexture(p.box.width, p.box.height, seed * 31 + p.kind + p.box.x, s);
        for (int y = p.box.y; y < p.box.y + p.box.height; ++y)
            for (int x = p.box.x; x < p.box.x + p.box.width; ++x) {
                const double u = (x - p.box.x + 0.5) / p.box.width * 2 - 1;
                const double v = (y - p.box.y + 0.5) / p.box.height * 2 - 1;
                float& h = heightMap.at<float>(y, x);
                cv::Vec3b& c = albedo.at<cv::Vec3b>(y, x);
                const cv::Vec3b t = face.at<cv::Vec3b>(y - p.box.y, x - p.box.x);
                switch (p.kind) {
                case 0:
                    h = std::max(h, p.top);
                    c = t;
                    break;
                case 1: // dark paint with a faint grain
                    h = std::max(h, p.top);
                    c = cv::Vec3b(uchar(30 + t[0] / 16), uchar(32 + t[1] / 16), uchar(36 + t[2] / 16));
                    break;
                case 2: // bright paint with a faint grain
                    h = std::max(h, p.top);
                    c = cv::Vec3b(uchar(215 + t[0] / 16), uchar(212 + t[1] / 16), uchar(200 + t[2] / 16));
                    break;
                case 3: { // a dome over the inscribed ellipse
                    const double r2 = u * u + v * v;
                    if (r2 < 1) {
                        h = std::max(h, float(0.2 + (p.top - 0.2) * std::sqrt(1 - r2)));
                        c = t;
                    }
                    break;
                }
                default: { // a pit with sloped walls
                    const double r = std::max(std::abs(u), std::abs(v));
                    h = std::min(h, float(std::clamp(0.6 * (r - 0.7) / 0.3, 0.0, 0.6) * h / 0.6));
                    break;
                }
                }
            }
    }
    cv::max(heightMap, 0.0, heightMap);
    cv::min(heightMap, 1.0, heightMap);
}

// How the picture moves from frame to frame as the focus goes (the first frame stays put,
// and the truth and depth are in its geometry): magnification about the centre and a drift.
struct ReliefMotion {
    double zoomPerFrame = 0; // 0.001: each frame 0.1 % larger than the one before
    double driftX = 0;       // pixels per frame
    double driftY = 0;
};

// The relief at `count` focus positions spread evenly from height 0 to 1; maxBlur: the
// blur (Gaussian sigma, pixels of a 640-wide frame, scaled with the width) of a point a
// whole height range out of focus. noise: sensor noise in levels (0: none).
inline Relief reliefStack(int width, int height, int count, int seed = 1, double maxBlur = 9.0,
                          double noise = 1.5, const ReliefMotion& motion = ReliefMotion())
{
    constexpr int kLayers = 40;
    cv::Mat heightMap, albedo;
    reliefScene(width, height, seed, heightMap, albedo);
    Relief relief;
    relief.truth = albedo.clone();
    relief.depth = heightMap * double(std::max(1, count - 1));

    cv::Mat colour;
    albedo.convertTo(colour, CV_32FC3);
    std::vector<cv::Mat> masks(kLayers);
    std::vector<cv::Rect> boxes(kLayers);
    for (int j = 0; j < kLayers; ++j) {
        cv::Mat in;
        cv::inRange(heightMap, double(j) / kLayers, j + 1 == kLayers ? 1.01 : double(j + 1) / kLayers, in);
        if (cv::countNonZero(in) == 0)
            continue;
        in.convertTo(masks[size_t(j)], CV_32F, 1.0 / 255);
        boxes[size_t(j)] = cv::boundingRect(in);
    }
    const double blurScale = maxBlur * width / 640.0;
    cv::RNG rng(uint64_t(seed) * 7 + 3);
    for (int k = 0; k < count; ++k) {
        const double focus = count > 1 ? double(k) / (count - 1) : 0.0;
        cv::Mat acc(height, width, CV_32FC3, cv::Scalar::all(0));
        cv::Mat accAlpha(height, width, CV_32F, cv::Scalar(0));
        for (int j = 0; j < kLayers; ++j) {
            if (masks[size_t(j)].empty())
                continue;
            const double sigma = blurScale * std::abs((j + 0.5) / kLayers - focus);
            const int reach = int(std::ceil(3 * sigma)) + 1;
            const cv::Rect box =
                cv::Rect(boxes[size_t(j)].x - reach, boxes[size_t(j)].y - reach,
                         boxes[size_t(j)].width + 2 * reach, boxes[size_t(j)].height + 2 * reach) &
                cv::Rect(0, 0, width, height);
            cv::Mat alpha = masks[size_t(j)](box).clone(), layer;
            cv::Mat alpha3;
            cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, alpha3);
            cv::multiply(colour(box), alpha3, layer);
            if (sigma >= 0.3) {
                cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
                cv::GaussianBlur(layer, layer, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
                cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, alpha3);
            }
            // Over: the nearer layer covers what lies behind it by its blurred coverage.
            cv::Mat a = acc(box), aa = accAlpha(box);
            cv::Mat keep3 = cv::Scalar::all(1.0) - alpha3, keep = 1.0 - alpha;
            cv::multiply(a, keep3, a);
            a += layer;
            cv::multiply(aa, keep, aa);
            aa += alpha;
        }
        cv::Mat alpha3;
        cv::max(accAlpha, 1e-6, accAlpha);
        cv::merge(std::vector<cv::Mat>{accAlpha, accAlpha, accAlpha}, alpha3);
        cv::divide(acc, alpha3, acc);
        const double zoom = 1 + motion.zoomPerFrame * k;
        if (zoom != 1 || motion.driftX != 0 || motion.driftY != 0) {
            const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
            const cv::Matx23d m(zoom, 0, cx - zoom * cx + motion.driftX * k, 0, zoom,
                                cy - zoom * cy + motion.driftY * k);
            cv::warpAffine(acc, acc, m, acc.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
        }
        if (noise > 0) {
            cv::Mat n(acc.size(), CV_32FC3);
            rng.fill(n, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
            acc += n;
        }
        cv::Mat frame;
        acc.convertTo(frame, CV_8UC3);
        relief.frames.push_back(frame);
    }
    return relief;
}

} // namespace EdfTest
