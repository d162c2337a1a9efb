// The USB camera's parameter record: the probe of what the model offers, the stored
// values laid over it, the push to the device in a fixed order, storing at closing, and
// the region rectangles kept in the device, the settings group and the live view.
#include "ztucamera.h"

#include "settingsaccess.h"
#include "sdkfunctiontable.h"

#include <algorithm>
#include <climits>

namespace {

// Counts from 0 at the lowest bit, so n has to stay within 0 to 63; a wider shift is undefined.
// With flags 0x30, bits 4 and 5 are set and bit 6 is not.
bool bit(uint64_t flags, int n)
{
    return (flags >> n) & 1u;
}

void setEntry(CameraParam& p, int entry, qint64 value, qint64 minimum, qint64 maximum, bool supported)
{
    p[entry].value = value;
    p[entry].minimum = minimum;
    p[entry].maximum = maximum;
    p[entry].supported = supported;
}

// Asks whether the device knows the call, not whether the call succeeded: a status other than
// SDK_E_NOTIMPL counts, errors included. The out variables passed to such calls are therefore
// given a usable value beforehand, because that value may end up in the record.
bool answered(int status)
{
    return status != SDK_E_NOTIMPL;
}

// The key of the pixel format the user chose, in the camera's group.
const char* const pixelFormatKey = "PixelFormat";

} // namespace

