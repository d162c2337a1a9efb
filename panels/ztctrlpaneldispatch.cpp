// The control panel's slots: camera events into panel updates, exposure values on the
// anti-flicker grid, trigger actions, captures, time-lapse saves, status texts, black
// level and balance ranges, and the histogram hand-over.
#include "ztctrlpanel.h"

#include "ctrlpanelhost.h"
#include "filereplacer.h"
#include "sliderrow.h"
#include "textdictionary.h"
#include "textformat.h"
#include "timeutils.h"
#include "viewhost.h"
#include "ztbbpanel.h"
#include "ztbitdepthpanel.h"
#include "ztblacklevelpanel.h"
#include "ztcamera.h"
#include "ztcapturepanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztdfc.h"
#include "ztdfcpanel.h"
#include "ztexppanel.h"
#include "ztexptimeeditdialog.h"
#include "ztffcpanel.h"
#include "ztflippanel.h"
#include "ztfpncpanel.h"
#include "ztframepanel.h"
#include "zthistpanel.h"
#include "zthistwidget.h"
#include "ztimageannotator.h"
#include "ztimageview.h"
#include "ztllexppanel.h"
#include "ztmeasuremanager.h"
#include "ztmiscpanel.h"
#include "ztncapturepanel.h"
#include "ztpowerpanel.h"
#include "ztsamplepanel.h"
#include "ztshape.h"
#include "ztsharppanel.h"
#include "zttriggerpanel.h"
#include "ztvideoview.h"
#include "ztwbpanel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// How long a camera may send no frame, beyond its exposure time, before the status bar
// says so.
constexpr qint64 noFrameWarningMs = 5000;

QString progressText(int step, int total)
{
    return QStringLiteral("%1 / %2").arg(unsigned(step)).arg(unsigned(total));
}

} // namespace

// False without a host or an active view, so a caller that got true may use the host's
// activeView() without a null check of its own.
bool ZtCtrlPanel::liveViewIsCurrent() const
{
    CtrlPanelHost* host = ctrlPanelHost();
    ZtView* current = host ? host->activeView() : nullptr;
    return current && current->viewType() == VIEW_LIVE;
}

// Rounds to the nearest multiple of expStepUs, then brings the result back into the camera's
// range. With a step of 10000, 14999 gives 10000 and 15000 gives 20000. Without a camera, and for
// camera types 3 to 6, the value comes back unchanged.
unsigned ZtCtrlPanel::snapExpTime(unsigned us) const
{
    if (!camera)
        return us;
    const int kind = camera->cameraType();
    if (kind >= 3 && kind <= 6)
        return us;
    const CameraParam& p = camera->currentParams;
    // At least 1, because the remainder below divides by it.
    const qint64 step = qMax(1, expStepUs);
    const qint64 minimum = p[ParamExposureTime].minimum;
    // A camera with a trigger time is allowed up to 5 s here, whatever maximum its exposure time
    // reports. onValueExpTimeEdit uses the same ceiling for its dialog, so the two must change
    // together.
    const qint64 maximum = p[ParamTriggerTime].supported ? 5000000 : p[ParamExposureTime].maximum;
    // Half a step is added before cutting down to a multiple, which turns the cut into rounding to
    // the nearest.
    const qint64 d = qint64(std::floor(double(step) * 0.5 + double(us)));
    qint64 e = d - d % step;
    // Rounding may land just outside the range, so one step back keeps the value on the grid. With
    // a step of 10000 and a minimum of 100, 3000 rounds to 0 and becomes 10000; with a maximum of
    // 15000, 15000 rounds to 20000 and becomes 10000.
    if (e < minimum)
        e += step;
    if (e > maximum)
        e -= step;
    // A range narrower than one step: the corrections may leave it, the clamp may not.
    if (maximum >= minimum)
        e = qBound(minimum, e, maximum);
    // A negative result would turn into a huge exposure in the unsigned return type.
    return unsigned(qMax<qint64>(0, e));
}

// Puts one exposure on both panels and sends it to the camera. The camera gets the microseconds
// themselves, not a value converted back from the slider position, so the position's coarseness
// does not shift it. The caller must have checked that a camera is open and must have snapped the
// value.
void ZtCtrlPanel::moveExposureSliders(unsigned us)
{
    const int position = camera->exposureToPosition(int(us));
    expPanel->setExpTimeSlider(position, 0, 0);
    capturePanel->setExpTimeSlider(position, 0, 0);
    camera->onExpTimeValueChanged(int(us));
}

void ZtCtrlPanel::onExpTimeStepChanged(float step)
{
    if (!camera)
        return;
    const int kind = camera->cameraType();
    if (kind >= 3 && kind <= 5)
        return;
    // The step comes in milliseconds and is kept in microseconds: 10.0 becomes 10000. A step of
    // zero or less becomes 1, which makes the grid as fine as the unit.
    expStepUs = qMax(1, int(step * 1000.0f));
    // The exposure in use may lie off the new grid, so it is snapped again and sent at once.
    moveExposureSliders(snapExpTime(unsigned(camera->currentParams[ParamExposureTime].value)));
}

