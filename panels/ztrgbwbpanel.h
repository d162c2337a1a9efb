// White balance by red, green and blue gains, with the camera's mode chosen by radio
// buttons. Mode 0 shows the three gains alone; mode 1 (cameras with two modes) shows the
// automatic and manual choices with red and blue, and the gains only work in manual.
#pragma once

#include "ztwbpanel.h"

class QButtonGroup;
class QRadioButton;

class ZtRGBWBPanel : public ZtWBPanel
{
    Q_OBJECT
public:
    ZtRGBWBPanel(QWidget* owner, int mode);

    int mode() const { return layoutMode; }
    void setButtonsEnabled(bool on) override;
    void setOnePushEnabled(bool on) override;
    void setDefaultEnabled(bool on) override;
    void setREnabled(bool on) override;
    void setGEnabled(bool on) override;
    void setBEnabled(bool on) override;
    void setModeEnabled(bool on) override;
    bool isManualMode() override;
    void setWBMode(int mode) override;

    QRadioButton* autoRadio() const { return automaticRadio; }
    QRadioButton* manualRadio() const { return manual; }
    QRadioButton* regionRadio() const { return region; }

public slots:
    void onRadioClickedWB();

protected:
    void initWidgets() override;

private:
    // In mode 1 a gain works only in manual, the one-push button only in region mode.
    bool allowedByMode(bool on, QRadioButton* needed) const;

    int layoutMode;
    QButtonGroup* modeGroup = nullptr;
    QRadioButton* automaticRadio = nullptr;
    QRadioButton* manual = nullptr;
    QRadioButton* region = nullptr;
};
