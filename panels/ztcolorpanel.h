// Colour adjustment: hue, saturation, brightness, contrast and gamma (shown as value/100)
// with a defaults button. The panel only shows and sends; the camera restores its own
// defaults and reports the values back through the setters.
#pragma once

#include "ztpanel.h"

class QPushButton;
class SliderRow;

class ZtColorPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtColorPanel(QWidget* owner);

    // Range by the panels' rule, then the position; a changed position is sent.
    void setHue(int value, int min, int max);
    void setSaturation(int value, int min, int max);
    void setBrightness(int value, int min, int max);
    void setContrast(int value, int min, int max);
    void setGamma(int value, int min, int max);
    void setHueEnabled(bool on);
    void setSaturationEnabled(bool on);
    void setBrightnessEnabled(bool on);
    void setContrastEnabled(bool on);
    void setGammaEnabled(bool on);

    SliderRow* hueRow() const { return hue; }
    SliderRow* saturationRow() const { return saturation; }
    SliderRow* brightnessRow() const { return brightness; }
    SliderRow* contrastRow() const { return contrast; }
    SliderRow* gammaRow() const { return gamma; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void sliderPressed();
    void sliderReleased();
    void clickedColorDft(bool checked);
    void valueHueChanged(int value);
    void valueSatChanged(int value);
    void valueBriChanged(int value);
    void valueConChanged(int value);
    void valueGamChanged(int value);

public slots:
    void onValueChangedHue(int value);
    void onValueChangedSat(int value);
    void onValueChangedBri(int value);
    void onValueChangedContrast(int value);
    void onValueChangedGamma(int value);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QPushButton* defaults = nullptr;
    SliderRow* hue = nullptr;
    SliderRow* saturation = nullptr;
    SliderRow* brightness = nullptr;
    SliderRow* contrast = nullptr;
    SliderRow* gamma = nullptr;
    QWidget* owner;
};
