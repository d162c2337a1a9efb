// Live-stitching canvas.
#include "ztstitchwidget.h"

#include "framepicture.h"
#include "shapedrawstate.h"
#include "textdictionary.h"
#include "viewhost.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztprocessor.h"
#include "ztview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

#include <cfloat>
#include <new>

// Shows a stitching run as two layers, a cached render of the mosaic region in view and the latest
// live frame, and turns the result into an ordinary image when the run ends. A report from the
// processor sets the frame's place and renders the region if needed; zoom, pan and resize during a
// run just set pendingRedraw for the next report. With tracking on, the region follows the live
// frame and the pan is derived from it; with tracking off, the pan decides the region.
// finishStitch gives up the processor, after which paintEvent draws the stored image.
ZtStitchWidget::ZtStitchWidget(ZtView* view) : ZtWidget(view)
{
    noticeFont = QApplication::font();
    noticeFont.setPixelSize(32);
}

ZtStitchWidget::~ZtStitchWidget() = default;

void ZtStitchWidget::setCanvasSize(int w, int h)
{
    setImageGeometry(QSize(w, h));
    // The pan counts from the mosaic centre, which moves when the size changes, so it is worked
    // out again to centre the live frame. A frame 640 wide at x 1000 in a mosaic 4000 wide gives
    // 320 + 1000 - 2000 = -680.
    if (running)
        setPan(QPoint(frameSize.width() / 2 + framePos.x() - w / 2,
                      frameSize.height() / 2 + framePos.y() - h / 2));
}

void ZtStitchWidget::setTrackMode(const bool& on)
{
    trackMode = on;
    // With tracking off, a report without force renders only if this flag is set.
    if (running)
        pendingRedraw = true;
    emit trackModeChanged(on);
}

void ZtStitchWidget::setGrowing(bool on)
{
    growing = on;
    update();
}

void ZtStitchWidget::setViewScale(double s)
{
    setScale(s);
    // The cached region no longer fits the new scale and waits for the next report; a finished
    // image is scaled in paintEvent, so a repaint is enough.
    if (running)
        pendingRedraw = true;
    else
        update();
}

void ZtStitchWidget::setViewPan(const QPoint& offset)
{
    setPan(offset);
    if (running)
        pendingRedraw = true;
    else
        update();
}

void ZtStitchWidget::setOverviewFrame(const void* data, int w, int h)
{
    // The region is invalid until the first render has computed it, so earlier frames are dropped:
    // there is no place to lay them yet.
    if (!running || !region.isValid() || !data || w <= 0 || h <= 0)
        return;
    // A frame of another size than the run's (a resolution change) gets a new image, so
    // the copy never leaves either buffer.
    if (liveFrame.size() != QSize(w, h)) {
        // Allocated apart from liveFrame, so a failed allocation keeps the previous frame.
        QImage fresh(w, h, QImage::Format_RGB32);
        if (fresh.isNull())
            return;
        liveFrame = fresh;
    }
    // Kept as 32-bit pixels, which are drawn scaled several times faster.
    copyFrameToPicture(static_cast<const uchar*>(data), (qint64(w) * 3 + 3) / 4 * 4, liveFrame);
    update();
}

void ZtStitchWidget::setOverviewPicture(const QImage& picture)
{
    if (!running || !region.isValid() || picture.isNull())
        return;
    liveFrame = picture;
    update();
}

// Works out the part of the mosaic in view, in mosaic pixels: the canvas size divided by the
// scale, centred on the live frame or the pan, then pushed back inside the mosaic.
void ZtStitchWidget::computeRegion()
{
    const int W = imageSize().width(), H = imageSize().height();
    const double s = scale() > 0.0 ? scale() : 1.0;
    const int vw = int(width() / s), vh = int(height() / s);
    const int fw = frameSize.width(), fh = frameSize.height();
    int x0, y0;
    if (trackMode) {
        x0 = fw / 2 + framePos.x() - vw / 2;
        y0 = fh / 2 + framePos.y() - vh / 2;
    } else {
        x0 = W / 2 + panOffset().x() - vw / 2;
        y0 = H / 2 + panOffset().y() - vh / 2;
    }
    // An axis on which the view is larger than the mosaic shows its full length. An empty mosaic
    // leaves right or bottom at -1, an invalid region that renderRegion turns away.
    int left = 0, right = W - 1, top = 0, bottom = H - 1;
    if (vw <= W) {
        // With W 4000 and vw 1000, an x0 of -200 becomes 0 and one of 3500 becomes 3000, so right
        // is 3999.
        left = qBound(0, x0, W - vw);
        right = left + vw - 1;
    }
    if (vh <= H) {
        top = qBound(0, y0, H - vh);
        bottom = top + vh - 1;
    }
    region = QRect(QPoint(left, top), QPoint(right, bottom));
    if (trackMode) {
        const QPoint c = imageCentre();
        // Taken from the bounded region, not from the frame position, so that shapes, which
        // paintEvent places by the pan, still line up with the mosaic near its edges.
        const QPoint offset((left + right) / 2 - c.x(), (top + bottom) / 2 - c.y());
        setPan(offset);
        emit changeHorScrollValue(offset.x() / 10);
        emit changeVerScrollValue(offset.y() / 10);
    }
}

