// The standard video-capture camera's control slots: each records the value, sets the
// device and reports back with sendEvent; the default buttons, flips and resolution change.
#include "ztscamera.h"

#include "camerahost.h"

#include <algorithm>

namespace {

// A rectangle moved to another frame size through thousandths of the frame, as the
// settings group keeps it.
QRect rescaled(const QRect& rect, const QSize& from, const QSize& to)
{
    // Both divisions drop the fraction, and the clamp keeps the result within 0 to toLength: 640
    // of 1280 is 500 thousandths and lands on 960 of 1920, 333 of 1280 is 260 and lands on 499.
    // fromLength must not be zero, which the caller checks.
    const auto side = [](int v, int fromLength, int toLength) {
        const qint64 thousandths = std::clamp<qint64>(qint64(v) * 1000 / fromLength, 0, 1000);
        return int(qint64(toLength) * thousandths / 1000);
    };
    return QRect(QPoint(side(rect.left(), from.width(), to.width()), side(rect.top(), from.height(), to.height())),
                 QPoint(side(rect.right(), from.width(), to.width()),
                        side(rect.bottom(), from.height(), to.height())));
}

} // namespace

void ZtSCamera::record(int entry, qint64 value)
{
    currentParams[entry].value = value;
    if (entry == ParamHorizontalFlip)
        hFlipOn = value != 0;
    else if (entry == ParamVerticalFlip)
        vFlipOn = value != 0;
}

// Record and event carry the value asked for, as the setter's own result is not used. An entry
// marked unsupported changes nothing and sends nothing.
template <typename Setter>
void ZtSCamera::setSupported(int entry, int value, Setter setter, eEvent event)
{
    if (!videoDevice || !currentParams[entry].supported)
        return;
    record(entry, value);
    (videoDevice.get()->*setter)(value);
    emit sendEvent(event, value);
}

void ZtSCamera::onExpTgtValueChanged(int value)
{
    setSupported(ParamAutoExposureTarget, value, &ZtSCMOS::setAeTarget, EVENT_EXPOSURE_TARGET);
}

void ZtSCamera::onExpTimeValueChanged(int value)
{
    if (!videoDevice || !currentParams[ParamExposureTime].supported)
        return;
    // The time is recorded and reported in both modes, but the device gets it only in manual mode:
    // on the standard property setExposure writes with the manual flag, which would end automatic
    // exposure.
    record(ParamExposureTime, value);
    if (currentParams[ParamAutoExposureEnable].value == 0)
        videoDevice->setExposure(value);
    emit sendEvent(EVENT_EXPOSURE_TIME, value);
}

void ZtSCamera::onExpGainValueChanged(int value)
{
    if (!videoDevice || !currentParams[ParamExposureGain].supported)
        return;
    record(ParamExposureGain, value);
    if (currentParams[ParamAutoExposureEnable].value == 0)
        videoDevice->setGain(value);
    emit sendEvent(EVENT_EXPOSURE_GAIN, value);
}

void ZtSCamera::onWBTempValueChanged(int value)
{
    if (!videoDevice || !defaultParams[ParamWhiteBalanceTemp].supported)
        return;
    record(ParamWhiteBalanceTemp, value);
    videoDevice->setWbTemp(value);
    emit sendEvent(EVENT_WB_TEMP, value);
}

void ZtSCamera::onWBRValueChanged(int value)
{
    setSupported(ParamWhiteBalanceRed, value, &ZtSCMOS::setRedGain, EVENT_WB_RED);
}

void ZtSCamera::onWBGValueChanged(int value)
{
    setSupported(ParamWhiteBalanceGreen, value, &ZtSCMOS::setGreenGain, EVENT_WB_GREEN);
}

void ZtSCamera::onWBBValueChanged(int value)
{
    setSupported(ParamWhiteBalanceBlue, value, &ZtSCMOS::setBlueGain, EVENT_WB_BLUE);
}

void ZtSCamera::onHueValueChanged(int value)
{
    setSupported(ParamHue, value, &ZtSCMOS::setHue, EVENT_HUE);
}

