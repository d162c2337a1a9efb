// Registration of a frame against the reference: phase correlation at the working scale with
// the wrap-around candidates scored by overlap correlation, a template from the most
// textured part of the overlap, then feature matching (scored by a normalised template
// match) or, when features fail, template matching with a sub-pixel centroid peak.
#include "energybox.h"
#include "ztprocessor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

bool fits(const cv::Rect& r, const cv::Mat& m)
{
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= m.cols &&
           r.y + r.height <= m.rows;
}

// Normalised template matching of 8-bit images: the grey images hold whole grey levels, so
// the response is the float images' to rounding, at a fraction of the cost.
void matchBytes(const cv::Mat& image, const cv::Mat& templ, cv::Mat& response)
{
    cv::Mat image8, templ8;
    image.convertTo(image8, CV_8U);
    templ.convertTo(templ8, CV_8U);
    cv::matchTemplate(image8, templ8, response, cv::TM_CCOEFF_NORMED);
}

} // namespace

cv::Point2d weightedCentroid(const cv::Mat& response, cv::Point peak, cv::Size window)
{
    if (response.type() != CV_32FC1)
        throw cv::Exception(cv::Error::StsAssert, "CV_32FC1 == src.type()", "CZtProcessor::weightedCentroid",
                            __FILE__, __LINE__);
    const int r0 = std::max(0, peak.y - window.height / 2),
              r1 = std::min(response.rows - 1, peak.y + window.height / 2);
    const int c0 = std::max(0, peak.x - window.width / 2),
              c1 = std::min(response.cols - 1, peak.x + window.width / 2);
    // Weights above the window's lowest value: raw correlation values are all close to the
    // peak's, and weighting them as they are pulls the centre back to the whole pixel.
    double low = std::numeric_limits<double>::infinity();
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            low = std::min(low, double(response.at<float>(r, c)));
    double s = std::ldexp(1.0, -52), sx = 0, sy = 0;
    for (int r = r0; r <= r1; ++r) {
        const float* p = response.ptr<float>(r);
        for (int c = c0; c <= c1; ++c) {
            const double v = p[c] - low;
            s += v;
            sx += double(c) * v;
            sy += double(r) * v;
        }
    }
    return {sx / s, sy / s};
}

double CZtProcessor::overlapScore(const cv::Mat& ref, const cv::Mat& cur, int x, int y) const
{
    const int ow = cur.cols - std::abs(x), oh = cur.rows - std::abs(y);
    const int least = std::max(m_c.pct * ref.rows / 100, m_c.pct * ref.cols / 100);
    if (ow <= 0 || oh <= 0 || std::min(ow, oh) < least)
        return 0;
    const cv::Rect refPart(std::max(x, 0), std::max(y, 0), ow, oh),
        curPart(std::max(-x, 0), std::max(-y, 0), ow, oh);
    if (!fits(refPart, ref) || !fits(curPart, cur))
        return 0;
    const cv::Mat a = ref(refPart), b = cur(curPart);
    const double meanA = cv::mean(a)[0], meanB = cv::mean(b)[0];
    double ab = 0, aa = 0, bb = 0;
    for (int r = 0; r < oh; ++r) {
        const float* pa = a.ptr<float>(r);
        const float* pb = b.ptr<float>(r);
        for (int c = 0; c < ow; ++c) {
            const double va = cv::saturate_cast<uint8_t>(pa[c] - meanA);
            const double vb = cv::saturate_cast<uint8_t>(pb[c] - meanB);
            ab += va * vb;
            aa += va * va;
            bb += vb * vb;
        }
    }
    return ab / std::sqrt(bb * aa);
}

void CZtProcessor::pickTemplate(const cv::Mat& energy, int fullWidth, int fullHeight, int sx, int sy,
                                cv::Point& templatePos, cv::Point& searchPos) const
{
    const int pct = m_c.pct, o = m_c.o;
    int b = (o < m_c.t ? m_c.t : o) * pct / 100;
    auto lastCol = [&] { return (sx <= 0 ? energy.cols - 2 : energy.cols - sx - 2) - b; };
    auto lastRow = [&] { return (sy <= 0 ? energy.rows - 2 : energy.rows - sy - 2) - b; };
    const int firstCol = sx <= 0 ? 1 - sx : 1;
    const int firstRow = sy <= 0 ? 1 - sy : 1;
    // An overlap narrower than the feature template still holds the smaller refinement
    // template: choose that one rather than a box outside the overlap.
    if ((lastCol() < firstCol || lastRow() < firstRow) && o < m_c.t)
        b = o * pct / 100;
    const cv::Point box = richestBox(energy, firstCol, lastCol(), firstRow, lastRow(), b);
    templatePos.x = std::min(std::max(5, box.x * 100 / pct), fullWidth - b * 100 / pct - 6);
    templatePos.y = std::min(std::max(5, box.y * 100 / pct), fullHeight - b * 100 / pct - 6);
    searchPos.x = std::min(std::max(0, templatePos.x + sx * 100 / pct - o), fullWidth - 3 * o - 1);
    searchPos.y = std::min(std::max(0, templatePos.y + sy * 100 / pct - o), fullHeight - 3 * o - 1);
}

