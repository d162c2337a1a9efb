// The streaming side of a simulated camera. A worker thread per started stream makes
// frames on time (exposure, read-out speed, triggers) or, in stepped mode, on request;
// each frame is rendered with no lock held, measured (automatic exposure, one-push
// balances, histogram), published for the pull entries, and announced through the
// callbacks, which are called with no lock held and only while the stream's generation
// is current, so stop and close end them.
#include "simcamera.h"

#include "hashmix.h"
#include "imagecontrols.h"
#include "sensorkernel.h"
#include "simimage.h"
#include "simulator.h"
#include "specimen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace raverad {

namespace {

// Drives one stream from start to end. run does one piece of work per turn and holds m_mutex
// except while it draws, calls back or waits. A frame passes through setupLocked, which copies the
// settings, render, a swap into m_front, absorbLocked, which updates the settings from the
// measurements, and deliver. Since the lock is dropped on the way, aliveLocked is asked again
// afterwards. Methods ending in Locked expect m_mutex to be held; m_frameMutex guards the finished
// pictures and is taken after m_mutex.
constexpr auto kHistogramInterval = std::chrono::milliseconds(100);

// White-balance gains (red, green, blue) for a colour temperature and tint: 6503 and 1000
// leave the channels alone.
void whiteGains(int temperature, int tint, double gains[3])
{
    // Red and blue move in opposite directions and the tint scales green alone: 13006 and 1000
    // give 2, 1 and 0.5. The temperature must not be zero, because blue divides by it.
    const double t = temperature / 6503.0, n = tint / 1000.0;
    gains[0] = t;
    gains[1] = n;
    gains[2] = 1 / t;
}

// Threads that draw a frame over a kept scene: a few of the cores, and only the calling
// thread for small frames, where helpers cost more than they save.
int sceneBands(const standin::FrameRequest& q)
{
    // The limit is 1048576 pixels: 1280 x 1024 is above it, 640 x 480 below.
    if (int64_t(q.width) * q.height < int64_t(1) << 20)
        return 1;
    // hardware_concurrency may return 0 when the number is unknown. Eight cores give 4 bands, two
    // give 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp(cores / 2, 1u, 4u));
}

} // namespace

// All that render needs, copied while m_mutex is held, so drawing can go on while another thread
// changes settings. Whatever render is to depend on has to be added here.
struct SimCamera::Setup {
    standin::FrameRequest request;
    standin::ImageControls controls;
    bool still = false, stamp = false;
    uint32_t sequence = 0;
    int rects[3][4];
    bool hflip = false, vflip = false;
    double offset[3] = {0, 0, 0}; // added to red, green, blue besides the light
    double wb[3] = {1, 1, 1};     // white-balance gains, red, green, blue
    int depth = 8;
    bool measureExposure = false, measureWhite = false, measureBlack = false;
};

// Results of measuring one frame. A mean is filled only when its measure flag in Setup was set,
// and absorbLocked reads it under that same flag.
struct SimCamera::Stats {
    standin::ChannelMeans exposure, white, black;
    Histogram histogram{};
};

// The calls one frame leads to, in order. Callback pointers and values for the balances are copied
// under the lock, so deliver can use them after releasing it; awb and abb are set whenever their
// notice is in the list.
struct SimCamera::Outcome {
    struct Notice {
        enum Kind { Event, TempTint, Black, Histogram } kind;
        uint32_t event = 0;
    };
    std::vector<Notice> notices;
    int temperature = 0, tint = 0;
    SdkTempTintCallback awb = nullptr;
    void* awbContext = nullptr;
    uint16_t black[3] = {0, 0, 0};
    SdkBlackBalanceCallback abb = nullptr;
    void* abbContext = nullptr;
    std::shared_ptr<raverad::Histogram> histogram;
};

// ---- Timing ------------------------------------------------------------------------

double SimCamera::readoutSeconds() const
{
    // On the 30 frames per second colour model, a frame height of 972 out of 1944 rows takes half
    // of 1/30 s, or 1/60 s, at top speed.
    const SdkResolution full = m_profile.resolutions.front();
    const double rows = double(frameHeight()) / double(full.height); // binned or cut rows read faster
    double t = rows / m_profile.fullFrameRate;
    t *= double(m_profile.maxSpeed + 1) / double(m_speed + 1);
    const bool depthChoice = m_profile.bitDepthOption || !m_profile.pixelFormats.empty();
    if (depthChoice && bitDepth() > 8) // more bits a pixel, fewer pixels a second
        t *= 1.5;
    // Half the bandwidth doubles the time.
    if (m_profile.hasOption(OptBandwidth))
        t *= 100.0 / std::max(1, m_options.at(OptBandwidth));
    // The floor keeps the result above zero, since getOption divides by it.
    return std::max(t, 1e-4);
}

double SimCamera::frameSeconds() const
{
    // Exposure and read-out overlap, so the longer one sets the period, and the frame-rate option
    // can only lengthen it. An exposure of 20 ms, a read-out of 33 ms and an option value of 100,
    // ten frames a second, give 100 ms.
    double t = std::max(m_exposure * 1e-6, readoutSeconds());
    if (m_profile.hasOption(OptFrameRate) && m_options.at(OptFrameRate) > 0)
        t = std::max(t, 10.0 / m_options.at(OptFrameRate));
    return t;
}

