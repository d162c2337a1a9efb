// What the live canvas shares with its region rectangles: the size of its image, which
// bounds their drags, and its zoom, by which they scale their handles and label. Only
// the live canvas and its view write them.
#pragma once

#include <QSize>

extern QSize liveImageSize;
extern double liveZoomScale;

void setLiveImageSize(const QSize& size);
void setLiveZoomScale(double scale);
