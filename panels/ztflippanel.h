// Horizontal and vertical mirroring of the camera image. Only the user's clicks are sent;
// the control panel sets the boxes from the camera silently.
#pragma once

#include "ztpanel.h"

class CheckRow;

class ZtFlipPanel : public ZtPanel
{
    Q_OBJECT
public:
    explicit ZtFlipPanel(QWidget* parent);

    void setHFlipEnabled(bool on);
    void setVFlipEnabled(bool on);
    void setHFlipChecked(bool on);
    void setVFlipChecked(bool on);

    CheckRow* horizontalRow() const { return horizontal; }
    CheckRow* verticalRow() const { return vertical; }

signals:
    void clickedHFlip(bool checked);
    void clickedVFlip(bool checked);

protected:
    void initTitle() override;
    void initWidgets() override;

private:
    CheckRow* horizontal = nullptr;
    CheckRow* vertical = nullptr;
    QWidget* parentWidget;
};
