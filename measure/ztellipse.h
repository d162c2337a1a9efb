// ZtEllipse: the ellipse inscribed in the box of two opposite corners, with its two axes,
// area and perimeter.
#pragma once

#include "ztshape.h"

class ZtEllipse : public ZtShape
{
public:
    static constexpr int Type = ShapeEllipse;
    ZtEllipse();

    bool hitTest(const QPointF& point) override;
    QList<QRectF> handleRects() override;
    QRectF labelRect() const override;
    QPointF labelAnchor() const override;
    QRegion hitRegion(int tolerance) const override;
    double axisA() const override;
    double axisB() const override;
    double perimeter() const override;
    double area() const override;
    void paint(QPainter& painter) const override;

private:
    QList<LabelLine> shownLines() const;
};

// Perimeter of an ellipse with semi-axes a and b by Ramanujan's second approximation;
// 0 when both are 0.
double ellipsePerimeter(double a, double b);
