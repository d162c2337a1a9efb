// The live-stitching processor: constants, the frame queue fed by the camera thread, the
// registration worker that picks the sharpest of the oldest frames and runs the per-frame
// step, and the sharpness score (RMS of the squared-and-rescaled Sobel magnitude).
#include "ztprocessor.h"

#include "frameconversion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMaxQueued = 21;
constexpr int kChoiceWindow = 6;

// Kept placed frames: about 48 MB of grey copies, between 4 and 16 frames.
int placedCapacity(int width, int height)
{
    const int64_t bytes = std::max<int64_t>(1, int64_t(width) * height);
    return int(std::min<int64_t>(16, std::max<int64_t>(4, (int64_t(48) << 20) / bytes)));
}

} // namespace

StitchConstants stitchConstants(int width, int height, int precisionIndex, int thresholdIndex)
{
    static const int kPct[5] = {10, 15, 20, 30, 40};
    static const float kSharp[5] = {0.06f, 0.07f, 0.08f, 0.09f, 0.10f};
    static const float kScore[5] = {0.80f, 0.85f, 0.90f, 0.92f, 0.95f};
    StitchConstants c;
    // Indices from settings outside the tables fall back to the defaults.
    c.precisionIndex = precisionIndex >= 0 && precisionIndex <= 4 ? precisionIndex : 0;
    c.thresholdIndex = thresholdIndex >= 0 && thresholdIndex <= 4 ? thresholdIndex : 2;
    c.pct = kPct[c.precisionIndex];
    c.minSharp = kSharp[c.thresholdIndex];
    c.minScore = kScore[c.thresholdIndex];
    const double w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    c.o = int(std::round(std::sqrt(std::sqrt(w * h)) * 0.5) * 10);
    c.t = c.o < 120 ? 200 : (c.o >= 300 ? 400 : 300);
    // Small frames. The reduced images of the coarse step keep at least 64 x 48 pixels: every
    // working scale grows by the factor that keeps them so at the smallest precision, spread
    // below 100 % when the largest would pass it, so that each precision keeps a scale of its
    // own.
    if (int(w) * kPct[0] / 100 < 64 || int(h) * kPct[0] / 100 < 48) {
        const double grow = std::max({1.0, 640 / w, 480 / h});
        const double lowest = std::min(100.0, kPct[0] * grow);
        const double scaled = kPct[c.precisionIndex] * grow;
        const double spread =
            lowest + (kPct[c.precisionIndex] - kPct[0]) * (100 - lowest) / (kPct[4] - kPct[0]);
        c.pct = int(std::ceil(std::min(100.0, kPct[4] * grow <= 100 ? scaled : spread) - 1e-9));
    }
    // The windows of the fine step lie in the frame with room to move (the refinement's search
    // window of 3 o, the feature match's t and its margins), or shrink with the frame, o to a
    // quarter and t to five eighths of the shorter side.
    const int side = int(std::min(w, h));
    if (3 * c.o + 1 > side || c.t + 2 * c.matchMargin + 1 > side) {
        c.o = std::max(1, std::min(c.o, side / 4));
        c.t = std::max(1, std::min(c.t, side * 5 / 8));
    }
    c.k = 0.25 * w / h + w * h / 1e8 + 0.02 * c.pct;
    c.searchSide = 3 * c.o;
    return c;
}

const float CZtProcessor::kFailure = 4294967296.0f;

bool CZtProcessor::isFailureMarker(const cv::Point2f& p)
{
    return p.x == kFailure && p.y == kFailure;
}

CZtProcessor::CZtProcessor(int width, int height, int canvasWidth, int canvasHeight, int background,
                           ShowImageCallback showImage, EventCallback event, void* user, int pixelType,
                           int precisionIndex, int thresholdIndex)
    : m_c(stitchConstants(width, height, precisionIndex, thresholdIndex)), m_width(width), m_height(height),
      m_pixelType(pixelType), m_showImage(showImage), m_event(event), m_user(user),
      m_placed(width, height, placedCapacity(width, height)), m_squareLut(makeSquareLut()),
      m_orb(cv::ORB::create(5000, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20)),
      m_matcher(cv::DescriptorMatcher::create("BruteForce-Hamming")),
      m_canvas(pixelType, width, height, canvasWidth, canvasHeight, canvasWidth / 2, canvasHeight / 2,
               background, m_c.pct, &CZtProcessor::canvasEvent, this)
{}

CZtProcessor::~CZtProcessor()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_running = false;
    }
    m_frameArrived.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // The compositing worker calls back into this object: it ends before any member goes.
    m_canvas.shutdown();
}

