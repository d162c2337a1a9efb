// Live-stitching result view.
#include "ztstitchview.h"

#include "viewhost.h"
#include "ztmeasuremanager.h"
#include "ztprocessor.h"
#include "ztstitchwidget.h"

#include <QHBoxLayout>
#include <QScrollBar>

#include <cmath>

// Ties a stitching canvas to the view's scroll bars and to the reports of a running processor.
// setProcessor hands the run over, setStitchImage passes each report on, and setBusy(false) on a
// busy view makes the canvas take the finished mosaic. The busy flag also decides whether live
// frames reach the canvas and whether image() has anything to give.
ZtStitchView::ZtStitchView(QWidget* parent) : ZtProView(parent)
{
    canvas = new ZtStitchWidget(this);
    proCanvas = canvas;
    canvasRow->insertWidget(0, canvas);
    connect(canvas, &ZtStitchWidget::canvasSizeChanged, this, &ZtStitchView::onCanvasSizeChanged);
    connect(canvas, &ZtStitchWidget::trackModeChanged, this, &ZtStitchView::onTrackModeChanged);
    connect(canvas, &ZtStitchWidget::changeVerScrollValue, verticalBar, &QScrollBar::setValue);
    connect(canvas, &ZtStitchWidget::changeHorScrollValue, horizontalBar, &QScrollBar::setValue);
    connect(canvas, &ZtWidget::postCustomMsg, this, &ZtView::customMeasureMsg);
    connect(canvas, qOverload<int*, int, bool>(&ZtWidget::postProMsg), this, &ZtView::profileMsg);
    followChanges(canvas->measureManager()->undoStack());
    canvas->setTrackMode(true);
}

ZtStitchView::~ZtStitchView()
{
    // The base's pointer is cleared first, so a base method called during the deletion takes its
    // null path instead of reaching a half-destroyed canvas.
    proCanvas = nullptr;
    delete canvas;
}

void ZtStitchView::setProcessor(std::shared_ptr<CZtProcessor> processor)
{
    canvas->setProcessor(std::move(processor));
}

void ZtStitchView::setStitchImage(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                                  int quality, float sharpness, int bupdate, int bsize)
{
    canvas->onStitchProgress(outData, outW, outH, curW, curH, posX, posY, quality, sharpness, bupdate != 0,
                             bsize != 0);
}

void ZtStitchView::setGrowing(bool on)
{
    canvas->setGrowing(on);
}

void ZtStitchView::allocFrame(int w, int h)
{
    canvas->setCanvasSize(w, h);
}

void ZtStitchView::setBusy(const bool& on)
{
    const bool wasBusy = busy;
    // Cleared before finishStitch, whose canvasSizeChanged signal runs onCanvasSizeChanged at
    // once: by then image() and canvasSize() already answer for the finished mosaic.
    busy = on;
    // Clearing the flag of a view with no run (a finished tab closing) finishes nothing.
    if (!on && wasBusy) {
        canvas->finishStitch();
        viewHost()->resetAdvancedBar(true);
    }
}

void ZtStitchView::setFrame(const void* data, int w, int h)
{
    if (busy)
        canvas->setOverviewFrame(data, w, h);
}

void ZtStitchView::setPicture(const LivePicture& picture)
{
    if (busy)
        canvas->setOverviewPicture(picture.picture);
}

QImage ZtStitchView::image()
{
    return busy ? QImage() : canvas->image();
}

void ZtStitchView::setScale(const double& s)
{
    if (std::abs(s - canvas->scale()) <= 1e-6)
        return;
    canvas->setViewScale(s);
}

QSize ZtStitchView::canvasSize()
{
    const QSize size = canvas->imageSize();
    if (!busy)
        return size;
    // A running mosaic reports a quarter of its size: 4001 x 3000 gives 1000 x 750.
    return QSize(int(std::lround(size.width() * 0.25)), int(std::lround(size.height() * 0.25)));
}

void ZtStitchView::setPanY(const int& y)
{
    canvas->setViewPan(QPoint(canvas->panOffset().x(), y));
}

void ZtStitchView::setPanX(const int& x)
{
    canvas->setViewPan(QPoint(x, canvas->panOffset().y()));
}

void ZtStitchView::onTrackModeChanged(bool tracking)
{
    // While tracking, computeRegion places the region from the live frame and ignores the pan, so
    // scrolling by hand would be undone at the next render.
    verticalBar->setEnabled(!tracking);
    horizontalBar->setEnabled(!tracking);
}

void ZtStitchView::onCanvasSizeChanged(double s)
{
    updateScrollBars(s);
    emit canvChanged();
}
