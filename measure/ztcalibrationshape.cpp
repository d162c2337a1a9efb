// Calibration line. The ticks D0-D1 and D2-D3 cross the line at its two ends; a vertical
// line (or one of no length) gets horizontal ticks.
#include "ztcalibrationshape.h"

#include "measureunits.h"
#include "shapegeometry.h"

#include <QPainter>

#include <cmath>

// Measures and draws a line between two points, with tick marks computed from them. Setting a
// point rebuilds decorationPoints through updateDecoration as soon as both ends exist, and
// hitRegion and paint then read those four points. Both do nothing while the line or its ticks are
// incomplete.
ZtCalibrationShape::ZtCalibrationShape() : ZtShape(Type) {}

bool ZtCalibrationShape::hitTest(const QPointF& point)
{
    return points.size() > 1 && ZtShape::hitTest(point);
}

void ZtCalibrationShape::setPoint(int i, const QPointF& p)
{
    // An index equal to the current size is let through as the next point; one that would leave a
    // gap is ignored.
    if (i < 0 || i > points.size())
        return;
    ZtShape::setPoint(i, p);
    if (points.size() == 2)
        updateDecoration();
}

QPointF ZtCalibrationShape::labelAnchor() const
{
    return points.size() == 2 ? (points.at(0) + points.at(1)) / 2 : QPointF(0.0, 0.0);
}

QRegion ZtCalibrationShape::hitRegion(int tolerance) const
{
    if (points.size() != 2 || decorationPoints.size() != 4)
        return QRegion();
    return segmentRegion(points.at(0), points.at(1), tolerance)
        .united(segmentRegion(decorationPoints.at(0), decorationPoints.at(1), tolerance))
        .united(segmentRegion(decorationPoints.at(2), decorationPoints.at(3), tolerance));
}

// The value -1.0 means that there is no line yet, which keeps it apart from a line of length 0.
double ZtCalibrationShape::length() const
{
    if (points.size() != 2)
        return -1.0;
    const QPointF d = points.at(1) - points.at(0);
    return std::hypot(d.x(), d.y());
}

void ZtCalibrationShape::updateDecoration()
{
    if (points.size() != 2)
        return;
    const QPointF p0 = points.at(0);
    const QPointF p1 = points.at(1);
    // Equal x values would make the slope below a division by zero, so this case is handled first.
    if (std::abs(p0.x() - p1.x()) < 1e-6) {
        decorationPoints = {QPointF(p0.x() - 30, p0.y()), QPointF(p0.x() + 30, p0.y()),
                            QPointF(p1.x() - 30, p1.y()), QPointF(p1.x() + 30, p1.y())};
    } else {
        // The tick direction is the line direction turned by a right angle. A level line has theta
        // 0, so w is 0 and c is 30 and the ticks run from 30 below to 30 above each end; at 45
        // degrees both are about 21.2.
        const double theta = std::atan((p0.y() - p1.y()) / (p0.x() - p1.x()));
        const double w = 30 * std::sin(theta);
        const double c = 30 * std::cos(theta);
        decorationPoints = {QPointF(p0.x() - w, p0.y() + c), QPointF(p0.x() + w, p0.y() - c),
                            QPointF(p1.x() - w, p1.y() + c), QPointF(p1.x() + w, p1.y() - c)};
    }
    // The hit region includes the ticks, so it has to be rebuilt once they move.
    regionStale = true;
}

void ZtCalibrationShape::paint(QPainter& painter) const
{
    if (points.size() != 2 || decorationPoints.size() != 4)
        return;
    painter.drawLine(drawPoint(points.at(0)), drawPoint(points.at(1)));
    QPen dashed = painter.pen();
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    painter.drawLine(drawPoint(decorationPoints.at(0)), drawPoint(decorationPoints.at(1)));
    painter.drawLine(drawPoint(decorationPoints.at(2)), drawPoint(decorationPoints.at(3)));
    painter.setPen(QPen(QColor(255, 0, 0)));
    const QString text = QString::number(length(), 'f', 2) + QLatin1Char(' ') + unitAbbreviation(UnitPixel);
    painter.drawText(drawRect(labelLineRect(text, 0)), Qt::AlignLeft | Qt::AlignVCenter, text);
}
