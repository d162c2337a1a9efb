// The binary interface between the program and the two camera libraries it loads
// at start-up: the camera SDK (USB cameras) and the network-camera SDK (network
// cameras, video-file writer, MJPEG decoder). Records, callbacks, status codes and
// the type of every entry point live here, and nowhere else; the program and the
// stand-in libraries both include this header.
//
// Contract kept by both libraries (the program relies on it to stay safe):
//  - Every callback runs on a thread owned by the library, never inside the call
//    that registered it, and is handed back its context pointer unchanged.
//  - No callback for a handle or context runs, or starts, after the entry that ends
//    it has returned: camera "_Close" ends the pull, white-balance, black-balance and
//    histogram callbacks of that handle and "_Stop" its pull callbacks; camera
//    "_GetHistogram" with a null callback ends histogram delivery; "_GigeEnable" with
//    a null callback ends hot-plug notifications; network "_Close" ends the events of
//    that camera and "_Fini" every network event.
//  - The one exception: an ending entry called from inside a callback of the same
//    library cannot wait for the callback it is called from, nor, in the camera
//    library, for another of its callbacks then under way on another of its threads
//    (the two may be waiting on each other). It ends delivery and returns at once: no
//    callback it ends starts after it has returned, but those already under way, the
//    caller's own included, run to their end afterwards. Network "_Fini" called from
//    the event callback refuses with SDK_E_WRONG_THREAD instead and ends nothing.
//  - Enumeration fills at most the records the caller's array holds (128 for
//    "DllEnumCamera", the given capacity for network "_Enum", 64 resolutions for
//    "_get_Resolution"), and every string field is zero-terminated inside its field.
//  - Pull entries and the MJPEG decoder write at most sdkFrameStride(w) * h bytes for
//    the current frame size; nothing past it.
//  - A stale or null handle gives an error status, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define SDK_EXPORT extern "C" __declspec(dllexport)
#else
#define SDK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Status codes (32-bit signed; 0 is success, negative is failure)
// ---------------------------------------------------------------------------
constexpr int32_t SDK_S_OK = 0;
constexpr int32_t SDK_S_FALSE = 1;
constexpr int32_t SDK_E_NOTIMPL = static_cast<int32_t>(0x80004001u);
constexpr int32_t SDK_E_POINTER = static_cast<int32_t>(0x80004003u);
constexpr int32_t SDK_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t SDK_E_UNEXPECTED = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t SDK_E_INVALIDARG = static_cast<int32_t>(0x80070057u);
constexpr int32_t SDK_E_ACCESSDENIED = static_cast<int32_t>(0x80070005u);
constexpr int32_t SDK_E_WRONG_THREAD = static_cast<int32_t>(0x8001010Eu);
constexpr int32_t SDK_E_GEN_FAILURE = static_cast<int32_t>(0x8007001Fu);

