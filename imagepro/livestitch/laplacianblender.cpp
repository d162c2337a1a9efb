// Laplacian pyramid blend in 16-bit signed integers: band i is current - pyrUp(pyrDown(current)),
// mixed per pixel as (left * v + right * (255 - v)) / 255 with the mask reduced to its size;
// the coarsest image is mixed in floating point.
#include "laplacianblender.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// top = left * m + right * (1 - m), m = mask / 255, rounded into 16 bits.
template <typename T>
void mixTop(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, cv::Mat& out)
{
    out.create(left.size(), CV_16SC3);
    cv::parallel_for_(cv::Range(0, left.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const T* l = left.ptr<T>(r);
            const T* q = right.ptr<T>(r);
            const uint8_t* m = mask.ptr<uint8_t>(r);
            int16_t* o = out.ptr<int16_t>(r);
            for (int c = 0; c < left.cols; ++c) {
                const float w = m[c] / 255.0f;
                for (int k = 0; k < 3; ++k) {
                    const float v =
                        (float(l[3 * c + k]) / 255.0f * w + float(q[3 * c + k]) / 255.0f * (1.0f - w)) *
                        255.0f;
                    o[3 * c + k] = cv::saturate_cast<int16_t>(v);
                }
            }
        }
    });
}

// (left * v + right * (255 - v)) / 255, truncated toward zero; v = 255 and v = 0 give the
// left and the right value exactly, so the formula needs no special cases.
void mixBand(const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask, cv::Mat& out)
{
    out.create(left.size(), CV_16SC3);
    cv::parallel_for_(cv::Range(0, left.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const int16_t* l = left.ptr<int16_t>(r);
            const int16_t* q = right.ptr<int16_t>(r);
            const uint8_t* m = mask.ptr<uint8_t>(r);
            int16_t* o = out.ptr<int16_t>(r);
            for (int c = 0; c < left.cols; ++c) {
                const int v = m[c];
                for (int k = 0; k < 3; ++k) {
                    const int i = 3 * c + k;
                    o[i] = int16_t((l[i] * v + q[i] * (255 - v)) / 255);
                }
            }
        }
    });
}

// The finest band: mixes it as mixBand does and adds it to the collapsed coarser image,
// saturating to 16 bits and then to the output depth, in one pass.
template <typename T>
void mixAndAdd(const cv::Mat& up, const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask,
               cv::Mat& out)
{
    out.create(left.size(), CV_MAKETYPE(cv::DataType<T>::depth, 3));
    cv::parallel_for_(cv::Range(0, left.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const int16_t* u = up.ptr<int16_t>(r);
            const int16_t* l = left.ptr<int16_t>(r);
            const int16_t* q = right.ptr<int16_t>(r);
            const uint8_t* m = mask.ptr<uint8_t>(r);
            T* o = out.ptr<T>(r);
            for (int c = 0; c < left.cols; ++c) {
                const int v = m[c];
                for (int k = 0; k < 3; ++k) {
                    const int i = 3 * c + k;
                    const int16_t band = int16_t((l[i] * v + q[i] * (255 - v)) / 255);
                    o[i] = cv::saturate_cast<T>(cv::saturate_cast<int16_t>(u[i] + band));
                }
            }
        }
    });
}

} // namespace

CLaplacianBlender::CLaplacianBlender(int levels, const cv::Mat& left, const cv::Mat& right,
                                     const cv::Mat& mask)
    : m_levels(std::max(levels, 0)), m_left(left), m_right(right), m_mask(mask)
{
    CV_Assert(left.type() == CV_8UC3 && right.type() == CV_8UC3 && mask.type() == CV_8UC1);
    CV_Assert(left.size() == right.size() && left.size() == mask.size());
}

void CLaplacianBlender::buildPyramid(const cv::Mat& image, std::vector<cv::Mat>& levels, cv::Mat& top) const
{
    levels.resize(size_t(m_levels));
    cv::Mat current = image, down, up;
    for (int i = 0; i < m_levels; ++i) {
        cv::pyrDown(current, down);
        cv::pyrUp(down, up, current.size());
        cv::subtract(current, up, levels[size_t(i)], cv::noArray(), CV_16S);
        current = down;
        down = cv::Mat();
    }
    top = current;
}

cv::Mat CLaplacianBlender::blend(int depth)
{
    const bool eight = depth == CV_8U;
    if (m_levels == 0) {
        cv::Mat out;
        mixTop<uint8_t>(m_left, m_right, m_mask, out);
        if (eight)
            out.convertTo(out, CV_8U);
        return out;
    }
    cv::parallel_for_(cv::Range(0, 2), [this](const cv::Range& sides) {
        for (int side = sides.start; side < sides.end; ++side) {
            if (side == 0)
                buildPyramid(m_left, m_leftPyramid, m_leftTop);
            else
                buildPyramid(m_right, m_rightPyramid, m_rightTop);
        }
    });

    m_maskPyramid.resize(size_t(m_levels) + 1);
    m_maskPyramid[0] = m_mask;
    for (int i = 1; i <= m_levels; ++i) {
        const cv::Size size = i < m_levels ? m_leftPyramid[size_t(i)].size() : m_leftTop.size();
        cv::pyrDown(m_maskPyramid[size_t(i) - 1], m_maskPyramid[size_t(i)], size);
    }

    // The tops are 8-bit images (the last pyrDown); mixed as the 16-bit values they convert to.
    mixTop<uint8_t>(m_leftTop, m_rightTop, m_maskPyramid[size_t(m_levels)], m_blendedTop);
    m_blended.resize(size_t(m_levels));
    for (int i = 1; i < m_levels; ++i)
        mixBand(m_leftPyramid[size_t(i)], m_rightPyramid[size_t(i)], m_maskPyramid[size_t(i)],
                m_blended[size_t(i)]);

    cv::Mat image = m_blendedTop, up;
    for (int i = m_levels - 1; i >= 1; --i) {
        cv::pyrUp(image, up, m_blended[size_t(i)].size());
        cv::add(up, m_blended[size_t(i)], image, cv::noArray(), CV_16S);
    }
    cv::pyrUp(image, up, m_leftPyramid[0].size());
    cv::Mat out;
    if (eight)
        mixAndAdd<uint8_t>(up, m_leftPyramid[0], m_rightPyramid[0], m_maskPyramid[0], out);
    else
        mixAndAdd<int16_t>(up, m_leftPyramid[0], m_rightPyramid[0], m_maskPyramid[0], out);
    return out;
}
