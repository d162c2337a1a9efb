// Which member of each panel family the open camera gets, which panels are offered, and
// the fill of every offered panel from the camera's current parameters.
#include "ztctrlpanel.h"

#include "ctrlpanelhost.h"
#include "ztawbpanel.h"
#include "ztbbpanel.h"
#include "ztbitdepthpanel.h"
#include "ztblacklevelpanel.h"
#include "ztcamera.h"
#include "ztcamlistpanel.h"
#include "ztchromapanel.h"
#include "ztcolorpanel.h"
#include "ztdfcpanel.h"
#include "ztffcpanel.h"
#include "ztflippanel.h"
#include "ztfpncpanel.h"
#include "ztframepanel.h"
#include "ztgainpanel.h"
#include "ztheatpanel.h"
#include "zthistpanel.h"
#include "ztllexppanel.h"
#include "ztmiscpanel.h"
#include "ztncapturepanel.h"
#include "ztnexppanel.h"
#include "ztoemcapturepanel_morav.h"
#include "ztpowerpanel.h"
#include "ztrgbwbpanel.h"
#include "ztroiwbpanel.h"
#include "ztsamplepanel.h"
#include "ztsharppanel.h"
#include "zttecpanel.h"
#include "zttriggerpanel.h"
#include "zttwbpanel.h"
#include "textdictionary.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <vector>