// Builds the record in layers: start values, then what the device reports, then the stored
// settings. The order matters because each layer overwrites the one before. Returns null without
// an open handle; otherwise the caller receives a record allocated here, while the camera keeps
// its own copy in currentParams. No Cam_put call is made; applyParams does the pushing.
pCameraParam ZtUCamera::loadParamsCfg()
{
    if (!handle)
        return nullptr;
    SdkFunctionTable& sdk = *sdkTable;
    const uint64_t flags = modelFlags();
    const bool lines = hasIoLines();
    const int previewCount = sdkModelPreviewCount(device.model);
    const int stillCount = sdkModelStillCount(device.model);
    auto* record = new CameraParam;
    CameraParam& p = *record;

    // Start values.
    setEntry(p, ParamPreviewResolution, 0, 0, std::max(previewCount - 1, 0), true);
    setEntry(p, ParamSnapResolution, 0, 0, std::max(stillCount - 1, 0), false);
    setEntry(p, ParamAutoExposureEnable, 1, 0, 1, true);
    setEntry(p, ParamAutoExposureTarget, 120, 16, 220, true);
    setEntry(p, ParamExposureComp, 0, 0, 2147483647, false);
    setEntry(p, ParamExposureTime, 0, 0, 0, true);
    setEntry(p, ParamExposureTimeEditable, 0, 0, 0, true);
    setEntry(p, ParamExposureGain, 0, 0, 0, true);
    setEntry(p, ParamWhiteBalanceTemp, 6503, 2000, 15000, true);
    setEntry(p, ParamWhiteBalanceTint, 1000, 200, 2500, true);
    setEntry(p, ParamSaturation, 128, 0, 255, true);
    setEntry(p, ParamHue, 0, -180, 180, true);
    setEntry(p, ParamBrightness, 0, -255, 255, true);
    setEntry(p, ParamMonochrome, 0, 0, 1, true);
    setEntry(p, ParamBinSkip, 0, 0, 1, false);
    setEntry(p, ParamTecSwitch, 0, 0, 1, false);
    setEntry(p, ParamFanSpeed, 0, 0, 1, false);
    setEntry(p, ParamHeat, 0, 0, 1, false);
    setEntry(p, ParamBitDepth, 0, 0, 1, false);
    setEntry(p, ParamTriggerSource, 0, 0, lines ? 5 : 1, false);
    setEntry(p, ParamTriggerNumber, 1, 1, 65534, false);
    // The upper limit is an unsigned literal widened to 64 bits. It stays at 4278845940, above
    // INT_MAX; held in an int it would turn negative and fall below the minimum.
    setEntry(p, ParamSharpness, 0x20000, 0x10000, qint64(0xFF0A01F4u), false);
    setEntry(p, ParamDenoise, 0, 0, 100, false);
    setEntry(p, ParamAutoWhiteBalance, 0, 0, 1, false);
    for (int e : {ParamWhiteBalanceRed, ParamWhiteBalanceGreen, ParamWhiteBalanceBlue})
        setEntry(p, e, 0, -127, 127, false);
    setEntry(p, ParamGamma, 100, 20, 180, true);
    setEntry(p, ParamContrast, 0, -255, 255, true);
    setEntry(p, ParamPowerFrequency, 2, 0, 2, true);
    // Without a model description the speed range collapses to 0 to 0; with one, the entry starts
    // at the highest speed.
    const qint64 maxSpeed = device.model ? qint64(device.model->maxSpeed) : 0;
    setEntry(p, ParamFrameSpeed, maxSpeed, 0, maxSpeed, true);
    setEntry(p, ParamHorizontalFlip, 0, 0, 1, true);
    setEntry(p, ParamVerticalFlip, 0, 0, 1, true);

    // Probes, in order.
    uint32_t index = 0;
    // The device's index is limited by the model's resolution count: with three resolutions, an
    // answer of 3 is stored as 2.
    if (answered(sdk.Cam_get_eSize(handle, &index)))
        p[ParamPreviewResolution].value = std::min<qint64>(index, p[ParamPreviewResolution].maximum);

    uint32_t expMin = 0, expMax = 0, expDefault = 0;
    const int expStatus = sdk.Cam_get_ExpTimeRange(handle, &expMin, &expMax, &expDefault);
    if (expStatus >= 0) {
        // The device reports unsigned 32-bit times, but the record stops at INT_MAX. Lowering the
        // top first and then the bottom to it keeps bottom <= top, without which std::clamp is
        // undefined. A reported range of 100 to 4000000000 becomes 100 to 2147483647.
        const qint64 top = std::min<qint64>(expMax, INT_MAX);
        const qint64 bottom = std::min<qint64>(expMin, top);
        setEntry(p, ParamExposureTime, std::clamp<qint64>(expDefault, bottom, top), bottom, top, true);
    } else if (answered(expStatus)) {
        // A range that could not be read: the exposure time cannot be set sensibly.
        p[ParamExposureTime].supported = false;
    }

    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    if (answered(sdk.Cam_get_ExpoAGainRange(handle, &gainMin, &gainMax, &gainDefault)))
        setEntry(p, ParamExposureGain, gainDefault, gainMin, gainMax, true);

    int formatCount = -1;
    const bool formatsAnswered = answered(sdk.Cam_get_PixelFormatSupport(handle, -1, &formatCount));
    // Pixel format and bit depth exclude each other. A count of exactly 2 goes to the bit depth
    // entry through option 6; another answered count goes to the pixel format entry through option
    // 26. If the device does not know the call, neither branch runs.
    if (formatsAnswered && formatCount != 2) {
        setEntry(p, ParamPixelFormat, optionValue(26, 0), 0, std::max(formatCount, 0), true);
        readPixelFormats();
    }
    int depth = 0;
    if (formatsAnswered && formatCount == 2 && answered(sdk.Cam_get_Option(handle, 6, &depth)))
        setEntry(p, ParamBitDepth, depth, 0, sdk.Cam_get_MaxBitDepth(handle), true);

    if (bit(flags, 4)) {
        for (int e : {ParamWhiteBalanceTemp, ParamWhiteBalanceTint, ParamBlackBalancePerChannel,
                      ParamSaturation, ParamHue, ParamBrightness, ParamMonochrome})
            p[e].supported = false;
        // A monochrome sensor has no colour mode to choose: it is always monochrome,
        // whatever a stored group says.
        setEntry(p, ParamMonochrome, 1, 1, 1, false);
    } else {
        p[ParamBlackBalancePerChannel].supported = true;
        int chrome = 0;
        if (answered(sdk.Cam_get_Chrome(handle, &chrome)))
            p[ParamMonochrome].value = chrome;
    }
    p[ParamBlackLevel].supported = bit(flags, 22);
    if (bit(flags, 5)) {
        p[ParamBinSkip].supported = true;
        int mode = 0;
        if (answered(sdk.Cam_get_Mode(handle, &mode)))
            p[ParamBinSkip].value = mode;
    }
    if (bit(flags, 7)) {
        // One option word carries both limits as signed 16-bit halves, the minimum in the low half
        // and the maximum in the high half. The casts to int16_t bring the sign back: 0x0190FE70
        // gives -400 from 0xFE70 and 400 from 0x0190.
        const int range = optionValue(109, 0);
        const qint64 low = int16_t(uint32_t(range) & 0xFFFFu);
        const qint64 high = int16_t(uint32_t(range) >> 16);
        setEntry(p, ParamTargetTemperature, optionValue(15, 0), low, high, true);
        // Tested inside the bit 7 branch, so the switch is offered only together with a target
        // temperature.
        if (bit(flags, 17))
            setEntry(p, ParamTecSwitch, optionValue(8, 0), 0, 1, true);
    }
    if (bit(flags, 16))
        setEntry(p, ParamFanSpeed, optionValue(7, 0), 0, sdk.Cam_get_FanMaxSpeed(handle), true);
    if (bit(flags, 39))
        setEntry(p, ParamHeat, optionValue(55, 0), 0, optionValue(54, 0), true);

    // Bits 19 and 20 are read as one number from 0 to 3: bit 20 alone gives 2, both together give
    // 3. Kinds 1 and 2 fix the source, so they set a value and leave the entry unsupported; kind 3
    // leaves a choice.
    const int triggerKind = int((flags >> 19) & 3u);
    switch (triggerKind) {
    case 1:
        p[ParamTriggerSource].value = lines ? 5 : 0;
        break;
    case 2:
        p[ParamTriggerSource].value = lines ? 0 : 1;
        break;
    case 3: {
        p[ParamTriggerSource].supported = true;
        int source = 0;
        // The current source is asked for only when the camera has I/O lines. Without lines, or
        // when the call returns a status other than 0, the source falls back to 0.
        if (lines && sdk.Cam_IoControl(handle, 0, 13, 0, &source) == 0)
            p[ParamTriggerSource].value = source;
        else
            p[ParamTriggerSource].value = 0;
        break;
    }
    default:
        break;
    }
    // The trigger time borrows its value and range from the exposure time, so this has to come
    // after the exposure range probe.
    if (triggerKind != 0)
        setEntry(p, ParamTriggerTime, p[ParamExposureTime].value, p[ParamExposureTime].minimum,
                 p[ParamExposureTime].maximum, true);
    // The sense is reversed here: a set bit 21 takes the entry away. The range 1 to 65534 from the
    // start values stays either way.
    p[ParamTriggerNumber].supported = !bit(flags, 21);

    // The three gain entries are views of the same device option, 25, and start with the same
    // value. applyParamRecord later decides which of them is sent.
    if (bit(flags, 26)) {
        const int gain = optionValue(25, -1);
        setEntry(p, ParamConversionGain, gain, 0, 0, true);
        if (bit(flags, 35))
            setEntry(p, ParamGainMode1, gain, 0, 0, true);
        if (bit(flags, 56))
            setEntry(p, ParamGainMode2, gain, 0, 0, true);
    }
    // Both flags fill the same entry from the same call; when both are set, the second pass simply
    // overwrites the first. In the answer, element 0 is the maximum, 1 the minimum and 2 the
    // current position. The zeroed array gives the range 0 to 0 if the call writes nothing.
    for (int focusBit : {37, 23}) {
        if (!bit(flags, focusBit))
            continue;
        int motor[7] = {0, 0, 0, 0, 0, 0, 0};
        sdk.Cam_get_FocusMotor(handle, motor);
        setEntry(p, ParamFocusPosition, motor[2], motor[1], motor[0], true);
    }
    if (bit(flags, 23))
        setEntry(p, ParamAutoFocus, 0, 0, 3, true);
    if (bit(flags, 43))
        setEntry(p, ParamLightSource, optionValue(67, 0), 0, optionValue(66, 0), true);
    p[ParamLowNoise].supported = bit(flags, 40);
    // A null pointer is passed because only the status matters: the call tests whether the option
    // exists, and the entry keeps its value.
    p[ParamAntiShutter].supported = answered(sdk.Cam_get_Option(handle, 75, nullptr));
    int value = 0;
    if (answered(sdk.Cam_get_Option(handle, 18, &value)))
        setEntry(p, ParamDebayer, value, 0, 0, true);
    value = 0;
    if (answered(sdk.Cam_get_Option(handle, 10, &value)))
        setEntry(p, ParamToneMapping, value, 0, 0, true);
    // Marks one of the two shutter entries, chosen by bit 36, so the camera is described as either
    // global or rolling.
    p[bit(flags, 36) ? ParamGlobalShutter : ParamRollingShutter].supported = true;
    // The shutter mode in force, shown by the misc panel: 0 the shutter above, 1 global reset.
    int shutterMode = 0;
    p[ParamGlobalReset].supported = answered(sdk.Cam_get_Option(handle, 58, &shutterMode));
    if (p[ParamGlobalReset].supported)
        p[ParamGlobalReset].value = shutterMode;
    if (bit(flags, 38)) {
        p[ParamPreciseFrameRate].supported = true;
        p[ParamPreciseFrameRate].value = optionValue(45, 0);
        p[ParamBandwidth].value = optionValue(46, 0);
    }
    p[ParamSharpness].supported = answered(sdk.Cam_get_Option(handle, 30, nullptr));
    p[ParamDenoise].supported = answered(sdk.Cam_get_Option(handle, 53, nullptr));
    // The whole 64-bit flag word does not fit the settings' signed range in every bit;
    // it is kept as its bit pattern.
    setEntry(p, ParamCapabilityFlags, qint64(flags), 0, 0, lines);

    // Stored values over the probe.
    defaultParams = p;
    const SettingsGroup group = cameraSettingsGroup(displayName());
    readCameraSettings(group, p);
    // The pixel format is stored by its code, taken back only when the device offers it.
    if (p[ParamPixelFormat].supported) {
        // The stored number is a format code, while the entry's maximum comes from the format
        // count, so that range cannot check it. The full int range lets every code through, and
        // the lookup in pixelFormats decides; an unknown code leaves the probed format in place.
        const qint64 code =
            readCameraInt(group, QLatin1String(pixelFormatKey), p[ParamPixelFormat].value, INT_MIN, INT_MAX);
        if (pixelFormats.contains(int(code)))
            p[ParamPixelFormat].value = code;
    }
    currentParams = p;
    // A stored focus position may no longer match the motor, so the position read from the device
    // wins over it. If the read fails, the value already in the record stays.
    if (currentParams[ParamFocusPosition].supported) {
        int position = 0;
        if (sdk.Cam_get_Option(handle, 36, &position) == 0)
            currentParams[ParamFocusPosition].value = position;
    }
    // Still resolutions are selectable separately only when the model lists as many of them as
    // preview resolutions. Otherwise the still index follows the preview index, even over a stored
    // one.
    stillSelectable = device.model && device.model->previewCount == device.model->stillCount;
    if (!stillSelectable)
        currentParams[ParamSnapResolution].value = currentParams[ParamPreviewResolution].value;
    *record = currentParams;
    return record;
}

