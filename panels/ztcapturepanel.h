// The capture panel: snap and record buttons and the preview and still resolution lists,
// and the one interface through which the control panel drives whichever capture variant
// the open camera gets: ZtNCapturePanel (the standard one), ZtTriggerPanel (trigger and
// exposure controls of cameras with trigger mode) and ZtOemCapturePanel_MORAV (motor
// focus, light, timed series and watermark of the OEM edition). The virtual operations do
// nothing or answer 0 here; each variant takes over those it has controls for.
#pragma once

#include "cameraevents.h"
#include "cameraparam.h"
#include "ztpanel.h"

class QComboBox;
class QPushButton;

class ZtCapturePanel : public ZtPanel
{
    Q_OBJECT
public:
    // Control groups of setCtrlEnabled that every variant has.
    enum ControlGroup { SnapButton = 0, RecordButton = 1, StillList = 2, PreviewList = 3 };

    // Copied from the supported flag of CameraParam entry 6 when a camera opens.
    bool expTimeEditable = false;

    virtual void setCtrlEnabled(int which, bool enable);
    virtual void clearResolutionLists();
    virtual void setAEChecked(bool on);
    virtual bool isAEChecked();
    virtual bool isTriggerMode();
    virtual void setAETarget(int value, int min, int max);
    virtual void setGain(int value, int min, int max);
    virtual void setExpTimeSlider(int position, int min, int max);
    virtual void setAETargetText(int value);
    // Microseconds, 64 bits: a long exposure passes the 32-bit range.
    virtual void setExpTimeText(qint64 us);
    virtual void setGainText(int value);
    virtual void setTriggerEnabled(bool enable, pCameraParam param);
    virtual void setVideoMode(bool video);
    virtual void resetTriggerButtons();
    virtual void setTriggerTime(quint64 us, quint64 maxUs);
    virtual void fillTriggerSources(quint64 flags, bool hasIoLines);
    virtual void setTriggerSource(int index, bool enable);
    virtual void setTriggerNumber(int n, bool enable);
    virtual int expTimeSliderPosition();
    virtual int gainSliderPosition();
    virtual quint64 triggerTime();
    virtual void setFocusRange(int value, int min, int max);
    virtual void setLightRange(int value, int min, int max);
    virtual void setSeriesRunning(const bool& running);
    virtual int captureInterval();
    virtual int captureCount();
    virtual int captureTotalTime();
    virtual int captureLightComp();

    void addPreviewResolution(QString text);
    void addSnapResolution(QString text);
    // Both lists to no current entry; the camera is not told (there is no resolution -1).
    void clearResolutionSelection();
    // Selects an entry; a change reaches the camera as a user's choice would.
    void setPreviewResolutionIndex(int index);
    void setSnapResolutionIndex(int index);
    void setRecording(bool recording);

    QComboBox* previewList() const { return previewCombo; }
    QComboBox* stillList() const { return snapCombo; }
    QPushButton* snapPushButton() const { return snapButton; }
    QPushButton* recordPushButton() const { return recordButton; }

signals:
    void expPanelHideStatusChanged(int type);
    void curPrevResIndexChanged(int index);
    void curSnapResIndexChanged(int index);
    void clickedBtnCapture(bool checked);
    void clickedBtnRecord(bool checked);
    void sliderPressed();
    void sliderReleased();
    void expTimeSliderReleased();
    void aexpStateChanged(int state);
    void expTgtValueChanged(int value);
    void expTimeValueChanged(int position);
    void expGainValueChanged(int value);
    void captureModeChanged(bool videoMode);
    void trigger(eTriggerType type);
    void triggerTimeChange(qulonglong us);
    void triggerSourceChange(int index);
    void triggerNumberChange(int count);
    void btnOptionClicked();
    void valueExpTimeEdit();
    void focusValueChanged(int position);
    void lightValueChanged(int level);
    void startCapture(bool start);
    void showWatermark(QString text);

protected:
    explicit ZtCapturePanel(QWidget* owner);
    void initTitle() override;
    // Snap and record buttons and both lists, wired to the panel's signals; each variant
    // lays them out.
    void makeCaptureControls();

    QWidget* owner;
    QComboBox* previewCombo = nullptr;
    QComboBox* snapCombo = nullptr;
    QPushButton* snapButton = nullptr;
    QPushButton* recordButton = nullptr;
};
