// Geometry helpers of the shapes: saturating conversion of coordinates to whole pixels,
// the bounding rectangle of a point list, and the hit band around a segment.
#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>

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

// Regions built row by row, in time proportional to their height. As in QRegion's own
// polygon fill, pixel (x, y) belongs to them when the point (x, y) lies inside, the
// right and bottom edges excluded (a rectangle's pixels exactly fill it).
// The pixels of a convex polygon.
QRegion convexPolygonRegion(const QPolygon& polygon);
// The pixels of the ellipse inscribed in a rectangle.
QRegion ellipseRegion(const QRect& rect);