void ZtCtrlPanel::onSliderExpTimeChanged(int sliderValue)
{
    if (!camera)
        return;
    // The position is turned into an exposure and snapped first, so neighbouring positions can
    // yield the same exposure when the step is coarse.
    const unsigned us = snapExpTime(unsigned(camera->positionToExposure(sliderValue)));
    // A drag sends as the handle goes; its release puts the handle on the exposure sent.
    if (expPanel->exposureRow()->slider()->isSliderDown() ||
        triggerPanel->exposureRow()->slider()->isSliderDown()) {
        // The sliders are left alone here: putting the handle on the grid in mid-drag would pull
        // it from under the pointer. onSliderExpTimeReleased does that afterwards.
        camera->onExpTimeValueChanged(int(us));
        return;
    }
    // A key, a click beside the handle or an accessibility client moves the handle once,
    // with no release to follow: the exposure goes at least one anti-flicker step that way
    // (a step may span many positions) and the handle goes onto it.
    const qint64 current = camera->currentParams[ParamExposureTime].value;
    // The position that stands for the present exposure, to tell which way the handle was moved.
    const int at = camera->exposureToPosition(int(current));
    unsigned target = us;
    // The move was too small to reach another grid value. With a step of 10000 and 20000 set, a
    // key press that lands on 20500 snaps back to 20000, so the target becomes 30000, or 10000 for
    // a move the other way. Without the test against the present position, a change that ends on
    // it would count as a move down.
    if (qint64(us) == current && sliderValue != at) {
        const qint64 step = qMax(1, expStepUs);
        // Held at zero before the cast, since stepping down from a short exposure could go
        // negative and wrap.
        target = snapExpTime(unsigned(qMax<qint64>(0, current + (sliderValue > at ? step : -step))));
    }
    moveExposureSliders(target);
}

// Starts from the exposure the camera holds, which the last drag step sent, rather than from the
// handle's position, and moves the handles of both panels onto it.
void ZtCtrlPanel::onSliderExpTimeReleased()
{
    if (!camera)
        return;
    moveExposureSliders(snapExpTime(unsigned(camera->currentParams[ParamExposureTime].value)));
}

void ZtCtrlPanel::onValueExpTimeEdit()
{
    if (!camera)
        return;
    const CameraParam& p = camera->currentParams;
    const int kind = camera->cameraType();
    const qint64 maximum = p[ParamTriggerTime].supported ? 5000000 : p[ParamExposureTime].maximum;
    ZtExpTimeEditDialog dialog(p[ParamExposureTime].value, p[ParamExposureTime].minimum, maximum,
                               kind >= 4 && kind <= 6, this);
    // The dialog runs its own event loop, in which the camera can be closed; hence the second
    // test. The reference p belongs to the camera and must not be used after this line.
    if (dialog.exec() != QDialog::Accepted || !camera)
        return;
    // A typed value is put on the grid as well: 12345 with a step of 10000 is set as 10000, if the
    // range allows it.
    moveExposureSliders(snapExpTime(unsigned(qMax<qint64>(0, dialog.value()))));
}

// Restores the default target in any case, but time and gain only while auto exposure is off,
// because otherwise the camera is the one that sets them.
void ZtCtrlPanel::onExpDftClicked(bool)
{
    if (!camera)
        return;
    const CameraParam& d = camera->defaultParams;
    expPanel->setAETarget(int(d[ParamAutoExposureTarget].value), 0, 0);
    if (!expPanel->isAEChecked()) {
        // The default goes through the grid too, so the exposure set here can differ from the
        // camera's stated default by up to about half a step, or more near the ends of the range.
        const unsigned us = snapExpTime(unsigned(d[ParamExposureTime].value));
        expPanel->setExpTimeSlider(camera->exposureToPosition(int(us)), 0, 0);
        camera->onExpTimeValueChanged(int(us));
        expPanel->setGain(int(d[ParamExposureGain].value), 0, 0);
    }
    expPanel->repaint();
}

void ZtCtrlPanel::onExpDftClicked() { onExpDftClicked(false); }

// Divides the controls between the two modes: target and low-light control belong to auto
// exposure, time and gain to manual. Whatever the mode, a control the camera does not support
// stays disabled.
void ZtCtrlPanel::onAutoExpStateChanged(int state)
{
    if (!camera)
        return;
    const CameraParam& p = camera->currentParams;
    const bool on = state != 0;
    expPanel->setLLCEnabled(on && p[ParamExposureComp].supported);
    expPanel->setAETargetEnabled(on && p[ParamAutoExposureTarget].supported);
    expPanel->setExpTimeEnabled(!on && p[ParamExposureTime].supported);
    expPanel->setGainEnabled(!on && p[ParamExposureGain].supported);
    // Controls 6, 7 and 8 of the capture panel follow the same conditions as target, time and gain
    // in the exposure panel, so both panels offer the same choice.
    capturePanel->setCtrlEnabled(6, on && p[ParamAutoExposureTarget].supported);
    capturePanel->setCtrlEnabled(7, !on && p[ParamExposureTime].supported);
    capturePanel->setCtrlEnabled(8, !on && p[ParamExposureGain].supported);
    // This one depends on the camera's support alone, not on the auto exposure state.
    powerPanel->setBodyEnabled(p[ParamPowerFrequency].supported);
}

