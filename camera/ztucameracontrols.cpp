// The USB camera's control slots: value and selection setters, default buttons, white and
// black balance, sharpening, frame speed, pixel formats, cooling, histogram, flat-field
// and fixed-pattern correction, trigger mode and commands, and the input/output lines.
#include "ztucamera.h"

#include "camerahost.h"
#include "sdkfunctiontable.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// The low half of the option 30 word holds the sharpening strength. putSharpnessStrength replaces
// only these 16 bits and keeps the upper half as the device reports it.
constexpr uint32_t strengthMask = 0xFFFFu;

} // namespace

// Value setters.
void ZtUCamera::onExpTimeValueChanged(int value)
{
    // A negative time is refused before the cast below: -1 would reach the device as 4294967295.
    if (!handle || value < 0)
        return;
    emit sendEvent(EVENT_EXPOSURE_TIME, value);
    sdkTable->Cam_put_ExpoTime(handle, uint32_t(value));
    currentParams[ParamExposureTime].value = value;
}

void ZtUCamera::onExpTgtValueChanged(int value)
{
    // The target reaches the device as 16 bits while the record keeps the whole int, so the two
    // agree only for values from 0 to 65535.
    if (!handle)
        return;
    emit sendEvent(EVENT_EXPOSURE_TARGET, value);
    sdkTable->Cam_put_AutoExpoTarget(handle, uint16_t(value));
    currentParams[ParamAutoExposureTarget].value = value;
}

void ZtUCamera::onExpGainValueChanged(int value)
{
    if (!handle)
        return;
    emit sendEvent(EVENT_EXPOSURE_GAIN, value);
    sdkTable->Cam_put_ExpoAGain(handle, uint16_t(value));
    currentParams[ParamExposureGain].value = value;
}

void ZtUCamera::onHueValueChanged(int value)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Hue(handle, value);
    currentParams[ParamHue].value = value;
    emit sendEvent(EVENT_HUE, value);
}

void ZtUCamera::onSatValueChanged(int value)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Saturation(handle, value);
    currentParams[ParamSaturation].value = value;
    emit sendEvent(EVENT_SATURATION, value);
}

void ZtUCamera::onBriValueChanged(int value)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Brightness(handle, value);
    currentParams[ParamBrightness].value = value;
    emit sendEvent(EVENT_BRIGHTNESS, value);
}

void ZtUCamera::onContrastValueChanged(int value)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Contrast(handle, value);
    currentParams[ParamContrast].value = value;
    emit sendEvent(EVENT_CONTRAST, value);
}

void ZtUCamera::onGammaValueChanged(int value)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Gamma(handle, value);
    currentParams[ParamGamma].value = value;
    emit sendEvent(EVENT_GAMMA, value);
}

void ZtUCamera::onDenoiseValueChanged(int value)
{
    // An unsupported parameter stops the slot before the device, the record and the listeners, so
    // all three stay as they were.
    if (!handle || !currentParams[ParamDenoise].supported)
        return;
    sdkTable->Cam_put_Option(handle, 53, value);
    currentParams[ParamDenoise].value = value;
    emit sendEvent(EVENT_DENOISE, value);
}

void ZtUCamera::onFanSpeedLevelChanged(int level)
{
    if (!handle || !currentParams[ParamFanSpeed].supported)
        return;
    sdkTable->Cam_put_Option(handle, 7, level);
    currentParams[ParamFanSpeed].value = level;
}

void ZtUCamera::onHeatLevelChanged(int level)
{
    if (!handle || !currentParams[ParamHeat].supported)
        return;
    sdkTable->Cam_put_Option(handle, 55, level);
    currentParams[ParamHeat].value = level;
}

// Only the device learns this value; the record in currentParams is not written here. The slots
// from here to onSharpDftClicked work the same way.
void ZtUCamera::onBlackBlanceValueChanged(int value)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 21, value);
}

void ZtUCamera::onEnableLowNoise(int state)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 56, state);
}

void ZtUCamera::onSetAntiShutter(int state)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 75, state);
}

// The combo boxes emit -1 while their lists are rebuilt: never a device value.
void ZtUCamera::onDebayerCbbIndexChanged(int index)
{
    if (handle && index >= 0)
        sdkTable->Cam_put_Option(handle, 18, index);
}

void ZtUCamera::onToneMappingCbbIndexChanged(int index)
{
    if (handle && index >= 0)
        sdkTable->Cam_put_Option(handle, 10, index);
}

