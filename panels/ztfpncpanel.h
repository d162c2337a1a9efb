// The fixed-pattern correction panel on the shared correction form.
#pragma once

#include "ztcorrectionpanel.h"

// Translates the form's virtual hooks into its own signals: a capture click passes through the
// public slot, a status change is emitted directly.
class ZtFpncPanel : public ZtCorrectionPanel
{
    Q_OBJECT
public:
    explicit ZtFpncPanel(QWidget* parent);

signals:
    void clickedFpncCapture(int quantity);
    void fpncStatusChanged(bool on);

public slots:
    void onClickedFpncCapture();

protected:
    void captureClicked() override { onClickedFpncCapture(); }
    void statusChanged(bool on) override { emit fpncStatusChanged(on); }
};
