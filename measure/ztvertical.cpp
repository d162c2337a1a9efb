// Perpendicular shapes.
#include "ztvertical.h"

#include "shapegeometry.h"

#include <QPainter>

// ---- ZtVertical ----

ZtVertical::ZtVertical() : ZtReferenceShape(Type, 3)
{
    labelsAvailable = LabelDistance;
    labelsShown = LabelDistance;
}

void ZtVertical::setPoint(int i, const QPointF& p)
{
    // The point is stored first because updateConstruction() works out the foot from the stored
    // points.
    ZtShape::setPoint(i, p);
    updateConstruction();
}

QPointF ZtVertical::foot() const
{
    // Projects p2 onto the line through p0 along the reference direction. With p0 (0, 0), p1 (10,
    // 0) and p2 (14, 3) the foot is (14, 0), so it may lie outside the segment.
    return onParallel(pointAt(2), pointAt(0));
}

QPointF ZtVertical::labelAnchor() const
{
    return points.size() == 3 ? (foot() + points.at(2)) / 2 : QPointF(0.0, 0.0);
}

QRegion ZtVertical::hitRegion(int tolerance) const
{
    // Covers the reference segment and the perpendicular, but not the dashed extension that
    // paint() draws to the foot.
    QRegion region;
    if (points.size() > 1)
        region = segmentRegion(points.at(0), points.at(1), tolerance);
    if (points.size() == 3)
        region += segmentRegion(foot(), points.at(2), tolerance);
    return region;
}

void ZtVertical::updateConstruction()
{
    // Cleared first, so an incomplete shape keeps no construction points from an earlier state.
    constructionPoints.clear();
    if (complete())
        constructionPoints << foot() << points.at(2);
}

double ZtVertical::distance() const
{
    return complete() ? pointDistance(foot(), points.at(2)) : -1.0;
}

void ZtVertical::paint(QPainter& painter) const
{
    if (points.size() > 1)
        drawSegment(painter, points.at(0), points.at(1));
    if (points.size() == 3) {
        const QPointF f = foot();
        // Solid lines come before useDashedPen(), which changes the painter's pen for what is
        // drawn after it. The dashed line runs from the foot back to p0, even where the foot lies
        // within the segment.
        drawSegment(painter, points.at(2), f);
        useDashedPen(painter);
        drawSegment(painter, f, points.at(0));
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtVertical::shownLabelLines() const
{
    if (points.size() != 3 || !isShown(LabelDistance))
        return {};
    return {{QuantityDistance, 0}};
}

// ---- Zt4PtVertical ----

Zt4PtVertical::Zt4PtVertical() : ZtReferenceShape(Type, 4)
{
    labelsAvailable = LabelLength;
    labelsShown = LabelLength;
}

void Zt4PtVertical::setPoint(int i, const QPointF& p)
{
    const int n = points.size();
    if (i < 0 || i > n)
        return;
    // The range check above ensures p2 exists here. A position of (7, 9) is stored as (4, 9).
    if (i == 3) {
        // The end of the perpendicular stays on the perpendicular through p2.
        ZtShape::setPoint(3, onPerpendicular(p, points.at(2)));
    } else if ((i == 0 || i == 1) && n == 4) {
        // Sliding p0 or p1 along their own line changes the reference length but not its
        // direction, so the finished perpendicular stays valid. Moving p0 to (3, 5) stores (3, 0).
        ZtShape::setPoint(i, onParallel(p, points.at(i)));
    } else if (i == 2 && n == 4) {
        // Moves p2 along the line it already shares with p3: (6, 5) becomes (4, 5).
        ZtShape::setPoint(2, onPerpendicular(p, points.at(2)));
    } else {
        ZtShape::setPoint(i, p);
        // While the shape is being placed, p0 to p2 go where they are put, and there is no foot to
        // refresh before the fourth point.
        return;
    }
    updateConstruction();
}

QPointF Zt4PtVertical::foot() const
{
    return onParallel(pointAt(2), pointAt(0));
}

QPointF Zt4PtVertical::labelAnchor() const
{
    return points.size() == 4 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion Zt4PtVertical::hitRegion(int tolerance) const
{
    // The dashed link from the foot to p2 can be hit, the one from the foot to p0 cannot.
    QRegion region;
    if (points.size() > 1)
        region = segmentRegion(points.at(0), points.at(1), tolerance);
    if (points.size() == 4) {
        region += segmentRegion(points.at(2), points.at(3), tolerance);
        region += segmentRegion(foot(), points.at(2), tolerance);
    }
    return region;
}

double Zt4PtVertical::length() const
{
    // Available from two points on, whereas length2() needs the complete shape.
    return points.size() >= 2 ? pointDistance(points.at(0), points.at(1)) : -1.0;
}

void Zt4PtVertical::updateConstruction()
{
    constructionPoints.clear();
    if (complete())
        constructionPoints << foot();
}

double Zt4PtVertical::length2() const
{
    return complete() ? pointDistance(points.at(2), points.at(3)) : -1.0;
}

void Zt4PtVertical::paint(QPainter& painter) const
{
    if (points.size() > 1)
        drawSegment(painter, points.at(0), points.at(1));
    if (points.size() == 4) {
        const QPointF f = foot();
        drawSegment(painter, points.at(2), points.at(3));
        useDashedPen(painter);
        drawSegment(painter, f, points.at(0));
        drawSegment(painter, f, points.at(2));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> Zt4PtVertical::shownLabelLines() const
{
    // Line 0 the perpendicular's length, line 1 the reference length above it.
    if (points.size() != 4 || !isShown(LabelLength))
        return {};
    return {{QuantityLength, 2}, {QuantityLength, 1}};
}
