// Canvas view: the operations the live and still views pass to their canvas.
#include "ztcanvasview.h"

#include "livecanvasstate.h"
#include "shapedrawstate.h"
#include "ztmeasuremanager.h"
#include "ztpresentwidget.h"

#include <QHBoxLayout>

#include <cmath>

// Builds a canvas, live or still, into the view's row and hands the view's operations to it.
// Messages from the canvas and changes on its undo stack go to the base view. Changes of zoom and
// pan ask for a repaint, and a live canvas also publishes its zoom as shared state.
ZtCanvasView::ZtCanvasView(bool live, QWidget* parent) : ZtView(parent)
{
    canvas = new ZtPresentWidget(live, this);
    canvasRow->insertWidget(0, canvas);
    connect(canvas, &ZtWidget::postCustomMsg, this, &ZtView::customMeasureMsg);
    connect(canvas, qOverload<int*, int, bool>(&ZtWidget::postProMsg), this, &ZtView::profileMsg);
    followChanges(canvas->measureManager()->undoStack());
}

ZtCanvasView::~ZtCanvasView()
{
    // Deleted while the ZtView part still exists; this also takes it out of the parent's children,
    // so QWidget does not delete it again.
    delete canvas;
}

void ZtCanvasView::allocFrame(int w, int h)
{
    canvas->allocFrame(w, h);
}

void ZtCanvasView::refreshImageSize()
{
    const QSizeF size(canvas->imageSize());
    // The shared shape size is written only when it differs from the canvas's image size.
    if (size != shapeImageSize)
        setShapeImageSize(size);
}

ZtMeasureManager* ZtCanvasView::measureManager()
{
    return canvas->measureManager();
}

QPointF ZtCanvasView::centerPoint()
{
    return canvas->centerPoint();
}

double ZtCanvasView::scale()
{
    return canvas->scale();
}

void ZtCanvasView::setWatermark(const QString& text)
{
    canvas->setWatermark(text);
}

QString ZtCanvasView::watermark()
{
    return canvas->watermark();
}

void ZtCanvasView::setScale(const double& s)
{
    if (std::abs(s - canvas->scale()) <= 1e-6)
        return;
    canvas->setScale(s);
    // The region rectangles read this shared zoom for their limits and handle sizes, so a still
    // canvas must not write it.
    if (canvas->isLive())
        setLiveZoomScale(s);
    canvas->update();
}

QSize ZtCanvasView::viewportSize()
{
    return canvas->size();
}

QSize ZtCanvasView::imageSize()
{
    return canvas->imageSize();
}

void ZtCanvasView::setPanY(const int& y)
{
    canvas->setPanY(y);
    canvas->update();
}

void ZtCanvasView::setPanX(const int& x)
{
    canvas->setPanX(x);
    canvas->update();
}

QPoint ZtCanvasView::panOffset()
{
    return canvas->panOffset();
}
