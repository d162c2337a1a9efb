// The dark-field correction panel on the shared correction form.
#pragma once

#include "ztcorrectionpanel.h"

class ZtDfcPanel : public ZtCorrectionPanel
{
    Q_OBJECT
public:
    explicit ZtDfcPanel(QWidget* parent);

signals:
    void clickedDfcCapture();
    void dfcStatusChanged(bool on);

public slots:
    void onClickedDfcCapture();

protected:
    void captureClicked() override { onClickedDfcCapture(); }
    void statusChanged(bool on) override { emit dfcStatusChanged(on); }
};
