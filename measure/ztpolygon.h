// ZtPolygon: a closed polygon through the clicked vertices, with its area and perimeter
// (closing edge included).
#pragma once

#include "ztshape.h"

class ZtPolygon : public ZtShape
{
public:
    static constexpr int Type = ShapePolygon;
    ZtPolygon();

    bool hitTest(const QPointF& point) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double perimeter() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};
