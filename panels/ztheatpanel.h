// The heater level, from off to high; every change of the slider is sent.
#pragma once

#include "ztpanel.h"

class QSlider;

class ZtHeatPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtHeatPanel(QWidget* parent);

    // Range by the panels' rule, then the position.
    void setHeatLevel(int value, int min, int max);
    QSlider* heatSlider() const { return heat; }

signals:
    void heatvalchanged(int value);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QWidget* parentWidget;
    QSlider* heat = nullptr;
};
