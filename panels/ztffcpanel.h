// The flat-field correction panel on the shared correction form.
#pragma once

#include "ztcorrectionpanel.h"

class ZtFfcPanel : public ZtCorrectionPanel
{
    Q_OBJECT
public:
    explicit ZtFfcPanel(QWidget* parent);

signals:
    void clickedFfcCapture(int quantity);
    void ffcStatusChanged(bool on);

public slots:
    void onClickedFfcCapture();

protected:
    void captureClicked() override { onClickedFfcCapture(); }
    void statusChanged(bool on) override { emit ffcStatusChanged(on); }
};