void ZtUCamera::onShutterCbbIndexChanged(int index)
{
    if (handle && index >= 0)
        sdkTable->Cam_put_Option(handle, 58, index);
}

void ZtUCamera::onPFRValueChange(int value)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 45, value);
}

void ZtUCamera::onSharpValueChanged(int value)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 30, value);
}

void ZtUCamera::onSharpDftClicked()
{
    if (!handle)
        return;
    // This replaces the whole option word, not just the strength: the low 16 bits become 0 and the
    // upper half becomes 2, whatever the device held before.
    sdkTable->Cam_put_Option(handle, 30, 0x20000);
    emit sendEvent(EVENT_SHARPNESS, 0x20000);
}

// Selection setters: the index counts, the flag does not.
void ZtUCamera::onLightFrequencyClicked(int index, bool)
{
    if (!handle || index < 0)
        return;
    sdkTable->Cam_put_HZ(handle, index);
    currentParams[ParamPowerFrequency].value = index;
}

void ZtUCamera::onSubsampleClicked(int index, bool)
{
    if (!handle || index < 0)
        return;
    sdkTable->Cam_put_Mode(handle, index);
    currentParams[ParamBinSkip].value = index;
}

void ZtUCamera::onBitdepthClicked(int index, bool)
{
    if (!handle || index < 0)
        return;
    sdkTable->Cam_put_Option(handle, 6, index);
    currentParams[ParamBitDepth].value = index;
    // The last argument tells the listener how to read the second one: false means a bit depth
    // index, true (in onSetPixelFormat) a pixel format code.
    emit getBitdepth(sdkTable->Cam_get_MaxBitDepth(handle), index, false);
}

void ZtUCamera::onGainClicked(int index, bool)
{
    if (!handle || index < 0)
        return;
    sdkTable->Cam_put_Option(handle, 25, index);
    currentParams[ParamConversionGain].value = index;
}

void ZtUCamera::onFocusValueChanged(int value)
{
    // The allowed range comes from the record. A value outside it is ignored rather than clamped,
    // so device and record keep the last accepted position.
    ParamValue& focus = currentParams[ParamFocusPosition];
    if (!handle || value < focus.minimum || value > focus.maximum)
        return;
    focus.value = value;
    sdkTable->Cam_put_Option(handle, 36, value);
}

void ZtUCamera::onLightValueChanged(int value)
{
    ParamValue& light = currentParams[ParamLightSource];
    if (!handle || value < light.minimum || value > light.maximum)
        return;
    light.value = value;
    sdkTable->Cam_put_Option(handle, 67, value);
}

void ZtUCamera::switchLight(bool on)
{
    // Switching off writes 0 to the device but leaves the recorded level alone, so switching on
    // again brings it back: a level of 40 goes 40, 0, 40.
    if (handle)
        sdkTable->Cam_put_Option(handle, 67, on ? int(currentParams[ParamLightSource].value) : 0);
}

bool ZtUCamera::deviceInTriggerMode() const
{
    // A camera without a trigger time has no trigger mode here, so the device is not asked.
    // Otherwise option 11 answers: onCaptureModeChanged sets it to 0 for video and to 1 or 2 for
    // triggering.
    if (!handle || !currentParams[ParamTriggerTime].supported)
        return false;
    int mode = 0;
    // A device that does not say may be in either mode.
    if (sdkTable->Cam_get_Option(handle, 11, &mode) < 0)
        return true;
    return mode != 0;
}

void ZtUCamera::onHFlipClicked(bool checked)
{
    if (!handle)
        return;
    currentParams[ParamHorizontalFlip].value = checked;
    sdkTable->Cam_put_HFlip(handle, checked);
    // The rectangles are synced last, when record and device both have the new flip, so whichever
    // of them is consulted shows the new orientation.
    syncAuxRects();
}

void ZtUCamera::onVFlipClicked(bool checked)
{
    if (!handle)
        return;
    currentParams[ParamVerticalFlip].value = checked;
    sdkTable->Cam_put_VFlip(handle, checked);
    syncAuxRects();
}

void ZtUCamera::onPanelHideStatusChanged(int status)
{
    if (handle && (status == 1 || status == 2 || status == 12))
        syncAuxRects();
}

