// ZtAdditionWidget: the live thumbnail laid over the depth-of-field canvas. It draws the
// latest live frame scaled into itself; dragging it with the mouse names the corner of
// its parent the pointer is in, and the release names the corner chosen last.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

// Corners of the thumbnail.
enum ePOS { POS_NONE = -1, POS_TOPLEFT = 1, POS_TOPRIGHT = 3, POS_BOTTOMLEFT = 6, POS_BOTTOMRIGHT = 8 };

class ZtAdditionWidget : public QWidget
{
    Q_OBJECT

public:
    ZtAdditionWidget(QWidget* parent, ePOS position);

    // A live frame: 24-bit RGB rows padded to 4 bytes. A frame of a new size replaces the
    // image with a grey one first; an empty size or no data is ignored.
    void setImage(const void* data, int w, int h);
    // Shows a picture as it is (shared, no copy).
    void setPicture(const QImage& picture);
    const QImage& image() const { return m_image; }
    ePOS position() const { return m_position; }

signals:
    void regionWillChange(QRect rect);
    void regionDidChange(ePOS position);

protected:
    void enterEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ePOS m_position = POS_BOTTOMLEFT;
    QImage m_image;
    QSize m_imageSize{-1, -1};
};

Q_DECLARE_METATYPE(ePOS)
