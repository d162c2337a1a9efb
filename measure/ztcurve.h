// ZtCurve: a free-hand polyline through the pointer positions of a drag, with its length.
// It is moved only as a whole: its end squares are shown when selected but never grabbed.
#pragma once

#include "ztshape.h"

class ZtCurve : public ZtShape
{
public:
    static constexpr int Type = ShapeCurve;
    ZtCurve();

    bool hitTest(const QPointF& point) override;
    bool hitHandle(const QPointF& point) const override;
    // Squares at the first and the last point.
    QList<QRectF> handleRects() override;
    QPointF labelAnchor() const override;
    // The band along every segment; the polyline is open.
    QRegion hitRegion(int tolerance) const override;
    // The sum of the segments; 0 below two points.
    double length() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};
