// Arrow shape. The barb tips lie 24 pixels back from the head along the arrow and 15.84
// pixels to either side; a vertical arrow (including one of zero length) points along y.
#include "ztarrow.h"

#include "shapegeometry.h"

#include <QPainter>

#include <cmath>

ZtArrow::ZtArrow() : ZtLineShape(Type) {}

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
    const QPointF p0 = points.at(0);
    const QPointF p1 = points.at(1);
    QPointF u;
    if (p1.x() != p0.x()) {
        const double theta = std::atan((p1.y() - p0.y()) / (p1.x() - p0.x()));
        u = QPointF(std::cos(theta), std::sin(theta));
        if (p1.x() < p0.x())
            u = -u;
    } else {
        u = p0.y() > p1.y() ? QPointF(0.0, -1.0) : QPointF(0.0, 1.0);
    }
    const QPointF v(-u.y(), u.x());
    decorationPoints.clear();
    decorationPoints << p1 - 24 * u - 15.84 * v << p1 - 24 * u + 15.84 * v;
    regionStale = true;
}

void ZtArrow::paint(QPainter& painter) const
{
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
