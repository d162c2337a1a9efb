// Live thumbnail of the depth-of-field canvas.
#include "ztadditionwidget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

// Paints a picture stretched over the widget and lets a drag choose one of the parent's four
// corners. setImage and setPicture replace the picture and ask for a repaint. A move stores the
// corner under the pointer in m_position and announces its rectangle, and the release reports that
// stored corner. Nothing here moves the widget itself; it only emits the signals.
ZtAdditionWidget::ZtAdditionWidget(QWidget* parent, ePOS position) : QWidget(parent), m_position(position)
{
    qRegisterMetaType<ePOS>("ePOS");
}

void ZtAdditionWidget::setImage(const void* data, int w, int h)
{
    if (!data || w <= 0 || h <= 0)
        return;
    if (QSize(w, h) != m_imageSize || m_image.isNull()) {
        QImage fresh(w, h, QImage::Format_RGB888);
        // A null image means the allocation failed, and the previous picture and size stay in
        // place.
        if (fresh.isNull())
            return;
        fresh.fill(QColor(171, 171, 171));
        m_image = fresh;
        m_imageSize = QSize(w, h);
    }
    // Frames arrive with rows padded to 4 bytes, as QImage lays out its rows.
    std::memcpy(m_image.bits(), data, size_t(m_image.bytesPerLine()) * size_t(h));
    update();
}

void ZtAdditionWidget::setPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    m_image = picture;
    m_imageSize = picture.size();
    update();
}

void ZtAdditionWidget::enterEvent(QEvent* event)
{
    setCursor(Qt::OpenHandCursor);
    QWidget::enterEvent(event);
}

void ZtAdditionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
}

void ZtAdditionWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // The corner rectangles are in the parent's coordinates, so the pointer is converted first:
    // with the widget at (10, 20), a pointer at (5, 5) becomes (15, 25).
    const QPoint p = mapToParent(event->localPos().toPoint());
    const int w = width(), h = height();
    const int pw = host->width(), ph = host->height();
    const struct {
        ePOS position;
        QRect rect;
    } corners[] = {
        {POS_BOTTOMLEFT, QRect(0, ph - h, w, h)},
        {POS_TOPLEFT, QRect(0, 0, w, h)},
        {POS_TOPRIGHT, QRect(pw - w, 0, w, h)},
        {POS_BOTTOMRIGHT, QRect(pw - w, ph - h, w, h)},
    };
    // The first match wins where corners overlap. In a parent 300 wide, a widget 200 wide has left
    // corners over x 0 to 199 and right ones over 100 to 299, so x 150 goes left.
    for (const auto& corner : corners) {
        if (corner.rect.contains(p)) {
            m_position = corner.position;
            emit regionWillChange(corner.rect);
            return;
        }
    }
    // Outside the corners the choice is dropped, so a release there emits nothing.
    m_position = POS_NONE;
}

void ZtAdditionWidget::mouseReleaseEvent(QMouseEvent*)
{
    setCursor(Qt::OpenHandCursor);
    if (m_position != POS_NONE)
        emit regionDidChange(m_position);
}

void ZtAdditionWidget::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_image);
}
