// ZtEllipse: the ellipse inscribed in the box of two opposite corners, with its two axes,
// area and perimeter.
#pragma once

#include "ztframeshape.h"

class ZtEllipse : public ZtFrameShape
{
public:
    static constexpr int Type = ShapeEllipse;
    ZtEllipse();

    QRegion hitRegion(int tolerance) const override;
    double axisA() const override;
    double axisB() const override;
    double perimeter() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

protected:
    QList<LabelLine> shownLabelLines() const override;
};

// Perimeter of an ellipse with semi-axes a and b by Ramanujan's second approximation;
// 0 when both are 0.
double ellipsePerimeter(double a, double b);