// Turns one camera event into panel updates. The meaning of value depends on the event: a flag, a
// setting, an index or an error code. Codes outside 0 to 38, and codes without a case, change
// nothing. Several cases work without a camera, so those that need one test for it themselves.
void ZtCtrlPanel::handleEvent(eEvent event, int value)
{
    const int code = int(event);
    if (code < 0 || code > 38)
        return;
    switch (code) {
    case EVENT_ERROR:
        closeCameraForError(eErrors(value));
        break;
    case EVENT_WARNING:
        emit warnOccured(eWarnings(value));
        break;
    case EVENT_DFC_RESET:
    case EVENT_FFC_RESET:
    case EVENT_FPNC_RESET: {
        // The casts give the three panels a common pointer type, which the conditional operator
        // needs.
        ZtCorrectionPanel* panel = code == EVENT_DFC_RESET   ? static_cast<ZtCorrectionPanel*>(dfcPanel)
                                   : code == EVENT_FFC_RESET ? static_cast<ZtCorrectionPanel*>(ffcPanel)
                                                             : static_cast<ZtCorrectionPanel*>(fpncPanel);
        // The correction is unchecked in each case; whether it can be switched on again is decided
        // separately below. For the flat field and fixed pattern panels it cannot, until a capture
        // ends in onFfcCapture or onFpncCapture.
        panel->setEnableChecked(false);
        // A dark frame the camera keeps (a processing mode ended) can be switched on again.
        const bool kept = code == EVENT_DFC_RESET && camera && camera->hasDarkFrame();
        panel->setEnableAllowed(kept);
        break;
    }
    case EVENT_AUTO_EXPOSURE:
        expPanel->setAEChecked(value != 0);
        capturePanel->setAEChecked(value != 0);
        break;
    case EVENT_EXPOSURE_TARGET:
        expPanel->setAETarget(value, 0, 0);
        capturePanel->setAETarget(value, 0, 0);
        break;
    case EVENT_LOW_LIGHT:
        expPanel->setLLCChecked(value != 0);
        break;
    case EVENT_EXPOSURE_TIME:
        // Repeated reports of the same exposure are dropped before the labels are touched. The
        // remembered value is shared with EVENT_AUTO_EXPOSURE_TIME, so a change shown by one case
        // counts as seen by the other.
        if (unsigned(value) == lastExposureUs)
            break;
        lastExposureUs = unsigned(value);
        expPanel->setExpTimeText(value);
        capturePanel->setExpTimeText(value);
        break;
    // Updates the text alone, as EVENT_EXPOSURE_TIME does for the time; the auto variants of both
    // events move the sliders as well.
    case EVENT_EXPOSURE_GAIN:
        expPanel->setGainText(value);
        capturePanel->setGainText(value);
        break;
    case EVENT_AUTO_GAIN:
        expPanel->setGain(value, 0, 0);
        expPanel->setGainText(value);
        capturePanel->setGain(value, 0, 0);
        capturePanel->setGainText(value);
        break;
    case EVENT_AUTO_EXPOSURE_TIME: {
        // The panels show the auto exposure on the anti-flicker grid, and the repeat test compares
        // snapped values. With a step of 10000, reports of 20100 and then 19900 both become 20000,
        // so the second changes nothing.
        const unsigned snapped = snapExpTime(unsigned(value));
        if (snapped == lastExposureUs || !camera)
            break;
        lastExposureUs = snapped;
        const int position = camera->exposureToPosition(int(snapped));
        expPanel->setExpTimeSlider(position, 0, 0);
        expPanel->setExpTimeText(snapped);
        capturePanel->setExpTimeSlider(position, 0, 0);
        capturePanel->setExpTimeText(snapped);
        break;
    }
    case EVENT_AUTO_WB:
        wbPanel->setAWBChecked(value);
        break;
    case EVENT_WB_MODE:
        // Mode 0 leaves red, blue and the default button to the user, mode 1 locks everything,
        // mode 2 leaves just the one-push button. Any other value keeps the controls as they are.
        if (value == 0) {
            wbPanel->setBEnabled(true);
            wbPanel->setREnabled(true);
            wbPanel->setDefaultEnabled(true);
            wbPanel->setOnePushEnabled(false);
        } else if (value == 1) {
            wbPanel->setBEnabled(false);
            wbPanel->setREnabled(false);
            wbPanel->setDefaultEnabled(false);
            wbPanel->setOnePushEnabled(false);
        } else if (value == 2) {
            wbPanel->setBEnabled(false);
            wbPanel->setREnabled(false);
            wbPanel->setDefaultEnabled(false);
            wbPanel->setOnePushEnabled(true);
        }
        break;
    case EVENT_WB_TINT: wbPanel->setTint(value, 0, 0); break;
    case EVENT_WB_TEMP: wbPanel->setTemp(value, 0, 0); break;
    case EVENT_WB_RED: wbPanel->setR(value, 0, 0); break;
    case EVENT_WB_GREEN: wbPanel->setG(value, 0, 0); break;
    case EVENT_WB_BLUE: wbPanel->setB(value, 0, 0); break;
    case EVENT_HUE: colorPanel->setHue(value, 0, 0); break;
    case EVENT_SATURATION: colorPanel->setSaturation(value, 0, 0); break;
    case EVENT_GAMMA: colorPanel->setGamma(value, 0, 0); break;
    case EVENT_CONTRAST: colorPanel->setContrast(value, 0, 0); break;
    case EVENT_BRIGHTNESS: colorPanel->setBrightness(value, 0, 0); break;
    case EVENT_COLOR_MODE: histPanel->setMonochrome(value); break;
    case EVENT_HIST_CHANNEL: histPanel->setChannel(value); break;
    case EVENT_RESOLUTION_CHANGED: {
        if (!camera)
            break;
        {
            // The list shows the size the camera streams, also when the device kept its
            // old one; setting it asks the camera for nothing.
            const QSignalBlocker blocker(capturePanel->previewList());
            capturePanel->setPreviewResolutionIndex(int(camera->currentParams[ParamPreviewResolution].value));
        }
        // Without a still size of its own to select, the camera's stills follow the preview, so
        // both lists show the same entry.
        if (!camera->stillSelectable)
            capturePanel->setSnapResolutionIndex(int(camera->currentParams[ParamPreviewResolution].value));
        // The callback is registered again for the new resolution, unless the panel is collapsed.
        if (!histPanel->isCollapsed())
            camera->setHistogramCallback(&ZtCtrlPanel::histogramCallback, this);
        CtrlPanelHost* host = ctrlPanelHost();
        if (host && liveViewIsCurrent()) {
            ZtView* live = host->activeView();
            // Shapes were placed in the coordinates of the old frame and would not fit the new
            // one.
            if (ZtMeasureManager* manager = live->measureManager())
                manager->clearShapes();
            const QSize frame = camera->frameSize();
            // The frame gets its new size before the view is fitted to the window, since the fit
            // depends on that size. The auxiliary rectangles come last, read anew from the camera.
            live->allocFrame(frame.width(), frame.height());
            live->fitToWindow();
            host->updateStatusBar();
            onAuxRectChanged();
        }
        break;
    }
    case EVENT_POWER_FREQUENCY: powerPanel->setLightFrequency(value, true); break;
    case EVENT_BIN_SKIP: samplePanel->setSubsampleMode(value, true); break;
    case EVENT_SHARPNESS:
        sharpPanel->setSharpValue(value, 0, 0);
        miscPanel->setSharpness(value, 0, 0);
        break;
    case EVENT_DENOISE: miscPanel->setDenoise(value, 0, 0); break;
    case EVENT_DEBAYER: miscPanel->setDebayer(value, false); break;
    case EVENT_TONE_MAPPING: miscPanel->setToneMapping(value, false); break;
    case EVENT_SHUTTER_MODE: miscPanel->setShutterMode(value); break;
    case EVENT_TRIGGER_DONE: capturePanel->resetTriggerButtons(); break;
    case EVENT_DEFAULTS_APPLIED: {
        // The event's value is an index into this array, so the order is part of the event's
        // meaning: 2 repaints the white balance panel. The range test keeps any other value from
        // reading past the array.
        QWidget* panels[] = {capturePanel, expPanel, wbPanel, colorPanel, miscPanel};
        if (value >= 0 && value < 5)
            panels[value]->repaint();
        break;
    }
    case EVENT_WAIT:
        if (CtrlPanelHost* host = ctrlPanelHost())
            host->showWaitDialog(value);
        break;
    default:
        break;
    }
}

