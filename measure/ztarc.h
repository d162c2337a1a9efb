// ZtArc: the circular arc from p0 through p1 to p2, with its length, its angle and the
// circle's diameter. Collinear points (also while p2 still lies on p1 during drawing)
// make no arc: the shape is then the two segments p0 p1 and p1 p2, drawn and hit as
// such, and its quantities are -1.
#pragma once

#include "ztshape.h"

#include <optional>

class ZtArc : public ZtShape
{
public:
    static constexpr int Type = ShapeArc;
    ZtArc();

    // The circle through the three points and the arc on it, counter-clockwise on screen
    // from start to end degrees (0 to the right, 90 up); end - start is below 360.
    struct Geometry {
        QPointF centre;
        double radius;
        double start;
        double end;
    };
    // Empty below three points and for collinear points.
    std::optional<Geometry> geometry() const;

    bool hitTest(const QPointF& point) override;
    QRectF boundingRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    double angle() const override;
    double diameter() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

// The direction of p seen from the centre c in degrees, counter-clockwise on screen with
// 0 to the right, in [0, 360].
double arcDirection(const QPointF& c, const QPointF& p);
