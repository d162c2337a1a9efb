// ZtScaleBar: a horizontal bar of a fixed length in image pixels centred on its one point,
// with end ticks 24 pixels high, labelled with its length in the display unit. It has no
// handles and is only moved as a whole.
#pragma once

#include "ztshape.h"

#include <QSizeF>

// The longest scale bar an image of the size holds, in pixels: 10 times its larger side;
// 0 (no limit) when the size is not known. The scale-bar dialog, the bar itself and the
// annotation reader all take this one limit.
double longestScaleBar(const QSizeF& imageSize);

class ZtScaleBar : public ZtShape
{
public:
    static constexpr int Type = ShapeScaleBar;
    ZtScaleBar();

    bool hitTest(const QPointF& point) override;
    bool hitHandle(const QPointF& point) const override;
    void setPoint(int i, const QPointF& p) override;
    QRectF boundingRect() const override;
    QList<QRectF> handleRects() override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    void updateDecoration() override;
    void paint(QPainter& painter) const override;

    // Sets the bar length in image pixels. A length that is not a positive number becomes
    // 0; while an image size is known (the canvas's, or the one given), the length is
    // capped at longestScaleBar of it, and a length left infinite becomes 0.
    void setLength(double pixels);
    void setLength(double pixels, const QSizeF& imageSize);

private:
    double m_length = 0.0;
};
