// The per-frame step of the registration worker: registers the chosen frame against the
// reference, decides whether the match is trusted (good, ambiguous, bad, lost), tracks loss
// and recovery, lets the canvas decide about painting and growth, reports the frame and
// moves the reference on once the frame has moved far enough.
#include "ztprocessor.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

cv::Mat greyFloat(const cv::Mat& image)
{
    cv::Mat grey, out;
    if (image.channels() > 1)
        cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
    else
        grey = image;
    grey.convertTo(out, CV_32F);
    return out;
}

// Stitch positions reach the canvas as whole pixels, halves away from zero.
int toCanvas(double v)
{
    return int(std::round(v + 0.05));
}

} // namespace

void CZtProcessor::becomeReference(const cv::Mat& frame, const cv::Mat& full, const cv::Mat& reduced)
{
    m_refColor = frame.clone();
    m_refFull = full;
    m_refReduced = reduced;
}

void CZtProcessor::processFrame(const cv::Mat& frame, const cv::Mat& reduced)
{
    if (frame.empty() || reduced.empty())
        return;
    const cv::Mat full = greyFloat(frame), small = greyFloat(reduced);
    const int W = m_width, H = m_height, t = m_c.t;

    if (m_refColor.empty()) {
        becomeReference(frame, full, small);
        const cv::Rect centre((W - t) / 2, (H - t) / 2, std::min(t, W), std::min(t, H));
        m_refSharp = sharpness(frame(centre & cv::Rect(0, 0, W, H)));
        m_lastRegistered = m_refPos;
        updateCanvas(frame, m_refPos.x, m_refPos.y, StatusPainted, m_refSharp);
        return;
    }

    const int stateAtEntry = m_state;
    double dx = 0, dy = 0;

    int status = classifyMatch(full, small, m_refFull, m_refReduced, dx, dy);

    if (m_jumpTooFar) {
        updateCanvas(frame, m_curPos.x, m_curPos.y, StatusLost, m_curSharp);
        status = StatusLost;
    } else {
        updateCanvas(frame, m_curPos.x, m_curPos.y, status, m_curSharp);
        if (status == StatusPainted && (std::abs(dx) > 0.3 * W || std::abs(dy) > 0.3 * H)) {
            const int ow = int(W - std::abs(dx)), oh = int(H - std::abs(dy));
            if (ow > 0 && oh > 0) {
                const cv::Rect refPart(std::max(0, int(dx)), std::max(0, int(dy)), ow, oh);
                const cv::Rect curPart(dx > 0 ? 0 : int(std::abs(dx)), dy > 0 ? 0 : int(std::abs(dy)), ow,
                                       oh);
                const cv::Rect all(0, 0, W, H);
                if ((refPart & all) == refPart && (curPart & all) == curPart) {
                    const cv::Size size(ow * m_c.pct / 100, oh * m_c.pct / 100);
                    double K = 0, L = 0;
                    if (size.width > 0 && size.height > 0) {
                        cv::Mat a, b;
                        cv::resize(m_refColor(refPart), a, size, 0, 0, cv::INTER_LINEAR);
                        cv::resize(frame(curPart), b, size, 0, 0, cv::INTER_LINEAR);
                        K = sharpness(a);
                        L = sharpness(b);
                    }
                    if (m_curSharp > 0.1 && L > 0.75 * K) {
                        becomeReference(frame, full, small);
                        m_refSharp = m_curSharp;
                        m_refPos = m_curPos;
                    }
                }
            }
        }
    }

    if (stateAtEntry == 2 && m_state == 2 && status == StatusPainted) {
        m_state = 1;
        raise(EventTrackingRegained);
    }
}

bool CZtProcessor::isGoodMatch(bool lastGood, double score, double meanScore, double sharpness,
                               float minScore)
{
    // After a bad match the score alone must clear the bar; after a good one a clear peak will
    // do, provided the frame is not blurred.
    if (lastGood)
        return (score - meanScore > 0.65 || score > minScore) && sharpness > 0.07;
    return score - meanScore > 0.5 && score > minScore;
}