void ZtUCamera::applyParams()
{
    applyParamRecord(currentParams);
}

// Sends the supported entries of the given record, which need not be currentParams, and ignores
// the returned statuses. Values are narrowed to the width each call takes, so they must already
// lie within their entry's range. Trigger, focus and light source entries are not sent from here.
void ZtUCamera::applyParamRecord(const CameraParam& p)
{
    if (!handle)
        return;
    SdkFunctionTable& sdk = *sdkTable;
    auto on = [&](int e) { return p[e].supported; };
    auto v = [&](int e) { return p[e].value; };
    if (on(ParamPreviewResolution))
        sdk.Cam_put_eSize(handle, uint32_t(v(ParamPreviewResolution)));
    if (on(ParamAutoExposureEnable))
        sdk.Cam_put_AutoExpoEnable(handle, int(v(ParamAutoExposureEnable)));
    if (on(ParamAutoExposureTarget))
        sdk.Cam_put_AutoExpoTarget(handle, uint16_t(v(ParamAutoExposureTarget)));
    if (on(ParamExposureTime))
        sdk.Cam_put_ExpoTime(handle, uint32_t(v(ParamExposureTime)));
    if (on(ParamExposureGain))
        sdk.Cam_put_ExpoAGain(handle, uint16_t(v(ParamExposureGain)));
    if (on(ParamHue))
        sdk.Cam_put_Hue(handle, int(v(ParamHue)));
    if (on(ParamSaturation))
        sdk.Cam_put_Saturation(handle, int(v(ParamSaturation)));
    if (on(ParamBrightness))
        sdk.Cam_put_Brightness(handle, int(v(ParamBrightness)));
    if (on(ParamContrast))
        sdk.Cam_put_Contrast(handle, int(v(ParamContrast)));
    if (on(ParamGamma))
        sdk.Cam_put_Gamma(handle, int(v(ParamGamma)));
    if (on(ParamFrameSpeed))
        sdk.Cam_put_Speed(handle, uint16_t(v(ParamFrameSpeed)));
    if (on(ParamHorizontalFlip))
        sdk.Cam_put_HFlip(handle, int(v(ParamHorizontalFlip)));
    if (on(ParamVerticalFlip))
        sdk.Cam_put_VFlip(handle, int(v(ParamVerticalFlip)));
    if (on(ParamPowerFrequency))
        sdk.Cam_put_HZ(handle, int(v(ParamPowerFrequency)));
    if (on(ParamBinSkip))
        sdk.Cam_put_Mode(handle, int(v(ParamBinSkip)));
    if (on(ParamMonochrome))
        sdk.Cam_put_Chrome(handle, int(v(ParamMonochrome)));
    if (on(ParamBitDepth))
        sdk.Cam_put_Option(handle, 6, int(v(ParamBitDepth)));
    if (on(ParamPixelFormat))
        sdk.Cam_put_Option(handle, 26, int(v(ParamPixelFormat)));
    if (on(ParamTecSwitch))
        sdk.Cam_put_Option(handle, 8, int(v(ParamTecSwitch)));
    if (on(ParamTargetTemperature))
        sdk.Cam_put_Option(handle, 15, int(v(ParamTargetTemperature)));
    if (on(ParamFanSpeed))
        sdk.Cam_put_Option(handle, 7, int(v(ParamFanSpeed)));
    if (on(ParamHeat))
        sdk.Cam_put_Option(handle, 55, int(v(ParamHeat)));
    // Three entries share option 25, so one value has to be chosen: ParamGainMode1 if supported,
    // then ParamGainMode2, then the plain conversion gain. With ParamGainMode1 supported at 2 and
    // the plain entry at 0, the device gets 2.
    if (on(ParamConversionGain)) {
        const int gain = int(on(ParamGainMode1) ? v(ParamGainMode1)
                             : on(ParamGainMode2) ? v(ParamGainMode2)
                                                  : v(ParamConversionGain));
        sdk.Cam_put_Option(handle, 25, gain);
    }
    // Temperature and tint travel in one call, so both entries must be supported before either is
    // sent.
    if (on(ParamWhiteBalanceTemp) && on(ParamWhiteBalanceTint))
        sdk.Cam_put_TempTint(handle, int(v(ParamWhiteBalanceTemp)), int(v(ParamWhiteBalanceTint)));
    if (on(ParamSharpness)) {
        int word = 0;
        sdk.Cam_get_Option(handle, 30, &word);
        const uint32_t packed = (uint32_t(word) & 0xFFFF0000u) | uint32_t(uint64_t(v(ParamSharpness)) & 0xFFFFFFFFu);
        sdk.Cam_put_Option(handle, 30, int(packed));
    }
    if (on(ParamDenoise))
        sdk.Cam_put_Option(handle, 53, int(v(ParamDenoise)));
    if (on(ParamAntiShutter))
        sdk.Cam_put_Option(handle, 75, int(v(ParamAntiShutter)));
    if (on(ParamDebayer))
        sdk.Cam_put_Option(handle, 18, int(v(ParamDebayer)));
    if (on(ParamToneMapping))
        sdk.Cam_put_Option(handle, 10, int(v(ParamToneMapping)));
}

