// Depth-of-field result view.
#include "ztedfview.h"

#include "viewhost.h"
#include "ztedfwidget.h"
#include "ztmeasuremanager.h"

#include <QHBoxLayout>

#include <cmath>

// Shows the fused image of a run on its own canvas and feeds live pictures to the thumbnail there
// while busy is set. The base class reaches the same canvas through proCanvas, so both pointers
// must be set together.
ZtEdfView::ZtEdfView(QWidget* parent, ePOS position) : ZtProView(parent)
{
    canvas = new ZtEdfWidget(this, position);
    proCanvas = canvas;
    canvasRow->insertWidget(0, canvas);
    connect(canvas, &ZtWidget::postCustomMsg, this, &ZtView::customMeasureMsg);
    connect(canvas, qOverload<int*, int, bool>(&ZtWidget::postProMsg), this, &ZtView::profileMsg);
    followChanges(canvas->measureManager()->undoStack());
}

ZtEdfView::~ZtEdfView()
{
    // Cleared first, so that the base class is not left with a pointer to a deleted canvas.
    proCanvas = nullptr;
    delete canvas;
}

void ZtEdfView::setEdfImage(const void* data, int width, int height)
{
    canvas->setFrame(data, width, height);
}

void ZtEdfView::allocFrame(int w, int h)
{
    canvas->allocFrame(w, h);
}

void ZtEdfView::setBusy(const bool& on)
{
    // Kept before the flag is overwritten, to tell the end of a run from a repeated clear.
    const bool wasBusy = busy;
    busy = on;
    // Clearing the flag of a view with no run (a finished tab closing) finishes nothing.
    if (!on && wasBusy) {
        canvas->setRunning(false);
        viewHost()->resetAdvancedBar(true);
    }
}

void ZtEdfView::setFrame(const void* data, int w, int h)
{
    // Outside a run, live frames are dropped and the thumbnail keeps its last picture.
    if (busy)
        canvas->setThumbnailFrame(data, w, h);
}

void ZtEdfView::setPicture(const LivePicture& picture)
{
    // The thumbnail is small: its half-size version is plenty.
    if (busy)
        canvas->setThumbnailPicture(picture.half.isNull() ? picture.picture : picture.half);
}

QImage ZtEdfView::image()
{
    return canvas->image();
}

void ZtEdfView::setScale(const double& s)
{
    // A zoom that is in effect unchanged costs no repaint.
    if (std::abs(s - canvas->scale()) <= 1e-6)
        return;
    canvas->setScale(s);
    canvas->update();
}

void ZtEdfView::setPanY(const int& y)
{
    canvas->setPanY(y);
    canvas->update();
}

void ZtEdfView::setPanX(const int& x)
{
    canvas->setPanX(x);
    canvas->update();
}
