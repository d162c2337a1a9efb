// The test hooks declared in raveradhooks.h, exported as "RvdSim_" + name.
#include "raveradhooks.h"

#include "simcamera.h"
#include "simulator.h"
#include "specimen.h"

#include <cmath>
#include <cstdio>

using raverad::SimCamera;
using raverad::Simulator;

namespace {

// Resolves the handle to a shared_ptr that is held until body returns, so the camera object cannot
// be destroyed in the middle of a hook. A failed lookup returns its own status unchanged, and a
// camera that is gone gives SDK_E_GEN_FAILURE without running body; otherwise body's result
// becomes the hook's. gone() has released the camera's mutex again before body starts, so body is
// free to lock it.
template <typename Body> int withCamera(SdkHandle h, Body body)
{
    std::shared_ptr<SimCamera> camera;
    const int status = Simulator::instance().find(h, camera);
    if (status != SDK_S_OK)
        return status;
    return camera->gone() ? SDK_E_GEN_FAILURE : body(*camera);
}

// Errors do not stop the reset: they go to stderr, the simulator starts over with the
// configuration as parsed, and only then does the status turn negative. A caller that gets
// SDK_E_INVALIDARG therefore already has a new simulation.
int restart(const raverad::SimConfig& config)
{
    for (const std::string& error : config.errors)
        std::fprintf(stderr, "raverad stand-in: configuration %s\n", error.c_str());
    Simulator::instance().reset(config);
    return config.errors.empty() ? SDK_S_OK : SDK_E_INVALIDARG;
}

} // namespace

SDK_EXPORT int RvdSim_Reset()
{
    return restart(raverad::loadConfig());
}

// A null text is refused before anything is reset, so the running simulation stays as it was.
SDK_EXPORT int RvdSim_Configure(const char* text)
{
    if (!text)
        return SDK_E_POINTER;
    return restart(raverad::parseConfig(text));
}

SDK_EXPORT int RvdSim_SetStepped(int on)
{
    Simulator::instance().setStepped(on != 0);
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_Step(SdkHandle h, int frames)
{
    return withCamera(h, [&](SimCamera& c) { return c.step(frames); });
}

SDK_EXPORT int RvdSim_MoveStage(double x, double y, double focus)
{
    // The finiteness tests are needed beside the ranges because every comparison with NaN is
    // false, so NaN would pass them. The limits themselves are allowed: x = -1e9 is accepted,
    // focus = 1000001 is not.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(focus) || std::abs(x) > 1e9 ||
        std::abs(y) > 1e9 || std::abs(focus) > 1e6)
        return SDK_E_INVALIDARG;
    Simulator::instance().stage().move(raverad::StagePosition{x, y, focus});
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_Stage(double* x, double* y, double* focus)
{
    if (!x || !y || !focus)
        return SDK_E_POINTER;
    // Copied once, so the three outputs come from the same reading of the stage.
    const raverad::StagePosition p = Simulator::instance().stage().position();
    *x = p.x;
    *y = p.y;
    *focus = p.focus;
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_FieldOfView(SdkHandle h, double* left, double* top, double* pixel)
{
    return withCamera(h, [&](SimCamera& c) { return c.fieldOfView(left, top, pixel); });
}

SDK_EXPORT double RvdSim_Depth(double x, double y)
{
    return standin::specimenDepth(x, y);
}

SDK_EXPORT int RvdSim_SetPlugged(int index, int plugged)
{
    return Simulator::instance().setPlugged(index, plugged != 0);
}

SDK_EXPORT int RvdSim_SetCovered(int index, int covered)
{
    return Simulator::instance().setCovered(index, covered != 0);
}

SDK_EXPORT int RvdSim_RaiseEvent(SdkHandle h, uint32_t event)
{
    return withCamera(h, [&](SimCamera& c) { return c.raise(event); });
}

SDK_EXPORT int RvdSim_ExternalPulse(SdkHandle h, int pulses)
{
    return withCamera(h, [&](SimCamera& c) { return c.externalPulse(pulses); });
}

SDK_EXPORT int RvdSim_FailNext(const char* entry, int32_t status, int times)
{
    if (!entry)
        return SDK_E_POINTER;
    return Simulator::instance().failNext(entry, status, times);
}

SDK_EXPORT int RvdSim_CallLog(char* buffer, int capacity)
{
    // A negative capacity has to become 0 here; converted directly, -1 would turn into the largest
    // size_t and pass for a huge buffer.
    const size_t length = Simulator::instance().copyLog(buffer, capacity > 0 ? size_t(capacity) : 0);
    // Capped so that a very long log cannot come out as a negative int, which a caller would read
    // as a failure status.
    return int(std::min<size_t>(length, INT32_MAX));
}

SDK_EXPORT int RvdSim_ClearLog()
{
    Simulator::instance().clearLog();
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_IoValue(SdkHandle h, uint32_t line, uint32_t code, int* value)
{
    return withCamera(h, [&](SimCamera& c) { return c.ioValue(line, code, value); });
}

SDK_EXPORT int RvdSim_SetStamp(int on)
{
    Simulator::instance().setStamping(on != 0);
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_AdvanceClock(double seconds)
{
    // Refusing negative and non-finite values keeps this hook from turning the clock back; 0 is
    // accepted.
    if (!std::isfinite(seconds) || seconds < 0)
        return SDK_E_INVALIDARG;
    raverad::advanceSimClock(seconds);
    return SDK_S_OK;
}

SDK_EXPORT int RvdSim_DeviceCount()
{
    return Simulator::instance().deviceCount();
}

SDK_EXPORT int RvdSim_ReportFrameRate(SdkHandle h, int frames, int milliseconds)
{
    return withCamera(h, [&](SimCamera& c) { return c.reportFrameRate(frames, milliseconds); });
}

// Every hook has exactly the type the header gives it.
#define CHECK_HOOK(name) static_assert(std::is_same_v<decltype(RvdSim_##name), RvdSim##name##Fn>);
// Expands to one assertion per listed name, for example RvdSim_Step against RvdSimStepFn. Tests
// resolve the hooks by name at run time, where no compiler compares the types, so a changed
// signature has to fail here. A hook left out of the list is not checked.
RAVERAD_SIM_HOOKS(CHECK_HOOK)
