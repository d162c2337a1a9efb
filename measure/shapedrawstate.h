// The drawing state every shape reads: the size of the image of the canvas in use, which
// bounds moves and labels, and the offset added to image coordinates when shapes draw
// (the negated image centre on a canvas, (0, 0) when shapes are drawn into an image).
// Only the canvases write them.
#pragma once

#include <QPointF>
#include <QSizeF>

extern QSizeF shapeImageSize;
extern QPointF shapeDrawOffset;

void setShapeImageSize(const QSizeF& size);
void setShapeDrawOffset(const QPointF& offset);
