// Two-circle shapes.
#include "zttwocircles.h"

#include "shapedrawstate.h"
#include "shapegeometry.h"

#include <QPainter>

#include <algorithm>

namespace {

// Line 0 the distance; above it the second and then the first circle's radius.
QList<ZtShape::LabelLine> twoCircleLabelLines(int shown)
{
    QList<ZtShape::LabelLine> lines;
    if (shown & LabelDistance)
        lines.append({QuantityDistance, 0});
    if (shown & LabelDiameter) {
        lines.append({QuantityDiameter, 2});
        lines.append({QuantityDiameter, 1});
    }
    return lines;
}

// Smallest left and top, largest right and bottom; squares of no size count too.
QRectF unitedSquares(const QRectF& a, const QRectF& b)
{
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    const double right = std::max(a.right(), b.right());
    const double bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

// ---- ZtTwoCircles ----

ZtTwoCircles::ZtTwoCircles() : ZtShape(Type)
{
    labelsAvailable = LabelDistance | LabelDiameter | 0x400;
    labelsShown = LabelDistance;
}

bool ZtTwoCircles::hitTest(const QPointF& point)
{
    // A shape still being placed is not hit, although hitRegion() already returns a region from
    // two points on.
    return points.size() > 3 && ZtShape::hitTest(point);
}

QRectF ZtTwoCircles::boundingRect() const
{
    if (points.size() != 4)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    // circleSquare() takes a radius, which is what diameter() and diameter2() return. Past the
    // check above neither can be the -1 they give for an unfinished shape.
    return unitedSquares(circleSquare(points.at(0), diameter()), circleSquare(points.at(2), diameter2()));
}

QPointF ZtTwoCircles::labelAnchor() const
{
    return points.size() == 4 ? (points.at(0) + points.at(2)) / 2 : QPointF(0.0, 0.0);
}

QRegion ZtTwoCircles::hitRegion(int tolerance) const
{
    // Grows with the points placed: the first circle from two, the line between the centres from
    // three, the second circle from four. Radii are measured here directly because diameter() and
    // diameter2() return -1 until all four points exist.
    QRegion region;
    const int n = points.size();
    if (n >= 2)
        region = ellipseBandRegion(circleSquare(points.at(0), pointDistance(points.at(1), points.at(0))), tolerance);
    if (n > 2)
        region += segmentRegion(points.at(0), points.at(2), tolerance);
    if (n >= 4)
        region += ellipseBandRegion(circleSquare(points.at(2), pointDistance(points.at(3), points.at(2))), tolerance);
    return region;
}

double ZtTwoCircles::diameter() const
{
    return points.size() == 4 ? pointDistance(points.at(1), points.at(0)) : -1.0;
}

double ZtTwoCircles::diameter2() const
{
    return points.size() == 4 ? pointDistance(points.at(3), points.at(2)) : -1.0;
}

double ZtTwoCircles::distance() const
{
    return points.size() == 4 ? pointDistance(points.at(2), points.at(0)) : -1.0;
}

void ZtTwoCircles::paint(QPainter& painter) const
{
    // Follows the same stages as hitRegion(), so the user sees circle 1 and then the dashed line
    // to p2 while still placing points. The second circle and the labels wait for the fourth
    // point.
    const int n = points.size();
    if (n >= 2)
        painter.drawEllipse(drawRect(circleSquare(points.at(0), pointDistance(points.at(1), points.at(0)))));
    if (n >= 3)
        drawDashedSegment(painter, points.at(0), points.at(2));
    if (n != 4)
        return;
    painter.drawEllipse(drawRect(circleSquare(points.at(2), diameter2())));
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtTwoCircles::shownLabelLines() const
{
    // Labels need all four points, which keeps the -1 results of the measuring methods from being
    // shown.
    return points.size() == 4 ? twoCircleLabelLines(labelsShown) : QList<LabelLine>();
}

// ---- Zt3PtTwoCircles ----

Zt3PtTwoCircles::Zt3PtTwoCircles() : ZtShape(Type)
{
    labelsAvailable = LabelDistance | LabelDiameter;
    labelsShown = LabelDistance;
}

bool Zt3PtTwoCircles::hitTest(const QPointF& point)
{
    return points.size() > 5 && ZtShape::hitTest(point);
}

void Zt3PtTwoCircles::setPoint(int i, const QPointF& p)
{
    const int n = points.size();
    if (n == 6 && (i == 6 || i == 7)) {
        // A centre square moves its circle's three points, kept inside the image.
        const int first = i == 6 ? 0 : 3;
        const QList<QPointF> own = points.mid(first, 3);
        // The limit is the box around the three points, not the circle, so an arc may still reach
        // past the image edge. The centre comes from the points as they are before the move, so
        // the delta has to be computed before the loop changes them.
        const QPointF delta =
            clampedMoveDelta(pointsBoundingRect(own), p - centres().at(i - 6), shapeImageSize);
        for (int k = first; k < first + 3; ++k)
            points[k] += delta;
        // The loop writes to points without going through ZtShape::setPoint, so the region has to
        // be marked stale here.
        regionStale = true;
    } else {
        // An index equal to n is let through as the place of the next point; anything beyond would
        // leave a gap.
        if (i < 0 || i > n)
            return;
        ZtShape::setPoint(i, p);
    }
    // Needed after both branches, since the centres follow from the points and change with any of
    // them.
    updateConstruction();
}

QList<QPointF> Zt3PtTwoCircles::centres() const
{
    QList<QPointF> list;
    // Gives no centre below three points, one from three to five, and two from six on. Collinear
    // points have no circumcentre, so the circle's first point stands in and its radius becomes 0.
    for (int first = 0; first + 3 <= points.size() && first < 6; first += 3) {
        const QPointF a = points.at(first);
        list << circumcentre(a, points.at(first + 1), points.at(first + 2)).value_or(a);
    }
    return list;
}

QRectF Zt3PtTwoCircles::circleRect(int k) const
{
    // The list of centres is shorter than k + 1 while circle k lacks points. Both that case and a
    // radius of 0 give a null rectangle, which hitRegion() and paint() test for before using it.
    const QList<QPointF> c = centres();
    if (k >= c.size())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const double r = pointDistance(points.at(3 * k), c.at(k));
    return r > 0 ? circleSquare(c.at(k), r) : QRectF(0.0, 0.0, 0.0, 0.0);
}

QRectF Zt3PtTwoCircles::boundingRect() const
{
    if (points.size() != 6)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    const QList<QPointF> c = centres();
    // Spans the centres, not the circles. Centres (50, 20) and (30, 60) give x 50, y 20, width -20
    // and height 40, so code using it must cope with negative sizes.
    return QRectF(c.at(0).x(), c.at(0).y(), c.at(1).x() - c.at(0).x(), c.at(1).y() - c.at(0).y());
}

QList<QRectF> Zt3PtTwoCircles::handleRects()
{
    // The base call comes first so that, with six points, the centre squares land at 6 and 7, the
    // indexes setPoint() takes for moving a circle.
    ZtShape::handleRects();
    for (const QPointF& centre : centres())
        handles.append(handleSquare(centre));
    return handles;
}

QPointF Zt3PtTwoCircles::labelAnchor() const
{
    if (points.size() != 6)
        return QPointF(0.0, 0.0);
    const QList<QPointF> c = centres();
    return (c.at(0) + c.at(1)) / 2;
}

QRegion Zt3PtTwoCircles::hitRegion(int tolerance) const
{
    QRegion region;
    // A circle without a radius adds nothing, but with six points the line between the centres can
    // still be hit.
    for (int k = 0; k < 2; ++k) {
        const QRectF square = circleRect(k);
        if (!square.isNull())
            region += ellipseBandRegion(square, tolerance);
    }
    if (points.size() == 6) {
        const QList<QPointF> c = centres();
        region += segmentRegion(c.at(0), c.at(1), tolerance);
    }
    return region;
}

void Zt3PtTwoCircles::updateConstruction()
{
    constructionPoints = centres();
}

double Zt3PtTwoCircles::diameter() const
{
    // Points (0, 0), (6, 0) and (0, 8) have their centre at (3, 4), so the result is 5. Collinear
    // points give 0, while -1 means the shape is unfinished.
    return points.size() == 6 ? pointDistance(points.at(0), centres().at(0)) : -1.0;
}

double Zt3PtTwoCircles::diameter2() const
{
    return points.size() == 6 ? pointDistance(points.at(3), centres().at(1)) : -1.0;
}

double Zt3PtTwoCircles::distance() const
{
    if (points.size() != 6)
        return -1.0;
    const QList<QPointF> c = centres();
    return pointDistance(c.at(0), c.at(1));
}

void Zt3PtTwoCircles::paint(QPainter& painter) const
{
    // The first circle appears as soon as its three points exist; the rest waits for all six. A
    // collinear triple draws no circle, yet the dashed line and the labels still appear.
    const QRectF first = circleRect(0);
    if (!first.isNull())
        painter.drawEllipse(drawRect(first));
    if (points.size() != 6)
        return;
    const QList<QPointF> c = centres();
    drawDashedSegment(painter, c.at(0), c.at(1));
    const QRectF second = circleRect(1);
    if (!second.isNull())
        painter.drawEllipse(drawRect(second));
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> Zt3PtTwoCircles::shownLabelLines() const
{
    return points.size() == 6 ? twoCircleLabelLines(labelsShown) : QList<LabelLine>();
}
