// edf_makestack standin|relief DIR [--size WxH] [--frames N] [--seed S] [--moving]: writes a
// focus stack with its truth for the depth-of-field tools: DIR/frame_NN.png (focus from far
// to near), DIR/truth.png (every point in focus) and DIR/depth.png (16 bits: the index of
// the frame in which each pixel is sharp, times 1000). "standin" is the camera-SDK
// stand-in's specimen with straight depth edges, "relief" a textured relief with blocks and
// domes. --moving: each relief frame 0.1 % larger than the one before and drifting by
// (0.3, -0.2) px, as a focus drive moves the picture (truth and depth stay in the first
// frame's geometry).
#include "edfrelief.h"
#include "edfsweep.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: edf_makestack standin|relief DIR [--size WxH] [--frames N] [--seed S] [--moving]\n");
    return 2;
}

bool writeRgb(const std::string& path, const cv::Mat& rgb)
{
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return cv::imwrite(path, bgr);
}

bool parseInt(const std::string& s, int lo, int hi, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || !end || *end || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || (args[0] != "standin" && args[0] != "relief"))
        return usage();
    const std::string kind = args[0], dir = args[1];
    int width = 1920, height = 1080, frames = kind == "standin" ? 12 : 16, seed = 1;
    EdfTest::ReliefMotion motion;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (args[i] == "--moving") {
            motion.zoomPerFrame = 0.001;
            motion.driftX = 0.3;
            motion.driftY = -0.2;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        const std::string& value = args[i + 1];
        bool ok = false;
        if (args[i] == "--size") {
            const size_t x = value.find('x');
            ok = x != std::string::npos && parseInt(value.substr(0, x), 16, 8192, width) &&
                 parseInt(value.substr(x + 1), 16, 8192, height);
        } else if (args[i] == "--frames") {
            ok = parseInt(value, 2, 99, frames);
        } else if (args[i] == "--seed") {
            ok = parseInt(value, 1, 1000000, seed);
        }
        if (!ok)
            return usage();
    }
    std::vector<cv::Mat> stack;
    cv::Mat truth, depth;
    if (kind == "standin") {
        EdfTest::Sweep s = EdfTest::standinSweep(width, height, frames);
        stack = std::move(s.frames);
        truth = s.truth;
        depth = s.depth;
    } else {
        EdfTest::Relief r = EdfTest::reliefStack(width, height, frames, seed, 9.0, 1.5, motion);
        stack = std::move(r.frames);
        truth = r.truth;
        depth = r.depth;
    }
    bool ok = true;
    for (size_t k = 0; k < stack.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%02zu.png", k);
        ok = ok && writeRgb(dir + name, stack[k]);
    }
    cv::Mat depth16;
    depth.convertTo(depth16, CV_16U, 1000.0);
    ok = ok && writeRgb(dir + "/truth.png", truth) && cv::imwrite(dir + "/depth.png", depth16);
    if (!ok) {
        std::fprintf(stderr, "edf_makestack: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("%zu frames of %dx%d in %s\n", stack.size(), width, height, dir.c_str());
    return 0;
}