void ZtUCamera::onColorModeClicked(int, bool checked)
{
    if (!handle)
        return;
    // The flag asks for colour but the device value means monochrome, so it is inverted: checked
    // gives 0, unchecked gives 1. Event and record carry the inverted value too.
    const int monochrome = checked ? 0 : 1;
    sdkTable->Cam_put_Chrome(handle, monochrome);
    emit sendEvent(EVENT_COLOR_MODE, monochrome);
    currentParams[ParamMonochrome].value = monochrome;
}

void ZtUCamera::onCurHistChanneltIndexChanged(int index)
{
    if (!handle || index < 0)
        return;
    // The mode the device reports; a monochrome sensor has none to report and keeps the
    // record's, which says monochrome.
    int monochrome = int(currentParams[ParamMonochrome].value);
    int chrome = 0;
    if (currentParams[ParamMonochrome].supported && sdkTable->Cam_get_Chrome(handle, &chrome) == 0)
        monochrome = chrome;
    // Channel 4 stands for the monochrome histogram and overrides the selection: index 1 is sent
    // as 1 in colour mode but as 4 in monochrome.
    emit sendEvent(EVENT_HIST_CHANNEL, monochrome ? 4 : index);
}

// Default buttons.
void ZtUCamera::onWBDftClicked(bool)
{
    if (!handle)
        return;
    // The device takes temperature and tint as a pair, so both defaults go in one call. The
    // closing event names the finished group by number: 2 here, 3 for the colour defaults.
    const int temperature = int(defaultParams[ParamWhiteBalanceTemp].value);
    const int tint = int(defaultParams[ParamWhiteBalanceTint].value);
    sdkTable->Cam_put_TempTint(handle, temperature, tint);
    emit sendEvent(EVENT_WB_TINT, tint);
    emit sendEvent(EVENT_WB_TEMP, temperature);
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 2);
}

void ZtUCamera::onColorDftClicked(bool)
{
    if (!handle)
        return;
    // Each default reaches the device before its event goes out, so a listener that reacts at once
    // finds the device already changed. The group event follows after all five.
    const int hue = int(defaultParams[ParamHue].value);
    sdkTable->Cam_put_Hue(handle, hue);
    emit sendEvent(EVENT_HUE, hue);
    const int saturation = int(defaultParams[ParamSaturation].value);
    sdkTable->Cam_put_Saturation(handle, saturation);
    emit sendEvent(EVENT_SATURATION, saturation);
    const int brightness = int(defaultParams[ParamBrightness].value);
    sdkTable->Cam_put_Brightness(handle, brightness);
    emit sendEvent(EVENT_BRIGHTNESS, brightness);
    const int contrast = int(defaultParams[ParamContrast].value);
    sdkTable->Cam_put_Contrast(handle, contrast);
    emit sendEvent(EVENT_CONTRAST, contrast);
    const int gamma = int(defaultParams[ParamGamma].value);
    sdkTable->Cam_put_Gamma(handle, gamma);
    emit sendEvent(EVENT_GAMMA, gamma);
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 3);
}

void ZtUCamera::putSharpnessStrength(int strength)
{
    // The strength shares its word with other bits, so the word is read, changed and written back:
    // with 0x20005 on the device and a strength of 0x30, 0x20030 is written. The strength must lie
    // within 0 to 0xFFFF, or it would alter the upper half.
    int word = 0;
    sdkTable->Cam_get_Option(handle, 30, &word);
    const uint32_t packed = (uint32_t(word) & ~strengthMask) | uint32_t(strength);
    sdkTable->Cam_put_Option(handle, 30, int(packed));
}

void ZtUCamera::onMiscDftClicked()
{
    if (!handle)
        return;
    if (currentParams[ParamSharpness].supported) {
        const qint64 value = defaultParams[ParamSharpness].value;
        putSharpnessStrength(int(uint32_t(uint64_t(value))));
        emit sendEvent(EVENT_SHARPNESS, int(uint32_t(uint64_t(value))));
    }
    if (currentParams[ParamDenoise].supported) {
        const int value = int(defaultParams[ParamDenoise].value);
        sdkTable->Cam_put_Option(handle, 53, value);
        emit sendEvent(EVENT_DENOISE, value);
    }
    // The tone mapping, shutter and debayer defaults are only announced, not written to the device
    // here. The matching index slots above are what write those options.
    if (currentParams[ParamToneMapping].supported)
        emit sendEvent(EVENT_TONE_MAPPING, 2);
    emit sendEvent(EVENT_SHUTTER_MODE, 0);
    emit sendEvent(EVENT_DEBAYER, 0);
}