// Bytes per row of a 24-bit frame: rows are padded to a multiple of 4 bytes.
constexpr int64_t sdkFrameStride(int64_t width)
{
    return (24 * width + 31) / 32 * 4;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
constexpr int SDK_MAX_USB_DEVICES = 128;      // array given to "DllEnumCamera"
constexpr int SDK_MAX_NET_DEVICES = 64;       // capacity given to network "_Enum"
constexpr int SDK_MAX_NET_RESOLUTIONS = 64;   // "_get_Resolution": widths 0..63, heights 64..127
constexpr int SDK_MODEL_RESOLUTIONS = 64;     // resolution slots of a model record
constexpr int SDK_NET_DESCRIPTORS = 63;       // parameter ids 1..63 of a network record

struct SdkResolution {
    uint32_t width;
    uint32_t height;
};

// Owned by the camera SDK; stays valid while the camera is listed or open.
struct SdkModelRecord {
    const char* name;                 // 0
    uint64_t flags;                   // 8: capability bits
    uint32_t maxSpeed;                // 16: highest speed level
    uint32_t previewCount;            // 20: number of preview resolutions
    uint32_t stillCount;              // 24: number of still resolutions
    uint32_t reserved28;              // 28
    uint32_t ioLineCount;             // 32: input/output lines, 0 = none
    uint32_t reserved36;              // 36
    uint32_t reserved40;              // 40
    SdkResolution resolutions[SDK_MODEL_RESOLUTIONS];  // 44 + 8 i
};

struct SdkDeviceRecord {
    char16_t displayName[64];         // 0: zero-terminated UTF-16
    char16_t id[64];                  // 128: zero-terminated UTF-16, given to "_Open"
    const SdkModelRecord* model;      // 256
};

struct SdkNetParamDescriptor {
    int32_t disabled;                 // 0 = the camera has the parameter
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
};

struct SdkNetDeviceRecord {
    char id[128];                     // 0: zero-terminated 8-bit
    char name[128];                   // 128: zero-terminated UTF-8
    char reserved256[388];            // 256..643
    uint32_t flags;                   // 644: capability bits
    char reserved648[16];             // 648..663
    SdkNetParamDescriptor descriptors[SDK_NET_DESCRIPTORS];  // 664 + 16 (id - 1)
};

static_assert(sizeof(SdkResolution) == 8, "resolution pair");
static_assert(offsetof(SdkModelRecord, flags) == 8, "model flags");
static_assert(offsetof(SdkModelRecord, maxSpeed) == 16, "model maxSpeed");
static_assert(offsetof(SdkModelRecord, previewCount) == 20, "model previewCount");
static_assert(offsetof(SdkModelRecord, stillCount) == 24, "model stillCount");
static_assert(offsetof(SdkModelRecord, ioLineCount) == 32, "model ioLineCount");
static_assert(offsetof(SdkModelRecord, resolutions) == 44, "model resolutions");
static_assert(offsetof(SdkDeviceRecord, displayName) == 0, "device displayName");
static_assert(offsetof(SdkDeviceRecord, id) == 128, "device id");
static_assert(offsetof(SdkDeviceRecord, model) == 256, "device model");
static_assert(sizeof(SdkDeviceRecord) == 264, "device record size");
static_assert(offsetof(SdkNetDeviceRecord, id) == 0, "net id");
static_assert(offsetof(SdkNetDeviceRecord, name) == 128, "net name");
static_assert(offsetof(SdkNetDeviceRecord, flags) == 644, "net flags");
static_assert(offsetof(SdkNetDeviceRecord, descriptors) == 664, "net descriptors");
static_assert(offsetof(SdkNetDeviceRecord, descriptors) + 35 * sizeof(SdkNetParamDescriptor) == 1224,
              "net descriptor of id 36");
static_assert(offsetof(SdkNetDeviceRecord, descriptors) + 36 * sizeof(SdkNetParamDescriptor) == 1240,
              "net descriptor of id 37");
static_assert(sizeof(SdkNetDeviceRecord) == 1672, "net record size");

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------
// Camera SDK: every streaming event (new image, still, balance done ...).
typedef void (*SdkPullCallback)(uint32_t event, void* context);
// Camera SDK: result of one-push white balance.
typedef void (*SdkTempTintCallback)(int temperature, int tint, void* context);
// Camera SDK: result of one-push black balance (the program passes null and
// waits for the black-balance event instead).
typedef void (*SdkBlackBalanceCallback)(const uint16_t* rgb, void* context);
// Camera SDK: four histograms of 256 values each; each value is a 32-bit float.
typedef void (*SdkHistogramCallback)(const float* a1, const float* a2, const float* a3, const float* a4,
                                     void* context);
// Camera SDK: the list of attached cameras changed.
typedef void (*SdkHotPlugCallback)(void* context);
// Network-camera SDK: every event of the SDK and of its open camera.
typedef void (*SdkNetEventCallback)(int event, int parameter, void* context);

// "DllPrefix": the prefix every prefixed entry name of a library starts with.
typedef const char* SdkDllPrefixFn();

// ---------------------------------------------------------------------------
// Entry-point types. The name of each type is built from the entry's table name:
// SdkNet<suffix>Fn / SdkCam<suffix>Fn for prefixed entries, Sdk<name>Fn otherwise.
// ---------------------------------------------------------------------------
typedef void* SdkHandle;

// Network-camera SDK
typedef int SdkNet_EnumFn(SdkNetDeviceRecord* records, int capacity);
typedef int SdkNet_InitFn(SdkNetEventCallback callback, void* context);
typedef int SdkNet_FiniFn();
typedef int SdkNet_CloseFn(SdkHandle h);
typedef int SdkNet_CloseVideoFn(void* writer);
typedef void* SdkNet_OpenVideoFn(int width, int height, int frameRate, int timeScale, int quality,
                                 const char* utf8Path, int flags);
typedef int SdkNet_WriteVideoFn(void* writer, const void* frame, int64_t timestampMs);
typedef SdkHandle SdkNet_OpenFn(const SdkNetDeviceRecord* device);
typedef int SdkNet_StartPullModeWithCallbackFn(SdkHandle h, void* context);
typedef int SdkNet_StopFn(SdkHandle h);
typedef int SdkNet_get_ParaFn(SdkHandle h, int id, int* value);
typedef int SdkNet_put_ParaFn(SdkHandle h, int id, int value);
typedef int SdkNet_get_DeviceFn(SdkHandle h, SdkNetDeviceRecord* device);
typedef int SdkNet_get_SizeFn(SdkHandle h, int* width, int* height);
typedef int SdkNet_get_ResolutionFn(const SdkNetDeviceRecord* device, int* sizes128);
typedef int SdkNet_PullImageFn(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height);
typedef int SdkNet_PriFlagFn(int unused, int flag);
typedef int SdkNet_RecordFn(SdkHandle h, const char* utf8Path);
typedef void* SdkMJPGDecoderOpenFn(uint32_t fourcc, int width, int height);
typedef int SdkMJPGDecoderDecodeFn(void* decoder, const void* data, int length, void* frame);
typedef void SdkMJPGDecoderCloseFn(void* decoder);

// Camera SDK
typedef SdkHandle SdkCam_OpenFn(const char16_t* id);
typedef int SdkCam_CloseFn(SdkHandle h);
typedef int SdkDllEnumCameraFn(SdkDeviceRecord* records);
typedef int SdkCam_StartPullModeWithCallbackFn(SdkHandle h, SdkPullCallback callback, void* context);
typedef int SdkCam_PullImageFn(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height);
typedef int SdkCam_PullImageV2Fn(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height);
typedef int SdkCam_PullStillImageFn(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height);
typedef int SdkCam_PullStillImageV2Fn(SdkHandle h, void* frame, int bitsPerPixel, int* width, int* height);
typedef int SdkCam_StopFn(SdkHandle h);
typedef int SdkCam_SnapFn(SdkHandle h, int resolutionIndex);
typedef int SdkCam_put_SizeFn(SdkHandle h, int width, int height);
typedef int SdkCam_get_SizeFn(SdkHandle h, int* width, int* height);
typedef int SdkCam_get_FinalSizeFn(SdkHandle h, int* width, int* height);
typedef int SdkCam_put_eSizeFn(SdkHandle h, uint32_t index);
typedef int SdkCam_get_eSizeFn(SdkHandle h, uint32_t* index);
typedef int SdkCam_get_ResolutionRatioFn(SdkHandle h, int index, int* a, int* b);
typedef int SdkCam_get_AutoExpoEnableFn(SdkHandle h, int* enable);
typedef int SdkCam_put_AutoExpoEnableFn(SdkHandle h, int enable);
typedef int SdkCam_get_AutoExpoTargetFn(SdkHandle h, uint16_t* target);
typedef int SdkCam_put_AutoExpoTargetFn(SdkHandle h, uint16_t target);
typedef int SdkCam_get_ExpoTimeFn(SdkHandle h, uint32_t* microseconds);
typedef int SdkCam_put_ExpoTimeFn(SdkHandle h, uint32_t microseconds);
typedef int SdkCam_get_ExpTimeRangeFn(SdkHandle h, uint32_t* minimum, uint32_t* maximum, uint32_t* defaultValue);
typedef int SdkCam_get_ExpoAGainFn(SdkHandle h, uint16_t* percent);
typedef int SdkCam_put_ExpoAGainFn(SdkHandle h, uint16_t percent);
typedef int SdkCam_get_ExpoAGainRangeFn(SdkHandle h, uint16_t* minimum, uint16_t* maximum, uint16_t* defaultValue);
typedef int SdkCam_AwbOnceFn(SdkHandle h, SdkTempTintCallback callback, void* context);
typedef int SdkCam_AbbOnceFn(SdkHandle h, SdkBlackBalanceCallback callback, void* context);
typedef int SdkCam_put_TempTintFn(SdkHandle h, int temperature, int tint);
typedef int SdkCam_get_TempTintFn(SdkHandle h, int* temperature, int* tint);
typedef int SdkCam_put_BlackBalanceFn(SdkHandle h, const uint16_t* rgb);
typedef int SdkCam_get_BlackBalanceFn(SdkHandle h, uint16_t* rgb);
typedef int SdkCam_put_HueFn(SdkHandle h, int value);
typedef int SdkCam_get_HueFn(SdkHandle h, int* value);
typedef int SdkCam_put_SaturationFn(SdkHandle h, int value);
typedef int SdkCam_get_SaturationFn(SdkHandle h, int* value);
typedef int SdkCam_put_BrightnessFn(SdkHandle h, int value);
typedef int SdkCam_get_BrightnessFn(SdkHandle h, int* value);
typedef int SdkCam_get_ContrastFn(SdkHandle h, int* value);
typedef int SdkCam_put_ContrastFn(SdkHandle h, int value);
typedef int SdkCam_get_GammaFn(SdkHandle h, int* value);
typedef int SdkCam_put_GammaFn(SdkHandle h, int value);
typedef int SdkCam_get_ChromeFn(SdkHandle h, int* value);
typedef int SdkCam_put_ChromeFn(SdkHandle h, int value);
typedef int SdkCam_get_VFlipFn(SdkHandle h, int* value);
typedef int SdkCam_put_VFlipFn(SdkHandle h, int value);
typedef int SdkCam_get_HFlipFn(SdkHandle h, int* value);
typedef int SdkCam_put_HFlipFn(SdkHandle h, int value);
typedef int SdkCam_put_SpeedFn(SdkHandle h, uint16_t level);
typedef int SdkCam_get_SpeedFn(SdkHandle h, uint16_t* level);
typedef int SdkCam_get_FanMaxSpeedFn(SdkHandle h);
typedef int SdkCam_get_MaxSpeedFn(SdkHandle h);
typedef int SdkCam_get_MaxBitDepthFn(SdkHandle h);
typedef int SdkCam_get_PixelFormatSupportFn(SdkHandle h, signed char index, int* format);
typedef const char* SdkCam_get_PixelFormatNameFn(int format);
typedef int SdkCam_put_HZFn(SdkHandle h, int frequency);
typedef int SdkCam_get_HZFn(SdkHandle h, int* frequency);
typedef int SdkCam_put_ModeFn(SdkHandle h, int skip);
typedef int SdkCam_get_ModeFn(SdkHandle h, int* skip);
typedef int SdkCam_put_AWBAuxRectFn(SdkHandle h, const int* ltrb);
typedef int SdkCam_get_AWBAuxRectFn(SdkHandle h, int* ltrb);
typedef int SdkCam_put_ABBAuxRectFn(SdkHandle h, const int* ltrb);
typedef int SdkCam_get_ABBAuxRectFn(SdkHandle h, int* ltrb);
typedef int SdkCam_put_AEAuxRectFn(SdkHandle h, const int* ltrb);
typedef int SdkCam_get_AEAuxRectFn(SdkHandle h, int* ltrb);
// The target is a signed value in tenths of a degree carried in 16 bits.
typedef int SdkCam_put_TemperatureFn(SdkHandle h, uint16_t tenthsCelsius);
typedef int SdkCam_get_TemperatureFn(SdkHandle h, int16_t* tenthsCelsius);
typedef int SdkCam_put_LevelRangeFn(SdkHandle h, const uint16_t* low4, const uint16_t* high4);
typedef int SdkCam_get_LevelRangeFn(SdkHandle h, uint16_t* low4, uint16_t* high4);
typedef int SdkCam_LevelRangeAutoFn(SdkHandle h);
typedef int SdkCam_GetHistogramFn(SdkHandle h, SdkHistogramCallback callback, void* context);
typedef int SdkCam_put_OptionFn(SdkHandle h, uint32_t option, int value);
typedef int SdkCam_get_OptionFn(SdkHandle h, uint32_t option, int* value);
typedef int SdkCam_put_RoiFn(SdkHandle h, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
typedef int SdkCam_get_RoiFn(SdkHandle h, uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height);
typedef int SdkCam_TriggerFn(SdkHandle h, uint16_t count);
typedef int SdkCam_IoControlFn(SdkHandle h, uint32_t line, uint32_t code, int value, int* result);
typedef int SdkCam_GigeEnableFn(SdkHotPlugCallback callback, void* context);
typedef int SdkCam_FfcOnceFn(SdkHandle h);
typedef int SdkCam_FpncOnceFn(SdkHandle h);
typedef int SdkCam_get_FrameRateFn(SdkHandle h, uint32_t* frames, uint32_t* milliseconds, uint32_t* total);
typedef int SdkCam_get_FocusMotorFn(SdkHandle h, int* values7);
typedef int SdkDllputPrivateFlagFn(uint32_t flag, uint32_t value);

// ---------------------------------------------------------------------------
// The entries of both libraries in table order.
// X(slot, kind, name, failure): kind P = exported as the library's prefix followed by
// name, kind N = exported as name; failure = what a call through a missing entry gives
// (S = SDK_E_NOTIMPL, Z = zero or null, V = nothing).
// ---------------------------------------------------------------------------
#define SDK_NETWORK_ENTRIES(X)                 \
    X(1, P, _Enum, Z)                          \
    X(2, P, _Init, S)                          \
    X(3, P, _Fini, S)                          \
    X(4, P, _Close, S)                         \
    X(5, P, _CloseVideo, S)                    \
    X(6, P, _OpenVideo, Z)                     \
    X(7, P, _WriteVideo, S)                    \
    X(8, P, _Open, Z)                          \
    X(9, P, _StartPullModeWithCallback, S)     \
    X(10, P, _Stop, S)                         \
    X(11, P, _get_Para, S)                     \
    X(12, P, _put_Para, S)                     \
    X(13, P, _get_Device, S)                   \
    X(14, P, _get_Size, S)                     \
    X(15, P, _get_Resolution, Z)               \
    X(16, P, _PullImage, S)                    \
    X(17, P, _PriFlag, S)                      \
    X(18, P, _Record, S)                       \
    X(19, N, MJPGDecoderOpen, Z)               \
    X(20, N, MJPGDecoderDecode, S)             \
    X(21, N, MJPGDecoderClose, V)

#define SDK_CAMERA_ENTRIES(X)                  \
    X(22, P, _Open, Z)                         \
    X(23, P, _Close, S)                        \
    X(24, N, DllEnumCamera, Z)                 \
    X(25, P, _StartPullModeWithCallback, S)    \
    X(26, P, _PullImage, S)                    \
    X(27, P, _PullImageV2, S)                  \
    X(28, P, _PullStillImage, S)               \
    X(29, P, _PullStillImageV2, S)             \
    X(30, P, _Stop, S)                         \
    X(31, P, _Snap, S)                         \
    X(32, P, _put_Size, S)                     \
    X(33, P, _get_Size, S)                     \
    X(34, P, _get_FinalSize, S)                \
    X(35, P, _put_eSize, S)                    \
    X(36, P, _get_eSize, S)                    \
    X(37, P, _get_ResolutionRatio, S)          \
    X(38, P, _get_AutoExpoEnable, S)           \
    X(39, P, _put_AutoExpoEnable, S)           \
    X(40, P, _get_AutoExpoTarget, S)           \
    X(41, P, _put_AutoExpoTarget, S)           \
    X(42, P, _get_ExpoTime, S)                 \
    X(43, P, _put_ExpoTime, S)                 \
    X(44, P, _get_ExpTimeRange, S)             \
    X(45, P, _get_ExpoAGain, S)                \
    X(46, P, _put_ExpoAGain, S)                \
    X(47, P, _get_ExpoAGainRange, S)           \
    X(48, P, _AwbOnce, S)                      \
    X(49, P, _AbbOnce, S)                      \
    X(50, P, _put_TempTint, S)                 \
    X(51, P, _get_TempTint, S)                 \
    X(52, P, _put_BlackBalance, S)             \
    X(53, P, _get_BlackBalance, S)             \
    X(54, P, _put_Hue, S)                      \
    X(55, P, _get_Hue, S)                      \
    X(56, P, _put_Saturation, S)               \
    X(57, P, _get_Saturation, S)               \
    X(58, P, _put_Brightness, S)               \
    X(59, P, _get_Brightness, S)               \
    X(60, P, _get_Contrast, S)                 \
    X(61, P, _put_Contrast, S)                 \
    X(62, P, _get_Gamma, S)                    \
    X(63, P, _put_Gamma, S)                    \
    X(64, P, _get_Chrome, S)                   \
    X(65, P, _put_Chrome, S)                   \
    X(66, P, _get_VFlip, S)                    \
    X(67, P, _put_VFlip, S)                    \
    X(68, P, _get_HFlip, S)                    \
    X(69, P, _put_HFlip, S)                    \
    X(70, P, _put_Speed, S)                    \
    X(71, P, _get_Speed, S)                    \
    X(72, P, _get_FanMaxSpeed, Z)              \
    X(73, P, _get_MaxSpeed, Z)                 \
    X(74, P, _get_MaxBitDepth, Z)              \
    X(75, P, _get_PixelFormatSupport, S)       \
    X(76, P, _get_PixelFormatName, Z)          \
    X(77, P, _put_HZ, S)                       \
    X(78, P, _get_HZ, S)                       \
    X(79, P, _put_Mode, S)                     \
    X(80, P, _get_Mode, S)                     \
    X(81, P, _put_AWBAuxRect, S)               \
    X(82, P, _get_AWBAuxRect, S)               \
    X(83, P, _put_ABBAuxRect, S)               \
    X(84, P, _get_ABBAuxRect, S)               \
    X(85, P, _put_AEAuxRect, S)                \
    X(86, P, _get_AEAuxRect, S)                \
    X(87, P, _put_Temperature, S)              \
    X(88, P, _get_Temperature, S)              \
    X(89, P, _put_LevelRange, S)               \
    X(90, P, _get_LevelRange, S)               \
    X(91, P, _LevelRangeAuto, S)               \
    X(92, P, _GetHistogram, S)                 \
    X(93, P, _put_Option, S)                   \
    X(94, P, _get_Option, S)                   \
    X(95, P, _put_Roi, S)                      \
    X(96, P, _get_Roi, S)                      \
    X(97, P, _Trigger, S)                      \
    X(98, P, _IoControl, S)                    \
    X(99, P, _GigeEnable, S)                   \
    X(100, P, _FfcOnce, S)                     \
    X(101, P, _FpncOnce, S)                    \
    X(102, P, _get_FrameRate, S)               \
    X(103, P, _get_FocusMotor, S)              \
    X(104, N, DllputPrivateFlag, S)

constexpr int SDK_ENTRY_COUNT = 104;

// Name helpers for code that expands the lists above.
#define SDK_CAT_(a, b) a##b
#define SDK_CAT(a, b) SDK_CAT_(a, b)
#define SDK_STR_(a) #a
#define SDK_STR(a) SDK_STR_(a)
// Type of an entry: SDK_FN_TYPE(Net, P, _Enum) -> SdkNet_EnumFn
#define SDK_FN_TYPE_P(lib, name) Sdk##lib##name##Fn
#define SDK_FN_TYPE_N(lib, name) Sdk##name##Fn
#define SDK_FN_TYPE(lib, kind, name) SDK_FN_TYPE_##kind(lib, name)
// Exported symbol of an entry for a given prefix token: SDK_EXPORT_NAME(Abc, P, _Open) -> Abc_Open
#define SDK_EXPORT_NAME_P(prefix, name) prefix##name
#define SDK_EXPORT_NAME_N(prefix, name) name
#define SDK_EXPORT_NAME(prefix, kind, name) SDK_EXPORT_NAME_##kind(prefix, name)

// ---------------------------------------------------------------------------
// Event codes
// ---------------------------------------------------------------------------
// Camera SDK pull callback
constexpr uint32_t SDK_EVENT_EXPOSURE = 1;
constexpr uint32_t SDK_EVENT_TEMPTINT = 2;
constexpr uint32_t SDK_EVENT_IMAGE = 4;
constexpr uint32_t SDK_EVENT_STILLIMAGE = 5;
constexpr uint32_t SDK_EVENT_BLACK = 8;
constexpr uint32_t SDK_EVENT_FFC = 9;
constexpr uint32_t SDK_EVENT_FPNC = 15;
constexpr uint32_t SDK_EVENT_ERROR = 128;
constexpr uint32_t SDK_EVENT_DISCONNECTED = 129;

// Network-camera SDK event callback
constexpr int SDK_NET_EVENT_DEVICELIST = 1;
constexpr int SDK_NET_EVENT_PARAMETER = 3;
constexpr int SDK_NET_EVENT_IMAGE = 4;
constexpr int SDK_NET_EVENT_ERROR = 128;

// Four-character code the MJPEG decoder is opened with.
constexpr uint32_t SDK_FOURCC_MJPG = 0x47504A4Du;
