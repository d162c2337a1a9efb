// The mosaic canvas: geometry and paint decisions on the registration worker, growth, the
// paste queue and its compositing worker, and rendering for the view. Queued positions are
// canvas pixels; a growth that moves the content moves them too, and a blend in flight
// compares the growth offset it read with the one at write-back. Paint decisions look at the
// frames the registration worker placed, not at the mask the compositor has painted, and at
// force queue, which a failed blend or a refused frame sets.
#include "stitchcanvas.h"

#include "frameconversion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// The cap follows the shorter side: its log2 less 4, cut to a whole number and held at 7. A 640 x
// 480 frame gives log2(480) = 8.9, hence 4; from 2048 pixels upwards the result stays 7.
int levelCapFor(int w, int h)
{
    const int side = std::min(w, h);
    // The logarithm of zero is minus infinity and has no int value, so an empty frame is answered
    // before it is taken.
    if (side <= 0)
        return 0;
    return std::min(int(std::trunc(std::log2(double(side)) - 4)), 7);
}

// The canvas keeps 8-bit pixels: three channels, or four for the four-channel frame types.
int canvasCode(int pixelType)
{
    return (pixelType == 2 || pixelType == 3) ? 2 : 0;
}

// A caller's buffer of width x height canvas pixels, rows padded to 4 bytes.
cv::Mat outputImage(int pixelType, void* buffer, int width, int height)
{
    const bool four = canvasCode(pixelType) == 2;
    // The row length in bits is rounded up to whole 32-bit words: 5 pixels of 24 bits are 120
    // bits, which makes 4 words or 16 bytes for 15 bytes of pixels.
    const size_t stride = (size_t((four ? 32 : 24)) * size_t(width) + 31) / 32 * 4;
    // The Mat wraps the caller's memory without owning it. Writers must keep this size and type,
    // because OpenCV would otherwise allocate a new buffer and leave the caller's untouched.
    return cv::Mat(height, width, four ? CV_8UC4 : CV_8UC3, buffer, stride);
}

} // namespace

CStitchCanvas::CStitchCanvas(int pixelType, int frameWidth, int frameHeight, int canvasWidth,
                             int canvasHeight, int originX, int originY, int background, int pct,
                             Callback callback, void* user)
    : m_pixelType(pixelType), m_w(frameWidth), m_h(frameHeight), m_ox(originX), m_oy(originY),
      m_background(background), m_pct(pct), m_levelCap(levelCapFor(frameWidth, frameHeight)),
      m_callback(callback), m_user(user), m_lastX(originX), m_lastY(originY), m_width(canvasWidth),
      m_height(canvasHeight), m_minX(originX), m_maxX(originX + frameWidth), m_minY(originY),
      m_maxY(originY + frameHeight)
{
    // Without a positive size the canvas starts empty; render and readRegion then return false
    // until grow allocates an image.
    if (canvasWidth > 0 && canvasHeight > 0) {
        m_image.create(canvasHeight, canvasWidth, canvasCode(pixelType) == 2 ? CV_8UC4 : CV_8UC3);
        fillBackground(m_image);
        m_mask = cv::Mat::zeros(canvasHeight, canvasWidth, CV_8UC1);
    }
    // The thread starts last, as compositorLoop uses the queue, the mutex and the flags at once.
    m_worker = std::thread(&CStitchCanvas::compositorLoop, this);
}

CStitchCanvas::~CStitchCanvas()
{
    shutdown();
}

void CStitchCanvas::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is atomic, yet it changes under the mutex so that a thread in drain cannot test
        // it, miss the notification and then sleep on.
        m_running = false;
    }
    m_wake.notify_all();
    m_idle.notify_all();
    // A blend already running finishes before the join returns. A second call, such as the
    // destructor's after an explicit shutdown, finds nothing to join.
    if (m_worker.joinable())
        m_worker.join();
}

