// ZtAuxRect: one region rectangle on the live image (white balance, black balance or
// auto exposure). It answers which of its handles lies under a point, follows drags of
// its inside or of one handle within the limits of the live image, and paints itself.
// All coordinates are image pixels; the rectangle is inclusive on all four sides.
#pragma once

#include "cameraevents.h"

#include <QObject>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

class QColor;
class QPainter;
class ZtPresentWidget;

class ZtAuxRect : public QObject
{
    Q_OBJECT

public:
    ZtAuxRect(const QString& label, const QColor& colour, eAuxRectType type, ZtPresentWidget* canvas);

    // Takes the handle under the point for a drag; true when the rectangle is shown and
    // the point is on it. The handle is recorded even while hidden.
    bool press(const QPointF& position);
    // The handle under the point without taking it; -1 while hidden.
    int hitTest(const QPointF& position) const;
    void setPressPos(const QPointF& position) { lastPos = position; }
    void move(const QPointF& position);
    void release();
    // The painter is scaled by the zoom and has the image point centre at its origin.
    void paint(QPainter* painter, const QPoint& centre) const;

    eAuxRectType type;
    QString label;
    // -1 none, 0 inside, 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left,
    // 7 bottom, 8 bottom-right.
    int activeHandle = -1;
    bool hidden = true;
    QRect rect;
    QPointF lastPos;
    QPen pen;
    ZtPresentWidget* canvas = nullptr;

signals:
    void sizeChanged(QRect newRect, eAuxRectType type);
    void sizeChangedFini(QRect newRect, eAuxRectType type);

private:
    int handleAt(const QPointF& position) const;
    bool acceptable(const QRect& candidate) const;
    void drawOutline(QPainter* painter, const QRect& local) const;
};
