// stitch_material make DIR [WIDTHxHEIGHT [MIN-MAX]]: writes the stitching material of
// stitchmaterial.h (1920x1080, moves of 60-140 pixels per frame at 1920 wide, unless given)
// as DIR/frame_NNNN.jpg, in scan order, with DIR/truth.csv beside
// them (index,x,y,away: each frame's true top-left corner in frame pixels).
// stitch_material spoil DIR BLURRED ELSEWHERE: replaces frame BLURRED of the material in DIR by
// the same frame out of focus and frame ELSEWHERE by a frame of another part of the slide.
// stitch_material score TRUTH LINES: scores the output of stitch_sequence on those frames
// against the truth and prints
//   frames N, placed P %, median M px, p95 Q px, worst X px, jump lost yes|no, regained yes|no
#include "stitchmaterial.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int make(const std::string& dir, int width, int height, double minMove, double maxMove)
{
    stitchmaterial::Options o;
    o.width = width;
    o.height = height;
    o.minMove = minMove;
    o.maxMove = maxMove;
    const int quality = o.jpegQuality;
    o.jpegQuality = 0; // the file itself is the JPEG
    const std::vector<stitchmaterial::Frame> frames = stitchmaterial::path(o);
    // The folder is made when missing, as `make /tmp/mat` on a fresh machine expects.
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    std::ofstream truth(dir + "/truth.csv");
    if (!truth) {
        std::fprintf(stderr, "%s: cannot write truth.csv\n", dir.c_str());
        return 1;
    }
    truth << "index,x,y,away\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const cv::Mat rgb = stitchmaterial::photograph(o, frames[i], int(i));
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%04zu.jpg", i);
        if (!cv::imwrite(dir + name, bgr, {cv::IMWRITE_JPEG_QUALITY, quality})) {
            std::fprintf(stderr, "%s%s: cannot write\n", dir.c_str(), name);
            return 1;
        }
        char line[128];
        std::snprintf(line, sizeof line, "%zu,%.4f,%.4f,%d\n", i, frames[i].topLeft.x, frames[i].topLeft.y,
                      frames[i].away ? 1 : 0);
        truth << line;
    }
    truth.close();
    if (!truth) {
        std::fprintf(stderr, "%s: cannot write truth.csv\n", dir.c_str());
        return 1;
    }
    std::printf("frames %zu, %dx%d\n", frames.size(), width, height);
    return 0;
}

int spoil(const std::string& dir, int blurred, int elsewhere)
{
    // The material's own options at the size of its frames.
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%04d.jpg", blurred);
    const cv::Mat sharp = cv::imread(dir + name, cv::IMREAD_COLOR);
    if (sharp.empty()) {
        std::fprintf(stderr, "%s%s: cannot read\n", dir.c_str(), name);
        return 1;
    }
    stitchmaterial::Options o;
    o.width = sharp.cols;
    o.height = sharp.rows;
    const int quality = o.jpegQuality;
    o.jpegQuality = 0;
    if (!cv::imwrite(dir + name, stitchmaterial::outOfFocus(sharp), {cv::IMWRITE_JPEG_QUALITY, quality})) {
        std::fprintf(stderr, "%s%s: cannot write\n", dir.c_str(), name);
        return 1;
    }
    std::snprintf(name, sizeof name, "/frame_%04d.jpg", elsewhere);
    cv::Mat bgr;
    cv::cvtColor(stitchmaterial::elsewhere(o, elsewhere), bgr, cv::COLOR_RGB2BGR);
    if (!cv::imwrite(dir + name, bgr, {cv::IMWRITE_JPEG_QUALITY, quality})) {
        std::fprintf(stderr, "%s%s: cannot write\n", dir.c_str(), name);
        return 1;
    }
    std::printf("frame %d out of focus, frame %d of another part of the slide\n", blurred, elsewhere);
    return 0;
}

// The rows "index,x,y,flag" of a file whose indices count up from 0; other lines are skipped.
std::vector<std::pair<cv::Point2d, int>> readRows(std::ifstream& file)
{
    std::vector<std::pair<cv::Point2d, int>> rows;
    std::string line;
    while (std::getline(file, line)) {
        int index = 0, flag = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%d", &index, &x, &y, &flag) == 4 &&
            index == int(rows.size()))
            rows.emplace_back(cv::Point2d(x, y), flag);
    }
    return rows;
}

int scoreRun(const char* truthPath, const char* linesPath)
{
    std::ifstream truthFile(truthPath), linesFile(linesPath);
    if (!truthFile || !linesFile) {
        std::fprintf(stderr, "cannot read %s or %s\n", truthPath, linesPath);
        return 1;
    }
    std::vector<stitchmaterial::Frame> truth;
    for (const auto& row : readRows(truthFile)) {
        stitchmaterial::Frame f;
        f.topLeft = row.first;
        f.away = row.second != 0;
        truth.push_back(f);
    }
    std::vector<stitchmaterial::Found> found;
    for (const auto& row : readRows(linesFile))
        found.push_back({row.first, row.second});
    const stitchmaterial::Score s = stitchmaterial::score(truth, found);
    std::printf("frames %d, placed %.1f %%, median %.3f px, p95 %.3f px, worst %.3f px, jump lost %s, "
                "regained %s\n",
                s.frames, 100 * s.placedShare, s.median, s.p95, s.worst, s.jumpLost ? "yes" : "no",
                s.regained ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "make") == 0) {
        int width = 1920, height = 1080;
        if (argc >= 4 && (std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width < 64 || height < 48 ||
                          width > 8192 || height > 8192)) {
            std::fprintf(stderr, "%s: a size is WIDTHxHEIGHT, 64x48 to 8192x8192\n", argv[3]);
            return 2;
        }
        double minMove = 60, maxMove = 140;
        if (argc >= 5 && (std::sscanf(argv[4], "%lf-%lf", &minMove, &maxMove) != 2 || minMove < 1 ||
                          maxMove < minMove || maxMove > 1000)) {
            std::fprintf(stderr, "%s: moves are MIN-MAX pixels per frame at 1920 wide\n", argv[4]);
            return 2;
        }
        return make(argv[2], width, height, minMove, maxMove);
    }
    if (argc == 5 && std::strcmp(argv[1], "spoil") == 0) {
        int blurred = 0, elsewhere = 0;
        if (std::sscanf(argv[3], "%d", &blurred) != 1 || std::sscanf(argv[4], "%d", &elsewhere) != 1 ||
            blurred < 0 || elsewhere < 0 || blurred > 9999 || elsewhere > 9999) {
            std::fprintf(stderr, "frames are numbered 0 to 9999\n");
            return 2;
        }
        return spoil(argv[2], blurred, elsewhere);
    }
    if (argc == 4 && std::strcmp(argv[1], "score") == 0)
        return scoreRun(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: %s make DIR [WIDTHxHEIGHT [MIN-MAX]]\n       %s spoil DIR BLURRED ELSEWHERE\n"
                 "       %s score TRUTH.csv LINES\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