// Needs the handle still open, so it has to run before the camera is closed. Values the device may
// have changed itself, such as the gain under auto exposure, are read back into currentParams
// first and then written to the settings group. A getter that does not return 0 leaves the value
// already held; entries not read back here, such as the exposure time, are written as
// currentParams has them.
void ZtUCamera::saveParamsCfg()
{
    if (!handle)
        return;
    SdkFunctionTable& sdk = *sdkTable;
    CameraParam& p = currentParams;
    int i = 0;
    uint16_t u16 = 0;
    if (sdk.Cam_get_AutoExpoEnable(handle, &i) == 0)
        p[ParamAutoExposureEnable].value = i;
    if (sdk.Cam_get_AutoExpoTarget(handle, &u16) == 0)
        p[ParamAutoExposureTarget].value = u16;
    if (sdk.Cam_get_ExpoAGain(handle, &u16) == 0)
        p[ParamExposureGain].value = u16;
    int temperature = 0, tint = 0;
    if (sdk.Cam_get_TempTint(handle, &temperature, &tint) == 0) {
        p[ParamWhiteBalanceTemp].value = temperature;
        p[ParamWhiteBalanceTint].value = tint;
    }
    // Works for getters that fill an int. Those that fill a uint16_t, such as target, gain and
    // speed, are called separately with u16, since their pointer type differs.
    auto readInt = [&](auto getter, int entry) {
        int value = 0;
        if (getter(handle, &value) == 0)
            p[entry].value = value;
    };
    readInt(sdk.Cam_get_Hue, ParamHue);
    readInt(sdk.Cam_get_Saturation, ParamSaturation);
    readInt(sdk.Cam_get_Brightness, ParamBrightness);
    readInt(sdk.Cam_get_Contrast, ParamContrast);
    readInt(sdk.Cam_get_Gamma, ParamGamma);
    if (sdk.Cam_get_Speed(handle, &u16) == 0)
        p[ParamFrameSpeed].value = u16;
    readInt(sdk.Cam_get_HZ, ParamPowerFrequency);
    readInt(sdk.Cam_get_VFlip, ParamVerticalFlip);
    readInt(sdk.Cam_get_HFlip, ParamHorizontalFlip);
    readInt(sdk.Cam_get_Chrome, ParamMonochrome);
    readInt(sdk.Cam_get_Mode, ParamBinSkip);

    // The group is found by the display name, as in loadParamsCfg, so the same name is needed for
    // the values to be found again.
    const SettingsGroup group = cameraSettingsGroup(displayName());
    writeCameraSettings(group, p);
    // Written under its own key as the format code, matching the separate read in loadParamsCfg.
    if (p[ParamPixelFormat].supported)
        writeCameraParam(group, QLatin1String(pixelFormatKey), p[ParamPixelFormat].value);
    // Brings the three rectangle members up to date from the device before they are stored; it
    // also emits auxRectChanged.
    syncAuxRects();
    int width = 0, height = 0;
    // Without a frame size the rectangles cannot be placed in the picture, so they are not
    // written. The settings above have been stored by then.
    if (sdk.Cam_get_Size(handle, &width, &height) < 0 || width <= 0 || height <= 0)
        return;
    const auto store = [&](const char* prefix, const QRect& rect) {
        // A QRect of zero width and height has its right and bottom one below its left and top.
        // Skipping it keeps a rectangle stored earlier from being overwritten by nothing. Both
        // sides must be empty for the skip.
        if (rect.right() == rect.left() - 1 && rect.bottom() == rect.top() - 1)
            return; // an empty rectangle
        writePixelAuxRect(group, prefix, rect);
    };
    store(auxRectWhiteBalanceKey, wbRect);
    store(auxRectBlackBalanceKey, bbRect);
    store(auxRectExposureKey, expRect);
}

