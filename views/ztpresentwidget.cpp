// Live and still canvas: mouse routing between the region rectangles and the
// measurement manager, and painting.
#include "ztpresentwidget.h"

#include "livecanvasstate.h"
#include "shapedrawstate.h"
#include "textdictionary.h"
#include "ztauxrect.h"
#include "ztmeasuremanager.h"
#include "ztview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

// Paints the image, region rectangles, shapes and watermark in one scaled coordinate system with
// the image centre at its origin, and shares the mouse between the rectangles and the measurement
// manager. While the manager's createState() is 1, presses and moves go to it alone. Otherwise a
// move on a live canvas picks the rectangle under the pointer as activeRect, a left press on it
// starts the drag, and the release ends it. A still canvas makes no rectangles, so code that uses
// them checks live first.
ZtPresentWidget::ZtPresentWidget(bool live, ZtView* view) : ZtWidget(view), live(live)
{
    // Every paint fills what it was asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!live)
        return;
    qRegisterMetaType<eAuxRectType>("eAuxRectType");
    // The rectangles read the zoom of the live canvas; a zoom left by an earlier live
    // view must not stand for this one's.
    setLiveZoomScale(scale());
    wbRect = makeRect("ids_whitebalance", Qt::red, AUX_RECT_WB);
    bbRect = makeRect("ids_blackbalance", Qt::red, AUX_RECT_BB);
    aeRect = makeRect("ids_autoe", Qt::green, AUX_RECT_AE);
}

ZtPresentWidget::~ZtPresentWidget()
{
    activeRect = nullptr;
    // The rectangles are created without a QObject parent, so nothing else deletes them.
    delete wbRect;
    delete bbRect;
    delete aeRect;
}

ZtAuxRect* ZtPresentWidget::makeRect(const char* labelKey, const QColor& colour, eAuxRectType type)
{
    auto* rect = new ZtAuxRect(lookupString(labelKey), colour, type, this);
    // The three rectangles share these two targets; the type argument tells them apart.
    connect(rect, &ZtAuxRect::sizeChanged, this, &ZtPresentWidget::auxRectChanged);
    connect(rect, &ZtAuxRect::sizeChangedFini, this, &ZtPresentWidget::auxRectChangedFini);
    return rect;
}

QRgb ZtPresentWidget::pixel(int x, int y) const
{
    const QImage& shown = picture();
    // A point outside the image, or no image at all, reads as black.
    if (shown.isNull() || !shown.valid(x, y))
        return qRgb(0, 0, 0);
    return shown.pixel(x, y) | 0xff000000u;
}

ZtAuxRect* ZtPresentWidget::auxRectAt(const QPoint& imagePoint) const
{
    if (!live)
        return nullptr;
    for (ZtAuxRect* rect : {bbRect, wbRect, aeRect}) {
        // press() and not hitTest(), because the handle must be recorded for a later move(). The
        // first hit wins where rectangles overlap.
        if (rect->press(imagePoint))
            return rect;
    }
    return nullptr;
}

ZtAuxRect* ZtPresentWidget::auxRect(eAuxRectType type) const
{
    switch (type) {
    case AUX_RECT_WB:
        return wbRect;
    case AUX_RECT_BB:
        return bbRect;
    case AUX_RECT_AE:
        return aeRect;
    }
    return nullptr;
}

void ZtPresentWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = mapToImage(event->localPos());
    ZtMeasureManager* manager = measureManager();
    if (manager->createState() == 1) {
        manager->mousePress(event, p);
    } else {
        if (live && event->button() == Qt::LeftButton) {
            // A move before the press has normally set activeRect. Without one, the press selects
            // the rectangle but starts no drag.
            if (activeRect) {
                // The first step of an inside drag counts from here; without it the rectangle
                // would jump by the distance from an older position.
                activeRect->setPressPos(p);
                grabbing = true;
                update();
                manager->setActType(1);
                // A rectangle drag leaves no shape current in the manager.
                manager->setCurrentShape(nullptr);
            } else {
                activeRect = auxRectAt(p);
            }
        }
        // With the pointer on a rectangle the manager gets no press, whichever the button.
        if (!activeRect)
            manager->mousePress(event, p);
    }
    QWidget::mousePressEvent(event);
}

void ZtPresentWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = mapToImage(event->localPos());
    ZtMeasureManager* manager = measureManager();
    if (manager->createState() == 1) {
        manager->mouseMove(event, p);
    } else {
        if (grabbing) {
            if (activeRect) {
                activeRect->move(p);
                // Repaints after a refused step too.
                update();
            } else {
                activeRect = auxRectAt(p);
            }
        } else if (live) {
            // Chosen afresh on every move without a drag, so leaving a rectangle gives the mouse
            // back to the shapes.
            activeRect = nullptr;
            for (ZtAuxRect* rect : {bbRect, wbRect, aeRect}) {
                if (rect->press(p)) {
                    activeRect = rect;
                    break;
                }
            }
            const int handle = activeRect ? activeRect->hitTest(p) : -1;
            switch (handle) {
            case 0:
                setCursor(Qt::SizeAllCursor);
                break;
            case 2:
            case 7:
                setCursor(Qt::SizeVerCursor);
                break;
            // Top right and bottom left lie on the rising diagonal, handles 1 and 8 on the falling
            // one.
            case 3:
            case 6:
                setCursor(Qt::SizeBDiagCursor);
                break;
            case 4:
            case 5:
                setCursor(Qt::SizeHorCursor);
                break;
            case 1:
            case 8:
                setCursor(Qt::SizeFDiagCursor);
                break;
            default:
                setCursor(Qt::ArrowCursor);
                break;
            }
        } else {
            activeRect = nullptr;
        }
        if (!activeRect)
            manager->mouseMove(event, p);
    }
    QWidget::mouseMoveEvent(event);
}

void ZtPresentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = mapToImage(event->localPos());
    grabbing = false;
    // Also runs after a click without a drag, so the end signal can carry an unchanged rectangle.
    if (live && activeRect)
        activeRect->release();
    // Unlike presses and moves, a release reaches the manager even when a rectangle is active.
    measureManager()->mouseRelease(event, p);
    update();
    QWidget::mouseReleaseEvent(event);
}

void ZtPresentWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is not called: its default would handle the double click as another press.
    measureManager()->mouseDoubleClick(event, mapToImage(event->localPos()));
}

void ZtPresentWidget::paintEvent(QPaintEvent* event)
{
    // No smoothing: a zoomed image shows its pixels as blocks. The shapes choose their own
    // antialiasing.
    QPainter painter(this);
    const double s = scale();
    const QPoint c = imageCentre();
    const QSize imageSize = this->imageSize();
    QTransform toCanvas;
    // The steps apply to a point in reverse order: pan, zoom, then the shift to the canvas middle.
    // On a canvas 801 wide at zoom 2 with pan 4, x = 10 lands at (10 - 4) * 2 + 400 = 412.
    toCanvas.translate((width() - 1) / 2, (height() - 1) / 2);
    toCanvas.scale(s, s);
    toCanvas.translate(-panOffset().x(), -panOffset().y());
    const QImage& shown = picture();
    const QRectF imageArea(-c.x(), -c.y(), shown.width(), shown.height());

    // The grey goes where the image does not cover the canvas; under an opaque image it
    // would only be painted over.
    QRegion background(event->rect());
    // An image with an alpha channel needs the grey under all of it, as it may show through.
    if (!shown.isNull() && !shown.hasAlphaChannel()) {
        const QRectF covered = toCanvas.mapRect(imageArea);
        // Rounded inwards, so that pixels the image covers in part still get grey. From 10.3 to
        // 50.7 the inner columns are 11 to 49; the extra -1 is there because QRect includes its
        // last pixel.
        const QRect inner(
            QPoint(int(std::ceil(covered.left())), int(std::ceil(covered.top()))),
            QPoint(int(std::floor(covered.right())) - 1, int(std::floor(covered.bottom())) - 1));
        if (inner.isValid())
            background -= inner;
    }
    for (const QRect& part : background)
        painter.fillRect(part, QColor(171, 171, 171));

    painter.save();
    painter.setTransform(toCanvas);
    // Zoomed out to half or less, a live picture is drawn from its half-size version: every
    // other pixel of every other row, as drawing the whole one would sample them anyway,
    // for half the memory read per paint.
    const QImage& half = halfPicture();
    // The half picture must be exactly half the size: an image of odd width or height is drawn
    // whole.
    const bool fromHalf = s <= 0.5 && !half.isNull() && half.width() * 2 == shown.width() &&
                          half.height() * 2 == shown.height();
    if (fromHalf)
        painter.drawImage(imageArea, half, QRectF(0, 0, half.width(), half.height()));
    else if (!shown.isNull())
        painter.drawImage(imageArea, shown, QRectF(0, 0, shown.width(), shown.height()));
    if (live) {
        // Drawn before the clip is set, so labels and handles may reach beyond the image.
        bbRect->paint(&painter, c);
        wbRect->paint(&painter, c);
        aeRect->paint(&painter, c);
    }
    // Shapes use image coordinates; this shift puts image pixel (0, 0) at -c, as for the image
    // above, and must be set before the manager paints.
    setShapeDrawOffset(QPointF(-c.x(), -c.y()));
    // Keeps shapes and watermark on the image. With a width of 1920 and centre 960 the columns run
    // from -960 to 959.
    painter.setClipRect(
        QRect(QPoint(-c.x(), -c.y()), QPoint(imageSize.width() - 1 - c.x(), imageSize.height() - 1 - c.y())),
        Qt::ReplaceClip);
    measureManager()->paint(&painter);

    const QString mark = watermark();
    // The zoom is divided by below, so it must be above zero.
    if (!mark.isEmpty() && s > 0.0) {
        painter.setPen(Qt::green);
        QFont font = painter.font();
        font.setWeight(75);
        // Divided by the zoom, as is the inset, so that the mark keeps its size and margin on
        // screen: at zoom 0.5 the inset is 40 image pixels, shown as 20.
        font.setPointSizeF(10.0 / s);
        painter.setFont(font);
        const int inset = int(20.0 / s);
        // The box runs from the image centre to near its bottom right corner, where the text is
        // aligned.
        painter.drawText(QRect(QPoint(0, 0), QPoint(c.x() - inset, c.y() - inset)),
                         Qt::AlignRight | Qt::AlignBottom, mark);
    }
    painter.restore();
}
