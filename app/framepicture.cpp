// Frame to picture, from an upright RGB frame or straight from a device's bottom-up BGR
// frame. Each row goes 16 pixels (48 bytes) at a time: three 16-byte loads, realigned so
// each vector starts on a pixel, one byte shuffle per four pixels that puts them in memory
// order B, G, R and an opaque alpha. The picture is far larger than the
// caches, so the rows are written with streaming stores that bypass them; the picture is
// read once more, by the next paint. The shuffles need SSSE3, checked once at run time;
// without it, and for the pixels left at a row's end, one pixel at a time.
#include "framepicture.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIRELVA_HAVE_SHUFFLE 1
#endif

namespace {

// Byte order of the source pixels: R, G, B (a frame turned upright) or B, G, R (as the
// devices deliver it, bottom row first).
enum class Order { Rgb, Bgr };

template <Order order> inline quint32 pixelAt(const uchar* src, int i)
{
    const uchar* p = src + 3 * i;
    const quint32 r = order == Order::Rgb ? p[0] : p[2];
    const quint32 b = order == Order::Rgb ? p[2] : p[0];
    return 0xff000000u | (r << 16) | (quint32(p[1]) << 8) | b;
}

template <Order order> inline void convertScalar(quint32* dst, const uchar* src, int from, int count)
{
    for (int i = from; i < count; ++i)
        dst[i] = pixelAt<order>(src, i);
}

// Pixels from..count-1 of a half-size row: every other pixel of the source row.
template <Order order> inline void halveScalar(quint32* half, const uchar* src, int from, int count)
{
    for (int k = from; k < count; ++k)
        half[k] = pixelAt<order>(src, 2 * k);
}

#ifdef MIRELVA_HAVE_SHUFFLE
bool haveShuffle()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// One row; with `half`, also the row of the half-size picture (every other pixel).
template <Order order>
__attribute__((target("ssse3"))) void convertRow(quint32* dst, quint32* half, const uchar* src, int count)
{
    const int halfCount = count / 2;
    // Streaming stores need 16-byte aligned destinations; align with single pixels.
    int i = 0;
    const int lead = int((16 - (reinterpret_cast<quintptr>(dst) & 15)) / 4) & 3;
    if ((reinterpret_cast<quintptr>(dst) & 3) != 0) {
        convertScalar<order>(dst, src, 0, count);
        if (half)
            halveScalar<order>(half, src, 0, halfCount);
        return;
    }
    convertScalar<order>(dst, src, 0, qMin(lead, count));
    i = qMin(lead, count);
    // The half row goes along with the vectors only when they start on an even pixel.
    quint32* alongside = half && (i % 2) == 0 ? half : nullptr;
    if (half && !alongside)
        halveScalar<order>(half, src, 0, halfCount);
    else if (alongside)
        halveScalar<order>(half, src, 0, i / 2);
    const __m128i shuffle = order == Order::Rgb
                                ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    // The half row advances 32 bytes a step: aligned once, aligned throughout.
    const bool halfAligned = alongside && (reinterpret_cast<quintptr>(alongside + i / 2) & 15) == 0;
    for (; count - i >= 16; i += 16) {
        const uchar* s = src + 3 * i;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i p0 = _mm_or_si128(_mm_shuffle_epi8(v0, shuffle), alpha);
        const __m128i p1 = _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(v1, v0, 12), shuffle), alpha);
        const __m128i p2 = _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(v2, v1, 8), shuffle), alpha);
        const __m128i p3 = _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(v2, 4), shuffle), alpha);
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_stream_si128(d, p0);
        _mm_stream_si128(d + 1, p1);
        _mm_stream_si128(d + 2, p2);
        _mm_stream_si128(d + 3, p3);
        if (alongside) {
            // Pixels 0 and 2 of each group of four.
            const __m128i h0 = _mm_unpacklo_epi64(_mm_shuffle_epi32(p0, _MM_SHUFFLE(3, 1, 2, 0)),
                                                  _mm_shuffle_epi32(p1, _MM_SHUFFLE(3, 1, 2, 0)));
            const __m128i h1 = _mm_unpacklo_epi64(_mm_shuffle_epi32(p2, _MM_SHUFFLE(3, 1, 2, 0)),
                                                  _mm_shuffle_epi32(p3, _MM_SHUFFLE(3, 1, 2, 0)));
            __m128i* h = reinterpret_cast<__m128i*>(alongside + i / 2);
            if (halfAligned) {
                _mm_stream_si128(h, h0);
                _mm_stream_si128(h + 1, h1);
            } else {
                _mm_storeu_si128(h, h0);
                _mm_storeu_si128(h + 1, h1);
            }
        }
    }
    convertScalar<order>(dst, src, i, count);
    if (alongside)
        halveScalar<order>(half, src, i / 2, halfCount);
}
#endif

