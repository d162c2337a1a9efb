// The sensor cooler: on or off, the target temperature in whole degrees (the camera works
// in tenths) applied with a button, and the fan speed. The cooler never runs with the fan
// stopped: a fan set to 0 switches it off, and switching it on runs the fan at full speed.
#pragma once

#include "ztpanel.h"

class QPushButton;
class QRadioButton;
class QSlider;
class SpinRow;

class ZtTecPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtTecPanel(QWidget* parent);

    void setTecSupported(bool on);
    void setFanEnabled(bool on);
    // All three in tenths of a degree; shown in whole degrees, truncated toward zero.
    void setTargetTemperature(int value, int min, int max);
    void setTecOn(bool on);
    void setFanSpeed(int value, int min, int max);

    QPushButton* applyButton() const { return apply; }
    QRadioButton* onRadio() const { return on; }
    QRadioButton* offRadio() const { return off; }
    SpinRow* targetRow() const { return target; }
    QSlider* fanSlider() const { return fan; }

signals:
    void fanSpeedLevelChanged(int value);
    void tecTempChanged(int value);
    void tecStatusChanged(bool enable, int value = 0);

public slots:
    void onTecStatusChanged();
    void onTecTempChanged();
    void onFanSpeedLevelChanged(int value);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QPushButton* apply = nullptr;
    QRadioButton* on = nullptr;
    QRadioButton* off = nullptr;
    SpinRow* target = nullptr;
    QSlider* fan = nullptr;
    QWidget* parentWidget;
};
