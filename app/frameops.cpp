// Frame conversions. The row flip swaps two rows through a small stack buffer in chunks
// that stay in the first-level cache. The red/blue exchange works on 16-byte blocks with
// a byte shuffle where the processor has one (five whole pixels per block; the sixteenth
// byte is written back unchanged), and byte by byte for the rest of a row.
#include "frameops.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIRELVA_HAVE_SHUFFLE 1
#endif

qint64 frameStride(int width)
{
    return (24 * qint64(width) + 31) / 32 * 4;
}

void flipVertical(uchar* frame, int width, int height)
{
    if (!frame || width <= 0 || height <= 1)
        return;
    const qint64 stride = frameStride(width);
    constexpr qint64 chunk = 4096;
    uchar scratch[chunk];
    uchar* top = frame;
    uchar* bottom = frame + (height - 1) * stride;
    for (int i = 0; i < height / 2; ++i, top += stride, bottom -= stride) {
        for (qint64 done = 0; done < stride; done += chunk) {
            const size_t n = size_t(std::min(chunk, stride - done));
            std::memcpy(scratch, top + done, n);
            std::memcpy(top + done, bottom + done, n);
            std::memcpy(bottom + done, scratch, n);
        }
    }
}

void mirrorRows(uchar* frame, int width, int height)
{
    if (!frame || width <= 1 || height <= 0)
        return;
    const qint64 stride = frameStride(width);
    for (int y = 0; y < height; ++y) {
        uchar* left = frame + y * stride;
        uchar* right = left + 3 * qint64(width - 1);
        for (; left < right; left += 3, right -= 3) {
            std::swap(left[0], right[0]);
            std::swap(left[1], right[1]);
            std::swap(left[2], right[2]);
        }
    }
}

namespace {

inline uchar* swapPixels(uchar* p, uchar* end)
{
    for (; p < end; p += 3)
        std::swap(p[0], p[2]);
    return p;
}

void swapRedBlueScalar(uchar* frame, qint64 rowBytes, qint64 stride, int height)
{
    for (int y = 0; y < height; ++y) {
        uchar* row = frame + y * stride;
        swapPixels(row, row + rowBytes);
    }
}

#ifdef MIRELVA_HAVE_SHUFFLE
__attribute__((target("ssse3"))) void swapRedBlueShuffle(uchar* frame, qint64 rowBytes, qint64 stride,
                                                         int height)
{
    // Bytes 0..14 are five pixels with their first and third bytes exchanged; byte 15
    // belongs to the next pixel and stays where it is.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    for (int y = 0; y < height; ++y) {
        uchar* p = frame + y * stride;
        uchar* const end = p + rowBytes;
        for (; end - p >= 16; p += 15) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(v, order));
        }
        swapPixels(p, end);
    }
}

bool haveShuffle()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

} // namespace

void swapRedBlue(uchar* frame, int width, int height)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    const qint64 rowBytes = 3 * qint64(width);
    const qint64 stride = frameStride(width);
#ifdef MIRELVA_HAVE_SHUFFLE
    if (haveShuffle()) {
        swapRedBlueShuffle(frame, rowBytes, stride, height);
        return;
    }
#endif
    swapRedBlueScalar(frame, rowBytes, stride, height);
}
