// Straight line shapes.
#include "ztlineshape.h"

#include "shapegeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Measures, hit-tests and draws shapes made of two points, treating a line that is still being
// placed as having no length, label or hit area. Points arrive one at a time through setPoint, and
// painting, hit regions and labels read the shared point list. The axis-bound lines replace only
// hit testing and setPoint; the rest runs through the common base.
ZtLineShape::ZtLineShape(int type) : ZtShape(type)
{
    labelsAvailable = LabelLength;
    labelsShown = LabelLength;
}

bool ZtLineShape::hitTest(const QPointF& point)
{
    return points.size() > 1 && ZtShape::hitTest(point);
}

QPointF ZtLineShape::labelAnchor() const
{
    if (points.size() != 2)
        return QPointF(0.0, 0.0);
    return (points.at(0) + points.at(1)) / 2;
}

QRegion ZtLineShape::hitRegion(int tolerance) const
{
    if (points.size() < 2)
        return QRegion();
    return segmentRegion(points.at(0), points.at(1), tolerance);
}

double ZtLineShape::length() const
{
    // A negative length marks an incomplete line, so it cannot be mistaken for two points that
    // coincide, which give 0.
    if (points.size() != 2)
        return -1.0;
    const QPointF d = points.at(1) - points.at(0);
    return std::hypot(d.x(), d.y());
}

QPointF ZtLineShape::startPoint() const
{
    return points.isEmpty() ? QPointF(0.0, 0.0) : points.at(0);
}

QPointF ZtLineShape::endPoint() const
{
    return points.size() > 1 ? points.at(1) : QPointF(0.0, 0.0);
}

void ZtLineShape::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    painter.drawLine(drawPoint(points.at(0)), drawPoint(points.at(1)));
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtLineShape::shownLabelLines() const
{
    if (points.size() != 2 || !isShown(LabelLength))
        return {};
    return {{QuantityLength, 0}};
}

ZtHLine::ZtHLine() : ZtLineShape(Type) {}

bool ZtHLine::hitTest(const QPointF& point)
{
    // The base hit test is not called here, so hidden, locked and unfinished lines are turned away
    // first.
    if (!visible || locked || points.size() < 2)
        return false;
    return inAxisBand(point, points.at(0), points.at(1), true, 4);
}

void ZtHLine::setPoint(int i, const QPointF& p)
{
    // An index equal to the point count appends, so points must be set in order; a larger index is
    // ignored.
    if (i < 0 || i > points.size())
        return;
    if (i < points.size())
        points[i].setX(p.x());
    else
        points.append(i > 0 ? QPointF(p.x(), points.at(0).y()) : p);
    regionStale = true;
}

ZtVLine::ZtVLine() : ZtLineShape(Type) {}

bool ZtVLine::hitTest(const QPointF& point)
{
    if (!visible || locked || points.size() < 2)
        return false;
    return inAxisBand(point, points.at(0), points.at(1), false, 4);
}

void ZtVLine::setPoint(int i, const QPointF& p)
{
    if (i < 0 || i > points.size())
        return;
    if (i < points.size())
        points[i].setY(p.y());
    else
        points.append(i > 0 ? QPointF(points.at(0).x(), p.y()) : p);
    regionStale = true;
}

ZtArbLine::ZtArbLine() : ZtLineShape(Type) {}
