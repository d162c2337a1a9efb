// The fixed record in which every camera kind describes its parameters: 54 entries of
// value, range and supported flag; the settings key of each stored entry; and the reading
// and writing of a camera's settings group with clamping.
#pragma once

#include "paramvalue.h"
#include "settingsaccess.h"

#include <QMetaType>
#include <QString>

#include <array>

// Positions in CameraParam.
enum CameraParamEntry {
    ParamPreviewResolution = 0, // index in the camera's resolution list
    ParamSnapResolution = 1,
    ParamAutoExposureEnable = 2,
    ParamAutoExposureTarget = 3,
    ParamExposureComp = 4, // low-light compensation of network cameras
    ParamExposureTime = 5, // microseconds
    ParamExposureTimeEditable = 6,
    ParamExposureGain = 7, // percent, 100 = 1.00x
    ParamWhiteBalanceTemp = 8,
    ParamWhiteBalanceTint = 9,
    ParamBlackBalancePerChannel = 10,
    ParamBlackLevel = 11,
    ParamAutoWhiteBalance = 12,
    ParamWhiteBalanceRed = 13,
    ParamWhiteBalanceGreen = 14,
    ParamWhiteBalanceBlue = 15,
    ParamSharpness = 16, // strength bits 0-15, radius bits 16-23, threshold bits 24-31
    ParamDenoise = 17,
    ParamSaturation = 18,
    ParamGamma = 19, // gamma x 100
    ParamContrast = 20,
    ParamHue = 21, // degrees
    ParamBrightness = 22,
    ParamPowerFrequency = 23, // 0 60 Hz, 1 50 Hz, 2 direct current
    ParamBitDepth = 24,       // 0 is 8 bits
    ParamFrameSpeed = 25,
    ParamHorizontalFlip = 26,
    ParamVerticalFlip = 27,
    ParamMonochrome = 28,
    ParamBinSkip = 29,
    ParamTecSwitch = 30,
    ParamTargetTemperature = 31, // tenths of a degree Celsius
    ParamFanSpeed = 32,
    ParamHeat = 33,
    ParamLowNoise = 34,
    ParamAntiShutter = 35,
    ParamDebayer = 36,
    ParamToneMapping = 37,
    ParamGlobalShutter = 38,
    ParamRollingShutter = 39,
    ParamGlobalReset = 40,
    ParamTriggerTime = 41, // microseconds, stored as "TriggerSwitch"
    ParamTriggerSource = 42,
    ParamTriggerNumber = 43,
    ParamCapabilityFlags = 44,
    ParamConversionGain = 45,
    ParamGainMode1 = 46,
    ParamGainMode2 = 47,
    ParamFocusPosition = 48,
    ParamAutoFocus = 49,
    ParamLightSource = 50,
    ParamPreciseFrameRate = 51,
    ParamBandwidth = 52,
    ParamPixelFormat = 53,
};

constexpr int cameraParamCount = 54;

struct CameraParam {
    std::array<ParamValue, cameraParamCount> entries{};

    ParamValue& operator[](int index) { return entries[size_t(index)]; }
    const ParamValue& operator[](int index) const { return entries[size_t(index)]; }
};
using pCameraParam = CameraParam*;

// The settings key of an entry, or nullptr for entries that are never stored.
const char* cameraParamKey(int entry);
// The entries read back from a camera's group (37 of them) and those written to it (the
// same plus the tone mapping, which is written but never read back).
const std::array<int, 37>& storedCameraParams();
const std::array<int, 38>& writtenCameraParams();

// Lays the values stored in the group over the record, each clamped to its entry's
// range; an absent key leaves the entry's value. Supported flags are neither stored nor
// read. cameraSettingsGroup (settingsaccess.h) makes the group from a camera's name.
void readCameraSettings(const SettingsGroup& group, CameraParam& params);
// Stores the current value of every written entry in the group.
void writeCameraSettings(const SettingsGroup& group, const CameraParam& params);

Q_DECLARE_METATYPE(pCameraParam)
