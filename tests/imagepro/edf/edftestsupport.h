// Synthetic images for the depth-of-field tests: a smooth random texture with detail at
// several scales, focus stacks of it over a depth map, and PSNR.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace EdfTest {

// An 8-bit RGB texture: blobs at several scales, different per channel.
inline cv::Mat texture(int width, int height, int seed, double finest = 1.0)
{
    cv::RNG rng(uint64_t(seed) * 7919 + 1);
    cv::Mat sum(height, width, CV_32FC3, cv::Scalar::all(0));
    for (double sigma : {finest, 3.0, 9.0}) {
        cv::Mat noise(height, width, CV_32FC3);
        rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(-1), cv::Scalar::all(1));
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
        cv::Mat scaled;
        cv::normalize(noise, scaled, -1, 1, cv::NORM_MINMAX);
        sum += scaled;
    }
    cv::Mat out;
    sum.convertTo(out, CV_8UC3, 40, 128);
    return out;
}

// Frame k of a stack of n over the depth map (0..1 per pixel): each pixel comes from the
// truth blurred by sigma = maxSigma * |depth - k / (n - 1)|, in steps of blur.
inline std::vector<cv::Mat> focusStack(const cv::Mat &truth, const cv::Mat &depth, int n, double maxSigma)
{
    constexpr int kSteps = 24;
    std::vector<cv::Mat> blurred(kSteps + 1);
    for (int s = 0; s <= kSteps; ++s) {
        const double sigma = maxSigma * s / kSteps;
        if (sigma < 0.3)
            blurred[size_t(s)] = truth.clone();
        else
            cv::GaussianBlur(truth, blurred[size_t(s)], cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
    }
    std::vector<cv::Mat> frames;
    for (int k = 0; k < n; ++k) {
        const double focus = n > 1 ? double(k) / (n - 1) : 0.0;
        cv::Mat frame(truth.size(), CV_8UC3);
        for (int y = 0; y < truth.rows; ++y)
            for (int x = 0; x < truth.cols; ++x) {
                const int s = int(std::lround(std::abs(depth.at<float>(y, x) - focus) * kSteps));
                frame.at<cv::Vec3b>(y, x) = blurred[size_t(s)].at<cv::Vec3b>(y, x);
            }
        frames.push_back(frame);
    }
    return frames;
}

// Depth 0 on the left third, 1 in the middle, 0.5 on the right, a ramp in the lower quarter.
inline cv::Mat terraceDepth(int width, int height)
{
    cv::Mat depth(height, width, CV_32F);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float d = x < width / 3 ? 0.0f : (x < 2 * width / 3 ? 1.0f : 0.5f);
            if (y >= 3 * height / 4)
                d = float(x) / float(width - 1);
            depth.at<float>(y, x) = d;
        }
    return depth;
}

inline double psnr(const cv::Mat &a, const cv::Mat &b)
{
    return cv::PSNR(a, b);
}

// The PSNR of the frame of a stack closest to the truth.
inline double bestSinglePsnr(const std::vector<cv::Mat> &frames, const cv::Mat &truth)
{
    double best = 0;
    for (const cv::Mat &f : frames)
        best = std::max(best, cv::PSNR(f, truth));
    return best;
}

} // namespace EdfTest
