// Point shape.
#include "ztpoint.h"

#include "shapegeometry.h"

#include <QPainter>

ZtPoint::ZtPoint() : ZtShape(Type)
{
    // The position is the only label a point offers, and it is shown from the start.
    labelsAvailable = LabelPosition;
    labelsShown = LabelPosition;
}

bool ZtPoint::hitTest(const QPointF& point)
{
    if (!visible || locked)
        return false;
    // The whole square around the point counts as a hit, not just the two strokes of the plus
    // sign.
    return boundingRect().contains(point);
}

bool ZtPoint::hitHandle(const QPointF&) const
{
    return false;
}

QRectF ZtPoint::boundingRect() const
{
    if (points.isEmpty())
        return QRectF();
    // The square grows with the pen and is centred on the point: pen width 2 at (100, 50) gives
    // side 14 and a top left corner of (93, 43).
    const double side = penWidth + 12.0;
    const QPointF p0 = points.at(0);
    return QRectF(p0.x() - side / 2, p0.y() - side / 2, side, side);
}

QPointF ZtPoint::labelAnchor() const
{
    return points.size() == 1 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion ZtPoint::hitRegion(int tolerance) const
{
    const QRectF square = boundingRect();
    if (square.isNull())
        return QRegion();
    const QPoint topLeft(roundedPixel(square.left() - tolerance), roundedPixel(square.top() - tolerance));
    // A QRect built from two corners includes both pixels, hence the -1. With the square from 93
    // to 107 and tolerance 3, x runs from 90 to 109, which is 20 pixels.
    const QPoint bottomRight(roundedPixel(square.right() + tolerance) - 1,
                             roundedPixel(square.bottom() + tolerance) - 1);
    return QRegion(QRect(topLeft, bottomRight));
}

void ZtPoint::paint(QPainter& painter) const
{
    if (points.size() != 1)
        return;
    // The strokes span the same square that hitTest() uses, so the drawn sign and the clickable
    // area change together.
    const QRectF square = boundingRect();
    const QPointF c = square.center();
    painter.drawLine(drawPoint(QPointF(square.left(), c.y())), drawPoint(QPointF(square.right(), c.y())));
    painter.drawLine(drawPoint(QPointF(c.x(), square.top())), drawPoint(QPointF(c.x(), square.bottom())));
    drawLabelLines(painter, shownLabelLines());
}

QPointF ZtPoint::position() const
{
    // Without a point the result equals that of a point at the origin, so callers cannot tell the
    // two apart.
    return points.isEmpty() ? QPointF(0.0, 0.0) : points.at(0);
}

QList<ZtShape::LabelLine> ZtPoint::shownLabelLines() const
{
    if (points.size() != 1 || !isShown(LabelPosition))
        return {};
    return {{QuantityPosition, 0}};
}
