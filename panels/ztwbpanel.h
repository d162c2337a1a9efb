// The white-balance panel. Cameras balance white in different ways, so four variants
// share this base: temperature and tint (ZtTWBPanel), automatic with temperature
// (ZtAWBPanel), red/green/blue gains with modes (ZtRGBWBPanel, two layouts) and gains with
// a region mode (ZtROIWBPanel). The base holds the rows a variant has and does what is
// the same for all that have them; where a variant lacks a control its setter does
// nothing and its query answers false or 0.
#pragma once

#include "ztpanel.h"

class CheckRow;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class SliderRow;

// White-balance modes, as the cameras and the mode controls carry them.
enum WhiteBalanceMode { WB_MODE_MANUAL = 0, WB_MODE_AUTO = 1, WB_MODE_REGION = 2 };

class ZtWBPanel : public ZtPanel
{
    Q_OBJECT
public:
    virtual void setTempEnabled(bool on);
    virtual void setTintEnabled(bool on);
    virtual void setAWBEnabled(bool on);
    virtual void setButtonsEnabled(bool on);
    virtual void setOnePushEnabled(bool on);
    virtual void setDefaultEnabled(bool on);
    virtual void setREnabled(bool on);
    virtual void setGEnabled(bool on);
    virtual void setBEnabled(bool on);
    virtual void setModeEnabled(bool on);
    virtual void setAWBChecked(int state);
    virtual void setTemp(int value, int min, int max);
    virtual void setTint(int value, int min, int max);
    virtual void setR(int value, int min, int max);
    virtual void setG(int value, int min, int max);
    virtual void setB(int value, int min, int max);
    virtual bool isAWBChecked();
    virtual bool isManualMode();
    virtual bool isWBRectActive();
    virtual void setWBMode(int mode);
    virtual int tempValue();
    virtual int tintValue();
    virtual int rValue();
    virtual int gValue();
    virtual int bValue();
    virtual void setTempText(int value);
    virtual void setTintText(int value);
    virtual void setRText(int value);
    virtual void setGText(int value);
    virtual void setBText(int value);

    // For tests and the contact sheet; null where the variant has no such control.
    SliderRow* temperatureRow() const { return temperature; }
    SliderRow* tintRow() const { return tint; }
    SliderRow* redRow() const { return red; }
    SliderRow* greenRow() const { return green; }
    SliderRow* blueRow() const { return blue; }
    CheckRow* automaticRow() const { return automatic; }
    QPushButton* onePushButton() const { return onePush; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void sliderPressed();
    void sliderReleased();
    void wbPanelHideStatusChanged(int type);
    void stateAutoWBChanged(int state);
    void clickedWB(bool checked);
    void clickedWBDft(bool checked);
    void valueWBTempChanged(int value);
    void valueWBTintChanged(int value);
    void valueWBRChanged(int value);
    void valueWBGChanged(int value);
    void valueWBBChanged(int value);
    void wbMode(int mode);

public slots:
    // Every value change, by the user or by the program, is sent and shown.
    void onValueChangedWBTemp(int value);
    void onValueChangedWBTint(int value);
    void onValueChangedWBR(int value);
    void onValueChangedWBG(int value);
    void onValueChangedWBB(int value);

protected:
    explicit ZtWBPanel(QWidget* owner);
    void initTitle() override;
    void onHideStatusChanged() override;

    // Rows and buttons for initWidgets; each wires its own signals.
    SliderRow* makeTemperatureRow();
    SliderRow* makeTintRow();
    void makeGainRows(); // red, green and blue
    QPushButton* makeOnePushButton();
    QPushButton* makeDefaultsButton();
    void setBody(QVBoxLayout* layout);

    QWidget* owner;
    SliderRow* temperature = nullptr;
    SliderRow* tint = nullptr;
    SliderRow* red = nullptr;
    SliderRow* green = nullptr;
    SliderRow* blue = nullptr;
    CheckRow* automatic = nullptr;
    QPushButton* onePush = nullptr;
    QPushButton* defaults = nullptr;

private:
    void watchPresses(SliderRow* row);
};
