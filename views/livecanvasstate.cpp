// The shared state of the live canvas.
#include "livecanvasstate.h"

QSize liveImageSize(0, 0);
double liveZoomScale = 1.0;

void setLiveImageSize(const QSize& size)
{
    liveImageSize = size;
}

void setLiveZoomScale(double scale)
{
    liveZoomScale = scale;
}