// Returns false when the camera is in a trigger mode and no frame is owed; due is then left unset
// and must not be read.
bool SimCamera::nextDueLocked(Clock::time_point& due) const
{
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds()));
    if (m_options.at(OptTriggerMode) == 0) {
        due = m_lastFrame + period;
        return true;
    }
    if (!m_triggerContinuous && m_triggerPending == 0 && m_pulseFrames == 0)
        return false;
    // A triggered frame waits for its exposure and also for the period after the frame before it,
    // so a burst cannot outrun the sensor.
    due = std::max(m_triggerReady, m_lastFrame + period);
    return true;
}

bool SimCamera::frameAllowedLocked(bool consume)
{
    if (m_options.at(OptTriggerMode) == 0 || m_triggerContinuous)
        return true;
    // Counted software triggers are used up before pulse frames. Free-running and continuous modes
    // have no counter and returned above.
    uint32_t* count = m_triggerPending > 0 ? &m_triggerPending : m_pulseFrames > 0 ? &m_pulseFrames : nullptr;
    if (!count)
        return false;
    if (consume)
        --*count;
    return true;
}

void SimCamera::addPulsesLocked(int pulses)
{
    auto it = m_io.find({0, 18});
    const int burst = it == m_io.end() ? 1 : std::clamp(it->second, 1, 65535);
    m_pulseFrames = uint32_t(std::min<int64_t>(int64_t(m_pulseFrames) + int64_t(burst) * pulses, 1 << 30));
    m_triggerReady = Clock::now() + std::chrono::microseconds(m_exposure);
    m_wake.notify_all();
}

// ---- Starting and ending ---------------------------------------------------------------

int SimCamera::startPull(SdkPullCallback callback, void* context)
{
    if (!callback)
        return SDK_E_POINTER;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_streaming)
        return SDK_E_UNEXPECTED;
    endWorker(lock); // a worker that ended on its own (disconnection) or from its callback
    m_streaming = true;
    // The number identifies this run. A worker that still holds an older one sees aliveLocked fail
    // and ends, even though m_streaming is true again.
    const uint64_t generation = ++m_generation;
    m_callback = callback;
    m_context = context;
    const auto now = Clock::now();
    // Set one period back, so that the first free-running frame is due at once.
    m_lastFrame =
        now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds()));
    m_windowStart = now;
    m_windowFrames = 0;
    m_totalFrames = 0;
    m_rateValid = false;
    m_nextPulse = now + std::chrono::milliseconds(m_device->config.pulseMs);
    // The thread holds a shared pointer, so the camera object cannot be destroyed while its worker
    // runs.
    auto self = shared_from_this();
    m_worker = std::thread([self, generation] { self->run(generation); });
    m_workerId = m_worker.get_id();
    return SDK_S_OK;
}

int SimCamera::stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The stream is already over, but a worker that ended by itself may still need joining.
    if (!m_streaming) {
        endWorker(lock);
        return SDK_S_OK;
    }
    // Clearing the flag and raising the generation make the worker's next aliveLocked check fail.
    // What is owed is dropped, and the waiting callers are released before endWorker waits for the
    // thread.
    m_streaming = false;
    ++m_generation;
    m_triggerPending = 0;
    m_triggerContinuous = false;
    m_pulseFrames = 0;
    m_stillPending = -1;
    finishRequestsLocked(SDK_E_UNEXPECTED);
    m_wake.notify_all();
    m_done.notify_all();
    endWorker(lock);
    return SDK_S_OK;
}

void SimCamera::endWorker(std::unique_lock<std::mutex>& lock)
{
    if (!m_worker.joinable())
        return;
    // Moving the thread out first leaves m_worker empty, so a second caller finds nothing to join.
    // The lock is released because the worker needs m_mutex to finish, and joining while holding
    // it would deadlock. Callers get the lock back, but the state may have changed in between.
    std::thread worker = std::move(m_worker);
    lock.unlock();
    if (worker.get_id() == std::this_thread::get_id() || Simulator::onLibraryThread())
        Simulator::instance().retire(std::move(worker)); // threads of the library never wait on each other
    else
        worker.join();
    lock.lock();
}

void SimCamera::shutdown()
{
    // stop takes m_mutex itself, so it must run before the lock below. Once it has ended the
    // stream, the remaining callbacks are cleared.
    stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_histCallback = nullptr;
    m_histContext = nullptr;
    m_awbPending = m_abbPending = false;
    m_awbCallback = nullptr;
    m_abbCallback = nullptr;
}

void SimCamera::disconnect()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_gone)
        return;
    m_gone = true;
    if (!m_streaming)
        return;
    // The worker announces this like any raised event, and run looks at m_gone only after the
    // queue is empty, so the event still gets out.
    m_raised.push_back(SDK_EVENT_DISCONNECTED);
    // The ticket is the number of events queued so far. Once m_raisedDone reaches it, this event
    // and those before it are dealt with. A library thread does not wait, as it may be the one
    // that has to deliver.
    const uint64_t ticket = ++m_raisedQueued;
    m_wake.notify_all();
    if (!Simulator::onLibraryThread())
        m_done.wait(lock, [&] { return m_raisedDone >= ticket || !m_streaming; });
}

