// Queue, worker and result of the depth-of-field processor. The worker waits on a
// condition (woken by new frames and by destruction, and every 20 ms), fuses without a
// lock, fills the next result outside the result lock and swaps it in under it, then calls
// back with no lock held. OpenCV and standard exceptions end the worker with one event.
#include "cztedfprocessor.h"

#include "frameconversion.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

CZtEdfProcessor::CZtEdfProcessor(int method, EdfResultCallback onResult, EdfEventCallback onEvent, void *camera,
                                 int pixelType)
    : m_pixelType(pixelType), m_onResult(onResult), m_onEvent(onEvent), m_camera(camera), m_engine(method)
{}

CZtEdfProcessor::CZtEdfProcessor(std::unique_ptr<CEdfFuser> fuser, EdfResultCallback onResult,
                                 EdfEventCallback onEvent, void *camera, int pixelType)
    : m_pixelType(pixelType), m_onResult(onResult), m_onEvent(onEvent), m_camera(camera),
      m_engine(std::move(fuser))
{}

CZtEdfProcessor::~CZtEdfProcessor()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_running = false;
    }
    m_queueChanged.notify_all();
    // A worker that ended on an error is still joinable: joined here, at once.
    if (m_worker.joinable())
        m_worker.join();
}

void CZtEdfProcessor::start()
{
    if (m_started)
        return;
    m_running = true;
    try {
        m_worker = std::thread(&CZtEdfProcessor::workerLoop, this);
    } catch (...) {
        m_running = false;
        throw;
    }
    m_started = true;
}

void CZtEdfProcessor::pushFrame(const unsigned char *data, int width, int height, int bitsPerSample, int stride)
{
    (void)bitsPerSample;
    if (!m_running)
        return;
    cv::Mat copy;
    try {
        const cv::Mat wrapped = frameToMat(m_pixelType, data, width, height, stride);
        // The other pixel types already come back as a new matrix; type 0 wraps the buffer
        // and is copied, into a fused frame's memory when there is one of its size.
        if (wrapped.data == data) {
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                copy = std::move(m_recycled);
                m_recycled.release();
            }
            wrapped.copyTo(copy);
        } else {
            copy = wrapped;
        }
    } catch (const std::exception &) {
        return; // no memory for the copy: the frame is dropped, the camera goes on
    }
    if (copy.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.size() >= kQueueLimit)
            m_queue.pop_front();
        m_queue.push_back(std::move(copy));
    }
    m_queueChanged.notify_one();
}

size_t CZtEdfProcessor::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

EdfResultShape CZtEdfProcessor::resultShape() const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    return m_shape;
}

EdfResultShape CZtEdfProcessor::copyResult(void *destination, int rowBytes, size_t capacity) const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    if (!destination || rowBytes <= 0 || m_result.empty())
        return m_shape;
    const size_t rowLength = std::min(size_t(rowBytes), size_t(m_shape.stride));
    auto *out = static_cast<unsigned char *>(destination);
    for (int r = 0; r < m_shape.height; ++r) {
        const size_t offset = size_t(r) * size_t(rowBytes);
        if (offset >= capacity)
            break;
        std::memcpy(out + offset, m_result.ptr(r), std::min(rowLength, capacity - offset));
    }
    return m_shape;
}

void CZtEdfProcessor::workerLoop()
{
    try {
        while (m_running) {
            cv::Mat frame;
            {
                std::unique_lock<std::mutex> lock(m_queueMutex);
                if (m_queue.empty()) {
                    m_queueChanged.wait_for(lock, std::chrono::milliseconds(20),
                                            [this] { return !m_running || !m_queue.empty(); });
                    continue;
                }
                frame = std::move(m_queue.front());
                m_queue.pop_front();
            }
            fuseFrame(frame);
            if (frame.u && frame.u->refcount == 1) { // nothing kept it
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_recycled = std::move(frame);
            }
        }
    } catch (const cv::Exception &e) {
        m_running = false;
        if (m_onEvent)
            m_onEvent(m_camera, e.code == cv::Error::StsNoMem ? OutOfMemory : FusionFailed);
    } catch (const std::bad_alloc &) {
        m_running = false;
        if (m_onEvent)
            m_onEvent(m_camera, OutOfMemory);
    } catch (...) {
        m_running = false;
        if (m_onEvent)
            m_onEvent(m_camera, FusionFailed);
    }
}

void CZtEdfProcessor::fuseFrame(cv::Mat &frame)
{
    if (frame.empty())
        return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        // A frame of another size (the camera changed its resolution) starts a new image.
        first = m_result.empty() || m_shape.width != frame.cols || m_shape.height != frame.rows;
    }
    if (first) {
        m_engine.reset(frame);
        publish(frame);
    } else {
        m_engine.alignAndFuse(frame, m_fused);
        if (m_fused.empty())
            return; // no fuser: nothing to show
        publish(m_fused);
    }
}

void CZtEdfProcessor::publish(const cv::Mat &fused)
{
    const cv::Mat converted = matToFrame(m_pixelType, fused);
    CV_Assert(!converted.empty());
    const size_t rowLength = size_t(converted.cols) * converted.elemSize();
    const int stride = int((rowLength + 3) & ~size_t(3));
    m_spare.create(converted.rows, stride, CV_8UC1);
    cv::parallel_for_(
        cv::Range(0, converted.rows),
        [&](const cv::Range &range) {
            for (int r = range.start; r < range.end; ++r) {
                uchar *d = m_spare.ptr(r);
                std::memcpy(d, converted.ptr(r), rowLength);
                std::memset(d + rowLength, 0, size_t(stride) - rowLength);
            }
        },
        std::max(1, converted.rows / 32));
    EdfResultShape shape{converted.cols, converted.rows, stride, converted.type()};
    void *data;
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        std::swap(m_result, m_spare);
        m_shape = shape;
        data = m_result.data;
    }
    if (m_onResult)
        m_onResult(m_camera, 0, data, shape.stride, shape.width, shape.height, shape.type);
}
