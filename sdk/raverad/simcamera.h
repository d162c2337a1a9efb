// One open simulated camera: its settings as the SDK entries set and read them, and the
// worker thread that makes frames and calls the program back. Frames follow the settings,
// the stage and the sensor's physics; callbacks run on the worker with no lock held, and
// none runs or starts once stop or close has returned to a thread outside the library.
#pragma once

#include "sdkapi.h"
#include "simmodels.h"
#include "simstage.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {
struct FrameRequest;
struct ImageControls;
class SceneCache;
} // namespace standin

namespace raverad {

struct Device;

// Status of a pull that finds no new frame (the SDK's "pending").
constexpr int32_t kNoFrame = static_cast<int32_t>(0x8000000Au);

class SimCamera : public std::enable_shared_from_this<SimCamera>
{
public:
    SimCamera(std::shared_ptr<Device> device, int serial);
    ~SimCamera();
    SimCamera(const SimCamera&) = delete;
    SimCamera& operator=(const SimCamera&) = delete;

    const ModelProfile& profile() const;
    int serial() const { return m_serial; }
    bool gone() const;

    // Streaming and frames
    int startPull(SdkPullCallback callback, void* context);
    int stop();
    void shutdown();   // close: streaming, histogram and balances end here
    void disconnect(); // the device was unplugged: event 129, then every call fails
    int pullImage(void* frame, int bits, int* width, int* height);
    int pullStill(void* frame, int bits, int* width, int* height);
    int snap(int index);

    // Size
    int putSize(int width, int height);
    int getSize(int* width, int* height) const;
    int putResolution(uint32_t index);
    int getResolution(uint32_t* index) const;
    int resolutionRatio(int index, int* a, int* b) const;
    int putRoi(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    int getRoi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;

    // Exposure
    int putAutoExposure(int enable);
    int getAutoExposure(int* enable) const;
    int putAutoTarget(uint16_t target);
    int getAutoTarget(uint16_t* target) const;
    int putExposure(uint32_t microseconds);
    int getExposure(uint32_t* microseconds) const;
    int exposureRange(uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue) const;
    int putGain(uint16_t percent);
    int getGain(uint16_t* percent) const;
    int gainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* defaultValue) const;

    // Colour and image
    int whiteBalanceOnce(SdkTempTintCallback callback, void* context);
    int blackBalanceOnce(SdkBlackBalanceCallback callback, void* context);
    int putTempTint(int temperature, int tint);
    int getTempTint(int* temperature, int* tint) const;
    int putBlackBalance(const uint16_t* rgb);
    int getBlackBalance(uint16_t* rgb) const;
    enum class Adjust {
        Hue,
        Saturation,
        Brightness,
        Contrast,
        Gamma,
        Chrome,
        VFlip,
        HFlip,
        Frequency,
        BinSkip
    };
    int putAdjust(Adjust which, int value);
    int getAdjust(Adjust which, int* value) const;
    int putSpeed(uint16_t level);
    int getSpeed(uint16_t* level) const;
    int fanMaxSpeed() const;
    int maxBitDepth() const;
    int pixelFormatSupport(signed char index, int* format) const;
    enum class Rect { WhiteBalance, BlackBalance, AutoExposure };
    int putRect(Rect which, const int* ltrb);
    int getRect(Rect which, int* ltrb) const;
    int putTargetTemperature(uint16_t tenths);
    int getTemperature(int16_t* tenths);
    int putLevels(const uint16_t* low, const uint16_t* high);
    int getLevels(uint16_t* low, uint16_t* high) const;
    int autoLevels();
    int setHistogram(SdkHistogramCallback callback, void* context);
    int putOption(uint32_t option, int value);
    int getOption(uint32_t option, int* value);
    int trigger(uint16_t count);
    int ioControl(uint32_t line, uint32_t code, int value, int* result);
    int correctionOnce(uint32_t option); // flat field (27) or fixed pattern (103)
    int frameRate(uint32_t* frames, uint32_t* milliseconds, uint32_t* total) const;
    // Test hook: frames and milliseconds frameRate reports; negative frames: its own.
    int reportFrameRate(int frames, int milliseconds);
    int focusMotor(int* values7) const;

    // Test hooks
    int step(int frames);
    int raise(uint32_t event);
    int externalPulse(int pulses);
    int ioValue(uint32_t line, uint32_t code, int* value) const;
    int fieldOfView(double* left, double* top, double* pixel) const;

private:
    struct Frame {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        int64_t stride = 0;
        uint32_t sequence = 0;
        bool fresh = false; // not pulled yet
    };
    struct Correction { // flat field or fixed pattern
        bool enabled = false, captured = false;
        int prepared = 10;
        int step = 0, total = 0; // capturing while total > 0
    };
    struct StepRequest {
        int frames;
        bool done = false;
        int result = 0;
    };
    struct Setup;
    struct Stats;
    struct Outcome;
    using Clock = std::chrono::steady_clock;