// The flips in currentParams are used when the rectangles are sent, so loadParamsCfg has to run
// first. All three rectangles are read before the first is sent, and each then goes through
// onAuxRectChanged, which updates both the member and the device.
void ZtUCamera::loadAuxRects()
{
    if (!handle || displayName().isEmpty())
        return;
    int width = 0, height = 0;
    sdkTable->Cam_get_Size(handle, &width, &height);
    const SettingsGroup group = cameraSettingsGroup(displayName());
    const QSize frame(width, height);
    const QRect bb = readPixelAuxRect(group, auxRectBlackBalanceKey, frame);
    const QRect wb = readPixelAuxRect(group, auxRectWhiteBalanceKey, frame);
    const QRect ae = readPixelAuxRect(group, auxRectExposureKey, frame);
    onAuxRectChanged(bb, AUX_RECT_BB);
    onAuxRectChanged(wb, AUX_RECT_WB);
    onAuxRectChanged(ae, AUX_RECT_AE);
}

// The live view's rectangle follows the flipped picture, while the device counts in its unflipped
// one. The flips come from currentParams, so that record must match the device when this is
// called.
void ZtUCamera::auxRectToDevice(const QRect& rect, int out[4], int width, int height) const
{
    const QRect device = mirrorRect(rect, currentParams[ParamHorizontalFlip].value != 0,
                                    currentParams[ParamVerticalFlip].value != 0, QSize(width, height));
    out[0] = device.left();
    out[1] = device.top();
    out[2] = device.right();
    out[3] = device.bottom();
}

