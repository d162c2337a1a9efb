// The form the dark-field, flat-field and fixed-pattern correction panels share: an enable
// box (allowed once a reference exists), a progress label, a capture button and the
// number of frames to average (1 to 99), with an optional tip below. Each panel names its
// own signals; it only reports the clicks and the box, the control panel does the rest.
#pragma once

#include "ztpanel.h"

class CheckRow;
class QLabel;
class QPushButton;
class SpinRow;

class ZtCorrectionPanel : public ZtPanel
{
    Q_OBJECT
public:
    int quantity() const;
    void setCaptureText(QString text);
    void setProgressText(QString text);
    // Checks or clears the box; a change is reported through the status signal.
    void setEnableChecked(bool on);
    void setEnableAllowed(bool on);

    QPushButton* captureButton() const { return capture; }
    CheckRow* enableRow() const { return enable; }
    SpinRow* quantityRow() const { return frames; }
    QLabel* progressLabel() const { return progress; }
    QLabel* tipLabel() const { return tip; }

public slots:
    void onStatusChanged(int state);

protected:
    ZtCorrectionPanel(QWidget* parent, const char* iconPath, const char* titleKey, const char* tipKey);
    void initTitle() override;
    void initWidgets() override;
    virtual void captureClicked() = 0;
    virtual void statusChanged(bool on) = 0;

private:
    QPushButton* capture = nullptr;
    CheckRow* enable = nullptr;
    SpinRow* frames = nullptr;
    QLabel* progress = nullptr;
    QLabel* tip = nullptr;
    QWidget* parentWidget;
    const char* icon;
    const char* titleKey;
    const char* tipKey;
};
