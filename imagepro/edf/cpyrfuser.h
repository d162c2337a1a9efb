// Laplacian-pyramid fusion. The fused image is kept per colour channel as a pyramid of
// 32-bit float levels (values in 0..1 per unit of 255) and each new frame is merged into it.
// Method 0 decides once for all channels where the frame is sharper than the fused image:
// its focus measure against the fused image's, a choice that most of a pixel's
// neighbourhood does not share given up, and the smoothed choice as the weight of the frame
// on every level. The pyramid is shallow (two detail levels and a residual at a quarter of
// the size), so the low frequencies follow the choice closely and a blurred edge does not
// spread its light over the sharp surface beside it; the result is kept within the range of
// the inputs within +-1 px. Method 1 weighs every coefficient of a 7-level pyramid by the
// frame's detail against the fused image's.
#pragma once

#include "cedffuser.h"

#include <functional>
#include <vector>

class CPyrFuser : public CEdfFuser
{
public:
    static constexpr int kLevels = 8;       // method 1: 7 detail levels and the residual
    static constexpr int kChoiceLevels = 3; // method 0: 2 detail levels and the residual

    explicit CPyrFuser(int method);

    void fuse(const cv::Mat& frame, cv::Mat& output) override;
    void reset(const cv::Mat& frame) override;

    // Runs every loop of the fuser on the calling thread (OpenCV's own threads follow
    // cv::setNumThreads); the result is the same.
    void setParallel(bool parallel) { m_parallel = parallel; }
    int method() const { return m_method; }
    // Entries of the fused pyramids.
    int levels() const { return m_method == 1 ? kLevels : kChoiceLevels; }
    const std::vector<cv::Mat>& fusedPyramid(int channel) const { return m_fused[channel]; }
    // Method 0: the focus measure of the fused image, on the grid of pyramid level 1.
    const cv::Mat& fusedFocus() const { return m_focus; }

    // Method 0: the weight of a frame on the grid of level 1 (0..1, smoothed) from its
    // focus measure against the fused image's.
    static void chooseFrame(const cv::Mat& energy, const cv::Mat& focus, cv::Mat& weight);

    // Pyramid of an 8-bit channel scaled to 0..1: `levels` entries, the last the residual.
    static void buildLaplacianPyramid(const cv::Mat& channel, std::vector<cv::Mat>& pyramid,
                                      int levels = kLevels);
    // The 8-bit channel (rounded, clamped) a pyramid collapses to.
    static void collapsePyramid(const std::vector<cv::Mat>& pyramid, cv::Mat& channel);

private:
    // Method 1: scratch of one channel's fusion, kept between frames for its memory.
    struct ChannelWork {
        std::vector<cv::Mat> gauss; // Gaussian levels of the input channel
        std::vector<cv::Mat> up;    // each Gaussian level expanded to the size of the one above
        std::vector<cv::Mat> collapse;
    };
    void fuseWeighted(const cv::Mat& frame, cv::Mat& output);
    void fuseChannel(int channel);
    void weightPyramids();
    void runChannels(const std::function<void(int)>& work);

    // Method 0.
    void fuseChosen(const cv::Mat& frame, cv::Mat& output);
    // The frame's levels 1 and 2, its level-1 detail, and its focus measure.
    void prepareFrame(const cv::Mat& frame);
    // The frame's weight on levels 1 and 2 from the choice, and the fused focus after it.
    void choose();
    // The range of the inputs within +-1 px, from the first frame (fuseChosen widens it).
    void startRange(const cv::Mat& frame);

    std::vector<ChannelWork> m_work;
    std::vector<cv::Mat> m_fused[3];
    std::vector<cv::Mat> m_weightA, m_weightB; // method 1, shared read-only by the channels
    cv::Mat m_inputs[3], m_outputs[3];         // method 1

    cv::Mat m_g1[3], m_g2[3], m_l1[3], m_r1[3]; // method 0: the frame's levels, the collapse
    cv::Mat m_detail0, m_detail1, m_energy, m_focus, m_w1, m_w2;
    cv::Mat m_reduced, m_low, m_high;
    int m_method;
    bool m_parallel = true;
};
