// ZtAnnulus: two concentric circles around the centre p0 through p1 and p2, with both
// diameters, the ring width (the difference of the radii) and the ring area.
#pragma once

#include "ztshape.h"

class ZtAnnulus : public ZtShape
{
public:
    static constexpr int Type = ShapeAnnulus;
    ZtAnnulus();

    bool hitTest(const QPointF& point) override;
    // The square of the larger circle (of circle 1 while p2 is missing).
    QRectF boundingRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double diameter() const override;
    double diameter2() const override;
    double distance() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;

private:
    double radius1() const;
    double radius2() const;
};
