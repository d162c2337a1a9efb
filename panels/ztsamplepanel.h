// Binning or skipping when the sensor reduces its resolution. Mode 0 binning, 1 skipping,
// -1 neither; a mode the panel cannot show disables its body.
#pragma once

#include "ztpanel.h"

class QRadioButton;

class ZtSamplePanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtSamplePanel(QWidget* parent);

    void setSubsampleMode(int mode, bool checked);

    QRadioButton* binRadio() const { return bin; }
    QRadioButton* skipRadio() const { return skip; }

signals:
    void clickedSubSample(int mode, bool checked);

public slots:
    void onClickedSubsample(bool checked);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QRadioButton* bin = nullptr;
    QRadioButton* skip = nullptr;
    QWidget* parentWidget;
};
