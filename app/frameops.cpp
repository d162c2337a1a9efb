// Frame conversions.
// - The row flip exchanges the pixels of two rows 32 bytes at a time, each byte read and
//   written once.
// - The red/blue exchange takes 48 bytes (16 pixels) as three 16-byte vectors, reorders
//   each with a byte shuffle and moves the two pixels that straddle the vectors across;
//   the bytes after the last whole group of a row go one pixel at a time.
// - The mirror copies a stretch from each end of a row into a small stack buffer and
//   writes each back, reversed, at the other end, five pixels per shuffle.
// The shuffles need SSSE3, which is checked once at run time; without it every step runs
// one pixel at a time.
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

namespace {

#ifdef MIRELVA_HAVE_SHUFFLE
bool haveShuffle()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

void swapRows(uchar* a, uchar* b, qint64 bytes)
{
    qint64 i = 0;
#ifdef MIRELVA_HAVE_SHUFFLE
    for (; bytes - i >= 32; i += 32) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 16));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), b0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i + 16), b1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), a0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i + 16), a1);
    }
#endif
    for (; bytes - i >= 8; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        std::memcpy(a + i, &y, 8);
        std::memcpy(b + i, &x, 8);
    }
    for (; i < bytes; ++i)
        std::swap(a[i], b[i]);
}

inline void swapPixels(uchar* p, const uchar* end)
{
    for (; p < end; p += 3)
        std::swap(p[0], p[2]);
}

// dst pixel t = src pixel n - 1 - t, for t below n.
inline void reversePixelsScalar(uchar* dst, const uchar* src, qint64 from, qint64 n)
{
    for (qint64 t = from; t < n; ++t) {
        const uchar* s = src + 3 * (n - 1 - t);
        dst[3 * t] = s[0];
        dst[3 * t + 1] = s[1];
        dst[3 * t + 2] = s[2];
    }
}

#ifdef MIRELVA_HAVE_SHUFFLE
// The same with two 48-byte groups side by side in the two halves of 256-bit vectors:
// 96 bytes are loaded as three vectors, regrouped so each vector holds the same part of
// both groups, shuffled as above and regrouped back.
__attribute__((target("avx2"))) uchar* swapRedBlueWide(uchar* p, const uchar* end)
{
    const __m256i inA = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1, 2, 1, 0, 5, 4,
                                         3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m256i aFromB = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m256i inB = _mm256_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15, 0, -1, 4, 3,
                                         2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m256i bFromA = _mm256_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i bFromC = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m256i inC = _mm256_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, -1, 3, 2, 1,
                                         6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const __m256i cFromB = _mm256_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (; end - p >= 96; p += 96) {
        __m256i* v = reinterpret_cast<__m256i*>(p);
        const __m256i v0 = _mm256_loadu_si256(v);
        const __m256i v1 = _mm256_loadu_si256(v + 1);
        const __m256i v2 = _mm256_loadu_si256(v + 2);
        const __m256i a = _mm256_permute2x128_si256(v0, v1, 0x30);
        const __m256i b = _mm256_permute2x128_si256(v0, v2, 0x21);
        const __m256i c = _mm256_permute2x128_si256(v1, v2, 0x30);
        const __m256i oa = _mm256_or_si256(_mm256_shuffle_epi8(a, inA), _mm256_shuffle_epi8(b, aFromB));
        const __m256i ob =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, inB), _mm256_shuffle_epi8(a, bFromA)),
                            _mm256_shuffle_epi8(c, bFromC));
        const __m256i oc = _mm256_or_si256(_mm256_shuffle_epi8(c, inC), _mm256_shuffle_epi8(b, cFromB));
        _mm256_storeu_si256(v, _mm256_permute2x128_si256(oa, ob, 0x20));
        _mm256_storeu_si256(v + 1, _mm256_permute2x128_si256(oc, oa, 0x30));
        _mm256_storeu_si256(v + 2, _mm256_permute2x128_si256(ob, oc, 0x31));
    }
    return p;
}

bool haveWideShuffle()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

