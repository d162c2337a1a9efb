// Feature offset between a template of the current frame and the predicted patch of the
// reference: FAST corners with a threshold fitted to the image contrast, ORB descriptors,
// a ratio test, a pair filter that drops matches inconsistent with a translation, and an
// estimate from random chains of matches checked against the mean of all of them.
#include "ztprocessor.h"

#include <opencv2/features2d.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kMostCorners = 500;

} // namespace

int CZtProcessor::fastThreshold(const cv::Mat& image) const
{
    const int s = std::min(image.cols, image.rows);
    if (s <= 3)
        return m_c.fastMin;
    const cv::Rect area(0, 0, s - 3, s - 3);
    cv::Mat right, down, d;
    cv::absdiff(image(area), image(area + cv::Point(3, 0)), right);
    cv::absdiff(image(area), image(area + cv::Point(0, 3)), down);
    cv::addWeighted(right, 0.5, down, 0.5, 0, d, CV_32F);

    float hist[256] = {};
    double total = 0;
    for (int r = 0; r < d.rows; ++r) {
        const float* p = d.ptr<float>(r);
        for (int c = 0; c < d.cols; ++c) {
            hist[std::min(255, std::max(0, int(p[c])))] += 1;
            total += p[c];
        }
    }
    int g = int(std::round(total / double(d.total())));
    // Iterative threshold between the two sides of the histogram; an empty side counts as
    // mean 1. Bounded, in case it cycles.
    for (int round = 0; g < 30 && round < 256; ++round) {
        float upW = FLT_MIN, upS = FLT_MIN, lowW = FLT_MIN, lowS = FLT_MIN;
        for (int b = 0; b < 256; ++b) {
            if (b > g) {
                upW += hist[b];
                upS += float(b) * hist[b];
            } else {
                lowW += hist[b];
                lowS += float(b) * hist[b];
            }
        }
        const int h = int(std::round((upS / upW + lowS / lowW) / 2));
        if (h == g)
            break;
        g = h;
    }
    return std::min(std::max(int(std::round(0.7 * g)), m_c.fastMin), m_c.fastMax);
}

cv::Point2f CZtProcessor::estimateShift(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b,
                                        const std::vector<cv::Point2f>& checkA,
                                        const std::vector<cv::Point2f>& checkB, int chainLength,
                                        double rejectRatio)
{
    const cv::Point2f failure(kFailure, kFailure);
    const size_t n = std::min(a.size(), b.size());
    // A chain needs two distinct points to step between.
    if (n < 2 || chainLength < 1)
        return failure;
    // Every call draws the same sequence, so a frame registers alike on every run.
    std::mt19937 rng(m_seed);
    auto draw = [&rng, n] { return size_t(rng() % n); };

    double bestError = 4294967295.0;
    cv::Point2f best(0, 0);
    for (int trial = 0; trial < m_c.trials; ++trial) {
        size_t i = draw();
        cv::Point2f sum = b[i] - a[i];
        double error = 0;
        for (int steps = 0; steps < chainLength - 1;) {
            const size_t j = draw();
            if (j == i)
                continue;
            error += std::abs(double(float(cv::norm(a[j] - a[i])) - float(cv::norm(b[j] - b[i]))));
            sum += b[j] - a[j];
            ++steps;
            i = j;
        }
        if (error < bestError) {
            bestError = error;
            best = sum / float(chainLength);
        }
    }
    if (bestError > 0.7 * chainLength)
        return failure;

    const size_t m = std::min(checkA.size(), checkB.size());
    if (m == 0)
        return failure;
    cv::Point2d mean(0, 0);
    for (size_t k = 0; k < m; ++k)
        mean += cv::Point2d(checkB[k] - checkA[k]);
    mean /= double(m);
    auto relative = [](double meanValue, float offset) {
        const double deviation = std::abs(meanValue - offset);
        return deviation > 0.6 ? deviation / (std::abs(offset) + FLT_MIN) : 0.0;
    };
    const double worst = std::max(relative(mean.x, best.x), relative(mean.y, best.y));
    const double confidence = (1 - worst) * 0.8 + (1 - rejectRatio) * 0.2;
    if (confidence < 0.8)
        return failure;
    return best;
}

cv::Point2f CZtProcessor::featureOffset(const cv::Mat& templ, const cv::Mat& patch)
{
    const cv::Point2f failure(kFailure, kFailure);
    if (templ.empty() || patch.empty())
        return failure;
    cv::Mat t8, p8;
    templ.convertTo(t8, CV_8U);
    patch.convertTo(p8, CV_8U);

    std::vector<cv::KeyPoint> tk, pk;
    cv::FAST(t8, tk, fastThreshold(t8), true, cv::FastFeatureDetector::TYPE_9_16);
    cv::FAST(p8, pk, fastThreshold(p8), true, cv::FastFeatureDetector::TYPE_9_16);
    // A busy image gives thousands of corners, and matching every pair of them costs more
    // than the rest of registration; the strongest ones carry the offset.
    cv::KeyPointsFilter::retainBest(tk, kMostCorners);
    cv::KeyPointsFilter::retainBest(pk, kMostCorners);
    cv::Mat td, pd;
    if (!tk.empty())
        m_orb->compute(t8, tk, td);
    if (!pk.empty())
        m_orb->compute(p8, pk, pd);
    if (tk.empty() || pk.empty() || td.empty() || pd.empty())
        return failure;

    std::vector<std::vector<cv::DMatch>> knn;
    m_matcher->knnMatch(td, pd, knn, 2);
    std::vector<cv::Point2f> A, B;
    for (const auto& pair : knn) {
        if (pair.size() < 2)
            continue;
        if (pair[0].distance / pair[1].distance <= 0.65f) {
            A.push_back(tk[size_t(pair[0].queryIdx)].pt);
            B.push_back(pk[size_t(pair[0].trainIdx)].pt);
        }
    }
    const double reject = 1.0 - double(A.size()) / double(td.rows);
    const size_t n = A.size();
    if (n <= size_t(m_c.minGoodMatches))
        return failure;
    if (n >= size_t(m_c.filterLimit))
        return estimateShift(A, B, A, B, m_c.longChain, reject);

    std::vector<cv::Point2f> keptA, keptB;
    for (size_t k = 0; k < n; ++k) {
        int inconsistent = 0;
        for (size_t L = 1; L <= 7; ++L) {
            const size_t m = k + L < n ? k + L : L;
            const cv::Point2f a = A[k] - A[m], b = B[k] - B[m];
            const float dot = a.dot(b);
            const float longest = std::max(float(cv::norm(a)), float(cv::norm(b)));
            const float similarity = float(double(dot) / (double(longest) * double(longest)));
            if (similarity <= 0.7f) // a NaN (two identical pairs) compares false: consistent
                ++inconsistent;
        }
        if (inconsistent <= 3) {
            keptA.push_back(A[k]);
            keptB.push_back(B[k]);
        }
    }
    if (keptA.size() < size_t(m_c.shortChain))
        return failure;
    return estimateShift(keptA, keptB, A, B, m_c.shortChain, reject);
}
