// Stand-in for the camera SDK: exports "DllPrefix" and every entry of the library.
// Nothing is implemented yet: getters and actions answer "not implemented",
// enumeration finds no camera and open returns a null handle.
#include "sdkapi.h"

#include <type_traits>

#pragma GCC diagnostic ignored "-Wunused-parameter"

SDK_EXPORT const char* DllPrefix()
{
    return "Rvd";
}

SDK_EXPORT SdkHandle Rvd_Open(const char16_t* id)
{
    return nullptr;
}

SDK_EXPORT int Rvd_Close(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int DllEnumCamera(SdkDeviceRecord* records)
{
    return 0;
}

SDK_EXPORT int Rvd_StartPullModeWithCallback(SdkHandle h, SdkPullCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_PullImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_PullImageV2(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_PullStillImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_PullStillImageV2(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_Stop(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_Snap(SdkHandle h, int resolutionIndex)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Size(SdkHandle h, int width, int height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Size(SdkHandle h, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_FinalSize(SdkHandle h, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_eSize(SdkHandle h, uint32_t index)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_eSize(SdkHandle h, uint32_t* index)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ResolutionRatio(SdkHandle h, int index, int* a, int* b)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_AutoExpoEnable(SdkHandle h, int* enable)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_AutoExpoEnable(SdkHandle h, int enable)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_AutoExpoTarget(SdkHandle h, uint16_t* target)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_AutoExpoTarget(SdkHandle h, uint16_t target)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ExpoTime(SdkHandle h, uint32_t* microseconds)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_ExpoTime(SdkHandle h, uint32_t microseconds)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ExpTimeRange(SdkHandle h, uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ExpoAGain(SdkHandle h, uint16_t* percent)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_ExpoAGain(SdkHandle h, uint16_t percent)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ExpoAGainRange(SdkHandle h, uint16_t* minimum, uint16_t* maximum, uint16_t* defaultValue)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_AwbOnce(SdkHandle h, SdkTempTintCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_AbbOnce(SdkHandle h, SdkBlackBalanceCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_TempTint(SdkHandle h, int temperature, int tint)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_TempTint(SdkHandle h, int* temperature, int* tint)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_BlackBalance(SdkHandle h, const uint16_t* rgb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_BlackBalance(SdkHandle h, uint16_t* rgb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Hue(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Hue(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Saturation(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Saturation(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Brightness(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Brightness(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Contrast(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Contrast(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Gamma(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Gamma(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Chrome(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Chrome(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_VFlip(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_VFlip(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_HFlip(SdkHandle h, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_HFlip(SdkHandle h, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Speed(SdkHandle h, uint16_t level)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Speed(SdkHandle h, uint16_t* level)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_FanMaxSpeed(SdkHandle h)
{
    return 0;
}

SDK_EXPORT int Rvd_get_MaxSpeed(SdkHandle h)
{
    return 0;
}

SDK_EXPORT int Rvd_get_MaxBitDepth(SdkHandle h)
{
    return 0;
}

SDK_EXPORT int Rvd_get_PixelFormatSupport(SdkHandle h, signed char index, int* format)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT const char* Rvd_get_PixelFormatName(int format)
{
    return nullptr;
}

SDK_EXPORT int Rvd_put_HZ(SdkHandle h, int frequency)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_HZ(SdkHandle h, int* frequency)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Mode(SdkHandle h, int skip)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Mode(SdkHandle h, int* skip)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_AWBAuxRect(SdkHandle h, const int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_AWBAuxRect(SdkHandle h, int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_ABBAuxRect(SdkHandle h, const int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_ABBAuxRect(SdkHandle h, int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_AEAuxRect(SdkHandle h, const int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_AEAuxRect(SdkHandle h, int* ltrb)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Temperature(SdkHandle h, uint16_t tenthsCelsius)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Temperature(SdkHandle h, int16_t* tenthsCelsius)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_LevelRange(SdkHandle h, const uint16_t* low4, const uint16_t* high4)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_LevelRange(SdkHandle h, uint16_t* low4, uint16_t* high4)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_LevelRangeAuto(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_GetHistogram(SdkHandle h, SdkHistogramCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Option(SdkHandle h, uint32_t option, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Option(SdkHandle h, uint32_t option, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_put_Roi(SdkHandle h, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_Roi(SdkHandle h, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_Trigger(SdkHandle h, uint16_t count)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_IoControl(SdkHandle h, uint32_t line, uint32_t code, int value, int* result)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_GigeEnable(SdkHotPlugCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_FfcOnce(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_FpncOnce(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_FrameRate(SdkHandle h, uint32_t* frames, uint32_t* milliseconds, uint32_t* total)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Rvd_get_FocusMotor(SdkHandle h, int* values7)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int DllputPrivateFlag(uint32_t flag, uint32_t value)
{
    return SDK_E_NOTIMPL;
}

// Every export has exactly the type the program's table expects.
#define CHECK_ENTRY(slot, kind, name, fail) \
    static_assert(std::is_same_v<decltype(SDK_EXPORT_NAME(Rvd, kind, name)), SDK_FN_TYPE(Cam, kind, name)>);
SDK_CAMERA_ENTRIES(CHECK_ENTRY)