void ZtStitchWidget::renderRegion()
{
    computeRegion();
    if (!processor || !region.isValid())
        return;
    const int rw = int(region.width() * scale()), rh = int(region.height() * scale());
    // A canvas with no room (hidden, or zoomed far out) has nothing to render into.
    if (rw <= 0 || rh <= 0)
        return;
    // If a copy of the picture is held elsewhere, bits() would first duplicate the old pixels just
    // to have them overwritten; a new image avoids that.
    if (regionImage.size() != QSize(rw, rh) || !regionImage.isDetached()) {
        QImage fresh(rw, rh, QImage::Format_RGB888);
        if (fresh.isNull())
            return;
        regionImage = fresh;
    }
    // A refused render (the mosaic is being enlarged) keeps what was drawn; the image is
    // drawn again at the next report.
    if (!processor->canvas().render(regionImage.bits(), rw, rh, region.left(), region.top(), region.width(),
                                    region.height()))
        pendingRedraw = true;
}

void ZtStitchWidget::onStitchProgress(const void* mosaic, int mosaicW, int mosaicH, int frameW, int frameH,
                                      int frameX, int frameY, int status, float newScore, bool force,
                                      bool resize)
{
    // finishStitch gives the processor away, so a report arriving late stops here and cannot set
    // running again. The mosaic pointer is only tested; the pixels come from the processor's
    // canvas.
    if (!processor || !mosaic || mosaicW <= 0 || mosaicH <= 0)
        return;
    // These three are set before setCanvasSize, which reads them to recentre the pan.
    running = true;
    framePos = QPoint(frameX, frameY);
    frameSize = QSize(frameW, frameH);
    if (QSize(mosaicW, mosaicH) != imageSize() || resize) {
        setCanvasSize(mosaicW, mosaicH);
        emit canvasSizeChanged(scale());
    }
    outlineColour = status == 2 ? QColor(255, 255, 0) : status == 3 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    // Scores up to about 0.01 become 0, for which paintEvent draws no bar.
    score = newScore - 0.01f > 1e-6f ? newScore : 0.0f;
    // A frame at exactly (0, 0) or without a size renders nothing and leaves pendingRedraw set for
    // a later report.
    if (frameSize != QSize(0, 0) && framePos != QPoint(0, 0) && (force || pendingRedraw || trackMode)) {
        // Cleared before the render, because renderRegion sets it again when the processor
        // refuses.
        pendingRedraw = false;
        renderRegion();
    }
    update();
}

bool ZtStitchWidget::finishStitch()
{
    pendingRedraw = false;
    // Cleared before setCanvasSize below, which would otherwise move the pan to the last live
    // frame.
    running = false;
    trackMode = false;
    growing = false;
    emit trackModeChanged(false);
    // A finished mosaic keeps its shapes: only the shapes drawn over a running one go.
    if (!processor)
        return true;
    // The result is cropped to the stitched rectangle, so positions in the running mosaic need not
    // hold in it. Clearing the undo stack keeps an undo from bringing such shapes back.
    measureManager()->deleteAllShapes();
    measureManager()->undoStack()->clear();
    std::shared_ptr<CZtProcessor> taken = std::move(processor);
    processor.reset();
    taken->stop();
    // The frames still waiting to be blended belong to the mosaic.
    taken->canvas().drain();
    // Read after the drain, so that the rectangle can include the frames just blended.
    int x = 0, y = 0, w = 0, h = 0;
    taken->stitchedRect(x, y, w, h);
    // Nothing stitched counts as success: no message, and no image is set.
    if (w <= 0 || h <= 0)
        return true;
    QImage mosaic;
    try {
        // A failed allocation may give a null image or throw; both end in the same message below.
        mosaic = QImage(w, h, QImage::Format_RGB888);
    } catch (const std::bad_alloc&) {
        mosaic = QImage();
    }
    const bool rendered = !mosaic.isNull() && taken->canvas().renderResult(mosaic.bits(), x, y, w, h);
    if (!rendered) {
        ZtMessageBox box(viewHost()->window(), lookupString("ids_stitchfail"), ZtMessageBox::Ok,
                         ZtMessageBox::Ok);
        box.execute();
        return false;
    }
    setCanvasSize(w, h);
    setImage(mosaic);
    regionImage = QImage();
    liveFrame = QImage();
    emit canvasSizeChanged(scale());
    return true;
}

void ZtStitchWidget::mousePressEvent(QMouseEvent* event)
{
    measureManager()->mousePress(event, mapToImage(event->localPos()));
    ZtWidget::mousePressEvent(event);
}

