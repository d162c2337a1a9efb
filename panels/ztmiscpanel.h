// The camera's remaining image settings: sharpness (variant 0 only; USB cameras have a
// sharpening panel of their own and use variant 1), denoise, low-noise mode, anti-shutter,
// the demosaicing method, tone mapping and the shutter mode, with a defaults button. The
// panel relays the user's choices and shows what the camera reports.
#pragma once

#include "ztpanel.h"

class CheckRow;
class ComboRow;
class QPushButton;
class SliderRow;

class ZtMiscPanel : public ZtPanel
{
    Q_OBJECT
public:
    ZtMiscPanel(QWidget* parent, int variant);

    void setSharpnessEnabled(bool on);
    void setDenoiseEnabled(bool on);
    void setLowNoiseEnabled(bool on);
    void setAntiShutterEnabled(bool on);
    void setDebayerEnabled(bool on);
    void setToneMappingEnabled(bool on);
    // Range by the panels' rule, then the position; variant 1 ignores sharpness.
    void setSharpness(int value, int min, int max);
    void setDenoise(int value, int min, int max);
    // fromParams: enabled and set silently (the camera has it already); otherwise a change
    // is sent back like a user's choice.
    void setDebayer(int index, bool fromParams);
    void setToneMapping(int index, bool fromParams);
    void setShutterMode(int index);
    void clearShutterModes();
    void addShutterMode(QString text);

    int variant() const { return kind; }
    SliderRow* sharpnessRow() const { return sharpness; }
    SliderRow* denoiseRow() const { return denoise; }
    ComboRow* debayerRow() const { return debayer; }
    ComboRow* toneMappingRow() const { return toneMapping; }
    ComboRow* shutterRow() const { return shutter; }
    CheckRow* lowNoiseRow() const { return lowNoise; }
    CheckRow* antiShutterRow() const { return antiShutter; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void valueSharpnessChanged(int value);
    void valueDenoiseChanged(int value);
    void clickedMiscDefault();
    void enableLowNoise(int on);
    void setAntiShutter(int state);
    void DebayerCbbIndexChanged(int index);
    void ToneMappingCbbIndexChanged(int index);
    void ShutterCbbIndexChanged(int index);

public slots:
    void onValueSharpnessChanged(int value);
    void onValueDenoiseChanged(int value);
    void OnLowNoise(int val);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    SliderRow* sharpness = nullptr;
    SliderRow* denoise = nullptr;
    ComboRow* debayer = nullptr;
    ComboRow* toneMapping = nullptr;
    ComboRow* shutter = nullptr;
    CheckRow* lowNoise = nullptr;
    CheckRow* antiShutter = nullptr;
    QPushButton* defaults = nullptr;
    QWidget* parentWidget;
    int kind;
};
