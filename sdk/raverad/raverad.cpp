// The camera SDK's entry points, as the stand-in exports them: "DllPrefix" and every entry
// of the library, each a thin door into the simulator. A door applies an injected fault
// first, then checks the handle (null or closed: invalid argument; unplugged: device
// failure for all but close), calls the camera and writes the call to the log.
#include "sdkapi.h"
#include "simcamera.h"
#include "simulator.h"

#include <cstdio>
#include <string>
#include <type_traits>

using raverad::SimCamera;
using raverad::Simulator;
using Adjust = SimCamera::Adjust;
using Rect = SimCamera::Rect;

namespace {

// A type of its own for handles, so that overload resolution picks the argText that asks the
// simulator for the handle's text rather than a generic one.
struct Handle {
    SdkHandle h;
};
// Text that values() has already formatted; args() takes it over unchanged.
struct Values {
    std::string text;
};

std::string argText(const Handle& h)
{
    return Simulator::instance().handleText(h.h);
}
std::string argText(const Values& v)
{
    return v.text;
}
// Only null or not null is shown. Addresses differ from run to run and would make two logs of the
// same calls differ. Callback pointers land here as well as buffers.
template <typename T> std::string argText(T* p)
{
    return p ? "&" : "null";
}
// Restricted to arithmetic types, so that it does not compete with the overloads above. Small
// integer types are promoted to int by std::to_string, so a signed char of 5 is logged as 5 and
// not as a character.
template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0> std::string argText(T v)
{
    return std::to_string(v);
}

template <typename... Args> std::string args(const Args&... a)
{
    // The fold runs over the comma operator, which evaluates left to right, so the texts stand in
    // the order of the parameters. The separator is left out while the string is still empty:
    // args(640, 480) gives "640, 480".
    std::string s;
    ((s += (s.empty() ? "" : ", ") + argText(a)), ...);
    return s;
}

// Reads n elements of p, so the array must hold that many. The entries call this while building
// the arguments for onCamera, that is before the fault and the handle are looked at. The elements
// 10, 20, 30 give "[10, 20, 30]"; a null pointer gives "null" and is not read.
template <typename T> Values values(const T* p, int n)
{
    if (!p)
        return {"null"};
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? ", " : "") + std::to_string(p[i]);
    return {s + "]"};
}

std::string statusText(int32_t status)
{
    char text[16];
    // Failures are negative and are shown as the usual hexadecimal code: -1 becomes 0xffffffff.
    // Success codes stay decimal. The longest text has 11 characters with its terminator, so 16
    // are enough.
    std::snprintf(text, sizeof text, status < 0 ? "%#x" : "%d", status);
    return text;
}

void logCall(const char* entry, const std::string& arguments, const std::string& result)
{
    // Entries named with a leading underscore get the prefix here, so "_Stop" is logged as
    // "Rvd_Stop", while "DllEnumCamera" stays as it is. The name without the prefix is also the
    // one a fault must be planned under.
    Simulator::instance().log(std::string(entry[0] == '_' ? "Rvd" : "") + entry + "(" + arguments +
                              ") = " + result);
}

// The door of an entry that takes a camera handle and returns a status.
template <typename Body> int onCamera(const char* entry, SdkHandle h, const std::string& arguments, Body body)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    // When a fault is taken, its status is the answer: neither the handle nor the camera is
    // touched, so an injected failure changes no camera setting.
    if (!sim.takeFault(entry, status)) {
        // This local shared pointer keeps the camera alive until the body has returned, even if
        // another thread closes the handle meanwhile.
        std::shared_ptr<SimCamera> camera;
        status = sim.find(h, camera);
        // The body runs only for a known handle whose camera is still plugged in; its result
        // becomes the status of the entry.
        if (status == SDK_S_OK)
            status = camera->gone() ? SDK_E_GEN_FAILURE : body(*camera);
    }
    // Logged once the body has returned, so calls made from within the body stand in the log
    // before this one.
    logCall(entry, arguments, statusText(status));
    return status;
}

