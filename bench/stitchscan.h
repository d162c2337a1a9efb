// A stage scan for the stitching benchmark and tests, photographed through the camera-SDK
// stand-in's specimen renderer: a serpentine path (rows one frame and more long, row spacing
// leaving a quarter of a frame of overlap), a pause, and a jump far away and back. Every
// frame's true top-left corner is known in specimen pixels.
#pragma once

#include "specimen.h"
#include "stitchmaterial.h"
#include "ztprocessor.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace stitchscan {

struct ScanFrame {
    // Specimen pixels. At one specimen pixel per frame pixel the renderer starts a frame on
    // the nearest whole specimen pixel, so that is where the stage truly put it.
    cv::Point2d topLeft;
    bool away = false; // part of the jump, no overlap with the scan
};

// The path: `count` frames of width x height moving about a quarter frame per frame along
// rows of three frame widths, rows 0.75 frame heights apart; frames `pauseAt`..+2 repeat a
// position, frames `jumpAt`..+`jumpLength`-1 lie far away before the scan goes on.
inline std::vector<ScanFrame> serpentine(int width, int height, int count, int pauseAt, int jumpAt,
                                         int jumpLength)
{
    const double rowLength = 3.0 * width, rowStep = 0.75 * height;
    const double speed = 0.23 * width + 0.37; // per frame, with a sub-pixel part
    const double start[2] = {-1.6 * width + 0.25,
                             -0.6 * height + 0.5}; // the tissue lies at the slide's centre
    std::vector<ScanFrame> frames;
    double travelled = 0;
    while (int(frames.size()) < count) {
        ScanFrame f;
        const int index = int(frames.size());
        if (index >= jumpAt && index < jumpAt + jumpLength) {
            f.topLeft = {std::round(start[0] + 40000 + 0.3 * width * (index - jumpAt)),
                         std::round(start[1] + 30000)};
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
        f.topLeft = {double(std::llround(start[0] + x)), double(std::llround(start[1] + y))};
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
    r.focus = standin::specimenDepth(0, 0); // focused once, at the slide's centre
    const int64_t stride = (int64_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> buffer(size_t(stride * height));
    standin::renderFrame(r, buffer.data(), stride);
    cv::Mat wrapped(height, width, CV_8UC3, buffer.data(), size_t(stride));
    cv::Mat flipped, rgb;
    cv::flip(wrapped, flipped, 0);
    cv::cvtColor(flipped, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

struct ScanResult {
    std::vector<ScanFrame> truth;
    std::vector<cv::Point2d> found; // registered top-left corners, stitch coordinates
    std::vector<int> status;
    std::vector<int> events;
    std::vector<double> errors; // position error of every good frame (status 1 or 2), pixels
    double medianError = -1, p95Error = -1;
    double psnr = 0;         // mosaic against the noise-free specimen over the painted area
    double coveredShare = 0; // share of the truth path's frame rectangles that is painted
    double msPerFrame = 0;
    cv::Mat mosaic, mask; // the finished mosaic (RGB) and its painted area
    cv::Mat truthImage;   // the noise-free specimen under the mosaic
};

// What the processor reported for each frame (the position registration found, stitch
// coordinates, and the status) and the events it raised.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    CZtProcessor* processor = nullptr;
    std::vector<cv::Point2d> found;
    std::vector<int> status, events;
    std::vector<CZtProcessor::Paste> pastes; // what became of each frame on its way to the mosaic
    bool failed = false;
    static void show(void* user, const uint8_t*, int, int, int, int, int, int, int, int, int status, float,
                     bool, bool)
    {
        auto* r = static_cast<Recorder*>(user);
        const cv::Point2d at = r->processor->lastRegisteredPosition();
        const CZtProcessor::Paste paste = r->processor->lastPaste();
        std::lock_guard<std::mutex> lock(r->mutex);
        r->found.push_back(at);
        r->status.push_back(status);
        r->pastes.push_back(paste);
        r->changed.notify_all();
    }
    static void event(void* user, int code)
    {
        auto* r = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.push_back(code);
        r->failed = r->failed || code == CZtProcessor::EventFailure || code == CZtProcessor::EventOutOfMemory;
        r->changed.notify_all();
    }
};

// Starts `processor` (made with the recorder's callbacks) and pushes the frames one by one,
// each registered before the next is pushed, as stitch_sequence does; then stops it and
// lets the compositor finish. Returns the milliseconds per frame.
inline double stitchEach(CZtProcessor& processor, Recorder& recorder, const std::vector<cv::Mat>& frames)
{
    recorder.processor = &processor;
    processor.start();
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < frames.size(); ++i) {
        processor.pushFrame(frames[i].data, frames[i].cols, frames[i].rows, 8, int(frames[i].step));
        std::unique_lock<std::mutex> lock(recorder.mutex);
        recorder.changed.wait(lock, [&] { return recorder.status.size() > i || recorder.failed; });
        if (recorder.failed)
            break;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() /
        double(std::max<size_t>(frames.size(), 1));
    processor.stop();
    processor.canvas().pauseCompositor(false);
    processor.canvas().drain();
    return ms;
}

// Runs a scan through the processor frame by frame, then finishes the mosaic as the stitch
// view does and measures it against the truth.
inline ScanResult runScan(int width, int height, int count, int pauseAt, int jumpAt, int jumpLength)
{
    ScanResult result;
    result.truth = serpentine(width, height, count, pauseAt, jumpAt, jumpLength);
    std::vector<cv::Mat> frames;
    for (size_t i = 0; i < result.truth.size(); ++i)
        frames.push_back(photograph(result.truth[i].topLeft, width, height, 1000 + i));

    Recorder recorder;
    CZtProcessor processor(width, height, 4 * width, 4 * height, 0, &Recorder::show, &Recorder::event,
                           &recorder, 0, 0, 2);
    processor.seedRandom(7);
    result.msPerFrame = stitchEach(processor, recorder, frames);
    result.found = recorder.found;
    result.status = recorder.status;
    result.events = recorder.events;

    const cv::Point2d origin0 = result.truth[0].topLeft;
    for (size_t i = 0; i < result.status.size(); ++i) {
        if (result.status[i] != 1 && result.status[i] != 2)
            continue;
        const cv::Point2d expected = result.truth[i].topLeft - origin0;
        result.errors.push_back(cv::norm(result.found[i] - result.found[0] - expected));
    }
    if (!result.errors.empty()) {
        std::vector<double> sorted = result.errors;
        std::sort(sorted.begin(), sorted.end());
        result.medianError = sorted[sorted.size() / 2];
        result.p95Error =
            sorted[std::min(sorted.size() - 1, size_t(std::ceil(0.95 * double(sorted.size())) - 1))];
    }

    int x = 0, y = 0, w = 0, h = 0;
    processor.stitchedRect(x, y, w, h);
    if (w <= 0 || h <= 0)
        return result;
    const size_t stride = (size_t(24) * size_t(w) + 31) / 32 * 4;
    std::vector<uint8_t> buffer(stride * size_t(h));
    if (!processor.canvas().render(buffer.data(), w, h, x, y, w, h))
        return result;
    result.mosaic = cv::Mat(h, w, CV_8UC3, buffer.data(), stride).clone();
    cv::Mat image, mask;
    processor.canvas().snapshot(image, mask);
    result.mask = mask(cv::Rect(x, y, w, h)).clone();

    // Where the mosaic's top-left pixel lies on the specimen.
    const cv::Point g = processor.canvas().growthOffset(), o = processor.canvas().origin();
    const cv::Point2d mosaicTopLeft = origin0 + cv::Point2d(x - o.x - g.x, y - o.y - g.y);
    result.truthImage = photograph(mosaicTopLeft, w, h, 0);
    const cv::Mat& truthImage = result.truthImage;
    double squared = 0;
    int64_t pixels = 0;
    for (int r = 0; r < h; ++r) {
        const uint8_t* m = result.mask.ptr<uint8_t>(r);
        const uint8_t* a = result.mosaic.ptr<uint8_t>(r);
        const uint8_t* b = truthImage.ptr<uint8_t>(r);
        for (int c = 0; c < w; ++c) {
            if (m[c] != 255)
                continue;
            for (int k = 0; k < 3; ++k) {
                const double d = double(a[3 * c + k]) - b[3 * c + k];
                squared += d * d;
            }
            ++pixels;
        }
    }
    if (pixels > 0)
        result.psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / (3.0 * double(pixels)), 1e-12));

    // Coverage of the scanned path (the frames that were not away), outside the mosaic too.
    std::vector<cv::Rect> rects;
    cv::Rect bounds(0, 0, w, h);
    for (const ScanFrame& f : result.truth) {
        if (f.away)
            continue;
        const cv::Point2d at = f.topLeft - mosaicTopLeft;
        rects.emplace_back(int(std::round(at.x)), int(std::round(at.y)), width, height);
        bounds |= rects.back();
    }
    cv::Mat path = cv::Mat::zeros(bounds.height, bounds.width, CV_8UC1);
    for (const cv::Rect& r : rects)
        path(r - bounds.tl()).setTo(255);
    int64_t inPath = 0, painted = 0;
    for (int r = 0; r < path.rows; ++r) {
        const uint8_t* p = path.ptr<uint8_t>(r);
        const int my = r + bounds.y;
        for (int c = 0; c < path.cols; ++c) {
            if (!p[c])
                continue;
            ++inPath;
            const int mx = c + bounds.x;
            painted += mx >= 0 && my >= 0 && mx < w && my < h && result.mask.at<uint8_t>(my, mx) == 255;
        }
    }
    result.coveredShare = inPath ? double(painted) / double(inPath) : 0;
    return result;
}

// What a run of the stitching material gave: per frame the position registration found and
// its status, and the events raised.
struct MaterialRun {
    std::vector<stitchmaterial::Found> found;
    std::vector<CZtProcessor::Paste> pastes;
    std::vector<int> events;
    double msPerFrame = 0;
};

// Stitches the frames one by one, each registered before the next is pushed, as
// stitch_sequence does. With `holdCompositor`, nothing is blended until the run ends, as on
// a machine too busy for the compositing worker.
inline MaterialRun runMaterial(const std::vector<cv::Mat>& frames, bool holdCompositor = false)
{
    MaterialRun run;
    if (frames.empty())
        return run;
    const int width = frames[0].cols, height = frames[0].rows;
    Recorder recorder;
    CZtProcessor processor(width, height, 4 * width, 4 * height, 0, &Recorder::show, &Recorder::event,
                           &recorder, 0, 0, 2);
    processor.canvas().pauseCompositor(holdCompositor);
    run.msPerFrame = stitchEach(processor, recorder, frames);
    for (size_t i = 0; i < recorder.found.size(); ++i)
        run.found.push_back({recorder.found[i], recorder.status[i]});
    run.pastes = recorder.pastes;
    run.events = recorder.events;
    return run;
}

} // namespace stitchscan
