// Rectangle shape.
#include "ztrect.h"

#include "shapegeometry.h"

#include <QPainter>

#include <cmath>

ZtRect::ZtRect() : ZtShape(Type)
{
    labelsAvailable = LabelLengthWidth | LabelPerimeter | LabelArea;
    labelsShown = LabelLengthWidth;
}

bool ZtRect::hitTest(const QPointF& point)
{
    return points.size() > 1 && ZtShape::hitTest(point);
}

QList<QRectF> ZtRect::handleRects()
{
    return frameHandleRects();
}

QRectF ZtRect::labelRect() const
{
    if (points.size() != 2)
        return QRectF();
    return labelLinesRect(shownLines());
}

QPointF ZtRect::labelAnchor() const
{
    return frameTopMiddle(points);
}

QRegion ZtRect::hitRegion(int tolerance) const
{
    QRect outer;
    QRect inner;
    frameHitRects(boundingRect(), tolerance, outer, inner);
    return QRegion(outer).subtracted(QRegion(inner));
}

double ZtRect::length() const
{
    return points.size() >= 2 ? std::abs(points.first().x() - points.last().x()) : -1.0;
}

double ZtRect::width() const
{
    return points.size() >= 2 ? std::abs(points.first().y() - points.last().y()) : -1.0;
}

QPointF ZtRect::startPoint() const
{
    return points.isEmpty() ? QPointF(0.0, 0.0) : points.at(0);
}

QPointF ZtRect::endPoint() const
{
    return points.size() > 1 ? points.at(1) : QPointF(0.0, 0.0);
}

double ZtRect::perimeter() const
{
    return points.size() >= 2 ? 2 * (length() + width()) : -1.0;
}

double ZtRect::area() const
{
    return points.size() >= 2 ? length() * width() : -1.0;
}

void ZtRect::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    painter.drawRect(drawRect(boundingRect()));
    drawLabelLines(painter, shownLines());
}

QList<ZtShape::LabelLine> ZtRect::shownLines() const
{
    QList<LabelLine> lines;
    if (isShown(LabelArea))
        lines.append({QuantityArea, 0});
    if (isShown(LabelPerimeter))
        lines.append({QuantityPerimeter, 0});
    if (isShown(LabelLengthWidth | LabelLength)) {
        lines.append({QuantityWidth, 0});
        lines.append({QuantityLength, 0});
    }
    return lines;
}

void frameHitRects(const QRectF& bounds, int tolerance, QRect& outer, QRect& inner)
{
    outer = enclosingRect(bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance));
    inner = outer.adjusted(2 * tolerance, 2 * tolerance, -2 * tolerance, -2 * tolerance);
}

QPointF frameTopMiddle(const QList<QPointF>& points)
{
    if (points.size() != 2)
        return QPointF(0.0, 0.0);
    return QPointF((points.at(0).x() + points.at(1).x()) / 2, std::min(points.at(0).y(), points.at(1).y()));
}
