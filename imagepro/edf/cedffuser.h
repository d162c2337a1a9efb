// The fuser interface of the depth-of-field engine: merges aligned 8-bit RGB frames, one
// after the other, into an image sharp wherever any of the frames was.
#pragma once

#include <opencv2/core.hpp>

class CEdfFuser
{
public:
    virtual ~CEdfFuser() = default;
    // Merges the frame into the fused state and writes the new fused image to output.
    virtual void fuse(const cv::Mat &frame, cv::Mat &output) = 0;
    // Starts a new fused state from the frame.
    virtual void reset(const cv::Mat &frame) = 0;
};