bool CZtProcessor::isLostMatch(double dx, double dy, int width, int height, double score, int failures)
{
    return ((std::abs(dx) > 0.6 * width || std::abs(dy) > 0.6 * height) && score > 0.35) || failures > 8;
}

int CZtProcessor::classifyMatch(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                                const cv::Mat& refReduced, double& dx, double& dy)
{
    double meanScore = 0;
    double score = registerFrame(curFull, curReduced, refFull, refReduced, dx, dy, meanScore);

    bool good = isGoodMatch(m_lastGood, score, meanScore, m_curSharp, m_c.minScore);
    auto retry = [&](double ps, double pm, double px, double py) {
        if (!isGoodMatch(m_lastGood, ps, pm, m_curSharp, m_c.minScore))
            return false;
        score = ps;
        meanScore = pm;
        dx = px;
        dy = py;
        return true;
    };
    if (!good) {
        // The shading of the optics stays put in every frame: over a weakly textured scene it
        // pulls the coarse correlation towards no shift at all. Once more without it.
        double px = 0, py = 0, pm = 0;
        const double ps = registerFrame(curFull, curReduced, refFull, refReduced, px, py, pm, true);
        good = retry(ps, pm, px, py);
    }
    if (!good && m_sinceGood < 3) {
        // On a fine, repetitive texture the reduced images may not tell the shift; where the
        // stage keeps its pace, the fine step can start from where the last moves lead.
        const cv::Point2d predicted = m_curPos + m_velocity * double(m_sinceGood + 1) - m_refPos;
        double px = 0, py = 0, pm = 0;
        const double ps = registerFrom(curFull, curReduced, refFull, predicted, px, py, pm);
        good = retry(ps, pm, px, py);
    }
    m_lastGood = good;
    // The fine step is good to about half a pixel, and each reference hands its error on to
    // the next; aligning with every placed frame the frame overlaps holds the position to the
    // mosaic it will be pasted into. A bad match is tried too: the placed frames may confirm
    // where it is.
    CPlacedFrames::Result refined;
    const bool confirmed = m_placed.refine(curFull, m_refPos + cv::Point2d(dx, dy), refined);
    if (confirmed) {
        dx = refined.position.x - m_refPos.x;
        dy = refined.position.y - m_refPos.y;
    }
    m_lastRegistered = m_refPos + cv::Point2d(dx, dy);
    if (!good)
        ++m_sinceGood;

    if (good) {
        const cv::Point2d at = m_refPos + cv::Point2d(dx, dy);
        m_velocity = (at - m_curPos) / double(m_sinceGood + 1);
        m_sinceGood = 0;
        m_curPos = at;
        ++m_goodCount;
        if ((m_unambiguous || m_goodCount > 10) && m_curSharp > m_c.minSharp) {
            m_goodCount = 0;
            m_failCount = 0;
            return StatusPainted;
        }
        return StatusGoodNotPainted;
    }

    if (isLostMatch(dx, dy, m_width, m_height, score, m_failCount)) {
        if (m_state == 1) {
            m_state = 2;
            raise(EventTrackingLost);
        }
        return StatusLost;
    }
    if (score < 0.3)
        ++m_failCount;
    return StatusBad;
}

double CZtProcessor::levelledSharpness(const cv::Mat& window) const
{
    cv::Mat grey, levelled;
    if (window.channels() > 1)
        cv::cvtColor(window, grey, cv::COLOR_RGB2GRAY);
    else
        grey = window;
    const double mean = cv::mean(grey)[0];
    if (!(mean > 0))
        return 0;
    grey.convertTo(levelled, CV_8U, 128.0 / mean);
    return sharpness(levelled);
}

