// Perpendicular and parallel shapes: the reference line and the projections onto lines
// parallel and perpendicular to it.
#include "ztreferenceshape.h"

#include "shapegeometry.h"

#include <cmath>

ZtReferenceShape::ZtReferenceShape(int type, int completePoints)
    : ZtShape(type), m_completePoints(completePoints)
{}

bool ZtReferenceShape::hitTest(const QPointF& point)
{
    // The shape cannot be hit until it has its full number of points, for instance four for
    // ZtParallel and eight for ZtTwoParallels.
    return complete() && ZtShape::hitTest(point);
}

bool ZtReferenceShape::referenceVertical() const
{
    return std::abs(pointAt(0).x() - pointAt(1).x()) < 1e-6;
}

bool ZtReferenceShape::referenceHorizontal() const
{
    return std::abs(pointAt(0).y() - pointAt(1).y()) < 1e-6;
}

QPointF ZtReferenceShape::onParallel(const QPointF& q, const QPointF& through) const
{
    // This case comes first because the slope below divides by the difference in x.
    if (referenceVertical())
        return QPointF(through.x(), q.y());
    const QPointF p0 = pointAt(0);
    const QPointF p1 = pointAt(1);
    return projectOntoLine(q, through, (p0.y() - p1.y()) / (p0.x() - p1.x()));
}

QPointF ZtReferenceShape::onPerpendicular(const QPointF& q, const QPointF& through) const
{
    if (referenceHorizontal())
        return QPointF(through.x(), q.y());
    const QPointF p0 = pointAt(0);
    const QPointF p1 = pointAt(1);
    // This is the negative reciprocal of the reference slope. For p0 (0, 0) and p1 (4, 2) the
    // reference slope is 0.5 and this one is -4 / 2 = -2.
    return projectOntoLine(q, through, (p0.x() - p1.x()) / (p1.y() - p0.y()));
}
