// The settings side of a simulated camera: every getter and setter of the SDK, with the
// model deciding what is "not implemented" and each setter checking its range. A setter
// wakes the worker, so a changed exposure or trigger takes effect at once.
#include "simcamera.h"

#include "simimage.h"
#include "simulator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace raverad {

// Members are initialised in the order the class declares them, not the order written here.
// m_device must be declared before m_profile, which reads it, and m_profile before the exposure,
// gain and speed that start from it.
SimCamera::SimCamera(std::shared_ptr<Device> device, int serial)
    : m_device(std::move(device)), m_profile(m_device->profile), m_serial(serial),
      m_exposure(m_profile.exposureDefault), m_gain(m_profile.gainDefault), m_speed(uint16_t(m_profile.maxSpeed))
{
    // getAdjust reads this map with at(), which throws on a missing key, so a new Adjust value
    // needs its starting value here.
    m_adjust = {{Adjust::Hue, 0},      {Adjust::Saturation, 128}, {Adjust::Brightness, 0},
                {Adjust::Contrast, 0}, {Adjust::Gamma, 100},      {Adjust::Chrome, 0},
                {Adjust::VFlip, 0},    {Adjust::HFlip, 0},        {Adjust::Frequency, 2},
                {Adjust::BinSkip, 0}};
    // The first resolution counts as the full sensor size, so a profile needs at least one.
    const SdkResolution full = m_profile.resolutions.front();
    for (auto& rect : m_rects) {
        // Centres a 320 x 240 rectangle, stored with its last column and row. On a 1920 x 1080
        // sensor it is 800, 420, 1119, 659, which getRect reports as 800, 420, 1120, 660.
        rect[0] = (int(full.width) - 320) / 2;
        rect[1] = (int(full.height) - 240) / 2;
        rect[2] = rect[0] + 319;
        rect[3] = rect[1] + 239;
    }
    // bitDepth, coolTo and focusMotor look up their options with at(), so those entries must exist
    // from the start. Focus and light begin in the middle of the model's range.
    m_options = {{OptHistogram, 0},
                 {OptBitDepth, 0},
                 {OptFan, m_profile.fanMax > 0 ? 1 : 0},
                 {OptCooler, 0},
                 {OptToneMapping, 0},
                 {OptTriggerMode, 0},
                 {OptPixelCount, 0},
                 {OptDebayer, 0},
                 {OptBlackLevel, 0},
                 {OptConversionGain, 0},
                 {OptSharpening, 0x20000},
                 {OptFocus, m_profile.focusMax / 2},
                 {OptFrameRate, 0},
                 {OptBandwidth, 100},
                 {OptDenoise, 0},
                 {OptHeat, 0},
                 {OptLowNoise, 0},
                 {OptShutterMode, 0},
                 {OptLight, m_profile.lightMax / 2},
                 {OptAntiShutter, 0}};
    // The 0 for a model without pixel formats is only a filler: bitDepth tests the format list
    // before it looks at this option.
    m_options[OptPixelFormat] = m_profile.pixelFormats.empty() ? 0 : m_profile.pixelFormats.front();
    // The mode comes from the Device, which is shared and can outlive this object, so it replaces
    // the 0 set above.
    if (m_device->config.keepsTriggerMode)
        m_options[OptTriggerMode] = m_device->triggerMode.load();
    // Starts at -10.0 degrees, moved into the model's range: with limits of -500 and -200 tenths
    // it becomes -200. The inner max keeps the upper limit from falling below the lower one, for
    // which std::clamp is undefined.
    m_coolerTarget =
        int16_t(std::clamp(-100, m_profile.coolerMin, std::max(m_profile.coolerMin, m_profile.coolerMax)));
    // coolTo counts elapsed time from here, so the first reading must not include time before the
    // camera existed.
    m_tempTime = simSeconds();
    m_triggerReady = m_nextPulse = m_lastFrame = m_windowStart = m_histLast = Clock::now();
}

SimCamera::~SimCamera()
{
    // The stop is announced under the mutex, but the mutex is released before the join. A worker
    // that needs it to notice the change could otherwise never finish, and the join would hang.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_streaming = false;
    ++m_generation;
    lock.unlock();
    m_wake.notify_all();
    if (m_worker.joinable()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program, so on its own thread the worker is detached instead.
        if (std::this_thread::get_id() == m_worker.get_id())
            m_worker.detach(); // the last reference went with a callback of this camera
        else
            m_worker.join();
    }
}

