// The perpendicular shapes. ZtVertical: the distance of a point p2 from the reference
// line p0 p1, measured along the perpendicular to its foot F; the reference line is
// extended dashed to the foot. Zt4PtVertical: a reference segment p0 p1 and a segment
// p2 p3 perpendicular to it, both measured; once complete, the reference points slide
// along their line and the perpendicular along itself.
#pragma once

#include "ztreferenceshape.h"

class ZtVertical : public ZtReferenceShape
{
public:
    static constexpr int Type = ShapeVertical;
    ZtVertical();

    void setPoint(int i, const QPointF& p) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // Construction points: [F, p2].
    void updateConstruction() override;
    double distance() const override;
    void paint(QPainter& painter) const override;
    // The foot of the perpendicular from p2 on the reference line.
    QPointF foot() const;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

class Zt4PtVertical : public ZtReferenceShape
{
public:
    static constexpr int Type = Shape4PtVertical;
    Zt4PtVertical();

    void setPoint(int i, const QPointF& p) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    // The reference length.
    double length() const override;
    // Construction points: [F].
    void updateConstruction() override;
    // The perpendicular's length.
    double length2() const override;
    void paint(QPainter& painter) const override;
    // The foot of the perpendicular through p2 on the reference line.
    QPointF foot() const;

protected:
    QList<LabelLine> shownLabelLines() const override;
};
