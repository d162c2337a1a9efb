// edf_stack [--threads N] OUT IN...: fuses the input images, in order, through the
// depth-of-field processor as the live road does (each frame waits for its result, so none
// is dropped), writes the fused image to OUT, prints the overshoot and glow of the result
// against the inputs (edfmeasure.h; not timed) and ends with "frames N, ms per frame M".
#include "edfdriver.h"
#include "edfmeasure.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: edf_stack [--threads N] OUT IN...\n"
                         "  --threads N  worker threads of OpenCV (default: all cores)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (i < args.size() && args[i] == "--threads") {
        if (i + 1 >= args.size())
            return usage();
        char* end = nullptr;
        const long n = std::strtol(args[i + 1].c_str(), &end, 10);
        if (!end || *end || n < 1 || n > 1024) {
            std::fprintf(stderr, "edf_stack: --threads takes a number from 1 to 1024\n");
            return 2;
        }
        cv::setNumThreads(int(n));
        i += 2;
    }
    if (args.size() < i + 2)
        return usage();
    const std::string out = args[i++];

    EdfTest::Driver driver(0);
    cv::Size size;
    int frames = 0;
    double seconds = 0;
    std::vector<cv::Mat> inputs;
    for (; i < args.size(); ++i) {
        const cv::Mat bgr = cv::imread(args[i], cv::IMREAD_COLOR);
        if (bgr.empty()) {
            std::fprintf(stderr, "edf_stack: cannot read %s\n", args[i].c_str());
            return 1;
        }
        if (frames > 0 && bgr.size() != size) {
            std::fprintf(stderr, "edf_stack: %s is %dx%d, the stack %dx%d\n", args[i].c_str(), bgr.cols,
                         bgr.rows, size.width, size.height);
            return 1;
        }
        size = bgr.size();
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        inputs.push_back(rgb);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = driver.process(rgb);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            std::fprintf(stderr, "edf_stack: fusion failed at %s (%s)\n", args[i].c_str(),
                         driver.event() == 2 ? "out of memory" : "error");
            return 1;
        }
        ++frames;
    }
    cv::Mat fused = driver.result(), bgr;
    cv::cvtColor(fused, bgr, cv::COLOR_RGB2BGR);
    bool written = false;
    try {
        written = cv::imwrite(out, bgr);
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "edf_stack: %s\n", e.what());
    }
    if (!written) {
        std::fprintf(stderr, "edf_stack: cannot write %s\n", out.c_str());
        return 1;
    }
    const EdfTest::StackFigures figures = EdfTest::measureStack(fused, inputs);
    std::printf("overshoot %.3f %%, glow %.2f levels\n", 100 * figures.overshoot, figures.glow);
    std::printf("frames %d, ms per frame %.1f\n", frames, frames ? seconds * 1000.0 / frames : 0.0);
    return 0;
}