const ModelProfile& SimCamera::profile() const
{
    return m_profile;
}

bool SimCamera::gone() const
{
    // Locks the mutex itself, so it must not be called by code that already holds it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_gone;
}

// ---- Size -------------------------------------------------------------------

int SimCamera::frameWidth() const
{
    // Takes no lock: getSize and getRoi call this with m_mutex held, and locking a std::mutex
    // twice on one thread is undefined. Other callers must hold it too.
    return m_roi ? int(m_roiW) : int(m_profile.resolutions[m_resolution].width);
}

int SimCamera::frameHeight() const
{
    return m_roi ? int(m_roiH) : int(m_profile.resolutions[m_resolution].height);
}

int SimCamera::putSize(int width, int height)
{
    // Only the first previewCount() resolutions can be chosen, and the first match wins. No lock
    // is taken here because putResolution takes it, and going through that method also drops the
    // region.
    for (uint32_t i = 0; i < m_profile.previewCount(); ++i)
        if (int(m_profile.resolutions[i].width) == width && int(m_profile.resolutions[i].height) == height)
            return putResolution(i);
    return SDK_E_INVALIDARG;
}

int SimCamera::getSize(int* width, int* height) const
{
    if (!width || !height)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *width = frameWidth();
    *height = frameHeight();
    return SDK_S_OK;
}

