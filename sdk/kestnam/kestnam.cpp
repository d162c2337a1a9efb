// Stand-in for the network-camera SDK: exports "DllPrefix" and every entry of the library.
// Nothing is implemented yet: getters and actions answer "not implemented",
// enumeration finds no camera and open returns a null handle.
#include "sdkapi.h"

#include <type_traits>

#pragma GCC diagnostic ignored "-Wunused-parameter"

SDK_EXPORT const char* DllPrefix()
{
    return "Ksn";
}

SDK_EXPORT int Ksn_Enum(SdkNetDeviceRecord* records, int capacity)
{
    return 0;
}

SDK_EXPORT int Ksn_Init(SdkNetEventCallback callback, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_Fini()
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_Close(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_CloseVideo(void* writer)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT void* Ksn_OpenVideo(int width, int height, int frameRate, int timeScale, int quality, const char* utf8Path, int flags)
{
    return nullptr;
}

SDK_EXPORT int Ksn_WriteVideo(void* writer, const void* frame, int64_t timestampMs)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT SdkHandle Ksn_Open(const SdkNetDeviceRecord* device)
{
    return nullptr;
}

SDK_EXPORT int Ksn_StartPullModeWithCallback(SdkHandle h, void* context)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_Stop(SdkHandle h)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_get_Para(SdkHandle h, int id, int* value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_put_Para(SdkHandle h, int id, int value)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_get_Device(SdkHandle h, SdkNetDeviceRecord* device)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_get_Size(SdkHandle h, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_get_Resolution(const SdkNetDeviceRecord* device, int* sizes128)
{
    return 0;
}

SDK_EXPORT int Ksn_PullImage(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_PriFlag(int unused, int flag)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT int Ksn_Record(SdkHandle h, const char* utf8Path)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT void* MJPGDecoderOpen(uint32_t fourcc, int width, int height)
{
    return nullptr;
}

SDK_EXPORT int MJPGDecoderDecode(void* decoder, const void* data, int length, void* frame)
{
    return SDK_E_NOTIMPL;
}

SDK_EXPORT void MJPGDecoderClose(void* decoder)
{
}

// Every export has exactly the type the program's table expects.
#define CHECK_ENTRY(slot, kind, name, fail) \
    static_assert(std::is_same_v<decltype(SDK_EXPORT_NAME(Ksn, kind, name)), SDK_FN_TYPE(Net, kind, name)>);
SDK_NETWORK_ENTRIES(CHECK_ENTRY)
