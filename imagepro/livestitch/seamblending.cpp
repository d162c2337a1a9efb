// Seam blending of the stitch canvas: the check of a frame against the picture under it by
// Lucas-Kanade flow in the most textured window, then the merge with the painted area by a
// Laplacian pyramid whose depth follows the distance between the seam and the frame corners
// and the brightness gap across it.
#include "energybox.h"
#include "laplacianblender.h"
#include "stitchcanvas.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Corners a flow check needs.
constexpr size_t kMinCorners = 11;
// Mean tracking error, in grey levels, above which the frame does not match the picture.
constexpr float kMostTrackingError = 35.0f;

} // namespace

cv::Mat CStitchCanvas::flowTexture(const cv::Mat& grey) const
{
    const int rw = grey.cols * m_pct / 100, rh = grey.rows * m_pct / 100;
    cv::Mat texture;
    if (rw > 0 && rh > 0) {
        cv::Mat reduced;
        cv::resize(grey, reduced, cv::Size(rw, rh), 0, 0, cv::INTER_LINEAR);
        cv::Laplacian(reduced, texture, CV_32F, 1, 1, 0, cv::BORDER_DEFAULT);
        cv::multiply(texture, texture, texture);
    }
    return texture;
}

cv::Rect CStitchCanvas::pickFlowWindow(cv::Size size, const cv::Mat& texture, const cv::Mat& usable) const
{
    const int w = size.width, h = size.height;
    const int rw = w * m_pct / 100, rh = h * m_pct / 100;
    const int g = int(std::round(std::sqrt(std::sqrt(double(w) * h)) * 0.5) * 100 / m_pct);
    const int b = g * m_pct / 100;
    cv::Point best(0, 0);
    if (!texture.empty()) {
        cv::Mat integral;
        if (usable.empty()) {
            cv::integral(texture, integral, CV_64F);
        } else {
            cv::Mat usableSmall, counted = texture.clone();
            cv::resize(usable, usableSmall, cv::Size(rw, rh), 0, 0, cv::INTER_NEAREST);
            counted.setTo(0, usableSmall == 0);
            cv::integral(counted, integral, CV_64F);
        }
        best = richestBox(integral, 1, rw - b - 2, 1, rh - b - 2, b);
    }
    int x = std::max(10, best.x * 100 / m_pct), y = std::max(10, best.y * 100 / m_pct);
    x = std::min(x, rw * 100 / m_pct - g - 6);
    y = std::min(y, rh * 100 / m_pct - g - 6);
    return {x, y, g, g};
}

cv::Mat CStitchCanvas::frameWindowGrey(const cv::Mat& frame, const cv::Rect& window)
{
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.x + window.width > frame.cols ||
        window.y + window.height > frame.rows)
        return cv::Mat();
    cv::Mat grey;
    if (frame.channels() > 1)
        cv::cvtColor(frame(window), grey, cv::COLOR_RGB2GRAY);
    else
        grey = frame(window);
    return grey;
}

bool CStitchCanvas::trackWindow(const cv::Mat& masked, const cv::Rect& window, const cv::Mat& frameGrey,
                               const cv::Mat& usable, FlowPoints& points)
{
    if (frameGrey.empty())
        return false;
    const cv::Mat a = masked(window);
    cv::goodFeaturesToTrack(a, points.corners, 30, 0.01, 10, usable.empty() ? cv::noArray() : usable(window), 3,
                            false, 0.04);
    if (points.corners.size() < kMinCorners)
        return false;
    cv::calcOpticalFlowPyrLK(a, frameGrey, points.corners, points.tracked, points.status, points.error,
                             cv::Size(21, 21), 0,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01), 0, 1e-4);
    return true;
}

