// Two-corner frame shapes.
#include "ztframeshape.h"

#include "shapegeometry.h"

#include <algorithm>

// Handles a box whose two corners may come in either order; a hit needs at least two points, the
// label anchor exactly two.
ZtFrameShape::ZtFrameShape(int type) : ZtShape(type) {}

bool ZtFrameShape::hitTest(const QPointF& point)
{
    return points.size() > 1 && ZtShape::hitTest(point);
}

QList<QRectF> ZtFrameShape::handleRects()
{
    return frameHandleRects();
}

QPointF ZtFrameShape::labelAnchor() const
{
    if (points.size() != 2)
        return QPointF(0.0, 0.0);
    // As y grows downwards, corners (10, 50) and (40, 10) anchor at (25, 10).
    return QPointF((points.at(0).x() + points.at(1).x()) / 2, std::min(points.at(0).y(), points.at(1).y()));
}

void ZtFrameShape::hitBandRects(int tolerance, QRect& outer, QRect& inner) const
{
    bandRects(boundingRect(), tolerance, outer, inner);
}