void ZtUCamera::onSharpnessValueChanged(int value)
{
    if (!handle || !currentParams[ParamSharpness].supported)
        return;
    putSharpnessStrength(value);
    emit sendEvent(EVENT_SHARPNESS, value);
    currentParams[ParamSharpness].value = value;
}

void ZtUCamera::onAutoExpStateChanged(int state)
{
    if (!handle)
        return;
    // The state is that of a Qt check box, where 2 is checked; a partly checked box (1) counts as
    // off.
    const bool on = state == 2;
    currentParams[ParamAutoExposureEnable].value = on;
    sdkTable->Cam_put_AutoExpoEnable(handle, on);
    // The host may be absent, and the exposure rectangle is only shown or hidden while the live
    // view is the current one.
    if (CameraHost* host = cameraHost(); host && host->currentViewKind() == CameraHost::LiveView)
        host->setLiveAuxRectVisible(AUX_RECT_AE, on);
}

// White balance once: the SDK answers on its own thread; the values reach the camera on
// the GUI thread, and not at all once the camera is gone or closed.
void ZtUCamera::whiteBalanceOnceCallback(int temperature, int tint, void* context)
{
    QPointer<ZtUCamera> camera(static_cast<ZtUCamera*>(context));
    QMetaObject::invokeMethod(
        static_cast<ZtUCamera*>(context),
        [camera, temperature, tint] {
            if (!camera || !camera->handle)
                return; // gone, or closed since the library answered
            // Both values are stored before either event goes out, so a slot reached through the
            // first event already sees the matching pair.
            camera->currentParams[ParamWhiteBalanceTemp].value = temperature;
            camera->currentParams[ParamWhiteBalanceTint].value = tint;
            emit camera->sendEvent(EVENT_WB_TINT, tint);
            emit camera->sendEvent(EVENT_WB_TEMP, temperature);
        },
        Qt::QueuedConnection);
}

void ZtUCamera::onWBClicked(bool)
{
    // The call only starts the measurement. The camera passes itself as the context, which
    // whiteBalanceOnceCallback casts back to store and announce the result.
    if (handle)
        sdkTable->Cam_AwbOnce(handle, &ZtUCamera::whiteBalanceOnceCallback, this);
}

void ZtUCamera::onWBTempValueChanged(int value)
{
    if (!handle)
        return;
    // The device takes temperature and tint only together, so the current tint is read and sent
    // back unchanged. With 6500 and 1000 on the device, a value of 5000 writes 5000 and 1000.
    int temperature = 0, tint = 0;
    sdkTable->Cam_get_TempTint(handle, &temperature, &tint);
    sdkTable->Cam_put_TempTint(handle, value, tint);
    emit sendEvent(EVENT_WB_TEMP, value);
    currentParams[ParamWhiteBalanceTemp].value = value;
}

void ZtUCamera::onWBTintValueChanged(int value)
{
    if (!handle)
        return;
    // The same read and write back as for the temperature, this time keeping the temperature and
    // replacing the tint.
    int temperature = 0, tint = 0;
    sdkTable->Cam_get_TempTint(handle, &temperature, &tint);
    sdkTable->Cam_put_TempTint(handle, temperature, value);
    emit sendEvent(EVENT_WB_TINT, value);
    currentParams[ParamWhiteBalanceTint].value = value;
}

void ZtUCamera::onBBClicked(bool)
{
    if (handle)
        sdkTable->Cam_AbbOnce(handle, nullptr, this);
}

namespace {

// Sets the channels from first to last, both included, in the order red, green, blue. The device
// takes all three at once, so they are read first to keep the others as they are. The value is
// clamped to 16 bits: 70000 becomes 65535 and -5 becomes 0. The array passed in is the camera's
// own, which therefore follows the device.
void setBlackBalanceChannels(SdkHandle handle, std::array<uint16_t, 3>& values, int first, int last,
                             int value)
{
    sdkTable->Cam_get_BlackBalance(handle, values.data());
    for (int c = first; c <= last; ++c)
        values[size_t(c)] = uint16_t(std::clamp(value, 0, 0xFFFF));
    sdkTable->Cam_put_BlackBalance(handle, values.data());
}

} // namespace

