// The two-circle shapes: ZtTwoCircles (circle 1 with centre p0 through p1, circle 2 with
// centre p2 through p3) and Zt3PtTwoCircles (circle 1 through p0, p1, p2, circle 2
// through p3, p4, p5, their centres kept as construction points), for the distance
// between the centres. Both report each circle's radius as its diameter quantity.
#pragma once

#include "ztshape.h"

class ZtTwoCircles : public ZtShape
{
public:
    static constexpr int Type = ShapeTwoCircles;
    ZtTwoCircles();

    bool hitTest(const QPointF& point) override;
    // The union of both circles' squares.
    QRectF boundingRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // The first circle's radius.
    double diameter() const override;
    // The second circle's radius.
    double diameter2() const override;
    // Between the centres.
    double distance() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

class Zt3PtTwoCircles : public ZtShape
{
public:
    static constexpr int Type = Shape3PtTwoCircles;
    Zt3PtTwoCircles();

    bool hitTest(const QPointF& point) override;
    // Handles 6 and 7 (the centres) move a whole circle, clamped to the image; the other
    // points are placed as given.
    void setPoint(int i, const QPointF& p) override;
    // The rectangle from centre 1 to centre 2 (its width or height may be negative).
    QRectF boundingRect() const override;
    // A square per point, then one per centre.
    QList<QRectF> handleRects() override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // Construction points: [C1] from three points on, [C1, C2] with six.
    void updateConstruction() override;
    double diameter() const override;
    double diameter2() const override;
    double distance() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;

private:
    // The centres as far as their points exist.
    QList<QPointF> centres() const;
    // The square circle k (0 or 1) is drawn in; empty for a radius of 0 (collinear
    // points) and for a circle whose points are missing.
    QRectF circleRect(int k) const;
};