// The same for an entry that returns a plain number; `failed` when the handle is bad.
template <typename Body> int valueOfCamera(const char* entry, SdkHandle h, Body body)
{
    Simulator& sim = Simulator::instance();
    int32_t result;
    // An injected fault sets the returned number itself, since these entries have no separate
    // status.
    if (!sim.takeFault(entry, result)) {
        std::shared_ptr<SimCamera> camera;
        // A bad handle and an unplugged camera both give 0, which the caller cannot tell from a
        // camera that answers 0.
        result = sim.find(h, camera) == SDK_S_OK && !camera->gone() ? body(*camera) : 0;
    }
    // The result is a number and not a status, so a negative one is logged in decimal instead of
    // going through statusText.
    logCall(entry, args(Handle{h}), std::to_string(result));
    return result;
}

std::string idText(const char16_t* id)
{
    if (!id)
        return "null";
    std::string s = "\"";
    // At most 64 UTF-16 units are read, and the loop stops early at a terminator. Units outside
    // ASCII become '?', so a character stored as a surrogate pair shows as two of them.
    for (int i = 0; i < 64 && id[i]; ++i)
        s += id[i] < 0x80 ? char(id[i]) : '?';
    return s + "\"";
}

} // namespace

// The first part of the names of the entries below, the same text that logCall puts before an
// underscore. This entry takes no fault and writes nothing to the log.
SDK_EXPORT const char* DllPrefix()
{
    return "Rvd";
}

SDK_EXPORT SdkHandle Rvd_Open(const char16_t* id)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    // The fault's status serves only as a flag: whatever was planned, the caller gets null, and
    // the simulator is not asked to open anything.
    SdkHandle h = sim.takeFault("_Open", status) ? nullptr : sim.open(id);
    logCall("_Open", idText(id), sim.handleText(h));
    return h;
}

// Does not go through onCamera, because that would refuse an unplugged camera, whose handle must
// still be closable. With an injected fault sim.close is not called, so the handle stays open and
// the caller can try again.
SDK_EXPORT int Rvd_Close(SdkHandle h)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    if (!sim.takeFault("_Close", status))
        status = sim.close(h);
    logCall("_Close", args(Handle{h}), statusText(status));
    return status;
}

// No capacity is passed, so the caller's array must have room for as many records as the simulator
// can list. The records show in the log only as "&" or "null"; the count is what tells what was
// found.
SDK_EXPORT int DllEnumCamera(SdkDeviceRecord* records)
{
    Simulator& sim = Simulator::instance();
    int32_t count;
    // The value of a fault is returned as the count, so a fault of 0 looks like a computer with no
    // camera attached.
    if (!sim.takeFault("DllEnumCamera", count))
        count = sim.enumerate(records);
    logCall("DllEnumCamera", args(records), std::to_string(count));
    return count;
}

SDK_EXPORT int Rvd_StartPullModeWithCallback(SdkHandle h, SdkPullCallback callback, void* context)
{
    // The lambda may capture the parameters by reference because onCamera runs it before returning
    // and does not keep it. The same holds for the entries below.
    return onCamera("_StartPullModeWithCallback", h, args(Handle{h}, callback, context),
                    [&](SimCamera& c) { return c.startPull(callback, context); });
}

// The door checks only the handle and whether the camera is plugged in. The pointers and the bit
// depth reach pullImage as they were given.
SDK_EXPORT int Rvd_PullImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return onCamera("_PullImage", h, args(Handle{h}, frame, bitsPerPixel, width, height),
                    [&](SimCamera& c) { return c.pullImage(frame, bitsPerPixel, width, height); });
}

// Does the same as Rvd_PullImage. Only the name differs, so a fault planned for one of the two
// does not hit the other.
SDK_EXPORT int Rvd_PullImageV2(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return onCamera("_PullImageV2", h, args(Handle{h}, frame, bitsPerPixel, width, height),
                    [&](SimCamera& c) { return c.pullImage(frame, bitsPerPixel, width, height); });
}

SDK_EXPORT int Rvd_PullStillImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return onCamera("_PullStillImage", h, args(Handle{h}, frame, bitsPerPixel, width, height),
                    [&](SimCamera& c) { return c.pullStill(frame, bitsPerPixel, width, height); });
}

