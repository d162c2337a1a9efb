// Streaming of a simulated network camera. The stream thread renders the specimen
// through the shared renderer with the camera's exposure, gain, white balance, colour
// mode and flips, applies the camera's own picture settings, runs automatic exposure
// and white balance on the result, records it when asked and announces it (event 4).
#include "netcamera.h"

#include "imagecontrols.h"
#include "specimen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestnam {

namespace {

using Clock = std::chrono::steady_clock;

// Returned by pull() when no frame has been made yet or the newest one was already delivered. The
// top bit is set, so it is negative like the other failures.
constexpr int32_t kStatusNoFrame = static_cast<int32_t>(0x8000000Au);
// The sensor's own colour response under the simulated light: warm until balanced.
constexpr double kCastRed = 1.12;
constexpr double kCastGreen = 1.0;
constexpr double kCastBlue = 0.86;
// Exposure that gives brightness 1.0 at a gain of 100 percent without the low-light boost.
constexpr double kReferenceExposureUs = 20000.0;
constexpr int kAwbInterval = 15; // frames between continuous white-balance steps

// Multipliers for the colour channels. The defaults of 1.0 stay in force for a camera that has
// neither gain nor temperature parameters.
struct Gains {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
};

// Temperature and tint to channel gains: a lower temperature setting cools the
// picture, a higher tint lowers green; 6503 K and 1000 are neutral.
Gains gainsFromTemperature(int temperature, int tint)
{
    // The lower bounds of 1 avoid a division by zero. For example, 13006 K with tint 2000 gives
    // red 2.0, green 0.5 and blue 0.5.
    const double t = std::max(1, temperature) / 6503.0;
    return Gains{t, 1000.0 / std::max(1, tint), 1.0 / t};
}

} // namespace

// The initialisers build on one another (device, size, current size, stride), and members are
// initialised in the order of their declaration, so the class must keep declaring them in that
// order.
NetCamera::NetCamera(std::shared_ptr<NetDevice> device, EventDispatcher* events)
    : m_device(std::move(device)), m_events(events), m_sizeWidth(int(m_device->resolution().width)),
      m_sizeHeight(int(m_device->resolution().height)), m_width(m_sizeWidth), m_height(m_sizeHeight),
      m_stride(sdkFrameStride(m_width))
{
    m_work.assign(size_t(m_stride) * size_t(m_height), 0);
    m_latest.assign(m_work.size(), 0);
    m_latestWidth = m_width;
    m_latestHeight = m_height;
}

// Waits for a frame being rendered to finish, then changes the size for the next one. The buffers
// are left alone: produceFrame() resizes the work buffer, and the newest picture keeps its own
// recorded size until it is replaced.
int32_t NetCamera::setFrameSize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_renderMutex);
    m_width = width;
    m_height = height;
    m_stride = sdkFrameStride(width);
    m_sizeWidth = width;
    m_sizeHeight = height;
    return SDK_S_OK;
}

// Only stores the request; pull() takes it and carries it out. A second call before that pull
// replaces the first.
int32_t NetCamera::setFrameSizeBeforePull(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_switchMutex);
    m_switchWidth = width;
    m_switchHeight = height;
    return SDK_S_OK;
}

NetCamera::~NetCamera()
{
    shutdown();
}

double NetCamera::frameRate() const
{
    // A frame cannot be shorter than its exposure: 50000 us allows at most 20 frames per second,
    // even if the profile offers more.
    const double exposure = std::max(1, m_device->value(ExposureTime));
    return std::clamp(std::min(m_device->profile().frameRate, 1e6 / exposure), 0.1, 1000.0);
}

int32_t NetCamera::start(bool stepped)
{
    // Starting a camera that already streams succeeds without effect, so its stepped or
    // free-running mode stays as it was.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (m_streaming)
        return SDK_S_OK;
    m_streaming = true;
    m_stepped = stepped;
    m_streamStart = Clock::now();
    if (!stepped) {
        {
            std::lock_guard<std::mutex> wake(m_wakeMutex);
            // Cleared before the thread exists; left over from an earlier stop(), the flag would
            // end run() before its first frame.
            m_stopThread = false;
        }
        m_thread = std::thread([this] { run(); });
    }
    return SDK_S_OK;
}

