// Writer thread and frame queue shared by every video format, and the choice of format.
#include "videowriter.h"

#include "sdkapi.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kestnam {

namespace {

// Frames that may wait for the writer thread; a slower writer makes write() wait.
constexpr size_t kQueueDepth = 6;
// Sizes in bytes need size_t: at this limit three bytes per pixel make 32768 * 32768 * 3 =
// 3221225472, more than an int holds.
constexpr int kMaxSide = 32768;

// The last dot counts only when it lies after the last slash: "/a/Film.SER" gives ".ser", while
// "/a.b/film" gives an empty result.
std::string lowerSuffix(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string suffix = path.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of a UTF-8 path can be where char is signed.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return suffix;
}

} // namespace

std::unique_ptr<VideoBackend> openVideoBackend(const VideoFormat& format, int32_t* status)
{
    *status = SDK_E_INVALIDARG;
    if (format.width <= 0 || format.height <= 0 || format.width > kMaxSide || format.height > kMaxSide ||
        format.frameRate <= 0 || format.path.empty())
        return nullptr;
    const std::string suffix = lowerSuffix(format.path);
    if (suffix == ".ser")
        return openSerBackend(format, status);
    if (suffix == ".mp4")
        return openMp4Backend(format, status);
    return nullptr;
}

std::shared_ptr<VideoWriter> VideoWriter::open(const VideoFormat& format, int32_t* status)
{
    // Taken before the backend opens, so the time spent making the file counts on the recording's
    // time line.
    const auto opened = std::chrono::steady_clock::now();
    std::unique_ptr<VideoBackend> backend = openVideoBackend(format, status);
    if (!backend)
        return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<VideoWriter> writer(new VideoWriter(std::move(backend), format, opened));
    *status = SDK_S_OK;
    return writer;
}

// The clock's nominal frame length is in whole milliseconds: 25 frames per second give 40. Above
// 1000 the division gives 0, which RecordingClock raises to 1.
VideoWriter::VideoWriter(std::unique_ptr<VideoBackend> backend, const VideoFormat& format,
                         std::chrono::steady_clock::time_point opened)
    : m_backend(std::move(backend)), m_width(format.width), m_height(format.height), m_opened(opened),
      m_clock(1000 / std::max(1, format.frameRate))
{
    m_buffers.resize(kQueueDepth);
    // Filled from high to low, so that taking from the back hands out buffer 0 first.
    for (size_t i = 0; i < kQueueDepth; ++i)
        m_free.push_back(kQueueDepth - 1 - i);
    m_thread = std::thread([this] { run(); });
}

VideoWriter::~VideoWriter()
{
    close();
}

int64_t VideoWriter::sinceOpenedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_opened)
        .count();
}

int32_t VideoWriter::write(const void* frame, int64_t timestampMs)
{
    if (!frame)
        return SDK_E_POINTER;
    // The moment the frame was given, not the one a free buffer turned up.
    const int64_t now = sinceOpenedMs();
    size_t buffer = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A failure or a close also ends the wait; otherwise a caller could sleep on with no
        // buffer ever coming free.
        m_changed.wait(lock, [this] { return !m_free.empty() || m_closing || m_status != 0; });
        if (m_status != 0)
            return m_status;
        if (m_closing)
            return SDK_E_UNEXPECTED;
        buffer = m_free.back();
        m_free.pop_back();
    }
    // The copy is made outside the lock: only this caller owns the buffer now.
    std::vector<uint8_t>& packed = m_buffers[buffer];
    // Memory is taken at a buffer's first use, so a writer that keeps up never fills all six.
    if (packed.empty())
        packed.resize(m_backend->packedFrameBytes());
    m_backend->pack(static_cast<const uint8_t*>(frame), packed.data());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The place is computed under the same lock as the queueing, so with several callers the
        // queue's order and the clock's rising times agree.
        m_queue.push_back({buffer, m_clock.place(timestampMs, now)});
    }
    // One condition variable serves both callers and the writer thread, so waking just one sleeper
    // might wake the wrong one.
    m_changed.notify_all();
    return SDK_S_OK;
}

void VideoWriter::run()
{
    for (;;) {
        Item item{};
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty())
                break; // closing, and everything queued is written
            item = m_queue.front();
            m_queue.pop_front();
        }
        int32_t status = SDK_S_OK;
        bool skip = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // After a failure the remaining frames are taken off the queue unwritten, but their
            // buffers still go back to the free list.
            skip = m_status != 0;
        }
        if (!skip)
            status = m_backend->writeFrame(m_buffers[item.buffer].data(), item.atMs);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (status != 0 && m_status == 0)
                m_status = status;
            m_free.push_back(item.buffer);
        }
        m_changed.notify_all();
    }
    int64_t endMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        endMs = m_endMs;
    }
    // Called after a failure too, so that the backend can complete what it has. Its own failure
    // counts only if none came before.
    const int32_t status = m_backend->finish(endMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status != 0 && m_status == 0)
        m_status = status;
}

int32_t VideoWriter::close()
{
    // A separate mutex, because the join waits for run(), which needs m_mutex. A second caller
    // waits here and then gets the same status.
    std::lock_guard<std::mutex> closeLock(m_closeMutex);
    if (!m_closed) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
            // The end is fixed when close is called, not when the queue has been written out.
            m_endMs = m_clock.end(sinceOpenedMs());
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        m_closed = true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

} // namespace kestnam