// Both conditions are needed: the flag alone would be true again for an old worker after a
// restart. The answer holds only until the lock is next released.
bool SimCamera::aliveLocked(uint64_t generation) const
{
    return m_streaming && m_generation == generation;
}

void SimCamera::finishRequestsLocked(int result)
{
    // This ends requests still in the queue. One that is being served has left the queue and gets
    // its result from serveStep.
    for (auto& request : m_requests) {
        request->done = true;
        request->result = result;
    }
    m_requests.clear();
    m_done.notify_all();
}

// ---- The worker --------------------------------------------------------------------------

void SimCamera::run(uint64_t generation)
{
    // The mark tells stop, step, raise and disconnect, when called from a callback on this thread,
    // not to wait for it.
    Simulator::markLibraryThread();
    // This worker's own frame to draw into: a worker of an ended stream may still be drawing
    // when the next stream's starts. Its scene lets a still field skip the specimen.
    Frame back;
    standin::SceneCache scene;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A branch that did some work starts the loop over, which fixes the priority: raised events,
    // disconnection, step requests, stills, timed pulses, then frames. It also means that the
    // stream is checked again after each release of the lock.
    while (aliveLocked(generation)) {
        if (!m_raised.empty()) {
            const uint32_t event = m_raised.front();
            m_raised.pop_front();
            callOut(lock, generation, event);
            // Counted even when the stream ended meanwhile, so that the caller waiting for this
            // ticket is freed.
            ++m_raisedDone;
            m_done.notify_all();
            continue;
        }
        if (m_gone)
            break; // after announcing the disconnection: no more frames
        if (!m_requests.empty()) {
            const std::shared_ptr<StepRequest> request = m_requests.front();
            m_requests.pop_front();
            serveStep(lock, generation, *request, back, scene);
            request->done = true;
            m_done.notify_all();
            continue;
        }
        // This stands before the branches for stills and timing, so in stepped mode a snapped
        // still waits for the next step request.
        if (Simulator::instance().stepped()) {
            m_wake.wait(lock);
            continue;
        }
        if (m_stillPending >= 0) {
            produceStill(lock, generation);
            continue;
        }
        const auto now = Clock::now();
        const int pulseMs = m_device->config.pulseMs;
        if (pulseMs > 0 && m_options.at(OptTriggerMode) == 2 && now >= m_nextPulse) {
            // Counting on from the planned time keeps the pulses evenly spaced. After a stall the
            // backlog is cut: planned at 0 ms with a 100 ms interval and reached at 450 ms, the
            // next pulse is due at 450 and the four missed ones shrink to one.
            m_nextPulse = std::max(m_nextPulse + std::chrono::milliseconds(pulseMs), now);
            addPulsesLocked(1);
            continue;
        }
        Clock::time_point due;
        const bool scheduled = nextDueLocked(due);
        if (scheduled && due <= now) {
            // The trigger is taken before drawing, so one that arrives during the drawing is added
            // to what is left and is not lost.
            if (frameAllowedLocked(true))
                produceFrame(lock, generation, back, scene);
            continue;
        }
        Clock::time_point wake = scheduled ? due : Clock::time_point::max();
        if (pulseMs > 0 && m_options.at(OptTriggerMode) == 2)
            wake = std::min(wake, m_nextPulse);
        // An open-ended wait uses the plain form, because time_point::max can overflow when a
        // library converts it to another clock.
        if (wake == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, wake);
    }
    // No more events will be called out by this worker, so raise and disconnect must stop waiting.
    // The notification they need comes from finishRequestsLocked.
    m_raisedDone = m_raisedQueued;
    finishRequestsLocked(SDK_E_UNEXPECTED);
}

// Makes the frames back to back, without regard to their due times. It ends early when the stream
// ends or, in a trigger mode, when no trigger is left; five frames asked with two triggers pending
// give a result of 2.
void SimCamera::serveStep(std::unique_lock<std::mutex>& lock, uint64_t generation, StepRequest& request,
                          Frame& back, standin::SceneCache& scene)
{
    int made = 0;
    for (int i = 0; i < request.frames; ++i) {
        if (!aliveLocked(generation) || m_gone)
            break;
        // A pending still goes before the frame and is not counted in made. Its callback may stop
        // the stream, hence the second check below.
        if (m_stillPending >= 0)
            produceStill(lock, generation);
        if (!aliveLocked(generation) || m_gone || !frameAllowedLocked(true))
            break;
        produceFrame(lock, generation, back, scene);
        ++made;
    }
    request.result = made;
}

int SimCamera::step(int frames)
{
    if (frames < 0)
        return SDK_E_INVALIDARG;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (std::this_thread::get_id() == m_workerId || Simulator::onLibraryThread())
        return SDK_E_WRONG_THREAD; // it would wait for itself
    if (!m_streaming || !Simulator::instance().stepped())
        return SDK_E_UNEXPECTED;
    // The caller and the queue share the request, so it stays valid whichever side lets go of it
    // first.
    auto request = std::make_shared<StepRequest>();
    request->frames = frames;
    m_requests.push_back(request);
    m_wake.notify_all();
    // The result is the number of frames made, which may be less than asked, or an error if the
    // stream stopped before the worker took the request.
    m_done.wait(lock, [&] { return request->done; });
    return request->result;
}