// Picture rows firstRow..endRow - 1: row y from source row y (upright) or height - 1 - y
// (bottom-up); the half-size picture's row y from picture row 2y.
template <Order order>
void convertRows(const uchar* frame, qint64 frameStride, const PictureTarget& target, bool bottomUp, int firstRow,
                 int endRow)
{
    if (!frame || !target.bits)
        return;
    const int width = target.width;
    const int height = target.height;
    firstRow = qBound(0, firstRow, height);
    endRow = qBound(firstRow, endRow, height);
    auto source = [&](int y) { return frame + qint64(bottomUp ? height - 1 - y : y) * frameStride; };
    auto row = [&](int y) { return reinterpret_cast<quint32*>(target.bits + qint64(y) * target.stride); };
    auto halfRow = [&](int y) {
        return target.halfBits && y % 2 == 0 && y / 2 < height / 2
                   ? reinterpret_cast<quint32*>(target.halfBits + qint64(y / 2) * target.halfStride)
                   : nullptr;
    };
#ifdef MIRELVA_HAVE_SHUFFLE
    if (haveShuffle()) {
        for (int y = firstRow; y < endRow; ++y)
            convertRow<order>(row(y), halfRow(y), source(y), width);
        _mm_sfence();
        return;
    }
#endif
    for (int y = firstRow; y < endRow; ++y) {
        convertScalar<order>(row(y), source(y), 0, width);
        if (quint32* half = halfRow(y))
            halveScalar<order>(half, source(y), 0, width / 2);
    }
}

} // namespace

PictureTarget pictureTarget(QImage& picture, QImage* half)
{
    PictureTarget target;
    if (picture.isNull() || picture.format() != QImage::Format_RGB32)
        return target;
    target.bits = picture.bits();
    target.stride = picture.bytesPerLine();
    target.width = picture.width();
    target.height = picture.height();
    if (half && !half->isNull() && half->format() == QImage::Format_RGB32 &&
        half->size() == QSize(target.width / 2, target.height / 2)) {
        target.halfBits = half->bits();
        target.halfStride = half->bytesPerLine();
    }
    return target;
}

void copyFrameRows(const uchar* frame, qint64 frameStride, bool deviceLayout, const PictureTarget& target,
                   int firstRow, int endRow)
{
    if (deviceLayout)
        convertRows<Order::Bgr>(frame, frameStride, target, true, firstRow, endRow);
    else
        convertRows<Order::Rgb>(frame, frameStride, target, false, firstRow, endRow);
}

void copyFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture, QImage* half)
{
    const PictureTarget target = pictureTarget(picture, half);
    copyFrameRows(frame, frameStride, false, target, 0, target.height);
}

void copyDeviceFrameToPicture(const uchar* frame, qint64 frameStride, QImage& picture, QImage* half)
{
    const PictureTarget target = pictureTarget(picture, half);
    copyFrameRows(frame, frameStride, true, target, 0, target.height);
}

QImage pictureOf(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Invalid:
        return QImage();
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                       : image.convertToFormat(QImage::Format_RGB32);
    }
}