    // Settings the frames follow; guarded by m_mutex.
    int frameWidth() const;
    int frameHeight() const;
    int bitDepth() const;
    double frameSeconds() const;
    double readoutSeconds() const;
    void coolTo(double now);
    Setup setupLocked(bool still, int stillIndex) const;
    Correction& correction(uint32_t option);

    // The worker
    void run(uint64_t generation);
    bool aliveLocked(uint64_t generation) const;
    bool frameAllowedLocked(bool consume);
    void produceFrame(std::unique_lock<std::mutex>& lock, uint64_t generation, Frame& back,
                      standin::SceneCache& scene);
    void produceStill(std::unique_lock<std::mutex>& lock, uint64_t generation);
    void render(const Setup& setup, Frame& frame, Stats* stats, standin::SceneCache* scene);
    // The image controls and the frame number, last of all.
    static void finishPicture(uint8_t* pixels, int64_t stride, const standin::FrameRequest& q,
                              const standin::ImageControls& controls, bool stamp, uint32_t sequence);
    Outcome absorbLocked(const Setup& setup, const Stats& stats);
    void deliver(std::unique_lock<std::mutex>& lock, uint64_t generation, const Outcome& outcome);
    bool callOut(std::unique_lock<std::mutex>& lock, uint64_t generation, uint32_t event);
    void serveStep(std::unique_lock<std::mutex>& lock, uint64_t generation, StepRequest& request, Frame& back,
                   standin::SceneCache& scene);
    void finishRequestsLocked(int result);
    void endWorker(std::unique_lock<std::mutex>& lock);
    bool adjustExposureLocked(double luma);
    void addPulsesLocked(int pulses);
    bool nextDueLocked(Clock::time_point& due) const;

    std::shared_ptr<Device> m_device;
    const ModelProfile& m_profile;
    const int m_serial;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the worker waits here
    std::condition_variable m_done; // callers of step and raise wait here
    bool m_gone = false;

    // Streaming
    bool m_streaming = false;
    uint64_t m_generation = 0;
    std::thread m_worker;
    std::thread::id m_workerId;
    SdkPullCallback m_callback = nullptr;
    void* m_context = nullptr;
    std::deque<std::shared_ptr<StepRequest>> m_requests;
    std::deque<uint32_t> m_raised; // events to call out (test hook, disconnection)
    uint64_t m_raisedQueued = 0, m_raisedDone = 0;

    // Settings
    uint32_t m_resolution = 0;
    bool m_roi = false;
    uint32_t m_roiX = 0, m_roiY = 0, m_roiW = 0, m_roiH = 0;
    bool m_autoExposure = false;
    uint16_t m_autoTarget = 120;
    uint32_t m_exposure;
    uint16_t m_gain;
    int m_temperature = 6503, m_tint = 1000;
    uint16_t m_blackBalance[3] = {0, 0, 0};
    std::map<Adjust, int> m_adjust;
    uint16_t m_speed;
    int m_rects[3][4];
    uint16_t m_levelLow[4] = {0, 0, 0, 0}, m_levelHigh[4] = {255, 255, 255, 255};
    std::map<uint32_t, int> m_options;
    std::map<std::pair<uint32_t, uint32_t>, int> m_io;
    Correction m_flatField, m_fixedPattern;
    int16_t m_coolerTarget = 0;
    double m_sensorTemp = 250, m_tempTime = 0; // tenths of a degree, simulated seconds

    // Trigger
    uint32_t m_triggerPending = 0;
    bool m_triggerContinuous = false;
    int m_triggersAccepted = 0;
    uint32_t m_pulseFrames = 0;
    int m_triggerCounter = 0;
    Clock::time_point m_triggerReady, m_nextPulse;

    // Balances and histogram
    SdkTempTintCallback m_awbCallback = nullptr;
    void* m_awbContext = nullptr;
    bool m_awbPending = false;
    SdkBlackBalanceCallback m_abbCallback = nullptr;
    void* m_abbContext = nullptr;
    bool m_abbPending = false;
    SdkHistogramCallback m_histCallback = nullptr;
    void* m_histContext = nullptr;
    Clock::time_point m_histLast;
    bool m_inHistogram = false;                              // the worker is inside the histogram callback
    std::array<std::array<float, 256>, 4> m_lastHistogram{}; // grey, blue, green, red
    bool m_haveHistogram = false;

    // Frames
    mutable std::mutex m_frameMutex; // guards m_front, m_still and m_stillQueried
    Frame m_front, m_still;
    struct {
        int width = 0, height = 0;
    } m_stillQueried; // the still size the last size query gave
    int m_stillPending = -1;
    uint32_t m_sequence = 0;
    uint32_t m_totalFrames = 0;
    Clock::time_point m_lastFrame, m_windowStart;
    uint32_t m_windowFrames = 0;
    uint32_t m_rateFrames = 0, m_rateMs = 0;
    bool m_rateValid = false;
    int m_reportedFrames = -1, m_reportedMs = 0;
};

} // namespace raverad
