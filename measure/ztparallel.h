// The parallel shapes. ZtParallel: the distance between the line p0 p1 and a second line
// p2 p3 kept parallel to it, measured from the first line's midpoint M to its projection
// M' on the second. ZtTwoParallels: two pairs of parallel lines (p0 p1, p2 p3 and p4 p5,
// p6 p7, all kept parallel to p0 p1) and the distance between the pairs' centre lines
// D0 D1 and D2 D3 (the decoration points). Once complete, every point slides along its
// own line.
#pragma once

#include "ztreferenceshape.h"

class ZtParallel : public ZtReferenceShape
{
public:
    static constexpr int Type = ShapeParallel;
    ZtParallel();

    void setPoint(int i, const QPointF& p) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // Construction points: [M, M'].
    void updateConstruction() override;
    double distance() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;

private:
    // [M, M'] from the points; empty below four.
    QList<QPointF> construction() const;
};

class ZtTwoParallels : public ZtReferenceShape
{
public:
    static constexpr int Type = ShapeTwoParallels;
    ZtTwoParallels();

    void setPoint(int i, const QPointF& p) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // Decoration points: the centre lines [D0, D1] from four points on, [D0, D1, D2, D3]
    // with eight.
    void updateDecoration() override;
    // Construction points: [M, M'] with eight points.
    void updateConstruction() override;
    double distance() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;

private:
    // The centre lines from the points, as updateDecoration stores them.
    QList<QPointF> centreLines() const;
    // [M, M'] from the centre lines; empty below eight points.
    QList<QPointF> construction(const QList<QPointF>& centres) const;
};