// Shares pullStill with Rvd_PullStillImage, again with a fault name and a log name of its own.
SDK_EXPORT int Rvd_PullStillImageV2(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return onCamera("_PullStillImageV2", h, args(Handle{h}, frame, bitsPerPixel, width, height),
                    [&](SimCamera& c) { return c.pullStill(frame, bitsPerPixel, width, height); });
}

SDK_EXPORT int Rvd_Stop(SdkHandle h)
{
    return onCamera("_Stop", h, args(Handle{h}), [&](SimCamera& c) { return c.stop(); });
}

// The index is signed here but unsigned in Rvd_put_eSize, so -1 reaches the camera as -1 and is
// logged that way.
SDK_EXPORT int Rvd_Snap(SdkHandle h, int resolutionIndex)
{
    return onCamera("_Snap", h, args(Handle{h}, resolutionIndex),
                    [&](SimCamera& c) { return c.snap(resolutionIndex); });
}

SDK_EXPORT int Rvd_put_Size(SdkHandle h, int width, int height)
{
    return onCamera("_put_Size", h, args(Handle{h}, width, height),
                    [&](SimCamera& c) { return c.putSize(width, height); });
}

SDK_EXPORT int Rvd_get_Size(SdkHandle h, int* width, int* height)
{
    return onCamera("_get_Size", h, args(Handle{h}, width, height),
                    [&](SimCamera& c) { return c.getSize(width, height); });
}

// Answers from the same getSize as Rvd_get_Size, so the simulator makes no difference between the
// two sizes.
SDK_EXPORT int Rvd_get_FinalSize(SdkHandle h, int* width, int* height)
{
    return onCamera("_get_FinalSize", h, args(Handle{h}, width, height),
                    [&](SimCamera& c) { return c.getSize(width, height); });
}

// Selects the size by index, where Rvd_put_Size passes width and height. The index is unsigned: a
// caller's -1 arrives, and is logged, as 4294967295.
SDK_EXPORT int Rvd_put_eSize(SdkHandle h, uint32_t index)
{
    return onCamera("_put_eSize", h, args(Handle{h}, index),
                    [&](SimCamera& c) { return c.putResolution(index); });
}

SDK_EXPORT int Rvd_get_eSize(SdkHandle h, uint32_t* index)
{
    return onCamera("_get_eSize", h, args(Handle{h}, index),
                    [&](SimCamera& c) { return c.getResolution(index); });
}

SDK_EXPORT int Rvd_get_ResolutionRatio(SdkHandle h, int index, int* a, int* b)
{
    return onCamera("_get_ResolutionRatio", h, args(Handle{h}, index, a, b),
                    [&](SimCamera& c) { return c.resolutionRatio(index, a, b); });
}

SDK_EXPORT int Rvd_get_AutoExpoEnable(SdkHandle h, int* enable)
{
    return onCamera("_get_AutoExpoEnable", h, args(Handle{h}, enable),
                    [&](SimCamera& c) { return c.getAutoExposure(enable); });
}

SDK_EXPORT int Rvd_put_AutoExpoEnable(SdkHandle h, int enable)
{
    return onCamera("_put_AutoExpoEnable", h, args(Handle{h}, enable),
                    [&](SimCamera& c) { return c.putAutoExposure(enable); });
}

SDK_EXPORT int Rvd_get_AutoExpoTarget(SdkHandle h, uint16_t* target)
{
    return onCamera("_get_AutoExpoTarget", h, args(Handle{h}, target),
                    [&](SimCamera& c) { return c.getAutoTarget(target); });
}

// The target is 16 bits wide, so a larger number is cut by the conversion before it gets here:
// 65546 arrives as 10.
SDK_EXPORT int Rvd_put_AutoExpoTarget(SdkHandle h, uint16_t target)
{
    return onCamera("_put_AutoExpoTarget", h, args(Handle{h}, target),
                    [&](SimCamera& c) { return c.putAutoTarget(target); });
}

