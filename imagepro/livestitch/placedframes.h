// CPlacedFrames: grey copies of the last frames placed in the mosaic, each with its position,
// kept by the registration worker itself, and the sub-pixel refinement of a new frame's
// position against every kept frame it overlaps. The refinement is Lucas-Kanade on the most
// textured windows of the frame, translation shared by all windows, gain and offset fitted
// per window (vignetting and exposure flicker), keyframes sampled with cubic interpolation;
// the positions found against each kept frame are averaged by their information.
#pragma once

#include <opencv2/core.hpp>

#include <deque>
#include <vector>

class CPlacedFrames
{
public:
    // Keeps at most `capacity` frames of width x height.
    CPlacedFrames(int width, int height, int capacity);

    void clear() { m_frames.clear(); }
    // A placed frame: its image (RGB, or grey in 8 bits or 32-bit float; full size) and its
    // top-left corner in stitch coordinates. The oldest frame goes when the set is full.
    void add(const cv::Mat& grey, cv::Point2d position);
    size_t size() const { return m_frames.size(); }
    int capacity() const { return m_capacity; }

    // The kept frames as they lie under a frame whose top-left corner is at `position`
    // (stitch coordinates): 8-bit grey, each sampled at its sub-pixel place, the newest on
    // top, and a mask of 255 where a kept frame covers the frame, 0 elsewhere.
    void compose(cv::Point2d position, cv::Mat& grey, cv::Mat& mask) const;

    struct Result {
        cv::Point2d position;   // refined top-left corner, stitch coordinates
        int frames = 0;         // kept frames that agreed
        double correlation = 0; // least mean window correlation among them
    };
    // Refines `guess` (the frame's top-left corner, stitch coordinates, within a few pixels)
    // for the grey float frame `grey`. False when no kept frame overlaps it with enough
    // texture or none agrees.
    bool refine(const cv::Mat& grey, cv::Point2d guess, Result& result) const;

    // The shift that puts `grey` onto `kept` (the position of grey's top-left pixel in kept),
    // refined from `guess`; false when the windows do not agree. For tests.
    bool refinePair(const cv::Mat& grey, const cv::Mat& kept, cv::Point2d& shift, double& correlation) const;

private:
    struct Kept {
        cv::Mat grey; // 8-bit
        cv::Point2d position;
    };
    struct Window {
        cv::Rect rect;              // in the frame
        double texture;             // smaller eigenvalue of the structure tensor, sampled
        cv::Mat values;             // the frame's grey values (float)
        cv::Mat gx, gy;             // their gradients
        double gg[3], gp[4], pp[3]; // constant sums of the least-squares system
        bool prepared = false;      // values, gradients and sums are filled in
    };
    // The textured windows of a frame, most textured first.
    std::vector<Window> candidateWindows(const cv::Mat& grey) const;
    // The most textured windows that stay inside a kept frame of size `kept` at `shift`.
    std::vector<int> choose(const std::vector<Window>& windows, cv::Size kept, cv::Point2d shift) const;
    void prepare(const cv::Mat& grey, Window& w) const;
    bool align(const std::vector<Window>& windows, const std::vector<int>& chosen, const cv::Mat& kept,
               cv::Point2d& shift, double& information, double& correlation) const;

    const int m_width, m_height, m_capacity;
    const int m_side; // window side
    std::deque<Kept> m_frames;
};
