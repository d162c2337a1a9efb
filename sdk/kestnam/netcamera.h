// An open network camera: the stream thread that photographs the specimen at the
// camera's frame rate, the latest frame the program pulls, the camera's automatic
// exposure and white balance, and the recording of its own stream into a file.
#pragma once

#include "eventdispatcher.h"
#include "netdevice.h"
#include "specimen.h"
#include "videowriter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestnam {

struct RecordOptions {
    int64_t sizeLimit = -1;
    std::string encoder;
};

class NetCamera
{
public:
    NetCamera(std::shared_ptr<NetDevice> device, EventDispatcher* events);
    ~NetCamera();

    NetDevice& device() { return *m_device; }
    // The size of the frames made from now on.
    int width() const { return m_sizeWidth; }
    int height() const { return m_sizeHeight; }
    // Makes the following frames at another size, as a camera that changes its
    // resolution by itself; a recording skips them.
    int32_t setFrameSize(int width, int height);
    // The next pull first switches to this size and makes a frame at it (without an image
    // event), as a camera that changes its size between the program's calls would.
    int32_t setFrameSizeBeforePull(int width, int height);

    // stepped: no thread; frames come only from step().
    int32_t start(bool stepped);
    int32_t stop();
    // Copies the newest frame not yet pulled; "pending" when there is none.
    int32_t pull(void* frame, int bitsPerPixel, int* width, int* height);
    // Starts recording into path (".ser" or ".mp4"), or stops with a null path.
    int32_t record(const char* utf8Path, const RecordOptions& options);
    // Makes frames now, each delivered before the next; the number made.
    int step(int frames);
    // Stops everything; afterwards no event of this camera is queued or delivered.
    void shutdown();

private:
    void run();
    // announced: the image event goes out (unless stepped).
    void produceFrame(bool announced = true);
    void autoExposure(const uint8_t* frame);
    void autoWhiteBalance(const uint8_t* frame);
    double frameRate() const;
    // Queues an event of this camera unless it has been shut down; the serial of a
    // tracked event (0 when not queued).
    uint64_t announce(int event, int parameter, bool tracked = false);
    int32_t stopRecording();

    std::shared_ptr<NetDevice> m_device;
    EventDispatcher* m_events;
    std::atomic<int> m_sizeWidth;
    std::atomic<int> m_sizeHeight;

    std::mutex m_streamMutex; // start, stop, step, shutdown
    std::thread m_thread;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopThread = false;
    bool m_streaming = false;
    std::atomic<bool> m_stepped{false};
    std::mutex m_switchMutex;
    int m_switchWidth = 0; // the size the next pull switches to (0: none)
    int m_switchHeight = 0;
    std::chrono::steady_clock::time_point m_streamStart;

    std::mutex m_gateMutex; // orders announce() against shutdown()
    bool m_closed = false;

    std::mutex m_renderMutex; // the frame being made and the automatic controls
    int m_width;
    int m_height;
    int64_t m_stride;
    std::vector<uint8_t> m_work;
    standin::SceneCache m_scene; // a still field skips the specimen
    uint64_t m_sequence = 0;
    int m_awbCountdown = 0;

    std::mutex m_frameMutex; // the latest frame
    std::vector<uint8_t> m_latest;
    int m_latestWidth = 0;
    int m_latestHeight = 0;
    uint64_t m_latestSequence = 0;
    uint64_t m_pulledSequence = 0;

    std::mutex m_recordMutex;
    std::shared_ptr<VideoWriter> m_recorder;
};

} // namespace kestnam