SDK_EXPORT int Rvd_get_ExpoTime(SdkHandle h, uint32_t* microseconds)
{
    return onCamera("_get_ExpoTime", h, args(Handle{h}, microseconds),
                    [&](SimCamera& c) { return c.getExposure(microseconds); });
}

// In microseconds, so one second is 1000000. The 32 bits reach to 4294967295, a little over 71
// minutes.
SDK_EXPORT int Rvd_put_ExpoTime(SdkHandle h, uint32_t microseconds)
{
    return onCamera("_put_ExpoTime", h, args(Handle{h}, microseconds),
                    [&](SimCamera& c) { return c.putExposure(microseconds); });
}

// All three results come from one exposureRange call; their pointers are passed on without a null
// check at this door.
SDK_EXPORT int Rvd_get_ExpTimeRange(SdkHandle h, uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue)
{
    return onCamera("_get_ExpTimeRange", h, args(Handle{h}, minimum, maximum, defaultValue),
                    [&](SimCamera& c) { return c.exposureRange(minimum, maximum, defaultValue); });
}

SDK_EXPORT int Rvd_get_ExpoAGain(SdkHandle h, uint16_t* percent)
{
    return onCamera("_get_ExpoAGain", h, args(Handle{h}, percent),
                    [&](SimCamera& c) { return c.getGain(percent); });
}

// Cut to 16 bits like the exposure target, with 65535 as the largest gain that can be passed.
SDK_EXPORT int Rvd_put_ExpoAGain(SdkHandle h, uint16_t percent)
{
    return onCamera("_put_ExpoAGain", h, args(Handle{h}, percent),
                    [&](SimCamera& c) { return c.putGain(percent); });
}

SDK_EXPORT int Rvd_get_ExpoAGainRange(SdkHandle h, uint16_t* minimum, uint16_t* maximum,
                                      uint16_t* defaultValue)
{
    return onCamera("_get_ExpoAGainRange", h, args(Handle{h}, minimum, maximum, defaultValue),
                    [&](SimCamera& c) { return c.gainRange(minimum, maximum, defaultValue); });
}

// The status answers the request itself. The log shows whether a callback and a context were
// given, not what the callback is told.
SDK_EXPORT int Rvd_AwbOnce(SdkHandle h, SdkTempTintCallback callback, void* context)
{
    return onCamera("_AwbOnce", h, args(Handle{h}, callback, context),
                    [&](SimCamera& c) { return c.whiteBalanceOnce(callback, context); });
}

SDK_EXPORT int Rvd_AbbOnce(SdkHandle h, SdkBlackBalanceCallback callback, void* context)
{
    return onCamera("_AbbOnce", h, args(Handle{h}, callback, context),
                    [&](SimCamera& c) { return c.blackBalanceOnce(callback, context); });
}

SDK_EXPORT int Rvd_put_TempTint(SdkHandle h, int temperature, int tint)
{
    return onCamera("_put_TempTint", h, args(Handle{h}, temperature, tint),
                    [&](SimCamera& c) { return c.putTempTint(temperature, tint); });
}

SDK_EXPORT int Rvd_get_TempTint(SdkHandle h, int* temperature, int* tint)
{
    return onCamera("_get_TempTint", h, args(Handle{h}, temperature, tint),
                    [&](SimCamera& c) { return c.getTempTint(temperature, tint); });
}

// Three values are read for the log before the handle is checked, so rgb must be null or hold
// three elements even when the handle is bad. A null pointer is logged as "null" and still handed
// to the camera.
SDK_EXPORT int Rvd_put_BlackBalance(SdkHandle h, const uint16_t* rgb)
{
    return onCamera("_put_BlackBalance", h, args(Handle{h}, values(rgb, 3)),
                    [&](SimCamera& c) { return c.putBlackBalance(rgb); });
}

// The log shows rgb as a pointer only: the argument text is built before the call, when the array
// has not been filled yet.
SDK_EXPORT int Rvd_get_BlackBalance(SdkHandle h, uint16_t* rgb)
{
    return onCamera("_get_BlackBalance", h, args(Handle{h}, rgb),
                    [&](SimCamera& c) { return c.getBlackBalance(rgb); });
}

