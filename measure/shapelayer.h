// ShapeLayer: a manager's shapes painted once into a transparent picture of the target
// and drawn from that picture while nothing they are painted from has changed, so that a
// canvas repainting every live frame pays for one image copy instead of every outline
// and label again. A full snapshot of what painting reads, compared on every paint,
// decides: no stale picture can be shown, whichever way a shape or setting was changed.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QVector>

#include <memory>

class QPainter;
class ZtShape;

class ShapeLayer
{
public:
    ShapeLayer();
    ~ShapeLayer();
    ShapeLayer(const ShapeLayer&) = delete;
    ShapeLayer& operator=(const ShapeLayer&) = delete;

    // Draws the shapes in list order with drawShape, or the same picture from the layer:
    // the shapes' handles and label fonts and the painter's font are left as drawShape
    // leaves them. A paint after a change refills the layer, unless the paint before it
    // followed a change too (a shape being dragged): then it draws directly.
    void paint(QPainter& painter, const QList<ZtShape*>& shapes);
    // The layer is used from this many visible shapes on; fewer are drawn directly, which
    // costs about as much as copying the layer and holds no picture.
    void setMinimumShapes(int count) { m_minimumShapes = count; }
    // Whether the last paint drew the shapes from the layer.
    bool lastPaintFromLayer() const { return m_fromLayer; }

private:
    struct Snapshot;
    static void drawShapes(QPainter& painter, const QList<ZtShape*>& shapes);
    bool fill(const QList<ZtShape*>& shapes);
    void findUsedParts();
    void draw(QPainter& painter, const QList<ZtShape*>& shapes) const;
    void release();

    std::unique_ptr<Snapshot> m_snapshot;
    QImage m_image;
    // The rectangles of m_image that hold anything.
    QVector<QRect> m_usedParts;
    int m_minimumShapes = 64;
    bool m_fromLayer = false;
    // m_image holds the picture of the current snapshot.
    bool m_filled = false;
    // The last paint found a change.
    bool m_changedBefore = false;
    // The layer cannot reproduce the painting of the current snapshot.
    bool m_unusable = false;
};
