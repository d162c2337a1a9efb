// Parallel shapes.
#include "ztparallel.h"

#include "shapegeometry.h"

#include <QPainter>

#include <cmath>

namespace {

QPointF midpoint(const QPointF& a, const QPointF& b)
{
    return (a + b) / 2;
}

// The centre line of the pair of lines a0 a1 and b0 b1: the midpoints of their ends,
// paired by the direction each line was drawn in.
void appendCentreLine(QList<QPointF>& list, const QPointF& a0, const QPointF& a1, const QPointF& b0,
                      const QPointF& b1)
{
    // A negative product means the two lines run in opposite x directions, so their ends are
    // paired crosswise. With a from (0, 0) to (10, 0) and b from (10, 4) to (0, 4) the product is
    // -100 and the result is (0, 2), (10, 2); pairing a0 with b0 would put both midpoints on (5,
    // 2).
    if ((b0.x() - b1.x()) * (a0.x() - a1.x()) >= 0)
        list << midpoint(a0, b0) << midpoint(a1, b1);
    else
        list << midpoint(a0, b1) << midpoint(a1, b0);
}

} // namespace

// ---- ZtParallel ----

ZtParallel::ZtParallel() : ZtReferenceShape(Type, 4)
{
    labelsAvailable = LabelDistance;
    labelsShown = LabelDistance;
}

// An index equal to the point count is passed on as a new point and a larger one is ignored, so no
// gaps arise. The first three points are taken as given; with four points the direction of the
// reference line is kept, because a moved point is projected onto the line it already lies on.
void ZtParallel::setPoint(int i, const QPointF& p)
{
    const int n = points.size();
    if (i < 0 || i > n)
        return;
    if (i == 3) {
        // p2 anchors the second line, so p3 is projected onto the parallel through it both when it
        // is added and when it is moved.
        ZtShape::setPoint(3, onParallel(p, points.at(2)));
    } else if (i <= 2 && n == 4) {
        // The old position serves as the anchor of the point's line, so it is read before the base
        // class stores the new one. With p0 (0, 0) and p1 (10, 0), moving p1 to (14, 6) stores
        // (14, 0).
        ZtShape::setPoint(i, onParallel(p, points.at(i)));
    } else {
        ZtShape::setPoint(i, p);
        return;
    }
    updateConstruction();
}

QList<QPointF> ZtParallel::construction() const
{
    if (!complete())
        return {};
    const QPointF m = midpoint(points.at(0), points.at(1));
    // For p0 (0, 0), p1 (10, 0) and p2 (2, 4), M is (5, 0) and M' is (5, 4), which makes the
    // distance 4.
    return {m, onParallel(m, points.at(2))};
}

QPointF ZtParallel::labelAnchor() const
{
    if (points.size() != 4)
        return QPointF(0.0, 0.0);
    const QList<QPointF> c = construction();
    return midpoint(c.at(0), c.at(1));
}

QRegion ZtParallel::hitRegion(int tolerance) const
{
    QRegion region;
    if (points.size() > 1)
        region = segmentRegion(points.at(0), points.at(1), tolerance);
    if (points.size() == 4) {
        const QList<QPointF> c = construction();
        region += segmentRegion(points.at(2), points.at(3), tolerance);
        region += segmentRegion(c.at(0), c.at(1), tolerance);
        // M' can fall beyond the ends of p2 p3, so the stretch from M' to p2 is covered too, as
        // paint() draws it.
        region += segmentRegion(c.at(1), points.at(2), tolerance);
    }
    return region;
}

void ZtParallel::updateConstruction()
{
    // The drawing, hit region, label anchor and distance compute these points afresh instead of
    // reading this stored copy.
    constructionPoints = construction();
}

double ZtParallel::distance() const
{
    // -1 stands for no value, as a real distance cannot be negative.
    if (!complete())
        return -1.0;
    const QList<QPointF> c = construction();
    return pointDistance(c.at(0), c.at(1));
}

