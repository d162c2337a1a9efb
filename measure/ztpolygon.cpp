// Polygon shape: shoelace area, perimeter with the closing edge, hit band along every
// edge.
#include "ztpolygon.h"

#include "shapegeometry.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

ZtPolygon::ZtPolygon() : ZtShape(Type)
{
    labelsAvailable = LabelPerimeter | LabelArea;
    labelsShown = LabelPerimeter | LabelArea;
}

bool ZtPolygon::hitTest(const QPointF& point)
{
    // A single vertex has no edge yet and cannot be hit.
    return points.size() > 1 && ZtShape::hitTest(point);
}

QPointF ZtPolygon::labelAnchor() const
{
    return points.size() >= 2 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion ZtPolygon::hitRegion(int tolerance) const
{
    QRegion region;
    if (points.size() < 2)
        return region;
    // The modulo leads the last vertex back to the first, so the closing edge can be hit as well;
    // the interior is not added.
    for (int i = 0; i < points.size(); ++i)
        region += segmentRegion(points.at(i), points.at((i + 1) % points.size()), tolerance);
    return region;
}

// With two points the edge is counted there and back: (0, 0) and (3, 4) give 10, not 5. Below two
// points -1 stands for no value.
double ZtPolygon::perimeter() const
{
    if (points.size() < 2)
        return -1.0;
    double sum = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = points.at((i + 1) % points.size()) - points.at(i);
        sum += std::hypot(d.x(), d.y());
    }
    return sum;
}

double ZtPolygon::area() const
{
    if (points.size() < 2)
        return -1.0;
    double twice = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF a = points.at(i);
        const QPointF b = points.at((i + 1) % points.size());
        // Each edge adds a cross product, and the sum is twice the signed area. The corners (0,
        // 0), (4, 0), (4, 3), (0, 3) add 0, 12, 12 and 0, so the area is 12.
        twice += a.x() * b.y() - b.x() * a.y();
    }
    // The sign depends only on the drawing direction and is dropped. Where an outline crosses
    // itself, parts running in opposite directions cancel out.
    return std::abs(twice) / 2;
}

void ZtPolygon::paint(QPainter& painter) const
{
    if (points.size() < 2)
        return;
    QPolygonF outline;
    for (const QPointF& p : points)
        outline << drawPoint(p);
    painter.drawPolygon(outline, Qt::OddEvenFill);
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtPolygon::shownLabelLines() const
{
    QList<LabelLine> lines;
    if (points.size() < 2)
        return lines;
    // The order of appending is the order of the list: area first, then perimeter.
    if (isShown(LabelArea))
        lines.append({QuantityArea, 0});
    if (isShown(LabelPerimeter))
        lines.append({QuantityPerimeter, 0});
    return lines;
}