void ZtCtrlPanel::onProcess(int mode)
{
    if (camera)
        camera->toggleProcess(mode);
}

// Reads the metering rectangles from the camera, hands them to the live view and decides which are
// visible. It works on the video view wherever it is, even when another tab is shown.
void ZtCtrlPanel::onAuxRectChanged()
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (!camera || !host)
        return;
    auto* live = qobject_cast<ZtVideoView*>(host->findVideoView());
    if (!live)
        return;
    QRect bb(0, 0, 0, 0), ae(0, 0, 0, 0), wb(0, 0, 0, 0);
    // With left and top 0, a right and bottom of -1 is an empty rectangle in Qt, so one that the
    // camera leaves untouched stays empty.
    bb.setCoords(0, 0, -1, -1);
    ae.setCoords(0, 0, -1, -1);
    wb.setCoords(0, 0, -1, -1);
    // The order is black balance, exposure, white balance. All three are pointers of one type, so
    // a swapped pair would compile and show the wrong rectangles.
    camera->getAuxRects(&bb, &ae, &wb);
    live->setAuxRect(AUX_RECT_AE, ae);
    live->setAuxRect(AUX_RECT_WB, wb);
    live->setAuxRect(AUX_RECT_BB, bb);
    bool aeHidden;
    // The panel that owns the auto exposure switch decides: the exposure panel on cameras without
    // trigger support, the capture panel on the others. There the rectangle is also hidden in
    // trigger mode.
    if (!triggerCapable)
        aeHidden = !camera->hasExpRect() || expPanel->isCollapsed() || !expPanel->isAEChecked();
    else
        aeHidden = capturePanel->isCollapsed() || capturePanel->isTriggerMode() || !capturePanel->isAEChecked();
    live->setAuxRectHidden(AUX_RECT_AE, aeHidden);
    // Takes a colour camera with a white balance rectangle, and an open panel whose rectangle is
    // active; if one of these is lacking, the rectangle is hidden.
    const bool wbShown = camera->isColor() && camera->hasWBRect() && !wbPanel->isCollapsed() && wbPanel->isWBRectActive();
    live->setAuxRectHidden(AUX_RECT_WB, !wbShown);
    live->setAuxRectHidden(AUX_RECT_BB, bbPanel->isCollapsed());
}

// The three correction panels follow the mode whichever tab is shown. The exposure rectangle and
// the power frequency panel are changed just while the live view is the current tab.
void ZtCtrlPanel::onCaptureModeChanged(bool bVideoMode)
{
    // The list's type is spelled out because the three pointers have different classes, from which
    // no common type would be deduced.
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{dfcPanel, ffcPanel, fpncPanel})
        panel->setBodyEnabled(bVideoMode);
    CtrlPanelHost* host = ctrlPanelHost();
    if (!host || !liveViewIsCurrent())
        return;
    auto* live = qobject_cast<ZtVideoView*>(host->activeView());
    // False without a camera, so the power panel then stays disabled in video mode too.
    const bool frequency = camera && camera->currentParams[ParamPowerFrequency].supported;
    if (bVideoMode) {
        if (live)
            live->setAuxRectHidden(AUX_RECT_AE, !capturePanel->isAEChecked());
        powerPanel->setBodyEnabled(frequency);
    } else {
        if (live)
            live->setAuxRectHidden(AUX_RECT_AE, true);
        powerPanel->setBodyEnabled(false);
    }
}