// The plain int settings: one getter and one setter each.
#define ADJUST_ENTRIES(name, which)                                                                          \
    SDK_EXPORT int Rvd_put_##name(SdkHandle h, int value)                                                    \
    {                                                                                                        \
        return onCamera("_put_" #name, h, args(Handle{h}, value),                                            \
                        [&](SimCamera& c) { return c.putAdjust(Adjust::which, value); });                    \
    }                                                                                                        \
    SDK_EXPORT int Rvd_get_##name(SdkHandle h, int* value)                                                   \
    {                                                                                                        \
        return onCamera("_get_" #name, h, args(Handle{h}, value),                                            \
                        [&](SimCamera& c) { return c.getAdjust(Adjust::which, value); });                    \
    }
// Each line makes two exports, here Rvd_put_Hue and Rvd_get_Hue, with the fault names "_put_Hue"
// and "_get_Hue". The first macro argument forms these names, the second picks the camera's
// setting. They differ for HZ, which sets Frequency, and for Mode, which sets BinSkip.
ADJUST_ENTRIES(Hue, Hue)
ADJUST_ENTRIES(Saturation, Saturation)
ADJUST_ENTRIES(Brightness, Brightness)
ADJUST_ENTRIES(Contrast, Contrast)
ADJUST_ENTRIES(Gamma, Gamma)
ADJUST_ENTRIES(Chrome, Chrome)
ADJUST_ENTRIES(VFlip, VFlip)
ADJUST_ENTRIES(HFlip, HFlip)
ADJUST_ENTRIES(HZ, Frequency)
ADJUST_ENTRIES(Mode, BinSkip)
#undef ADJUST_ENTRIES

SDK_EXPORT int Rvd_put_Speed(SdkHandle h, uint16_t level)
{
    // The level is passed on without a comparison to the number Rvd_get_MaxSpeed reports.
    return onCamera("_put_Speed", h, args(Handle{h}, level), [&](SimCamera& c) { return c.putSpeed(level); });
}

SDK_EXPORT int Rvd_get_Speed(SdkHandle h, uint16_t* level)
{
    return onCamera("_get_Speed", h, args(Handle{h}, level), [&](SimCamera& c) { return c.getSpeed(level); });
}

SDK_EXPORT int Rvd_get_FanMaxSpeed(SdkHandle h)
{
    // The lambda captures nothing, since the entry has no argument besides the handle.
    return valueOfCamera("_get_FanMaxSpeed", h, [](SimCamera& c) { return c.fanMaxSpeed(); });
}

SDK_EXPORT int Rvd_get_MaxSpeed(SdkHandle h)
{
    // Read from the camera's profile, not from a current setting. The cast gives the lambda the
    // int that valueOfCamera returns.
    return valueOfCamera("_get_MaxSpeed", h, [](SimCamera& c) { return int(c.profile().maxSpeed); });
}

SDK_EXPORT int Rvd_get_MaxBitDepth(SdkHandle h)
{
    return valueOfCamera("_get_MaxBitDepth", h, [](SimCamera& c) { return c.maxBitDepth(); });
}

// The index is a signed char, so negative values reach the camera as such; -1 is logged as -1.
SDK_EXPORT int Rvd_get_PixelFormatSupport(SdkHandle h, signed char index, int* format)
{
    return onCamera("_get_PixelFormatSupport", h, args(Handle{h}, index, format),
                    [&](SimCamera& c) { return c.pixelFormatSupport(index, format); });
}

SDK_EXPORT const char* Rvd_get_PixelFormatName(int format)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    // An injected fault gives an empty string and not null, because the log line below appends the
    // name and a std::string cannot be extended from a null pointer. The fault's status is not
    // used.
    const char* name = sim.takeFault("_get_PixelFormatName", status) ? "" : raverad::pixelFormatName(format);
    logCall("_get_PixelFormatName", args(format), std::string("\"") + name + "\"");
    return name;
}