void ZtUCamera::onBBRedValueChanged(int value)
{
    if (handle)
        setBlackBalanceChannels(handle, blackBalance, 0, 0, value);
}

void ZtUCamera::onBBGreenValueChanged(int value)
{
    if (handle)
        setBlackBalanceChannels(handle, blackBalance, 1, 1, value);
}

void ZtUCamera::onBBBlueValueChanged(int value)
{
    if (handle)
        setBlackBalanceChannels(handle, blackBalance, 2, 2, value);
}

void ZtUCamera::onBBGrayValueChanged(int value)
{
    // Gray covers channels 0 to 2, so all three get the same value and earlier differences between
    // them are lost.
    if (handle)
        setBlackBalanceChannels(handle, blackBalance, 0, 2, value);
}

void ZtUCamera::emitPreciseFrameRate()
{
    // The order is minimum, maximum, current. Option 45, the current rate, is the one
    // onPFRValueChange writes.
    emit preciseFramerate(optionValue(50, 0), optionValue(44, 0), optionValue(45, 0));
}

void ZtUCamera::onFrameSpeedLevelChanged(int level)
{
    if (!handle)
        return;
    sdkTable->Cam_put_Speed(handle, uint16_t(level));
    currentParams[ParamFrameSpeed].value = level;
    // The rates are read only after the new level is set, so the announced limits belong to that
    // level and not to the one before.
    emitPreciseFrameRate();
}

void ZtUCamera::onBandWidthValueChanged(int value)
{
    // Only SDK_E_FAIL ends the slot; after any other result the rates are read back and announced.
    if (!handle || sdkTable->Cam_put_Option(handle, 46, value) == SDK_E_FAIL)
        return;
    emitPreciseFrameRate();
}

void ZtUCamera::readPixelFormats()
{
    pixelFormats.clear();
    int count = 0;
    // Index -1 asks for the number of formats; indexes from 0 up ask for the code at that place.
    sdkTable->Cam_get_PixelFormatSupport(handle, -1, &count);
    // The index travels as a signed char, which ends at 127, so the count is held there to keep
    // the index from turning negative. A negative count becomes 0 and leaves the list empty.
    count = std::clamp(count, 0, 127);
    for (int i = 0; i < count; ++i) {
        int code = 0;
        sdkTable->Cam_get_PixelFormatSupport(handle, static_cast<signed char>(i), &code);
        pixelFormats.append(code);
    }
}

// The list shows the formats in the device's order; the device names its format by code,
// which is found in that order for the row to select (-1 when it is not listed).
void ZtUCamera::onShowPixelFormatName()
{
    if (!handle)
        return;
    // The list is read afresh so that the rows about to be shown match pixelFormats, which
    // onSetPixelFormat later indexes by row.
    readPixelFormats();
    for (int code : qAsConst(pixelFormats)) {
        const char* name = sdkTable->Cam_get_PixelFormatName(code);
        // A format without a name still sends an empty one; skipping it would shift the rows after
        // it. With the codes 3, 8 and 12, a device set to 12 selects row 2.
        emit setPixelFormatName(name ? name : "");
    }
    emit setPrePixelFormat(pixelFormats.indexOf(optionValue(26, 0)));
}

void ZtUCamera::onSetPixelFormat(int index)
{
    // The row counts in the list last read by readPixelFormats. The check also covers the -1 of an
    // empty selection and a list that has not been read yet.
    if (!handle || index < 0 || index >= pixelFormats.size())
        return;
    const int code = pixelFormats.at(index);
    sdkTable->Cam_put_Option(handle, 26, code);
    currentParams[ParamPixelFormat].value = code;
    emit getBitdepth(sdkTable->Cam_get_MaxBitDepth(handle), code, true);
}

// Cooling: the target travels in tenths of a degree as an unsigned 16-bit word.
void ZtUCamera::onTecStatusChanged(bool on, int value)
{
    if (!handle || !currentParams[ParamTecSwitch].supported)
        return;
    if (on) {
        sdkTable->Cam_put_Option(handle, 8, 1);
        currentParams[ParamTecSwitch].value = 1;
        // The value is in whole degrees. The signed step keeps the bit pattern of negative
        // targets: -10 becomes -100 and travels as 65436, while the record keeps -100.
        sdkTable->Cam_put_Temperature(handle, uint16_t(int16_t(value * 10)));
        currentParams[ParamTargetTemperature].value = qint64(value) * 10;
    } else {
        // Switching off leaves the recorded target temperature as it is.
        sdkTable->Cam_put_Option(handle, 8, 0);
        currentParams[ParamTecSwitch].value = 0;
    }
}