// Fits the control panels to the open camera, in two stages that share the family pointers such as
// capturePanel, expPanel and wbPanel. Setup first points each of them at one member according to
// the camera type, shows or hides panels by what the parameters report as supported, and rebuilds
// visiblePanels. It then hands over to the update, which writes the current values through those
// same pointers with most signals held, and afterwards makes by hand the few changes that still
// have to take effect. The pointers must therefore be chosen before the first update. With no
// camera, setup still runs on default parameters and the update returns at once.
void ZtCtrlPanel::setupPanels()
{
    // Without a camera the kind is 0, which no case of the switch below names, so the default
    // member of each family stays chosen.
    const int kind = camera ? camera->cameraType() : 0;
    const CameraParam p = camera ? camera->currentParams : CameraParam{};

    // The family members are hidden before the choice is made, so one that was shown for the
    // previous camera does not stay beside the new one. Further down only the chosen member of
    // each family can be made visible again.
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{nCapturePanel, triggerPanel, nExpPanel, llExpPanel,
                                                          twbPanel, awbPanel, rgbWbPanel0, rgbWbPanel1, roiWbPanel,
                                                          chromaPanel0, chromaPanel1, miscPanel0, miscPanel1})
        panel->setVisible(false);
    // This panel is tested on its own because it may be null, which the loop above does not allow
    // for.
    if (oemCapturePanel)
        oemCapturePanel->setVisible(false);

    // These are the defaults; the switch only overrides what differs for a kind. A new kind that
    // sets nothing gets a complete, non-stale set of pointers.
    capturePanel = nCapturePanel;
    expPanel = nExpPanel;
    wbPanel = twbPanel;
    chromaPanel = chromaPanel0;
    miscPanel = miscPanel0;
    bool chromaShown = p[ParamMonochrome].supported;
    bool extras = false; // histogram, corrections and sharpening
    const uint32_t netFlags = openNetDevice.flags;
    switch (kind) {
    case 1:
        // The OEM panel wins over the trigger panel when both would apply. The trigger panel is
        // used only for kind 1 with a supported trigger time; otherwise nCapturePanel remains.
        if (oemCapturePanel)
            capturePanel = oemCapturePanel;
        else if (p[ParamTriggerTime].supported)
            capturePanel = triggerPanel;
        miscPanel = miscPanel1;
        extras = true;
        break;
    case 2:
        // The 0x20 flag counts only when neither 0x40 nor 0x800 is set. Flags of 0x20 give
        // llExpPanel with awbPanel, while 0x60 keeps nExpPanel and gives rgbWbPanel0.
        if ((netFlags & 0x20) && !(netFlags & 0x800) && !(netFlags & 0x40))
            expPanel = llExpPanel;
        // The order of these tests is the priority: 0x800 before 0x40 before 0x20. Flags of 0x860
        // therefore give roiWbPanel, and with none of the three set twbPanel stays.
        if (netFlags & 0x800)
            wbPanel = roiWbPanel;
        else if (netFlags & 0x40)
            wbPanel = rgbWbPanel0;
        else if (netFlags & 0x20)
            wbPanel = awbPanel;
        break;
    case 3:
        if (camera->hasExpRect()) {
            wbPanel = rgbWbPanel0;
        } else {
            expPanel = llExpPanel;
            wbPanel = awbPanel;
        }
        // Kind 3 hides the chroma panel even when ParamMonochrome is supported.
        chromaShown = false;
        break;
    case 4:
    case 5:
        wbPanel = rgbWbPanel1;
        chromaPanel = chromaPanel1;
        // Kinds 4 and 5 share their panels but not this one: kind 4 shows chroma if
        // ParamMonochrome is supported, kind 5 does not show it at all.
        chromaShown = chromaShown && kind == 4;
        break;
    case 6:
        wbPanel = roiWbPanel;
        break;
    default:
        break;
    }
    expPanel->exposureInMs = kind >= 4 && kind <= 6;
    // This depends on the camera and not on the panel chosen above, so it is also true when the
    // OEM panel took the trigger panel's place.
    triggerCapable = kind == 1 && p[ParamTriggerTime].supported;

    camListPanel->setVisible(true);
    capturePanel->setVisible(true);
    colorPanel->setVisible(true);
    bbPanel->setVisible(true);
    // A camera with a trigger time gets no separate exposure panel. The capture panel carries
    // exposure rows too, and fillPanels writes the same values to both.
    expPanel->setVisible(!p[ParamTriggerTime].supported);
    chromaPanel->setVisible(chromaShown);
    miscPanel->setVisible(p[ParamSharpness].supported || p[ParamDenoise].supported);
    for (ZtPanel* panel : std::initializer_list<ZtPanel*>{histPanel, dfcPanel, ffcPanel, fpncPanel, sharpPanel})
        panel->setVisible(extras);
    if (extras)
        sharpPanel->setSharpSupported(p[ParamSharpness].supported);
    blackLevelPanel->setVisible(p[ParamBlackLevel].supported);
    // The test for a camera comes first because this line also runs when none is open.
    wbPanel->setVisible(camera && camera->isColor());
    samplePanel->setVisible(p[ParamBinSkip].supported);
    // A pixel format alone is enough only if its maximum is at least 2. With a maximum of 1 and no
    // bit-depth support the panel stays hidden.
    bitdepthPanel->setVisible(p[ParamBitDepth].supported ||
                              (p[ParamPixelFormat].supported && p[ParamPixelFormat].maximum >= 2));
    flipPanel->setVisible(p[ParamHorizontalFlip].supported || p[ParamVerticalFlip].supported);
    powerPanel->setVisible(p[ParamPowerFrequency].supported);
    framePanel->setVisible(p[ParamFrameSpeed].supported);
    tecPanel->setVisible(p[ParamTargetTemperature].supported || p[ParamFanSpeed].supported);
    heatPanel->setVisible(p[ParamHeat].supported);
    gainPanel->setVisible(p[ParamConversionGain].supported);

    {
        // Filling the lists selects nothing and asks the camera for nothing.
        const QSignalBlocker previewBlocker(capturePanel->previewList());
        const QSignalBlocker stillBlocker(capturePanel->stillList());
        // Setup can run again for another camera, so the old entries must go before new ones are
        // added.
        capturePanel->clearResolutionLists();
        if (camera) {
            // Both lists get the same texts in the order of camera->resolutions, for example "1920
            // x 1080". The order matters because fillPanels selects entries by the index held in
            // the parameters.
            for (const QSize& size : camera->resolutions) {
                const QString text = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
                capturePanel->addPreviewResolution(text);
                capturePanel->addSnapResolution(text);
            }
        }
        // Leaves no entry chosen until fillPanels sets the index. Without a camera the lists
        // simply stay empty.
        capturePanel->clearResolutionSelection();
    }

    // This must follow every setVisible call above. The test is isHidden and not isVisible, since
    // a Qt widget whose parent is not on screen yet reports itself as not visible even though it
    // has been asked to show.
    visiblePanels.clear();
    for (ZtPanel* panel : allPanels)
        if (!panel->isHidden())
            visiblePanels.append(panel);
    if (CtrlPanelHost* host = ctrlPanelHost())
        host->reLayoutActions();
    applyPanelStatus();
    connectCamera();
    updatePanelsFromParams();
}