// Returns after the callback has run, so a test can check its effects straight away. On a library
// thread it returns at once, with the event still queued.
int SimCamera::raise(uint32_t event)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_streaming)
        return SDK_E_UNEXPECTED;
    m_raised.push_back(event);
    const uint64_t ticket = ++m_raisedQueued;
    m_wake.notify_all();
    if (!Simulator::onLibraryThread())
        m_done.wait(lock, [&] { return m_raisedDone >= ticket || !m_streaming; });
    return SDK_S_OK;
}

int SimCamera::externalPulse(int pulses)
{
    if (pulses <= 0)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_streaming || m_options.at(OptTriggerMode) != 2)
        return SDK_E_UNEXPECTED;
    // Uses the same counter as the timed pulses in run, so both kinds add up.
    addPulsesLocked(pulses);
    return SDK_S_OK;
}

// ---- Frames ------------------------------------------------------------------------------

SimCamera::Setup SimCamera::setupLocked(bool still, int stillIndex) const
{
    Setup s;
    // Stills index the same resolution list as the preview, and they ignore the region of
    // interest.
    const uint32_t res = still ? uint32_t(stillIndex) : m_resolution;
    const SdkResolution full = m_profile.resolutions.front(), r = m_profile.resolutions[res];
    const bool roi = !still && m_roi;
    standin::FrameRequest& q = s.request;
    q.width = roi ? int(m_roiW) : int(r.width);
    q.height = roi ? int(m_roiH) : int(r.height);
    q.sensorX = roi ? int(m_roiX) : 0;
    q.sensorY = roi ? int(m_roiY) : 0;
    q.sensorWidth = int(r.width);
    q.sensorHeight = int(r.height);
    // 2592 / 1296 gives 2 on the colour model's second resolution.
    const double binning = double(full.width) / double(r.width);
    q.scale = m_profile.pixelScale * binning;
    const StagePosition stage = Simulator::instance().stage().position();
    // The distance from the sensor's centre to the region's centre, in specimen pixels. A region
    // 400 wide at x = 100 on a 1296-wide picture with scale 2 lies (100 + 200 - 648) * 2 = -696
    // from the stage position.
    q.centreX = stage.x + (q.sensorX + q.width / 2.0 - r.width / 2.0) * q.scale;
    q.centreY = stage.y + (q.sensorY + q.height / 2.0 - r.height / 2.0) * q.scale;
    q.focus = stage.focus;
    if (m_profile.focusMax > 0) // the motor moves 0.01 micrometres a step about its middle
        q.focus += (m_options.at(OptFocus) - m_profile.focusMax / 2) * 0.01;

    const bool highGain = m_profile.hasOption(OptConversionGain) && m_options.at(OptConversionGain) == 1;
    const double light = m_profile.lightMax > 0 ? m_options.at(OptLight) / (m_profile.lightMax / 2.0) : 1.0;
    const double gain = m_gain / 100.0 * (highGain ? 2 : 1);
    // 20 ms on a model with a nominal 20 ms, at 200 % gain and neutral light, gives 2.
    q.brightness = m_exposure / m_profile.nominalExposure * gain * light;
    q.mono = m_profile.mono() || m_adjust.at(Adjust::Chrome) != 0;
    whiteGains(m_temperature, m_tint, s.wb);
    // A colour model switched to grey still gets its lamp and balance factors; only a monochrome
    // sensor leaves them at their defaults.
    if (!m_profile.mono()) {
        q.red = m_profile.light[0] * s.wb[0];
        q.green = m_profile.light[1] * s.wb[1];
        q.blue = m_profile.light[2] * s.wb[2];
    }
    s.depth = bitDepth();
    const int shift = s.depth - 8;
    // The picture is drawn in 8 bits while the option is in the current depth, so it is shifted
    // down: 496 at 12 bits becomes 31, plus the base of 2.
    q.blackLevel = 2 + (m_profile.hasOption(OptBlackLevel) ? (m_options.at(OptBlackLevel) >> shift) : 0);
    static constexpr int dark[3] = {2, 1, 3}; // red, green, blue
    // The channels start from different dark values, and the black balance found by absorbLocked
    // is subtracted from them.
    q.offsetRed = dark[0] - (m_blackBalance[0] >> shift);
    q.offsetGreen = dark[1] - (m_blackBalance[1] >> shift);
    q.offsetBlue = dark[2] - (m_blackBalance[2] >> shift);
    // Kept apart so that absorbLocked can take the offset out of the measured means before it
    // computes the white balance.
    for (int c = 0; c < 3; ++c)
        s.offset[c] = q.blackLevel + (c == 0 ? q.offsetRed : c == 1 ? q.offsetGreen : q.offsetBlue);

    // Sensor noise: photon noise grows with the gain, binning averages some of it away.
    const bool lowNoise = m_profile.hasOption(OptLowNoise) && m_options.at(OptLowNoise) == 1;
    // Skipping leaves pixels out instead of averaging them, so it brings no gain in noise.
    const bool skipping = m_adjust.at(Adjust::BinSkip) == 1 && binning > 1;
    const double averaged = skipping ? 1 : binning;
    // At binning 2 the photon term falls to a quarter and the read term below to a half.
    q.photonNoise = 0.03 * gain / (averaged * averaged);
    q.readNoise = std::max(0.25, 0.08 * gain) * (lowNoise ? 0.5 : 1) * (highGain ? 0.6 : 1) / averaged;
    q.skipping = skipping;
    // The serial number and the frame number vary the noise between cameras and between frames;
    // the last bit keeps the seed from being zero.
    q.noiseSeed = standin::hashMix(uint64_t(m_serial) << 32 ^ m_sequence) | 1;
    q.covered = m_device->covered;
    q.sensorSeed = m_device->sensorSeed;
    // A correction has to be both switched on and captured to take effect, and even then a small
    // rest of the error remains.
    q.vignetting = m_flatField.enabled && m_flatField.captured ? 0.01 : 0.12;
    q.fixedPattern = m_fixedPattern.enabled && m_fixedPattern.captured ? 0.1 : 0.7;
    q.hotPixels = int(std::clamp<int64_t>(int64_t(r.width) * r.height / 25000, 4, 400)); // 200 on 5 Mpixel
    // Hot pixels collect dark current, doubling every 6 degrees (uncooled sensors run warm).
    const double celsius = (m_profile.flags & FlagCooler) ? m_sensorTemp / 10 : 35;
    // One second at 25 degrees and 100 % gain gives 600; at 31 degrees it gives 1200.
    q.hotLevel = 600 * std::pow(2.0, (celsius - 25) / 6) * m_exposure * 1e-6 * gain;
    q.hflip = s.hflip = m_adjust.at(Adjust::HFlip) != 0;
    q.vflip = s.vflip = m_adjust.at(Adjust::VFlip) != 0;

    standin::ImageControls& c = s.controls;
    c.hue = m_adjust.at(Adjust::Hue);
    c.saturation = m_adjust.at(Adjust::Saturation);
    c.brightness = m_adjust.at(Adjust::Brightness) / 2.0; // -255..255
    c.contrast = 1 + m_adjust.at(Adjust::Contrast) / 255.0;
    c.gamma = m_adjust.at(Adjust::Gamma);
    std::copy(m_levelLow, m_levelLow + 4, c.low);
    std::copy(m_levelHigh, m_levelHigh + 4, c.high);
    c.mono = q.mono;

    s.still = still;
    s.stamp = Simulator::instance().stamping();
    std::memcpy(s.rects, m_rects, sizeof s.rects);
    // Exposure is adjusted only while the camera runs freely, and stills feed none of the
    // measurements.
    s.measureExposure = !still && m_autoExposure && m_options.at(OptTriggerMode) == 0;
    s.measureWhite = !still && m_awbPending;
    s.measureBlack = !still && m_abbPending;
    return s;
}

