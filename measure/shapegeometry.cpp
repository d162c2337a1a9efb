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
    // std::clamp hands NaN back unchanged, and converting NaN to int is undefined, so it has to be
    // caught before the clamp.
    if (std::isnan(value))
        return 0;
    const double limit = pixelCoordinateLimit;
    // The clamp runs on the double because casting a value outside int's range is undefined;
    // infinities end up at plus or minus the limit.
    return static_cast<int>(std::clamp(value, -limit, limit));
}

} // namespace

int truncatedPixel(double value)
{
    return saturated(std::trunc(value));
}

int roundedPixel(double value)
{
    // Halves go up on both sides of zero, 2.5 to 3 and -2.5 to -2, where std::round would give -3.
    // Shifting a shape by whole pixels therefore doesn't change how its halves round.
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
    // QRect's two-point constructor takes an inclusive bottom right corner, hence the - 1. Each
    // edge is rounded by itself, so the width can differ from the rounded width: x 0.4 with width
    // 1.2 gives edges 0 and 2, two pixels wide.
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
    // first() below needs at least one point.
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

QPointF clampedMoveDelta(const QRectF& bounds, const QPointF& delta, const QSizeF& image)
{
    double dx = delta.x();
    if (bounds.x() + delta.x() < 0)
        dx = -bounds.x();
    // This tests the requested delta, not the dx corrected above, so it can override the left
    // stop. Bounds at x 0 of width 120 in an image 100 wide, moved by -5, first get dx 0 and then
    // -20, which puts the right edges together.
    if (image.width() < bounds.x() + bounds.width() + delta.x())
        dx = image.width() - (bounds.x() + bounds.width());
    double dy = delta.y();
    if (bounds.y() + delta.y() < 0)
        dy = -bounds.y();
    if (image.height() < bounds.y() + bounds.height() + delta.y())
        dy = image.height() - (bounds.y() + bounds.height());
    return QPointF(dx, dy);
}

bool inAxisBand(const QPointF& point, const QPointF& p0, const QPointF& p1, bool horizontal, double halfWidth)
{
    const auto between = [](double value, double a, double b) {
        return std::min(a, b) <= value && value <= std::max(a, b);
    };
    // The band is widened downward from p0 and upward from p1, so it is centred on the line only
    // when both ends share the same y (the same x in the vertical case below).
    if (horizontal)
        return between(point.x(), p0.x(), p1.x()) && between(point.y(), p0.y() - halfWidth, p1.y() + halfWidth);
    return between(point.x(), p0.x() - halfWidth, p1.x() + halfWidth) && between(point.y(), p0.y(), p1.y());
}

double pointDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double twiceTriangleArea(const QPointF& p0, const QPointF& p1, const QPointF& p2)
{
    // The sign gives the turning direction and flips when p1 and p2 are swapped: (0,0), (4,0),
    // (0,3) gives -12.
    return (p2.x() - p0.x()) * (p1.y() - p0.y()) - (p1.x() - p0.x()) * (p2.y() - p0.y());
}

bool nearlyCollinear(const QPointF& p0, const QPointF& p1, const QPointF& p2)
{
    // Also true when the area is not a number: such points make no circle either.
    return !(std::abs(twiceTriangleArea(p0, p1, p2)) >= 1e-6);
}

std::optional<QPointF> circumcentre(const QPointF& p0, const QPointF& p1, const QPointF& p2)
{
    // The divisor l below is this same doubled area, so passing this test also rules out a
    // division by zero.
    if (nearlyCollinear(p0, p1, p2))
        return std::nullopt;
    const double x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
    // Equal distance from p0 and p2, and from p0 and p1, gives two linear equations in the centre,
    // with right sides g and h; the return line solves them by determinants. For (0,0), (4,0),
    // (0,2): g = -2, h = -8, l = -8, centre (2, 1).
    const double g = (x0 * x0 - x2 * x2 - (y2 * y2 - y0 * y0)) / 2;
    const double h = (x0 * x0 - x1 * x1 - (y1 * y1 - y0 * y0)) / 2;
    const double l = (x0 - x2) * (y0 - y1) - (y0 - y2) * (x0 - x1);
    return QPointF(-(h * (y0 - y2) - g * (y0 - y1)) / l, -(g * (x0 - x1) - h * (x0 - x2)) / l);
}

QRectF circleSquare(const QPointF& centre, double radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

QPointF projectOntoLine(const QPointF& q, const QPointF& a, double slope)
{
    const double s = slope;
    // The slope must be finite, since an infinite one makes this NaN; a vertical line can't be
    // passed. With q (0,2), a (0,0) and slope 1 the result is (1, 1).
    const double x = (s * q.y() + q.x() - s * a.y() + s * s * a.x()) / (s * s + 1);
    return QPointF(x, a.y() - s * a.x() + s * x);
}

int arcSixteenths(double degrees)
{
    return truncatedPixel(degrees * 16);
}

QRegion segmentRegion(const QPointF& p1, const QPointF& p2, int tolerance)
{
    const double t = tolerance;
    // Both selections use the same comparison, so with equal x they still pick different ends.
    // From here on l is never to the right of r.
    const QPointF l = p1.x() < p2.x() ? p1 : p2;
    const QPointF r = p1.x() < p2.x() ? p2 : p1;
    const bool vertical = std::abs(l.x() - r.x()) < 1e-6;
    const bool horizontal = std::abs(l.y() - r.y()) < 1e-6;
    // Coincident ends also land here and give a square of side 2t. Past this branch the length
    // can't be zero, so the divisions by it are valid.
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
    // a and b carry no sign, so falling and rising segments need their own corner formulas. Both
    // list the corners in order around the outline. For (0,0) to (30,40) with t 5, a is 4 and b is
    // 3, giving (1,-7), (-7,-1), (29,47), (37,41).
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
    // setRects relies on rectangles that are sorted by y and don't overlap; going down the rows
    // with one span each guarantees that.
    region.setRects(rows.constData(), rows.size());
    return region;
}

} // namespace

QRegion convexPolygonRegion(const QPolygon& polygon)
{
    if (polygon.size() < 3)
        return QRegion();
    const QRect bounds = polygon.boundingRect();
    // QPolygon's bounding rectangle has the largest y itself as bottom(), so stopping before it
    // leaves out the bottom edge: corners at y 0 and 4 fill rows 0 to 3.
    return rowSpanRegion(bounds.top(), bounds.bottom(), [&](int y, int& first, int& last) {
        const double row = y;
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        for (int i = 0; i < polygon.size(); ++i) {
            const QPoint a = polygon.at(i);
            const QPoint b = polygon.at((i + 1) % polygon.size());
            // A horizontal edge would divide by zero below; its ends are also ends of the
            // neighbouring edges.
            if (a.y() == b.y() || row < std::min(a.y(), b.y()) || row > std::max(a.y(), b.y()))
                continue;
            const double x = a.x() + (row - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            left = std::min(left, x);
            right = std::max(right, x);
        }
        // If no edge met the row, left and right are still infinite and must not reach the casts.
        if (!(left <= right))
            return false;
        // Rounding both sides up includes a point exactly on the left edge and excludes one on the
        // right: 1 to 4 gives columns 1 to 3, and 1.5 to 4 gives 2 to 3.
        first = int(std::ceil(left));
        last = int(std::ceil(right)) - 1;
        return true;
    });
}

void bandRects(const QRectF& box, int tolerance, QRect& outer, QRect& inner)
{
    outer = enclosingRect(box.adjusted(-tolerance, -tolerance, tolerance, tolerance));
    // Box (10, 10, 20, 20) with tolerance 3 gives outer (7, 7, 26, 26) and inner (13, 13, 14, 14).
    // When outer is no wider or higher than four tolerances, inner is empty and ellipseBandRegion
    // subtracts nothing, leaving a filled ellipse.
    inner = outer.adjusted(2 * tolerance, 2 * tolerance, -2 * tolerance, -2 * tolerance);
}

QRegion ellipseBandRegion(const QRectF& box, int tolerance)
{
    QRect outer;
    QRect inner;
    bandRects(box, tolerance, outer, inner);
    return ellipseRegion(outer).subtracted(ellipseRegion(inner));
}

QRegion unitedRegions(QVector<QRegion> regions)
{
    if (regions.isEmpty())
        return QRegion();
    while (regions.size() > 1) {
        QVector<QRegion> merged;
        merged.reserve((regions.size() + 1) / 2);
        for (int i = 0; i + 1 < regions.size(); i += 2)
            merged.append(regions.at(i).united(regions.at(i + 1)));
        // An odd region out moves to the next round unmerged: five regions become three, then two,
        // then one.
        if (regions.size() % 2)
            merged.append(regions.last());
        regions.swap(merged);
    }
    return regions.first();
}

QRegion ellipseRegion(const QRect& rect)
{
    if (rect.isEmpty())
        return QRegion();
    const double a = rect.width() / 2.0;
    const double b = rect.height() / 2.0;
    const double cx = rect.x() + a;
    const double cy = rect.y() + b;
    // The end is top plus height because QRect::bottom() is already the last row, and
    // rowSpanRegion excludes its end.
    return rowSpanRegion(rect.top(), rect.top() + rect.height(), [&](int y, int& first, int& last) {
        const double dy = (y - cy) / b;
        // This keeps the square root's argument positive. It also skips the top row, where dy is
        // -1 and the ellipse only touches: a 4 by 4 rectangle at the origin fills columns 1 to 3,
        // 0 to 3 and 1 to 3 in rows 1 to 3.
        if (dy * dy >= 1)
            return false;
        const double half = a * std::sqrt(1 - dy * dy);
        first = int(std::ceil(cx - half));
        last = int(std::ceil(cx + half)) - 1;
        return true;
    });
}