int32_t NetCamera::stop()
{
    // Held while joining, so run() and what it calls must not lock this mutex, or both threads
    // would wait for ever.
    std::lock_guard<std::mutex> lock(m_streamMutex);
    if (!m_streaming)
        return SDK_S_OK;
    {
        // The flag changes under the mutex of the wait, so the stream thread cannot miss the
        // wake-up between testing the flag and going to sleep.
        std::lock_guard<std::mutex> wake(m_wakeMutex);
        m_stopThread = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_streaming = false;
    return SDK_S_OK;
}

// The order matters: the stream ends first, so that the recorder gets no more of its frames, then
// the gate closes, and only then are queued events purged. As announce() posts under the same
// gate, nothing can be queued after the purge.
void NetCamera::shutdown()
{
    stop();
    stopRecording();
    {
        std::lock_guard<std::mutex> gate(m_gateMutex);
        m_closed = true;
    }
    m_events->purge(this);
}

// Returns the serial number to wait for when tracked. Zero means that the camera is closed or that
// the event was not tracked.
uint64_t NetCamera::announce(int event, int parameter, bool tracked)
{
    std::lock_guard<std::mutex> gate(m_gateMutex);
    if (m_closed)
        return 0;
    if (tracked)
        return m_events->postTracked(this, event, parameter);
    m_events->post(this, event, parameter, true);
    return 0;
}

void NetCamera::run()
{
    Clock::time_point next = Clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            // The first deadline is already due, so the first frame comes at once. A stop request
            // is seen even when the deadline has passed.
            if (m_wake.wait_until(lock, next, [this] { return m_stopThread; }))
                return;
        }
        produceFrame();
        // Worked out anew after each frame, because the exposure, and with it the frame rate, may
        // have changed.
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / frameRate()));
        next += period;
        const Clock::time_point now = Clock::now();
        // With a period of 40 ms, a delay of 30 ms keeps the old schedule and is made up; one of
        // 50 ms starts a new schedule from now.
        if (next < now - period)
            next = now; // fell behind: no burst of frames to catch up
    }
}

int NetCamera::step(int frames)
{
    if (frames < 0)
        return SDK_E_INVALIDARG;
    if (m_events->onDispatcherThread())
        return SDK_E_WRONG_THREAD; // it would wait for its own callback
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!m_streaming || !m_stepped)
            return SDK_E_UNEXPECTED;
    }
    int made = 0;
    for (; made < frames; ++made) {
        {
            // Checked again for each frame, since the callback of the previous one may have
            // stopped the stream. The lock is released before rendering and waiting so that such a
            // stop can proceed.
            std::lock_guard<std::mutex> lock(m_streamMutex);
            if (!m_streaming || !m_stepped)
                break;
        }
        produceFrame();
        const uint64_t serial = announce(SDK_NET_EVENT_IMAGE, 0, true);
        if (serial == 0)
            break;
        m_events->waitFor(serial); // outside every lock: the callback may close the camera
    }
    return made;
}

void NetCamera::produceFrame(bool announced)
{
    // Held for the whole frame, so size, stride, scene and sequence number stay consistent between
    // the stream thread, step() and pull(). The record, frame and gate mutexes are taken inside
    // it, so no caller may hold one of those.
    std::lock_guard<std::mutex> lock(m_renderMutex);
    const NetCameraProfile& profile = m_device->profile();
    const bool mono = m_device->mono();
    m_work.resize(size_t(m_stride) * size_t(m_height)); // the size may have changed

    Gains wb;
    // Channel gains take precedence over temperature and tint; a stored 128 stands for a gain of
    // 1.0.
    if (profile.params[WbRed].present)
        wb = Gains{m_device->value(WbRed) / 128.0, m_device->value(WbGreen) / 128.0,
                   m_device->value(WbBlue) / 128.0};
    else if (profile.params[WbTemperature].present)
        wb = gainsFromTemperature(m_device->value(WbTemperature), m_device->value(WbTint));

    standin::FrameRequest request;
    request.width = m_width;
    request.height = m_height;
    request.centreX = profile.centreX;
    request.centreY = profile.centreY;
    request.scale = double(profile.resolutions.front().width) / double(m_width);
    const double gain = profile.params[Gain].present ? m_device->value(Gain) / 100.0 : 1.0;
    const double boost = m_device->value(LowLight) ? 1.6 : 1.0;
    // For example, 10000 us at a gain of 200 without the boost gives 0.5 * 2.0 * 1.0 = 1.0.
    request.brightness = m_device->value(ExposureTime) / kReferenceExposureUs * gain * boost;
    request.red = mono ? 1.0 : kCastRed * wb.red;
    request.green = mono ? 1.0 : kCastGreen * wb.green;
    request.blue = mono ? 1.0 : kCastBlue * wb.blue;
    request.mono = mono;
    request.vflip = m_device->value(VFlip) != 0;
    request.hflip = m_device->value(HFlip) != 0;
    request.noiseSeed = m_sequence + 1;
    standin::renderFrame(request, m_work.data(), m_stride, &m_scene);

    standin::ImageControls controls;
    controls.brightness = m_device->value(Brightness);        // -64..64
    controls.contrast = 1 + m_device->value(Contrast) / 100.0; // -100..100 percent
    if (profile.params[Gamma].present)
        controls.gamma = m_device->value(Gamma);
    if (profile.params[Saturation].present)
        controls.saturation = m_device->value(Saturation);
    if (profile.params[Hue].present)
        controls.hue = m_device->value(Hue);
    controls.mono = mono;
    standin::applyControls(m_work.data(), m_width, m_height, m_stride, controls);

    ++m_sequence;
    {
        std::lock_guard<std::mutex> record(m_recordMutex);
        // The writer is opened for one frame size. Frames of another size are left out of the
        // recording, which stays open.
        if (m_recorder && m_recorder->width() == m_width && m_recorder->height() == m_height) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_streamStart).count();
            m_recorder->write(m_work.data(),
                              ms); // a failure stays with the writer and is reported at the stop
        }
    }
    // The automatic controls measure the finished picture, so what they change shows from the next
    // frame on. They must run before the swap below takes this buffer away.
    autoExposure(m_work.data());
    if (!mono)
        autoWhiteBalance(m_work.data());
    {
        std::lock_guard<std::mutex> frame(m_frameMutex);
        // Hands the picture over without copying. The work buffer becomes the older one, possibly
        // of another size, which the resize at the start of the next frame corrects.
        m_latest.swap(m_work);
        m_latestWidth = m_width;
        m_latestHeight = m_height;
        m_latestSequence = m_sequence;
    }
    // In stepped mode step() posts the event itself, tracked, so that it can wait for the
    // delivery.
    if (announced && !m_stepped)
        announce(SDK_NET_EVENT_IMAGE, 0);
}

