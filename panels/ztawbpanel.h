// White balance with an automatic switch and a colour temperature. A click on the box
// only asks the camera; the temperature follows when the camera answers (setAWBChecked).
#pragma once

#include "ztwbpanel.h"

class ZtAWBPanel : public ZtWBPanel
{
    Q_OBJECT
public:
    explicit ZtAWBPanel(QWidget* owner);
    void setButtonsEnabled(bool on) override;
    void setAWBChecked(int state) override;
    bool isAWBChecked() override;

public slots:
    // 1 for any checked state, 0 unchecked.
    void onStateChangedAWB(int state);

protected:
    void initWidgets() override;
};
