// The straight two-point lines: ZtLineShape holds what they share (length, ends, label
// above the midpoint, hit band along the segment, drawing); ZtHLine and ZtVLine keep the
// first point's y or x for every point, ZtArbLine runs in any direction.
#pragma once

#include "ztshape.h"

class ZtLineShape : public ZtShape
{
public:
    bool hitTest(const QPointF& point) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    QPointF startPoint() const override;
    QPointF endPoint() const override;
    void paint(QPainter& painter) const override;

protected:
    explicit ZtLineShape(int type);
    QList<LabelLine> shownLabelLines() const override;
};

class ZtHLine : public ZtLineShape
{
public:
    static constexpr int Type = ShapeHLine;
    ZtHLine();

    // Hit within 4 pixels above or below the line, between its ends.
    bool hitTest(const QPointF& point) override;
    // Only x changes; an appended point takes the first point's y.
    void setPoint(int i, const QPointF& p) override;
};

class ZtVLine : public ZtLineShape
{
public:
    static constexpr int Type = ShapeVLine;
    ZtVLine();

    bool hitTest(const QPointF& point) override;
    void setPoint(int i, const QPointF& p) override;
};

class ZtArbLine : public ZtLineShape
{
public:
    static constexpr int Type = ShapeArbLine;
    ZtArbLine();
};