// Runs without m_mutex and therefore works from its arguments alone. Stills pass null for stats
// and scene, which skips the measuring and keeps no scene for later frames.
void SimCamera::render(const Setup& setup, Frame& frame, Stats* stats, standin::SceneCache* scene)
{
    const standin::FrameRequest& q = setup.request;
    frame.width = q.width;
    frame.height = q.height;
    frame.stride = sdkFrameStride(q.width);
    // The buffer is reused, so frames of an unchanged size need no new allocation.
    frame.pixels.resize(size_t(frame.stride) * size_t(q.height));
    frame.sequence = setup.sequence;
    uint8_t* pixels = frame.pixels.data();
    // The whole frame is drawn here, on the library's threads, into the worker's own buffer;
    // the pull then only copies the latest finished frame, as a real camera's does.
    if (scene && scene->holds(q))
        standin::renderHeldScene(q, pixels, frame.stride, *scene, sceneBands(q));
    else
        standin::renderFrame(q, pixels, frame.stride, scene);
    const int64_t used = 3 * int64_t(q.width);
    if (frame.stride > used) // the row padding is zero, whatever this buffer held before
        for (int y = 0; y < q.height; ++y)
            std::memset(pixels + y * frame.stride + used, 0, size_t(frame.stride - used));
    if (stats) { // as the sensor saw it, before the image controls
        // Measuring ahead of finishPicture keeps brightness, gamma and the stamped bytes out of
        // the means. Otherwise automatic exposure would work against the user's own picture
        // settings.
        histogram(pixels, q.width, q.height, frame.stride, stats->histogram);
        const int* ae = setup.rects[int(Rect::AutoExposure)];
        if (setup.measureExposure)
            stats->exposure =
                standin::channelMeans(pixels, q.width, q.height, frame.stride, ae, setup.hflip, setup.vflip);
        if (setup.measureWhite)
            stats->white =
                standin::channelMeans(pixels, q.width, q.height, frame.stride,
                                      setup.rects[int(Rect::WhiteBalance)], setup.hflip, setup.vflip);
        if (setup.measureBlack)
            stats->black =
                standin::channelMeans(pixels, q.width, q.height, frame.stride,
                                      setup.rects[int(Rect::BlackBalance)], setup.hflip, setup.vflip);
    }
    finishPicture(pixels, frame.stride, setup.request, setup.controls, setup.stamp, setup.sequence);
}

