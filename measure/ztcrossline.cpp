// Cross hair lines.
#include "ztcrossline.h"

#include "shapegeometry.h"

#include <QPainter>


// Implements horizontal and vertical hair lines that can be shifted only across their own
// direction. The flag m_horizontal, fixed by the two subclasses, chooses the axis for hit testing
// and moving. Until two points exist, nothing is hit or drawn.
ZtCrossLine::ZtCrossLine(int type, bool horizontal) : ZtShape(type), m_horizontal(horizontal) {}

bool ZtCrossLine::hitTest(const QPointF& point)
{
    if (points.size() < 2)
        return false;
    const QPointF p0 = points.at(0);
    const QPointF p1 = points.at(1);
    // The band from one end to the other, 4 pixels to either side; none for a line of no
    // length.
    const bool noLength = m_horizontal ? p0.x() == p1.x() : p0.y() == p1.y();
    return !noLength && inAxisBand(point, p0, p1, m_horizontal, 4);
}

// Reports no handle, so the ends cannot be dragged one by one.
bool ZtCrossLine::hitHandle(const QPointF&) const
{
    return false;
}

// Drops the part of the move along the line: a delta of (5, 3) shifts a horizontal line by 3 in y
// and a vertical one by 5 in x.
void ZtCrossLine::moveBy(const QPointF& delta)
{
    for (QPointF& p : points) {
        if (m_horizontal)
            p.ry() += delta.y();
        else
            p.rx() += delta.x();
    }
    regionStale = true;
}

QList<QRectF> ZtCrossLine::handleRects()
{
    ZtShape::handleRects();
    // Adds a square at the middle of the line, after those of the base class.
    if (points.size() >= 2)
        handles.append(handleSquare((points.at(0) + points.at(1)) / 2));
    return handles;
}

QRegion ZtCrossLine::hitRegion(int tolerance) const
{
    return points.size() >= 2 ? segmentRegion(points.at(0), points.at(1), tolerance) : QRegion();
}

void ZtCrossLine::paint(QPainter& painter) const
{
    if (points.size() >= 2)
        drawSegment(painter, points.at(0), points.at(1));
}

ZtCrossHLine::ZtCrossHLine() : ZtCrossLine(Type, true) {}

ZtCrossVLine::ZtCrossVLine() : ZtCrossLine(Type, false) {}