#define RECT_ENTRIES(name, which)                                                                            \
    SDK_EXPORT int Rvd_put_##name(SdkHandle h, const int* ltrb)                                              \
    {                                                                                                        \
        return onCamera("_put_" #name, h, args(Handle{h}, values(ltrb, 4)),                                  \
                        [&](SimCamera& c) { return c.putRect(Rect::which, ltrb); });                         \
    }                                                                                                        \
    SDK_EXPORT int Rvd_get_##name(SdkHandle h, int* ltrb)                                                    \
    {                                                                                                        \
        return onCamera("_get_" #name, h, args(Handle{h}, ltrb),                                             \
                        [&](SimCamera& c) { return c.getRect(Rect::which, ltrb); });                         \
    }
// Each line makes a put and a get entry for one of the camera's rectangles. The put entry reads
// four ints for the log before the handle is checked, so 0, 0, 640, 480 shows as "[0, 0, 640,
// 480]"; the get entry logs only the pointer.
RECT_ENTRIES(AWBAuxRect, WhiteBalance)
RECT_ENTRIES(ABBAuxRect, BlackBalance)
RECT_ENTRIES(AEAuxRect, AutoExposure)
#undef RECT_ENTRIES

SDK_EXPORT int Rvd_put_Temperature(SdkHandle h, uint16_t tenthsCelsius)
{
    // The parameter is unsigned but carries a signed temperature, so the log converts it back:
    // -10.0 degrees is -100 tenths, arrives as 65436 and is logged as -100. The camera is given
    // the unconverted value.
    return onCamera("_put_Temperature", h, args(Handle{h}, int16_t(tenthsCelsius)),
                    [&](SimCamera& c) { return c.putTargetTemperature(tenthsCelsius); });
}

// Here the pointer type is already signed, so the caller needs no conversion for temperatures
// below zero.
SDK_EXPORT int Rvd_get_Temperature(SdkHandle h, int16_t* tenthsCelsius)
{
    return onCamera("_get_Temperature", h, args(Handle{h}, tenthsCelsius),
                    [&](SimCamera& c) { return c.getTemperature(tenthsCelsius); });
}

// Both arrays are read for the log before the handle is checked, so each must be null or hold four
// elements.
SDK_EXPORT int Rvd_put_LevelRange(SdkHandle h, const uint16_t* low4, const uint16_t* high4)
{
    return onCamera("_put_LevelRange", h, args(Handle{h}, values(low4, 4), values(high4, 4)),
                    [&](SimCamera& c) { return c.putLevels(low4, high4); });
}

SDK_EXPORT int Rvd_get_LevelRange(SdkHandle h, uint16_t* low4, uint16_t* high4)
{
    return onCamera("_get_LevelRange", h, args(Handle{h}, low4, high4),
                    [&](SimCamera& c) { return c.getLevels(low4, high4); });
}

SDK_EXPORT int Rvd_LevelRangeAuto(SdkHandle h)
{
    return onCamera("_LevelRangeAuto", h, args(Handle{h}), [&](SimCamera& c) { return c.autoLevels(); });
}

// Returns a status, not the histogram; the callback and its context are handed to the camera.
SDK_EXPORT int Rvd_GetHistogram(SdkHandle h, SdkHistogramCallback callback, void* context)
{
    return onCamera("_GetHistogram", h, args(Handle{h}, callback, context),
                    [&](SimCamera& c) { return c.setHistogram(callback, context); });
}

// One entry for many settings: option says which one, and the camera decides whether it knows the
// number. The log shows it as a plain decimal.
SDK_EXPORT int Rvd_put_Option(SdkHandle h, uint32_t option, int value)
{
    return onCamera("_put_Option", h, args(Handle{h}, option, value),
                    [&](SimCamera& c) { return c.putOption(option, value); });
}

SDK_EXPORT int Rvd_get_Option(SdkHandle h, uint32_t option, int* value)
{
    return onCamera("_get_Option", h, args(Handle{h}, option, value),
                    [&](SimCamera& c) { return c.getOption(option, value); });
}

