// The exposure panel: automatic exposure, its target, the exposure time (slider positions,
// never times; the control panel converts) and the analogue gain. ZtNExpPanel has the
// target, ZtLLExpPanel a low-light box instead. The panel only emits and is filled through
// the setters below; values the program sets never reach the camera as a drag would.
#pragma once

#include "ztpanel.h"

class CheckRow;
class QPushButton;
class SliderRow;

class ZtExpPanel : public ZtPanel
{
    Q_OBJECT
public:
    // The camera's exposure values are milliseconds (standard video-capture kinds 4 to 6).
    bool exposureInMs = false;
    // The exposure time may be typed in the dialog: the time button may be enabled.
    bool expTimeEditable = false;

    virtual void setAETargetEnabled(bool on);
    virtual void setExpTimeEnabled(bool on);
    virtual void setGainEnabled(bool on);
    virtual void setLLCEnabled(bool on);
    virtual void setAEEnabled(bool on);
    virtual void setDefaultEnabled(bool on);
    virtual void setAEChecked(bool on);
    virtual void setLLCChecked(bool on);
    virtual bool isAEChecked();
    virtual void setAETarget(int value, int min, int max);
    virtual void setGain(int value, int min, int max);
    virtual void setExpTimeSlider(int position, int min, int max);
    virtual int expTimeSliderValue();
    virtual int gainSliderValue();
    virtual void setAETargetText(int value);
    // Microseconds (milliseconds where exposureInMs says so), 64 bits: long exposures
    // pass an hour.
    virtual void setExpTimeText(qint64 value);
    virtual void setGainText(int value) = 0;

    // For tests and the contact sheet.
    SliderRow* targetRow() const { return target; }
    SliderRow* exposureRow() const { return exposure; }
    SliderRow* gainRow() const { return gain; }
    CheckRow* autoExposureRow() const { return autoExposure; }
    CheckRow* lowLightRow() const { return lowLight; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void sliderPressed();
    void sliderReleased();
    void expTimeSliderReleased();
    void stateAEChanged(int state);
    void stateLLCChanged(int state);
    void clickedExpDft(bool checked);
    void valueAETgtChanged(int value);
    void valueExpTimeChanged(int position);
    void valueExpGainChanged(int value);
    void expPanelHideStatusChanged(int type);
    void valueExpTimeEdit();

public slots:
    void onValueChangedAETgt(int value);
    void onValueChangedExpTime(int value);
    void onValueChangedExpGain(int value);

protected:
    ZtExpPanel(QWidget* owner, bool withTarget, bool withLowLight);
    void initTitle() override;
    void initWidgets() override;
    void onHideStatusChanged() override;
    // Microseconds of a value as the camera gives it.
    virtual quint64 exposureMicroseconds(qint64 value) const;

    QWidget* owner;

private:
    bool withTarget;
    bool withLowLight;
    CheckRow* autoExposure = nullptr;
    CheckRow* lowLight = nullptr;
    SliderRow* target = nullptr;
    SliderRow* exposure = nullptr;
    SliderRow* gain = nullptr;
    QPushButton* defaults = nullptr;
};