void ZtUCamera::onTecTempChanged(int value)
{
    // The test is whether cooling is supported, not whether it is on, so a target can be set and
    // recorded while cooling is off.
    if (!handle || !currentParams[ParamTecSwitch].supported)
        return;
    sdkTable->Cam_put_Temperature(handle, uint16_t(int16_t(value * 10)));
    currentParams[ParamTargetTemperature].value = qint64(value) * 10;
}

void ZtUCamera::setHistogramCallback(HistogramCallback callback, void* context)
{
    if (!handle)
        return;
    // A null callback switches the histogram option off and is passed on as well, so one call both
    // starts and ends the delivery.
    sdkTable->Cam_put_Option(handle, 5, callback ? 1 : 0);
    sdkTable->Cam_GetHistogram(handle, callback, context);
}

void ZtUCamera::onHistAutoClicked(bool)
{
    if (!handle)
        return;
    sdkTable->Cam_LevelRangeAuto(handle);
    // The arrays start at the full range, so they hold usable values even if the read fills
    // nothing in. They are members because the signal hands out bare pointers, which have to
    // outlive this slot.
    levelLow.fill(0);
    levelHigh.fill(255);
    sdkTable->Cam_get_LevelRange(handle, levelLow.data(), levelHigh.data());
    emit histLevelChanged(levelLow.data(), levelHigh.data());
}

void ZtUCamera::onHistDftClicked(bool)
{
    if (!handle)
        return;
    levelLow.fill(0);
    levelHigh.fill(255);
    emit histLevelChanged(levelLow.data(), levelHigh.data());
    // The device is written after the signal, so if a directly connected listener answers through
    // onLevelChanged, the full range is still what the device ends with.
    sdkTable->Cam_put_LevelRange(handle, levelLow.data(), levelHigh.data());
}

void ZtUCamera::onLevelChanged(ushort* low, ushort* high)
{
    // The pointers come from the sender. Each must lead to as many values as the four-channel
    // arrays given to the same call in onHistDftClicked.
    if (handle && low && high)
        sdkTable->Cam_put_LevelRange(handle, low, high);
}

void ZtUCamera::onCaptureFfc(int frames)
{
    if (!handle)
        return;
    // The top byte 0xFF marks the word as a frame count, apart from the plain 0 and 1 that
    // onFfcEnabled writes to the same option. Ten frames give 0xFF00000A. Only the low 8 bits
    // travel, so 300 would arrive as 44. The count has to be set before the capture starts.
    sdkTable->Cam_put_Option(handle, 27, int(0xFF000000u | uint32_t(frames & 0xFF)));
    sdkTable->Cam_FfcOnce(handle);
}

void ZtUCamera::onFfcEnabled(bool on)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 27, on ? 1 : 0);
}

void ZtUCamera::onCaptureFpnc(int frames)
{
    if (!handle)
        return;
    // The same word layout as for the flat-field capture, on option 103, which onFpncEnabled also
    // switches with 0 and 1.
    sdkTable->Cam_put_Option(handle, 103, int(0xFF000000u | uint32_t(frames & 0xFF)));
    sdkTable->Cam_FpncOnce(handle);
}

void ZtUCamera::onFpncEnabled(bool on)
{
    if (handle)
        sdkTable->Cam_put_Option(handle, 103, on ? 1 : 0);
}

