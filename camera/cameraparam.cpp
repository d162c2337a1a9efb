// Settings keys of the camera parameter record and the storing of a camera's group.
#include "cameraparam.h"

#include "settingsaccess.h"

namespace {

// Indexed by CameraParamEntry, so the order must follow that enum, and nullptr holds the place of
// an entry that is not stored. The spellings, "Sharpnesss" and "TargetTempture" included, are the
// keys of saved settings: after a change, values saved under the old key would no longer be found.
const char* const paramKeys[cameraParamCount] = {
    "PreviewResolution",
    "SnapResolution",
    "AutoExposureEnable",
    "AutoExposureTarget",
    "ExposureComp",
    "ExposureTime",
    nullptr,
    "ExposureAGain",
    "WhiteBalanceTemp",
    "WhiteBalanceTint",
    nullptr,
    nullptr,
    "AutoWhiteBalance",
    "WhiteBalanceR",
    "WhiteBalanceG",
    "WhiteBalanceB",
    "Sharpnesss",
    "Denoise",
    "Saturation",
    "Gamma",
    "Contrast",
    "Hue",
    "Brightness",
    "PowerFrequency",
    "BitDepth",
    "FrameSpeed",
    "HFlip",
    "VFlip",
    "MonochromeEnable",
    "BinSkip",
    "TecSwitch",
    "TargetTempture",
    "FanSpeedValue",
    "HeatValue",
    nullptr,
    "Antishutter",
    "Debayer",
    "ToneMapping",
    nullptr,
    nullptr,
    nullptr,
    "TriggerSwitch",
    "TriggerSource",
    "TriggerNumber",
    nullptr,
    "ConversionGain",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The order in which a group is read and written; the last, the tone mapping, is written
// but never read back.
constexpr std::array<int, 38> writtenEntries = {
    ParamAutoExposureEnable,
    ParamAutoExposureTarget,
    ParamExposureTime,
    ParamExposureGain,
    ParamExposureComp,
    ParamAutoWhiteBalance,
    ParamWhiteBalanceTemp,
    ParamWhiteBalanceTint,
    ParamWhiteBalanceRed,
    ParamWhiteBalanceGreen,
    ParamWhiteBalanceBlue,
    ParamHue,
    ParamSaturation,
    ParamBrightness,
    ParamContrast,
    ParamGamma,
    ParamMonochrome,
    ParamHorizontalFlip,
    ParamVerticalFlip,
    ParamPowerFrequency,
    ParamBinSkip,
    ParamFrameSpeed,
    ParamBitDepth,
    ParamPreviewResolution,
    ParamSnapResolution,
    ParamDenoise,
    ParamSharpness,
    ParamTecSwitch,
    ParamTargetTemperature,
    ParamFanSpeed,
    ParamHeat,
    ParamAntiShutter,
    ParamDebayer,
    ParamTriggerTime,
    ParamTriggerSource,
    ParamTriggerNumber,
    ParamConversionGain,
    ParamToneMapping,
};

} // namespace

// An index outside the table, such as -1 or 54, gives the same nullptr as an entry without a key.
const char* cameraParamKey(int entry)
{
    return entry >= 0 && entry < cameraParamCount ? paramKeys[entry] : nullptr;
}

const std::array<int, 37>& storedCameraParams()
{
    // Built once, on the first call, from the first 37 of the 38 written entries. Tone mapping is
    // left out only because it stands last, so a new stored entry must go before it and both array
    // sizes must grow.
    static const std::array<int, 37> entries = [] {
        std::array<int, 37> stored{};
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = writtenEntries[i];
        return stored;
    }();
    return entries;
}

const std::array<int, 38>& writtenCameraParams()
{
    return writtenEntries;
}

void readCameraSettings(const SettingsGroup& group, CameraParam& params)
{
    // Each listed entry needs a key in paramKeys, because the key is used here without a null
    // check.
    for (int entry : storedCameraParams()) {
        ParamValue& p = params[entry];
        // The entry itself is passed along for its range and present value, so the record must be
        // filled in before this call.
        p.value = readCameraParam(group, QLatin1String(paramKeys[entry]), p);
    }
}

void writeCameraSettings(const SettingsGroup& group, const CameraParam& params)
{
    // Writes every listed entry whether or not the camera supports it; the supported flag is not
    // consulted.
    for (int entry : writtenCameraParams())
        writeCameraParam(group, QLatin1String(paramKeys[entry]), params[entry].value);
}