void ZtCtrlPanel::onTrigger(eTriggerType type)
{
    if (!camera || capturePanel == nCapturePanel)
        return;
    const ParamValue& time = camera->currentParams[ParamTriggerTime];
    if (!time.supported || time.value == 0)
        return;
    // An exposure out of range refuses a start but not a stop, so a run already going can still be
    // ended. With a range of 100 to 5000, a value of 6000 brings a warning for a single shot, a
    // sequence or a loop.
    const bool inRange = time.value >= time.minimum && time.value <= time.maximum;
    if (!inRange && type != TRIGGER_STOP) {
        emit warnOccured(WARNING_EXPOSURE_OUT_OF_RANGE);
        // The button pressed for the refused start is put back, since no run follows that would do
        // it later.
        capturePanel->resetTriggerButtons();
        return;
    }
    if (type == TRIGGER_STOP) {
        // Undoes what the start below disabled. Control 8 comes back just when the camera supports
        // gain, so an unsupported control is not opened by a stop.
        capturePanel->setCtrlEnabled(1, true);
        capturePanel->setCtrlEnabled(3, true);
        capturePanel->setCtrlEnabled(8, camera->currentParams[ParamExposureGain].supported);
        capturePanel->setTriggerEnabled(true, &camera->currentParams);
        emit eventTrigger(TRIGGER_STOP);
        return;
    }
    if (type == TRIGGER_SINGLE || type == TRIGGER_SEQUENCE || type == TRIGGER_LOOP) {
        capturePanel->setCtrlEnabled(1, false);
        capturePanel->setCtrlEnabled(3, false);
        capturePanel->setCtrlEnabled(8, false);
        capturePanel->setTriggerEnabled(false, &camera->currentParams);
        // The controls are locked first, then the one belonging to the running kind is enabled: 11
        // for a single shot, 13 for a sequence, 12 for a loop. In the other order
        // setTriggerEnabled(false) could lock it again.
        capturePanel->setCtrlEnabled(type == TRIGGER_SINGLE ? 11 : type == TRIGGER_SEQUENCE ? 13 : 12, true);
    }
    // Sent after the panel has its new state. Types other than stop and the three starts are
    // passed on without touching the panel.
    emit eventTrigger(type);
}

// Opens a new view for a captured still and gives it the live view's measurements or a matching
// scale. Without a live view the picture keeps the calibration resolution and gets no shapes or
// watermark.
void ZtCtrlPanel::onImageCaptured(QImage img)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (!camera || !host)
        return;
    ZtImageView* view = host->createImageView(true);
    if (!view)
        return;
    double resolution = host->calibrationResolution();
    if (ZtView* live = host->findVideoView()) {
        const CameraParam& p = camera->currentParams;
        // At equal sizes a pixel of the still matches a pixel of the preview, so the shapes can be
        // copied as they are and the resolution holds unchanged.
        if (p[ParamPreviewResolution].value == p[ParamSnapResolution].value) {
            ZtMeasureManager* from = live->measureManager();
            ZtMeasureManager* to = view->measureManager();
            if (from && to) {
                QList<ZtShape*> copies;
                from->cloneShapes(copies);
                to->setShapes(copies);
            }
        } else {
            const double preview = camera->resolutionRatio(int(p[ParamPreviewResolution].value));
            // A ratio of 0 would make the resolution infinite: keep it unscaled.
            if (preview != 0.0)
                resolution = resolution * camera->resolutionRatio(int(p[ParamSnapResolution].value)) / preview;
        }
        view->setWatermark(live->watermark());
    }
    host->addView(view, QString(), img.width(), img.height(), resolution, true);
    view->setImage(img);
}

void ZtCtrlPanel::onImageAutoCaptured(QImage img)
{
    CtrlPanelHost* host = ctrlPanelHost();
    // A null image is the mark of the series' end, not a picture. It resets the panel and
    // announces the end if a time lapse is running; otherwise it is ignored.
    if (img.isNull()) {
        if (camera && camera->timeLapseRunning) {
            bool running = false;
            capturePanel->setSeriesRunning(running);
            emit autoCaptureFinished();
        }
        return;
    }
    if (!host)
        return;
    QString path = host->nextAutoCapturePath();
    // No path means nowhere to save: the picture is dropped without a message.
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix();
    bool written;
    // FITS files are written from 24-bit RGB data and without the watermark; the other formats get
    // it drawn into the picture first. img is this slot's own copy, so the drawing does not reach
    // the sender's image.
    if (suffix.compare(QLatin1String("fits"), Qt::CaseInsensitive) == 0) {
        written = host->writeFitsImage(path, img.convertToFormat(QImage::Format_RGB888));
    } else {
        if (ZtView* live = host->findVideoView())
            ZtImageAnnotator::instance().drawInfoText(live->watermark(), img);
        // The writer also receives the address of path, so the message below names whatever path
        // it leaves there.
        written = writeImageFile(path, img, {}, FileTarget::NewFile, &path) == ImageFileWrite::Written;
    }
    if (!written)
        host->showStatusMessage(formatText(lookupString("ids_savefilefail2"), path));
}

void ZtCtrlPanel::onQuickSaveFailed(QString path)
{
    // A failed write leaves nothing at the path; a file there lacks only its measurements.
    if (CtrlPanelHost* host = ctrlPanelHost())
        host->showStatusMessage(formatText(
            lookupString(QFileInfo::exists(path) ? "ids_savelayerfail" : "ids_savefilefail2"), path));
}

void ZtCtrlPanel::onTimeLapseSkipped(quint64 skipped)
{
    if (CtrlPanelHost* host = ctrlPanelHost())
        host->showStatusMessage(formatText(lookupString("ids_lapseskipped"), qulonglong(skipped)));
}

// A series that lost nothing ends without a message. The frames left out come first in the text,
// then the skipped ones.
void ZtCtrlPanel::onTimeLapseEnded(quint64 leftOut, quint64 skipped)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (host && (leftOut > 0 || skipped > 0))
        host->showStatusMessage(formatText(lookupString("ids_lapseend"), qulonglong(leftOut), qulonglong(skipped)));
}

void ZtCtrlPanel::onTriggeredFramesLeftOut(quint64 count)
{
    if (CtrlPanelHost* host = ctrlPanelHost())
        host->showStatusMessage(formatText(lookupString("ids_triggerleftout"), qulonglong(count)));
}

void ZtCtrlPanel::onQuickSaveImage()
{
    if (!camera)
        return;
    if (!camera->isProcessing()) {
        camera->quickSave(true);
        return;
    }
    // Depth of field or stitching takes the camera's frames: the live view saves the
    // picture it shows at once, and the camera keeps no request for a frame after the mode.
    CtrlPanelHost* host = ctrlPanelHost();
    ViewHost* views = viewHost();
    if (!host || !views || !liveViewIsCurrent())
        return;
    ZtView* live = host->activeView();
    const QString path = live->save(true, views->measureWithLayer());
    // Failure is told by the path the view reports as failed, not by an empty result. If both are
    // empty, nothing is said.
    if (!live->failedQuickSavePath().isEmpty())
        onQuickSaveFailed(live->failedQuickSavePath());
    else if (!path.isEmpty())
        host->showStatusMessage(path, true);
}