void CStitchCanvas::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A stop or a pause also ends the wait, since the queue might not empty then. A return
    // therefore proves an empty queue only if neither happened.
    m_idle.wait(lock, [this] { return (m_queue.empty() && !m_blending) || !m_running || m_paused; });
}

void CStitchCanvas::pauseCompositor(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pausing does not interrupt a blend in progress; it keeps compositorLoop from popping the
        // next entry and lets waiters in drain go.
        m_paused = paused;
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

void CStitchCanvas::fillBackground(cv::Mat& image) const
{
    if (image.empty())
        return;
    image.setTo(cv::Scalar::all(m_background == 2 ? 0 : 255));
    if (m_background != 0)
        return;
    // Grey squares of 128 laid from the bottom-left corner.
    const int rows = image.rows, cols = image.cols;
    // Bands are counted upwards from the bottom edge, and odd bands start one square further
    // right. With 300 rows the bands cover rows 172 to 299, 44 to 171 and 0 to 43, so the top one
    // is cut short.
    for (int band = 0; band * 128 < rows; ++band) {
        const int bottom = rows - band * 128;
        const int top = std::max(0, bottom - 128);
        for (int col = (band % 2) * 128; col < cols; col += 256) {
            const cv::Rect square(col, top, std::min(128, cols - col), bottom - top);
            image(square).setTo(cv::Scalar::all(204));
        }
    }
}

// Takes stitch coordinates and hands back canvas pixels. It updates the motion sums and the last
// position on each call, so it must run once per registered frame, in order.
bool CStitchCanvas::trackPosition(int& x, int& y, bool& jumpTooFar, bool& mustGrow)
{
    x += m_ox;
    y += m_oy;
    // Steps are measured before the growth offset is added; otherwise a growth between two frames
    // would count as a motion of four frame sizes.
    const int sx = x - m_lastX, sy = y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    m_ax += std::abs(sx);
    m_ay += std::abs(sy);

    bool paint = false;
    // Painting falls due when the path travelled on one axis reaches half a frame. At a width of
    // 640, steps of 100 sum to 100, 200, 300 and 400, so the fourth paints and the sum restarts at
    // 0. A sum on the other axis that is still short carries on.
    if (m_ax >= m_w / 2) {
        m_ax = 0;
        if (m_ay >= m_h / 2)
            m_ay = 0;
        paint = true;
    } else if (m_ay >= m_h / 2) {
        m_ay = 0;
        paint = true;
    } else {
        // Coming to rest paints once: this step is zero and the one before was not. The initial
        // last step of -1 makes a first frame without motion count as coming to rest.
        const bool stopped = sx == 0 && sy == 0 && !(m_lastStepX == 0 && m_lastStepY == 0);
        paint = stopped || m_forceQueue.load() || !m_overwriteAllowed.load();
    }
    m_lastStepX = sx;
    m_lastStepY = sy;

    int gx = 0, gy = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gx = m_gx;
        gy = m_gy;
    }
    if (m_lastQueuedX == -1 && m_lastQueuedY == -1) {
        // The first frame passes the queueing distance test.
        m_lastQueuedX = x + gx + m_w / 10 + 1;
        m_lastQueuedY = y + gy + m_h / 10 + 1;
    }
    x += gx;
    y += gy;

    // The coverage test comes after the growth offset has been added, because it expects canvas
    // pixels. It also takes the mutex itself, so it must not be called with the lock held. A paint
    // it causes restarts both sums.
    if (!paint && addsUnpainted(x, y)) {
        m_ax = m_ay = 0;
        paint = true;
    }

    // The distance to the last queued frame is counted in frame sizes. Above 1 on either axis the
    // two frames cannot overlap: at a width of 640, 640 pixels pass and 641 are too far.
    const float far_x = float(std::abs(double(m_lastQueuedX) - x) / m_w);
    const float far_y = float(std::abs(double(m_lastQueuedY) - y) / m_h);
    jumpTooFar = far_x > 1.0f || far_y > 1.0f;
    mustGrow = x < 0 || y < 0 || x + m_w > m_width || y + m_h > m_height;
    return paint;
}

