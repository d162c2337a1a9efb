// ZtRect: an axis-parallel rectangle given by two opposite corners, with its length,
// width, perimeter and area.
#pragma once

#include "ztframeshape.h"

class ZtRect : public ZtFrameShape
{
public:
    static constexpr int Type = ShapeRect;
    ZtRect();

    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    double width() const override;
    QPointF startPoint() const override;
    QPointF endPoint() const override;
    double perimeter() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};
