// Power-line frequency of the lighting (AC 50 Hz, AC 60 Hz or DC). A change is sent with
// the frequency code and the exposure step that avoids flicker under that light.
#pragma once

#include "ztpanel.h"

class QRadioButton;

class ZtPowerPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtPowerPanel(QWidget* owner);

    // Code 0 AC 60 Hz, 1 AC 50 Hz, 2 DC; other codes change nothing.
    void setLightFrequency(int index, bool checked);
    // The exposure step in milliseconds that keeps a light of that frequency from
    // flickering: a half period, or 0.001 for direct current.
    static float exposureStep(int index);

    QRadioButton* ac50Radio() const { return ac50; }
    QRadioButton* ac60Radio() const { return ac60; }
    QRadioButton* dcRadio() const { return dc; }

signals:
    void clickedLightFrequency(int index, bool checked);
    void expTimeStepChanged(float ms);

public slots:
    void onClickedLightFrequency(bool checked = false);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QRadioButton* ac50 = nullptr;
    QRadioButton* ac60 = nullptr;
    QRadioButton* dc = nullptr;
    QWidget* owner;
};