void NetCamera::autoExposure(const uint8_t* frame)
{
    const NetCameraProfile& profile = m_device->profile();
    if (!profile.params[AutoExposure].present || m_device->value(AutoExposure) == 0)
        return;
    const int whole[4] = {0, 0, m_width - 1, m_height - 1};
    const double luma = standin::channelMeans(frame, m_width, m_height, m_stride, whole, false, false).luma();
    const double target = m_device->value(AeTarget);
    // Within 3 percent nothing changes, so the exposure does not keep hunting: a target of 100
    // accepts 97 to 103.
    if (std::abs(luma - target) <= 0.03 * target)
        return;
    // The power of 0.8 takes less than the full correction: a luma of 50 for a target of 100 gives
    // about 1.74 instead of 2. The clamp limits one step to about 0.33 to 3.03.
    const double factor = std::pow(std::clamp(target / std::max(1.0, luma), 0.25, 4.0), 0.8);
    const ParamRange& exposureRange = profile.params[ExposureTime];
    const ParamRange& gainRange = profile.params[Gain];
    const int exposure = m_device->value(ExposureTime);
    const int gain = gainRange.present ? m_device->value(Gain) : 100;
    // Exposure first, up to one frame period; gain for the rest.
    const double total = exposure * (gain / 100.0) * factor;
    // At 30 frames per second the limit is about 33333 us. The outer maximum keeps it from falling
    // below the parameter's minimum, which std::clamp requires.
    const double exposureLimit = std::max<double>(
        exposureRange.minimum, std::min<double>(exposureRange.maximum, 1e6 / profile.frameRate));
    const int newExposure = int(std::lround(std::clamp(total, double(exposureRange.minimum), exposureLimit)));
    int newGain = gain;
    // If a total of 50000 us meets a limit of 33333 us, gain makes up the rest with 150 percent.
    if (gainRange.present)
        newGain = int(std::lround(
            std::clamp(100.0 * total / newExposure, double(gainRange.minimum), double(gainRange.maximum))));
    if (newExposure != exposure) {
        m_device->setInternal(ExposureTime, newExposure);
        announce(SDK_NET_EVENT_PARAMETER, ExposureTime);
    }
    if (newGain != gain) {
        m_device->setInternal(Gain, newGain);
        announce(SDK_NET_EVENT_PARAMETER, Gain);
    }
}

