// CZtProcessor: the live-stitching processor. Frames pushed from the camera queue up; a
// registration worker picks the sharpest of the oldest few, registers it against a reference
// frame (phase correlation, then feature matching or template matching), refines a trusted
// match to a fraction of a pixel against the frames it placed before, classifies the match
// and hands paintable frames to the mosaic canvas, whose own worker blends them in.
#pragma once

#include "placedframes.h"
#include "stitchcanvas.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

// The numbers a stitching run derives from the frame size and the two settings.
struct StitchConstants {
    int precisionIndex = 0; // after clamping: out-of-range indices take the defaults
    int thresholdIndex = 2;
    int pct = 10;           // working scale of the coarse registration, percent
    float minSharp = 0.08f; // sharpness a paste needs
    float minScore = 0.90f; // match score that counts as good
    double k = 0;           // scale factor of the sharpness score
    int o = 0;              // refinement template side
    int t = 0;              // feature template side
    int searchSide = 0;     // 3 o
    int matchMargin = 20;
    int fastMin = 3, fastMax = 30;
    int longChain = 30, shortChain = 20;
    int trials = 80;
    int filterLimit = 250;
    int minGoodMatches = 20;
};

StitchConstants stitchConstants(int width, int height, int precisionIndex, int thresholdIndex);

// The sub-pixel peak of a 32-bit float response: the centroid of a window around `peak`,
// cut at the border. Throws cv::Exception (assertion) for another matrix type.
cv::Point2d weightedCentroid(const cv::Mat& response, cv::Point peak, cv::Size window);

class CZtProcessor
{
public:
    // Called on the registration worker once per processed frame. The pixel pointer must not
    // be read: the mosaic is read through CStitchCanvas::render.
    typedef void (*ShowImageCallback)(void* user, const uint8_t* canvasPixels, int canvasStride,
                                      int canvasWidth, int canvasHeight, int frameWidth, int frameHeight,
                                      int frameType, int x, int y, int status, float sharpness,
                                      bool contentChanged, bool sizeChanged);
    typedef void (*EventCallback)(void* user, int code);

    enum Event {
        EventFailure = 1,
        EventOutOfMemory = 2,
        EventGrowing = 3,
        EventGrowthFailed = 4,
        EventGrown = 5,
        EventTrackingLost = 7,
        EventTrackingRegained = 8
    };
    enum Status { StatusPainted = 1, StatusGoodNotPainted = 2, StatusLost = 3, StatusBad = 4 };
    // What became of the frame last processed on its way into the mosaic.
    enum Paste {
        PasteNone,           // not to be painted, or too close to the last queued frame
        PasteQueued,         // queued for the compositor
        PasteRefusedBlurred, // less sharp than the reference where both show the same place
        PasteRefusedContent  // its content does not match the picture where it would go
    };

    CZtProcessor(int width, int height, int canvasWidth, int canvasHeight, int background,
                 ShowImageCallback showImage, EventCallback event, void* user, int pixelType,
                 int precisionIndex, int thresholdIndex);
    virtual ~CZtProcessor();
    CZtProcessor(const CZtProcessor&) = delete;
    CZtProcessor& operator=(const CZtProcessor&) = delete;

    // Copies a frame into the queue (at most 21, the oldest dropped). Ignored unless running
    // and for frames without data or of another size than the processor's.
    void pushFrame(const void* data, int width, int height, int bitsPerChannel, int stride);
    void start();
    // Ends the registration worker (also after it ended by itself); not from the worker.
    void stop();
    // The rectangle of the canvas covered by blended frames; call CStitchCanvas::drain first
    // when finishing, so the last queued frames count.
    void stitchedRect(int& x, int& y, int& width, int& height) const;
    CStitchCanvas& canvas() { return m_canvas; }

    double sharpness(const cv::Mat& image) const;
    static std::vector<uint8_t> makeSquareLut();

    const StitchConstants& constants() const { return m_c; }
    bool isRunning() const { return m_running.load(); }
    int trackingState() const { return m_state; }
    size_t queuedFrames() const;
    // Position in stitch coordinates that registration found for the frame last processed
    // (the reference plus the measured shift, whatever its classification). Worker thread.
    cv::Point2d lastRegisteredPosition() const { return m_lastRegistered; }
    Paste lastPaste() const { return m_lastPaste; }
    // Seeds the random chains of the feature estimate; every estimate starts from the seed.
    void seedRandom(uint32_t seed) { m_seed = seed; }

    // --- registration worker steps, public for tests ---
    void workerLoop();
    // Picks the frame to process from the queues; false when the queue is empty.
    bool chooseFrame(cv::Mat& frame, cv::Mat& reduced);
    void processFrame(const cv::Mat& frame, const cv::Mat& reduced);
    int classifyMatch(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                      const cv::Mat& refReduced, double& dx, double& dy);
    void updateCanvas(const cv::Mat& frame, double x, double y, int status, double sharpness);
    // Whether a frame at canvas (x, y) is sharp enough to overwrite the mosaic: its
    // sharpness C against the reference's R where both show the same place.
    bool sharpEnough(const cv::Mat& frame, int x, int y) const;
    // The sharpness of a window levelled to a mean grey of 128 first.
    double levelledSharpness(const cv::Mat& window) const;
    // Queues a frame found at `at` (stitch coordinates; canvas (x, y) rounded) when the
    // canvas takes it and its content matches the kept frames under it; it joins them.
    bool pasteFrame(const cv::Mat& frame, int x, int y, cv::Point2d at);
    // The rules of the classification: a trusted match, and a bad match that means tracking is
    // lost (a far shift with some correlation, or too many failures in a row).
    static bool isGoodMatch(bool lastGood, double score, double meanScore, double sharpness, float minScore);
    static bool isLostMatch(double dx, double dy, int width, int height, double score, int failures);

