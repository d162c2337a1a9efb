// MJPEG decoder for video-capture cameras: turns one compressed sample into a 24-bit
// bottom-up BGR frame with rows padded to 4 bytes, through libjpeg-turbo in one pass.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace kestnam {

class MjpegDecoder
{
public:
    // Null when the size is not usable or the codec cannot start.
    static std::shared_ptr<MjpegDecoder> create(int width, int height);
    ~MjpegDecoder();

    // Decodes into frame (stride * height bytes for the size given at creation).
    // Returns 0, or a negative status for corrupt or truncated data and for a picture
    // of another size; frame is never written past its end.
    int32_t decode(const void* data, int length, void* frame);

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    MjpegDecoder(void* handle, int width, int height);

    std::mutex m_mutex; // a codec handle serves one call at a time
    void* m_handle;
    int m_width;
    int m_height;
};

} // namespace kestnam