__attribute__((target("ssse3"))) void swapRedBlueShuffle(uchar* frame, qint64 rowBytes, qint64 stride,
                                                         int height)
{
    // Byte k of a vector is taken from byte mask[k] of the vector shuffled; -1 gives 0.
    // Pixels 5 (bytes 15-17) and 10 (bytes 30-32) straddle two vectors.
    const __m128i inA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i aFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i inB = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i bFromA = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i bFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i inC = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    const __m128i cFromB = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const bool wide = haveWideShuffle();
    for (int y = 0; y < height; ++y) {
        uchar* p = frame + y * stride;
        uchar* const end = p + rowBytes;
        if (wide)
            p = swapRedBlueWide(p, end);
        for (; end - p >= 48; p += 48) {
            __m128i* v = reinterpret_cast<__m128i*>(p);
            const __m128i a = _mm_loadu_si128(v);
            const __m128i b = _mm_loadu_si128(v + 1);
            const __m128i c = _mm_loadu_si128(v + 2);
            _mm_storeu_si128(v, _mm_or_si128(_mm_shuffle_epi8(a, inA), _mm_shuffle_epi8(b, aFromB)));
            _mm_storeu_si128(v + 1,
                             _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, inB), _mm_shuffle_epi8(a, bFromA)),
                                          _mm_shuffle_epi8(c, bFromC)));
            _mm_storeu_si128(v + 2, _mm_or_si128(_mm_shuffle_epi8(c, inC), _mm_shuffle_epi8(b, cFromB)));
        }
        swapPixels(p, end);
    }
}

// dst pixel t = src pixel n - 1 - t. Each store writes one byte past its five pixels; the
// next, higher store puts the right value there, and the last group is left to the
// scalar loop so nothing beyond pixel n - 1 is written. src must be readable one byte
// past its n pixels.
__attribute__((target("ssse3"))) void reversePixels(uchar* dst, const uchar* src, qint64 n)
{
    const __m128i reverse5 = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1);
    qint64 t = 0;
    for (; t + 5 < n; t += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * (n - 5 - t)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * t), _mm_shuffle_epi8(v, reverse5));
    }
    reversePixelsScalar(dst, src, t, n);
}
#endif

void reverseInto(uchar* dst, const uchar* src, qint64 n)
{
#ifdef MIRELVA_HAVE_SHUFFLE
    if (haveShuffle()) {
        reversePixels(dst, src, n);
        return;
    }
#endif
    reversePixelsScalar(dst, src, 0, n);
}

} // namespace

void flipVertical(uchar* frame, int width, int height)
{
    if (!frame || width <= 0 || height <= 1)
        return;
    const qint64 stride = frameStride(width);
    const qint64 rowBytes = 3 * qint64(width); // each row keeps its own padding
    uchar* top = frame;
    uchar* bottom = frame + (height - 1) * stride;
    for (int i = 0; i < height / 2; ++i, top += stride, bottom -= stride)
        swapRows(top, bottom, rowBytes);
}

void mirrorRows(uchar* frame, int width, int height)
{
    if (!frame || width <= 1 || height <= 0)
        return;
    constexpr qint64 chunkPixels = 1024;
    uchar left[3 * chunkPixels + 16];
    uchar right[3 * chunkPixels + 16];
    const qint64 stride = frameStride(width);
    const qint64 half = width / 2;
    for (int y = 0; y < height; ++y) {
        uchar* row = frame + y * stride;
        for (qint64 i = 0; i < half; i += chunkPixels) {
            const qint64 n = std::min(chunkPixels, half - i);
            uchar* l = row + 3 * i;
            uchar* r = row + 3 * (width - i - n);
            std::memcpy(left, l, size_t(3 * n));
            std::memcpy(right, r, size_t(3 * n));
            left[3 * n] = right[3 * n] = 0; // read by the last shuffle, never stored
            reverseInto(l, right, n);
            reverseInto(r, left, n);
        }
    }
}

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
    for (int y = 0; y < height; ++y) {
        uchar* row = frame + y * stride;
        swapPixels(row, row + rowBytes);
    }
}

void flipVerticalSwapRedBlue(uchar* frame, int width, int height)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    const qint64 stride = frameStride(width);
    const qint64 rowBytes = 3 * qint64(width);
    uchar* top = frame;
    uchar* bottom = frame + (height - 1) * stride;
    for (int i = 0; i < height / 2; ++i, top += stride, bottom -= stride) {
        swapRows(top, bottom, rowBytes);
        swapRedBlue(top, width, 1);
        swapRedBlue(bottom, width, 1);
    }
    if (height % 2)
        swapRedBlue(top, width, 1);
}