    // With `flatten`, the coarse step works on the reduced images with their shading taken out.
    double registerFrame(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                         const cv::Mat& refReduced, double& dx, double& dy, double& meanScore,
                         bool flatten = false);
    // The fine step from a predicted full-size shift, with the template chosen for it: the
    // second try when the coarse step's answer does not hold.
    double registerFrom(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refFull,
                        cv::Point2d predicted, double& dx, double& dy, double& meanScore);
    // The fine step from a full-size coarse shift and the template positions of coarseShift.
    double fineShift(const cv::Mat& curFull, const cv::Mat& refFull, double coarseX, double coarseY,
                     double& dx, double& dy, double& meanScore);
    void coarseShift(const cv::Mat& curFull, const cv::Mat& curReduced, const cv::Mat& refReduced,
                     double& cdx, double& cdy, bool flatten = false);
    double overlapScore(const cv::Mat& refReduced, const cv::Mat& curReduced, int x, int y) const;
    // A reduced grey image with its smooth shading (vignetting) taken out, around 128.
    static cv::Mat withoutShading(const cv::Mat& reduced);
    void pickTemplate(const cv::Mat& energyIntegral, int fullWidth, int fullHeight, int sx, int sy,
                      cv::Point& templatePos, cv::Point& searchPos) const;
    std::pair<double, double> refineByTemplate(const cv::Mat& curFull, const cv::Mat& refFull, double& dx,
                                               double& dy, bool& unambiguous) const;

    // Whether a template response has a rival close to its peak, outside the peak's block.
    // The response is changed.
    static bool isAmbiguous(cv::Mat response, cv::Point peakAt, double peak);

    cv::Point2f featureOffset(const cv::Mat& templ, const cv::Mat& patch);
    int fastThreshold(const cv::Mat& image) const;
    cv::Point2f estimateShift(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b,
                              const std::vector<cv::Point2f>& checkA, const std::vector<cv::Point2f>& checkB,
                              int chainLength, double rejectRatio);

    static bool isFailureMarker(const cv::Point2f& p);
    static const float kFailure; // 2^32

    // Registration scratch values, readable for tests.
    cv::Point templatePos() const { return m_templatePos; }
    cv::Point searchPos() const { return m_searchPos; }
    cv::Point secondTemplatePos() const { return m_secondTemplatePos; }
    cv::Point secondSearchPos() const { return m_secondSearchPos; }
    bool unambiguous() const { return m_unambiguous; }
    const CPlacedFrames& placedFrames() const { return m_placed; }
    void setTemplatePositions(cv::Point templ, cv::Point search, cv::Point secondTempl,
                              cv::Point secondSearch)
    {
        m_templatePos = templ;
        m_searchPos = search;
        m_secondTemplatePos = secondTempl;
        m_secondSearchPos = secondSearch;
    }
    void setCurrentSharpness(double s) { m_curSharp = s; }

private:
    static void canvasEvent(void* user, int code);
    void onCanvasEvent(int code);
    void raise(int code);
    // Inside a handler: event 2 for an out-of-memory error, `otherwise` for any other.
    static int failureEvent(int otherwise);
    void becomeReference(const cv::Mat& frame, const cv::Mat& full, const cv::Mat& reduced);

    const StitchConstants m_c;
    const int m_width, m_height, m_pixelType;
    ShowImageCallback m_showImage;
    EventCallback m_event;
    void* m_user;

    std::atomic<bool> m_running{false};
    std::thread m_worker;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_frameArrived; // wakes the idle worker
    std::deque<cv::Mat> m_frames;
    std::deque<std::pair<cv::Mat, double>> m_scaled;

    int m_state = 0;
    cv::Mat m_refColor, m_refFull, m_refReduced;
    cv::Point2d m_refPos{0, 0};
    double m_refSharp = 0;
    cv::Point2d m_curPos{0, 0};
    double m_curSharp = 0;
    cv::Point2d m_lastRegistered{0, 0};
    CPlacedFrames m_placed;       // grey copies of the last placed frames
    cv::Point2d m_velocity{0, 0}; // last good step, per processed frame
    int m_sinceGood = 0;          // frames processed since the last good match
    Paste m_lastPaste = PasteNone;

    bool m_lastGood = true;
    bool m_canvasStarted = false;
    bool m_unambiguous = true;
    bool m_jumpTooFar = false;
    bool m_sizeChanged = true;
    std::atomic<bool> m_contentChanged{false};
    int m_goodCount = 0;
    int m_failCount = 0;

    cv::Point m_templatePos, m_searchPos, m_secondTemplatePos, m_secondSearchPos;
    cv::Point2d m_runnerUp;

    std::vector<uint8_t> m_squareLut;
    cv::Ptr<cv::ORB> m_orb;
    cv::Ptr<cv::DescriptorMatcher> m_matcher;
    uint32_t m_seed = 20250623;

    // Built last from the constants above; ~CZtProcessor stops its compositing worker before
    // anything it calls back into goes.
    CStitchCanvas m_canvas;
};
