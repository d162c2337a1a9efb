// CLaplacianBlender: merges two 8-bit, 3-channel images under an 8-bit mask (255 takes the
// left image, 0 the right) band by band: both are split into Laplacian pyramids, each band
// is mixed with the mask reduced to its size, and the result is collapsed again, so a seam
// fades over a width that grows with the band.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

class CLaplacianBlender
{
public:
    CLaplacianBlender(int levels, const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask);
    // The blended image, 16-bit signed, 3 channels, or saturated to 8 bits for CV_8U. With 0
    // levels or fewer, a per-pixel mix.
    cv::Mat blend(int depth = CV_16S);

private:
    void buildPyramid(const cv::Mat& image, std::vector<cv::Mat>& levels, cv::Mat& top) const;

    int m_levels;
    cv::Mat m_left, m_right, m_mask;
    std::vector<cv::Mat> m_leftPyramid, m_rightPyramid, m_maskPyramid, m_blended;
    cv::Mat m_leftTop, m_rightTop, m_blendedTop;
};