void SimCamera::finishPicture(uint8_t* pixels, int64_t stride, const standin::FrameRequest& q,
                              const standin::ImageControls& controls, bool stamp, uint32_t sequence)
{
    standin::applyControls(pixels, q.width, q.height, stride, controls);
    // The stamp goes on last, because the controls would change the bytes that carry the number.
    if (stamp)
        stampSequence(pixels, q.width, q.height, stride, sequence);
}

void SimCamera::produceFrame(std::unique_lock<std::mutex>& lock, uint64_t generation, Frame& back,
                             standin::SceneCache& scene)
{
    // The temperature has to be current before setupLocked, which derives the hot pixels' level
    // from it.
    coolTo(simSeconds());
    const auto started = Clock::now(); // the period runs from the start of the exposure
    Setup setup = setupLocked(false, -1);
    // The number is taken before drawing, so a frame that is dropped leaves a gap in the sequence.
    setup.sequence = ++m_sequence;
    lock.unlock();
    Stats stats;
    render(setup, back, &stats, &scene);
    lock.lock();
    if (!aliveLocked(generation) || m_gone)
        return; // stopped meanwhile: the frame is dropped
    {
        std::lock_guard<std::mutex> frames(m_frameMutex);
        // The swap hands over the pixels without copying and gives the worker the previous front
        // buffer to draw into. m_frameMutex is held just for this, so a pull does not wait for the
        // drawing.
        std::swap(m_front, back);
        m_front.fresh = true;
    }
    const auto now = Clock::now();
    m_lastFrame = started;
    ++m_totalFrames;
    ++m_windowFrames;
    // The window is closed by the first frame after a full second, and its true length is kept
    // with the count, for example 31 frames in 1033 ms.
    if (now - m_windowStart >= std::chrono::seconds(1)) {
        m_rateFrames = m_windowFrames;
        m_rateMs =
            uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - m_windowStart).count());
        m_rateValid = true;
        m_windowStart = now;
        m_windowFrames = 0;
    }
    // This is the counter that ioControl reads with code 23.
    if (m_options.at(OptTriggerMode) != 0)
        ++m_triggerCounter;
    // Settings are updated before any callback runs, so a callback that reads the exposure or
    // balance gets the new values.
    const Outcome outcome = absorbLocked(setup, stats);
    deliver(lock, generation, outcome);
}

void SimCamera::produceStill(std::unique_lock<std::mutex>& lock, uint64_t generation)
{
    const int index = m_stillPending;
    // Cleared before the lock is released, so a snap made during the drawing asks for another
    // still.
    m_stillPending = -1;
    Setup setup = setupLocked(true, index);
    // A still carries the number of the latest preview frame and does not advance the sequence.
    setup.sequence = m_sequence;
    lock.unlock();
    Frame still;
    render(setup, still, nullptr, nullptr);
    lock.lock();
    if (!aliveLocked(generation) || m_gone)
        return;
    {
        std::lock_guard<std::mutex> frames(m_frameMutex);
        m_still = std::move(still);
        m_still.fresh = true;
    }
    Outcome outcome;
    outcome.notices.push_back({Outcome::Notice::Event, SDK_EVENT_STILLIMAGE});
    deliver(lock, generation, outcome);
}

bool SimCamera::adjustExposureLocked(double luma)
{
    const double target = m_autoTarget;
    // Inside this band nothing changes; for a target of 120 it is 3.6 levels. Without it noise
    // would keep the exposure moving.
    if (std::abs(luma - target) <= std::max(2.0, 0.03 * target))
        return false;
    // The exponent takes only part of the correction, which avoids overshooting: luma 60 for a
    // target of 120 gives 2^0.7, about 1.62. The floor of 0.5 avoids dividing by zero on a black
    // frame.
    const double ratio = std::pow(std::clamp(target / std::max(luma, 0.5), 0.25, 4.0), 0.7);
    const double product = double(m_exposure) * m_gain * ratio;
    // Automatic exposure stops at 350 ms even when the model allows more, so the picture stays
    // live.
    const double longest =
        std::min<double>(m_profile.exposureMax, std::max<double>(m_profile.exposureMin, 350000));
    // The exposure takes up the whole product first, at the lowest gain, and the gain rises once
    // the exposure is at its limit. A product of 70000000 with gainMin 100 would need 700 ms; it
    // becomes 350 ms at gain 200.
    const double exposure = std::clamp(product / m_profile.gainMin, double(m_profile.exposureMin), longest);
    const double gain = std::clamp(product / exposure, double(m_profile.gainMin), double(m_profile.gainMax));
    const auto newExposure = uint32_t(std::lround(exposure));
    const auto newGain = uint16_t(std::lround(gain));
    // An exposure change of 1 % or less is stored but not announced, unless the gain changed too.
    const bool changed = std::abs(double(newExposure) - m_exposure) > 0.01 * m_exposure || newGain != m_gain;
    m_exposure = newExposure;
    m_gain = newGain;
    return changed;
}

