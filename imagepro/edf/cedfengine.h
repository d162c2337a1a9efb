// The depth-of-field fusion engine: before each fusion the new frame is brought to the
// brightness of the fused image so far and aligned to it in shift and zoom (focusing moves
// and slightly magnifies the picture), found by a coarse-to-fine search on grey pyramids;
// then the fuser chosen by method number merges it.
#pragma once

#include "cedffuser.h"

#include <memory>
#include <vector>

class CEdfEngine
{
public:
    // Method 0: pyramid fuser, maximum-absolute rule; 1: pyramid fuser, weighted rule;
    // 2: stack fuser; any other: no fuser, fusion produces nothing.
    explicit CEdfEngine(int method);
    explicit CEdfEngine(std::unique_ptr<CEdfFuser> fuser);
    ~CEdfEngine();

    // Seeds the fuser with the first frame of a run; the previous image stays as it is.
    void reset(const cv::Mat& frame);
    // Aligns the frame (in place) to the previous fused image, when there is one, and fuses
    // it; output receives the new fused image, which also becomes the previous one (its
    // pixels are shared, not copied: the caller does not write into them, but may pass the
    // same matrix again or replace it).
    void alignAndFuse(cv::Mat& frame, cv::Mat& output);

    CEdfFuser* fuser() const { return m_fuser.get(); }
    const cv::Mat& previous() const { return m_previous; }

    static void equalizeBrightness(cv::Mat& a, cv::Mat& b);
    // The same with b's result written to bOut (b itself unchanged unless it is bOut).
    static void equalizeBrightness(cv::Mat& a, const cv::Mat& b, cv::Mat& bOut);
    // Refines (x, y, z) so that frame(r, c) matches previous at the point (c - x, r - y)
    // zoomed by z about the centre; x and y in full-resolution pixels.
    static void estimateShiftZoom(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y, float& z);
    // The same on grey images.
    static void estimateShiftZoomGrey(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y,
                                      float& z);
    static int64_t alignmentCost(const cv::Mat& previous, const cv::Mat& frame, int x, int y, float z);
    // Nearest-neighbour resampling in place: pixel (r, c) takes the source pixel at
    // ((r - H/2 - y) * z + H/2, (c - W/2 - x) * z + W/2) when that lies inside the image.
    // scratch, when given, holds the copy of the source between calls.
    static void warpShiftZoom(cv::Mat& image, int x, int y, float z, cv::Mat* scratch = nullptr);

private:
    // The tables that map a and b to their common mean brightness; false when one is empty.
    static bool brightnessTables(const cv::Mat& a, const cv::Mat& b, cv::Mat& lutA, cv::Mat& lutB);
    // estimateShiftZoomGrey with the levels below the full size kept in the given buffers.
    static void searchShiftZoom(const cv::Mat& frame, const cv::Mat& previous, int& x, int& y, float& z,
                                std::vector<cv::Mat>& framePyramid, std::vector<cv::Mat>& previousPyramid);

    std::unique_ptr<CEdfFuser> m_fuser;
    cv::Mat m_previous; // shares the last output's pixels
    cv::Mat m_levelled; // the previous image at the new frame's brightness, grey
    // Kept from frame to frame for their memory:
    cv::Mat m_frameGrey, m_warpSource;
    std::vector<cv::Mat> m_framePyramid, m_previousPyramid;
};
