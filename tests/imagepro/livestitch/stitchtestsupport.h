// Shared by the stitching tests: a recorder of the processor's callbacks that can hold the
// worker inside a report, and test images (the stand-in's specimen, shifted by sub-pixel
// amounts, and flat or noisy frames).
#pragma once

#include "stitchscan.h"
#include "ztprocessor.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct StitchRecorder {
    struct Report {
        int x, y, status;
        float sharpness;
        bool content, size;
        int canvasWidth, canvasHeight;
        size_t queued; // frames left in the processor's queue during the report
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Report> reports;
    std::vector<int> events;
    CZtProcessor* processor = nullptr;
    bool hold = false;                 // the worker waits inside the next report until released
    std::function<void(int)> onReport; // runs inside the report, with its index

    static void show(void* user, const uint8_t*, int, int canvasWidth, int canvasHeight, int, int, int, int x,
                     int y, int status, float sharpness, bool content, bool size)
    {
        auto* r = static_cast<StitchRecorder*>(user);
        const size_t queued = r->processor ? r->processor->queuedFrames() : 0;
        int index;
        {
            std::unique_lock<std::mutex> lock(r->mutex);
            r->reports.push_back({x, y, status, sharpness, content, size, canvasWidth, canvasHeight, queued});
            index = int(r->reports.size()) - 1;
            r->changed.notify_all();
            r->changed.wait(lock, [r] { return !r->hold; });
        }
        if (r->onReport)
            r->onReport(index);
    }
    static void event(void* user, int code)
    {
        auto* r = static_cast<StitchRecorder*>(user);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.push_back(code);
        r->changed.notify_all();
    }
    bool waitReports(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return reports.size() >= n; });
    }
    bool waitEvents(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return events.size() >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

namespace stitchtest {

// The specimen around `at` (tissue near the slide's centre), RGB.
inline cv::Mat specimen(cv::Point2d at, int width, int height, uint64_t noise = 0)
{
    return stitchscan::photograph(at, width, height, noise);
}

// A width x height crop of `big` whose top-left lies at (x, y) in big's pixels, x and y with
// sub-pixel parts (bicubic).
inline cv::Mat cropAt(const cv::Mat& big, double x, double y, int width, int height)
{
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, -x, 0, 1, -y);
    cv::Mat out;
    cv::warpAffine(big, out, shift, cv::Size(width, height), cv::INTER_CUBIC, cv::BORDER_REFLECT);
    return out;
}

inline cv::Mat greyFloat(const cv::Mat& rgb)
{
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    grey.convertTo(out, CV_32F);
    return out;
}

inline cv::Mat reduced(const cv::Mat& m, int pct)
{
    cv::Mat out;
    cv::resize(m, out, cv::Size(m.cols * pct / 100, m.rows * pct / 100), 0, 0, cv::INTER_LINEAR);
    return out;
}

// Uniform noise of amplitude `contrast` around mid grey: sharpness grows with the contrast.
inline cv::Mat noise(int width, int height, int contrast, int seed)
{
    cv::Mat m(height, width, CV_8UC3);
    cv::RNG rng{uint64_t(seed)};
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(128 - contrast), cv::Scalar::all(128 + contrast + 1));
    return m;
}

} // namespace stitchtest
