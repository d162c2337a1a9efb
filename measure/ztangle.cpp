// Angle shapes. Both angles come from acos of a cosine; the cosine is clamped to [-1, 1]
// first, since rounding pushes it just past that range for straight angles (and acos is
// not a number there). An arm of no length has no angle, as too few points have none.
// Arcs are drawn in whole sixteenths of a degree.
#include "ztangle.h"

#include "shapegeometry.h"
#include "ztarrow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double arcRadius = 20.0;
constexpr double headLength = 8.0;
constexpr double headHalfWidth = 5.28;
constexpr double continuationLength = 80.0;

// The square the angle arcs are drawn in: radius 20 around the centre.
QRectF arcSquare(const QPointF& centre)
{
    return circleSquare(centre, arcRadius);
}

bool within(double value, double a, double b)
{
    return std::min(a, b) <= value && value <= std::max(a, b);
}

// The intersection lies within the extent of segment a b: judged on x, on y for a
// vertical segment.
bool insideSegment(const QPointF& x, const QPointF& a, const QPointF& b)
{
    return a.x() != b.x() ? within(x.x(), a.x(), b.x()) : within(x.y(), a.y(), b.y());
}

} // namespace

double vertexDirection(const QPointF& from, const QPointF& p)
{
    if (p.x() == from.x())
        return p.y() > from.y() ? 270.0 : 90.0;
    const double e = std::atan(-(p.y() - from.y()) / (p.x() - from.x())) * 180.0 / shapePi;
    if (p.x() < from.x())
        return e + 180.0;
    return p.y() > from.y() ? e + 360.0 : e;
}

double lineDirection(const QPointF& from, const QPointF& p)
{
    if (p.x() == from.x())
        return p.y() > from.y() ? 270.0 : 90.0;
    const double c = std::atan((from.y() - p.y()) / (from.x() - p.x()));
    double base = 0.0;
    if (p.x() < from.x())
        base = shapePi;
    else if (c < 0)
        base = 6.2831852;
    return 360.0 - (base + c) * 180.0 / shapePi;
}

double cosineToDegrees(double cosine)
{
    // The cosine of an arm of no length is not a number (0 / 0).
    if (std::isnan(cosine))
        return -1.0;
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / shapePi;
}

// ---- ZtAngle ----

ZtAngle::ZtAngle() : ZtShape(Type)
{
    labelsAvailable = LabelAngle;
    labelsShown = LabelAngle;
}

bool ZtAngle::hitTest(const QPointF& point)
{
    return points.size() >= 3 && ZtShape::hitTest(point);
}

QPointF ZtAngle::labelAnchor() const
{
    return points.size() == 3 ? points.at(1) : QPointF(0.0, 0.0);
}

QRegion ZtAngle::hitRegion(int tolerance) const
{
    QRegion region;
    if (points.size() > 1)
        region = segmentRegion(points.at(0), points.at(1), tolerance);
    if (points.size() == 3)
        region += segmentRegion(points.at(2), points.at(1), tolerance);
    return region;
}

double ZtAngle::angle() const
{
    if (points.size() < 3)
        return -1.0;
    const double h = pointDistance(points.at(0), points.at(1));
    const double m = pointDistance(points.at(2), points.at(1));
    const double t = pointDistance(points.at(0), points.at(2));
    return cosineToDegrees((m * m + h * h - t * t) / (2 * h * m));
}

