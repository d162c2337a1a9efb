// The recorder queue: buffers move from the free list to the queue under the lock; the
// copy into a buffer and the write out of it happen outside it, each by the only thread
// that owns that buffer at the time.
#include "framerecorder.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define MIRELVA_STREAMING_COPY 1
#endif

namespace {

// The frame goes to a buffer the recorder's thread reads only later, from memory: stores
// that bypass the caches write it without first reading what they overwrite, and leave
// the caches to the frame road.
void streamCopy(uint8_t* destination, const uint8_t* source, size_t bytes)
{
#ifdef MIRELVA_STREAMING_COPY
    size_t done = 0;
    const size_t lead = (16 - (reinterpret_cast<uintptr_t>(destination) & 15)) & 15;
    if (lead <= bytes) {
        std::memcpy(destination, source, lead);
        done = lead;
        for (; bytes - done >= 64; done += 64) {
            const auto* s = reinterpret_cast<const __m128i*>(source + done);
            auto* d = reinterpret_cast<__m128i*>(destination + done);
            const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1);
            const __m128i c = _mm_loadu_si128(s + 2), e = _mm_loadu_si128(s + 3);
            _mm_stream_si128(d, a);
            _mm_stream_si128(d + 1, b);
            _mm_stream_si128(d + 2, c);
            _mm_stream_si128(d + 3, e);
        }
        _mm_sfence();
    }
    std::memcpy(destination + done, source + done, bytes - done);
#else
    std::memcpy(destination, source, bytes);
#endif
}

// A large frame is copied in a few bands at once: one thread alone gets only part of the
// memory bandwidth, and the frame thread waits for the copy.
void copyForLater(uint8_t* destination, const uint8_t* source, size_t bytes)
{
    constexpr size_t bandThreshold = size_t(1) << 20;
    constexpr int bands = 6;
    if (bytes < bandThreshold) {
        streamCopy(destination, source, bytes);
        return;
    }
    // Band edges on whole pages, so each band starts aligned where the buffer is.
    const size_t step = (bytes / bands + 4095) & ~size_t(4095);
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band) {
                const size_t begin = std::min(bytes, size_t(band) * step);
                const size_t end = band == bands - 1 ? bytes : std::min(bytes, begin + step);
                streamCopy(destination + begin, source + begin, end - begin);
            }
        },
        bands);
}

} // namespace

FrameRecorder::~FrameRecorder()
{
    finish();
}

bool FrameRecorder::start(size_t bytes, Writer frameWriter, Failed onFailure)
{
    finish();
    if (bytes == 0)
        return false;
    std::vector<std::unique_ptr<uint8_t[]>> made;
    for (int i = 0; i < depth; ++i) {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
        if (!buffer)
            return false;
        // Touched now, so the first frames do not pay for the pages.
        std::memset(buffer.get(), 0, bytes);
        made.push_back(std::move(buffer));
    }
    std::unique_lock<std::mutex> lock(mutex);
    buffers = std::move(made);
    freeBuffers.clear();
    for (int i = depth - 1; i >= 0; --i)
        freeBuffers.push_back(i);
    queue.clear();
    frameBytes = bytes;
    writer = std::move(frameWriter);
    failed = std::move(onFailure);
    active = true;
    finishing = false;
    broken = false;
    lostFrames = 0;
    threadReady = false;
    thread = std::thread([this] { run(); });
    // The first frame is written as soon as it comes, not after the thread got going: the
    // writer places every frame from the moment the first one reached it.
    changed.wait(lock, [this] { return threadReady; });
    return true;
}

bool FrameRecorder::push(const uint8_t* frame, size_t bytes, int64_t stampMs)
{
    int buffer = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!active || finishing || broken)
            return false;
        if (!frame || bytes != frameBytes || freeBuffers.empty()) {
            ++lostFrames;
            return false;
        }
        buffer = freeBuffers.back();
        freeBuffers.pop_back();
    }
    copyForLater(buffers[size_t(buffer)].get(), frame, bytes);
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back({buffer, stampMs});
    }
    changed.notify_all();
    return true;
}

void FrameRecorder::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    threadReady = true;
    changed.notify_all();
    for (;;) {
        changed.wait(lock, [this] { return !queue.empty() || finishing; });
        if (queue.empty())
            break; // finishing, and everything queued is written
        const Item item = queue.front();
        queue.pop_front();
        if (finishing && dropWaiting) {
            ++lostFrames;
            freeBuffers.push_back(item.buffer);
            changed.notify_all();
            continue;
        }
        if (broken) {
            freeBuffers.push_back(item.buffer);
            changed.notify_all();
            continue;
        }
        writing = true;
        lock.unlock();
        const int status = writer(buffers[size_t(item.buffer)].get(), item.stampMs);
        lock.lock();
        writing = false;
        freeBuffers.push_back(item.buffer);
        changed.notify_all(); // for waitIdle
        if (status < 0 && !broken) {
            broken = true;
            Failed report = failed;
            lock.unlock();
            if (report)
                report();
            lock.lock();
        }
    }
}

quint64 FrameRecorder::finish(bool onlyIfKeepingUp)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!active)
            return lostFrames;
        finishing = true;
        dropWaiting = onlyIfKeepingUp && writing;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    active = false;
    dropWaiting = false;
    buffers.clear();
    freeBuffers.clear();
    queue.clear();
    writer = nullptr;
    failed = nullptr;
    return lostFrames;
}

bool FrameRecorder::running() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return active && !finishing;
}

bool FrameRecorder::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !active || (queue.empty() && !writing); });
}

quint64 FrameRecorder::lost() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lostFrames;
}
