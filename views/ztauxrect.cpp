// Region rectangle: handle tests, drag steps with their limits, and painting.
#include "ztauxrect.h"

#include "livecanvasstate.h"
#include "ztpresentwidget.h"

#include <QColor>
#include <QPainter>

#include <cmath>

namespace {

// Turns pointer positions into a handle, drags of that handle into new rectangles, and the result
// into pixels on the canvas. press() records the handle, move() acts on it and release() clears
// it; an inside drag also needs setPressPos() first, as its steps are differences from lastPos. A
// step is built on a copy and takes effect if acceptable() passes it. The limits read the shared
// live zoom and image size at the moment of the call, so a change of either counts from the next
// step.
bool near(int a, int b)
{
    return b - 5 < a && a < b + 5;
}

// The live zoom as a divisor: never zero or negative.
double zoomDivisor()
{
    // This value is divided by, so a zoom of zero, below zero, infinite or NaN counts as 1.
    return liveZoomScale > 0.0 && std::isfinite(liveZoomScale) ? liveZoomScale : 1.0;
}

} // namespace

// The outline one screen pixel wide, as the cosmetic pen draws it, but as four filled
// strips in screen pixels: Qt draws a long vertical line of an unsmoothed thin pen one
// pixel at a time, which for a rectangle across a 4K frame costs a third of a paint.
void ZtAuxRect::drawOutline(QPainter* painter, const QRect& local) const
{
    // The QRectF ends at left + width, one past the last inclusive pixel: columns 0 to 99 at zoom
    // 2 map to 0 and 200, so the right strip lies just outside the last image pixel.
    const QRectF onScreen =
        painter->transform().mapRect(QRectF(local.left(), local.top(), local.width(), local.height()));
    const int x1 = qRound(onScreen.left());
    const int y1 = qRound(onScreen.top());
    const int x2 = qRound(onScreen.right());
    const int y2 = qRound(onScreen.bottom());
    const QBrush colour = pen.brush();
    painter->save();
    painter->resetTransform();
    painter->fillRect(QRect(x1, y1, x2 - x1 + 1, 1), colour);
    painter->fillRect(QRect(x1, y2, x2 - x1 + 1, 1), colour);
    painter->fillRect(QRect(x1, y1, 1, y2 - y1 + 1), colour);
    painter->fillRect(QRect(x2, y1, 1, y2 - y1 + 1), colour);
    painter->restore();
}