QRect ZtUCamera::auxRectFromDevice(const int in[4], int width, int height) const
{
    // The device answers right and bottom one past the rectangle.
    return mirrorRect(QRect(QPoint(in[0], in[1]), QPoint(in[2] - 1, in[3] - 1)),
                      currentParams[ParamHorizontalFlip].value != 0,
                      currentParams[ParamVerticalFlip].value != 0, QSize(width, height));
}

// The member keeps the rectangle as the view gave it, and the mirrored copy goes to the device. No
// signal is emitted, so a caller that wants others told has to do it separately. An unknown type
// changes nothing.
void ZtUCamera::onAuxRectChanged(QRect rect, eAuxRectType type)
{
    if (!handle)
        return;
    int width = 0, height = 0;
    sdkTable->Cam_get_Size(handle, &width, &height);
    int ltrb[4];
    auxRectToDevice(rect, ltrb, width, height);
    switch (type) {
    case AUX_RECT_AE:
        expRect = rect;
        sdkTable->Cam_put_AEAuxRect(handle, ltrb);
        break;
    case AUX_RECT_BB:
        bbRect = rect;
        sdkTable->Cam_put_ABBAuxRect(handle, ltrb);
        break;
    case AUX_RECT_WB:
        wbRect = rect;
        sdkTable->Cam_put_AWBAuxRect(handle, ltrb);
        break;
    default:
        break;
    }
}

