// 8-bit or high-bit-depth output, or for cameras with a list of pixel formats, that list.
// Mode 0 8-bit, 1 high bit depth, -1 neither. The control panel fills the format list and
// connects it to the camera itself, after choosing the current entry.
#pragma once

#include "ztpanel.h"

class QComboBox;
class QRadioButton;

class ZtBitdepthPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtBitdepthPanel(QWidget* parent);

    // maxBits 8: the second button reads 16 bits and is disabled; 10 to 16 (even): both
    // enabled, the second labelled with maxBits; other depths keep labels and states.
    void setBitDepth(int maxBits, int mode, bool checked);
    void showDepthButtons();
    // Shows the empty format list and asks the camera for its formats.
    void showPixelFormats();
    QComboBox* pixelFormatBox() const { return formats; }

    QRadioButton* lowRadio() const { return low; }
    QRadioButton* highRadio() const { return high; }

signals:
    void clickedBitdepth(int mode, bool checked);
    void showPixelFormatName();

public slots:
    void onClickedBitdepth(bool checked);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    QRadioButton* low = nullptr;
    QRadioButton* high = nullptr;
    QComboBox* formats = nullptr;
    QWidget* parentWidget;
};