void ZtSCamera::onSatValueChanged(int value)
{
    setSupported(ParamSaturation, value, &ZtSCMOS::setSaturation, EVENT_SATURATION);
}

void ZtSCamera::onBriValueChanged(int value)
{
    setSupported(ParamBrightness, value, &ZtSCMOS::setBrightness, EVENT_BRIGHTNESS);
}

void ZtSCamera::onContrastValueChanged(int value)
{
    setSupported(ParamContrast, value, &ZtSCMOS::setContrast, EVENT_CONTRAST);
}

void ZtSCamera::onGammaValueChanged(int value)
{
    setSupported(ParamGamma, value, &ZtSCMOS::setGamma, EVENT_GAMMA);
}

void ZtSCamera::onSharpnessValueChanged(int value)
{
    setSupported(ParamSharpness, value, &ZtSCMOS::setSharpness, EVENT_SHARPNESS);
}

void ZtSCamera::onDenoiseValueChanged(int value)
{
    setSupported(ParamDenoise, value, &ZtSCMOS::setDenoise, EVENT_DENOISE);
}

void ZtSCamera::onAutoExpStateChanged(int state)
{
    if (!videoDevice)
        return;
    const bool on = state != 0;
    videoDevice->setAutoExposure(on);
    record(ParamAutoExposureEnable, on ? 1 : 0);
    CameraHost* host = cameraHost();
    // The exposure rectangle is shown while the automatic mode is on, and only when the live view
    // is the current one; another view is left as it is.
    if (host && host->currentViewKind() == CameraHost::LiveView && hasExpRect())
        host->setLiveAuxRectVisible(AUX_RECT_AE, on);
}

void ZtSCamera::onAWBStateChanged(int state)
{
    if (!videoDevice)
        return;
    // The state is passed and recorded as it is, not cut down to 0 or 1: register and command
    // devices take it as a mode number, and 2 needs a follow-up step in ZtSCMOS.
    videoDevice->setAutoWb(state);
    record(ParamAutoWhiteBalance, state);
    emit auxRectChanged();
    emit sendEvent(EVENT_AUTO_WB, state);
}

void ZtSCamera::onWBMode(int mode)
{
    if (!videoDevice)
        return;
    videoDevice->setWbMode(mode);
    // In mode 0 the recorded gains are written again, so that device and record agree after a mode
    // in which the device may have set them itself. This has to come after setWbMode. The mode
    // itself is not recorded.
    if (mode == 0) {
        videoDevice->setBlueGain(int(currentParams[ParamWhiteBalanceBlue].value));
        videoDevice->setGreenGain(int(currentParams[ParamWhiteBalanceGreen].value));
        videoDevice->setRedGain(int(currentParams[ParamWhiteBalanceRed].value));
    }
    emit sendEvent(EVENT_WB_MODE, mode);
}

void ZtSCamera::onWBClicked(bool)
{
    if (!videoDevice)
        return;
    videoDevice->resetWbGains();
    emit sendEvent(EVENT_WB_RED, int(defaultParams[ParamWhiteBalanceRed].value));
    emit sendEvent(EVENT_WB_GREEN, int(defaultParams[ParamWhiteBalanceGreen].value));
    emit sendEvent(EVENT_WB_BLUE, int(defaultParams[ParamWhiteBalanceBlue].value));
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 2);
}

void ZtSCamera::onLightFrequencyClicked(int index, bool)
{
    if (!videoDevice)
        return;
    if (currentParams[ParamPowerFrequency].supported && index >= 0 && index <= 2) {
        // The panel's buttons are 60 Hz, 50 Hz, direct current; the device's codes 50 Hz,
        // 60 Hz, none.
        videoDevice->setPowerFrequency(index == 0 ? 1 : index == 1 ? 0 : 2);
        // The record keeps the button's index, not the device's code: 60 Hz is recorded as 0 and
        // sent as 1.
        record(ParamPowerFrequency, index);
    }
    if (currentParams[ParamExposureTime].supported) {
        // The device may fit its exposure to the mains frequency, so the value is read back from
        // it rather than taken from the record.
        const int us = videoDevice->exposure();
        record(ParamExposureTime, us);
        emit sendEvent(EVENT_EXPOSURE_TIME, us);
    }
}