// Feeds the measurements back into the settings and lists the resulting notices, with the image
// first. It calls nobody itself, because the lock is held throughout.
SimCamera::Outcome SimCamera::absorbLocked(const Setup& setup, const Stats& stats)
{
    using Notice = Outcome::Notice;
    Outcome out;
    out.notices.push_back({Notice::Event, SDK_EVENT_IMAGE});
    m_lastHistogram = stats.histogram;
    m_haveHistogram = true;

    // The flag dates from before the drawing, so the present settings are checked as well:
    // automatic exposure may have been switched off meanwhile.
    if (setup.measureExposure && m_autoExposure && m_options.at(OptTriggerMode) == 0 &&
        adjustExposureLocked(stats.exposure.luma()))
        out.notices.push_back({Notice::Event, SDK_EVENT_EXPOSURE});

    if (setup.measureWhite && m_awbPending) {
        // What the light alone gave each channel, before the current balance.
        double raw[3]; // red, green, blue
        // Takes out the offset and the gain in use: a mean of 102 with offset 2 and gain 2 gives
        // 50. The means are in blue, green, red order, hence 2 - c, and the floor keeps the
        // divisions and the root below valid.
        for (int c = 0; c < 3; ++c)
            raw[c] = std::max(0.5, stats.white.bgr[2 - c] - setup.offset[c]) / setup.wb[c];
        // Solves whiteGains for equal channels. Raw values of 100, 100 and 64 give 6503 * 0.8 =
        // 5202 and a tint of 800; the gains 0.8, 0.8 and 1.25 then bring each channel to about 80.
        m_temperature = int(std::clamp(std::lround(6503 * std::sqrt(raw[2] / raw[0])), 2000L, 15000L));
        m_tint = int(std::clamp(std::lround(1000 * std::sqrt(raw[2] * raw[0]) / raw[1]), 200L, 2500L));
        m_awbPending = false;
        if (m_awbCallback) {
            out.awb = m_awbCallback;
            out.awbContext = m_awbContext;
            out.temperature = m_temperature;
            out.tint = m_tint;
            out.notices.push_back({Notice::TempTint, 0});
        }
        out.notices.push_back({Notice::Event, SDK_EVENT_TEMPTINT});
    }

    if (setup.measureBlack && m_abbPending) {
        // Offsets that bring the region down to a few levels above black, in the current depth.
        const int shift = setup.depth - 8, top = (1 << setup.depth) - 1;
        for (int c = 0; c < 3; ++c) {
            // Means are in 8 bits and the balance is in the frame's depth: a mean of 13 at 12 bits
            // adds (13 - 3) * 16 = 160. A mean below 3 lowers the balance again.
            const double excess = (stats.black.bgr[2 - c] - 3) * (1 << shift);
            m_blackBalance[c] = uint16_t(std::clamp(std::lround(m_blackBalance[c] + excess), 0L, long(top)));
        }
        m_abbPending = false;
        if (m_abbCallback) {
            out.abb = m_abbCallback;
            out.abbContext = m_abbContext;
            std::copy(m_blackBalance, m_blackBalance + 3, out.black);
            out.notices.push_back({Notice::Black, 0});
        }
        out.notices.push_back({Notice::Event, SDK_EVENT_BLACK});
    }

    for (uint32_t option : {uint32_t(OptFlatField), uint32_t(OptFixedPattern)}) {
        Correction& c = correction(option);
        // A total above zero means that correctionOnce has started a capture. With 2 frames
        // prepared, the first frame sends one event and the second sends two.
        if (c.total <= 0)
            continue;
        const uint32_t event = option == OptFlatField ? SDK_EVENT_FFC : SDK_EVENT_FPNC;
        ++c.step;
        out.notices.push_back({Notice::Event, event});
        if (c.step >= c.total) { // captured; one more event whose progress reads total 0
            c.captured = true;
            c.total = 0;
            out.notices.push_back({Notice::Event, event});
        }
    }

    const auto now = Clock::now();
    // In stepped mode each frame may report its histogram, so what a test receives does not depend
    // on how fast it runs.
    if (m_histCallback && m_options.at(OptHistogram) == 1 &&
        (Simulator::instance().stepped() || now - m_histLast >= kHistogramInterval)) {
        m_histLast = now;
        out.histogram = std::make_shared<raverad::Histogram>(stats.histogram);
        out.notices.push_back({Notice::Histogram, 0});
    }
    return out;
}

bool SimCamera::callOut(std::unique_lock<std::mutex>& lock, uint64_t generation, uint32_t event)
{
    if (!aliveLocked(generation))
        return false;
    // Copied while the lock is held, because a restart may replace both once it is released. True
    // means that the callback ran, not that the stream is still alive, so callers check again.
    const SdkPullCallback callback = m_callback;
    void* context = m_context;
    lock.unlock();
    callback(event, context);
    lock.lock();
    return true;
}

