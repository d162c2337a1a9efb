// Live view: frames and region rectangles.
#include "ztvideoview.h"

#include "ztauxrect.h"
#include "ztpresentwidget.h"

// Sits between the control panel and the canvas made by the base class: frames, pictures and
// region rectangles go down to the canvas, and its rectangle signals come back up unchanged. The
// view keeps no image of its own, so reading and writing use what the canvas holds.
ZtVideoView::ZtVideoView(QWidget* parent) : ZtCanvasView(true, parent)
{
    connect(canvas, &ZtPresentWidget::auxRectChanged, this, &ZtVideoView::auxRectChanged);
    connect(canvas, &ZtPresentWidget::auxRectChangedFini, this, &ZtVideoView::auxRectChangedFini);
}

void ZtVideoView::setAuxRectHidden(eAuxRectType type, const bool& hidden)
{
    if (!canvas->isLive())
        return;
    // A type for which the canvas has no rectangle changes nothing.
    if (ZtAuxRect* rect = canvas->auxRect(type))
        rect->hidden = hidden;
    canvas->update();
}

void ZtVideoView::setAuxRect(eAuxRectType type, const QRect& rect)
{
    if (!canvas->isLive())
        return;
    if (ZtAuxRect* aux = canvas->auxRect(type))
        aux->rect = rect;
    canvas->update();
}

void ZtVideoView::setFrame(const void* data, int w, int h)
{
    canvas->setFrame(data, w, h);
}

void ZtVideoView::setPicture(const LivePicture& picture)
{
    canvas->setPicture(picture);
}

bool ZtVideoView::closeView(bool)
{
    // The argument is ignored, so a caller asking for a save gets true without one.
    emit close(viewType());
    return true;
}

QImage ZtVideoView::image()
{
    // The picture may share its pixels with the camera's ring: hand out pixels of its own.
    return canvas->image().copy();
}

bool ZtVideoView::writeImage(const QString& path, const bool& withLayer)
{
    return canvas->writeCopy(path, withLayer);
}

bool ZtVideoView::lastWriteLostShapes()
{
    return canvas->annotationFailed();
}
