// Unsharp-mask sharpening by strength, radius and threshold, sent to the camera as one
// packed 32-bit word: strength in bits 0-15, radius in bits 16-23, threshold in bits
// 24-31 (the camera's default is 0x20000: strength 0, radius 2, threshold 0). Thresholds
// of 128 and more set the top bit, so the word is built and taken apart unsigned.
#pragma once

#include "ztpanel.h"

#include <cstdint>

class QPushButton;
class SliderRow;

struct SharpFields {
    int strength = 0;
    int radius = 0;
    int threshold = 0;
};

class ZtSharpPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtSharpPanel(QWidget* parent);

    static int packSharpness(int strength, int radius, int threshold);
    static SharpFields unpackSharpness(int packed);

    void setSharpSupported(bool on);
    // Threshold, radius and strength in that order; each field of min and max sets that
    // slider's range when either is non-zero (or none when both words are 0).
    void setSharpValue(int packed, int min, int max);

    SliderRow* strengthRow() const { return strength; }
    SliderRow* radiusRow() const { return radius; }
    SliderRow* thresholdRow() const { return threshold; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void sliderPressed();
    void sliderReleased();
    void clickedSharpDft();
    void valueSharpChanged(int packed);

public slots:
    void onValueChangedStrength(int value);
    void onValueChangedRadius(int value);
    void onValueChangedThreshold(int value);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QPushButton* defaults = nullptr;
    SliderRow* strength = nullptr;
    SliderRow* radius = nullptr;
    SliderRow* threshold = nullptr;
    QWidget* parentWidget;
};