bool CStitchCanvas::addsUnpainted(int x, int y) const
{
    // A grid of 16 x 9 samples over the frame; a sample counts as painted when a placed
    // frame covers it.
    constexpr int kCols = 16, kRows = 9;
    int gx = 0, gy = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gx = m_gx;
        gy = m_gy;
    }
    // Placed frames are stored without growth offset, so the offset comes off here and a growth
    // need not touch the list.
    const cv::Rect frame(x - gx, y - gy, m_w, m_h);
    std::vector<cv::Rect> near;
    for (const cv::Rect& r : m_placed)
        if ((r & frame).area() > 0)
            near.push_back(r);
    int unpainted = 0;
    for (int r = 0; r < kRows; ++r) {
        // Samples sit in the middle of their grid cells. For a frame 640 wide the columns lie at
        // 20, 60, 100 and so on up to 620.
        const int py = frame.y + (2 * r + 1) * m_h / (2 * kRows);
        for (int c = 0; c < kCols; ++c) {
            const cv::Point p(frame.x + (2 * c + 1) * m_w / (2 * kCols), py);
            bool painted = false;
            for (size_t i = 0; i < near.size() && !painted; ++i)
                painted = near[i].contains(p);
            unpainted += !painted;
        }
    }
    // Of the 144 samples, 48 or more must be unpainted; multiplying by 3 keeps the test for a
    // third in whole numbers.
    return 3 * unpainted >= kCols * kRows;
}

// Undoes the mapping of trackPosition. With an origin of 100 and a growth offset of 2560, canvas x
// 2700 goes back to stitch x 40.
void CStitchCanvas::fromCanvas(int& x, int& y) const
{
    x -= m_gx + m_ox;
    y -= m_gy + m_oy;
}

bool CStitchCanvas::fitsLocked(int x, int y) const
{
    // The caller holds m_mutex, which is not recursive. The sums are 64-bit so that a position
    // near the int limit does not wrap round and appear to fit.
    return x >= 0 && y >= 0 && int64_t(x) + m_w <= m_width && int64_t(y) + m_h <= m_height;
}

bool CStitchCanvas::isOutside(int x, int y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !fitsLocked(x, y);
}

bool CStitchCanvas::wouldQueue(int x, int y) const
{
    // The distance must exceed a tenth on at least one axis: for a width of 640, a shift of 64
    // pixels is not enough and 65 is.
    return m_forceQueue.load() || std::abs(x - m_lastQueuedX) > m_w / 10 ||
           std::abs(y - m_lastQueuedY) > m_h / 10;
}

bool CStitchCanvas::queueFrame(const cv::Mat& frame, int x, int y, cv::Point2f fraction)
{
    if (!wouldQueue(x, y))
        return false;
    int gx = 0, gy = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Dropping the oldest entry bounds the queue at 11 and keeps the registration worker from
        // waiting for the compositor.
        if (m_queue.size() > 10)
            m_queue.pop_front();
        // Cleared before the new entry becomes visible to the compositor, so a failure of this
        // very frame sets the flag afterwards and is not wiped out.
        m_forceQueue = false;
        m_queue.push_back({frame, x, y, fraction});
        gx = m_gx;
        gy = m_gy;
    }
    m_lastQueuedX = x;
    m_lastQueuedY = y;
    // The rectangle is recorded at queueing, not at blending, which makes addsUnpainted
    // independent of the compositor's progress.
    m_placed.emplace_back(x - gx, y - gy, m_w, m_h);
    m_wake.notify_all();
    return true;
}

