// Rectangle shape.
#include "ztrect.h"

#include <QPainter>

#include <cmath>

ZtRect::ZtRect() : ZtFrameShape(Type)
{
    labelsAvailable = LabelLengthWidth | LabelPerimeter | LabelArea;
    labelsShown = LabelLengthWidth;
}

QRegion ZtRect::hitRegion(int tolerance) const
{
    QRect outer;
    QRect inner;
    hitBandRects(tolerance, outer, inner);
    // Subtracting the inner rectangle leaves a band along the frame, so a click well inside the
    // rectangle does not hit it.
    return QRegion(outer).subtracted(QRegion(inner));
}

double ZtRect::length() const
{
    // Length is the extent in x and width the extent in y, whichever is longer. The corners (10,
    // 50) and (40, 10) give length 30 and width 40, in either order of the corners.
    return points.size() >= 2 ? std::abs(points.first().x() - points.last().x()) : -1.0;
}

double ZtRect::width() const
{
    return points.size() >= 2 ? std::abs(points.first().y() - points.last().y()) : -1.0;
}

QPointF ZtRect::startPoint() const
{
    // The corners are returned as stored, not sorted into top left and bottom right.
    return points.isEmpty() ? QPointF(0.0, 0.0) : points.at(0);
}

QPointF ZtRect::endPoint() const
{
    return points.size() > 1 ? points.at(1) : QPointF(0.0, 0.0);
}

double ZtRect::perimeter() const
{
    // The check comes first because length() and width() return -1 without two points, which would
    // add up to -4 here and multiply to 1 in area().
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
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtRect::shownLabelLines() const
{
    QList<LabelLine> lines;
    if (points.size() != 2)
        return lines;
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