void ZtAngle::paint(QPainter& painter) const
{
    if (points.size() > 1)
        drawSegment(painter, points.at(0), points.at(1));
    if (points.size() != 3)
        return;
    const QPointF vertex = points.at(1);
    drawSegment(painter, points.at(2), vertex);
    double span = angle();
    if (span < 0)
        return;
    // The arc runs between the arms the short way round: counter-clockwise from the
    // smaller direction, clockwise when that way is longer than half a turn.
    painter.save();
    useDashedPen(painter);
    const double alpha = vertexDirection(vertex, points.at(0));
    const double beta = vertexDirection(vertex, points.at(2));
    if (std::abs(alpha - beta) > 180)
        span = -span;
    painter.drawArc(drawRect(arcSquare(vertex)), arcSixteenths(std::min(alpha, beta)), arcSixteenths(span));
    painter.restore();
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtAngle::shownLabelLines() const
{
    if (points.size() != 3 || angle() < 0 || !isShown(LabelAngle))
        return {};
    return {{QuantityAngle, 0}};
}

// ---- Zt4PtAngle ----

Zt4PtAngle::Zt4PtAngle() : ZtShape(Type)
{
    labelsAvailable = LabelAngle;
    labelsShown = LabelAngle;
}

bool Zt4PtAngle::hitTest(const QPointF& point)
{
    return points.size() >= 4 && ZtShape::hitTest(point);
}

QPointF Zt4PtAngle::labelAnchor() const
{
    return points.size() == 4 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion Zt4PtAngle::hitRegion(int tolerance) const
{
    QRegion region;
    if (points.size() > 1)
        region = segmentRegion(points.at(0), points.at(1), tolerance);
    if (points.size() == 4) {
        region += segmentRegion(points.at(2), points.at(3), tolerance);
        // The extensions to the intersection, only where there is one to draw.
        if (const std::optional<QPointF> x = intersection()) {
            region += segmentRegion(*x, points.at(0), tolerance);
            region += segmentRegion(*x, points.at(2), tolerance);
        }
    }
    return region;
}

double Zt4PtAngle::angle() const
{
    if (points.size() < 4)
        return -1.0;
    const QPointF w = points.at(1) - points.at(0);
    const QPointF u = points.at(3) - points.at(2);
    const double dot = u.x() * w.x() + u.y() * w.y();
    return cosineToDegrees(dot / (std::hypot(u.x(), u.y()) * std::hypot(w.x(), w.y())));
}

std::optional<QPointF> Zt4PtAngle::intersection() const
{
    if (points.size() < 4)
        return std::nullopt;
    const double x0 = points.at(0).x(), y0 = points.at(0).y();
    const double x1 = points.at(1).x(), y1 = points.at(1).y();
    const double x2 = points.at(2).x(), y2 = points.at(2).y();
    const double x3 = points.at(3).x(), y3 = points.at(3).y();
    const double den = (x2 - x3) * (y1 - y0) - (y3 - y2) * (x0 - x1);
    if (!(std::abs(den) >= 1e-6))
        return std::nullopt;
    const double a = x1 * y0 - y1 * x0;
    const double b = x3 * y2 - y3 * x2;
    const QPointF x((b * (x0 - x1) - (x2 - x3) * a) / den, ((y3 - y2) * a - b * (y1 - y0)) / den);
    if (!std::isfinite(x.x()) || !std::isfinite(x.y()))
        return std::nullopt;
    return x;
}

void Zt4PtAngle::paint(QPainter& painter) const
{
    const auto drawHeaded = [&](const QPointF& tail, const QPointF& tip) {
        const auto barbs = arrowBarbs(tail, tip, headLength, headHalfWidth);
        drawSegment(painter, tail, tip);
        drawSegment(painter, tip, barbs.first);
        drawSegment(painter, tip, barbs.second);
    };
    if (points.size() >= 2)
        drawHeaded(points.at(0), points.at(1));
    if (points.size() != 4)
        return;
    const QPointF p0 = points.at(0), p1 = points.at(1), p2 = points.at(2), p3 = points.at(3);
    drawHeaded(p2, p3);
    if (const std::optional<QPointF> found = intersection()) {
        const QPointF x = *found;
        QPen dashed = shapePen();
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        const bool inside1 = insideSegment(x, p0, p1);
        const bool inside2 = insideSegment(x, p2, p3);
        // A line lying wholly on one side of the intersection is extended to it from its
        // nearer end (nearness judged on x alone).
        const bool near1 = !inside1 && std::abs(p0.x() - x.x()) > std::abs(p1.x() - x.x());
        const bool near2 = !inside2 && std::abs(p2.x() - x.x()) > std::abs(p3.x() - x.x());
        if (!inside1)
            drawSegment(painter, x, near1 ? p1 : p0);
        if (!inside2)
            drawSegment(painter, x, near2 ? p3 : p2);
        // The arc marks the angle between the directions the lines point in; a line
        // pointing toward the intersection is continued past it.
        QPointF s = p1;
        QPointF r = p3;
        std::optional<QPointF> continued;
        if (near1 && !near2) {
            s = x + (p1 - p0);
            continued = s;
        } else if (near2 && !near1) {
            r = x + (p3 - p2);
            continued = r;
        }
        painter.save();
        const double alpha = lineDirection(x, s);
        double span = lineDirection(x, r) - alpha;
        if (span > 180)
            span -= 360;
        else if (span < -180)
            span += 360;
        painter.drawArc(drawRect(arcSquare(x)), arcSixteenths(alpha), arcSixteenths(span));
        if (continued)
            drawSegment(painter, x, x + continuationLength * arrowDirection(x, *continued));
        painter.restore();
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> Zt4PtAngle::shownLabelLines() const
{
    if (points.size() != 4 || angle() < 0 || !isShown(LabelAngle))
        return {};
    return {{QuantityAngle, 0}};
}
