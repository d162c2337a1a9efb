// Shapes for the measurement tests, made from their points as the tools place them, and
// pixel checks of painted shapes: a shape drawn alone on a white image, and counts of the
// pixels of a rectangle that are not white, label red, handle blue or a tint of a colour
// (antialiased and dashed strokes).
#pragma once

#include "shapefactory.h"
#include "ztshape.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

// A shape of the kind with the points set one after the other.
template <typename Kind> std::unique_ptr<Kind> makeShape(const QList<QPointF>& points, bool selected = false)
{
    auto shape = std::make_unique<Kind>();
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    shape->selected = selected;
    return shape;
}

// The same by type number, as the factory makes it.
inline std::unique_ptr<ZtShape> makeShapeOfType(int type, const QList<QPointF>& points, bool selected = false)
{
    std::unique_ptr<ZtShape> shape = createShape(type);
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    shape->selected = selected;
    return shape;
}

// What the hit test of a shape of the type answers at the point as made, once locked and
// once hidden (a locked or hidden shape is never hit).
struct HitAnswers
{
    bool plain = false;
    bool locked = false;
    bool hidden = false;
};

inline HitAnswers hitAnswers(int type, const QList<QPointF>& points, const QPointF& point)
{
    HitAnswers answers;
    std::unique_ptr<ZtShape> shape = makeShapeOfType(type, points);
    answers.plain = shape->hitTest(point);
    shape->locked = true;
    answers.locked = shape->hitTest(point);
    shape->locked = false;
    shape->visible = false;
    answers.hidden = shape->hitTest(point);
    return answers;
}

// The check of one row of a hit table (type, points, point, hit): the answer as made, and
// none once locked or hidden.
inline void verifyHitRow()
{
    QFETCH(int, type);
    QFETCH(QList<QPointF>, points);
    QFETCH(QPointF, point);
    QFETCH(bool, hit);
    const HitAnswers answers = hitAnswers(type, points, point);
    QCOMPARE(answers.plain, hit);
    QVERIFY(!answers.locked);
    QVERIFY(!answers.hidden);
}

namespace PaintCheck {

// The shape drawn on a white image of the size, at the zoom (the image grows with it).
inline QImage paint(ZtShape& shape, const QSize& size = QSize(400, 300), double zoom = 1.0)
{
    QImage image(int(size.width() * zoom), int(size.height() * zoom), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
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