void CStitchCanvas::grow(int& x, int& y)
{
    // The destructor clears the flag on every way out, including the early return and an
    // exception; render and renderResult would otherwise go on refusing.
    struct GrowingMark {
        std::atomic<bool>& flag;
        explicit GrowingMark(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~GrowingMark() { flag = false; }
    } mark(m_growing);

    int moveX = 0, moveY = 0;
    int64_t newWidth = m_width, newHeight = m_height;
    // Growth to the left or top must shift the old content, as canvas coordinates start at 0;
    // growth to the right or bottom only adds room. With frames 640 wide, x = -10 moves everything
    // by 2560 and comes back as 2550. One call adds four frames per axis, so a position further
    // out may still lie outside.
    if (x < 0) {
        moveX = 4 * m_w;
        newWidth += 4 * int64_t(m_w);
    } else if (int64_t(x) + m_w > m_width) {
        newWidth += 4 * int64_t(m_w);
    }
    if (y < 0) {
        moveY = 4 * m_h;
        newHeight += 4 * int64_t(m_h);
    } else if (int64_t(y) + m_h > m_height) {
        newHeight += 4 * int64_t(m_h);
    }
    if (newWidth == m_width && newHeight == m_height)
        return;

    const int channels = canvasCode(m_pixelType) == 2 ? 4 : 3;
    // Each pixel takes its channels plus one mask byte. The products are 64-bit, and the limit of
    // INT_MAX / 4 on each side keeps the bytes of a four-channel row within an int.
    const int64_t bytes = newWidth * newHeight * (channels + 1);
    if (newWidth > INT_MAX / 4 || newHeight > INT_MAX / 4 || bytes > m_byteLimit.load())
        throw cv::Exception(cv::Error::StsNoMem, "the enlarged canvas does not fit in memory",
                            "CStitchCanvas::grow", __FILE__, __LINE__);

    // Everything that can fail happens before the canvas changes.
    cv::Mat image(int(newHeight), int(newWidth), channels == 4 ? CV_8UC4 : CV_8UC3);
    fillBackground(image);
    cv::Mat mask = cv::Mat::zeros(int(newHeight), int(newWidth), CV_8UC1);

    {
        // Pixels, size, offset and queued positions change under one lock, so another thread sees
        // either the old canvas or the new one. The large allocations above are done before it is
        // taken.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_image.empty()) {
            m_image.copyTo(image(cv::Rect(moveX, moveY, m_width, m_height)));
            m_mask.copyTo(mask(cv::Rect(moveX, moveY, m_width, m_height)));
        }
        m_image = image;
        m_mask = mask;
        m_width = int(newWidth);
        m_height = int(newHeight);
        m_gx += moveX;
        m_gy += moveY;
        ++m_generation;
        for (Entry& e : m_queue) {
            e.x += moveX;
            e.y += moveY;
        }
        m_inFlight += cv::Point(moveX, moveY);
    }
    // The last queued position moves with the content, or the next distance test would measure the
    // growth as well. The unset pair must stay -1, -1 to be recognised.
    if (!(m_lastQueuedX == -1 && m_lastQueuedY == -1)) {
        m_lastQueuedX += moveX;
        m_lastQueuedY += moveY;
    }
    x += moveX;
    y += moveY;
}

bool CStitchCanvas::render(void* buffer, int outWidth, int outHeight, int x, int y, int w, int h)
{
    // While the canvas grows the call gives up at once, which spares the view a wait for the
    // registration worker.
    if (m_growing.load() || !buffer || outWidth <= 0 || outHeight <= 0)
        return false;
    cv::Mat out = outputImage(m_pixelType, buffer, outWidth, outHeight);

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.empty())
        return false;
    cv::Rect rect(0, 0, m_image.cols, m_image.rows);
    if (w != 0) {
        // The requested rectangle is clipped to the canvas; one that misses it altogether gives
        // false and leaves the buffer unwritten.
        rect = cv::Rect(x, y, w, h) & rect;
        if (rect.empty())
            return false;
    }
    const int interpolation = int64_t(outWidth) * outHeight >= int64_t(m_image.cols) * m_image.rows
                                  ? cv::INTER_AREA
                                  : cv::INTER_CUBIC;
    cv::resize(m_image(rect), out, out.size(), 0, 0, interpolation);
    return true;
}