void SimCamera::deliver(std::unique_lock<std::mutex>& lock, uint64_t generation, const Outcome& outcome)
{
    using Notice = Outcome::Notice;
    for (const Notice& notice : outcome.notices) {
        // Any callback may stop the stream or the camera may be disconnected meanwhile; the
        // remaining notices are then dropped.
        if (!aliveLocked(generation) || m_gone)
            return;
        switch (notice.kind) {
        case Notice::Event:
            callOut(lock, generation, notice.event);
            break;
        case Notice::TempTint:
            lock.unlock();
            outcome.awb(outcome.temperature, outcome.tint, outcome.awbContext);
            lock.lock();
            break;
        case Notice::Black:
            lock.unlock();
            outcome.abb(outcome.black, outcome.abbContext);
            lock.lock();
            break;
        case Notice::Histogram: {
            const SdkHistogramCallback callback = m_histCallback;
            void* context = m_histContext;
            // Read afresh instead of being carried in the outcome, since an earlier callback of
            // this same frame may have removed it or switched the option off.
            if (!callback || m_options.at(OptHistogram) != 1)
                break;
            const raverad::Histogram& h = *outcome.histogram;
            // The flag shows other threads that the callback is running although the lock is free.
            // It is cleared under the lock and m_done is notified, so a thread waiting there can
            // look again.
            m_inHistogram = true;
            lock.unlock();
            callback(h[0].data(), h[1].data(), h[2].data(), h[3].data(), context);
            lock.lock();
            m_inHistogram = false;
            m_done.notify_all();
            break;
        }
        }
    }
}

// ---- Pulling -------------------------------------------------------------------------------

int SimCamera::pullImage(void* frame, int bits, int* width, int* height)
{
    if (bits != 24)
        return SDK_E_INVALIDARG;
    int w, h;
    // Asked before m_frameMutex is taken. produceFrame takes that mutex while it holds m_mutex, so
    // taking them here in the opposite order could deadlock.
    getSize(&w, &h);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // Only a frame of the current size: the caller's buffer was made for that size.
    if (m_front.pixels.empty() || m_front.width != w || m_front.height != h)
        return kNoFrame;
    // Without a buffer this is a question about the size; it is answered even for a frame already
    // pulled and does not use the frame up. With a buffer, each frame can be pulled once.
    if (frame) {
        if (!m_front.fresh)
            return kNoFrame;
        // The caller's buffer needs room for whole rows including their padding, stride times
        // height bytes.
        standin::copyFrame(frame, m_front.pixels.data(), size_t(m_front.stride) * size_t(m_front.height));
        m_front.fresh = false;
    }
    if (width)
        *width = m_front.width;
    if (height)
        *height = m_front.height;
    return SDK_S_OK;
}

int SimCamera::pullStill(void* frame, int bits, int* width, int* height)
{
    if (bits != 24)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // Unlike pullImage, a size query also needs a still that has not been pulled yet.
    if (!m_still.fresh)
        return kNoFrame;
    if (frame) {
        // The second call passes no size: its buffer was made from the size the first call
        // gave, which a still taken meanwhile need not have.
        const bool sized = width || height;
        if (!sized && (m_still.width != m_stillQueried.width || m_still.height != m_stillQueried.height))
            return kNoFrame;
        standin::copyFrame(frame, m_still.pixels.data(), size_t(m_still.stride) * size_t(m_still.height));
        m_still.fresh = false;
    } else {
        m_stillQueried = {m_still.width, m_still.height};
    }
    if (width)
        *width = m_still.width;
    if (height)
        *height = m_still.height;
    return SDK_S_OK;
}

int SimCamera::snap(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || uint32_t(index) >= std::min(m_profile.stillCount, m_profile.previewCount()))
        return SDK_E_INVALIDARG;
    if (!m_streaming)
        return SDK_E_UNEXPECTED;
    // There is one slot, so a second snap made before the worker has started on the first replaces
    // it.
    m_stillPending = index;
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::frameRate(uint32_t* frames, uint32_t* milliseconds, uint32_t* total) const
{
    if (!frames || !milliseconds || !total)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Figures set through reportFrameRate replace the measured pair, while the total remains the
    // real count.
    if (m_reportedFrames >= 0) {
        *frames = uint32_t(m_reportedFrames);
        *milliseconds = uint32_t(m_reportedMs);
    } else if (m_rateValid) {
        *frames = m_rateFrames;
        *milliseconds = m_rateMs;
    } else { // the first second: what there is so far
        *frames = m_windowFrames;
        *milliseconds = uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_windowStart).count());
    }
    *total = m_totalFrames;
    return SDK_S_OK;
}

int SimCamera::reportFrameRate(int frames, int milliseconds)
{
    // A negative frame count returns to the measured rate, and the milliseconds do not matter
    // then.
    if (frames >= 0 && milliseconds < 0)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reportedFrames = frames < 0 ? -1 : frames;
    m_reportedMs = frames < 0 ? 0 : milliseconds;
    return SDK_S_OK;
}

int SimCamera::fieldOfView(double* left, double* top, double* pixel) const
{
    if (!left || !top || !pixel)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses the calculation of a preview frame, so the field reported agrees with what would be
    // drawn now, including binning and the region of interest.
    const Setup s = setupLocked(false, -1);
    *pixel = s.request.scale;
    *left = s.request.centreX - s.request.width / 2.0 * s.request.scale;
    *top = s.request.centreY - s.request.height / 2.0 * s.request.scale;
    return SDK_S_OK;
}

} // namespace raverad
