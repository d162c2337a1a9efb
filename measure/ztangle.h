// The angle shapes. ZtAngle: the inner angle at a vertex p1 between the arms to p0 and to
// p2, marked with a dashed arc of radius 20 around the vertex. Zt4PtAngle: the angle
// between two directed lines p0 -> p1 and p2 -> p3 that need not meet on screen, drawn
// with arrowheads, dashed extensions to the lines' intersection, an arc there and, where
// a line points away from the intersection, an 80-pixel continuation.
#pragma once

#include "ztshape.h"

#include <optional>

class ZtAngle : public ZtShape
{
public:
    static constexpr int Type = ShapeAngle;
    ZtAngle();

    bool hitTest(const QPointF& point) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // 0 .. 180 degrees; not a number when an arm has no length.
    double angle() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

class Zt4PtAngle : public ZtShape
{
public:
    static constexpr int Type = Shape4PtAngle;
    Zt4PtAngle();

    bool hitTest(const QPointF& point) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // The angle between the two directed lines, 0 .. 180 degrees (lines drawn in opposite
    // directions give the supplement); not a number when a line has no length.
    double angle() const override;
    void paint(QPainter& painter) const override;
    // Where the two lines (extended) cross; empty for parallel lines and below four
    // points.
    std::optional<QPointF> intersection() const;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

// Degrees counter-clockwise on screen (upwards is 90) of the direction from `from` to p:
// the convention of the three-point angle, in [0, 360).
double vertexDirection(const QPointF& from, const QPointF& p);
// The same direction by the convention of the four-point angle, in (0, 360]: straight to
// the right is 360.
double lineDirection(const QPointF& from, const QPointF& p);
// acos in degrees of a cosine that rounding may have pushed just past [-1, 1].
double cosineToDegrees(double cosine);
