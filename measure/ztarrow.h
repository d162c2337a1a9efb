// ZtArrow: a line from its tail p0 to its head p1, with a head of two barbs 24 image
// pixels long and 31.68 wide at the base, whose tips are its decoration points.
#pragma once

#include "ztlineshape.h"

class ZtArrow : public ZtLineShape
{
public:
    static constexpr int Type = ShapeArrow;
    ZtArrow();

    void setPoint(int i, const QPointF& p) override;
    QRegion hitRegion(int tolerance) const override;
    void updateDecoration() override;
    void paint(QPainter& painter) const override;
};
