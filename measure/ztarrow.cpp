// Arrow shape. The barb tips lie 24 pixels back from the head along the arrow and 15.84
// pixels to either side; a vertical arrow (including one of zero length) points along y.
#include "ztarrow.h"

#include "shapegeometry.h"

#include <QPainter>

#include <cmath>

ZtArrow::ZtArrow() : ZtLineShape(Type) {}

// The base class stores the point first, because the barbs are computed from the stored points.
// With a single point there is no direction yet and the decoration is left alone.
void ZtArrow::setPoint(int i, const QPointF& p)
{
    ZtLineShape::setPoint(i, p);
    if (points.size() == 2)
        updateDecoration();
}

QRegion ZtArrow::hitRegion(int tolerance) const
{
    if (points.size() != 2)
        return QRegion();
    const QPointF head = points.at(1);
    return segmentRegion(points.at(0), head, tolerance)
        .united(segmentRegion(head, decorationPoint(0), tolerance))
        .united(segmentRegion(head, decorationPoint(1), tolerance));
}

void ZtArrow::updateDecoration()
{
    if (points.size() != 2)
        return;
    // For an arrow from (0, 0) to (100, 0) the barb tips are (76, -15.84) and (76, 15.84).
    const auto barbs = arrowBarbs(points.at(0), points.at(1), 24, 15.84);
    // Emptied first so that the list holds exactly the two current tips, which hitRegion() and
    // paint() read as decoration points 0 and 1.
    decorationPoints.clear();
    decorationPoints << barbs.first << barbs.second;
    // hitRegion() includes the barbs, so a region built from the old tips no longer fits.
    regionStale = true;
}

void ZtArrow::paint(QPainter& painter) const
{
    // With only the tail set, a line from the point to itself marks the spot.
    if (points.size() == 1) {
        painter.drawLine(drawPoint(points.at(0)), drawPoint(points.at(0)));
        return;
    }
    if (points.size() != 2)
        return;
    const QPointF head = drawPoint(points.at(1));
    painter.drawLine(drawPoint(points.at(0)), head);
    painter.drawLine(head, drawPoint(decorationPoint(0)));
    painter.drawLine(head, drawPoint(decorationPoint(1)));
    drawLabelLines(painter, shownLabelLines());
}

QPointF arrowDirection(const QPointF& tail, const QPointF& tip)
{
    // Equal x would divide by zero in the slope below, so this case is settled first.
    if (tip.x() == tail.x())
        return tail.y() > tip.y() ? QPointF(0.0, -1.0) : QPointF(0.0, 1.0);
    // The arctangent covers only directions with positive x, hence the sign change for a tip to
    // the left. From (10, 0) to (0, 10) the slope is -1 and u is (0.707, -0.707); negated it
    // becomes (-0.707, 0.707), towards the tip.
    const double theta = std::atan((tip.y() - tail.y()) / (tip.x() - tail.x()));
    const QPointF u(std::cos(theta), std::sin(theta));
    return tip.x() < tail.x() ? -u : u;
}

std::pair<QPointF, QPointF> arrowBarbs(const QPointF& tail, const QPointF& tip, double length, double halfWidth)
{
    const QPointF u = arrowDirection(tail, tip);
    // u turned by a quarter, also of length 1, so halfWidth is the true distance of each barb tip
    // from the shaft.
    const QPointF v(-u.y(), u.x());
    return {tip - length * u - halfWidth * v, tip - length * u + halfWidth * v};
}
