// Laplacian-pyramid fusion. The fused image is kept per colour channel as a pyramid of
// 32-bit float levels (7 detail levels and the low-pass residual, values in 0..1 per unit
// of 255); each new frame's pyramid is merged into it coefficient by coefficient, either by
// keeping the larger magnitude, judged over a 5 x 5 window (method 0), or by a weight from
// the detail of the frame against the fused image (method 1), and the fused pyramid is
// collapsed into the output.
// Method 0 shares the bands of all channels' levels among OpenCV's worker threads; method 1
// runs the channels on one thread each, the rows of a level split further across OpenCV's
// worker threads.
#pragma once

#include "cedffuser.h"

#include <functional>
#include <vector>

class CPyrFuser : public CEdfFuser
{
public:
    static constexpr int kLevels = 8;       // 7 detail levels and the residual
    static constexpr int kMaxAbsWindow = 5; // method 0 judges magnitudes summed over 5 x 5

    explicit CPyrFuser(int method);

    void fuse(const cv::Mat& frame, cv::Mat& output) override;
    void reset(const cv::Mat& frame) override;

    // Runs every loop of the fuser on the calling thread (OpenCV's own threads follow
    // cv::setNumThreads); the result is the same.
    void setParallel(bool parallel) { m_parallel = parallel; }
    int method() const { return m_method; }
    int levels() const { return kLevels; }
    const std::vector<cv::Mat>& fusedPyramid(int channel) const { return m_fused[channel]; }

    // Pyramid of an 8-bit channel scaled to 0..1: kLevels entries, the last the residual.
    static void buildLaplacianPyramid(const cv::Mat& channel, std::vector<cv::Mat>& pyramid);
    // The 8-bit channel (rounded, clamped) a pyramid collapses to.
    static void collapsePyramid(const std::vector<cv::Mat>& pyramid, cv::Mat& channel);
    // The maximum-absolute rule on one level: fused takes the frame's coefficient where its
    // magnitudes summed over the window (kMaxAbsWindow, or 1: the coefficient alone) around
    // it are strictly larger than the fused level's, and keeps its own otherwise.
    static void mergeMaxAbs(const cv::Mat& level, cv::Mat& fused, int window = kMaxAbsWindow);

private:
    // Scratch of one channel's fusion, kept between frames for its memory.
    struct ChannelWork {
        std::vector<cv::Mat> gauss;    // Gaussian levels of the input channel
        std::vector<cv::Mat> up;       // each Gaussian level expanded to the size of the one above
        std::vector<cv::Mat> collapse; // the coarser levels collapsed, expanded to each size
    };
    void fuseChannel(int channel);
    void fuseMaxAbs(const cv::Mat& frame);
    // The Gaussian levels of each channel of the frame into the channel work.
    void buildGaussians(const cv::Mat& frame);
    void weightPyramids();
    void runChannels(const std::function<void(int)>& work);

    std::vector<ChannelWork> m_work;
    std::vector<cv::Mat> m_fused[3];
    std::vector<cv::Mat> m_weightA, m_weightB; // method 1, shared read-only by the channels
    cv::Mat m_inputs[3], m_outputs[3];
    cv::Mat m_halo; // method 0: row sums of the fused rows beside each band
    int m_method;
    bool m_parallel = true;
};