void ZtCtrlPanel::onShowVideoInfo()
{
    if (!camera || !liveViewIsCurrent())
        return;
    emit notifyFpsInfo(camera->fpsInfo());
    emit notifyTempInfo(camera->temperatureInfo(true));
    emit notifyRecordInfo(camera->recordingInfo());
    emit notifyAutoCapInfo(camera->timeLapseInfo());
    emit notifyProfileInfo();
    // Has to stay behind the camera test above, because reportMissingFrames uses the camera
    // without a test.
    reportMissingFrames();
}

void ZtCtrlPanel::reportMissingFrames()
{
    // A camera waiting for triggers, or closed while it changes its resolution, is not
    // expected to send frames; the wait starts over.
    const quint64 arrived = camera->framesArrived();
    // Any difference counts as a sign of life, also a lower count, as after a change to a camera
    // that starts counting anew.
    if (arrived != framesSeen || camera->frameSize().isEmpty() || capturePanel->isTriggerMode()) {
        framesSeen = arrived;
        frameWait.restart();
        return;
    }
    // A long exposure may keep the next frame away for longer.
    const qint64 exposureMs =
        std::clamp<qint64>(camera->currentParams[ParamExposureTime].value, 0, qint64(3600) * 1000000) / 1000;
    const qint64 waited = frameWait.elapsed();
    if (waited < noFrameWarningMs + exposureMs)
        return;
    if (CtrlPanelHost* host = ctrlPanelHost())
        host->showStatusMessage(formatText(lookupString("ids_noframe"), int(waited / 1000)));
}

void ZtCtrlPanel::onStartedRecVideo(int flag)
{
    // Any nonzero flag means the recording did not start; the controls then stay usable.
    if (flag != 0) {
        emit errorOccured(ERROR_RECORD_START_FAILED);
        return;
    }
    capturePanel->setRecording(true);
    // The frame size and rate must not change under a running recording, so both controls are
    // locked until onStopedRecVideo.
    capturePanel->previewList()->setEnabled(false);
    framePanel->setBodyEnabled(false);
    // The recording's time is shown at once and then on its whole seconds, not up to a
    // second late on the ticks of a timer started with the camera.
    if (infoTimer)
        infoTimer->start();
    onShowVideoInfo();
}

void ZtCtrlPanel::onStopedRecVideo(int flag, QString info)
{
    // The controls are released before the flag is tested, so a recording that failed does not
    // leave them locked.
    capturePanel->setRecording(false);
    capturePanel->previewList()->setEnabled(true);
    framePanel->setBodyEnabled(true);
    if (flag != 0) {
        emit errorOccured(ERROR_RECORD_FAILED);
        return;
    }
    CtrlPanelHost* host = ctrlPanelHost();
    if (!host)
        return;
    // A writer that could not keep up left frames out; the file says how long it is,
    // the message how many are missing.
    const quint64 lost = camera ? camera->recordingFramesLost() : 0;
    if (lost > 0)
        host->showStatusMessage(formatText(lookupString("ids_recordlost"), info, qulonglong(lost)), true);
    else
        host->showStatusMessage(info, true);
}

void ZtCtrlPanel::onStartCapture(bool bStart)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (!camera || !host)
        return;
    if (bStart)
        expPanel->setAEChecked(false);
    // The host takes this variable by reference and clears it to refuse a start; comparing it with
    // bStart afterwards tells a refusal from a stop.
    bool start = bStart;
    host->startCaptureSeries(start);
    if (bStart && !start) {
        // Refused while the time-lapse dialog's series runs: that series goes on untouched
        // and the panel shows no series of its own.
        capturePanel->setSeriesRunning(false);
        return;
    }
    // The argument is false just for a started series with light compensation above 0, and true
    // for a stop or a series without it. A stop therefore undoes what the start did to the light.
    camera->switchLight(!(start && capturePanel->captureLightComp() > 0));
    camera->setAutoCapture(start);
}

// Mirrors the measurements along with the picture. The checked state does not matter: checking and
// unchecking both turn the picture over, and a second mirroring restores the shapes.
void ZtCtrlPanel::onHFlipClicked(bool)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (host && liveViewIsCurrent())
        if (ZtMeasureManager* manager = host->activeView()->measureManager())
            manager->flipShapesHorizontally();
}

void ZtCtrlPanel::onVFlipClicked(bool)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (host && liveViewIsCurrent())
        if (ZtMeasureManager* manager = host->activeView()->measureManager())
            manager->flipShapesVertically();
}

void ZtCtrlPanel::onShowWatermark(QString text)
{
    CtrlPanelHost* host = ctrlPanelHost();
    if (host && liveViewIsCurrent())
        host->activeView()->setWatermark(text);
}

void ZtCtrlPanel::onLevelChanged(ushort* low, ushort* high)
{
    if (!low || !high)
        return;
    histPanel->setLevels(low, high);
    histPanel->histWidget()->update();
}

// Starts or stops the camera's histogram blocks as the panel changes, and reacts to type 9 alone.
// They stop when the panel is collapsed and either not folded or hidden; a panel that is merely
// folded while still in the column keeps receiving them.
void ZtCtrlPanel::onHistPanelHideStatusChanged(int type)
{
    if (type != 9 || !camera)
        return;
    if (histPanel->isCollapsed() && (!histPanel->isFolded() || histPanel->isHidden()))
        camera->setHistogramCallback(nullptr, nullptr);
    else
        camera->setHistogramCallback(&ZtCtrlPanel::histogramCallback, this);
}

