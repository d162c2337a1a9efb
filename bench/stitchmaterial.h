// Stitching material made apart from the engine's own tuning: a serpentine stage scan over
// three rows of the camera-SDK stand-in's specimen, photographed at twice the frame's
// resolution and taken down to frame pixels at sub-pixel positions, with moves of 60 to 140
// pixels per frame (at 1920 wide; proportionally less on smaller frames), a 5-frame pause, a
// jump of one frame width ahead for 4 frames and back, sensor noise, vignetting, +-1 % gain
// flicker and JPEG at quality 95. The true top-left corner of every frame is known, and a
// run's positions can be scored against it.
#pragma once

#include "specimen.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace stitchmaterial {

struct Options {
    int width = 1920, height = 1080;
    int rows = 3;
    double rowLength = 3.0; // travel along a row, in frame widths
    double rowStep = 0.7;   // distance between rows, in frame heights
    double minMove = 60;    // per frame, in pixels of a 1920-wide frame
    double maxMove = 140;
    int pauseAt = 25, pauseLength = 5;
    int jumpAt = 40, jumpLength = 4; // frames one frame width ahead along the row
    double readNoise = 1.2;          // sensor noise: sigma^2 = read^2 + shot * level
    double shotNoise = 0.04;
    double vignetting = 0.2; // light lost in the corners
    double flicker = 0.01;   // gain varies by up to this share from frame to frame
    int jpegQuality = 95;    // 0: no JPEG round trip
    uint64_t seed = 33;
};

struct Frame {
    cv::Point2d topLeft; // frame pixels; the specimen has two of its pixels per frame pixel
    bool away = false;   // part of the jump
    bool pause = false;  // repeats the previous frame's position
};

// The stage path: rows travelled left to right, then right to left, joined by moves down.
inline std::vector<Frame> path(const Options& o)
{
    cv::RNG rng(o.seed);
    const double unit = o.width / 1920.0;
    const double rowLength = o.rowLength * o.width, rowStep = o.rowStep * o.height;
    const double period = rowLength + rowStep;
    const double total = (o.rows - 1) * period + rowLength;
    std::vector<Frame> frames;
    double travelled = 0;
    auto at = [&](double along) {
        const int row = std::min(int(along / period), o.rows - 1);
        const double within = along - row * period;
        cv::Point2d p(0, row * rowStep);
        if (within <= rowLength || row == o.rows - 1) {
            const double w = std::min(within, rowLength);
            p.x = row % 2 == 0 ? w : rowLength - w;
        } else {
            p.x = row % 2 == 0 ? rowLength : 0;
            p.y += within - rowLength;
        }
        return p;
    };
    cv::Point2d last(0, 0);
    while (travelled < total) {
        const int index = int(frames.size());
        Frame f;
        if (index >= o.jumpAt && index < o.jumpAt + o.jumpLength) {
            // One frame width ahead of the last position, whichever way the row runs.
            const int row = std::min(int(travelled / period), o.rows - 1);
            f.topLeft = last + cv::Point2d(row % 2 == 0 ? o.width : -o.width, 0);
            f.away = true;
            frames.push_back(f);
            continue;
        }
        if (index > o.pauseAt && index < o.pauseAt + o.pauseLength) {
            f.topLeft = last;
            f.pause = true;
            frames.push_back(f);
            continue;
        }
        if (index > 0)
            travelled = std::min(total, travelled + rng.uniform(o.minMove, o.maxMove) * unit);
        cv::Point2d p = at(travelled);
        // The stage wanders a little across its direction of travel.
        const double across = rng.uniform(-1.5, 1.5) * unit;
        const int row = std::min(int(travelled / period), o.rows - 1);
        if (travelled - row * period <= rowLength)
            p.y += across;
        else
            p.x += across;
        f.topLeft = p;
        last = p;
        frames.push_back(f);
        if (travelled >= total)
            break;
    }
    return frames;
}

// Where the scan's origin lies on the specimen (specimen pixels): the scan is centred on
// the tissue at the slide's centre.
inline cv::Point2d specimenOrigin(const Options& o)
{
    const double w = (o.rowLength + 1) * o.width, h = (o.rows - 1) * o.rowStep * o.height + o.height;
    return {-w, -h}; // two specimen pixels per frame pixel
}

