// Dark-field correction of live frames: averages a number of frames taken with the lens
// covered into a dark frame, lists the pixels that stay bright in the dark (hot pixels),
// then subtracts the dark frame from live frames and repairs the hot pixels from their
// four neighbours. Frames are 24-bit B, G, R with rows padded to 4 bytes.
#pragma once

#include <QPoint>
#include <QVector>

#include <cstdint>
#include <memory>

class ZtDfc
{
public:
    // (context, first, second, data): progress (frames added, frames asked for, null) or
    // the end of a capture: (width, height, the new dark frame), or (0, 0, null) when it
    // ended without one. Progress always has 1 <= first < second.
    using Callback = void (*)(void* context, int first, int second, const uint8_t* data);

    // Sums are 16 bits wide: 257 x 255 is the most they hold.
    static constexpr int maxFrameCount = 257;

    ZtDfc() = default;
    virtual ~ZtDfc();
    ZtDfc(const ZtDfc&) = delete;
    ZtDfc& operator=(const ZtDfc&) = delete;

    // Starts a capture of `frameCount` frames of width x height. During a capture it ends
    // the capture with the frames it has and returns false (the caller's stop). A stop
    // before the first frame frees the sums, keeps any earlier dark frame and reports the
    // result as finished. Refuses sizes <= 0 and counts outside 1..maxFrameCount.
    bool beginCapture(int width, int height, int frameCount, Callback callback, void* context);
    // During a capture adds the frame and returns false; otherwise returns true (the
    // camera then applies the correction). A frame of another size than the corrector's
    // is never added or corrected: pass its size.
    bool addFrame(const uint8_t* frame);
    bool addFrame(const uint8_t* frame, int frameWidth, int frameHeight);
    // Subtracts the dark frame and repairs the defects when a dark frame exists and the
    // correction is enabled.
    void apply(uint8_t* frame) const;
    void apply(uint8_t* frame, int frameWidth, int frameHeight) const;
    bool hasDarkFrame() const { return darkFrame != nullptr; }
    bool capturing() const { return sums != nullptr; }
    // Takes a buffer of width x height x 3 bytes as the dark frame and lists its defects.
    void setDarkFrame(std::unique_ptr<uint8_t[]> buffer);

    const QVector<QPoint>& defectList() const { return defects; }
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }

    bool enabled = false;

private:
    void finishCapture();
    void findDefects();
    int rowBytes() const;

    int frameTarget = 0;
    void* context = nullptr;
    int width = 0;
    int height = 0;
    uint16_t framesAccumulated = 0;
    std::unique_ptr<uint16_t[]> sums;
    std::unique_ptr<uint8_t[]> darkFrame;
    Callback callback = nullptr;
    QVector<QPoint> defects;
};
