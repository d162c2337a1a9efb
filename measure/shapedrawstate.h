// The drawing state every shape reads: the size of the image of the canvas in use, which
// bounds moves and labels, and the offset added to image coordinates when shapes draw
// (the negated image centre on a canvas, (0, 0) when shapes are drawn into an image).
// Only the canvases write them.
#pragma once

#include <QPointF>
#include <QSizeF>

// The device type of the recorder that notes only where shapes draw (the manager's shape
// picture uses it to find what a change touches): label lines reach it as their
// rectangles, not as text that would be laid out again.
constexpr int shapeExtentDeviceType = 0x4d52;

extern QSizeF shapeImageSize;
extern QPointF shapeDrawOffset;

void setShapeImageSize(const QSizeF& size);
void setShapeDrawOffset(const QPointF& offset);
