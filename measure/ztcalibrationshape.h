// ZtCalibrationShape: the line laid over a feature of known size while a magnification is
// calibrated, with dashed ticks 60 pixels long across both ends and its length in pixels
// as label. The manager keeps it apart from the shape list.
#pragma once

#include "ztshape.h"

class ZtCalibrationShape : public ZtShape
{
public:
    static constexpr int Type = ShapeCalibration;
    ZtCalibrationShape();

    bool hitTest(const QPointF& point) override;
    void setPoint(int i, const QPointF& p) override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double length() const override;
    void updateDecoration() override;
    void paint(QPainter& painter) const override;
};
