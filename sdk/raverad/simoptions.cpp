// The options, trigger and input/output lines of a simulated camera: each option code the
// model has, with its range; software triggers (counted, continuous, refused past a
// configured number) and the line controls, stored per line and code for the tests.
#include "simcamera.h"

#include "simulator.h"

#include <algorithm>
#include <cmath>

namespace raverad {

namespace {

// Carries the control side of the camera. putOption and getOption first check the code against the
// model's list, then work under m_mutex; most settings live in m_options, while the cooler target
// and the two corrections have fields of their own. trigger and ioControl change counters and line
// values that the streaming worker uses, and wake it where it may have to act. correctionOnce only
// arms a capture, which the following frames carry out.
bool isSetCode(uint32_t code)
{
    static constexpr uint32_t codes[] = {4, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30, 32, 34, 36, 38, 40};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

} // namespace

// ---- Options ------------------------------------------------------------------------

SimCamera::Correction& SimCamera::correction(uint32_t option)
{
    // Any code other than OptFlatField gets the fixed-pattern state, so callers must pass one of
    // the two.
    return option == OptFlatField ? m_flatField : m_fixedPattern;
}

// A code the model lacks gives SDK_E_NOTIMPL, a read-only one SDK_E_ACCESSDENIED, and a value out
// of range SDK_E_INVALIDARG. Nothing is stored unless the value passed its check.
int SimCamera::putOption(uint32_t option, int value)
{
    if (!m_profile.hasOption(option))
        return SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto within = [&](int lo, int hi) { return value >= lo && value <= hi; };
    bool ok = true;
    switch (option) {
    case OptFrameRateMax:
    case OptFrameRateMin:
    case OptHeatMax:
    case OptLightMax:
    case OptCoolerRange:
        return SDK_E_ACCESSDENIED;
    case OptHistogram:
    case OptCooler:
    case OptLowNoise:
    case OptShutterMode:
    case OptAntiShutter:
        ok = within(0, 1);
        break;
    case OptBitDepth:
        ok = within(0, 1);
        // Keeps the pixel format in step with the depth: on a model with RAW8 and RAW12, value 1
        // selects RAW12.
        if (ok && m_profile.pixelFormats.size() == 2) // the two formats are the two depths
            m_options[OptPixelFormat] = m_profile.pixelFormats[size_t(value)];
        break;
    case OptPixelFormat:
        ok = std::find(m_profile.pixelFormats.begin(), m_profile.pixelFormats.end(), value) !=
             m_profile.pixelFormats.end();
        // The same coupling the other way round: RAW12 sets the bit-depth option to 1, RAW8 sets
        // it to 0.
        if (ok && m_profile.bitDepthOption)
            m_options[OptBitDepth] = pixelFormatDepth(value) > 8 ? 1 : 0;
        break;
    case OptFan:
        ok = within(0, m_profile.fanMax);
        // coolTo gets the present time while the old fan setting is still stored; the new one is
        // written at the end of the method.
        if (ok)
            coolTo(simSeconds());
        break;
    case OptCoolerTarget:
        ok = within(m_profile.coolerMin, m_profile.coolerMax);
        if (ok) {
            coolTo(simSeconds());
            m_coolerTarget = int16_t(value);
        }
        // The target is held in m_coolerTarget and not in m_options, so this case returns before
        // the common store.
        return ok ? SDK_S_OK : SDK_E_INVALIDARG;
    case OptTriggerMode: {
        const int kind = m_profile.triggerKind();
        // Bit 0 of the kind permits mode 1 and bit 1 permits mode 2; mode 0 needs neither.
        ok = value == 0 || (value == 1 && (kind & 1)) || (value == 2 && (kind & 2));
        // A real change of mode drops frames still owed under the old one and restarts the pulse
        // timer. Writing the same mode again keeps them.
        if (ok && value != m_options[OptTriggerMode]) {
            m_triggerPending = 0;
            m_triggerContinuous = false;
            m_pulseFrames = 0;
            m_nextPulse = Clock::now() + std::chrono::milliseconds(m_device->config.pulseMs);
        }
        if (ok)
            m_device->triggerMode = value;
        break;
    }
    case OptToneMapping:
    case OptDebayer:
        ok = within(0, 3);
        break;
    case OptPixelCount:
        ok = within(0, 100);
        break;
    case OptBlackLevel:
        // The limit follows the depth: 31 at 8 bits, 31 << 4 = 496 at 12 bits.
        ok = within(0, 31 << (bitDepth() - 8));
        break;
    case OptConversionGain:
        ok = within(0, 2);
        break;
    case OptFlatField:
    case OptFixedPattern: {
        Correction& c = correction(option);
        // A top byte of 0xFF sets the number of frames for the next capture: 0xFF00000A prepares
        // 10. A plain 0 or 1 switches the correction off or on, and anything else is refused.
        if ((uint32_t(value) & 0xFF000000u) == 0xFF000000u && (value & 0xFF) > 0)
            c.prepared = value & 0xFF;
        else if (within(0, 1))
            c.enabled = value == 1;
        else
            ok = false;
        return ok ? SDK_S_OK : SDK_E_INVALIDARG;
    }
    case OptSharpening: {
        // The low 16 bits are the strength and the next 8 the radius: 0x000200C8 means strength
        // 200, radius 2. A bare 200 has radius 0 and is refused.
        const int strength = value & 0xFFFF, radius = (value >> 16) & 0xFF;
        ok = strength <= 500 && radius >= 1 && radius <= 10;
        break;
    }
    case OptFocus:
        ok = within(0, m_profile.focusMax);
        break;
    case OptFrameRate:
        ok = within(0, 100000);
        break;
    case OptBandwidth:
        ok = within(1, 100);
        break;
    case OptDenoise:
        ok = within(0, 100);
        break;
    case OptHeat:
        ok = within(0, m_profile.heatMax);
        break;
    case OptLight:
        ok = within(0, m_profile.lightMax);
        break;
    default:
        break;
    }
    if (!ok)
        return SDK_E_INVALIDARG;
    // As with the fan, this runs before the new switch state is stored, and not for a refused
    // value.
    if (option == OptCooler)
        coolTo(simSeconds());
    m_options[option] = value;
    // The worker may be asleep until a time worked out from the old settings, so it has to wake
    // and work it out again.
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::getOption(uint32_t option, int* value)
{
    if (!m_profile.hasOption(option))
        return SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    int v = 0;
    switch (option) {
    case OptFrameRateMax:
        // Rates are in tenths of a frame per second: a read-out of 1/30 s gives 300.
        v = int(std::lround(10 / readoutSeconds()));
        break;
    case OptFrameRateMin:
        v = 1;
        break;
    case OptHeatMax:
        v = m_profile.heatMax;
        break;
    case OptLightMax:
        v = m_profile.lightMax;
        break;
    case OptCoolerRange:
        // The maximum goes into the upper 16 bits, the minimum into the lower. For -500 to 300
        // that is 300 << 16 | 0xFE0C; without the cast to uint16_t the sign bits of -500 would
        // overwrite the maximum.
        v = int(uint32_t(uint16_t(int16_t(m_profile.coolerMax))) << 16 | uint16_t(int16_t(m_profile.coolerMin)));
        break;
    case OptCoolerTarget:
        v = m_coolerTarget;
        break;
    case OptFlatField:
    case OptFixedPattern: {
        const Correction& c = correction(option);
        // Bit 0 is the switch, bits 8 to 15 the progress, bits 16 to 23 the total. Frame 3 of 10
        // with the correction off reads 0x0A0300; with no capture running the middle byte shows
        // the prepared count.
        v = (c.enabled ? 1 : 0) | ((c.total > 0 ? c.step : c.prepared) & 0xFF) << 8 | (c.total & 0xFF) << 16;
        break;
    }
    case OptFrameRate:
        // A stored 0 means no limit, and the rate that exposure and read-out allow is given
        // instead.
        v = m_options[OptFrameRate] > 0 ? m_options[OptFrameRate] : int(std::lround(10 / frameSeconds()));
        break;
    default:
        v = m_options[option];
        break;
    }
    if (value) // asked with no output: only whether the model has it
        *value = v;
    return SDK_S_OK;
}

// ---- Trigger and lines ----------------------------------------------------------------

int SimCamera::trigger(uint16_t count)
{
    if (m_profile.triggerKind() == 0)
        return SDK_E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_streaming || m_options[OptTriggerMode] == 0)
        return SDK_E_UNEXPECTED;
    // Zero cancels whatever is still owed and does not count against the trigger limit.
    if (count == 0) {
        m_triggerPending = 0;
        m_triggerContinuous = false;
        m_pulseFrames = 0;
        m_wake.notify_all();
        return SDK_S_OK;
    }
    if ((m_profile.flags & FlagNoTriggerCount) && count != 1)
        return SDK_E_INVALIDARG; // this model takes one trigger at a time
    // A negative limit means none. The limit counts accepted calls, not frames: one call with
    // count 5 uses up one.
    const int limit = m_device->config.triggerLimit;
    if (limit >= 0 && m_triggersAccepted >= limit)
        return SDK_E_FAIL;
    ++m_triggersAccepted;
    // 0xFFFF asks for frames until cancelled; other counts add up, so 3 and then 2 leave 5 if no
    // frame came between.
    if (count == 0xFFFF)
        m_triggerContinuous = true;
    else
        m_triggerPending += count;
    // The frame is due one exposure after the trigger at the earliest.
    m_triggerReady = Clock::now() + std::chrono::microseconds(m_exposure);
    m_wake.notify_all();
    return SDK_S_OK;
}

int SimCamera::ioControl(uint32_t line, uint32_t code, int value, int* result)
{
    if (m_profile.ioLines == 0)
        return SDK_E_NOTIMPL;
    if (line >= m_profile.ioLines)
        return SDK_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isSetCode(code)) {
        // The trigger counter belongs to the camera, not to a line, so codes 22 and 24 act on it
        // whichever line is named.
        if (code == 24)
            m_triggerCounter = 0;
        else if (code == 22)
            m_triggerCounter = value;
        m_io[{line, code}] = value;
        if (result)
            *result = value;
        return SDK_S_OK;
    }
    if (isSetCode(code + 1)) { // odd codes read what the code above them set
        if (!result)
            return SDK_E_POINTER;
        if (code == 23)
            *result = m_triggerCounter;
        else {
            // A value not set reads as 0. find is used so that reading adds no entry, because
            // ioValue tells set from unset by the entry's presence.
            auto it = m_io.find({line, code + 1});
            *result = it == m_io.end() ? 0 : it->second;
        }
        return SDK_S_OK;
    }
    return SDK_E_NOTIMPL;
}

int SimCamera::ioValue(uint32_t line, uint32_t code, int* value) const
{
    if (!value)
        return SDK_E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_io.find({line, code});
    if (it == m_io.end())
        return SDK_E_INVALIDARG; // never set
    *value = it->second;
    return SDK_S_OK;
}

// absorbLocked advances step by one a frame and marks the correction captured when it reaches
// total. With nothing prepared total stays 0 and no capture starts.
int SimCamera::correctionOnce(uint32_t option)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_streaming)
        return SDK_E_UNEXPECTED;
    Correction& c = correction(option);
    c.step = 0;
    c.total = c.prepared;
    return SDK_S_OK;
}

} // namespace raverad