void ZtUCamera::syncAuxRects()
{
    int width = 0, height = 0;
    if (handle)
        sdkTable->Cam_get_Size(handle, &width, &height);
    if (handle) {
        int ltrb[4] = {0, 0, 0, 0};
        sdkTable->Cam_get_AEAuxRect(handle, ltrb);
        expRect = auxRectFromDevice(ltrb, width, height);
        // Cleared between the reads so that a call that writes nothing yields an empty rectangle
        // instead of repeating the previous region.
        std::fill(ltrb, ltrb + 4, 0);
        sdkTable->Cam_get_AWBAuxRect(handle, ltrb);
        wbRect = auxRectFromDevice(ltrb, width, height);
        std::fill(ltrb, ltrb + 4, 0);
        sdkTable->Cam_get_ABBAuxRect(handle, ltrb);
        bbRect = auxRectFromDevice(ltrb, width, height);
    }
    // Emitted even without a handle; listeners then find the last known rectangles through
    // getAuxRects.
    emit auxRectChanged();
}

// Returns the cached members without asking the device, so call syncAuxRects first when fresh
// values are needed. A null pointer skips that rectangle. The three parameters share one type, so
// a swapped order compiles unnoticed: black balance, auto exposure, white balance.
void ZtUCamera::getAuxRects(QRect* blackBalance, QRect* autoExposure, QRect* whiteBalance)
{
    if (blackBalance)
        *blackBalance = bbRect;
    if (autoExposure)
        *autoExposure = expRect;
    if (whiteBalance)
        *whiteBalance = wbRect;
}