void ZtSCamera::onColorModeClicked(int mode, bool)
{
    if (!videoDevice || !currentParams[ParamMonochrome].supported)
        return;
    record(ParamMonochrome, mode);
    videoDevice->setColorMode(mode);
}

void ZtSCamera::onHFlipClicked(bool checked)
{
    if (!videoDevice || !currentParams[ParamHorizontalFlip].supported)
        return;
    record(ParamHorizontalFlip, checked ? 1 : 0);
    // With a software flip the frames are mirrored from the flag that record has just set; telling
    // the device too would turn the picture twice.
    if (!softwareHFlip)
        videoDevice->setFlip(0, checked);
    syncAuxRects();
}

void ZtSCamera::onVFlipClicked(bool checked)
{
    if (!videoDevice || !currentParams[ParamVerticalFlip].supported)
        return;
    record(ParamVerticalFlip, checked ? 1 : 0);
    if (!softwareVFlip)
        videoDevice->setFlip(1, checked);
    syncAuxRects();
}

void ZtSCamera::onPanelHideStatusChanged(int type)
{
    if (type == 1 || type == 2)
        syncAuxRects();
}

void ZtSCamera::onCurPreviewResIndexChanged(int index)
{
    if (!videoDevice || index < 0)
        return;
    // Read before setResolution, which changes what the device reports; the rectangles are
    // rescaled from this old size.
    const QSize previous = deviceFrameSize();
    const bool changed = videoDevice->setResolution(index);
    capture::CaptureDevice* port = videoDevice->device();
    // The result of setResolution does not tell whether the stream runs, since after a refused
    // size the old one streams on. So the port is asked, and the buffer is then sized for whatever
    // is being delivered.
    if (!port || !port->isStreaming() || !allocateFrameBuffer()) {
        emit sendEvent(EVENT_ERROR, ERROR_RESTART_FAILED);
        return;
    }
    // A size the device refused leaves it streaming the one it had: the record keeps
    // the entry of that size.
    int shown = index;
    if (!changed) {
        // indexOf gives -1 when the size now streaming is not in the list; the entry recorded
        // before then stays.
        const int kept = resolutions.indexOf(deviceFrameSize());
        shown = kept >= 0 ? kept : int(currentParams[ParamPreviewResolution].value);
    }
    record(ParamPreviewResolution, shown);
    record(ParamSnapResolution, shown);
    // The rectangles keep their place in the picture, also where the user moved them
    // since they were last stored.
    const QSize now = deviceFrameSize();
    // rescaled divides by the old size, so an unknown one (zero, or the -1 of an invalid QSize)
    // sends the rectangles back to the stored group instead.
    if (previous.width() > 0 && previous.height() > 0) {
        wbRect = rescaled(wbRect, previous, now);
        expRect = rescaled(expRect, previous, now);
        onAuxRectChanged(wbRect, AUX_RECT_WB);
        onAuxRectChanged(expRect, AUX_RECT_AE);
    } else {
        loadAuxRects();
    }
    // Sent before the lock below is taken: a directly connected slot runs inside emit, and one
    // that needs the road lock would block on it.
    emit sendEvent(EVENT_RESOLUTION_CHANGED, 0);
    QMutexLocker lock(&frameMutex); // the streaming thread reads the clock for the frame rate
    frameClock.restart();
    recentFrames.reset();
}

void ZtSCamera::onRecordVideoClicked(bool)
{
    if (!videoDevice)
        return;
    const QSize frame = deviceFrameSize();
    startRecording(frame.width(), frame.height());
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 0);
}

void ZtSCamera::onCaptureImageClicked(bool)
{
    if (!videoDevice)
        return;
    // Only a request is left here, under the road lock because the flag is shared with the
    // streaming thread; no picture has been taken when the slot returns.
    QMutexLocker lock(&frameMutex);
    capturePending = true;
}

