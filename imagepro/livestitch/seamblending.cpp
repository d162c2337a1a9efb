// Seam blending of the stitch canvas: the frame is merged with the painted area by a
// Laplacian pyramid whose depth follows the distance between the seam and the frame corners
// and the brightness gap across it.
#include "laplacianblender.h"
#include "stitchcanvas.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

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
