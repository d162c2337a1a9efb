// ZtCanvasView: what the live view and the still-image view share: a present canvas in
// the canvas row, its signals passed on, and the view operations that go to it.
#pragma once

#include "ztview.h"

class ZtPresentWidget;

class ZtCanvasView : public ZtView
{
    Q_OBJECT

public:
    ZtCanvasView(bool live, QWidget* parent);
    ~ZtCanvasView() override;

    ZtPresentWidget* presentWidget() const { return canvas; }

    void allocFrame(int w, int h) override;
    void refreshImageSize() override;
    ZtMeasureManager* measureManager() override;
    QPointF centerPoint() override;
    double scale() override;
    void setWatermark(const QString& text) override;
    QString watermark() override;
    void setScale(const double& scale) override;
    QSize viewportSize() override;
    QSize imageSize() override;
    void setPanY(const int& y) override;
    void setPanX(const int& x) override;
    QPoint panOffset() override;

protected:
    ZtPresentWidget* canvas = nullptr;
};
