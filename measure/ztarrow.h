// ZtArrow: a line from its tail p0 to its head p1, with a head of two barbs 24 image
// pixels long and 31.68 wide at the base, whose tips are its decoration points.
#pragma once

#include "ztlineshape.h"

#include <utility>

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

// The unit vector from tail to tip that an arrowhead points along; a vertical arrow (or
// one of no length) points straight up when the tail lies below the tip, else down.
QPointF arrowDirection(const QPointF& tail, const QPointF& tip);
// The two barb tips of a head at tip, length back along the arrow and halfWidth to either
// side.
std::pair<QPointF, QPointF> arrowBarbs(const QPointF& tail, const QPointF& tip, double length, double halfWidth);
