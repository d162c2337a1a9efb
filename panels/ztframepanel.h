// Frame speed: either a few speed levels (low to high) or, for cameras with a precise
// frame rate, a frame-rate slider with a bandwidth slider. The control panel fills and
// connects the precise slider and writes the frame-rate labels itself.
#pragma once

#include "ztpanel.h"

class QLabel;
class QSlider;

class ZtFramePanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtFramePanel(QWidget* owner);

    // Range by the panels' rule, then the position.
    void setFrameSpeed(int value, int min, int max);
    void showSpeedLevels();
    void showPreciseFrameRate();

    QSlider* speedSlider() const { return speed; }

private:
    QSlider* speed = nullptr;

public:
    QWidget* owner;
    QSlider* preciseSlider = nullptr;
    QSlider* bandwidthSlider = nullptr;
    QLabel* lowLabel = nullptr;
    QLabel* highLabel = nullptr;
    QLabel* bandwidthNameLabel = nullptr;
    QLabel* bandwidthValueLabel = nullptr;
    QLabel* bandwidthMaxLabel = nullptr;
    QLabel* frameRateNameLabel = nullptr;
    QLabel* frameRateValueLabel = nullptr;
    QLabel* frameRateRangeLabel = nullptr;

signals:
    void valueFrameSpeedChanged(int value);
    void valueBandWidthChanged(int value);

public slots:
    void onValueChangedFrameSpeedLevel(int value);

protected:
    void initTitle() override;
    void initWidgets() override;
};
