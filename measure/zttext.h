// ZtText: a text placed in the box between two opposite corners, drawn centred at the top
// of the box and cut with an ellipsis where it does not fit; the whole box is hit.
#pragma once

#include "ztframeshape.h"

class ZtText : public ZtFrameShape
{
public:
    static constexpr int Type = ShapeText;
    ZtText();

    QRegion hitRegion(int tolerance) const override;
    QString text() const override;
    void setText(const QString& text) override;
    void paint(QPainter& painter) const override;

private:
    QString m_text;
};
