// Dark-field correction: accumulation in 16-bit sums, averaging, hot-pixel search by
// luminance against the frame's mean, subtraction and four-neighbour repair.
#include "ztdfc.h"

#include "frameops.h"

#include <array>
#include <new>

namespace {

// The luminance weights become one table per channel, so a pixel costs three lookups and two
// additions. Each product is truncated on its own: white gives 76 + 149 + 29 = 254, not 255.
struct LumaTables {
    std::array<uint8_t, 256> r, g, b;
    LumaTables()
    {
        for (int v = 0; v < 256; ++v) {
            r[size_t(v)] = uint8_t(v * 0.299);
            g[size_t(v)] = uint8_t(v * 0.587);
            b[size_t(v)] = uint8_t(v * 0.114);
        }
    }
    int operator()(const uint8_t* bgr) const { return b[bgr[0]] + g[bgr[1]] + r[bgr[2]]; }
};

const LumaTables& lumaTables()
{
    // Built on the first call; C++ guarantees that a local static is built once even when threads
    // meet here.
    static const LumaTables tables;
    return tables;
}

} // namespace

ZtDfc::~ZtDfc() = default;

int ZtDfc::rowBytes() const
{
    // Live frames have padded rows, while the sums and the dark frame are packed at width * 3
    // bytes. The two kinds of row must be stepped separately.
    return frameStride(width);
}

bool ZtDfc::beginCapture(int w, int h, int frameCount, Callback cb, void* ctx)
{
    // Existing sums mean that a capture is running, so this call is its stop. The size and count
    // passed are ignored, and the result goes to the callback given now.
    if (sums) {
        callback = cb;
        context = ctx;
        finishCapture();
        return false;
    }
    if (w <= 0 || h <= 0 || frameCount < 1 || frameCount > maxFrameCount)
        return false;
    const size_t count = size_t(w) * size_t(h) * 3;
    // The trailing parentheses zero the sums. A failed allocation returns before the size, the
    // dark frame or the defects change.
    sums.reset(new (std::nothrow) uint16_t[count]());
    if (!sums)
        return false;
    if (w != width || h != height) {
        // A dark frame of another size can never be applied again.
        darkFrame.reset();
        defects.clear();
    }
    callback = cb;
    context = ctx;
    width = w;
    height = h;
    frameTarget = frameCount;
    framesAccumulated = 0;
    return true;
}

bool ZtDfc::addFrame(const uint8_t* frame)
{
    return addFrame(frame, width, height);
}

bool ZtDfc::addFrame(const uint8_t* frame, int frameWidth, int frameHeight)
{
    if (!sums)
        return true;
    // A missing or wrongly sized frame is not counted, yet the call still returns false because
    // the capture goes on.
    if (frame && frameWidth == width && frameHeight == height) {
        const int stride = rowBytes();
        uint16_t* sum = sums.get();
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = frame + size_t(y) * size_t(stride);
            for (int i = 0; i < width * 3; ++i)
                sum[i] = uint16_t(sum[i] + row[i]);
            sum += width * 3;
        }
        ++framesAccumulated;
        // The last frame sends no progress report; finishCapture sends the result instead.
        if (framesAccumulated < frameTarget) {
            if (callback)
                callback(context, framesAccumulated, frameTarget, nullptr);
        } else {
            finishCapture();
        }
    }
    return false;
}

void ZtDfc::finishCapture()
{
    bool made = false;
    if (framesAccumulated > 0) {
        const size_t count = size_t(width) * size_t(height) * 3;
        // beginCapture drops a dark frame of another size, so one still present can be overwritten
        // in place.
        if (!darkFrame)
            darkFrame.reset(new (std::nothrow) uint8_t[count]);
        if (darkFrame) {
            // Divides by the frames really added, so a capture stopped early is averaged
            // correctly. Three frames summing to 32 give 10.
            const unsigned n = framesAccumulated;
            for (size_t i = 0; i < count; ++i)
                darkFrame[i] = uint8_t(sums[i] / n);
            findDefects();
            made = true;
        }
    }
    // Freed before the report, so capturing() is already false inside the callback.
    sums.reset();
    framesAccumulated = 0;
    frameTarget = 0;
    // The result report ends the capture for the caller; (0, 0, null) says that it ended
    // without a new dark frame (stopped before the first frame, or no memory for it).
    if (callback) {
        if (made)
            callback(context, width, height, darkFrame.get());
        else
            callback(context, 0, 0, nullptr);
    }
}

void ZtDfc::setDarkFrame(std::unique_ptr<uint8_t[]> buffer)
{
    // The buffer must match the current width and height, since its length cannot be checked here.
    darkFrame = std::move(buffer);
    findDefects();
}

void ZtDfc::findDefects()
{
    defects.clear();
    // Border pixels lack a neighbour on some side and are never listed, so a frame under 3 x 3 has
    // none to search.
    if (!darkFrame || height < 3 || width < 3)
        return;
    const LumaTables& luma = lumaTables();
    const uint8_t* dark = darkFrame.get();
    uint64_t total = 0;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            total += uint64_t(luma(dark + (size_t(y) * size_t(width) + size_t(x)) * 3));
    const uint64_t mean = total / (uint64_t(width) * uint64_t(height));
    // A dark frame this bright lists no defects; apply still subtracts it.
    if (mean > 64)
        return;
    // With a mean of 10 the threshold is 26: a pixel of 27 is listed, one of 26 is not.
    const int threshold = int(mean) + 16;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            if (luma(dark + (size_t(y) * size_t(width) + size_t(x)) * 3) > threshold)
                defects.append(QPoint(x, y));
}

void ZtDfc::apply(uint8_t* frame) const
{
    apply(frame, width, height);
}

void ZtDfc::apply(uint8_t* frame, int frameWidth, int frameHeight) const
{
    if (!frame || !darkFrame || !enabled || frameWidth != width || frameHeight != height)
        return;
    const int stride = rowBytes();
    const int rowLength = width * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame + size_t(y) * size_t(stride);
        const uint8_t* dark = darkFrame.get() + size_t(y) * size_t(rowLength);
        for (int i = 0; i < rowLength; ++i) {
            const int d = int(row[i]) - int(dark[i]);
            row[i] = uint8_t(d < 0 ? 0 : d);
        }
    }
    // Runs after the whole subtraction, so the neighbours are already corrected. Defects are inner
    // pixels, which keeps all four reads inside the frame. Neighbours of 10, 20, 30 and 41 give
    // 25.
    for (const QPoint& p : defects) {
        uint8_t* px = frame + size_t(p.y()) * size_t(stride) + size_t(p.x()) * 3;
        const uint8_t* below = px + stride;
        const uint8_t* above = px - stride;
        for (int c = 0; c < 3; ++c)
            px[c] = uint8_t((below[c] + above[c] + px[3 + c] + px[c - 3]) / 4);
    }
}