bool CStitchCanvas::refineByFlow(const cv::Mat& region, const cv::Mat& frame, const cv::Mat& maskPart, int& x,
                                 int& y, bool& moved) const
{
    cv::Mat grey, masked = cv::Mat::zeros(region.size(), CV_8UC1);
    if (region.channels() > 1)
        cv::cvtColor(region, grey, cv::COLOR_RGB2GRAY);
    else
        grey = region;
    grey.copyTo(masked, maskPart);

    // Two checks, and a frame either refuses is not pasted. The first follows only the
    // painted area well inside its edge, where there is a picture to follow, and judges by
    // the corners the tracker found; it takes the position's correction. The second follows
    // the most textured window of the masked picture as it is, corners anywhere in it (the
    // painted area's edge included), and judges by the mean error of every corner; it sees a
    // frame of other content that lies partly over unpainted canvas, which the first, with
    // only a strip of painted picture to follow, may let through.
    // Both windows are picked from one texture map of the masked picture; the frame's part
    // under the window is made grey once when both checks use the same window.
    const cv::Mat texture = flowTexture(masked);
    cv::Mat core;
    cv::erode(maskPart, core, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(25, 25)), cv::Point(-1, -1),
              1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    const cv::Rect coreWindow = pickFlowWindow(masked.size(), texture, core);
    const cv::Mat coreGrey = frameWindowGrey(frame, coreWindow);
    FlowPoints inside;
    int cx = x, cy = y;
    bool coreMoved = true;
    const bool decided = trackWindow(masked, coreWindow, coreGrey, core, inside) &&
                         judgeFlow(inside.corners, inside.tracked, inside.status, inside.error, cx, cy, coreMoved);
    if (decided && !coreMoved) {
        moved = false;
        return true;
    }
    const cv::Rect wholeWindow = pickFlowWindow(masked.size(), texture, cv::Mat());
    const cv::Mat wholeGrey = wholeWindow == coreWindow ? coreGrey : frameWindowGrey(frame, wholeWindow);
    FlowPoints whole;
    if (trackWindow(masked, wholeWindow, wholeGrey, cv::Mat(), whole) && meanErrorRefuses(whole.error)) {
        moved = false;
        return true;
    }
    x = cx;
    y = cy;
    return decided;
}

bool CStitchCanvas::meanErrorRefuses(const std::vector<float>& error)
{
    if (error.size() < kMinCorners)
        return false;
    float sum = 0;
    for (float e : error)
        sum += e;
    return sum / float(error.size()) > kMostTrackingError;
}

bool CStitchCanvas::judgeFlow(const std::vector<cv::Point2f>& corners,
                              const std::vector<cv::Point2f>& tracked, const std::vector<uchar>& status,
                              const std::vector<float>& error, int& x, int& y, bool& moved)
{
    const size_t n = std::min({corners.size(), tracked.size(), status.size(), error.size()});
    if (n < kMinCorners)
        return false;
    // The tracker reports no error for a corner it lost (0), nor a place: such corners would
    // pull the mean error of a frame that does not match towards 0. The error and the motion
    // are those of the corners found; a frame in which most are lost does not match either.
    size_t found = 0;
    float errorSum = 0;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!status[i])
            continue;
        ++found;
        errorSum += error[i];
        mx += tracked[i].x - corners[i].x;
        my += tracked[i].y - corners[i].y;
    }
    if (found < kMinCorners || errorSum / float(found) > kMostTrackingError) {
        moved = false;
        return true;
    }
    const long rx = std::lround(mx / double(found)), ry = std::lround(my / double(found));
    x -= int(rx);
    y -= int(ry);
    return rx != 0 || ry != 0;
}

int CStitchCanvas::brightnessGap(const cv::Mat& region, const cv::Mat& frame, const cv::Mat& maskPart)
{
    // The HSV value of an 8-bit pixel is the largest of its three samples.
    double sumRegion = 0, sumFrame = 0;
    int64_t count = 0;
    for (int r = 0; r < maskPart.rows; ++r) {
        const uint8_t* m = maskPart.ptr<uint8_t>(r);
        const uint8_t* p = region.ptr<uint8_t>(r);
        const uint8_t* f = frame.ptr<uint8_t>(r);
        int64_t rowRegion = 0, rowFrame = 0, rowCount = 0;
        for (int c = 0; c < maskPart.cols; ++c) {
            if (!m[c])
                continue;
            rowRegion += std::max({p[3 * c], p[3 * c + 1], p[3 * c + 2]});
            rowFrame += std::max({f[3 * c], f[3 * c + 1], f[3 * c + 2]});
            ++rowCount;
        }
        sumRegion += double(rowRegion);
        sumFrame += double(rowFrame);
        count += rowCount;
    }
    if (count == 0)
        return 0;
    return int(sumFrame / double(count) - sumRegion / double(count));
}

