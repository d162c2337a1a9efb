// The capture panel of USB cameras with trigger mode. Besides snap, record and the two
// resolution lists it carries the gain, a video-mode group (automatic exposure, target,
// exposure time) and a trigger-mode group (source, trigger time, count, the single, loop
// and sequence buttons, options). It stands in for the exposure panel of such a camera.
// Trigger times are unsigned 64-bit microseconds throughout.
#pragma once

#include "ztcapturepanel.h"

class CheckRow;
class ComboRow;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class SliderRow;

class ZtTriggerPanel : public ZtCapturePanel
{
    Q_OBJECT
public:
    // Control groups of setCtrlEnabled beyond the base's.
    enum TriggerControlGroup {
        Modes = 4,
        Target = 6,
        Exposure = 7,
        Gain = 8,
        Single = 11,
        Loop = 12,
        Sequence = 13
    };

    explicit ZtTriggerPanel(QWidget* owner);

    void setCtrlEnabled(int which, bool on) override;
    void setAEChecked(bool on) override;
    bool isAEChecked() override;
    bool isTriggerMode() override;
    void setAETarget(int value, int min, int max) override;
    void setGain(int value, int min, int max) override;
    void setExpTimeSlider(int position, int min, int max) override;
    void setAETargetText(int value) override;
    void setExpTimeText(qint64 us) override;
    // value / 100 with one decimal: 100 is 1.0.
    void setGainText(int value) override;
    void setTriggerEnabled(bool on, pCameraParam param) override;
    void setVideoMode(bool video) override;
    void resetTriggerButtons() override;
    void setTriggerTime(quint64 us, quint64 maxUs) override;
    // Flag bit 19 software triggering, bit 20 hardware triggering.
    void fillTriggerSources(quint64 flags, bool hasIoLines) override;
    void setTriggerSource(int index, bool enabled) override;
    void setTriggerNumber(int count, bool enabled) override;
    int expTimeSliderPosition() override;
    int gainSliderPosition() override;
    // ((h × 3,600,000 + min × 60,000 + s × 1000 + ms) × 1000) + µs.
    quint64 triggerTime() override;

    // Enables the time fields a maximum needs: from the largest unit it has down.
    void enableTimeFields(quint64 maximum);
    // The software source: index 5 with I/O lines, 0 without.
    bool isSoftwareSource(int index) const;
    bool isTriggerRunning() const { return triggerRunning; }

    // For tests and the contact sheet.
    SliderRow* gainRow() const { return gain; }
    SliderRow* targetRow() const { return target; }
    SliderRow* exposureRow() const { return exposure; }
    CheckRow* autoExposureRow() const { return autoExposure; }
    QRadioButton* videoRadio() const { return videoMode; }
    QRadioButton* triggerRadio() const { return triggerMode; }
    QGroupBox* videoGroup() const { return videoBox; }
    QGroupBox* triggerGroup() const { return triggerBox; }
    QComboBox* sourceList() const;
    QList<QSpinBox*> timeFields() const { return fields; }
    QSpinBox* countField() const { return count; }
    QPushButton* singleButton() const { return single; }
    QPushButton* loopButton() const { return loop; }
    QPushButton* sequenceButton() const { return sequence; }
    QPushButton* optionButton() const { return option; }

public slots:
    void onExpTgtValueChanged(int value);
    void onExpTimeValueChanged(int value);
    void onExpGainValueChanged(int value);
    void onVideoModeClicked(bool checked);
    void onTriggerModeClicked(bool checked);
    void onTriggerSourceChanged(int index);
    void onTriggerTimeChanged(int value);
    void onBtnSingleClicked();
    void onBtnLoopClicked();
    void onBtnSeqClicked();

protected:
    void initWidgets() override;
    void onHideStatusChanged() override;

private:
    // The single, loop and sequence buttons share one running flag: only the pressed one
    // stays enabled while an action runs, so the flag always belongs to it.
    void toggleTrigger(QPushButton* button, const char* idleKey, eTriggerType start);
    bool currentIsSoftware() const;

    bool triggerRunning = false;
    bool hasIoLines = false;
    quint64 triggerTimeMax = 0;

    SliderRow* gain = nullptr;
    QRadioButton* videoMode = nullptr;
    QRadioButton* triggerMode = nullptr;
    QGroupBox* videoBox = nullptr;
    CheckRow* autoExposure = nullptr;
    SliderRow* target = nullptr;
    SliderRow* exposure = nullptr;
    QGroupBox* triggerBox = nullptr;
    ComboRow* source = nullptr;
    QList<QSpinBox*> fields; // hours, minutes, seconds, milliseconds, microseconds
    QSpinBox* count = nullptr;
    QPushButton* single = nullptr;
    QPushButton* loop = nullptr;
    QPushButton* sequence = nullptr;
    QPushButton* option = nullptr;
};
