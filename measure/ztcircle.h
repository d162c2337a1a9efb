// The circle shapes: ZtCircle (centre p0 and a rim point p1), Zt2PtCircle (the ends of a
// diameter) and Zt3PtCircle (three rim points). ZtCircleShape holds what they share:
// diameter, perimeter and area, the square the circle is drawn in, the hit band about
// the circle, the dashed diameter and the label block, and the centre square that grips
// the whole circle while the other handle squares move single points.
#pragma once

#include "ztshape.h"

class ZtCircleShape : public ZtShape
{
public:
    // False for a hidden or locked circle; true inside the square around the current
    // centre, else along the circle.
    bool hitTest(const QPointF& point) override;
    // The handle squares other than the centre square.
    bool hitHandle(const QPointF& point) const override;
    // The square of side diameter centred on the centre; empty without a circle.
    QRectF boundingRect() const override;
    QList<QRectF> handleRects() override;
    QRegion hitRegion(int tolerance) const override;
    double perimeter() const override;
    double area() const override;
    // The centre, from the points on every call.
    virtual QPointF circleCentre() const = 0;

protected:
    ZtCircleShape(int type, int neededPoints, int centreHandle);
    // The points are complete and make a circle to draw and hit.
    virtual bool hasCircle() const;
    // The circle and, when the diameter is shown, the dashed diameter from a to b (both
    // only where there is a circle), then the label block.
    void paintCircle(QPainter& painter, const QPointF& a, const QPointF& b) const;
    QList<LabelLine> shownLabelLines() const override;

    const int m_neededPoints;
    // Index of the centre square among the handle squares.
    const int m_centreHandle;
};

class ZtCircle : public ZtCircleShape
{
public:
    static constexpr int Type = ShapeCircle;
    ZtCircle();

    QPointF labelAnchor() const override;
    double diameter() const override;
    void paint(QPainter& painter) const override;
    QPointF circleCentre() const override;
};

class Zt2PtCircle : public ZtCircleShape
{
public:
    static constexpr int Type = Shape2PtCircle;
    Zt2PtCircle();

    QPointF labelAnchor() const override;
    double diameter() const override;
    void paint(QPainter& painter) const override;
    QPointF circleCentre() const override;
};

class Zt3PtCircle : public ZtCircleShape
{
public:
    static constexpr int Type = Shape3PtCircle;
    Zt3PtCircle();

    QPointF labelAnchor() const override;
    double diameter() const override;
    void paint(QPainter& painter) const override;
    // The circumcentre; p0 for collinear points (a circle of diameter 0), (0, 0) below
    // three points.
    QPointF circleCentre() const override;

protected:
    // Collinear points make no circle to draw or hit.
    bool hasCircle() const override;
};
