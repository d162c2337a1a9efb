// The cross hair lines: ZtCrossHLine (horizontal) and ZtCrossVLine (vertical) between
// two points, without quantities or label. They are dragged only across their direction,
// as a whole, and are hit within 4 pixels of the line whether hidden or locked.
#pragma once

#include "ztshape.h"

class ZtCrossLine : public ZtShape
{
public:
    bool hitTest(const QPointF& point) override;
    bool hitHandle(const QPointF& point) const override;
    void moveBy(const QPointF& delta) override;
    // A square per point, then one at their middle.
    QList<QRectF> handleRects() override;
    QRegion hitRegion(int tolerance) const override;
    void paint(QPainter& painter) const override;

protected:
    ZtCrossLine(int type, bool horizontal);

private:
    const bool m_horizontal;
};

class ZtCrossHLine : public ZtCrossLine
{
public:
    static constexpr int Type = ShapeCrossHLine;
    ZtCrossHLine();
};

class ZtCrossVLine : public ZtCrossLine
{
public:
    static constexpr int Type = ShapeCrossVLine;
    ZtCrossVLine();
};
