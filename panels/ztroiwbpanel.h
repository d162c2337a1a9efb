// White balance by red, green and blue gains with three modes (global automatic, manual,
// region). The panel applies a clicked mode itself and then tells the camera; the gains
// work only in manual mode.
#pragma once

#include "ztwbpanel.h"

class QRadioButton;

class ZtROIWBPanel : public ZtWBPanel
{
    Q_OBJECT
public:
    explicit ZtROIWBPanel(QWidget* owner);

    void setDefaultEnabled(bool on) override;
    void setModeEnabled(bool on) override;
    // 0 manual, 1 (or 3) global automatic, 2 region.
    void setAWBChecked(int state) override;
    bool isManualMode() override;
    bool isWBRectActive() override;

    QRadioButton* autoRadio() const { return automaticRadio; }
    QRadioButton* manualRadio() const { return manual; }
    QRadioButton* regionRadio() const { return region; }

public slots:
    void onWBRValueChanged(int value) { onValueChangedWBR(value); }
    void onWBGValueChanged(int value) { onValueChangedWBG(value); }
    void onWBBValueChanged(int value) { onValueChangedWBB(value); }
    void onWBRadioClicked();

protected:
    void initWidgets() override;

private:
    QRadioButton* automaticRadio = nullptr;
    QRadioButton* manual = nullptr;
    QRadioButton* region = nullptr;
};