// The panel's signals are not blocked here, unlike in onSetBlackBalanceValue, so the zeros travel
// on as if the user had set them.
void ZtCtrlPanel::onDefBlackBalance(bool)
{
    if (monoBlackBalance) {
        bbPanel->setGrayValue(0);
    } else {
        bbPanel->setRedValue(0);
        bbPanel->setGreenValue(0);
        bbPanel->setBlueValue(0);
    }
}

void ZtCtrlPanel::onSetBlackBalanceValue(unsigned short* asub)
{
    if (!asub)
        return;
    // These values come from outside the panel, so its signals are held back and they are not sent
    // out again as a user's change. A colour camera needs three entries in the array, a monochrome
    // one just the first.
    const QSignalBlocker blocker(bbPanel);
    if (monoBlackBalance) {
        bbPanel->setGrayValue(asub[0]);
    } else {
        bbPanel->setRedValue(asub[0]);
        bbPanel->setGreenValue(asub[1]);
        bbPanel->setBlueValue(asub[2]);
    }
}

// Rescales the four black balance values between the 8-bit scale (mode 0) and that of the bit
// depth, and sets the matching ranges. With 12 bits the shift is 4: 100 becomes 1600, and 1605
// comes back as 100, its lowest four bits lost.
void ZtCtrlPanel::UpdateBlackBalanceRange(int bitdepth, int mode, bool ipf)
{
    // The values are read before the ranges change, so none is clamped on the way.
    const int values[4] = {bbPanel->redValue(), bbPanel->greenValue(), bbPanel->blueValue(), bbPanel->grayValue()};
    const int bits = mode > 0 ? bitdepth : 8;
    // 12 bits give 4095. Depths outside 8 to 30 fall back to 255; from 31 on the shift would
    // overflow an int.
    const int maximum = bits >= 8 && bits <= 30 ? (1 << bits) - 1 : 255;
    const int shift = qMax(0, bitdepth - 8);
    int updated[4];
    for (int i = 0; i < 4; ++i) {
        int v = values[i];
        // Without ipf the direction follows from mode alone, so the values are taken to be in the
        // other scale; a repeated call would shift them twice.
        if (!ipf) {
            v = mode == 0 ? v >> shift : v << shift;
        } else if (mode == 0 && bbHighBitMode != 0) {
            v >>= shift;
        } else if (mode != 0 && bbHighBitMode == 0) {
            v <<= shift;
        } else {
            v = 0;
        }
        updated[i] = qBound(0, v, maximum);
    }
    // Set after the loop, which compares with the earlier mode. The member is static, so it
    // outlasts a camera and even the panel.
    if (ipf)
        bbHighBitMode = mode;
    {
        // A slider clamped by its new range sends nothing: only the rescaled values go out.
        const QSignalBlocker blocker(bbPanel);
        bbPanel->setRedRange(0, maximum);
        bbPanel->setGreenRange(0, maximum);
        bbPanel->setBlueRange(0, maximum);
        bbPanel->setGrayRange(0, maximum);
    }
    bbPanel->setRedValue(updated[0]);
    bbPanel->setGreenValue(updated[1]);
    bbPanel->setBlueValue(updated[2]);
    bbPanel->setGrayValue(updated[3]);
}

// The maximum is 31 in 8-bit mode and 31 shifted by the extra bits otherwise: 124 for 10 bits, 496
// for 12. The value is shifted the same way and is taken to be in the scale of the other mode, so
// this belongs to a mode change.
void ZtCtrlPanel::UpdateBlackLevelRange(int bitdepth, int mode, bool)
{
    QSlider* slider = blackLevelPanel->slider;
    // Read before setRange, which may clamp it. Going from 12 to 8 bits, 320 must become 20;
    // clamped to 31 first, it would end as 1.
    const int value = slider->value();
    // The limit of 22 keeps 31 shifted left within an int.
    const int shift = qBound(0, bitdepth - 8, 22);
    const bool known = bitdepth == 10 || bitdepth == 11 || bitdepth == 12 || bitdepth == 14 || bitdepth == 16;
    if ((mode > 0 && known) || mode == 0) {
        const int maximum = mode > 0 ? 31 << shift : 31;
        slider->setRange(0, maximum);
        blackLevelPanel->maxLabel->setText(QString::number(maximum));
    }
    slider->setValue(mode != 0 ? value << shift : value >> shift);
}

void ZtCtrlPanel::onBlackBlanceValueChanged(int val) { blackLevelPanel->valueLabel->setText(QString::number(val)); }

void ZtCtrlPanel::UpdatePixelFormatList(const char* name)
{
    if (name)
        bitdepthPanel->pixelFormatBox()->addItem(QString::fromLocal8Bit(name));
}

void ZtCtrlPanel::OnsetPrePixelFormat(int index)
{
    // On the first call the index is set before the connection exists, so showing the camera's
    // present format does not request it again. The unique connection keeps repeated calls from
    // sending one choice several times.
    bitdepthPanel->pixelFormatBox()->setCurrentIndex(index);
    if (camera)
        connect(bitdepthPanel->pixelFormatBox(), SIGNAL(currentIndexChanged(int)), camera, SLOT(onSetPixelFormat(int)),
                Qt::UniqueConnection);
}

void ZtCtrlPanel::UpdateFrameRange(int min, int max, int pre)
{
    QSlider* slider = framePanel->preciseSlider;
    {
        // The camera's own rate is shown, not sent back to it.
        const QSignalBlocker quiet(slider);
        slider->setRange(min, max);
        slider->setTickInterval(1);
        slider->setValue(qMin(pre, max));
    }
    // The slider was silent while its range and value were set, so its value label is brought up
    // to date by hand.
    OnPFRValueChange(slider->value());
    connect(slider, &QSlider::valueChanged, this, &ZtCtrlPanel::OnPFRValueChange, Qt::UniqueConnection);
    if (camera)
        connect(slider, &QSlider::valueChanged, camera, &ZtCamera::onPFRValueChange, Qt::UniqueConnection);
    // Rates are in tenths of a frame per second: a range of 10 to 300 reads [1.0,30.0].
    framePanel->frameRateRangeLabel->setText(QStringLiteral("[") + QString::number(min / 10.0, 'f', 1) +
                                             QStringLiteral(",") + QString::number(max / 10.0, 'f', 1) +
                                             QStringLiteral("]"));
}