ZtAuxRect::ZtAuxRect(const QString& label, const QColor& colour, eAuxRectType type, ZtPresentWidget* canvas)
    : type(type), label(label), canvas(canvas)
{
    // Width 0 makes the pen cosmetic: one pixel wide at any zoom.
    pen = QPen(QBrush(colour, Qt::SolidPattern), 0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
}

int ZtAuxRect::handleAt(const QPointF& position) const
{
    const int px = int(position.x());
    const int py = int(position.y());
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    // The border itself does not count as inside, so a point on an edge away from the handles
    // gives -1.
    int handle = (x1 < px && px < x2 && y1 < py && py < y2) ? 0 : -1;
    // The tests from here on overwrite the result, so a handle wins over the inside and the last
    // match wins. A handle reaches 4 pixels to each side of its point.
    if (near(px, x1) && near(py, y1))
        handle = 1;
    if (near(px, x2) && near(py, y1))
        handle = 3;
    if (near(px, x1) && near(py, y2))
        handle = 6;
    if (near(px, x2) && near(py, y2))
        handle = 8;
    const int midRow = y1 + (y2 - y1 + 1) / 2;
    if (near(px, x1) && near(py, midRow))
        handle = 4;
    if (near(px, x2) && near(py, midRow))
        handle = 5;
    const int midColumn = x1 + (x2 - x1 + 1) / 2;
    if (near(px, midColumn) && near(py, y1))
        handle = 2;
    if (near(px, midColumn) && near(py, y2))
        handle = 7;
    return handle;
}

bool ZtAuxRect::press(const QPointF& position)
{
    // A miss stores -1, which also drops a handle left by an earlier press.
    activeHandle = handleAt(position);
    return !hidden && activeHandle != -1;
}

int ZtAuxRect::hitTest(const QPointF& position) const
{
    return hidden ? -1 : handleAt(position);
}

bool ZtAuxRect::acceptable(const QRect& c) const
{
    // A difference of 25 means at least 26 pixels a side, and an edge dragged past its opposite
    // one fails here too. The top margin grows as the view zooms out: 15 pixels at zoom 1, 25 at
    // zoom 0.5.
    return !(c.right() - c.left() < 25 || c.bottom() - c.top() < 25 || c.left() < 5 ||
             c.top() < 10 / zoomDivisor() + 5 || c.right() > liveImageSize.width() - 5 ||
             c.bottom() > liveImageSize.height() - 5);
}

void ZtAuxRect::move(const QPointF& position)
{
    if (activeHandle == -1)
        return;
    // The rounded differences serve the inside drag; the handles put their edges at the pointer
    // itself.
    const int dx = qRound(position.x() - lastPos.x());
    const int dy = qRound(position.y() - lastPos.y());
    const int px = int(position.x());
    const int py = int(position.y());
    QRect candidate = rect;
    switch (activeHandle) {
    case 0:
        candidate.translate(dx, dy);
        break;
    case 1:
        candidate.setTop(py);
        candidate.setLeft(px);
        break;
    case 2:
        candidate.setTop(py);
        break;
    case 3:
        candidate.setTop(py);
        candidate.setRight(px);
        break;
    case 4:
        candidate.setLeft(px);
        break;
    case 5:
        candidate.setRight(px);
        break;
    case 6:
        candidate.setBottom(py);
        candidate.setLeft(px);
        break;
    case 7:
        candidate.setBottom(py);
        break;
    case 8:
        candidate.setBottom(py);
        candidate.setRight(px);
        break;
    default:
        break;
    }
    // Moves on even when the step is refused, so the next inside step counts from the latest
    // pointer position and not from the last accepted one.
    lastPos = position;
    if (!acceptable(candidate))
        return;
    rect = candidate;
    emit sizeChanged(rect, type);
}

void ZtAuxRect::release()
{
    // Sent before the handle is cleared, and also when nothing was dragged; rect is then the
    // unchanged one.
    emit sizeChangedFini(rect, type);
    activeHandle = -1;
}

void ZtAuxRect::paint(QPainter* painter, const QPoint& centre) const
{
    if (!painter || hidden || rect.left() > rect.right() || rect.top() > rect.bottom() ||
        rect.right() - rect.left() + 1 <= 10)
        return;
    const double zoom = zoomDivisor();
    painter->save();
    // The painter's origin is the image centre, so image coordinates are shifted by it before
    // drawing.
    const QRect local = rect.translated(-centre);
    drawOutline(painter, local);
    painter->setPen(pen);

    QFont font = painter->font();
    // The painter's scale multiplies this again: at zoom 0.5 the font is set to 30 points and
    // shows as 15.
    font.setPointSizeF(15.0 / zoom);
    painter->setFont(font);
    painter->drawText(QPointF(local.left() + 10, local.top() - 10), label);

    const int a = int(5.0 / zoom);
    // Counted from the far edge: for rows 100 to 199 this is row 149, where handleAt() uses 150,
    // well within its reach.
    const int midRow = local.bottom() - (local.bottom() - local.top() + 1) / 2;
    const int midColumn = local.right() - (local.right() - local.left() + 1) / 2;
    const QPoint handles[8] = {local.topLeft(),
                               local.bottomLeft(),
                               local.topRight(),
                               local.bottomRight(),
                               QPoint(local.left(), midRow),
                               QPoint(midColumn, local.top()),
                               QPoint(local.right(), midRow),
                               QPoint(midColumn, local.bottom())};
    const bool live = canvas && canvas->isLive();
    QPen handlePen(QBrush(Qt::black, Qt::SolidPattern), 0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    for (const QPoint& point : handles) {
        if (live) {
            // Back to image coordinates, which canvas->pixel() expects.
            const QPoint imagePoint = point + centre;
            const int lightness = QColor(canvas->pixel(imagePoint.x(), imagePoint.y())).lightness();
            // Dark handles on light ground and the reverse: lightness 40 gives grey 215.
            const int grey = 255 - lightness;
            handlePen.setBrush(QBrush(QColor(grey, grey, grey), Qt::SolidPattern));
        }
        painter->setPen(handlePen);
        // drawRect() puts the right and bottom lines one past the QRect, so with a = 5 they lie at
        // -5 and +5 around the point.
        painter->drawRect(
            QRect(QPoint(point.x() - a, point.y() - a), QPoint(point.x() + a - 1, point.y() + a - 1)));
    }
    painter->restore();
}