bool CStitchCanvas::seamBand(const cv::Mat& maskPart, int gap, int& bandWidth, int& levels) const
{
    const int W = maskPart.cols, H = maskPart.rows;
    cv::Mat eroded, boundary;
    cv::erode(maskPart, eroded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)), cv::Point(-1, -1),
              1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::subtract(maskPart, eroded, boundary);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(boundary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

    int bx = W, by = H, left = W, right = 0, top = H, bottom = 0;
    bool crosses = false;
    for (const auto& contour : contours) {
        for (const cv::Point& p : contour) {
            bx = std::min(bx, p.x);
            if (W - p.x - 1 < bx)
                bx = W - p.x;
            by = std::min(by, p.y);
            if (H - p.y - 1 < by)
                by = H - p.y;
            if ((p.y == 0 || p.y == H - 1) && p.x > 0 && p.x < W - 1) {
                crosses = true;
                if (p.x < left && maskPart.at<uint8_t>(p.y, p.x - 1) == 255)
                    left = p.x;
                if (p.x > right && maskPart.at<uint8_t>(p.y, p.x + 1) == 255)
                    right = p.x;
            }
            if ((p.x == 0 || p.x == W - 1) && p.y > 0 && p.y < H - 1) {
                crosses = true;
                if (p.y < top && maskPart.at<uint8_t>(p.y - 1, p.x) == 255)
                    top = p.y;
                if (p.y > bottom && maskPart.at<uint8_t>(p.y + 1, p.x) == 255)
                    bottom = p.y;
            }
        }
    }

    // A band or distance of 0 has no logarithm: it gets the fewest levels its case allows.
    if (crosses) {
        const int band = std::min({top, H - bottom + 1, left, W - right + 1});
        levels = band > 0 ? int(std::trunc(std::log2(double(band)) - 2)) : 1;
        if (gap < -1)
            --levels;
        const int cap = std::abs(gap) <= 1 ? m_levelCap - 1 : m_levelCap;
        levels = std::max(std::min(levels, cap), 1);
        bandWidth = int(std::trunc(std::pow(2.0, levels + 2)));
    } else {
        const int distance = std::min(bx, by);
        if (distance > 0) {
            levels = std::min(int(std::trunc(std::log2(double(distance)) - 2)), m_levelCap);
            bandWidth = int(std::trunc(std::pow(2.0, levels + 2)));
        } else {
            levels = 0;
            bandWidth = 0;
        }
    }
    return crosses;
}

cv::Mat CStitchCanvas::blendSeam(const cv::Mat& region, cv::Mat& maskPart, const cv::Mat& frame) const
{
    const int W = maskPart.cols, H = maskPart.rows;
    const int gap = brightnessGap(region, frame, maskPart);
    int band = 0, levels = 0;
    const bool crosses = seamBand(maskPart, gap, band, levels);

    cv::Mat left;
    if (crosses) {
        left = cv::Mat::zeros(region.size(), region.type());
        region.copyTo(left, maskPart);
        if (band > 0)
            cv::erode(maskPart, maskPart, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(band, band)),
                      cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    } else {
        if (maskPart.at<uint8_t>(0, 0) == 0 && maskPart.at<uint8_t>(0, W - 1) == 0 &&
            maskPart.at<uint8_t>(H - 1, 0) == 0 && maskPart.at<uint8_t>(H - 1, W - 1) == 0)
            return frame.clone();
        left = region;
        const cv::Rect inside = cv::Rect(band / 2, band / 2, W - band, H - band) & cv::Rect(0, 0, W, H);
        if (!inside.empty())
            maskPart(inside).setTo(0);
    }
    return blendNearSeam(levels, left, frame, maskPart);
}

cv::Mat CStitchCanvas::blendNearSeam(int levels, const cv::Mat& left, const cv::Mat& right,
                                     const cv::Mat& mask)
{
    if (levels <= 0)
        return CLaplacianBlender(levels, left, right, mask).blend(CV_8U);
    // Where the mask is uniform over the reach of every pyramid level, the blend reproduces
    // one side exactly; only a box around the mask's edges needs the pyramids. The box is
    // widened by that reach and aligned to the coarsest level's grid, so inside it the result
    // is the whole-frame blend's.
    cv::Mat eroded, dilated, edge;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::erode(mask, eroded, square);
    cv::dilate(mask, dilated, square);
    cv::compare(eroded, dilated, edge, cv::CMP_NE);
    std::vector<cv::Point> points;
    cv::findNonZero(edge, points);
    cv::Mat out = right.clone();
    left.copyTo(out, mask);
    if (points.empty())
        return out;
    const int step = 1 << levels, reach = 6 * step;
    const cv::Rect edges = cv::boundingRect(points);
    int x0 = std::max(0, edges.x - reach), y0 = std::max(0, edges.y - reach);
    int x1 = std::min(mask.cols, edges.x + edges.width + reach),
        y1 = std::min(mask.rows, edges.y + edges.height + reach);
    x0 -= x0 % step;
    y0 -= y0 % step;
    x1 = std::min(mask.cols, (x1 + step - 1) / step * step);
    y1 = std::min(mask.rows, (y1 + step - 1) / step * step);
    const cv::Rect box(x0, y0, x1 - x0, y1 - y0);
    CLaplacianBlender(levels, left(box), right(box), mask(box)).blend(CV_8U).copyTo(out(box));
    return out;
}