// Works by events alone: neither the device nor currentParams is written here. With a supported
// default of 1 for automatic exposure the listeners get 1 and then the target; with 0 they get 0,
// then time and gain. An unsupported automatic entry whose value is 0 counts as manual.
void ZtSCamera::onExpDftClicked(bool)
{
    if (!videoDevice)
        return;
    const CameraParam& d = defaultParams;
    if (d[ParamAutoExposureEnable].supported)
        emit sendEvent(EVENT_AUTO_EXPOSURE, int(d[ParamAutoExposureEnable].value));
    if (d[ParamAutoExposureEnable].value == 0) {
        if (d[ParamExposureTime].supported)
            emit sendEvent(EVENT_AUTO_EXPOSURE_TIME, int(d[ParamExposureTime].value));
        if (d[ParamExposureGain].supported)
            emit sendEvent(EVENT_AUTO_GAIN, int(d[ParamExposureGain].value));
    } else if (d[ParamAutoExposureTarget].supported) {
        emit sendEvent(EVENT_EXPOSURE_TARGET, int(d[ParamAutoExposureTarget].value));
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 1);
}

void ZtSCamera::onWBDftClicked(bool)
{
    if (!videoDevice)
        return;
    const CameraParam& d = defaultParams;
    const std::pair<int, std::pair<bool (ZtSCMOS::*)(int), eEvent>> gains[] = {
        {ParamWhiteBalanceBlue, {&ZtSCMOS::setBlueGain, EVENT_WB_BLUE}},
        {ParamWhiteBalanceGreen, {&ZtSCMOS::setGreenGain, EVENT_WB_GREEN}},
        {ParamWhiteBalanceRed, {&ZtSCMOS::setRedGain, EVENT_WB_RED}}};
    for (const auto& g : gains) {
        if (!d[g.first].supported)
            continue;
        (videoDevice.get()->*g.second.first)(int(d[g.first].value));
        emit sendEvent(g.second.second, int(d[g.first].value));
    }
    if (d[ParamWhiteBalanceTemp].supported) {
        emit sendEvent(EVENT_WB_TEMP, int(d[ParamWhiteBalanceTemp].value));
        // The automatic state follows the temperature, because setting a temperature is a manual
        // write. wbTempRange answers only for kind 3, where probeAutoWb is a plain range query; on
        // register and command devices the probe would switch the automatic mode on.
        emit sendEvent(EVENT_AUTO_WB, videoDevice->probeAutoWb() ? 1 : 0);
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 2);
}

void ZtSCamera::onColorDftClicked(bool)
{
    if (!videoDevice)
        return;
    const CameraParam& d = defaultParams;
    const std::pair<int, std::pair<bool (ZtSCMOS::*)(int), eEvent>> colour[] = {
        {ParamHue, {&ZtSCMOS::setHue, EVENT_HUE}},
        {ParamBrightness, {&ZtSCMOS::setBrightness, EVENT_BRIGHTNESS}},
        {ParamSaturation, {&ZtSCMOS::setSaturation, EVENT_SATURATION}},
        {ParamContrast, {&ZtSCMOS::setContrast, EVENT_CONTRAST}},
        {ParamGamma, {&ZtSCMOS::setGamma, EVENT_GAMMA}}};
    for (const auto& c : colour) {
        if (!d[c.first].supported)
            continue;
        (videoDevice.get()->*c.second.first)(int(d[c.first].value));
        emit sendEvent(c.second.second, int(d[c.first].value));
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 3);
}

// Unlike the colour defaults, these two are only announced; the device is not written here.
void ZtSCamera::onMiscDftClicked()
{
    if (!videoDevice)
        return;
    const CameraParam& d = defaultParams;
    if (d[ParamDenoise].supported)
        emit sendEvent(EVENT_DENOISE, int(d[ParamDenoise].value));
    if (d[ParamSharpness].supported)
        emit sendEvent(EVENT_SHARPNESS, int(d[ParamSharpness].value));
    // The number tells the listeners which button ran: 1 exposure, 2 white balance (both of its
    // buttons), 3 colour, 4 this one. The record slot sends 0.
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 4);
}
