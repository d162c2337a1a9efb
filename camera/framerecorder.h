// Frames on their way to the video writer: a short queue of reused buffers that the frame
// thread fills (one copy, no allocation) and a thread of its own empties into the
// library's writer, so a slow disk holds up only that thread. A frame that finds every
// buffer still waiting is left out and counted; each frame keeps the time stamp it was
// taken with, so the file stays correctly timed.
#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FrameRecorder
{
public:
    // Writes one frame; a negative status is a failure, after which nothing more is written.
    using Writer = std::function<int(const uint8_t* frame, int64_t stampMs)>;
    // Called once, on the recorder's thread, after the first failed write.
    using Failed = std::function<void()>;

    static constexpr int depth = 4;

    FrameRecorder() = default;
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Frames of frameBytes bytes each; false when the buffers cannot be had (nothing runs).
    bool start(size_t frameBytes, Writer writer, Failed failed);
    // Frame thread: queues a copy of the frame; false when it was left out.
    bool push(const uint8_t* frame, size_t bytes, int64_t stampMs);
    // Writes what waits (unless a write failed), ends the thread and frees the buffers;
    // the frames left out during the recording. With onlyIfKeepingUp, frames that wait
    // behind a write still under way are left out (and counted) instead: the library ends
    // a recording when it is closed, so waiting for a writer that is behind would make the
    // file longer than the recording ran. A writer that is idle takes what just came.
    quint64 finish(bool onlyIfKeepingUp = false);
    bool running() const;
    quint64 lost() const;
    // Test hook: waits until every queued frame has been written; false when that did
    // not happen within the time.
    bool waitIdle(int timeoutMs);

private:
    void run();

    struct Item {
        int buffer;
        int64_t stampMs;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::vector<int> freeBuffers;
    std::deque<Item> queue;
    size_t frameBytes = 0;
    Writer writer;
    Failed failed;
    std::thread thread;
    bool active = false;
    bool finishing = false;
    bool broken = false;
    bool writing = false;
    bool dropWaiting = false;
    bool threadReady = false;
    quint64 lostFrames = 0;
};