// Trigger mode.
void ZtUCamera::onCaptureModeChanged(bool video)
{
    if (!handle || !currentParams[ParamTriggerTime].supported)
        return;
    if (video) {
        // The frame thread reads the trigger mode, so it changes through setRoadValue. The soft
        // trigger timer is stopped before the device leaves trigger mode, so no later tick can
        // fire into the video stream.
        setRoadValue(triggerMode, 0);
        stopSoftTrigger();
        sdkTable->Cam_put_Option(handle, 17, pixelCountValue(frameHeader.biWidth, frameHeader.biHeight));
        sdkTable->Cam_put_Option(handle, 11, 0);
        // Trigger mode runs with its own exposure time and with automatic exposure off. The record
        // still holds the video settings, because the trigger slots do not write them, and they
        // are put back from there.
        sdkTable->Cam_put_ExpoTime(handle, uint32_t(currentParams[ParamExposureTime].value));
        sdkTable->Cam_put_AutoExpoEnable(handle, int(currentParams[ParamAutoExposureEnable].value));
        return;
    }
    setRoadValue(triggerMode, 1);
    sdkTable->Cam_put_Option(handle, 17, 0);
    // Automatic exposure goes off on the device only; the record keeps the user's choice for the
    // return to video above.
    sdkTable->Cam_put_AutoExpoEnable(handle, 0);
    const bool lines = hasIoLines();
    // With input/output lines a model flag decides, and the recorded source does not matter;
    // without lines, source 0 means software. Option 11 then becomes 1 for software or 2 for an
    // outside trigger.
    const bool software = lines ? !(modelFlags() & (1ull << 20))
                                : currentParams[ParamTriggerSource].value == 0;
    sdkTable->Cam_put_Option(handle, 11, software ? 1 : 2);
    if (CameraHost* host = cameraHost())
        applyIoOptions(host->ioOptions());
    if (lines && !software) {
        setRoadValue(triggerAction, 2);
        // An outside trigger can come at any moment, so source, number and exposure must be on the
        // device now. For software triggers, onEventTrigger sends the exposure with each command.
        sdkTable->Cam_IoControl(handle, 0, 14, int(currentParams[ParamTriggerSource].value), nullptr);
        sdkTable->Cam_IoControl(handle, 0, 18, int(currentParams[ParamTriggerNumber].value), nullptr);
        sdkTable->Cam_put_ExpoTime(handle, uint32_t(currentParams[ParamTriggerTime].value));
    }
}

void ZtUCamera::onEventTrigger(eTriggerType type)
{
    // A command counts only after onCaptureModeChanged has entered trigger mode, and a trigger
    // time of 0 is refused because there would be nothing to expose.
    if (!handle || !currentParams[ParamTriggerTime].supported ||
        currentParams[ParamTriggerTime].value == 0 || triggerMode != 1)
        return;
    setRoadValue(triggerAction, int(type));
    // A new command replaces a running one, so the timer of an earlier sequence or loop must not
    // go on firing beside it.
    stopSoftTrigger();
    const uint32_t exposure = uint32_t(currentParams[ParamTriggerTime].value);
    // When the trigger number is supported, the device counts the frames of a sequence itself.
    // Otherwise the timer started at the end of this slot fires single triggers.
    const bool counts = currentParams[ParamTriggerNumber].supported;
    switch (type) {
    case TRIGGER_STOP:
        sdkTable->Cam_Trigger(handle, 0);
        break;
    case TRIGGER_SINGLE:
        sdkTable->Cam_put_ExpoTime(handle, exposure);
        sdkTable->Cam_Trigger(handle, 1);
        break;
    case TRIGGER_SEQUENCE:
        sdkTable->Cam_put_ExpoTime(handle, exposure);
        // The count restarts before the first trigger goes out, so it covers only the frames of
        // this sequence.
        setRoadValue(triggeredCount, 0u);
        if (counts)
            sdkTable->Cam_Trigger(handle, uint16_t(currentParams[ParamTriggerNumber].value));
        break;
    case TRIGGER_LOOP:
        // A loop has no number of its own, so it passes 0xFFFF where a sequence passes its count.
        sdkTable->Cam_put_ExpoTime(handle, exposure);
        if (counts)
            sdkTable->Cam_Trigger(handle, 0xFFFF);
        break;
    default:
        return;
    }
    if (counts || (type != TRIGGER_SEQUENCE && type != TRIGGER_LOOP))
        return;
    // The exposure is in microseconds and the timer in milliseconds, with 500 added so that the
    // next tick falls after the exposure has ended: 200000 gives 700.
    const qint64 interval = qint64(exposure) / 1000 + 500;
    softTriggerTimer = startTimer(int(std::min<qint64>(interval, INT_MAX)), Qt::CoarseTimer);
    // The first trigger goes out at once instead of after one interval. If it fails, the timer is
    // taken back and the end is announced, so listeners do not wait for frames that will not come.
    if (sdkTable->Cam_Trigger(handle, 1) != 0) {
        stopSoftTrigger();
        emit sendEvent(EVENT_TRIGGER_DONE, 0);
    }
}