bool CZtProcessor::sharpEnough(const cv::Mat& frame, int x, int y) const
{
    // The frame against the reference where both show the same place: a frame less sharp
    // than the reference does not overwrite the mosaic, except a little less sharp far away.
    int ux = x, uy = y;
    m_canvas.fromCanvas(ux, uy);
    const int ex = int(ux - m_refPos.x), ey = int(uy - m_refPos.y);
    const int ww = std::min(m_c.t, m_width - std::abs(ex)), wh = std::min(m_c.t, m_height - std::abs(ey));
    if (ww <= 0 || wh <= 0 || m_refColor.empty())
        return true;
    const cv::Rect refPart(std::max(ex, 0), std::max(ey, 0), ww, wh);
    const cv::Rect curPart(ex > 0 ? 0 : -ex, ey > 0 ? 0 : -ey, ww, wh);
    // Each window levelled to one mean brightness first: the optics' shading darkens the two
    // windows unequally, and the score grows with the square of the contrast.
    const double R = levelledSharpness(m_refColor(refPart)), C = levelledSharpness(frame(curPart));
    return C > 0.95 * R || ((std::abs(ex) > 0.8 * m_width || std::abs(ey) > 0.8 * m_height) && C > 0.9 * R);
}

bool CZtProcessor::pasteFrame(const cv::Mat& frame, int x, int y, cv::Point2d at)
{
    if (!m_canvas.wouldQueue(x, y))
        return false;
    // The frame against the picture under it, which the kept frames hold as the compositor
    // paints it: a frame whose content does not match is not pasted, and the next one is.
    cv::Mat region, mask;
    m_placed.compose(at, region, mask);
    int cx = 0, cy = 0;
    bool moved = true;
    if (m_canvas.refineByFlow(region, frame, mask, cx, cy, moved) && !moved) {
        m_canvas.setForceQueue();
        m_lastPaste = PasteRefusedContent;
        return false;
    }
    // The frame is pasted where registration placed it, against these same kept frames and
    // to a fraction of a pixel; the flow's whole-pixel correction is not taken. The
    // compositor pastes what rounding left of the position.
    const cv::Point2f fraction(float(at.x - toCanvas(at.x)), float(at.y - toCanvas(at.y)));
    if (!m_canvas.queueFrame(frame, x, y, fraction))
        return false;
    m_placed.add(frame, at);
    m_lastPaste = PasteQueued;
    return true;
}

void CZtProcessor::updateCanvas(const cv::Mat& frame, double sx, double sy, int status, double sharp)
{
    if (frame.empty())
        return;
    int x = toCanvas(sx), y = toCanvas(sy);
    bool mustGrow = false;
    const bool paint = m_canvas.trackPosition(x, y, m_jumpTooFar, mustGrow);
    m_lastPaste = PasteNone;

    bool overwrite = true;
    if (paint && status == StatusPainted) {
        overwrite = sharpEnough(frame, x, y);
        m_canvas.setOverwriteAllowed(overwrite);
        if (!overwrite)
            m_lastPaste = PasteRefusedBlurred;
    }

    if (!m_canvasStarted) {
        m_canvasStarted = true;
        pasteFrame(frame, x, y, cv::Point2d(sx, sy));
        m_goodCount = 0;
        m_refColor = frame.clone();
        m_refSharp = m_curSharp;
        m_refPos = m_curPos;
    } else if (!m_jumpTooFar) {
        if (mustGrow) {
            raise(EventGrowing);
            m_sizeChanged = true;
            try {
                m_canvas.grow(x, y);
                raise(EventGrown);
            } catch (const std::exception&) {
                raise(failureEvent(EventGrowthFailed));
            }
        }
        if (overwrite && paint && status == StatusPainted)
            pasteFrame(frame, x, y, cv::Point2d(sx, sy));
    }

    if (m_showImage) {
        const uint8_t* pixels = nullptr;
        int stride = 0;
        m_canvas.pixelInfo(pixels, stride);
        const bool content = m_contentChanged.exchange(false);
        m_showImage(m_user, pixels, stride, m_canvas.width(), m_canvas.height(), m_width, m_height,
                    frame.type(), x, y, status, float(sharp), content, m_sizeChanged);
    } else {
        m_contentChanged = false;
    }
    m_sizeChanged = false;
}
