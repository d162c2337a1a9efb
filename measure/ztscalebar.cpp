// Scale bar shape. The ticks D0 .. D3 are the upper and lower ends of the left and the
// right tick.
#include "ztscalebar.h"

#include "shapedrawstate.h"
#include "shapegeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ZtScaleBar::ZtScaleBar() : ZtShape(Type)
{
    labelsAvailable = LabelLength;
    labelsShown = LabelLength;
}

bool ZtScaleBar::hitTest(const QPointF& point)
{
    return !points.isEmpty() && ZtShape::hitTest(point);
}

bool ZtScaleBar::hitHandle(const QPointF&) const
{
    return false;
}

void ZtScaleBar::setPoint(int i, const QPointF& p)
{
    if (i > points.size())
        return;
    ZtShape::setPoint(i, p);
    // The ticks are derived from the point, so they have to be rebuilt after it is stored.
    updateDecoration();
}

QRectF ZtScaleBar::boundingRect() const
{
    if (decorationPoints.size() != 4)
        return QRectF();
    // D0 is the upper left and D3 the lower right end, so these two span the whole bar.
    return QRectF(decorationPoints.at(0), decorationPoints.at(3));
}

QList<QRectF> ZtScaleBar::handleRects()
{
    // The bar has no handles; its length changes through setLength(), not by dragging an end.
    handles.clear();
    return handles;
}

QPointF ZtScaleBar::labelAnchor() const
{
    return points.size() == 1 ? points.at(0) : QPointF(0.0, 0.0);
}

QRegion ZtScaleBar::hitRegion(int tolerance) const
{
    if (points.size() != 1 || decorationPoints.size() != 4)
        return QRegion();
    const QPointF p0 = points.at(0);
    const double half = m_length / 2;
    // The region follows the three strokes of the bar, so the space between the ticks above and
    // below the line is left out.
    return segmentRegion(QPointF(p0.x() - half, p0.y()), QPointF(p0.x() + half, p0.y()), tolerance)
        .united(segmentRegion(decorationPoints.at(0), decorationPoints.at(1), tolerance))
        .united(segmentRegion(decorationPoints.at(2), decorationPoints.at(3), tolerance));
}

double ZtScaleBar::length() const
{
    return m_length;
}

void ZtScaleBar::updateDecoration()
{
    if (points.isEmpty())
        return;
    const QPointF p0 = points.at(0);
    const double half = m_length / 2;
    // The point is the middle of the bar and the ticks reach 12 up and down. At (100, 50) with
    // length 40 they stand at x 80 and 120, from y 38 to 62.
    decorationPoints = {QPointF(p0.x() - half, p0.y() - 12), QPointF(p0.x() - half, p0.y() + 12),
                        QPointF(p0.x() + half, p0.y() - 12), QPointF(p0.x() + half, p0.y() + 12)};
    regionStale = true;
}

void ZtScaleBar::paint(QPainter& painter) const
{
    if (points.size() != 1 || decorationPoints.size() != 4)
        return;
    const QPointF p0 = points.at(0);
    const double half = m_length / 2;
    painter.drawLine(drawPoint(QPointF(p0.x() - half, p0.y())), drawPoint(QPointF(p0.x() + half, p0.y())));
    painter.drawLine(drawPoint(decorationPoints.at(0)), drawPoint(decorationPoints.at(1)));
    painter.drawLine(drawPoint(decorationPoints.at(2)), drawPoint(decorationPoints.at(3)));
    if (!isShown(LabelLength))
        return;
    // The red pen is set after the strokes, which keep the pen the painter came with.
    painter.setPen(QPen(QColor(255, 0, 0)));
    const QString text = labelLineText(QuantityLength, 0);
    // Raising only the top edge by 5 moves the vertically centred text up by half of that.
    const QRectF rect = labelLineRect(text, 0).adjusted(0, -5, 0, 0);
    painter.drawText(drawRect(rect), Qt::AlignLeft | Qt::AlignVCenter, text);
}

double longestScaleBar(const QSizeF& imageSize)
{
    const double side = std::max(imageSize.width(), imageSize.height());
    // The limit is ten times the longer side, 6400 for an image of 640 by 480. Zero means that no
    // size is known and no limit applies.
    return side > 0.0 ? 10.0 * side : 0.0;
}

void ZtScaleBar::setLength(double pixels)
{
    setLength(pixels, shapeImageSize);
}

void ZtScaleBar::setLength(double pixels, const QSizeF& imageSize)
{
    double length = pixels > 0.0 ? pixels : 0.0; // NaN fails the test too
    const double longest = longestScaleBar(imageSize);
    // Without this check a limit of zero would shrink every bar to nothing.
    if (longest > 0.0)
        length = std::min(length, longest);
    // An infinite length is cut to the limit above if there is one; without a limit it is still
    // infinite here and becomes 0.
    m_length = std::isfinite(length) ? length : 0.0;
    // The ticks depend on the length too. Before the bar is placed this does nothing, and
    // setPoint() later builds them from the stored length.
    updateDecoration();
}