bool CStitchCanvas::renderResult(void* buffer, int x, int y, int w, int h)
{
    if (m_growing.load() || !buffer || w <= 0 || h <= 0)
        return false;
    cv::Mat out = outputImage(m_pixelType, buffer, w, h);

    std::lock_guard<std::mutex> lock(m_mutex);
    const cv::Rect rect(x, y, w, h);
    // Clipping must leave the rectangle unchanged, so a partly outside request is refused instead
    // of being cut as in render.
    if (m_image.empty() || (rect & cv::Rect(0, 0, m_image.cols, m_image.rows)) != rect)
        return false;
    // The background (a checkerboard, for the display) stays on the canvas.
    out.setTo(cv::Scalar::all(255));
    // The masked copy skips pixels whose mask is 0, so these keep the white set just before.
    m_image(rect).copyTo(out, m_mask(rect));
    return true;
}

void CStitchCanvas::stitchedRect(int& x, int& y, int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The extents are kept without growth offset, so adding the current one is enough after any
    // number of growths.
    cv::Rect r(m_minX + m_gx, m_minY + m_gy, m_maxX - m_minX, m_maxY - m_minY);
    if (!m_anyBlended)
        r = cv::Rect(m_ox + m_gx, m_oy + m_gy, m_w, m_h);
    r &= cv::Rect(0, 0, m_width, m_height);
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

int CStitchCanvas::width() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_width;
}

int CStitchCanvas::height() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_height;
}

void CStitchCanvas::pixelInfo(const uint8_t*& data, int& stride) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A growth puts another buffer in place of m_image, so the pointer may be out of date as soon
    // as the lock is released.
    data = m_image.data;
    stride = int(m_image.step);
}

cv::Point CStitchCanvas::growthOffset() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_gx, m_gy};
}

int CStitchCanvas::generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

size_t CStitchCanvas::queueLength() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CStitchCanvas::snapshot(cv::Mat& image, cv::Mat& mask) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cloning gives the caller its own pixels; plain assignment would share them with later
    // blends.
    image = m_image.clone();
    mask = m_mask.clone();
}

void CStitchCanvas::compositorLoop()
{
    while (m_running.load()) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_queue.empty() || m_paused) {
                m_idle.notify_all();
                // The timed wait has no condition of its own: after a notification, a timeout or a
                // spurious wake-up the loop goes round and tests stop, queue and pause afresh.
                m_wake.wait_for(lock, std::chrono::milliseconds(20));
                continue;
            }
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            // Set in the same locked section as the pop, so drain cannot see an empty queue while
            // this frame is still waiting to be blended.
            m_blending = true;
            m_inFlight = cv::Rect(entry.x, entry.y, m_w, m_h);
        }
        bool blended = false;
        try {
            blended = blendFrame(entry.frame, entry.x, entry.y, entry.fraction);
        } catch (const std::exception&) {
            // An OpenCV or allocation failure on one frame drops that frame only.
            blended = false;
        }
        // Only the registration worker clears force queue, when it queues the next frame: a
        // later blend that succeeds does not bring back a frame that is missing.
        if (!blended)
            m_forceQueue = true;
        entry.frame.release();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blending = false;
        }
        m_idle.notify_all();
        // The callback runs on this worker without the mutex, so it may call methods that lock. It
        // comes after the idle notification; drain can return before it has run.
        if (m_callback)
            m_callback(m_user, 0);
    }
    m_idle.notify_all();
}

