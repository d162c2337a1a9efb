// The shared drawing state of the shapes.
#include "shapedrawstate.h"

QSizeF shapeImageSize(0.0, 0.0);
QPointF shapeDrawOffset(0.0, 0.0);

void setShapeImageSize(const QSizeF& size)
{
    shapeImageSize = size;
}

void setShapeDrawOffset(const QPointF& offset)
{
    shapeDrawOffset = offset;
}
