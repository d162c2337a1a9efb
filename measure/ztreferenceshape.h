// ZtReferenceShape: what the perpendicular and parallel shapes share. Points p0 and p1
// are the reference line; the other points are placed on lines parallel or perpendicular
// to it. The line counts as vertical when its ends differ by less than 1e-6 in x and as
// horizontal when they differ that little in y (a line of no length is both).
#pragma once

#include "ztshape.h"

class ZtReferenceShape : public ZtShape
{
public:
    bool hitTest(const QPointF& point) override;

protected:
    ZtReferenceShape(int type, int completePoints);

    bool referenceVertical() const;
    bool referenceHorizontal() const;
    // The point nearest q on the line through `through` parallel to the reference line
    // (for a vertical reference line: through's x with q's y).
    QPointF onParallel(const QPointF& q, const QPointF& through) const;
    // The same on the line through `through` perpendicular to the reference line (for a
    // horizontal reference line: through's x with q's y).
    QPointF onPerpendicular(const QPointF& q, const QPointF& through) const;
    bool complete() const { return points.size() >= m_completePoints; }

private:
    int m_completePoints;
};