// A growth replaces image and mask under the mutex and moves what it holds; a blend in flight
// follows the move through the growth offset, so region access need not refuse while growing.
bool CStitchCanvas::readRegion(cv::Mat& region, cv::Mat& maskPart, int& x, int& y, cv::Point& offset) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.empty() || m_mask.empty())
        return false;
    // Adds the growth since the caller's offset was read: with offset 0 then and 2560 now, x = 100
    // becomes 2660. The offset is updated too, so writeRegion adds only what comes later.
    x += m_gx - offset.x;
    y += m_gy - offset.y;
    offset = {m_gx, m_gy};
    if (!fitsLocked(x, y))
        return false;
    const cv::Rect rect(x, y, m_w, m_h);
    // Blending works on three channels, so the fourth is dropped here. Both branches copy, which
    // lets the blend run without the lock.
    if (m_image.channels() == 4)
        cv::cvtColor(m_image(rect), region, cv::COLOR_BGRA2BGR);
    else
        m_image(rect).copyTo(region);
    m_mask(rect).copyTo(maskPart);
    return true;
}

bool CStitchCanvas::writeRegion(const cv::Mat& region, const cv::Mat& maskPart, int x, int y,
                                cv::Point offset)
{
    // The conversion back to the canvas's pixel type is done before locking, so the mutex is held
    // for little more than the two copies.
    const cv::Mat converted = matToFrame(canvasCode(m_pixelType), region);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.empty() || m_mask.empty() || converted.type() != m_image.type())
        return false;
    // A growth since the read moved the content; the region moves with it.
    x += m_gx - offset.x;
    y += m_gy - offset.y;
    if (!fitsLocked(x, y))
        return false;
    const cv::Rect rect(x, y, m_w, m_h);
    converted.copyTo(m_image(rect));
    maskPart.copyTo(m_mask(rect));
    // Extents are stored relative to the ungrown canvas. The first blend replaces the starting
    // values, so that the origin frame does not count unless it was really blended; later ones
    // widen the rectangle.
    const int bx = x - m_gx, by = y - m_gy;
    if (!m_anyBlended) {
        m_minX = bx;
        m_minY = by;
        m_maxX = bx + m_w;
        m_maxY = by + m_h;
        m_anyBlended = true;
    } else {
        m_minX = std::min(m_minX, bx);
        m_minY = std::min(m_minY, by);
        m_maxX = std::max(m_maxX, bx + m_w);
        m_maxY = std::max(m_maxY, by + m_h);
    }
    return true;
}

cv::Mat CStitchCanvas::shiftFrame(const cv::Mat& frame, cv::Point2f fraction)
{
    // A whole-pixel position skips the interpolation and its softening. The result then shares
    // pixels with the input, so callers must not write to it.
    if (fraction == cv::Point2f(0, 0))
        return frame;
    // The matrix maps source to destination: a fraction of 0.5 in x moves the picture half a pixel
    // to the right.
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, fraction.x, 0, 1, fraction.y);
    cv::Mat out;
    cv::warpAffine(frame, out, move, frame.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    return out;
}

bool CStitchCanvas::blendFrame(const cv::Mat& frame, int x, int y, cv::Point2f fraction)
{
    // A frame of another size or type returns false, which compositorLoop turns into force queue.
    if (frame.empty() || frame.cols != m_w || frame.rows != m_h || frame.type() != CV_8UC3)
        return false;
    cv::Point offset;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        offset = {m_gx, m_gy};
    }
    cv::Mat region, maskPart;
    if (!readRegion(region, maskPart, x, y, offset))
        return false;
    // Registration placed the frame to a fraction of a pixel against the frames placed before
    // it; the paste keeps that fraction instead of moving the frame by what the mosaic shows.
    const cv::Mat blended = blendSeam(region, maskPart, shiftFrame(frame, fraction));
    // The whole frame area counts as painted from here on. This must follow blendSeam, which is
    // handed the earlier coverage to tell old picture from background.
    maskPart.setTo(255);
    return writeRegion(blended, maskPart, x, y, offset);
}
