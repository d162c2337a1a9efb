// Default canvas answers: the whole image, seen from its centre.
#include "measurecanvas.h"

#include "shapedrawstate.h"

MeasureCanvas::~MeasureCanvas() = default;

double MeasureCanvas::visibleImageWidth() const
{
    return shapeImageSize.width();
}

QPointF MeasureCanvas::centerPoint() const
{
    return QPointF(shapeImageSize.width() / 2, shapeImageSize.height() / 2);
}
