// Drives CZtEdfProcessor as the live road does, one frame at a time: push, wait for its
// result, copy it out. Shared by the quality test, the benchmark and edf_stack.
#pragma once

#include "cztedfprocessor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace EdfTest {

class Driver
{
public:
    explicit Driver(int method) : m_processor(method, onResult, onEvent, this, 0) { m_processor.start(); }

    // Pushes an 8-bit RGB frame and waits for its result; false on a failure event or
    // when no result came within the timeout.
    bool process(const cv::Mat &frame, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int before = m_results;
        lock.unlock();
        m_processor.pushFrame(frame.data, frame.cols, frame.rows, 8, int(frame.step[0]));
        lock.lock();
        return m_cond.wait_for(lock, timeout, [&] { return m_results > before || m_event != 0; }) && m_event == 0;
    }
    // The current result as a top-down 8-bit RGB matrix (empty when there is none).
    cv::Mat result() const
    {
        const EdfResultShape shape = m_processor.resultShape();
        if (shape.width <= 0)
            return cv::Mat();
        std::vector<uchar> buffer(size_t(shape.stride) * size_t(shape.height));
        const EdfResultShape copied = m_processor.copyResult(buffer.data(), shape.stride, buffer.size());
        if (copied.width != shape.width || copied.height != shape.height)
            return cv::Mat();
        return cv::Mat(shape.height, shape.width, CV_8UC3, buffer.data(), size_t(shape.stride)).clone();
    }
    int event() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_event;
    }

private:
    static void onResult(void *self, int, void *, int, int, int, int)
    {
        auto *d = static_cast<Driver *>(self);
        std::lock_guard<std::mutex> lock(d->m_mutex);
        ++d->m_results;
        d->m_cond.notify_all();
    }
    static void onEvent(void *self, int event)
    {
        auto *d = static_cast<Driver *>(self);
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_event = event;
        d->m_cond.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_results = 0;
    int m_event = 0;
    CZtEdfProcessor m_processor; // last: its worker stops before the rest goes
};

} // namespace EdfTest