void NetCamera::autoWhiteBalance(const uint8_t* frame)
{
    const NetCameraProfile& profile = m_device->profile();
    if (!profile.params[AutoWhiteBalance].present)
        return;
    const int mode = m_device->value(AutoWhiteBalance);
    if (mode == 0)
        return;
    // Mode 1 acts on the very next frame; other non-zero modes wait for the countdown.
    if (mode != 1 && --m_awbCountdown > 0)
        return;
    m_awbCountdown = kAwbInterval;

    int rect[4] = {0, 0, m_width - 1, m_height - 1}; // inclusive, in sensor orientation
    if (profile.flags & kFlagWbRect) {
        rect[0] = m_device->value(WbRectLeft);
        rect[1] = m_device->value(WbRectTop);
        // The edges are inclusive: left 100 with width 50 covers columns 100 to 149.
        rect[2] = rect[0] + m_device->value(WbRectWidth) - 1;
        rect[3] = rect[1] + m_device->value(WbRectHeight) - 1;
    }
    // The frame is already flipped; the measurement maps the rectangle onto it.
    const standin::ChannelMeans means = standin::channelMeans(frame, m_width, m_height, m_stride, rect,
                                                              m_device->value(HFlip) != 0,
                                                              m_device->value(VFlip) != 0);
    // A nearly black channel gives no usable ratio. Mode 1 stays set here, so the next frame tries
    // again.
    if (means.red() < 1 || means.green() < 1 || means.blue() < 1)
        return;
    Gains current;
    const bool byGains = profile.params[WbRed].present;
    if (byGains)
        current = Gains{m_device->value(WbRed) / 128.0, m_device->value(WbGreen) / 128.0,
                        m_device->value(WbBlue) / 128.0};
    else
        current = gainsFromTemperature(m_device->value(WbTemperature), m_device->value(WbTint));
    // The picture was made with the current gains, so the correction multiplies them: red gain 1.5
    // with means of red 120 and green 100 becomes 1.25.
    const Gains wanted{current.red * means.green() / means.red(), current.green,
                       current.blue * means.green() / means.blue()};

    auto change = [this](int id, int value) {
        const int before = m_device->value(id);
        m_device->setInternal(id, value);
        // Compares the value read back, so an event is sent only if the stored value really
        // changed.
        if (m_device->value(id) != before)
            announce(SDK_NET_EVENT_PARAMETER, id);
    };
    if (byGains) {
        // Dividing by green keeps the ratios between the channels while green itself returns to
        // 128.
        change(WbRed, int(std::lround(128.0 * wanted.red / wanted.green)));
        change(WbGreen, 128);
        change(WbBlue, int(std::lround(128.0 * wanted.blue / wanted.green)));
    } else if (profile.params[WbTemperature].present) {
        // Inverts gainsFromTemperature(): red 2.0 and blue 0.5 give sqrt(4) = 2, so 13006 K; with
        // green 0.5 the tint becomes 2000.
        change(WbTemperature, int(std::lround(6503.0 * std::sqrt(wanted.red / wanted.blue))));
        change(WbTint, int(std::lround(1000.0 * std::sqrt(wanted.red * wanted.blue) / wanted.green)));
    }
    if (mode == 1)
        m_device->setInternal(AutoWhiteBalance, 0); // one push done
}

int32_t NetCamera::pull(void* frame, int bitsPerPixel, int* width, int* height)
{
    if (!frame)
        return SDK_E_POINTER;
    if (bitsPerPixel != 24)
        return SDK_E_INVALIDARG;
    int switchWidth = 0, switchHeight = 0;
    {
        std::lock_guard<std::mutex> lock(m_switchMutex);
        // Swapping with zero takes the request and clears it in one step, so it is applied once.
        std::swap(switchWidth, m_switchWidth);
        std::swap(switchHeight, m_switchHeight);
    }
    // Must come before the frame mutex is locked, as produceFrame() locks it too.
    if (switchWidth > 0 && setFrameSize(switchWidth, switchHeight) == SDK_S_OK)
        produceFrame(false);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // Each frame is delivered at most once, and only the newest is kept: frames not pulled in time
    // are replaced, not queued.
    if (m_latestSequence == 0 || m_latestSequence == m_pulledSequence)
        return kStatusNoFrame;
    // Copies the whole padded picture, so the caller's buffer must hold stride times height bytes
    // of the newest frame.
    std::memcpy(frame, m_latest.data(), m_latest.size());
    m_pulledSequence = m_latestSequence;
    if (width)
        *width = m_latestWidth;
    if (height)
        *height = m_latestHeight;
    return SDK_S_OK;
}

int32_t NetCamera::record(const char* utf8Path, const RecordOptions& options)
{
    if (!utf8Path)
        return stopRecording();
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (m_recorder) {
        m_recorder->close();
        m_recorder.reset();
    }
    VideoFormat format;
    format.width = width();
    format.height = height();
    // The writer gets a whole number of at least 1, even for exposures of many seconds.
    format.frameRate = std::max(1, int(std::lround(frameRate())));
    format.path = utf8Path;
    format.instrument = m_device->profile().name;
    format.sizeLimit = options.sizeLimit;
    format.encoder = options.encoder;
    int32_t status = SDK_E_FAIL;
    m_recorder = VideoWriter::open(format, &status);
    return m_recorder ? SDK_S_OK : status;
}

int32_t NetCamera::stopRecording()
{
    std::shared_ptr<VideoWriter> recorder;
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // Taken out under the lock but closed outside it, so that finishing the file does not hold
        // up produceFrame(), which needs this mutex for each frame.
        recorder = std::move(m_recorder);
        m_recorder.reset();
    }
    return recorder ? recorder->close() : SDK_S_OK;
}

} // namespace kestnam
