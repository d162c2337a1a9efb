// The video-file writer: takes 24-bit bottom-up BGR frames (rows padded to 4 bytes),
// copies each one at once and hands it to a writer thread, which encodes it into the
// file's format (chosen by the path's suffix: ".ser" or ".mp4"). Each frame is placed
// on the recording's own time line, which starts when the file is opened: the first
// frame at the moment it was given, every later one at its distance in the caller's
// time stamps from the first, and the recording ends when it is closed.
#pragma once

#include "recordingclock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestnam {

struct VideoFormat {
    int width = 0;
    int height = 0;
    int frameRate = 0;      // whole frames per second
    int quality = 100;      // 1..100, for lossy encoders
    std::string path;       // UTF-8
    std::string instrument; // the camera's name where known
    int64_t sizeLimit = -1; // bytes; < 0 none (tests simulate a full disk with it)
    std::string encoder;    // empty: the best available
};

// One file format. open() runs on the caller's thread; the rest on the writer thread
// except pack(), which copies a caller's frame into the backend's own layout.
class VideoBackend
{
public:
    virtual ~VideoBackend() = default;
    virtual size_t packedFrameBytes() const = 0;
    virtual void pack(const uint8_t* frame, uint8_t* packed) const = 0;
    // A frame at `atMs` from the opening (RecordingClock); 0, or the failure status;
    // after a failure no further frame is given.
    virtual int32_t writeFrame(const uint8_t* packed, int64_t atMs) = 0;
    // Completes the file, the recording ending at `endMs` from the opening (what was
    // written stays readable after a failure too).
    virtual int32_t finish(int64_t endMs) = 0;
};

class VideoWriter
{
public:
    // Null, with *status set, when the format is unusable or the file cannot be made.
    static std::shared_ptr<VideoWriter> open(const VideoFormat& format, int32_t* status);
    ~VideoWriter();

    // Queues one frame (waits while the writer is a full queue behind). Returns the
    // first failure of the writer thread once one happened.
    int32_t write(const void* frame, int64_t timestampMs);
    // Finishes the file and joins the thread; the status of the whole recording.
    int32_t close();

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    VideoWriter(std::unique_ptr<VideoBackend> backend, const VideoFormat& format,
                std::chrono::steady_clock::time_point opened);
    void run();
    int64_t sinceOpenedMs() const;

    struct Item {
        size_t buffer;
        int64_t atMs;
    };

    std::unique_ptr<VideoBackend> m_backend;
    const int m_width;
    const int m_height;
    const std::chrono::steady_clock::time_point m_opened;
    RecordingClock m_clock; // under m_mutex
    int64_t m_endMs = 0;    // set when closing
    std::vector<std::vector<uint8_t>> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    std::vector<size_t> m_free;
    bool m_closing = false;
    bool m_closed = false;
    int32_t m_status = 0;
    std::mutex m_closeMutex;
    std::thread m_thread;
};

// Opens the backend the path's suffix names (case-insensitive ".ser" or ".mp4").
std::unique_ptr<VideoBackend> openVideoBackend(const VideoFormat& format, int32_t* status);
std::unique_ptr<VideoBackend> openSerBackend(const VideoFormat& format, int32_t* status);
std::unique_ptr<VideoBackend> openMp4Backend(const VideoFormat& format, int32_t* status);

} // namespace kestnam
