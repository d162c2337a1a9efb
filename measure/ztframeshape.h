// ZtFrameShape: what the shapes drawn in the box between two opposite corners share (the
// rectangle and the ellipse): the eight-handle frame, the label above the middle of the
// upper edge, and the pair of integer rectangles their hit bands are made from.
#pragma once

#include "ztshape.h"

class ZtFrameShape : public ZtShape
{
public:
    bool hitTest(const QPointF& point) override;
    QList<QRectF> handleRects() override;
    QPointF labelAnchor() const override;

protected:
    explicit ZtFrameShape(int type);
    // outer: the smallest integer rectangle holding the box grown by the tolerance;
    // inner: outer shrunk by twice the tolerance (empty for a box that narrow).
    void hitBandRects(int tolerance, QRect& outer, QRect& inner) const;
};
