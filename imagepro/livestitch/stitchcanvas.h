// CStitchCanvas: the mosaic of a live-stitching run. It maps stitch coordinates to canvas
// pixels, decides when a frame is worth painting, grows when frames leave it, and blends
// queued frames in on a compositing worker (at their sub-pixel position, Laplacian seam
// blend), keeping a coverage mask of what has been painted. The decisions the registration
// worker takes here rest on what it queued itself, never on how far the compositing worker
// has got, so a run decides alike on a quiet and on a busy machine; only a blend that fails
// (which frames the registration worker queues do not) makes the next frame painted.
#pragma once

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CStitchCanvas
{
public:
    typedef void (*Callback)(void* user, int code);

    CStitchCanvas(int pixelType, int frameWidth, int frameHeight, int canvasWidth, int canvasHeight,
                  int originX, int originY, int background, int pct, Callback callback, void* user);
    ~CStitchCanvas();
    CStitchCanvas(const CStitchCanvas&) = delete;
    CStitchCanvas& operator=(const CStitchCanvas&) = delete;

    // Stops and joins the compositing worker; frames still queued stay unblended.
    void shutdown();
    // Waits until the paste queue is empty and no frame is being blended.
    void drain();

    // Registration worker: turns stitch (x, y) into canvas pixels and answers whether to paint.
    bool trackPosition(int& x, int& y, bool& jumpTooFar, bool& mustGrow);
    void fromCanvas(int& x, int& y) const;
    // False exactly when a whole frame at canvas (x, y) lies on the canvas.
    bool isOutside(int x, int y) const;
    // Whether queueFrame would queue a frame at canvas (x, y): the last blend failed or the
    // last frame was refused (force queue), or it lies more than a tenth of a frame from the
    // last queued one. Registration worker.
    bool wouldQueue(int x, int y) const;
    // Queues a frame for blending at canvas (x, y) moved on by `fraction` (each in (-1, 1))
    // when wouldQueue says so; it becomes the last queued frame and force queue is cleared.
    bool queueFrame(const cv::Mat& frame, int x, int y, cv::Point2f fraction = {});
    // The next paint decision paints and the next queueing succeeds: a frame that was to be
    // pasted is missing from the mosaic.
    void setForceQueue() { m_forceQueue = true; }
    // Enlarges the canvas by one step towards (x, y) and moves (x, y) with the content. On a
    // failure it throws and the canvas keeps its size, content and geometry.
    void grow(int& x, int& y);
    void setOverwriteAllowed(bool allowed) { m_overwriteAllowed = allowed; }
    // Whether a third or more of a frame at canvas (x, y) would land where no placed frame
    // lies: such a frame is painted whatever the motion sums say, so turns of a scan leave no
    // holes. Registration worker.
    bool addsUnpainted(int x, int y) const;

    // GUI thread: scales the canvas rectangle (x, y, w, h), or all of it when w is 0, into a
    // buffer of outWidth x outHeight pixels (rows padded to 4 bytes). False while growing or
    // when there is nothing to render.
    bool render(void* buffer, int outWidth, int outHeight, int x, int y, int w, int h);
    // The finished image: canvas pixels of (x, y, w, h), unscaled, into a buffer of w x h
    // pixels (rows padded to 4 bytes), white wherever no frame was painted. False while
    // growing or when the rectangle leaves the canvas.
    bool renderResult(void* buffer, int x, int y, int w, int h);
    // The canvas rectangle covered by blended frames; one frame at the origin before any.
    void stitchedRect(int& x, int& y, int& width, int& height) const;

    int width() const;
    int height() const;
    // Pixel pointer and row stride for the show-image report (not to be read from).
    void pixelInfo(const uint8_t*& data, int& stride) const;
    cv::Point growthOffset() const;
    int generation() const;
    cv::Point origin() const { return {m_ox, m_oy}; }
    int levelCap() const { return m_levelCap; }
    size_t queueLength() const;
    bool forceQueue() const { return m_forceQueue.load(); }
    bool isGrowing() const { return m_growing.load(); }
    // Copies of the canvas image and mask, for tests and tools.
    void snapshot(cv::Mat& image, cv::Mat& mask) const;
    // Growth beyond this many bytes of image and mask fails as out of memory (tests).
    void setByteLimit(int64_t bytes) { m_byteLimit = bytes; }
    // Holds the compositing worker before it takes the next entry (tests).
    void pauseCompositor(bool paused);

    void fillBackground(cv::Mat& image) const;

    // --- compositing steps, public for tests ---
    bool blendFrame(const cv::Mat& frame, int x, int y, cv::Point2f fraction = {});
    // Checks a frame against the picture under it by optical flow: `region` (grey or RGB)
    // and `maskPart` (255 where painted) lie under the frame at (x, y). False when the
    // position stands (too few corners to follow); true when it was corrected by the
    // rounded mean flow, or refused (`moved` cleared) because the corners could not be
    // followed. The frame is refused when either of two checks refuses it: corners of the
    // painted area well inside its edge (mean tracking error of those found above 35 grey
    // levels, or most lost), or corners of the masked picture as a whole (mean tracking
    // error of all of them above 35). The correction comes from the first.
    bool refineByFlow(const cv::Mat& region, const cv::Mat& frame, const cv::Mat& maskPart, int& x, int& y,
                      bool& moved) const;
    // The verdict on tracked corners: too few corners (false, position stands), too few of
    // them found or too large a mean tracking error of those found (true, moved cleared), or
    // the rounded mean motion of those found taken off (x, y).
    static bool judgeFlow(const std::vector<cv::Point2f>& corners, const std::vector<cv::Point2f>& tracked,
                          const std::vector<uchar>& status, const std::vector<float>& error, int& x, int& y,
                          bool& moved);
    // The whole-window verdict: at least 11 corners whose mean tracking error, lost corners
    // counted with the error the tracker gave them, is above 35 grey levels.
    static bool meanErrorRefuses(const std::vector<float>& error);
    // The texture map a flow window is picked from: the squared Laplacian of `grey` shrunk to
    // the canvas's working scale (empty when that scale leaves nothing).
    cv::Mat flowTexture(const cv::Mat& grey) const;
    // The most textured square window of an image of `size` whose texture map is `texture`,
    // counting only texture where `usable` is not 0 (all of it when `usable` is empty).
    cv::Rect pickFlowWindow(cv::Size size, const cv::Mat& texture, const cv::Mat& usable) const;
    // The frame moved by a sub-pixel fraction (cubic interpolation, edges repeated).
    static cv::Mat shiftFrame(const cv::Mat& frame, cv::Point2f fraction);
    cv::Mat blendSeam(const cv::Mat& region, cv::Mat& maskPart, const cv::Mat& frame) const;
    bool seamBand(const cv::Mat& maskPart, int gap, int& bandWidth, int& levels) const;
    // The Laplacian blend of left over right under a 0/255 mask, computed only near the mask's
    // edges.
    static cv::Mat blendNearSeam(int levels, const cv::Mat& left, const cv::Mat& right, const cv::Mat& mask);
    static int brightnessGap(const cv::Mat& region, const cv::Mat& frame, const cv::Mat& maskPart);

private:
    struct FlowPoints {
        std::vector<cv::Point2f> corners, tracked;
        std::vector<uchar> status;
        std::vector<float> error;
    };
    // The frame's part under `window`, grey; empty when the window does not fit the frame.
    static cv::Mat frameWindowGrey(const cv::Mat& frame, const cv::Rect& window);
    // Corners of `window` of `masked` (only where `usable` is not 0, unless it is empty)
    // tracked into `frameGrey`, the frame's part under it; false when the window did not fit
    // the frame (`frameGrey` empty) or has fewer than 11 corners.
    static bool trackWindow(const cv::Mat& masked, const cv::Rect& window, const cv::Mat& frameGrey,
                            const cv::Mat& usable, FlowPoints& points);
    struct Entry {
        cv::Mat frame;
        int x, y;
        cv::Point2f fraction;
    };
    void compositorLoop();
    // (x, y) are canvas pixels at growth offset `offset`; both are brought up to date.
    bool readRegion(cv::Mat& region, cv::Mat& maskPart, int& x, int& y, cv::Point& offset) const;
    bool writeRegion(const cv::Mat& region, const cv::Mat& maskPart, int x, int y, cv::Point offset);
    bool fitsLocked(int x, int y) const;

    const int m_pixelType, m_w, m_h, m_ox, m_oy, m_background, m_pct, m_levelCap;
    Callback m_callback;
    void* m_user;

    // Registration worker only.
    int m_ax = 0, m_ay = 0;
    int m_lastX, m_lastY;
    int m_lastStepX = -1, m_lastStepY = -1;
    int m_lastQueuedX = -1, m_lastQueuedY = -1; // canvas pixels of the last placed frame
    std::vector<cv::Rect> m_placed;             // placed frames, without growth offset

    // Guarded by m_mutex; the registration worker, the only writer of the geometry, also
    // reads it without the lock.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // work queued, pause lifted, or stop
    std::condition_variable m_idle; // queue empty and nothing being blended
    int m_gx = 0, m_gy = 0;
    int m_width, m_height;
    int m_generation = 0; // counts growths
    cv::Mat m_image, m_mask;
    std::deque<Entry> m_queue;
    bool m_blending = false;
    cv::Rect m_inFlight; // canvas rectangle of the frame being blended
    bool m_paused = false;
    bool m_anyBlended = false;
    int m_minX, m_maxX, m_minY, m_maxY; // blended frames, without growth offset

    std::atomic<bool> m_running{true};
    std::atomic<bool> m_growing{false};
    std::atomic<bool> m_forceQueue{false};
    std::atomic<bool> m_overwriteAllowed{true};
    std::atomic<int64_t> m_byteLimit{INT64_MAX};
    std::thread m_worker;
};
