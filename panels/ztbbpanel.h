// Black balance: red, green and blue offsets for colour cameras or one gray offset for
// monochrome ones, with a one-push balance and a defaults button. The control panel sets
// the ranges (they follow the bit depth) and the values; every value change is sent.
#pragma once

#include "ztpanel.h"

class QPushButton;
class SliderRow;

class ZtBBPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtBBPanel(QWidget* owner);

    int redValue() const;
    int greenValue() const;
    int blueValue() const;
    int grayValue() const;
    void setRedRange(int min, int max);
    void setGreenRange(int min, int max);
    void setBlueRange(int min, int max);
    void setGrayRange(int min, int max);
    void setRedValue(int value);
    void setGreenValue(int value);
    void setBlueValue(int value);
    void setGrayValue(int value);
    void showGrayOnly();
    void showRgbOnly();

    SliderRow* redRow() const { return red; }
    SliderRow* greenRow() const { return green; }
    SliderRow* blueRow() const { return blue; }
    SliderRow* grayRow() const { return gray; }
    QPushButton* onePushButton() const { return onePush; }
    QPushButton* defaultsButton() const { return defaults; }

signals:
    void bbPanelHideStatusChanged(int type);
    void clickedBB(bool checked);
    void clickedBBDft(bool checked);
    void valueBBRedChanged(int value);
    void valueBBGreenChanged(int value);
    void valueBBBlueChanged(int value);
    void valueBBGrayChanged(int value);

public slots:
    void onValueChangedBBRed(int value);
    void onValueChangedBBGreen(int value);
    void onValueChangedBBBlue(int value);
    void onValueChangedBBGray(int value);

protected:
    void initTitle() override;
    void initWidgets() override;
    void onHideStatusChanged() override;

private:
    QPushButton* defaults = nullptr;
    QPushButton* onePush = nullptr;
    SliderRow* red = nullptr;
    SliderRow* green = nullptr;
    SliderRow* blue = nullptr;
    SliderRow* gray = nullptr;
    QWidget* owner;
};
