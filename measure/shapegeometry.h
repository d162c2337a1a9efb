// Geometry helpers of the shapes: saturating conversion of coordinates to whole pixels,
// the bounding rectangle of a point list, and the hit band around a segment.
#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QVector>

#include <optional>

// Whole-pixel coordinates stay within +-2^16, beyond any image a canvas holds: the
// widths and sums that rectangles compute never overflow, and a region built from a
// shape of absurd size (bad data) stays small. NaN becomes 0.
constexpr int pixelCoordinateLimit = 1 << 16;
// Integer part (toward zero), saturated.
int truncatedPixel(double value);
// Nearest integer with halves rounded up, saturated.
int roundedPixel(double value);
// Largest integer not above, and smallest not below, saturated.
int floorPixel(double value);
int ceilPixel(double value);
QPoint roundedPoint(const QPointF& point);
// The integer rectangle with rounded corners (right and bottom edges exclusive before
// rounding, as QRectF::toRect), saturated.
QRect roundedRect(const QRectF& rect);
// The smallest integer rectangle holding rect, saturated.
QRect enclosingRect(const QRectF& rect);

// Minimum and maximum x and y over the points; (0, 0, 0, 0) for none.
QRectF pointsBoundingRect(const QList<QPointF>& points);

// The band of half-width tolerance around the segment p1-p2, lengthened by tolerance past
// both ends: an axis-parallel rectangle for horizontal and vertical segments, else a
// quadrilateral.
QRegion segmentRegion(const QPointF& p1, const QPointF& p2, int tolerance);

// The move of a shape whose points span bounds by delta, held inside an image of the
// size: a move past the left or top edge stops there, one past the right or bottom edge
// stops there, and where both apply the second wins.
QPointF clampedMoveDelta(const QRectF& bounds, const QPointF& delta, const QSizeF& image);

// Whether the point lies in the band from p0 to p1 (either way round) reaching halfWidth
// above and below a horizontal line, or left and right of a vertical one; edges included.
bool inAxisBand(const QPointF& point, const QPointF& p0, const QPointF& p1, bool horizontal, double halfWidth);

// The distance between two points.
double pointDistance(const QPointF& a, const QPointF& b);

// Twice the signed area of the triangle p0 p1 p2; points closer to a line than about
// 1e-6 of it count as collinear.
double twiceTriangleArea(const QPointF& p0, const QPointF& p1, const QPointF& p2);
bool nearlyCollinear(const QPointF& p0, const QPointF& p1, const QPointF& p2);
// The centre of the circle through three points; empty for collinear points.
std::optional<QPointF> circumcentre(const QPointF& p0, const QPointF& p1, const QPointF& p2);
// The square of side 2 radius centred on the centre.
QRectF circleSquare(const QPointF& centre, double radius);
// The projection of q onto the line through a with the slope (dy / dx).
QPointF projectOntoLine(const QPointF& q, const QPointF& a, double slope);
// Degrees as the whole sixteenths of a degree QPainter's arcs take (truncated,
// saturated, NaN as 0).
int arcSixteenths(double degrees);

// Regions built row by row, in time proportional to their height. As in QRegion's own
// polygon fill, pixel (x, y) belongs to them when the point (x, y) lies inside, the
// right and bottom edges excluded (a rectangle's pixels exactly fill it).
// The pixels of a convex polygon.
QRegion convexPolygonRegion(const QPolygon& polygon);
// The pixels of the ellipse inscribed in a rectangle.
QRegion ellipseRegion(const QRect& rect);
// The hit band of an outline drawn on a box: outer is the smallest integer rectangle
// holding the box grown by the tolerance, inner is outer shrunk by twice the tolerance
// (empty for a box that narrow).
void bandRects(const QRectF& box, int tolerance, QRect& outer, QRect& inner);
// The band about the ellipse inscribed in a box: the ellipse of outer minus that of
// inner.
QRegion ellipseBandRegion(const QRectF& box, int tolerance);
// The union of many regions, merged pairwise so that the cost grows as n log n.
QRegion unitedRegions(QVector<QRegion> regions);
