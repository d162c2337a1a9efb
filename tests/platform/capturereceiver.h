// What the capture-port tests share: a receiver of frames and removals from the streaming
// thread, a decoder stand-in that marks the frame's first byte, and a JPEG frame header.
#pragma once

#include "captureport.h"

#include <QByteArray>
#include <QSize>
#include <QVector>

#include <atomic>
#include <mutex>

class CaptureReceiver
{
public:
    std::mutex mutex;
    QVector<QByteArray> frames;
    QVector<QSize> sizes;
    std::atomic<int> removed{0};

    capture::FrameCallback onFrame()
    {
        return [this](const unsigned char* bgr, int w, int h) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.append(QByteArray(reinterpret_cast<const char*>(bgr), capture::bgrStride(w) * h));
            sizes.append(QSize(w, h));
        };
    }
    capture::RemovedCallback onRemoved()
    {
        return [this] { ++removed; };
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    QSize lastSize()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes.isEmpty() ? QSize() : sizes.back();
    }
};

// Counts its decodes and writes 0x5A as the frame's first byte.
struct MarkingDecoder
{
    static std::atomic<int>& decodes()
    {
        static std::atomic<int> count{0};
        return count;
    }

    static capture::MjpegDecoderEntries entries()
    {
        capture::MjpegDecoderEntries d;
        d.open = [](uint32_t, int, int) -> void* {
            static int handle;
            return &handle;
        };
        d.decode = [](void*, const void*, int, void* frame) {
            ++decodes();
            static_cast<unsigned char*>(frame)[0] = 0x5A;
            return 0;
        };
        d.close = [](void*) {};
        return d;
    }
};

// The start of a JPEG with a frame header of this size: enough for the size check.
inline QByteArray jpegHeader(int width, int height)
{
    const unsigned char h[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, uint8_t(height >> 8), uint8_t(height),
                               uint8_t(width >> 8), uint8_t(width), 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1,
                               0xFF, 0xD9};
    return QByteArray(reinterpret_cast<const char*>(h), sizeof h);
}
