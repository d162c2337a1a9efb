// Ellipse shape. The perimeter uses Ramanujan's second approximation,
// pi (a + b) (1 + 3h / (10 + sqrt(4 - 3h))) with h = ((a - b) / (a + b))^2, which is
// within 0.04 % of the true perimeter even for a flat ellipse.
#include "ztellipse.h"

#include "shapegeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Derives the measurements from the coordinate differences of two opposite corners, in whichever
// order they were placed. The axes are full lengths, which the perimeter and the area halve into
// semi-axes. Measuring needs at least two points and otherwise gives -1, while painting and
// labelling need exactly two.
ZtEllipse::ZtEllipse() : ZtFrameShape(Type)
{
    labelsAvailable = LabelAxes;
    labelsShown = LabelAxes;
}

QRegion ZtEllipse::hitRegion(int tolerance) const
{
    return ellipseBandRegion(boundingRect(), tolerance);
}

double ZtEllipse::axisA() const
{
    if (points.size() < 2)
        return -1.0;
    // Corners (10, 50) and (40, 10) differ by 30 and 40: this axis is 40 and axisB is 30.
    return std::max(std::abs(points.at(0).x() - points.at(1).x()),
                    std::abs(points.at(0).y() - points.at(1).y()));
}

double ZtEllipse::axisB() const
{
    if (points.size() < 2)
        return -1.0;
    return std::min(std::abs(points.at(0).x() - points.at(1).x()),
                    std::abs(points.at(0).y() - points.at(1).y()));
}

double ZtEllipse::perimeter() const
{
    if (points.size() < 2)
        return -1.0;
    return ellipsePerimeter(axisA() / 2, axisB() / 2);
}

double ZtEllipse::area() const
{
    if (points.size() < 2)
        return -1.0;
    return (axisB() / 2) * (axisA() / 2) * shapePi;
}

void ZtEllipse::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    painter.drawEllipse(drawRect(boundingRect()));
    if (isShown(LabelAxes)) {
        const QPointF p0 = points.at(0);
        const QPointF p1 = points.at(1);
        const double midX = (p0.x() + p1.x()) / 2;
        const double midY = (p0.y() + p1.y()) / 2;
        // The saved state keeps the dashed pen from reaching the label lines drawn afterwards.
        painter.save();
        useDashedPen(painter);
        drawSegment(painter, QPointF(midX, p0.y()), QPointF(midX, p1.y()));
        drawSegment(painter, QPointF(p0.x(), midY), QPointF(p1.x(), midY));
        painter.restore();
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtEllipse::shownLabelLines() const
{
    if (points.size() != 2 || !isShown(LabelAxes))
        return {};
    return {{QuantityAxisB, 0}, {QuantityAxisA, 0}};
}

double ellipsePerimeter(double a, double b)
{
    // Coinciding corners make both semi-axes 0, and h would then be 0 / 0.
    if (a + b == 0.0)
        return 0.0;
    // For semi-axes of at least 0, h runs from 0 (circle) to 1 (flat), so the root below stays
    // real; 20 and 15 give 1/49.
    const double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
    return shapePi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}