void CZtProcessor::pushFrame(const void* data, int width, int height, int /*bitsPerChannel*/, int stride)
{
    if (!m_running.load() || !data || width != m_width || height != m_height)
        return;
    const cv::Mat wrapped = frameToMat(m_pixelType, data, width, height, stride);
    if (wrapped.empty())
        return;
    cv::Mat copy = wrapped.clone();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_frames.size() >= size_t(kMaxQueued)) {
            m_frames.pop_front();
            if (!m_scaled.empty())
                m_scaled.pop_front();
        }
        m_frames.push_back(std::move(copy));
    }
    m_frameArrived.notify_one();
}

size_t CZtProcessor::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_frames.size();
}

void CZtProcessor::start()
{
    // A worker that ended by itself (after a failure) is joined before a new one starts.
    if (m_worker.joinable()) {
        if (m_running.load())
            return;
        m_worker.join();
    }
    m_running = true;
    m_state = 1;
    m_worker = std::thread(&CZtProcessor::workerLoop, this);
}

void CZtProcessor::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_running = false;
    }
    m_frameArrived.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CZtProcessor::stitchedRect(int& x, int& y, int& width, int& height) const
{
    m_canvas.stitchedRect(x, y, width, height);
}

std::vector<uint8_t> CZtProcessor::makeSquareLut()
{
    std::vector<uint8_t> lut(256);
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = uint8_t(std::lround(i * i / 255.0));
    return lut;
}

double CZtProcessor::sharpness(const cv::Mat& image) const
{
    if (image.empty())
        return 0;
    cv::Mat grey;
    if (image.channels() > 1)
        cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
    else
        grey = image;
    cv::Mat gx, gy, ax, ay;
    cv::Sobel(grey, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_DEFAULT);
    cv::Sobel(grey, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(gx, ax);
    cv::convertScaleAbs(gy, ay);
    cv::max(ax, ay, ax);
    cv::LUT(ax, cv::Mat(1, 256, CV_8U, const_cast<uint8_t*>(m_squareLut.data())), ay);
    double sum = 0;
    for (int r = 0; r < ay.rows; ++r) {
        const uint8_t* p = ay.ptr<uint8_t>(r);
        uint64_t row = 0;
        for (int c = 0; c < ay.cols; ++c)
            row += uint32_t(p[c]) * p[c];
        sum += double(row);
    }
    const double mean = sum / double(ay.total());
    return std::sqrt(mean) * m_c.k / 255.0;
}

bool CZtProcessor::chooseFrame(cv::Mat& frame, cv::Mat& reduced)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_frames.empty())
        return false;
    auto scoreOf = [this](size_t i) {
        if (m_scaled.size() <= i) {
            const cv::Mat& f = m_frames[i];
            cv::Mat small;
            cv::resize(f, small, cv::Size(f.cols * m_c.pct / 100, f.rows * m_c.pct / 100), 0, 0,
                       cv::INTER_LINEAR);
            const double s = sharpness(small);
            m_scaled.emplace_back(small, s);
        }
        return m_scaled[i].second;
    };
    size_t best = 0;
    double bestScore = scoreOf(0);
    const size_t n = std::min(m_frames.size(), size_t(kChoiceWindow));
    for (size_t i = 1; i < n; ++i) {
        const double s = scoreOf(i);
        if (s > bestScore) {
            bestScore = s;
            best = i;
        }
    }
    m_curSharp = bestScore;
    frame = m_frames[best];
    reduced = m_scaled[best].first;
    m_frames.erase(m_frames.begin(), m_frames.begin() + long(best) + 1);
    m_scaled.erase(m_scaled.begin(), m_scaled.begin() + long(best) + 1);
    return true;
}

void CZtProcessor::workerLoop()
{
    while (m_running.load()) {
        try {
            cv::Mat frame, reduced;
            if (!chooseFrame(frame, reduced)) {
                // The idle poll, cut short by a new frame.
                std::unique_lock<std::mutex> lock(m_queueMutex);
                m_frameArrived.wait_for(lock, std::chrono::milliseconds(20),
                                        [this] { return !m_frames.empty() || !m_running.load(); });
                continue;
            }
            processFrame(frame, reduced);
        } catch (const std::exception&) {
            m_running = false;
            raise(failureEvent(EventFailure));
            break;
        }
    }
}

int CZtProcessor::failureEvent(int otherwise)
{
    try {
        throw;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? EventOutOfMemory : otherwise;
    } catch (const std::bad_alloc&) {
        return EventOutOfMemory;
    } catch (...) {
        return otherwise;
    }
}

void CZtProcessor::raise(int code)
{
    if (m_event)
        m_event(m_user, code);
}

void CZtProcessor::canvasEvent(void* user, int code)
{
    static_cast<CZtProcessor*>(user)->onCanvasEvent(code);
}

void CZtProcessor::onCanvasEvent(int code)
{
    if (code == 0)
        m_contentChanged = true;
}
