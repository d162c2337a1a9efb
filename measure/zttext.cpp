// Text shape.
#include "zttext.h"

#include "shapegeometry.h"

#include <QFontMetrics>
#include <QPainter>

ZtText::ZtText() : ZtFrameShape(Type) {}

QRegion ZtText::hitRegion(int tolerance) const
{
    // Both corners must exist: with fewer than two points there is no box to hit, whatever text is
    // stored.
    if (points.size() < 2)
        return QRegion();
    return QRegion(enclosingRect(boundingRect().adjusted(-tolerance, -tolerance, tolerance, tolerance)));
}

QString ZtText::text() const
{
    return m_text;
}

void ZtText::setText(const QString& text)
{
    m_text = text;
}

void ZtText::paint(QPainter& painter) const
{
    if (points.size() != 2)
        return;
    const QRectF box = boundingRect();
    // Measured with the painter's own font, so the cut falls where the drawn text would leave the
    // box.
    const QString shown =
        QFontMetrics(painter.font())
            .elidedText(m_text, Qt::ElideRight, truncatedPixel(box.width()), Qt::TextShowMnemonic);
    painter.drawText(drawRect(box), Qt::AlignHCenter, shown);
}
