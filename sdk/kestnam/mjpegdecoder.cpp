// MJPEG decoding through the TurboJPEG interface: header check first (size, sampling),
// then a decode straight into the bottom-up BGR layout with the padded row pitch.
#include "mjpegdecoder.h"

#include "sdkapi.h"

#include <turbojpeg.h>

namespace kestnam {

namespace {
constexpr int kMaxSide = 65535; // JPEG's own limit
}

std::shared_ptr<MjpegDecoder> MjpegDecoder::create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return nullptr;
    return std::shared_ptr<MjpegDecoder>(new MjpegDecoder(handle, width, height));
}

MjpegDecoder::MjpegDecoder(void* handle, int width, int height)
    : m_handle(handle), m_width(width), m_height(height)
{}

MjpegDecoder::~MjpegDecoder()
{
    tjDestroy(static_cast<tjhandle>(m_handle));
}

int32_t MjpegDecoder::decode(const void* data, int length, void* frame)
{
    if (!data || !frame)
        return SDK_E_POINTER;
    if (length <= 0)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto handle = static_cast<tjhandle>(m_handle);
    auto source = static_cast<const unsigned char*>(data);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    int32_t status = SDK_S_OK;
    if (tjDecompressHeader3(handle, source, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colourspace) != 0) {
        status = SDK_E_FAIL;
    } else if (width != m_width || height != m_height) {
        status = SDK_E_INVALIDARG;
    } else {
        // A warning (a truncated scan, a bad marker) stops the decode and fails it: the
        // frame would be partly grey.
        const int pitch = static_cast<int>(sdkFrameStride(m_width));
        if (tjDecompress2(handle, source, static_cast<unsigned long>(length),
                          static_cast<unsigned char*>(frame), m_width, pitch, m_height, TJPF_BGR,
                          TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) != 0)
            status = SDK_E_FAIL;
    }
    if (status != SDK_S_OK) {
        // An aborted decode can leave the codec's state behind; the next sample starts
        // from a fresh one.
        if (tjhandle fresh = tjInitDecompress()) {
            tjDestroy(handle);
            m_handle = fresh;
        }
    }
    return status;
}

} // namespace kestnam
