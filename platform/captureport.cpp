#include "captureport.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <vector>

namespace capture {

CaptureDevice::~CaptureDevice() = default;
CapturePort::~CapturePort() = default;

QString CaptureDeviceInfo::usbId() const
{
    return QString::asprintf("vid_%04x&pid_%04x", unsigned(vendorId), unsigned(productId));
}

void yuyvToBottomUpBgr(const unsigned char* yuyv, int srcStride, unsigned char* bgr, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // A few rows at a time through a small 32-bit buffer that stays in cache; the library's
    // 24-bit order is blue, green, red in memory.
    constexpr int band = 8;
    std::vector<unsigned char> argb(size_t(width) * 4 * band);
    const int stride = bgrStride(width);
    for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        libyuv::YUY2ToARGB(yuyv + size_t(y) * srcStride, srcStride, argb.data(), width * 4, width, rows);
        // Negative destination stride writes the rows upward from the given row.
        unsigned char* last = bgr + size_t(height - 1 - y) * stride;
        libyuv::ARGBToRGB24(argb.data(), width * 4, last, -stride, width, rows);
    }
}

bool jpegFrameSize(const unsigned char* data, size_t length, int* width, int* height)
{
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= length) {
        if (data[i] != 0xFF)
            return false;
        const unsigned char marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image or start of scan before a frame
            return false;
        const size_t segment = size_t(data[i + 2]) << 8 | data[i + 3];
        if (segment < 2 || i + 2 + segment > length)
            return false;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                  marker != 0xCC;
        if (startOfFrame) {
            if (segment < 7)
                return false;
            *height = int(data[i + 5]) << 8 | data[i + 6];
            *width = int(data[i + 7]) << 8 | data[i + 8];
            return true;
        }
        i += 2 + segment;
    }
    return false;
}

} // namespace capture
