// Arc shape. The arc's hit region is a chain of squares along it, one per step of at
// most one degree and at most twice the tolerance of arc length, each as wide as its step
// plus the tolerance: a shallow arc of a huge circle (nearly collinear points) is then
// hit along the arc, not in squares the size of its degrees.
#include "ztarc.h"

#include "shapegeometry.h"

#include <QPainter>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Steps of the hit chain; an arc longer than this many steps of twice the tolerance gets
// longer steps.
constexpr int maximumHitSteps = 4096;

} // namespace

double arcDirection(const QPointF& c, const QPointF& p)
{
    const double f = std::atan(std::abs(p.y() - c.y()) / std::abs(p.x() - c.x())) / 6.2831852 * 360;
    if (p.y() <= c.y() && p.x() < c.x())
        return 180 - f;
    if (p.y() > c.y() && p.x() <= c.x())
        return 180 + f;
    if (p.y() > c.y() && p.x() > c.x())
        return 360 - f;
    return f;
}

ZtArc::ZtArc() : ZtShape(Type)
{
    labelsAvailable = LabelLength | LabelAngle | LabelDiameter;
    labelsShown = LabelDiameter;
}

std::optional<ZtArc::Geometry> ZtArc::geometry() const
{
    if (points.size() < 3)
        return std::nullopt;
    const QPointF p0 = points.at(0);
    const QPointF p1 = points.at(1);
    const QPointF p2 = points.at(2);
    const std::optional<QPointF> c = circumcentre(p0, p1, p2);
    if (!c || !std::isfinite(c->x()) || !std::isfinite(c->y()))
        return std::nullopt;
    double a0 = arcDirection(*c, p0);
    const double a1 = arcDirection(*c, p1);
    double a2 = arcDirection(*c, p2);
    // Turn the end angles so that the arc from the smaller to the larger passes p1.
    if (a0 <= a2 && a1 <= a0)
        a0 += 360;
    else if (a0 >= a2 && (a1 <= a2 || a1 >= a0))
        a2 += 360;
    else if (a0 <= a2 && a1 >= a2)
        a0 += 360;
    return Geometry{*c, pointDistance(p0, *c), std::min(a0, a2), std::max(a0, a2)};
}

bool ZtArc::hitTest(const QPointF& point)
{
    return points.size() > 2 && ZtShape::hitTest(point);
}

QRectF ZtArc::boundingRect() const
{
    if (points.size() < 2)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const std::optional<Geometry> arc = geometry();
    if (!arc)
        return pointsBoundingRect(points);
    const QPointF p0 = points.at(0);
    const QPointF p2 = points.at(2);
    double left = std::min(p0.x(), p2.x());
    double top = std::min(p0.y(), p2.y());
    double right = std::max(p0.x(), p2.x());
    double bottom = std::max(p0.y(), p2.y());
    // The circle's extreme points that the arc passes.
    const auto passes = [&](double direction) {
        return (arc->start < direction && direction < arc->end) ||
               (arc->start < direction + 360 && direction + 360 < arc->end);
    };
    const QPointF c = arc->centre;
    const double r = arc->radius;
    if (passes(90))
        top = std::min(top, c.y() - r);
    if (passes(180))
        left = std::min(left, c.x() - r);
    if (passes(270))
        bottom = std::max(bottom, c.y() + r);
    if (arc->start < 360 && 360 < arc->end)
        right = std::max(right, c.x() + r);
    return QRectF(left, top, right - left, bottom - top);
}

QPointF ZtArc::labelAnchor() const
{
    return points.size() == 3 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion ZtArc::hitRegion(int tolerance) const
{
    const int n = points.size();
    if (n < 2)
        return QRegion();
    const QRegion first = segmentRegion(points.at(0), points.at(1), tolerance);
    if (n == 2 || points.at(1) == points.at(2))
        return first;
    const std::optional<Geometry> arc = geometry();
    if (!arc)
        return first.united(segmentRegion(points.at(1), points.at(2), tolerance));
    const double t = tolerance;
    const double r = arc->radius;
    const double span = arc->end - arc->start;
    const double degreeLength = r * shapePi / 180;
    double step = 1.0;
    const double longestStep = std::max(2 * t, 2.0);
    if (degreeLength > longestStep)
        step = longestStep / degreeLength;
    step = std::max(step, span / maximumHitSteps);
    const double half = degreeLength * step * 0.5 + t;
    QVector<QRegion> squares;
    for (int k = 0;; ++k) {
        const double u = arc->start + k * step;
        if (!(u < arc->end + step))
            break;
        const double radians = u * shapePi / 180;
        const QPointF on(arc->centre.x() + r * std::cos(radians), arc->centre.y() - r * std::sin(radians));
        squares.append(QRegion(enclosingRect(QRectF(on.x() - half, on.y() - half, 2 * half, 2 * half))));
    }
    return unitedRegions(squares);
}

double ZtArc::length() const
{
    const double d = diameter();
    return d == -1.0 ? -1.0 : d * shapePi * angle() / 360;
}

double ZtArc::angle() const
{
    const std::optional<Geometry> arc = geometry();
    return arc ? std::abs(arc->end - arc->start) : -1.0;
}

double ZtArc::diameter() const
{
    const std::optional<Geometry> arc = geometry();
    return arc ? 2 * arc->radius : -1.0;
}

void ZtArc::paint(QPainter& painter) const
{
    const int n = points.size();
    if (n == 2)
        drawSegment(painter, points.at(0), points.at(1));
    if (n != 3)
        return;
    if (const std::optional<Geometry> arc = geometry()) {
        const QRectF square = circleSquare(arc->centre, pointDistance(points.at(1), arc->centre));
        painter.drawArc(drawRect(square), arcSixteenths(arc->start), arcSixteenths(arc->end - arc->start));
    } else {
        drawSegment(painter, points.at(0), points.at(1));
        drawSegment(painter, points.at(1), points.at(2));
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtArc::shownLabelLines() const
{
    QList<LabelLine> lines;
    if (points.size() != 3 || !geometry())
        return lines;
    if (isShown(LabelLength))
        lines.append({QuantityLength, 0});
    if (isShown(LabelAngle))
        lines.append({QuantityAngle, 0});
    if (isShown(LabelDiameter))
        lines.append({QuantityDiameter, 0});
    return lines;
}