void ZtParallel::paint(QPainter& painter) const
{
    if (points.size() > 1)
        drawSegment(painter, points.at(0), points.at(1));
    if (points.size() > 3) {
        const QList<QPointF> c = construction();
        drawSegment(painter, points.at(2), points.at(3));
        // The pen is switched only after both measured lines are drawn, which keeps them apart
        // from the dashed construction.
        useDashedPen(painter);
        drawSegment(painter, c.at(0), c.at(1));
        drawSegment(painter, c.at(1), points.at(2));
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtParallel::shownLabelLines() const
{
    if (points.size() != 4 || !isShown(LabelDistance))
        return {};
    return {{QuantityDistance, 0}};
}

// ---- ZtTwoParallels ----

ZtTwoParallels::ZtTwoParallels() : ZtReferenceShape(Type, 8)
{
    labelsAvailable = LabelDistance;
    labelsShown = LabelDistance;
}

void ZtTwoParallels::setPoint(int i, const QPointF& p)
{
    const int n = points.size();
    if (i < 0 || i > n)
        return;
    if (i == 3 || i == 5 || i == 7) {
        // The second point of a line keeps it parallel to the reference line.
        ZtShape::setPoint(i, onParallel(p, points.at(i - 1)));
    } else if (n == 8 && i < 8) {
        ZtShape::setPoint(i, onParallel(p, points.at(i)));
    } else {
        ZtShape::setPoint(i, p);
        // Adding p4 or p6 leaves the centre lines as they are: they come into being with p3 and
        // p7, which take the first branch and reach the updates below.
        return;
    }
    updateDecoration();
    updateConstruction();
}

QList<QPointF> ZtTwoParallels::centreLines() const
{
    QList<QPointF> lines;
    const int n = points.size();
    if (n > 3)
        appendCentreLine(lines, points.at(0), points.at(1), points.at(2), points.at(3));
    if (n >= 8)
        appendCentreLine(lines, points.at(4), points.at(5), points.at(6), points.at(7));
    return lines;
}

QList<QPointF> ZtTwoParallels::construction(const QList<QPointF>& centres) const
{
    if (!complete() || centres.size() != 4)
        return {};
    const QPointF d0 = centres.at(0);
    const QPointF d1 = centres.at(1);
    const QPointF d2 = centres.at(2);
    const QPointF m = midpoint(d0, d1);
    // A vertical centre line has no finite slope, so the division below is avoided and M' takes
    // its x from D2 and its y from M.
    if (std::abs(d0.x() - d1.x()) < 1e-6)
        return {m, QPointF(d2.x(), m.y())};
    // The slope of D0 D1 serves for the second centre line as well, since all the lines are
    // parallel. D0 (0, 2), D1 (10, 2) and D2 (0, 12) give M (5, 2) and M' (5, 12), a distance of
    // 10.
    return {m, projectOntoLine(m, d2, (d0.y() - d1.y()) / (d0.x() - d1.x()))};
}

QPointF ZtTwoParallels::labelAnchor() const
{
    if (points.size() != 8)
        return QPointF(0.0, 0.0);
    const QList<QPointF> c = construction(centreLines());
    return midpoint(c.at(0), c.at(1));
}

QRegion ZtTwoParallels::hitRegion(int tolerance) const
{
    // The lines as far as they exist, and the dashed centre lines and construction as
    // they are drawn.
    const int n = points.size();
    const QList<QPointF> centres = centreLines();
    QRegion region;
    // A point whose partner is still to come adds nothing: with five points only p0 p1 and p2 p3
    // count.
    for (int i = 0; i + 1 < n && i < 8; i += 2)
        region += segmentRegion(points.at(i), points.at(i + 1), tolerance);
    for (int i = 0; i + 1 < centres.size(); i += 2)
        region += segmentRegion(centres.at(i), centres.at(i + 1), tolerance);
    const QList<QPointF> c = construction(centres);
    if (c.size() == 2) {
        region += segmentRegion(c.at(0), c.at(1), tolerance);
        region += segmentRegion(c.at(1), centres.at(2), tolerance);
    }
    return region;
}

void ZtTwoParallels::updateDecoration()
{
    decorationPoints = centreLines();
    // The centre lines are part of hitRegion(), so a region computed before this change no longer
    // fits.
    regionStale = true;
}

void ZtTwoParallels::updateConstruction()
{
    constructionPoints = construction(centreLines());
}

double ZtTwoParallels::distance() const
{
    const QList<QPointF> c = construction(centreLines());
    return c.size() == 2 ? pointDistance(c.at(0), c.at(1)) : -1.0;
}

void ZtTwoParallels::paint(QPainter& painter) const
{
    const int n = points.size();
    for (int i = 0; i + 1 < n && i < 8; i += 2)
        drawSegment(painter, points.at(i), points.at(i + 1));
    const QList<QPointF> centres = centreLines();
    useDashedPen(painter);
    for (int i = 0; i + 1 < centres.size(); i += 2)
        drawSegment(painter, centres.at(i), centres.at(i + 1));
    const QList<QPointF> c = construction(centres);
    if (c.size() == 2) {
        drawSegment(painter, c.at(0), c.at(1));
        drawSegment(painter, c.at(1), centres.at(2));
    }
    drawLabelLines(painter, shownLabelLines());
}

QList<ZtShape::LabelLine> ZtTwoParallels::shownLabelLines() const
{
    if (points.size() != 8 || !isShown(LabelDistance))
        return {};
    return {{QuantityDistance, 0}};
}
