// A stage scan for the stitching benchmark and tests, photographed through the camera-SDK
// stand-in's specimen renderer: a serpentine path (rows one frame and more long, row spacing
// leaving a quarter of a frame of overlap), a pause, and a jump far away and back. Every
// frame's true top-left corner is known in specimen pixels.
#pragma once

#include "specimen.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace stitchscan {

struct ScanFrame {
    cv::Point2d topLeft; // specimen pixels
    bool away = false;   // part of the jump, no overlap with the scan
};

// The path: `count` frames of width x height moving about a quarter frame per frame along
// rows of three frame widths, rows 0.75 frame heights apart; frames `pauseAt`..+2 repeat a
// position, frames `jumpAt`..+`jumpLength`-1 lie far away before the scan goes on.
inline std::vector<ScanFrame> serpentine(int width, int height, int count, int pauseAt, int jumpAt,
                                         int jumpLength)
{
    const double rowLength = 3.0 * width, rowStep = 0.75 * height;
    const double speed = 0.23 * width + 0.37; // per frame, with a sub-pixel part
    const double start[2] = {5000.25, 3000.5};
    std::vector<ScanFrame> frames;
    double travelled = 0;
    while (int(frames.size()) < count) {
        ScanFrame f;
        const int index = int(frames.size());
        if (index >= jumpAt && index < jumpAt + jumpLength) {
            f.topLeft = {start[0] + 40000 + 0.3 * width * (index - jumpAt), start[1] + 30000};
            f.away = true;
            frames.push_back(f);
            continue;
        }
        if (!(index > pauseAt && index <= pauseAt + 2))
            travelled += (index == 0 ? 0 : speed);
        const double period = rowLength + rowStep;
        const int row = int(travelled / period);
        const double within = travelled - row * period;
        double x, y = row * rowStep;
        if (within < rowLength) {
            x = row % 2 == 0 ? within : rowLength - within;
        } else {
            x = row % 2 == 0 ? rowLength : 0;
            y += within - rowLength;
        }
        f.topLeft = {start[0] + x, start[1] + y};
        frames.push_back(f);
    }
    return frames;
}

// The specimen under a field of width x height whose top-left pixel is at `topLeft`, as a
// top-down RGB image. noiseSeed 0 renders without sensor noise.
inline cv::Mat photograph(cv::Point2d topLeft, int width, int height, uint64_t noiseSeed)
{
    standin::FrameRequest r;
    r.width = width;
    r.height = height;
    r.centreX = topLeft.x + width / 2.0;
    r.centreY = topLeft.y + height / 2.0;
    r.noiseSeed = noiseSeed;
    const int64_t stride = (int64_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> buffer(size_t(stride * height));
    standin::renderFrame(r, buffer.data(), stride);
    cv::Mat wrapped(height, width, CV_8UC3, buffer.data(), size_t(stride));
    cv::Mat flipped, rgb;
    cv::flip(wrapped, flipped, 0);
    cv::cvtColor(flipped, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

} // namespace stitchscan
