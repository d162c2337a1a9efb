/*
 * Converts raw frame buffers to 8-bit, three-channel matrices and back. Both directions first fold
 * the type code into 0 to 3; on the way in, the stride is settled and checked before the buffer is
 * wrapped, and the conversions then read through that wrapper.
 */
#include "frameconversion.h"

#include <opencv2/imgproc.hpp>

namespace {

int normalisedType(int pixelType)
{
    return pixelType >= 0 && pixelType <= 3 ? pixelType : 0;
}

size_t bytesPerPixel(int pixelType)
{
    switch (pixelType) {
    case 1: return 6;
    case 2: return 4;
    case 3: return 8;
    default: return 3;
    }
}

size_t defaultStride(int pixelType, int width)
{
    // Multiplied as size_t, so a large width does not overflow int. For code 0 and width 5 the row
    // is 15 bytes and the stride 16.
    const size_t row = bytesPerPixel(pixelType) * size_t(width);
    // The three-channel layouts pad each row to a multiple of four bytes.
    if (pixelType == 0 || pixelType == 1)
        return (row + 3) & ~size_t(3);
    return row;
}

int matType(int pixelType)
{
    switch (pixelType) {
    case 1: return CV_16UC3;
    case 2: return CV_8UC4;
    case 3: return CV_16UC4;
    default: return CV_8UC3;
    }
}

} // namespace

cv::Mat frameToMat(int pixelType, const void *data, int width, int height, int stride)
{
    pixelType = normalisedType(pixelType);
    if (!data || width <= 0 || height <= 0 || stride < 0)
        return cv::Mat();
    const size_t step = stride > 0 ? size_t(stride) : defaultStride(pixelType, width);
    if (step < bytesPerPixel(pixelType) * size_t(width))
        return cv::Mat();
    // 16-bit rows start on whole samples.
    if ((pixelType == 1 || pixelType == 3) && step % 2 != 0)
        return cv::Mat();
    // OpenCV never writes through these wrappers: the constness is only set aside to wrap.
    cv::Mat wrapped(height, width, matType(pixelType), const_cast<void *>(data), step);
    switch (pixelType) {
    case 0:
        return wrapped;
    case 1: {
        cv::Mat out;
        // 65535 / 257 is exactly 255, so full scale stays full scale; 32896 gives 128.
        wrapped.convertTo(out, CV_8U, 1.0 / 257.0);
        return out;
    }
    case 2: {
        cv::Mat out;
        cv::cvtColor(wrapped, out, cv::COLOR_BGRA2BGR);
        return out;
    }
    // Only code 3 gets here after normalising. Dropping alpha first leaves three channels to scale
    // instead of four.
    default: {
        cv::Mat three;
        cv::cvtColor(wrapped, three, cv::COLOR_BGRA2BGR);
        cv::Mat out;
        three.convertTo(out, CV_8U, 1.0 / 257.0);
        return out;
    }
    }
}

cv::Mat matToFrame(int pixelType, const cv::Mat &mat)
{
    pixelType = normalisedType(pixelType);
    // Comes before the type check, so code 0 also passes on an empty matrix or one of another
    // type.
    if (pixelType == 0)
        return mat;
    if (mat.empty() || mat.type() != CV_8UC3)
        return cv::Mat();
    cv::Mat out;
    switch (pixelType) {
    case 1:
        mat.convertTo(out, CV_16U, 257.0);
        break;
    case 2:
        cv::cvtColor(mat, out, cv::COLOR_BGR2BGRA);
        break;
    default: {
        cv::Mat wide;
        mat.convertTo(wide, CV_16U, 257.0);
        // The appended alpha is the maximum of the sample depth, hence 65535 on the widened image.
        cv::cvtColor(wide, out, cv::COLOR_BGR2BGRA);
        break;
    }
    }
    return out;
}
