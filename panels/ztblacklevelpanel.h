// Black level: one slider with its value above on the right and the range ends below it.
// The control panel writes the value label and moves the range with the bit depth, so the
// slider, the value label and the maximum label are open to it.
#pragma once

#include "ztpanel.h"

class QLabel;
class QSlider;

class ZtBlackLevelPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtBlackLevelPanel(QWidget* owner);

    QWidget* owner;
    QSlider* slider = nullptr;
    QLabel* valueLabel = nullptr;
    QLabel* maxLabel = nullptr;

signals:
    void sliderValChanged(int value);

protected:
    void initTitle() override;
    void initWidgets() override;
};