void ZtCtrlPanel::OnPFRValueChange(int val)
{
    // This format drops trailing zeros: 255 shows as 25.5 and 300 as 30.
    framePanel->frameRateValueLabel->setText(QString::number(val / 10.0, 'g', 6));
}

void ZtCtrlPanel::onDfcCaptureClicked()
{
    // The button changes to stop just when the camera accepted the capture; onDfcCaptureCallback
    // changes it back at the end.
    if (camera && camera->captureDarkField(dfcPanel->quantity()))
        dfcPanel->setCaptureText(lookupString("ids_stop"));
}

void ZtCtrlPanel::onDfcCaptureCallback(int step, int total)
{
    if (!camera)
        return;
    // A total of 0 marks the end of the capture, finished or not. The correction is therefore
    // allowed by whether the camera now holds a dark frame, not by the end itself.
    if (total == 0) {
        dfcPanel->setProgressText(QStringLiteral(" "));
        dfcPanel->setCaptureText(lookupString("ids_capture"));
        dfcPanel->setEnableAllowed(camera->hasDarkFrame());
    } else {
        dfcPanel->setProgressText(progressText(step, total));
    }
}

void ZtCtrlPanel::onDfcEnabled(bool status)
{
    if (camera)
        camera->enableDarkField(status);
}

void ZtCtrlPanel::onFfcCapture(int step, int total)
{
    // A total of 0 or less marks the end, and the correction may then be switched on.
    if (total <= 0) {
        ffcPanel->setEnableAllowed(true);
        ffcPanel->setProgressText(QString());
    } else {
        ffcPanel->setProgressText(progressText(step, total));
    }
}

void ZtCtrlPanel::onFpncCapture(int step, int total)
{
    if (total <= 0) {
        fpncPanel->setEnableAllowed(true);
        fpncPanel->setProgressText(QString());
    } else {
        fpncPanel->setProgressText(progressText(step, total));
    }
}

// Appends the limits of the trigger time to the two texts, so the caller passes them empty.
// Without a camera they stay untouched.
void ZtCtrlPanel::getExpTimeRangeText(QString& minText, QString& maxText) const
{
    if (!camera)
        return;
    // Parts that are zero are left out: 90000000 reads 1m30s and 1500000 reads 1s500ms. A value of
    // 0 or below adds nothing.
    const auto append = [](QString& text, qint64 value) {
        quint64 hours = 0;
        int minutes = 0, seconds = 0, ms = 0, us = 0;
        splitDuration(quint64(qMax<qint64>(0, value)), hours, minutes, seconds, ms, us);
        if (hours)
            text += QString::number(hours) + QLatin1Char('h');
        if (minutes)
            text += QString::number(minutes) + QLatin1Char('m');
        if (seconds)
            text += QString::number(seconds) + QLatin1Char('s');
        if (ms)
            text += QString::number(ms) + QStringLiteral("ms");
        if (us)
            text += QString::number(us) + lookupString("ids_us");
    };
    append(minText, camera->currentParams[ParamTriggerTime].minimum);
    append(maxText, camera->currentParams[ParamTriggerTime].maximum);
}

void ZtCtrlPanel::applyIoOptions(const IoOptions& options)
{
    if (camera)
        camera->applyIoOptions(options);
}

// Called on the camera library's thread, so it touches no widget: it copies the data, stores it
// under the mutex and leaves the display to deliverHistogram on the GUI thread.
void ZtCtrlPanel::histogramCallback(const float* a, const float* b, const float* c, const float* d, void* context)
{
    auto* self = static_cast<ZtCtrlPanel*>(context);
    if (!self || !a || !b || !c || !d)
        return;
    auto block = std::make_shared<std::array<float, 1024>>();
    // The four channels of 256 values are stored in reverse order: d starts at 0, c at 256, b at
    // 512 and a at 768. The histogram panel receives the block in this layout.
    std::copy(d, d + 256, block->begin());
    std::copy(c, c + 256, block->begin() + 256);
    std::copy(b, b + 256, block->begin() + 512);
    std::copy(a, a + 256, block->begin() + 768);
    // Marks the block with the number of closes so far, by which deliverHistogram recognises one
    // that outlived its camera.
    const quint64 generation = self->cameraGeneration.load();
    {
        QMutexLocker lock(&self->histogramMutex);
        self->latestHistogram = block;
        self->latestHistogramGeneration = generation;
        // A delivery already queued will pick up this newer block instead of the one it replaces.
        // A slow GUI thread thus skips blocks and does not pile up events.
        if (self->histogramPending)
            return;
        self->histogramPending = true;
    }
    QMetaObject::invokeMethod(self, &ZtCtrlPanel::deliverHistogram, Qt::QueuedConnection);
}

void ZtCtrlPanel::deliverHistogram()
{
    std::shared_ptr<std::array<float, 1024>> block;
    quint64 generation = 0;
    {
        QMutexLocker lock(&histogramMutex);
        // The swap takes the block and leaves the member empty. Clearing the pending flag under
        // the same lock matters: a block arriving right afterwards queues its own delivery and
        // cannot be left lying.
        block.swap(latestHistogram);
        generation = latestHistogramGeneration;
        histogramPending = false;
    }
    // A block of a camera that has closed since is dropped.
    if (!block || !camera || generation != cameraGeneration.load()) {
        ++droppedHistograms;
        return;
    }
    if (!histPanel->isHidden())
        histPanel->setHistogram(block->data());
}
