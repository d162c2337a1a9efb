// ZtEdfView: the tab a depth-of-field run builds its fused image in. While busy it takes
// every fused result and shows the live frames in the canvas's thumbnail; once the run
// ends the tab holds the last result as an unsaved image.
#pragma once

#include "ztadditionwidget.h"
#include "ztproview.h"

class ZtEdfWidget;

class ZtEdfView : public ZtProView
{
    Q_OBJECT

public:
    ZtEdfView(QWidget* parent, ePOS position);
    ~ZtEdfView() override;

    ZtEdfWidget* edfWidget() const { return canvas; }
    // A fused image (24-bit RGB, rows padded to 4 bytes) of the canvas's size.
    void setEdfImage(const void* data, int width, int height);

    void allocFrame(int w, int h) override;
    void setBusy(const bool& busy) override;
    void setFrame(const void* data, int w, int h) override;
    void setPicture(const LivePicture& picture) override;
    QImage image() override;
    void setScale(const double& scale) override;
    void setPanY(const int& y) override;
    void setPanX(const int& x) override;

private:
    ZtEdfWidget* canvas = nullptr;
};
