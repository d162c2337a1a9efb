// ZtPresentWidget: the canvas of the live view and of the still-image views. It paints
// the image, the live view's three region rectangles, the measurement shapes and the
// watermark, and routes the mouse to the measurement manager or to a region rectangle.
#pragma once

#include "cameraevents.h"
#include "ztwidget.h"

#include <QRect>
#include <QRgb>

class ZtAuxRect;
class ZtView;

class ZtPresentWidget : public ZtWidget
{
    Q_OBJECT

public:
    // The live canvas has the three region rectangles; the view is the parent.
    ZtPresentWidget(bool live, ZtView* view);
    ~ZtPresentWidget() override;

    bool isLive() const override { return live; }
    // The image pixel, opaque black outside the image or when there is none.
    QRgb pixel(int x, int y) const;
    // The first of the black-balance, white-balance and exposure rectangles that takes a
    // press at the point; always null off the live canvas.
    ZtAuxRect* auxRectAt(const QPoint& imagePoint) const;
    // The rectangle of a type (1 white balance, 2 black balance, 3 exposure); null off the
    // live canvas and for other types.
    ZtAuxRect* auxRect(eAuxRectType type) const;

signals:
    void auxRectChanged(QRect newRect, eAuxRectType type);
    void auxRectChangedFini(QRect newRect, eAuxRectType type);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ZtAuxRect* makeRect(const char* labelKey, const QColor& colour, eAuxRectType type);

    bool live = false;
    bool grabbing = false;
    ZtAuxRect* wbRect = nullptr;
    ZtAuxRect* bbRect = nullptr;
    ZtAuxRect* aeRect = nullptr;
    ZtAuxRect* activeRect = nullptr;
};
