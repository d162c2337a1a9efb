// stitch_sequence OUT IN...: stitches image files as the live-stitching processor stitches a
// camera stream. Each image is pushed in order and registered before the next is pushed; one
// line per frame gives its index, the top-left corner registration found for it in mosaic
// pixels (stitch coordinates: the first frame at 0,0) and its classification; a frame that was
// to be painted but was refused (blurred, or content that does not match the mosaic) is named
// on the error stream. The mosaic is then finished as the stitch view finishes it and written
// to OUT.
#include "ztprocessor.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int reported = 0;
    bool failed = false;
    CZtProcessor* processor = nullptr;
    std::vector<std::pair<cv::Point2d, int>> frames;
    std::vector<CZtProcessor::Paste> pastes;
};

void onShowImage(void* user, const uint8_t*, int, int, int, int, int, int, int, int, int status, float, bool,
                 bool)
{
    auto* p = static_cast<Progress*>(user);
    const cv::Point2d at = p->processor->lastRegisteredPosition();
    const CZtProcessor::Paste paste = p->processor->lastPaste();
    std::lock_guard<std::mutex> lock(p->mutex);
    p->frames.emplace_back(at, status);
    p->pastes.push_back(paste);
    ++p->reported;
    p->changed.notify_all();
}

void onEvent(void* user, int code)
{
    auto* p = static_cast<Progress*>(user);
    if (code == CZtProcessor::EventFailure || code == CZtProcessor::EventOutOfMemory) {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->failed = true;
        p->changed.notify_all();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT IN...\n", argv[0]);
        return 2;
    }
    Progress progress;
    std::unique_ptr<CZtProcessor> processor;
    int width = 0, height = 0, pushed = 0;
    double busyMs = 0;
    for (int i = 2; i < argc; ++i) {
        const cv::Mat bgr = cv::imread(argv[i], cv::IMREAD_COLOR);
        if (bgr.empty()) {
            std::fprintf(stderr, "%s: cannot read the image, skipped\n", argv[i]);
            continue;
        }
        if (!processor) {
            width = bgr.cols;
            height = bgr.rows;
            processor = std::make_unique<CZtProcessor>(width, height, 4 * width, 4 * height, 0, onShowImage,
                                                       onEvent, &progress, 0, 0, 2);
            progress.processor = processor.get();
            processor->start();
        }
        if (bgr.cols != width || bgr.rows != height) {
            std::fprintf(stderr, "%s: %dx%d differs from the first image's %dx%d, skipped\n", argv[i],
                         bgr.cols, bgr.rows, width, height);
            continue;
        }
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        const auto started = std::chrono::steady_clock::now();
        processor->pushFrame(rgb.data, width, height, 8, int(rgb.step));
        ++pushed;
        std::unique_lock<std::mutex> lock(progress.mutex);
        progress.changed.wait(lock, [&] { return progress.reported >= pushed || progress.failed; });
        busyMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (progress.failed)
            break;
        const auto& f = progress.frames.back();
        std::printf("%d,%.3f,%.3f,%d\n", pushed - 1, f.first.x, f.first.y, f.second);
        std::fflush(stdout);
        // Frames that were to be painted but were refused, on the error stream.
        const CZtProcessor::Paste paste = progress.pastes.back();
        if (paste == CZtProcessor::PasteRefusedBlurred || paste == CZtProcessor::PasteRefusedContent)
            std::fprintf(stderr, "%d: not pasted, %s\n", pushed - 1,
                         paste == CZtProcessor::PasteRefusedBlurred ? "less sharp than the reference"
                                                                    : "content does not match the mosaic");
    }
    if (!processor) {
        std::fprintf(stderr, "no image could be read\n");
        return 1;
    }
    processor->stop();
    if (progress.failed) {
        std::fprintf(stderr, "stitching failed\n");
        return 1;
    }
    processor->canvas().drain();
    int x = 0, y = 0, w = 0, h = 0;
    processor->stitchedRect(x, y, w, h);
    const size_t stride = (size_t(24) * size_t(w) + 31) / 32 * 4;
    std::vector<uint8_t> buffer(stride * size_t(h));
    if (w <= 0 || h <= 0 || !processor->canvas().render(buffer.data(), w, h, x, y, w, h)) {
        std::fprintf(stderr, "the mosaic could not be rendered\n");
        return 1;
    }
    cv::Mat out;
    cv::cvtColor(cv::Mat(h, w, CV_8UC3, buffer.data(), stride), out, cv::COLOR_RGB2BGR);
    bool written = false;
    try {
        written = cv::imwrite(argv[1], out);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the mosaic\n", argv[1]);
        return 1;
    }
    std::printf("frames %d, ms per frame %.1f\n", pushed, pushed ? busyMs / pushed : 0.0);
    return 0;
}
