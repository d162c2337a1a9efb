// Coordinate conversion, bounding rectangles and segment bands. A segment's band is the
// quadrilateral whose corners lie a step of the tolerance along and across the segment
// from each end. It is filled row by row: QRegion's own polygon fill slows down with the
// square of the height for long thin bands (seconds for a line across a large image).
#include "shapegeometry.h"

#include <QPolygon>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int saturated(double value)
{
    if (std::isnan(value))
        return 0;
    const double limit = pixelCoordinateLimit;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

} // namespace

int truncatedPixel(double value)
{
    return saturated(std::trunc(value));
}

int roundedPixel(double value)
{
    return saturated(std::floor(value + 0.5));
}

int floorPixel(double value)
{
    return saturated(std::floor(value));
}

int ceilPixel(double value)
{
    return saturated(std::ceil(value));
}

QPoint roundedPoint(const QPointF& point)
{
    return QPoint(roundedPixel(point.x()), roundedPixel(point.y()));
}

QRect roundedRect(const QRectF& rect)
{
    return QRect(
        QPoint(roundedPixel(rect.x()), roundedPixel(rect.y())),
        QPoint(roundedPixel(rect.x() + rect.width()) - 1, roundedPixel(rect.y() + rect.height()) - 1));
}

QRect enclosingRect(const QRectF& rect)
{
    const int left = floorPixel(rect.left());
    const int top = floorPixel(rect.top());
    const int right = ceilPixel(rect.right());
    const int bottom = ceilPixel(rect.bottom());
    return QRect(left, top, right - left, bottom - top);
}

QRectF pointsBoundingRect(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    double left = points.first().x();
    double right = left;
    double top = points.first().y();
    double bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

QRegion segmentRegion(const QPointF& p1, const QPointF& p2, int tolerance)
{
    const double t = tolerance;
    const QPointF l = p1.x() < p2.x() ? p1 : p2;
    const QPointF r = p1.x() < p2.x() ? p2 : p1;
    const bool vertical = std::abs(l.x() - r.x()) < 1e-6;
    const bool horizontal = std::abs(l.y() - r.y()) < 1e-6;
    if (vertical || horizontal) {
        QPointF a;
        if (vertical)
            a = l.y() < r.y() ? l : r;
        else
            a = l.x() < r.x() ? l : r;
        const QRectF band(a.x() - t, a.y() - t, std::abs(r.x() - l.x()) + 2 * t,
                          std::abs(r.y() - l.y()) + 2 * t);
        return QRegion(roundedRect(band));
    }
    // a and b: the y and x extents of a step of length t along the segment (and the x
    // and y extents of one across it).
    const double dx = r.x() - l.x();
    const double dy = r.y() - l.y();
    const double length = std::hypot(dx, dy);
    const double a = t * std::abs(dy) / length;
    const double b = t * std::abs(dx) / length;
    QPolygonF corners;
    if (r.y() > l.y()) {
        corners << QPointF(l.x() - b + a, l.y() - a - b) << QPointF(l.x() - b - a, l.y() - a + b)
                << QPointF(r.x() + b - a, r.y() + a + b) << QPointF(r.x() + b + a, r.y() + a - b);
    } else {
        corners << QPointF(l.x() - b - a, l.y() + a - b) << QPointF(l.x() - b + a, l.y() + a + b)
                << QPointF(r.x() + b + a, r.y() - a + b) << QPointF(r.x() + b - a, r.y() - a - b);
    }
    QPolygon whole;
    for (const QPointF& corner : corners)
        whole << roundedPoint(corner);
    return convexPolygonRegion(whole);
}

namespace {

// span(y, first, last) gives the columns of row y, or false for none.
template <typename Span> QRegion rowSpanRegion(int top, int bottom, Span span)
{
    QVector<QRect> rows;
    for (int y = top; y < bottom; ++y) {
        int first = 0;
        int last = -1;
        if (!span(y, first, last) || last < first)
            continue;
        // Rows of the same span join one taller rectangle, as QRegion keeps them.
        if (!rows.isEmpty() && rows.last().left() == first && rows.last().right() == last &&
            rows.last().bottom() == y - 1)
            rows.last().setBottom(y);
        else
            rows.append(QRect(QPoint(first, y), QPoint(last, y)));
    }
    QRegion region;
    region.setRects(rows.constData(), rows.size());
    return region;
}

} // namespace

QRegion convexPolygonRegion(const QPolygon& polygon)
{
    if (polygon.size() < 3)
        return QRegion();
    const QRect bounds = polygon.boundingRect();
    return rowSpanRegion(bounds.top(), bounds.bottom(), [&](int y, int& first, int& last) {
        const double row = y;
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        for (int i = 0; i < polygon.size(); ++i) {
            const QPoint a = polygon.at(i);
            const QPoint b = polygon.at((i + 1) % polygon.size());
            if (a.y() == b.y() || row < std::min(a.y(), b.y()) || row > std::max(a.y(), b.y()))
                continue;
            const double x = a.x() + (row - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (!(left <= right))
            return false;
        first = int(std::ceil(left));
        last = int(std::ceil(right)) - 1;
        return true;
    });
}

QRegion ellipseRegion(const QRect& rect)
{
    if (rect.isEmpty())
        return QRegion();
    const double a = rect.width() / 2.0;
    const double b = rect.height() / 2.0;
    const double cx = rect.x() + a;
    const double cy = rect.y() + b;
    return rowSpanRegion(rect.top(), rect.top() + rect.height(), [&](int y, int& first, int& last) {
        const double dy = (y - cy) / b;
        if (dy * dy >= 1)
            return false;
        const double half = a * std::sqrt(1 - dy * dy);
        first = int(std::ceil(cx - half));
        last = int(std::ceil(cx + half)) - 1;
        return true;
    });
}