cv::Mat CZtProcessor::withoutShading(const cv::Mat& reduced)
{
    // The shading of the optics (vignetting) stays where it is in every frame: left in, it
    // pulls the correlation of a weakly textured scene towards no shift at all.
    cv::Mat smooth, out;
    const double sigma = std::max(2.0, std::min(reduced.cols, reduced.rows) / 6.0);
    cv::GaussianBlur(reduced, smooth, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    cv::subtract(reduced, smooth, out);
    out += 128; // keeps the overlap score's 8-bit conversion of values around the mean
    return out;
}

void CZtProcessor::coarseShift(const cv::Mat& curFull, const cv::Mat& curReducedIn,
                               const cv::Mat& refReducedIn, double& cdx, double& cdy, bool flatten)
{
    m_templatePos = m_searchPos = m_secondTemplatePos = m_secondSearchPos = cv::Point(0, 0);
    const cv::Mat curReduced = flatten ? withoutShading(curReducedIn) : curReducedIn;
    const cv::Mat refReduced = flatten ? withoutShading(refReducedIn) : refReducedIn;
    const int A = cv::getOptimalDFTSize(curReduced.cols), B = cv::getOptimalDFTSize(curReduced.rows);
    cv::Mat curPadded, refPadded;
    cv::copyMakeBorder(curReduced, curPadded, 0, B - curReduced.rows, 0, A - curReduced.cols,
                       cv::BORDER_REPLICATE);
    cv::copyMakeBorder(refReduced, refPadded, 0, B - refReduced.rows, 0, A - refReduced.cols,
                       cv::BORDER_REPLICATE);
    const cv::Point2d peak = cv::phaseCorrelate(curPadded, refPadded);
    const int px = int(std::nearbyint(peak.x)), py = int(std::nearbyint(peak.y));

    double bestScore = 0, secondScore = 0;
    cv::Point best(0, 0), second(0, 0);
    const int stepX = std::max(A / 2, 1), stepY = std::max(B / 2, 1);
    for (int i = -A; i <= A; i += stepX) {
        for (int j = -B; j <= B; j += stepY) {
            const cv::Point candidate(px + i, py + j);
            const double score = overlapScore(refReduced, curReduced, candidate.x, candidate.y);
            if (score > bestScore) {
                second = best;
                secondScore = bestScore;
                best = candidate;
                bestScore = score;
            } else if (score > secondScore) {
                second = candidate;
                secondScore = score;
            }
        }
    }
    cdx = best.x;
    cdy = best.y;
    m_runnerUp = cv::Point2d(second);

    cv::Mat lap, energy;
    cv::Laplacian(curReduced, lap, CV_32F, 1, 1, 0, cv::BORDER_DEFAULT);
    cv::multiply(lap, lap, lap);
    cv::integral(lap, energy, CV_64F);
    pickTemplate(energy, curFull.cols, curFull.rows, best.x, best.y, m_templatePos, m_searchPos);
    if (bestScore < 0.8)
        pickTemplate(energy, curFull.cols, curFull.rows, second.x, second.y, m_secondTemplatePos,
                     m_secondSearchPos);
}

bool CZtProcessor::isAmbiguous(cv::Mat response, cv::Point at, double peak)
{
    // The best value outside a 40 x 40 block around the peak is its rival.
    const int side = 40;
    int left = std::max(0, at.x - 20), top = std::max(0, at.y - 20);
    if (at.x + 20 > response.cols)
        left = response.cols - side;
    if (at.y + 20 > response.rows)
        top = response.rows - side;
    const cv::Rect block = cv::Rect(left, top, side, side) & cv::Rect(0, 0, response.cols, response.rows);
    response(block).setTo(0);
    double rival = 0;
    cv::minMaxLoc(response, nullptr, &rival);
    return std::abs(rival - peak) < 0.12 && peak < 0.96;
}

std::pair<double, double> CZtProcessor::refineByTemplate(const cv::Mat& curFull, const cv::Mat& refFull,
                                                         double& dx, double& dy, bool& unambiguous) const
{
    const int o = m_c.o;
    const cv::Rect templRect(m_templatePos.x, m_templatePos.y, o, o);
    const cv::Rect searchRect(m_searchPos.x, m_searchPos.y, 3 * o, 3 * o);
    dx = dy = 0;
    if (!fits(templRect, curFull) || !fits(searchRect, refFull))
        return {0.0, 0.0}; // frames too small for the windows: no match
    cv::Mat response;
    matchBytes(refFull(searchRect), curFull(templRect), response);
    double peak = 0;
    cv::Point at;
    cv::minMaxLoc(response, nullptr, &peak, nullptr, &at);
    const cv::Point2d centre = weightedCentroid(response, at, cv::Size(5, 5));
    dx = m_searchPos.x - m_templatePos.x + centre.x;
    dy = m_searchPos.y - m_templatePos.y + centre.y;
    const double meanScore = cv::mean(response, response > 0)[0];

    if (isAmbiguous(response, at, peak))
        unambiguous = false;
    return {peak, meanScore};
}

double CZtProcessor::registerFrame(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                                   const cv::Mat& refReduced, double& dx, double& dy, double& meanScore,
                                   bool flatten)
{
    double cdx = 0, cdy = 0;
    coarseShift(curFull, curReduced, refReduced, cdx, cdy, flatten);
    return fineShift(curFull, refFull, cdx * 100 / m_c.pct, cdy * 100 / m_c.pct, dx, dy, meanScore);
}

double CZtProcessor::registerFrom(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                                  cv::Point2d predicted, double& dx, double& dy, double& meanScore)
{
    // The template choice of the coarse step, for the predicted shift instead of the measured one.
    cv::Mat lap, energy;
    cv::Laplacian(curReduced, lap, CV_32F, 1, 1, 0, cv::BORDER_DEFAULT);
    cv::multiply(lap, lap, lap);
    cv::integral(lap, energy, CV_64F);
    m_secondTemplatePos = m_secondSearchPos = cv::Point(0, 0);
    const int sx = int(predicted.x * m_c.pct / 100), sy = int(predicted.y * m_c.pct / 100);
    pickTemplate(energy, curFull.cols, curFull.rows, sx, sy, m_templatePos, m_searchPos);
    return fineShift(curFull, refFull, predicted.x, predicted.y, dx, dy, meanScore);
}

double CZtProcessor::fineShift(const cv::Mat& curFull, const cv::Mat& refFull, double Cx, double Cy,
                               double& dx, double& dy, double& meanScore)
{
    const int W = curFull.cols, H = curFull.rows, t = m_c.t, margin = m_c.matchMargin;

    const cv::Rect templRect(m_templatePos.x, m_templatePos.y, t, t);
    const double gx = m_templatePos.x + Cx, gy = m_templatePos.y + Cy;
    // The patch is kept inside the reference; the shift below is taken from where it
    // actually lies, not from where it was predicted.
    double pxd = gx + t > W ? W - t : gx;
    double pyd = gy + t > H ? H - t : gy;
    const cv::Rect patchRect(int(std::max(pxd, 0.0)), int(std::max(pyd, 0.0)), t, t);

    cv::Point2f f(kFailure, kFailure);
    if (fits(templRect, curFull) && fits(patchRect, refFull) && gx >= 0 && gx <= W && gy >= 0 && gy <= H)
        f = featureOffset(curFull(templRect), refFull(patchRect));

    m_unambiguous = true;
    double score = 0;
    meanScore = 0;
    bool featured = false;
    if (!isFailureMarker(f)) {
        dx = patchRect.x + f.x - m_templatePos.x;
        dy = patchRect.y + f.y - m_templatePos.y;
        int wx = std::max(0, int(m_templatePos.x + dx - margin));
        if (2 * margin + t + wx > W)
            wx = W - 2 * margin - t - 1;
        int wy = std::max(0, int(m_templatePos.y + dy - margin));
        if (2 * margin + t + wy > H)
            wy = H - 2 * margin - t - 1;
        const cv::Rect window(wx, wy, t + 2 * margin, t + 2 * margin);
        if (fits(window, refFull)) {
            cv::Mat response;
            matchBytes(refFull(window), curFull(templRect), response);
            cv::minMaxLoc(response, nullptr, &score);
            meanScore = 1.3 * cv::sum(response)[0] / m_c.o / m_c.o * 0.25;
            featured = true;
        }
    }
    if (!featured) {
        bool unambiguous = true;
        auto scores = refineByTemplate(curFull, refFull, dx, dy, unambiguous);
        if (scores.first < 0.5 && m_secondTemplatePos != cv::Point(0, 0)) {
            m_templatePos = m_secondTemplatePos;
            m_searchPos = m_secondSearchPos;
            scores = refineByTemplate(curFull, refFull, dx, dy, unambiguous);
        }
        m_unambiguous = unambiguous;
        score = scores.first;
        meanScore = scores.second;
    }
    return score;
}
