// Annulus shape.
#include "ztannulus.h"

#include "shapegeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ZtAnnulus::ZtAnnulus() : ZtShape(Type)
{
    labelsAvailable = LabelDiameter;
    labelsShown = LabelDiameter;
}

// Reads points 0 and 1 without checking that they exist, so the methods here test the number of
// points before they call it. The same holds for radius2() and point 2.
double ZtAnnulus::radius1() const
{
    return pointDistance(pointAt(1), pointAt(0));
}

double ZtAnnulus::radius2() const
{
    return pointDistance(pointAt(2), pointAt(0));
}

// The shape can be hit only once all three points are set, although hitRegion() already yields a
// band for the first circle at two points.
bool ZtAnnulus::hitTest(const QPointF& point)
{
    return points.size() > 2 && ZtShape::hitTest(point);
}

QRectF ZtAnnulus::boundingRect() const
{
    if (points.size() == 2)
        return circleSquare(points.at(0), radius1());
    if (points.size() == 3)
        return circleSquare(points.at(0), std::max(radius1(), radius2()));
    return QRectF(0.0, 0.0, 0.0, 0.0);
}

QPointF ZtAnnulus::labelAnchor() const
{
    return points.size() == 3 ? points.at(0) : QPointF(0.0, 0.0);
}

// One band per circle, united, so a lone first circle still gives a region and fewer than two
// points give an empty one.
QRegion ZtAnnulus::hitRegion(int tolerance) const
{
    QRegion region;
    if (points.size() >= 2)
        region = ellipseBandRegion(circleSquare(points.at(0), radius1()), tolerance);
    if (points.size() >= 3)
        region += ellipseBandRegion(circleSquare(points.at(0), radius2()), tolerance);
    return region;
}

double ZtAnnulus::diameter() const
{
    return points.size() >= 2 ? 2 * radius1() : -1.0;
}

double ZtAnnulus::diameter2() const
{
    return points.size() >= 3 ? 2 * radius2() : -1.0;
}

// p2 may lie inside or outside the first circle, so the difference is taken without its sign.
// Radii 10 and 6 give a width of 4 in either order; -1 means that the second circle is not there
// yet.
double ZtAnnulus::distance() const
{
    return points.size() >= 3 ? std::abs(radius1() - radius2()) : -1.0;
}

double ZtAnnulus::area() const
{
    if (points.size() < 3)
        return -1.0;
    const double r1 = radius1();
    const double r2 = radius2();
    // With radii 10 and 6 this is pi * (100 - 36), about 201.06.
    return std::abs(shapePi * r1 * r1 - shapePi * r2 * r2);
}

void ZtAnnulus::paint(QPainter& painter) const
{
    // The first circle is drawn from two points on, so it is visible while p2 is still missing;
    // the second circle and the labels need exactly three points.
    if (points.size() >= 2)
        painter.drawEllipse(drawRect(circleSquare(points.at(0), radius1())));
    if (points.size() != 3)
        return;
    painter.drawEllipse(drawRect(circleSquare(points.at(0), radius2())));
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtAnnulus::shownLabelLines() const
{
    // The second circle's diameter on line 0, the first one's above it.
    if (points.size() != 3 || !isShown(LabelDiameter))
        return {};
    return {{QuantityDiameter, 2}, {QuantityDiameter, 1}};
}
