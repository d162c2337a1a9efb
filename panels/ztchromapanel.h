// Colour or grey output (and, where the camera has it, a negative image). Only clicks are
// sent; the control panel's setColorChecked follows the camera silently.
#pragma once

#include "ztpanel.h"

class QButtonGroup;
class QRadioButton;

class ZtChromaPanel : public ZtPanel
{
    Q_OBJECT
public:
    // mode 0: colour and grey only; otherwise also the negative choice.
    ZtChromaPanel(QWidget* owner, int mode);

    void setColorChecked(bool colour);

    QRadioButton* colorRadio() const { return color; }
    QRadioButton* grayRadio() const { return gray; }
    QRadioButton* negativeRadio() const { return negative; }

signals:
    void clickedColorMode(int id, bool colour);

public slots:
    void onClickedColorMode();

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QRadioButton* color = nullptr;
    QRadioButton* gray = nullptr;
    QRadioButton* negative = nullptr;
    QButtonGroup* group = nullptr;
    QWidget* owner;
    int mode;
};
