// The connections between the panels and the open camera, made by signature text when a
// camera has been set up and removed when it closes.
#include "ztctrlpanel.h"

#include "ctrlpanelhost.h"
#include "ztbitdepthpanel.h"
#include "ztcamera.h"
#include "ztcapturepanel.h"
#include "ztchromapanel.h"
#include "ztexppanel.h"
#include "ztframepanel.h"
#include "ztmiscpanel.h"
#include "ztwbpanel.h"

#include <QComboBox>
#include <QSlider>

namespace {

using R = ZtCtrlPanel;

// The rows in the order they are made. SIGNAL and SLOT keep the normalised signatures.
const QVector<ZtCtrlPanel::WiringRow> rows = {
    // Camera -> control panel and main window.
    {R::RoleCamera, SIGNAL(preciseFramerate(int,int,int)), R::RoleSelf, SLOT(UpdateFrameRange(int,int,int))},
    {R::RoleCamera, SIGNAL(getBitdepth(int,int,bool)), R::RoleSelf, SLOT(UpdateBlackBalanceRange(int,int,bool))},
    {R::RoleCamera, SIGNAL(setPixelFormatName(const char*)), R::RoleSelf, SLOT(UpdatePixelFormatList(const char*))},
    {R::RoleCamera, SIGNAL(setPrePixelFormat(int)), R::RoleSelf, SLOT(OnsetPrePixelFormat(int))},
    {R::RoleCamera, SIGNAL(getBitdepth(int,int,bool)), R::RoleSelf, SLOT(UpdateBlackLevelRange(int,int,bool))},
    {R::RoleCamera, SIGNAL(imageCaptured(QImage)), R::RoleSelf, SLOT(onImageCaptured(QImage))},
    {R::RoleCamera, SIGNAL(imageAutoCaptured(QImage)), R::RoleSelf, SLOT(onImageAutoCaptured(QImage))},
    {R::RoleCamera, SIGNAL(sendEvent(eEvent,int)), R::RoleSelf, SLOT(handleEvent(eEvent,int))},
    {R::RoleCamera, SIGNAL(startedRecVideo(int)), R::RoleSelf, SLOT(onStartedRecVideo(int))},
    {R::RoleCamera, SIGNAL(stopedRecVideo(int,QString)), R::RoleSelf, SLOT(onStopedRecVideo(int,QString))},
    {R::RoleCamera, SIGNAL(auxRectChanged()), R::RoleSelf, SLOT(onAuxRectChanged())},
    {R::RoleCamera, SIGNAL(multiTriggerd(QImage)), R::RoleMainWindow, SLOT(onMultiTrigger(QImage))},
    {R::RoleCamera, SIGNAL(dfcCaptureCallback(int,int)), R::RoleSelf, SLOT(onDfcCaptureCallback(int,int))},
    {R::RoleCamera, SIGNAL(ffcCapture(int,int)), R::RoleSelf, SLOT(onFfcCapture(int,int))},
    {R::RoleCamera, SIGNAL(fpncCapture(int,int)), R::RoleSelf, SLOT(onFpncCapture(int,int))},
    {R::RoleCamera, SIGNAL(setBbVal(unsigned short*)), R::RoleSelf, SLOT(onSetBlackBalanceValue(unsigned short*))},
    {R::RoleCamera, SIGNAL(histLevelChanged(ushort*,ushort*)), R::RoleSelf, SLOT(onLevelChanged(ushort*,ushort*))},
    // Capture panel.
    {R::RoleCapture, SIGNAL(captureModeChanged(bool)), R::RoleSelf, SLOT(onCaptureModeChanged(bool))},
    {R::RoleCapture, SIGNAL(curPrevResIndexChanged(int)), R::RoleCamera, SLOT(onCurPreviewResIndexChanged(int))},
    {R::RoleCapture, SIGNAL(curSnapResIndexChanged(int)), R::RoleCamera, SLOT(onCurSnapResIndexChanged(int))},
    {R::RoleCapture, SIGNAL(clickedBtnRecord(bool)), R::RoleCamera, SLOT(onRecordVideoClicked(bool))},
    {R::RoleCapture, SIGNAL(clickedBtnCapture(bool)), R::RoleCamera, SLOT(onCaptureImageClicked(bool))},
    {R::RoleCapture, SIGNAL(sliderPressed()), R::RoleCamera, SLOT(onSliderPressed())},
    {R::RoleCapture, SIGNAL(sliderReleased()), R::RoleCamera, SLOT(onSliderReleased())},
    {R::RoleCapture, SIGNAL(aexpStateChanged(int)), R::RoleCamera, SLOT(onAutoExpStateChanged(int))},
    {R::RoleCapture, SIGNAL(expPanelHideStatusChanged(int)), R::RoleCamera, SLOT(onPanelHideStatusChanged(int))},
    {R::RoleCapture, SIGNAL(aexpStateChanged(int)), R::RoleSelf, SLOT(onAutoExpStateChanged(int))},
    {R::RoleCapture, SIGNAL(expTgtValueChanged(int)), R::RoleCamera, SLOT(onExpTgtValueChanged(int))},
    {R::RoleCapture, SIGNAL(expTimeValueChanged(int)), R::RoleSelf, SLOT(onSliderExpTimeChanged(int))},
    {R::RoleCapture, SIGNAL(expTimeSliderReleased()), R::RoleSelf, SLOT(onSliderExpTimeReleased())},
    {R::RoleCapture, SIGNAL(expGainValueChanged(int)), R::RoleCamera, SLOT(onExpGainValueChanged(int))},
    {R::RoleCapture, SIGNAL(captureModeChanged(bool)), R::RoleCamera, SLOT(onCaptureModeChanged(bool))},
    {R::RoleCapture, SIGNAL(triggerTimeChange(qulonglong)), R::RoleCamera, SLOT(onTriggerTimeChanged(qulonglong))},
    {R::RoleCapture, SIGNAL(triggerSourceChange(int)), R::RoleCamera, SLOT(onTriggerSourceChanged(int))},
    {R::RoleCapture, SIGNAL(triggerNumberChange(int)), R::RoleCamera, SLOT(onTriggerNumberChanged(int))},
    {R::RoleCapture, SIGNAL(trigger(eTriggerType)), R::RoleSelf, SLOT(onTrigger(eTriggerType))},
    {R::RoleCapture, SIGNAL(btnOptionClicked()), R::RoleSelf, SIGNAL(openTriggerOptionDlg())},
    {R::RoleCapture, SIGNAL(valueExpTimeEdit()), R::RoleSelf, SLOT(onValueExpTimeEdit())},
    {R::RoleCapture, SIGNAL(focusValueChanged(int)), R::RoleCamera, SLOT(onFocusValueChanged(int))},
    {R::RoleCapture, SIGNAL(lightValueChanged(int)), R::RoleCamera, SLOT(onLightValueChanged(int))},
    {R::RoleCapture, SIGNAL(startCapture(bool)), R::RoleSelf, SLOT(onStartCapture(bool))},
    {R::RoleCapture, SIGNAL(showWatermark(QString)), R::RoleSelf, SLOT(onShowWatermark(QString))},
    // Exposure panel.
    {R::RoleExposure, SIGNAL(sliderPressed()), R::RoleCamera, SLOT(onSliderPressed())},
    {R::RoleExposure, SIGNAL(sliderReleased()), R::RoleCamera, SLOT(onSliderReleased())},
    {R::RoleExposure, SIGNAL(stateAEChanged(int)), R::RoleCamera, SLOT(onAutoExpStateChanged(int))},
    {R::RoleExposure, SIGNAL(stateAEChanged(int)), R::RoleSelf, SLOT(onAutoExpStateChanged(int))},
    {R::RoleExposure, SIGNAL(stateLLCChanged(int)), R::RoleCamera, SLOT(onLowLightCompStateChanged(int))},
    {R::RoleExposure, SIGNAL(clickedExpDft(bool)), R::RoleCamera, SLOT(onExpDftClicked(bool))},
    {R::RoleExposure, SIGNAL(clickedExpDft(bool)), R::RoleSelf, SLOT(onExpDftClicked(bool))},
    {R::RoleExposure, SIGNAL(valueAETgtChanged(int)), R::RoleCamera, SLOT(onExpTgtValueChanged(int))},
    {R::RoleExposure, SIGNAL(valueExpTimeChanged(int)), R::RoleSelf, SLOT(onSliderExpTimeChanged(int))},
    {R::RoleExposure, SIGNAL(expTimeSliderReleased()), R::RoleSelf, SLOT(onSliderExpTimeReleased())},
    {R::RoleExposure, SIGNAL(valueExpGainChanged(int)), R::RoleCamera, SLOT(onExpGainValueChanged(int))},
    {R::RoleExposure, SIGNAL(expPanelHideStatusChanged(int)), R::RoleCamera, SLOT(onPanelHideStatusChanged(int))},
    {R::RoleExposure, SIGNAL(valueExpTimeEdit()), R::RoleSelf, SLOT(onValueExpTimeEdit())},
    // Black balance.
    {R::RoleBlackBalance, SIGNAL(clickedBB(bool)), R::RoleCamera, SLOT(onBBClicked(bool))},
    {R::RoleBlackBalance, SIGNAL(clickedBBDft(bool)), R::RoleSelf, SLOT(onDefBlackBalance(bool))},
    {R::RoleBlackBalance, SIGNAL(valueBBRedChanged(int)), R::RoleCamera, SLOT(onBBRedValueChanged(int))},
    {R::RoleBlackBalance, SIGNAL(valueBBGreenChanged(int)), R::RoleCamera, SLOT(onBBGreenValueChanged(int))},
    {R::RoleBlackBalance, SIGNAL(valueBBBlueChanged(int)), R::RoleCamera, SLOT(onBBBlueValueChanged(int))},
    {R::RoleBlackBalance, SIGNAL(valueBBGrayChanged(int)), R::RoleCamera, SLOT(onBBGrayValueChanged(int))},
    {R::RoleBlackBalance, SIGNAL(bbPanelHideStatusChanged(int)), R::RoleCamera, SLOT(onPanelHideStatusChanged(int))},
    // Black level.
    {R::RoleBlackLevel, SIGNAL(sliderValChanged(int)), R::RoleCamera, SLOT(onBlackBlanceValueChanged(int))},
    {R::RoleBlackLevel, SIGNAL(sliderValChanged(int)), R::RoleSelf, SLOT(onBlackBlanceValueChanged(int))},
    // White balance.
    {R::RoleWhiteBalance, SIGNAL(stateAutoWBChanged(int)), R::RoleCamera, SLOT(onAWBStateChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(clickedWB(bool)), R::RoleCamera, SLOT(onWBClicked(bool))},
    {R::RoleWhiteBalance, SIGNAL(clickedWBDft(bool)), R::RoleCamera, SLOT(onWBDftClicked(bool))},
    {R::RoleWhiteBalance, SIGNAL(valueWBTempChanged(int)), R::RoleCamera, SLOT(onWBTempValueChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(valueWBTintChanged(int)), R::RoleCamera, SLOT(onWBTintValueChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(valueWBRChanged(int)), R::RoleCamera, SLOT(onWBRValueChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(valueWBGChanged(int)), R::RoleCamera, SLOT(onWBGValueChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(valueWBBChanged(int)), R::RoleCamera, SLOT(onWBBValueChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(wbPanelHideStatusChanged(int)), R::RoleCamera, SLOT(onPanelHideStatusChanged(int))},
    {R::RoleWhiteBalance, SIGNAL(wbMode(int)), R::RoleCamera, SLOT(onWBMode(int))},
    // Colour.
    {R::RoleColor, SIGNAL(clickedColorDft(bool)), R::RoleCamera, SLOT(onColorDftClicked(bool))},
    {R::RoleColor, SIGNAL(valueHueChanged(int)), R::RoleCamera, SLOT(onHueValueChanged(int))},
    {R::RoleColor, SIGNAL(valueSatChanged(int)), R::RoleCamera, SLOT(onSatValueChanged(int))},
    {R::RoleColor, SIGNAL(valueBriChanged(int)), R::RoleCamera, SLOT(onBriValueChanged(int))},
    {R::RoleColor, SIGNAL(valueConChanged(int)), R::RoleCamera, SLOT(onContrastValueChanged(int))},
    {R::RoleColor, SIGNAL(valueGamChanged(int)), R::RoleCamera, SLOT(onGammaValueChanged(int))},
    // Light frequency.
    {R::RolePower, SIGNAL(clickedLightFrequency(int,bool)), R::RoleCamera, SLOT(onLightFrequencyClicked(int,bool))},
    {R::RolePower, SIGNAL(expTimeStepChanged(float)), R::RoleSelf, SLOT(onExpTimeStepChanged(float))},
    // Frame rate.
    {R::RoleFrame, SIGNAL(valueFrameSpeedChanged(int)), R::RoleCamera, SLOT(onFrameSpeedLevelChanged(int))},
    {R::RoleFrame, SIGNAL(valueBandWidthChanged(int)), R::RoleCamera, SLOT(onBandWidthValueChanged(int))},
    // Chroma, sample, bit depth, flip.
    {R::RoleChroma, SIGNAL(clickedColorMode(int,bool)), R::RoleCamera, SLOT(onColorModeClicked(int,bool))},
    {R::RoleSample, SIGNAL(clickedSubSample(int,bool)), R::RoleCamera, SLOT(onSubsampleClicked(int,bool))},
    {R::RoleBitdepth, SIGNAL(clickedBitdepth(int,bool)), R::RoleCamera, SLOT(onBitdepthClicked(int,bool))},
    {R::RoleBitdepth, SIGNAL(showPixelFormatName()), R::RoleCamera, SLOT(onShowPixelFormatName())},
    {R::RoleFlip, SIGNAL(clickedHFlip(bool)), R::RoleCamera, SLOT(onHFlipClicked(bool))},
    {R::RoleFlip, SIGNAL(clickedVFlip(bool)), R::RoleCamera, SLOT(onVFlipClicked(bool))},
    {R::RoleFlip, SIGNAL(clickedHFlip(bool)), R::RoleSelf, SLOT(onHFlipClicked(bool))},
    {R::RoleFlip, SIGNAL(clickedVFlip(bool)), R::RoleSelf, SLOT(onVFlipClicked(bool))},
    // Histogram.
    {R::RoleHist, SIGNAL(levelChanged(ushort*,ushort*)), R::RoleCamera, SLOT(onLevelChanged(ushort*,ushort*))},
    {R::RoleHist, SIGNAL(currentIndexChanged(int)), R::RoleCamera, SLOT(onCurHistChanneltIndexChanged(int))},
    {R::RoleHist, SIGNAL(clickedHisDft(bool)), R::RoleCamera, SLOT(onHistDftClicked(bool))},
    {R::RoleHist, SIGNAL(clickedHisAuto(bool)), R::RoleCamera, SLOT(onHistAutoClicked(bool))},
    // Misc.
    {R::RoleMisc, SIGNAL(valueSharpnessChanged(int)), R::RoleCamera, SLOT(onSharpnessValueChanged(int))},
    {R::RoleMisc, SIGNAL(valueDenoiseChanged(int)), R::RoleCamera, SLOT(onDenoiseValueChanged(int))},
    {R::RoleMisc, SIGNAL(clickedMiscDefault()), R::RoleCamera, SLOT(onMiscDftClicked())},
    {R::RoleMisc, SIGNAL(enableLowNoise(int)), R::RoleCamera, SLOT(onEnableLowNoise(int))},
    {R::RoleMisc, SIGNAL(setAntiShutter(int)), R::RoleCamera, SLOT(onSetAntiShutter(int))},
    {R::RoleMisc, SIGNAL(ShutterCbbIndexChanged(int)), R::RoleCamera, SLOT(onShutterCbbIndexChanged(int))},
    {R::RoleMisc, SIGNAL(ToneMappingCbbIndexChanged(int)), R::RoleCamera, SLOT(onToneMappingCbbIndexChanged(int))},
    {R::RoleMisc, SIGNAL(DebayerCbbIndexChanged(int)), R::RoleCamera, SLOT(onDebayerCbbIndexChanged(int))},
    // Cooling and heating.
    {R::RoleTec, SIGNAL(tecStatusChanged(bool,int)), R::RoleCamera, SLOT(onTecStatusChanged(bool,int))},
    {R::RoleTec, SIGNAL(tecTempChanged(int)), R::RoleCamera, SLOT(onTecTempChanged(int))},
    {R::RoleTec, SIGNAL(fanSpeedLevelChanged(int)), R::RoleCamera, SLOT(onFanSpeedLevelChanged(int))},
    {R::RoleHeat, SIGNAL(heatvalchanged(int)), R::RoleCamera, SLOT(onHeatLevelChanged(int))},
    {R::RoleHist, SIGNAL(histPanelHideStatusChanged(int)), R::RoleSelf, SLOT(onHistPanelHideStatusChanged(int))},
    // Corrections.
    {R::RoleDfc, SIGNAL(clickedDfcCapture()), R::RoleSelf, SLOT(onDfcCaptureClicked())},
    {R::RoleDfc, SIGNAL(dfcStatusChanged(bool)), R::RoleSelf, SLOT(onDfcEnabled(bool))},
    {R::RoleFfc, SIGNAL(clickedFfcCapture(int)), R::RoleCamera, SLOT(onCaptureFfc(int))},
    {R::RoleFfc, SIGNAL(ffcStatusChanged(bool)), R::RoleCamera, SLOT(onFfcEnabled(bool))},
    {R::RoleFpnc, SIGNAL(clickedFpncCapture(int)), R::RoleCamera, SLOT(onCaptureFpnc(int))},
    {R::RoleFpnc, SIGNAL(fpncStatusChanged(bool)), R::RoleCamera, SLOT(onFpncEnabled(bool))},
    // Conversion gain, sharpening.
    {R::RoleGain, SIGNAL(clickedGain(int,bool)), R::RoleCamera, SLOT(onGainClicked(int,bool))},
    {R::RoleSharp, SIGNAL(clickedSharpDft()), R::RoleCamera, SLOT(onSharpDftClicked())},
    {R::RoleSharp, SIGNAL(valueSharpChanged(int)), R::RoleCamera, SLOT(onSharpValueChanged(int))},
    // The control panel's own trigger requests.
    {R::RoleSelf, SIGNAL(eventTrigger(eTriggerType)), R::RoleCamera, SLOT(onEventTrigger(eTriggerType))},
};

// Whether a camera class declares a signal (the kinds differ in a few).
bool hasSignal(const QObject* object, const char* signal)
{
    // SIGNAL puts one code character in front of the signature, and signal + 1 steps over it:
    // "2auxRectChanged()" is looked up as "auxRectChanged()". Plain text without that character
    // would lose its first letter and match nothing. metaObject() is virtual, so the search starts
    // at the object's real class although the pointer is a plain QObject, and signals inherited
    // from a base class count as well. indexOfSignal returns -1 for no match, hence the comparison
    // with 0. The object must not be null; both callers test that first.
    return object->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) >= 0;
}

} // namespace

// Hands out a reference to the one table of this source file, so nothing is copied and the
// reference stays valid while the program runs. The table is filled during static initialisation,
// so code that runs before main in another source file must not count on finding the rows there.
const QVector<ZtCtrlPanel::WiringRow>& ZtCtrlPanel::wiringRows() { return rows; }

// Wires the current camera in two groups: a few fixed connections by member pointer, then the
// table rows by signature text. It may be called again for the same camera, because the table
// connections are taken down first and then rebuilt. A new connection that fits the row form
// belongs in the table, where disconnectCamera finds it as well; one written out by hand here
// needs its own answer to repeated calls.
void ZtCtrlPanel::connectCamera()
{
    // Qt allows the same signal and slot to be connected more than once and then calls the slot
    // once per connection. Without this step a second call would make one click on a panel reach
    // the camera twice. On the first call there is nothing to remove, and disconnect then just
    // returns false.
    disconnectCamera();
    // This test comes after the disconnect on purpose of order: with no camera the table
    // connections are still taken down and none are made. That includes rows that run from a panel
    // to the control panel and do not touch the camera, such as captureModeChanged to
    // onCaptureModeChanged.
    if (!camera)
        return;
    // The member-pointer form is checked by the compiler against ZtCamera, so these signals exist
    // in whatever camera class is open and need no hasSignal test. The rows below have only text
    // to go by and are checked at run time.
    connect(camera, &ZtCamera::quickSaveDone, this, &ZtCtrlPanel::quickSaveDone);
    // disconnectCamera walks the table and does not know this connection, so it is still there
    // when connectCamera runs again for the same camera. Qt::UniqueConnection makes the repeated
    // connect fail instead of adding a second one, which would report one failed save twice. It
    // works because the receiver is a member function; Qt cannot compare lambdas this way. The
    // three connections that follow rely on the same flag.
    connect(camera, &ZtCamera::quickSaveFailed, this, &ZtCtrlPanel::onQuickSaveFailed, Qt::UniqueConnection);
    connect(camera, &ZtCamera::timeLapseSkipped, this, &ZtCtrlPanel::onTimeLapseSkipped, Qt::UniqueConnection);
    connect(camera, &ZtCamera::timeLapseEnded, this, &ZtCtrlPanel::onTimeLapseEnded, Qt::UniqueConnection);
    connect(camera, &ZtCamera::triggeredFramesLeftOut, this, &ZtCtrlPanel::onTriggeredFramesLeftOut,
            Qt::UniqueConnection);
    // Table order matters where one signal has several rows, since Qt calls the slots of a signal
    // in the order they were connected. A click on horizontal flip goes to the camera's
    // onHFlipClicked first and to the control panel's second, while captureModeChanged reaches the
    // control panel before the camera. Moving such rows past each other changes what the later
    // slot finds already done.
    for (const WiringRow& row : rows) {
        // The table names roles instead of objects, because it is built once, before there are
        // panels or a camera. The role is turned into an object on each pass, so a row always uses
        // the object that holds the role at this moment.
        QObject* sender = roleObject(row.sender);
        QObject* receiver = roleObject(row.receiver);
        // A row is passed over when either end has no object or the sender's class lacks the
        // signal; the other rows are still made. Without the signal test Qt would print a warning
        // for each such row and return false. The slot is not tested, so a misspelt slot shows up
        // only as Qt's run-time warning. The slot text may also be a SIGNAL, as in the
        // btnOptionClicked row: the code character tells Qt to pass the click on as
        // openTriggerOptionDlg.
        if (sender && receiver && hasSignal(sender, row.signal))
            connect(sender, row.signal, receiver, row.slot);
    }
}

// Takes down table connections by repeating the lookups of connectCamera, so both functions must
// keep the same null and signal tests. Calling it twice, or before anything was connected, changes
// nothing. The connections made by member pointer are outside its reach.
void ZtCtrlPanel::disconnectCamera()
{
    // The order of rows does not matter here, unlike in connectCamera, since each disconnect names
    // its own sender, signal, receiver and slot.
    for (const WiringRow& row : rows) {
        // The heating row ends with the camera object.
        if (row.sender == RoleHeat)
            continue;
        // The roles are looked up anew, not remembered from the time of connecting. A disconnect
        // therefore applies to the objects that hold the roles now, and a connection to an object
        // that has since been replaced is not found through this row.
        QObject* sender = roleObject(row.sender);
        QObject* receiver = roleObject(row.receiver);
        // Naming all four parts limits the disconnect to this one pair. A null receiver or slot
        // would act as a wildcard in Qt and could cut connections that others made to the same
        // signal, which is one more reason for the null tests. If the same pair was connected
        // several times, one call removes all of them.
        if (sender && receiver && hasSignal(sender, row.signal))
            disconnect(sender, row.signal, receiver, row.slot);
    }
    // This pair is not in the table: its sender is the combo box inside the bit depth panel, which
    // has no role of its own. It has to be removed separately, or a change of the box would still
    // call onSetPixelFormat on this camera. bitdepthPanel is used without a test, so it must exist
    // whenever a camera is set.
    if (camera)
        disconnect(bitdepthPanel->pixelFormatBox(), SIGNAL(currentIndexChanged(int)), camera,
                   SLOT(onSetPixelFormat(int)));
}