// Can be called whenever the values should be shown afresh, once setupPanels has chosen the
// panels. It notes the light choice, fills the panels under signal blockers, then runs the
// follow-up steps with signals live again. That order matters: a step moved into the blocked part
// would no longer reach the camera through a panel's signal.
void ZtCtrlPanel::updatePanelsFromParams()
{
    if (!camera)
        return;
    // A reference, so the reads after the fill see what currentParams holds at that moment,
    // whereas fillPanels works on its own copy.
    const CameraParam& current = camera->currentParams;
    // Reduces the three radio buttons to one number that can be compared before and after the
    // fill, with -1 when none is checked. Going from -1 to 1 therefore counts as a change as well.
    const auto lightChoice = [this] {
        return powerPanel->ac60Radio()->isChecked()   ? 0
               : powerPanel->ac50Radio()->isChecked() ? 1
               : powerPanel->dcRadio()->isChecked()   ? 2
                                                      : -1;
    };
    // Has to be read before the fill, because fillPanels sets the light frequency and may move the
    // checked button.
    const int lightBefore = lightChoice();
    {
        // Showing the camera's values never sends them back: the panels' signals, all of
        // which reach the camera, are held while they are filled (the light level, the
        // video mode and the exposure's snap below excepted). The bit-depth panel stays live, since its only
        // signal on filling asks the camera for its format names.
        std::vector<QSignalBlocker> quiet;
        // Blocking a QObject does not block its children, so framePanel->preciseSlider needs an
        // entry of its own beside framePanel. A panel added to the fill whose signals write to the
        // camera belongs here too.
        const std::initializer_list<QObject*> panels = {
            capturePanel, expPanel,   bbPanel,     blackLevelPanel, wbPanel,    colorPanel,
            powerPanel,   framePanel, chromaPanel, samplePanel,     flipPanel,  histPanel,
            miscPanel,    tecPanel,   heatPanel,   gainPanel,       sharpPanel, framePanel->preciseSlider};
        quiet.reserve(panels.size());
        // The blockers live in the vector until the closing brace, where each object's earlier
        // blocking state comes back.
        for (QObject* panel : panels)
            quiet.emplace_back(panel);
        fillPanels();
    }
    // The one value the fill may send: the light level the user left last time, when it
    // differs from the camera's.
    const ParamValue& light = current[ParamLightSource];
    capturePanel->setLightRange(int(light.value), int(light.minimum), int(light.maximum));
    // What the held signals would have set on this side, without the camera: the rows that
    // follow automatic exposure and the trigger mode, and the anti-flicker step.
    onAutoExpStateChanged(current[ParamAutoExposureEnable].value != 0 ? 1 : 0);
    // The handler takes true for video mode, hence the negated trigger test.
    onCaptureModeChanged(!capturePanel->isTriggerMode());
    // The writes the held signals would have made where they change the camera. The
    // trigger panel shows video mode: a device an earlier run left in trigger mode would
    // show nothing, so it is put in video mode; one already in it is not told again.
    if (capturePanel == triggerPanel && !capturePanel->isTriggerMode() && camera->deviceInTriggerMode())
        camera->onCaptureModeChanged(true);
    const int kind = camera->cameraType();
    // Kinds 3 to 5 take no part in the anti-flicker step: expStepUs keeps its value and the
    // exposure is not snapped.
    if (kind < 3 || kind > 5) {
        const ParamValue& frequency = current[ParamPowerFrequency];
        // The step is scaled by 1000 and cut to a whole number, so 8.5 gives 8500. qMax keeps it
        // at 1 or more, and 1 is also used when the camera has no power frequency setting.
        expStepUs = frequency.supported
                        ? qMax(1, int(ZtPowerPanel::exposureStep(int(frequency.value)) * 1000.0f))
                        : 1;
        // A light frequency the fill chose puts the exposure onto its anti-flicker grid, as
        // the user's choice of it does; an exposure already on the grid is not sent again.
        if (lightChoice() != lightBefore) {
            const qint64 exposure = current[ParamExposureTime].value;
            // A negative exposure is raised to 0 before the cast, since it would otherwise wrap to
            // a huge unsigned number.
            const unsigned snapped = snapExpTime(unsigned(qMax<qint64>(0, exposure)));
            if (qint64(snapped) != exposure)
                moveExposureSliders(snapped);
        }
    }
}