void ZtStitchWidget::mouseReleaseEvent(QMouseEvent* event)
{
    measureManager()->mouseRelease(event, mapToImage(event->localPos()));
    ZtWidget::mouseReleaseEvent(event);
}

void ZtStitchWidget::mouseMoveEvent(QMouseEvent* event)
{
    measureManager()->mouseMove(event, mapToImage(event->localPos()));
    ZtWidget::mouseMoveEvent(event);
}

void ZtStitchWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click the measurement manager uses does not switch tracking.
    if (measureManager()->mouseDoubleClick(event, mapToImage(event->localPos())))
        return;
    trackMode = !trackMode;
    if (running)
        pendingRedraw = true;
    emit trackModeChanged(trackMode);
}

void ZtStitchWidget::resizeEvent(QResizeEvent* event)
{
    if (running)
        pendingRedraw = true;
    ZtWidget::resizeEvent(event);
}

void ZtStitchWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(171, 171, 171));
    const QPoint canvasCentre((width() - 1) / 2, (height() - 1) / 2);
    const double s = scale();
    if (running) {
        // The region was rendered at screen size, so it is drawn before any scaling is set.
        if (!regionImage.isNull())
            painter.drawImage(canvasCentre -
                                  QPoint((regionImage.width() - 1) / 2, (regionImage.height() - 1) / 2),
                              regionImage);
        if (!liveFrame.isNull() && region.isValid() && s > 0.0) {
            const int fw = frameSize.width(), fh = frameSize.height();
            // The origin moves to the live frame's centre, measured from the region's. For a
            // region from 1000 to 1999 the centre is 1499; a frame 640 wide at 1200 lands 1200 +
            // 320 - 1499 = 21 mosaic pixels to the right.
            const QPoint rc((region.left() + region.right()) / 2, (region.top() + region.bottom()) / 2);
            painter.save();
            painter.translate(canvasCentre);
            painter.scale(s, s);
            painter.translate(framePos.x() + fw / 2 - rc.x(), framePos.y() + fh / 2 - rc.y());
            const QRect frameRect(-liveFrame.width() / 2, -liveFrame.height() / 2, liveFrame.width(),
                                  liveFrame.height());
            painter.drawImage(frameRect.topLeft(), liveFrame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(outlineColour, 6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setBrush(Qt::NoBrush);
            // Moving the rectangle out by half the pen width keeps the outline around the frame
            // and off its pixels.
            painter.drawRect(frameRect.adjusted(-3, -3, 3, 3));
            const int l = frameRect.left(), t = frameRect.top(), r = frameRect.right();
            if (score > FLT_EPSILON) {
                // The width of the bar's box from l - 2 to r + 2, both included: 644 for a frame
                // 640 wide, of which a score of 0.5 fills 322.
                const int bw = r - l + 5;
                const QColor grey(98, 98, 98);
                painter.setPen(QPen(grey, 4));
                painter.drawRect(QRect(QPoint(l - 2, t - 35), QPoint(r + 2, t - 12)));
                const QRect filled(l - 2, t - 35, int(bw * score), 24);
                painter.fillRect(filled, grey);
                painter.setPen(QPen(QColor(10, 10, 10), 4));
                painter.drawText(filled, Qt::AlignLeft | Qt::AlignVCenter,
                                 QString::number(score * 100.0, 'f', 1));
            }
            if (growing) {
                painter.setPen(QColor(QStringLiteral("red")));
                QFont font = noticeFont;
                // Dividing by the scale cancels the painter's own, so the notice keeps its size on
                // screen: at 0.5 the font is set to 40 points.
                font.setPointSizeF(20.0 / s);
                painter.setFont(font);
                const int lh = QFontMetrics(font).height();
                const int bottomRow = frameRect.bottom() - 10;
                painter.drawText(QRect(l + 10, bottomRow - lh + 1, r - l - 19, lh), Qt::AlignLeft,
                                 lookupString("ids_stitchexpand"));
            }
            painter.restore();
        }
    } else {
        painter.save();
        painter.translate(canvasCentre);
        painter.scale(s, s);
        painter.translate(-panOffset());
        const QImage& shown = picture();
        if (!shown.isNull())
            painter.drawImage(-imageCentre(), shown);
        painter.restore();
    }
    // Shapes use the same transform in both modes, with the image centre as origin; the draw
    // offset shifts image coordinates to match, and the clip keeps shapes inside the image.
    painter.translate(canvasCentre);
    painter.scale(s, s);
    painter.translate(-panOffset());
    const QPoint c = imageCentre();
    setShapeDrawOffset(QPointF(-c.x(), -c.y()));
    const QSize size = imageSize();
    painter.setClipRect(
        QRect(QPoint(-c.x(), -c.y()), QPoint(size.width() - 1 - c.x(), size.height() - 1 - c.y())));
    measureManager()->paint(&painter);
}