int SimCamera::putResolution(uint32_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // frameWidth and frameHeight index the resolutions without a check of their own, so this test
    // is what keeps m_resolution valid.
    if (index >= m_profile.previewCount())
        return SDK_E_INVALIDARG;
    m_resolution = index;
    m_roi = false; // a region belongs to the resolution it was set for
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::getResolution(uint32_t* index) const
{
    if (!index)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *index = m_resolution;
    return SDK_S_OK;
}

int SimCamera::resolutionRatio(int index, int* a, int* b) const
{
    if (!a || !b)
        return SDK_E_POINTER;
    if (index < 0 || uint32_t(index) >= m_profile.previewCount())
        return SDK_E_INVALIDARG;
    const int full = int(m_profile.resolutions.front().width),
              width = int(m_profile.resolutions[size_t(index)].width);
    // Reduces full width to chosen width to lowest terms: 2592 against 1944 has a common divisor
    // of 648 and gives 4 and 3. Index 0 gives 1 and 1.
    const int g = std::gcd(full, width);
    *a = full / g;
    *b = width / g;
    return SDK_S_OK;
}

int SimCamera::putRoi(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Four zeros mean "no region" and return to the whole frame of the current resolution; they
    // are tested first because the minimum size below would refuse them.
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        m_roi = false;
    } else {
        const SdkResolution r = m_profile.resolutions[m_resolution];
        // The offsets are compared first so that the unsigned r.width - x cannot wrap, and
        // subtracting avoids an overflow of x + width. On a width of 1920, x = 1900 leaves 20
        // columns: a width of 16 fits, 32 does not. A refused region leaves the previous one in
        // force.
        if (width < 16 || height < 16 || x > r.width || y > r.height || width > r.width - x ||
            height > r.height - y)
            return SDK_E_INVALIDARG;
        m_roi = true;
        m_roiX = x;
        m_roiY = y;
        m_roiW = width;
        m_roiH = height;
    }
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::getRoi(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const
{
    if (!x || !y || !width || !height)
        return SDK_E_POINTER;
    // Without a region this reports offset 0, 0 and the full frame size, not the four zeros that
    // clear a region.
    std::lock_guard<std::mutex> lock(m_mutex);
    *x = m_roi ? m_roiX : 0;
    *y = m_roi ? m_roiY : 0;
    *width = uint32_t(frameWidth());
    *height = uint32_t(frameHeight());
    return SDK_S_OK;
}

// ---- Exposure -----------------------------------------------------------------

int SimCamera::putAutoExposure(int enable)
{
    if (enable != 0 && enable != 1)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_autoExposure = enable == 1;
    return SDK_S_OK;
}

int SimCamera::getAutoExposure(int* enable) const
{
    if (!enable)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *enable = m_autoExposure ? 1 : 0;
    return SDK_S_OK;
}

int SimCamera::putAutoTarget(uint16_t target)
{
    if (target < 16 || target > 220)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_autoTarget = target;
    return SDK_S_OK;
}

int SimCamera::getAutoTarget(uint16_t* target) const
{
    if (!target)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *target = m_autoTarget;
    return SDK_S_OK;
}

int SimCamera::putExposure(uint32_t microseconds)
{
    // Both ends of the range are allowed. A value outside it is refused, not clamped, and the old
    // exposure stays.
    if (microseconds < m_profile.exposureMin || microseconds > m_profile.exposureMax)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exposure = microseconds;
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::getExposure(uint32_t* microseconds) const
{
    if (!microseconds)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *microseconds = m_exposure;
    return SDK_S_OK;
}

int SimCamera::exposureRange(uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue) const
{
    // Reads only the profile and none of the settings the mutex guards, so no lock is taken.
    if (!minimum || !maximum || !defaultValue)
        return SDK_E_POINTER;
    *minimum = m_profile.exposureMin;
    *maximum = m_profile.exposureMax;
    *defaultValue = m_profile.exposureDefault;
    return SDK_S_OK;
}

int SimCamera::putGain(uint16_t percent)
{
    if (percent < m_profile.gainMin || percent > m_profile.gainMax)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gain = percent;
    return SDK_S_OK;
}

int SimCamera::getGain(uint16_t* percent) const
{
    if (!percent)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *percent = m_gain;
    return SDK_S_OK;
}

int SimCamera::gainRange(uint16_t* minimum, uint16_t* maximum, uint16_t* defaultValue) const
{
    if (!minimum || !maximum || !defaultValue)
        return SDK_E_POINTER;
    *minimum = m_profile.gainMin;
    *maximum = m_profile.gainMax;
    *defaultValue = m_profile.gainDefault;
    return SDK_S_OK;
}

// ---- Colour and image -----------------------------------------------------------

int SimCamera::whiteBalanceOnce(SdkTempTintCallback callback, void* context)
{
    // The model is tested before the state, so a mono camera answers "not implemented" even when
    // it is not streaming.
    if (m_profile.mono())
        return SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_streaming)
        return SDK_E_UNEXPECTED; // measured on the coming frames
    // Only notes the request; success means it was accepted, not that the balance is done. A
    // second call while one is pending replaces its callback and context.
    m_awbPending = true;
    m_awbCallback = callback;
    m_awbContext = context;
    return SDK_S_OK;
}

// Leaves a request in the same way as whiteBalanceOnce, but mono models may use it too.
int SimCamera::blackBalanceOnce(SdkBlackBalanceCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_streaming)
        return SDK_E_UNEXPECTED;
    m_abbPending = true;
    m_abbCallback = callback;
    m_abbContext = context;
    return SDK_S_OK;
}

int SimCamera::putTempTint(int temperature, int tint)
{
    if (m_profile.mono())
        return SDK_E_NOTIMPL;
    if (temperature < 2000 || temperature > 15000 || tint < 200 || tint > 2500)
        return SDK_E_INVALIDARG;
    // Both values change under one lock, so getTempTint cannot return a new temperature with an
    // old tint.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_temperature = temperature;
    m_tint = tint;
    return SDK_S_OK;
}

int SimCamera::getTempTint(int* temperature, int* tint) const
{
    if (m_profile.mono())
        return SDK_E_NOTIMPL;
    if (!temperature || !tint)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *temperature = m_temperature;
    *tint = m_tint;
    return SDK_S_OK;
}

int SimCamera::putBlackBalance(const uint16_t* rgb)
{
    if (!rgb)
        return SDK_E_POINTER;
    // Locked before the range check, unlike in most setters, because the limit depends on options
    // that can change.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The largest value of the bit depth now in force: 255 at 8 bits, 4095 at 12.
    const int top = (1 << bitDepth()) - 1;
    if (rgb[0] > top || rgb[1] > top || rgb[2] > top)
        return SDK_E_INVALIDARG;
    std::copy(rgb, rgb + 3, m_blackBalance);
    return SDK_S_OK;
}

int SimCamera::getBlackBalance(uint16_t* rgb) const
{
    if (!rgb)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(m_blackBalance, m_blackBalance + 3, rgb);
    return SDK_S_OK;
}

int SimCamera::putAdjust(Adjust which, int value)
{
    // The starting range 0 to 1 serves the on/off adjustments that fall to the default case.
    // Saturation and Frequency raise only the upper end and keep 0 as the lower.
    int lo = 0, hi = 1;
    switch (which) {
    case Adjust::Hue:
        lo = -180;
        hi = 180;
        break;
    case Adjust::Saturation:
        hi = 255;
        break;
    case Adjust::Brightness:
    case Adjust::Contrast:
        lo = -255;
        hi = 255;
        break;
    case Adjust::Gamma:
        lo = 20;
        hi = 180;
        break;
    case Adjust::Frequency:
        hi = 2;
        break;
    default:
        break;
    }
    // Contrast and gamma are not in this set, so a mono model accepts them, while it refuses
    // brightness.
    const bool colourOnly = which == Adjust::Hue || which == Adjust::Saturation ||
                            which == Adjust::Brightness || which == Adjust::Chrome;
    if ((colourOnly && m_profile.mono()) || (which == Adjust::BinSkip && !(m_profile.flags & FlagBinSkip)))
        return SDK_E_NOTIMPL;
    if (value < lo || value > hi)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adjust[which] = value;
    return SDK_S_OK;
}

int SimCamera::getAdjust(Adjust which, int* value) const
{
    // Must stay the same condition as in putAdjust, so that what cannot be put cannot be read
    // either. It comes before the pointer test: an unsupported adjustment gives SDK_E_NOTIMPL even
    // with a null pointer.
    const bool colourOnly = which == Adjust::Hue || which == Adjust::Saturation ||
                            which == Adjust::Brightness || which == Adjust::Chrome;
    if ((colourOnly && m_profile.mono()) || (which == Adjust::BinSkip && !(m_profile.flags & FlagBinSkip)))
        return SDK_E_NOTIMPL;
    if (!value)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *value = m_adjust.at(which);
    return SDK_S_OK;
}

int SimCamera::putSpeed(uint16_t level)
{
    // The level is unsigned, so only the upper end needs a test; a new camera starts at that end.
    if (level > m_profile.maxSpeed)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_speed = level;
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::getSpeed(uint16_t* level) const
{
    if (!level)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *level = m_speed;
    return SDK_S_OK;
}

int SimCamera::fanMaxSpeed() const
{
    // The flag decides, not the number: a profile with a fanMax but no FlagFan reports 0.
    return (m_profile.flags & FlagFan) ? m_profile.fanMax : 0;
}

int SimCamera::maxBitDepth() const
{
    return m_profile.maxBitDepth;
}

int SimCamera::bitDepth() const
{
    // A model that lists pixel formats and has no bit depth option takes its depth from the chosen
    // format. With the option, OptBitDepth switches between 8 and the maximum, so a 12-bit model
    // gives 8 or 12. With neither, the depth is fixed at the maximum. No lock is taken;
    // putBlackBalance calls this with the mutex held.
    if (!m_profile.pixelFormats.empty() && !m_profile.bitDepthOption)
        return pixelFormatDepth(m_options.at(OptPixelFormat));
    if (m_profile.bitDepthOption)
        return m_options.at(OptBitDepth) ? m_profile.maxBitDepth : 8;
    return m_profile.maxBitDepth;
}

int SimCamera::pixelFormatSupport(signed char index, int* format) const
{
    if (m_profile.pixelFormats.empty())
        return SDK_E_NOTIMPL;
    if (!format)
        return SDK_E_POINTER;
    // Index -1 asks for the number of formats. With three formats, -1 gives 3, indexes 0 to 2 give
    // the formats, and 3 or -2 is refused.
    if (index == -1) {
        *format = int(m_profile.pixelFormats.size());
        return SDK_S_OK;
    }
    if (index < 0 || size_t(index) >= m_profile.pixelFormats.size())
        return SDK_E_INVALIDARG;
    *format = m_profile.pixelFormats[size_t(index)];
    return SDK_S_OK;
}

// A rectangle is put with its last column and row as right and bottom, and read back with
// right and bottom one past them.
int SimCamera::putRect(Rect which, const int* ltrb)
{
    if (!ltrb)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(ltrb, ltrb + 4, m_rects[int(which)]); // kept as given; used clamped to the frame
    return SDK_S_OK;
}

int SimCamera::getRect(Rect which, int* ltrb) const
{
    if (!ltrb)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int* rect = m_rects[int(which)];
    ltrb[0] = rect[0];
    ltrb[1] = rect[1];
    // INT32_MAX is passed on as it is, since adding one would overflow. Because of the added one,
    // a rectangle that is read and put back unchanged grows by a column and a row; take one off
    // right and bottom first.
    ltrb[2] = rect[2] == INT32_MAX ? rect[2] : rect[2] + 1;
    ltrb[3] = rect[3] == INT32_MAX ? rect[3] : rect[3] + 1;
    return SDK_S_OK;
}

// ---- Cooling ---------------------------------------------------------------------

// The sensor moves 1 degree a second toward the cooler's target (the fan lets it reach
// 45 degrees below the room, 20 without), or back to the room when the cooler is off.
void SimCamera::coolTo(double now)
{
    // Nothing runs between calls: each call moves the temperature on by the time since the
    // previous one. It takes no lock, so callers hold m_mutex.
    constexpr double kRoom = 250, kRate = 10; // tenths, tenths per second
    const int fan = m_options.count(OptFan) ? m_options.at(OptFan) : 0;
    // The floor is -200 (-20.0 degrees) with the fan and 50 (5.0 degrees) without. A target of
    // -100 is thus reached with the fan running, but held at 50 without it.
    const double floor = kRoom - (fan > 0 ? 450 : 200);
    const double target = m_options.at(OptCooler) ? std::max<double>(m_coolerTarget, floor) : kRoom;
    const double dt = std::max(0.0, now - m_tempTime);
    // Limited to the remaining distance so the sensor stops at the target. From 250 toward -100, 5
    // seconds move it by 50 to 200, and 60 seconds by 350, not 600.
    const double moved = std::min(std::abs(target - m_sensorTemp), kRate * dt);
    m_sensorTemp += target > m_sensorTemp ? moved : -moved;
    m_tempTime = now;
}

int SimCamera::putTargetTemperature(uint16_t tenths)
{
    if (!(m_profile.flags & FlagCooler))
        return SDK_E_NOTIMPL;
    // For example, -100 (-10.0 degrees) arrives as 65436.
    const auto value = int16_t(tenths); // a negative target arrives as its 16-bit pattern
    if (value < m_profile.coolerMin || value > m_profile.coolerMax)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Settles the time up to now under the old target. If the target changed first, the next
    // reading would apply the new one to seconds that had already passed.
    coolTo(simSeconds());
    m_coolerTarget = value;
    return SDK_S_OK;
}

int SimCamera::getTemperature(int16_t* tenths)
{
    if (!(m_profile.flags & FlagCooler))
        return SDK_E_NOTIMPL;
    if (!tenths)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading moves the temperature model on, which is why this getter is not const.
    coolTo(simSeconds());
    *tenths = int16_t(std::lround(m_sensorTemp));
    return SDK_S_OK;
}

// ---- Levels and histogram --------------------------------------------------------

int SimCamera::putLevels(const uint16_t* low, const uint16_t* high)
{
    if (!low || !high)
        return SDK_E_POINTER;
    // All four pairs are checked before any is stored, so one bad pair leaves the old levels
    // whole. Low must be strictly below high: 0 and 255 pass, 100 and 100 do not. The scale ends
    // at 255 whatever the bit depth.
    for (int i = 0; i < 4; ++i)
        if (low[i] >= high[i] || high[i] > 255)
            return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(low, low + 4, m_levelLow);
    std::copy(high, high + 4, m_levelHigh);
    return SDK_S_OK;
}

int SimCamera::getLevels(uint16_t* low, uint16_t* high) const
{
    if (!low || !high)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy(m_levelLow, m_levelLow + 4, low);
    std::copy(m_levelHigh, m_levelHigh + 4, high);
    return SDK_S_OK;
}

int SimCamera::autoLevels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before the first histogram the levels stay as they are and the call still succeeds.
    if (m_haveHistogram) // from the last frame, as the sensor saw it
        levelsFromHistogram(m_lastHistogram, m_levelLow, m_levelHigh);
    return SDK_S_OK;
}

int SimCamera::setHistogram(SdkHistogramCallback callback, void* context)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_histCallback = callback;
    m_histContext = callback ? context : nullptr;
    // Clearing the callback waits until a call in progress has returned, so the caller may then
    // free its context. On a library thread the wait is skipped, since a callback that clears
    // itself would wait for its own end. Replacing one callback with another does not wait, so the
    // old context may still be in use.
    if (!callback && !Simulator::onLibraryThread())
        m_done.wait(lock, [this] { return !m_inHistogram; });
    return SDK_S_OK;
}

int SimCamera::focusMotor(int* values7) const
{
    if (!(m_profile.flags & FlagFocusMotor))
        return SDK_E_NOTIMPL;
    if (!values7)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The caller must supply room for seven values. The first three are the highest position, 0
    // and the current position, and the rest stay 0: a new camera with a focusMax of 1000 gives
    // 1000, 0, 500 and four zeros.
    std::fill(values7, values7 + 7, 0);
    values7[0] = m_profile.focusMax;
    values7[1] = 0;
    values7[2] = m_options.at(OptFocus);
    return SDK_S_OK;
}

} // namespace raverad