// Needs a camera, which updatePanelsFromParams has checked, and relies on that caller to hold the
// panels' signals. The usual pattern is to enable a row by whether its parameter is supported and
// then set the value together with its range. Chosen panels are filled even when they are hidden.
void ZtCtrlPanel::fillPanels()
{
    // A copy, so all rows show one state even if currentParams changes during the fill.
    const CameraParam p = camera->currentParams;
    // The explicit return type makes this hand out a reference into p; without it each lookup
    // would copy a ParamValue.
    const auto& e = [&p](int index) -> const ParamValue& { return p[index]; };
    const auto iv = [&p](int index) { return int(p[index].value); };

    // Capture panel.
    capturePanel->expTimeEditable = e(ParamExposureTimeEditable).supported;
    expPanel->expTimeEditable = e(ParamExposureTimeEditable).supported;
    capturePanel->setCtrlEnabled(0, true);
    capturePanel->setCtrlEnabled(1, true);
    {
        // The camera already streams the selected resolution: showing it restarts nothing.
        const QSignalBlocker previewBlocker(capturePanel->previewList());
        // The caller's blocker on capturePanel does not cover these lists, which are objects of
        // their own and need separate blockers.
        const QSignalBlocker stillBlocker(capturePanel->stillList());
        capturePanel->setPreviewResolutionIndex(iv(ParamPreviewResolution));
        capturePanel->setSnapResolutionIndex(iv(ParamSnapResolution));
    }
    // The panel is put in video mode whatever the device is doing. The caller afterwards compares
    // this with deviceInTriggerMode and corrects the device where needed.
    capturePanel->setVideoMode(true);
    capturePanel->setRecording(false);
    capturePanel->setCtrlEnabled(4, true);
    capturePanel->setCtrlEnabled(15, true);

    // Exposure panel rows.
    const bool aeOn = e(ParamAutoExposureEnable).value != 0;
    // The target can be edited only while automatic exposure is on, so support alone is not
    // enough. The capture panel gets the same condition below, and the two should stay alike.
    expPanel->setAETargetEnabled(e(ParamAutoExposureTarget).supported && aeOn);
    expPanel->setExpTimeEnabled(e(ParamExposureTime).supported);
    expPanel->setGainEnabled(e(ParamExposureGain).supported);
    expPanel->setLLCEnabled(e(ParamExposureComp).supported);
    expPanel->setAEEnabled(e(ParamAutoExposureEnable).supported);
    capturePanel->setCtrlEnabled(6, e(ParamAutoExposureTarget).supported && aeOn);
    capturePanel->setCtrlEnabled(7, e(ParamExposureTime).supported);
    capturePanel->setCtrlEnabled(8, e(ParamExposureGain).supported);
    expPanel->setAETarget(iv(ParamAutoExposureTarget), int(e(ParamAutoExposureTarget).minimum),
                          int(e(ParamAutoExposureTarget).maximum));

    // With a trigger time the upper end is fixed at 5000000 and the camera's own maximum is not
    // used.
    const int maxExposure = e(ParamTriggerTime).supported ? 5000000 : int(e(ParamExposureTime).maximum);
    int minPos = 0, maxPos = 0;
    // The range is set first and yields the slider's ends; the current exposure is then turned
    // into a position by the same camera object. Sliders take positions, while the text fields
    // take the exposure value itself.
    camera->setExposureRange(int(e(ParamExposureTime).minimum), maxExposure, &minPos, &maxPos);
    const int position = camera->exposureToPosition(iv(ParamExposureTime));
    expPanel->setExpTimeSlider(position, minPos, maxPos);
    expPanel->setExpTimeText(e(ParamExposureTime).value);
    expPanel->setGain(iv(ParamExposureGain), int(e(ParamExposureGain).minimum), int(e(ParamExposureGain).maximum));
    expPanel->setAEChecked(aeOn);
    expPanel->setLLCChecked(e(ParamExposureComp).value != 0);

    capturePanel->setAETarget(iv(ParamAutoExposureTarget), int(e(ParamAutoExposureTarget).minimum),
                              int(e(ParamAutoExposureTarget).maximum));
    capturePanel->setExpTimeSlider(position, minPos, maxPos);
    capturePanel->setExpTimeText(e(ParamExposureTime).value);
    capturePanel->setGain(iv(ParamExposureGain), int(e(ParamExposureGain).minimum),
                          int(e(ParamExposureGain).maximum));
    capturePanel->setAEChecked(aeOn);
    // Negative values become 0 before the cast, because -1 would turn into the largest quint64.
    capturePanel->setTriggerTime(quint64(qMax<qint64>(0, e(ParamTriggerTime).value)),
                                 quint64(qMax<qint64>(0, e(ParamTriggerTime).maximum)));
    capturePanel->setTriggerNumber(iv(ParamTriggerNumber), e(ParamTriggerNumber).supported);
    // The sources are filled in from the capability flags before the next call selects one of
    // them.
    capturePanel->fillTriggerSources(quint64(e(ParamCapabilityFlags).value), e(ParamCapabilityFlags).supported);
    capturePanel->setTriggerSource(iv(ParamTriggerSource), e(ParamTriggerSource).supported);
    capturePanel->setFocusRange(iv(ParamFocusPosition), int(e(ParamFocusPosition).minimum),
                                int(e(ParamFocusPosition).maximum));

    // Black balance.
    if (e(ParamBlackBalancePerChannel).supported)
        bbPanel->showRgbOnly();
    else
        bbPanel->showGrayOnly();
    // Uses the opposite of the condition above, so the flag always agrees with the rows just
    // shown.
    monoBlackBalance = !e(ParamBlackBalancePerChannel).supported;

    // Frame rate.
    if (e(ParamPreciseFrameRate).supported) {
        framePanel->showPreciseFrameRate();
        framePanel->bandwidthSlider->setValue(iv(ParamBandwidth));
        framePanel->bandwidthValueLabel->setText(QString::number(iv(ParamBandwidth)));
        framePanel->preciseSlider->setValue(iv(ParamPreciseFrameRate));
        // The precise rate is held in tenths: 305 is shown as 30.5 and 300 as 30. The label is
        // written here because the slider's own signal is held during the fill.
        framePanel->frameRateValueLabel->setText(QString::number(iv(ParamPreciseFrameRate) / 10.0, 'g', 6));
    } else {
        framePanel->showSpeedLevels();
    }

    // White balance.
    wbPanel->setAWBEnabled(e(ParamAutoWhiteBalance).supported);
    wbPanel->setTempEnabled(e(ParamWhiteBalanceTemp).supported);
    wbPanel->setTintEnabled(e(ParamWhiteBalanceTint).supported);
    wbPanel->setREnabled(e(ParamWhiteBalanceRed).supported);
    wbPanel->setGEnabled(e(ParamWhiteBalanceGreen).supported);
    wbPanel->setBEnabled(e(ParamWhiteBalanceBlue).supported);
    // Passes value, minimum and maximum in that order. All three are int, so a setter lambda with
    // them swapped would still compile.
    const auto range = [&e](int index, auto setter) {
        setter(int(e(index).value), int(e(index).minimum), int(e(index).maximum));
    };
    range(ParamWhiteBalanceTemp, [this](int v, int lo, int hi) { wbPanel->setTemp(v, lo, hi); });
    range(ParamWhiteBalanceTint, [this](int v, int lo, int hi) { wbPanel->setTint(v, lo, hi); });
    range(ParamWhiteBalanceRed, [this](int v, int lo, int hi) { wbPanel->setR(v, lo, hi); });
    range(ParamWhiteBalanceGreen, [this](int v, int lo, int hi) { wbPanel->setG(v, lo, hi); });
    range(ParamWhiteBalanceBlue, [this](int v, int lo, int hi) { wbPanel->setB(v, lo, hi); });
    wbPanel->setAWBChecked(iv(ParamAutoWhiteBalance));

    // Colour.
    colorPanel->setHueEnabled(e(ParamHue).supported);
    colorPanel->setSaturationEnabled(e(ParamSaturation).supported);
    colorPanel->setBrightnessEnabled(e(ParamBrightness).supported);
    colorPanel->setContrastEnabled(e(ParamContrast).supported);
    colorPanel->setGammaEnabled(e(ParamGamma).supported);
    range(ParamHue, [this](int v, int lo, int hi) { colorPanel->setHue(v, lo, hi); });
    range(ParamSaturation, [this](int v, int lo, int hi) { colorPanel->setSaturation(v, lo, hi); });
    range(ParamBrightness, [this](int v, int lo, int hi) { colorPanel->setBrightness(v, lo, hi); });
    range(ParamContrast, [this](int v, int lo, int hi) { colorPanel->setContrast(v, lo, hi); });
    range(ParamGamma, [this](int v, int lo, int hi) { colorPanel->setGamma(v, lo, hi); });

    range(ParamFrameSpeed, [this](int v, int lo, int hi) { framePanel->setFrameSpeed(v, lo, hi); });
    // The parameter says monochrome and the button says colour, so 0 checks it and any other value
    // clears it.
    chromaPanel->setColorChecked(iv(ParamMonochrome) == 0);
    histPanel->setMonochrome(iv(ParamMonochrome));
    samplePanel->setSubsampleMode(iv(ParamBinSkip), true);

    // Bit depth.
    if (e(ParamPixelFormat).supported)
        bitdepthPanel->showPixelFormats();
    if (e(ParamBitDepth).supported) {
        // When pixel formats are supported as well, both branches run, and showing the depth
        // buttons comes last.
        bitdepthPanel->setBitDepth(int(e(ParamBitDepth).maximum), iv(ParamBitDepth), true);
        bitdepthPanel->showDepthButtons();
    }

    // This may change which light button is checked; the caller compares that with the choice it
    // noted earlier to decide whether to snap the exposure.
    powerPanel->setLightFrequency(iv(ParamPowerFrequency), true);

    flipPanel->setVFlipEnabled(e(ParamVerticalFlip).supported);
    flipPanel->setHFlipEnabled(e(ParamHorizontalFlip).supported);
    flipPanel->setVFlipChecked(e(ParamVerticalFlip).value != 0);
    flipPanel->setHFlipChecked(e(ParamHorizontalFlip).value != 0);

    // Cooling: the target goes in with its range, so a value below zero is not clamped to
    // the spin box's default range and sent back as 0 when cooling is switched on.
    tecPanel->setTecSupported(e(ParamTecSwitch).supported);
    tecPanel->setFanEnabled(e(ParamFanSpeed).supported);
    range(ParamTargetTemperature, [this](int v, int lo, int hi) { tecPanel->setTargetTemperature(v, lo, hi); });
    tecPanel->setTecOn(e(ParamTecSwitch).value != 0);
    range(ParamFanSpeed, [this](int v, int lo, int hi) { tecPanel->setFanSpeed(v, lo, hi); });

    range(ParamHeat, [this](int v, int lo, int hi) { heatPanel->setHeatLevel(v, lo, hi); });

    // Misc.
    miscPanel->setSharpnessEnabled(e(ParamSharpness).supported);
    miscPanel->setDenoiseEnabled(e(ParamDenoise).supported);
    miscPanel->setLowNoiseEnabled(e(ParamLowNoise).supported);
    miscPanel->setDebayerEnabled(e(ParamDebayer).supported);
    if (e(ParamDebayer).supported)
        miscPanel->setDebayer(iv(ParamDebayer), true);
    miscPanel->setToneMappingEnabled(e(ParamToneMapping).supported);
    if (e(ParamToneMapping).supported)
        miscPanel->setToneMapping(iv(ParamToneMapping), true);
    // Cleared first because the fill can run many times and the modes are appended. At most one of
    // global and rolling shutter is added, global being preferred.
    miscPanel->clearShutterModes();
    if (e(ParamGlobalShutter).supported)
        miscPanel->addShutterMode(lookupString("ids_glsh"));
    else if (e(ParamRollingShutter).supported)
        miscPanel->addShutterMode(lookupString("ids_rosh"));
    if (e(ParamGlobalReset).supported) {
        miscPanel->addShutterMode(lookupString("ids_globalrs"));
        // Global reset goes in after the base mode, so index 1 selects it and index 0 the base.
        // With a rolling shutter and a value of 1, the list is ids_rosh, ids_globalrs and the
        // second is chosen.
        miscPanel->setShutterMode(iv(ParamGlobalReset) == 1 ? 1 : 0);
    }
    miscPanel->setAntiShutterEnabled(e(ParamAntiShutter).supported);
    range(ParamSharpness, [this](int v, int lo, int hi) { miscPanel->setSharpness(v, lo, hi); });
    range(ParamDenoise, [this](int v, int lo, int hi) { miscPanel->setDenoise(v, lo, hi); });
    if (sharpPanel && e(ParamSharpness).supported)
        sharpPanel->setSharpValue(iv(ParamSharpness), int(e(ParamSharpness).minimum), int(e(ParamSharpness).maximum));

    // Conversion gain.
    if (e(ParamConversionGain).supported) {
        // The first supported parameter decides both the mode number and where the value comes
        // from. If ParamGainMode1 and ParamGainMode2 are both supported, mode 2 is set with the
        // value of ParamGainMode1. Neither is looked at unless ParamConversionGain is supported,
        // which is also what makes the panel visible.
        if (e(ParamGainMode1).supported)
            gainPanel->setGainMode(2, iv(ParamGainMode1), true);
        else if (e(ParamGainMode2).supported)
            gainPanel->setGainMode(1, iv(ParamGainMode2), true);
        else
            gainPanel->setGainMode(0, iv(ParamConversionGain), true);
    }
}
