// ZtPoint: a marked position, drawn as a plus sign of side pen width + 12 image pixels,
// labelled with its coordinates; moved only as a whole.
#pragma once

#include "ztshape.h"

class ZtPoint : public ZtShape
{
public:
    static constexpr int Type = ShapePoint;
    ZtPoint();

    bool hitTest(const QPointF& point) override;
    bool hitHandle(const QPointF& point) const override;
    QRectF boundingRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    void paint(QPainter& painter) const override;
    QPointF position() const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};
