// The sensor's conversion gain: low (LCG, code 0), high (HCG, 1) and, on cameras that
// have one of them, HDR or a medium gain (MCG), both code 2. Button sets: 0 HCG and LCG,
// 1 with MCG, 2 with HDR.
#pragma once

#include "ztpanel.h"

class QRadioButton;

class ZtGainPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtGainPanel(QWidget* parent);

    // A value the set cannot show disables the body.
    void setGainMode(int set, int value, bool checked);

    QRadioButton* hcgRadio() const { return hcg; }
    QRadioButton* lcgRadio() const { return lcg; }
    QRadioButton* hdrRadio() const { return hdr; }
    QRadioButton* mcgRadio() const { return mcg; }

signals:
    void clickedGain(int mode, bool checked);

public slots:
    void onClickedGain(bool checked);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QRadioButton* hcg = nullptr;
    QRadioButton* lcg = nullptr;
    QRadioButton* hdr = nullptr;
    QRadioButton* mcg = nullptr;
    QWidget* parentWidget;
};