void ZtUCamera::onTriggerTimeChanged(qulonglong microseconds)
{
    ParamValue& time = currentParams[ParamTriggerTime];
    if (!handle || !time.supported || triggerMode != 1)
        return;
    // Both limits are raised to at least 0 before they become unsigned; a minimum of -1 would
    // otherwise turn into a huge number and put every time outside.
    const bool outside = microseconds < qulonglong(std::max<qint64>(time.minimum, 0)) ||
                         microseconds > qulonglong(std::max<qint64>(time.maximum, 0));
    if (outside) {
        // A time outside the range is refused only for an outside trigger: option 11 at 2 with
        // lines, a recorded source other than 0 without them. For a software trigger it is
        // accepted.
        bool refuse = false;
        if (hasIoLines())
            refuse = optionValue(11, 0) == 2;
        else
            refuse = currentParams[ParamTriggerSource].value != 0;
        if (refuse) {
            emit sendEvent(EVENT_WARNING, WARNING_EXPOSURE_OUT_OF_RANGE);
            return;
        }
    }
    // The device takes a 32-bit time; a longer software-trigger time is held at its top.
    const qulonglong held = std::min<qulonglong>(microseconds, 0xFFFFFFFFull);
    time.value = qint64(held);
    // With the software trigger the recorded time is enough, since onEventTrigger sends it to the
    // device before triggering.
    if (currentParams[ParamTriggerSource].value == softwareTriggerSource())
        return;
    sdkTable->Cam_put_ExpoTime(handle, uint32_t(held));
}

void ZtUCamera::onTriggerSourceChanged(int source)
{
    if (!handle || !currentParams[ParamTriggerSource].supported || triggerMode != 1)
        return;
    // The timer serves software triggers of the previous source, so it ends before the source
    // changes.
    stopSoftTrigger();
    setRoadValue(currentParams[ParamTriggerSource].value, qint64(source));
    if (hasIoLines()) {
        // With lines, the device is told the source only while it is in outside trigger mode. In
        // software mode the choice is just recorded, and onCaptureModeChanged can send it later.
        if (optionValue(11, 0) == 2) {
            setRoadValue(triggerAction, 2);
            sdkTable->Cam_IoControl(handle, 0, 14, source, nullptr);
        }
    } else {
        // The same mapping as on entering trigger mode without lines: source 0 gives 1 for
        // software, anything else gives 2.
        sdkTable->Cam_put_Option(handle, 11, source != 0 ? 2 : 1);
    }
}

void ZtUCamera::onTriggerNumberChanged(int number)
{
    if (!handle || triggerMode != 1)
        return;
    ParamValue& count = currentParams[ParamTriggerNumber];
    // The upper limit is raised to the minimum if it lies below, because std::clamp requires
    // ordered limits. With a range of 1 to 100, 500 becomes 100 and 0 becomes 1.
    const qint64 clamped = std::clamp<qint64>(number, count.minimum, std::max(count.minimum, count.maximum));
    setRoadValue(count.value, clamped);
    // A software sequence hands its number over with the trigger command in onEventTrigger, so
    // only an outside source needs it now.
    if (currentParams[ParamTriggerSource].value != softwareTriggerSource())
        sdkTable->Cam_IoControl(handle, 0, 18, int(clamped), nullptr);
}

void ZtUCamera::resetTriggerCounter()
{
    if (handle)
        sdkTable->Cam_IoControl(handle, 0, 24, 0, nullptr);
}

void ZtUCamera::applyIoOptions(const IoOptions& o)
{
    // Without lines nothing is sent, which lets onCaptureModeChanged call this for every camera.
    if (!handle || !hasIoLines())
        return;
    const uint32_t line = uint32_t(o.lineSelector);
    auto io = [this](uint32_t l, uint32_t code, int value) {
        sdkTable->Cam_IoControl(handle, l, code, value, nullptr);
    };
    io(line, 4, o.gpioMode != 0 ? 1 : 0);
    io(line, 8, o.outputInverter);
    io(line, 10, o.triggerActivation);
    io(0, 38, o.strobeDuration);
    io(line, 12, o.lineSelector == 2 ? o.debouncerGpio0 : o.debouncerIso);
    io(line, 20, o.counterSource);
    io(0, 22, o.counterValue);
    io(line, 32, o.outputMode);
    io(0, 40, o.userValue);
    io(0, 34, o.strobeDelayType);
    io(0, 36, o.strobeDelay);
    io(0, 16, o.triggerDelay);
    io(line, 30, o.auxSource);
}
