// Focus-measure fusion: a frame and the accumulated image are compared by a multi-scale
// Laplacian focus measure, and blended per pixel with a logistic weight whose steepness
// grows with the local amount of detail.
#pragma once

#include "cedffuser.h"

class CStackFuser : public CEdfFuser
{
public:
    void fuse(const cv::Mat &frame, cv::Mat &output) override;
    void reset(const cv::Mat &frame) override;

    // 16-bit signed sum of the absolute Laplacians of a channel's Gaussian pyramid (levels
    // 0 to 7), each resized to the channel's size.
    static cv::Mat focusMeasure(const cv::Mat &channel);
    // A positive scale of a focus map from the means of an 8 x 8 grid of its blocks.
    static int focusScale(const cv::Mat &focus);
    static void fuseStack(const cv::Mat &frame, const cv::Mat &accumulated, cv::Mat &output);

private:
    cv::Mat m_accumulated;
};
