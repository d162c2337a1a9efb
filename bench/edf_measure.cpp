// edf_measure [--truth FILE] [--depth FILE] [--glow-map FILE] FUSED IN...: the figures of
// a fused image against the stack it came from (see tests/imagepro/edf/edfmeasure.h):
// overshoot and glow as edf_stack prints them, the detail kept, and with a truth the PSNR
// against it. The depth file (16 bits, frame index times 1000, as edf_makestack writes it)
// replaces the depth estimated from the stack. The glow map shows the glow per pixel of
// the band around the depth edges (8 levels of glow to white).
#include "edfmeasure.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: edf_measure [--truth FILE] [--depth FILE] [--glow-map FILE] FUSED IN...\n");
    return 2;
}

cv::Mat readRgb(const std::string& path)
{
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat rgb;
    if (!bgr.empty())
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    else
        std::fprintf(stderr, "edf_measure: cannot read %s\n", path.c_str());
    return rgb;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string truthPath, depthPath, mapPath;
    size_t i = 0;
    while (i + 1 < args.size() && (args[i] == "--truth" || args[i] == "--depth" || args[i] == "--glow-map")) {
        (args[i] == "--truth" ? truthPath : args[i] == "--depth" ? depthPath : mapPath) = args[i + 1];
        i += 2;
    }
    if (args.size() < i + 2)
        return usage();
    const cv::Mat fused = readRgb(args[i++]);
    if (fused.empty())
        return 1;
    std::vector<cv::Mat> inputs;
    for (; i < args.size(); ++i) {
        inputs.push_back(readRgb(args[i]));
        if (inputs.back().empty())
            return 1;
        if (inputs.back().size() != fused.size()) {
            std::fprintf(stderr, "edf_measure: %s is not the size of the fused image\n", args[i].c_str());
            return 1;
        }
    }
    cv::Mat depth;
    if (!depthPath.empty()) {
        const cv::Mat d = cv::imread(depthPath, cv::IMREAD_ANYDEPTH);
        if (d.size() != fused.size() || d.depth() != CV_16U) {
            std::fprintf(stderr, "edf_measure: %s is no 16-bit depth map of the fused size\n",
                         depthPath.c_str());
            return 1;
        }
        d.convertTo(depth, CV_32F, 1.0 / 1000);
    }
    cv::Mat map;
    const EdfTest::StackFigures f =
        EdfTest::measureStack(fused, inputs, depth, mapPath.empty() ? nullptr : &map);
    if (!mapPath.empty()) {
        map.convertTo(map, CV_8U, 255.0 / 8);
        if (!cv::imwrite(mapPath, map)) {
            std::fprintf(stderr, "edf_measure: cannot write %s\n", mapPath.c_str());
            return 1;
        }
    }
    std::printf("overshoot %.3f %%, glow %.2f levels\n", 100 * f.overshoot, f.glow);
    std::printf("detail %.1f %% of %d textured blocks, depth edges %.2f %%, glow band %.1f %%\n",
                100 * f.detail, f.texturedBlocks, 100 * f.edgeShare, 100 * f.bandShare);
    if (!truthPath.empty()) {
        const cv::Mat truth = readRgb(truthPath);
        if (truth.size() != fused.size())
            return 1;
        std::printf("psnr %.2f dB\n", cv::PSNR(fused, truth));
    }
    return 0;
}