// All four numbers are unsigned, so a caller's -2 arrives and is logged as 4294967294.
SDK_EXPORT int Rvd_put_Roi(SdkHandle h, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return onCamera("_put_Roi", h, args(Handle{h}, x, y, width, height),
                    [&](SimCamera& c) { return c.putRoi(x, y, width, height); });
}

SDK_EXPORT int Rvd_get_Roi(SdkHandle h, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height)
{
    return onCamera("_get_Roi", h, args(Handle{h}, x, y, width, height),
                    [&](SimCamera& c) { return c.getRoi(x, y, width, height); });
}

// The count has 16 bits, so a caller's -1 arrives as 65535.
SDK_EXPORT int Rvd_Trigger(SdkHandle h, uint16_t count)
{
    return onCamera("_Trigger", h, args(Handle{h}, count), [&](SimCamera& c) { return c.trigger(count); });
}

// Reading and writing share this entry: value goes in, and result is a pointer the camera may
// write through. Both are passed on whatever the code is.
SDK_EXPORT int Rvd_IoControl(SdkHandle h, uint32_t line, uint32_t code, int value, int* result)
{
    return onCamera("_IoControl", h, args(Handle{h}, line, code, value, result),
                    [&](SimCamera& c) { return c.ioControl(line, code, value, result); });
}

// Takes no camera handle, so it turns to the simulator directly instead of going through onCamera.
// A null callback is passed on and logged as "null".
SDK_EXPORT int Rvd_GigeEnable(SdkHotPlugCallback callback, void* context)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    if (!sim.takeFault("_GigeEnable", status))
        status = sim.setHotPlug(callback, context);
    logCall("_GigeEnable", args(callback, context), statusText(status));
    return status;
}

// Flat field and fixed pattern share correctionOnce; the option number passed to it is all that
// separates this entry from Rvd_FpncOnce.
SDK_EXPORT int Rvd_FfcOnce(SdkHandle h)
{
    return onCamera("_FfcOnce", h, args(Handle{h}),
                    [&](SimCamera& c) { return c.correctionOnce(raverad::OptFlatField); });
}

SDK_EXPORT int Rvd_FpncOnce(SdkHandle h)
{
    return onCamera("_FpncOnce", h, args(Handle{h}),
                    [&](SimCamera& c) { return c.correctionOnce(raverad::OptFixedPattern); });
}

SDK_EXPORT int Rvd_get_FrameRate(SdkHandle h, uint32_t* frames, uint32_t* milliseconds, uint32_t* total)
{
    return onCamera("_get_FrameRate", h, args(Handle{h}, frames, milliseconds, total),
                    [&](SimCamera& c) { return c.frameRate(frames, milliseconds, total); });
}

// No length is passed along, so the array must be as long as focusMotor expects; the parameter's
// name puts that at seven ints.
SDK_EXPORT int Rvd_get_FocusMotor(SdkHandle h, int* values7)
{
    return onCamera("_get_FocusMotor", h, args(Handle{h}, values7),
                    [&](SimCamera& c) { return c.focusMotor(values7); });
}

SDK_EXPORT int DllputPrivateFlag(uint32_t flag, uint32_t value)
{
    Simulator& sim = Simulator::instance();
    int32_t status;
    // Any flag and value succeed without effect, but the call still takes an injected fault and
    // appears in the log.
    if (!sim.takeFault("DllputPrivateFlag", status))
        status = SDK_S_OK; // no private flag changes anything here
    logCall("DllputPrivateFlag", args(flag, value), statusText(status));
    return status;
}

// Every export has exactly the type the program's table expects.
#define CHECK_ENTRY(slot, kind, name, fail)                                                                  \
    static_assert(std::is_same_v<decltype(SDK_EXPORT_NAME(Rvd, kind, name)), SDK_FN_TYPE(Cam, kind, name)>);
// Expands to one compile-time check per entry of the table and adds no code to the library. An
// entry in the table without an export here, or with one differing in a single parameter type,
// such as int for uint16_t, stops the build instead of failing when called through the wrong
// pointer type.
SDK_CAMERA_ENTRIES(CHECK_ENTRY)
