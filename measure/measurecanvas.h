// What a measurement manager asks of the view canvas it belongs to: how wide a part of
// the image the view shows and which image point sits at its centre (where a calibration
// line is laid). The canvas's image size reaches the manager through shapeImageSize and
// the zoom through the measure host, each from that one place.
#pragma once

#include <QPointF>

class MeasureCanvas
{
public:
    virtual ~MeasureCanvas();

    // The width of the image part the view shows, in image pixels: the smaller of the
    // image width and the viewport width divided by the zoom. Without a canvas override,
    // the image width.
    virtual double visibleImageWidth() const;
    // The image point shown at the centre of the view; by default the image centre.
    virtual QPointF centerPoint() const;
};