// The frame of `f` as a camera would deliver it (RGB, 8 bits), `index` choosing its noise
// and flicker.
inline cv::Mat photograph(const Options& o, const Frame& f, int index)
{
    const cv::Point2d origin = specimenOrigin(o);
    const double sx = origin.x + 2 * f.topLeft.x, sy = origin.y + 2 * f.topLeft.y;
    const int margin = 4;
    const int64_t x0 = int64_t(std::floor(sx)) - margin, y0 = int64_t(std::floor(sy)) - margin;
    standin::FrameRequest r;
    r.width = 2 * o.width + 2 * margin + 2;
    r.height = 2 * o.height + 2 * margin + 2;
    r.centreX = double(x0) + r.width / 2.0;
    r.centreY = double(y0) + r.height / 2.0;
    r.focus = standin::specimenDepth(0, 0);
    const int64_t stride = (int64_t(r.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> buffer(size_t(stride * r.height));
    standin::renderFrame(r, buffer.data(), stride);
    cv::Mat wrapped(r.height, r.width, CV_8UC3, buffer.data(), size_t(stride)), fine;
    cv::flip(wrapped, fine, 0); // the renderer writes bottom-up BGR
    cv::cvtColor(fine, fine, cv::COLOR_BGR2RGB);

    // Each frame pixel sees about two by two specimen pixels: smooth with a [1 2 1] / 4
    // kernel, then sample at the frame pixels' centres.
    cv::Mat smooth;
    fine.convertTo(smooth, CV_32FC3);
    const cv::Mat k = (cv::Mat_<float>(1, 3) << 0.25f, 0.5f, 0.25f);
    cv::sepFilter2D(smooth, smooth, CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    // Frame pixel (i, j) is centred on specimen (sx + 2 i + 1, sy + 2 j + 1), which is pixel
    // (sx + 2 i + 0.5 - x0) of the fine image in OpenCV's centre convention.
    const cv::Mat map = (cv::Mat_<double>(2, 3) << 2, 0, sx + 0.5 - double(x0), 0, 2, sy + 0.5 - double(y0));
    cv::Mat frame;
    cv::warpAffine(smooth, frame, map, cv::Size(o.width, o.height), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REFLECT);

    cv::RNG rng(o.seed * 1000003ull + uint64_t(index) * 7919ull + 1);
    const double gain = 1 + rng.uniform(-o.flicker, o.flicker);
    const double cx = (o.width - 1) / 2.0, cy = (o.height - 1) / 2.0, r2 = cx * cx + cy * cy;
    cv::Mat noise(frame.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 1);
    cv::Mat out(frame.size(), CV_8UC3);
    for (int y = 0; y < frame.rows; ++y) {
        const float* p = frame.ptr<float>(y);
        const float* n = noise.ptr<float>(y);
        uint8_t* q = out.ptr<uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x) {
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2;
            const double g = gain * (1 - o.vignetting * d2);
            for (int c = 0; c < 3; ++c) {
                const double level = std::max(0.0, p[3 * x + c] * g);
                const double sigma = std::sqrt(o.readNoise * o.readNoise + o.shotNoise * level);
                q[3 * x + c] = cv::saturate_cast<uint8_t>(level + sigma * n[3 * x + c]);
            }
        }
    }
    if (o.jpegQuality > 0) {
        std::vector<uint8_t> jpeg;
        cv::Mat bgr;
        cv::cvtColor(out, bgr, cv::COLOR_RGB2BGR);
        cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
        cv::cvtColor(cv::imdecode(jpeg, cv::IMREAD_COLOR), out, cv::COLOR_BGR2RGB);
    }
    return out;
}

// Every frame of a path, in order.
inline std::vector<cv::Mat> photographs(const Options& o, const std::vector<Frame>& frames)
{
    std::vector<cv::Mat> out;
    for (size_t i = 0; i < frames.size(); ++i)
        out.push_back(photograph(o, frames[i], int(i)));
    return out;
}

// Frames that must not reach the mosaic: `index` out of focus (blurred as by a defocused lens,
// sigma 2 pixels), and a frame of other content than the scan's (the same camera over another
// part of the slide, two frame heights below the scan's last row).
inline cv::Mat outOfFocus(const cv::Mat& frame)
{
    cv::Mat out;
    cv::GaussianBlur(frame, out, cv::Size(), 2.0, 2.0, cv::BORDER_REFLECT);
    return out;
}

inline cv::Mat elsewhere(const Options& o, int index)
{
    Frame f;
    f.topLeft = cv::Point2d(0.5 * o.width, (o.rows - 1) * o.rowStep * o.height + 3 * o.height);
    return photograph(o, f, index);
}

// What a run made of the material: per frame its found top-left corner (any origin) and its
// status (1 painted, 2 good, 3 lost, 4 bad).
struct Found {
    cv::Point2d at;
    int status = 0;
};

struct Score {
    int frames = 0, onPath = 0, placed = 0;
    double placedShare = 0;
    double median = -1, p95 = -1, worst = -1; // px, over the placed frames
    bool jumpLost = false;                    // a frame of the jump reported lost, none of them placed
    bool regained = false;                    // after the jump a frame was painted at its true position
    int awayPlaced = 0;                       // frames of the jump that were placed anyway
};

// Errors are taken relative to the first frame, which every run places at its origin.
inline Score score(const std::vector<Frame>& truth, const std::vector<Found>& found)
{
    Score s;
    const size_t n = std::min(truth.size(), found.size());
    s.frames = int(n);
    if (n == 0)
        return s;
    std::vector<double> errors;
    int jumpEnd = -1;
    for (size_t i = 0; i < n; ++i) {
        const bool placed = found[i].status == 1 || found[i].status == 2;
        if (truth[i].away) {
            jumpEnd = int(i);
            s.jumpLost = s.jumpLost || found[i].status == 3;
            s.awayPlaced += placed;
            continue;
        }
        ++s.onPath;
        if (!placed)
            continue;
        ++s.placed;
        const double e = cv::norm((found[i].at - found[0].at) - (truth[i].topLeft - truth[0].topLeft));
        errors.push_back(e);
        if (jumpEnd >= 0 && int(i) > jumpEnd && found[i].status == 1 && e < 1.0)
            s.regained = true;
    }
    s.jumpLost = s.jumpLost && s.awayPlaced == 0;
    s.placedShare = s.onPath ? double(s.placed) / s.onPath : 0;
    if (!errors.empty()) {
        std::sort(errors.begin(), errors.end());
        s.median = errors[errors.size() / 2];
        s.p95 = errors[std::min(errors.size() - 1, size_t(std::ceil(0.95 * double(errors.size())) - 1))];
        s.worst = errors.back();
    }
    return s;
}

} // namespace stitchmaterial
