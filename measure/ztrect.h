// ZtRect: an axis-parallel rectangle given by two opposite corners, with its length,
// width, perimeter and area.
#pragma once

#include "ztshape.h"

class ZtRect : public ZtShape
{
public:
    static constexpr int Type = ShapeRect;
    ZtRect();

    bool hitTest(const QPointF& point) override;
    QList<QRectF> handleRects() override;
    QRectF labelRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    double width() const override;
    QPointF startPoint() const override;
    QPointF endPoint() const override;
    double perimeter() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

private:
    QList<LabelLine> shownLines() const;
};

// The band a frame shape (rectangle, ellipse) is hit in: the integer rectangle around the
// bounds grown by the tolerance, and that rectangle shrunk by twice the tolerance.
void frameHitRects(const QRectF& bounds, int tolerance, QRect& outer, QRect& inner);
// The middle of the upper edge of a two-point frame; (0, 0) otherwise.
QPointF frameTopMiddle(const QList<QPointF>& points);
