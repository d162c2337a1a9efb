// Pixel checks of painted shapes: a shape drawn alone on a white image, and counts of the
// pixels of a rectangle that are not white, label red, handle blue or a tint of a colour
// (antialiased and dashed strokes).
#pragma once

#include "ztshape.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PaintCheck {

inline QImage paint(ZtShape& shape, const QSize& size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    shape.drawShape(painter);
    return image;
}

// Pixels of the rectangle that pass the test.
template <typename Test> int count(const QImage& image, const QRect& area, Test test)
{
    int n = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            n += test(QColor(image.pixel(x, y))) ? 1 : 0;
    }
    return n;
}

// The pixels of a small square around a point.
inline QRect around(const QPointF& p, int half = 2)
{
    return QRect(int(std::floor(p.x())) - half, int(std::floor(p.y())) - half, 2 * half + 1, 2 * half + 1);
}

inline bool isWhite(const QColor& c)
{
    return c == QColor(Qt::white);
}

inline bool isInked(const QColor& c)
{
    return !isWhite(c);
}

inline bool isLabelRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 90 && c.blue() < 90;
}

inline bool isHandleBlue(const QColor& c)
{
    return c == QColor(Qt::blue);
}

// A colour on the way from white to the target.
inline auto tintOf(const QColor& target)
{
    return [target](const QColor& c) {
        if (isWhite(c))
            return false;
        const double a = (255.0 - c.red() + 255.0 - c.green() + 255.0 - c.blue()) /
                         (255.0 * 3 - target.red() - target.green() - target.blue());
        return std::abs(c.red() - (255 - a * (255 - target.red()))) < 16 &&
               std::abs(c.green() - (255 - a * (255 - target.green()))) < 16 &&
               std::abs(c.blue() - (255 - a * (255 - target.blue()))) < 16;
    };
}

} // namespace PaintCheck
