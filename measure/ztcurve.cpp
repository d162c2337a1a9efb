// Curve shape.
#include "ztcurve.h"

#include "shapegeometry.h"

#include <QPainter>
#include <QPolygonF>
#include <QVector>

// Works from the point list alone: the hit region, the length and the drawn line each join
// consecutive points and never connect the last back to the first. Below two points there is no
// segment, so nothing is hit, measured, painted or labelled.
ZtCurve::ZtCurve() : ZtShape(Type)
{
    labelsAvailable = LabelLength;
    labelsShown = LabelLength;
}

bool ZtCurve::hitTest(const QPointF& point)
{
    return points.size() > 1 && ZtShape::hitTest(point);
}

bool ZtCurve::hitHandle(const QPointF&) const
{
    return false;
}

QList<QRectF> ZtCurve::handleRects()
{
    handles.clear();
    if (!points.isEmpty())
        handles.append(handleSquare(points.first()));
    if (points.size() > 1)
        handles.append(handleSquare(points.last()));
    return handles;
}

QPointF ZtCurve::labelAnchor() const
{
    // The first point stays put while the drawing drag appends more, so the label does not follow
    // the pointer.
    return points.size() >= 2 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion ZtCurve::hitRegion(int tolerance) const
{
    // A drag leaves one point per pointer move: the bands are merged pairwise.
    QVector<QRegion> bands;
    for (int i = 0; i + 1 < points.size(); ++i)
        bands.append(segmentRegion(points.at(i), points.at(i + 1), tolerance));
    return unitedRegions(bands);
}

double ZtCurve::length() const
{
    double sum = 0.0;
    // With four points i runs from 0 to 2, so i + 1 never passes the last index.
    for (int i = 0; i + 1 < points.size(); ++i)
        sum += pointDistance(points.at(i + 1), points.at(i));
    return sum;
}

void ZtCurve::paint(QPainter& painter) const
{
    if (points.size() < 2)
        return;
    QPolygonF line;
    for (const QPointF& p : points)
        line << drawPoint(p);
    painter.drawPolyline(line);
    drawLabelLines(painter, shownLabelLines(), true);
}

QList<ZtShape::LabelLine> ZtCurve::shownLabelLines() const
{
    if (points.size() < 2 || !isShown(LabelLength))
        return {};
    return {{QuantityLength, 0}};
}
