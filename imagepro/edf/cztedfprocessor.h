// The extended-depth-of-field processor: takes copies of live frames into a queue of at
// most three (the oldest waiting frame gives way), fuses them in order on a worker thread
// of its own, keeps the latest fused image and announces each through a callback.
#pragma once

#include "cedfengine.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// (camera, result 0, data of the result, row stride in bytes, width, height, OpenCV type)
typedef void (*EdfResultCallback)(void *camera, int result, void *data, int stride, int width, int height,
                                  int type);
// (camera, event): 1 fusion failed, 2 fusion ran out of memory; the worker has stopped.
typedef void (*EdfEventCallback)(void *camera, int event);

// Size of a result: stride is the length in bytes of one row, padded to 4 bytes.
struct EdfResultShape
{
    int width = 0;
    int height = 0;
    int stride = 0;
    int type = 0; // OpenCV element type, 16 (8-bit, 3 channels) for pixel type 0
};

class CZtEdfProcessor
{
public:
    static constexpr size_t kQueueLimit = 3;
    enum Event { FusionFailed = 1, OutOfMemory = 2 };

    CZtEdfProcessor(int method, EdfResultCallback onResult, EdfEventCallback onEvent, void *camera, int pixelType);
    // The same with a given fuser in place of one chosen by method number.
    CZtEdfProcessor(std::unique_ptr<CEdfFuser> fuser, EdfResultCallback onResult, EdfEventCallback onEvent,
                    void *camera, int pixelType);
    // Stops the worker and joins it, also when it has already ended on an error.
    ~CZtEdfProcessor();

    CZtEdfProcessor(const CZtEdfProcessor &) = delete;
    CZtEdfProcessor &operator=(const CZtEdfProcessor &) = delete;

    // Starts the worker; a processor runs once, later calls do nothing. Throws
    // std::system_error when the thread cannot be created.
    void start();
    bool isRunning() const { return m_running; }
    // Queues a deep copy of the frame (stride 0: the pixel type's default) while running.
    void pushFrame(const unsigned char *data, int width, int height, int bitsPerSample, int stride);
    // Copies the current result row by row into destination, rowBytes apart, never more than
    // capacity bytes in all and never more than a result row per row; returns the shape of
    // the result it copied from (all 0 when there is none yet).
    EdfResultShape copyResult(void *destination, int rowBytes, size_t capacity) const;
    EdfResultShape resultShape() const;
    size_t queuedFrames() const;

private:
    void workerLoop();
    void fuseFrame(cv::Mat &frame);
    void publish(const cv::Mat &fused);

    const int m_pixelType;
    mutable std::mutex m_queueMutex;
    mutable std::mutex m_resultMutex;
    std::condition_variable m_queueChanged;
    std::thread m_worker;
    std::deque<cv::Mat> m_queue;
    cv::Mat m_recycled; // a fused frame's memory, for the next copy (under m_queueMutex)
    const EdfResultCallback m_onResult;
    const EdfEventCallback m_onEvent;
    void *const m_camera;
    std::atomic<bool> m_running{false};
    bool m_started = false;

    // The result: height rows of stride bytes; m_spare is the next one being filled.
    cv::Mat m_result, m_spare;
    EdfResultShape m_shape;
    cv::Mat m_fused; // the engine's output, kept for its memory
    CEdfEngine m_engine;
};
