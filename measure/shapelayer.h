// ShapeLayer: a manager's shapes painted into a transparent picture of the target and
// drawn from that picture, so that a canvas repainting every live frame pays for one image
// copy instead of every outline and label again. Invalidation is explicit: the manager,
// through which every edit passes, tells the layer which shapes changed (or that all did);
// the next paint redraws only the parts of the picture those shapes covered before and
// cover now, with every shape reaching into those parts drawn again in list order, so the
// picture stays what drawing every shape gives. Nothing of a shape is copied or compared:
// a new shape kind needs nothing here.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTransform>
#include <QVector>

#include "textdictionary.h"

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRegion;
class QThreadPool;
class ZtShape;

class ShapeLayer
{
public:
    ShapeLayer();
    ~ShapeLayer();
    ShapeLayer(const ShapeLayer&) = delete;
    ShapeLayer& operator=(const ShapeLayer&) = delete;

    // The shape's drawing changed (its points, appearance, selection, label or text):
    // the next paint draws it and what it covered again.
    void shapeChanged(const ZtShape* shape);
    // Everything the shapes are drawn from changed (texts, unit, zoom, flips): the next
    // paint draws every shape again.
    void allChanged();

    // Draws the shapes in list order with drawShape, or the same picture from the layer:
    // the shapes' handles and label fonts and the painter's font are left as drawShape
    // leaves them. Shapes added to or taken from the list need no call; the painter's
    // transform, device and the draw offset are compared on every paint.
    void paint(QPainter& painter, const QList<ZtShape*>& shapes);
    // The layer is used from this many visible shapes on; fewer are drawn directly, which
    // costs about as much as copying the layer and holds no picture.
    void setMinimumShapes(int count) { m_minimumShapes = count; }
    // How many threads draw the whole picture again (after a zoom or language change):
    // each draws horizontal bands of it. The machine's core count unless set; at least 1.
    void setThreadCount(int count);
    // Whether the last paint drew the shapes from the layer, and whether it drew all of
    // them into it again.
    bool lastPaintFromLayer() const { return m_fromLayer; }
    bool lastPaintRedrewAll() const { return m_redrewAll; }

private:
    // What the picture was drawn for: the painter, its device and the draw offset.
    struct Target {
        QTransform transform;
        int hints = 0;
        int direction = 0;
        QSize deviceSize;
        int dpiX = 0;
        int dpiY = 0;
        QPointF drawOffset;
        std::optional<double> scale;
        // The unit and texts labels read; a language or unit change also marks all.
        double unitFactor = 1.0;
        int unit = 0;
        const void* texts = nullptr;
        TextDictionary textsCopy;
        bool operator==(const Target& o) const;
    };
    // A shape in the picture: the device pixels its drawing reached when it was drawn,
    // and whether it changed since.
    struct Entry {
        ZtShape* shape = nullptr;
        QRect extent;
        bool changed = true;
    };

    static void drawShapes(QPainter& painter, const QList<ZtShape*>& shapes);
    // Runs job(0) .. job(count - 1) on the calling thread and up to threads - 1 of the
    // pool's, each thread with its own label fonts, and returns when all are done.
    void runJobs(int count, int threads, const std::function<void(int)>& job);
    static Target targetOf(QPainter& painter);
    bool redrawAll(const QList<ZtShape*>& shapes);
    bool redrawChanged(const QList<ZtShape*>& shapes);
    // Finds where the drawing of each entry's shape reaches now.
    void findExtents(const QVector<Entry*>& entries);
    void prepareLayerPainter(QPainter& layer) const;
    // Finds which tiles of the area hold anything (every tile when none are known).
    void findUsedTiles(const QRegion& area);
    // Looks at the tiles of rows [firstRow, endRow) that `look` marks (all when null).
    void scanTiles(int firstRow, int endRow, bool* used, const bool* look) const;
    // The runs of used tiles, row by row.
    void collectUsedParts();
    void draw(QPainter& painter, const QList<ZtShape*>& shapes) const;
    // Frees the picture and what is known of its shapes.
    void dropPicture();
    // Frees everything: the next paint starts afresh.
    void release();

    QImage m_image;
    // Where changed parts are drawn before they are copied into m_image.
    QImage m_scratch;
    std::optional<Target> m_target;
    QHash<const ZtShape*, Entry> m_entries;
    // The shapes of m_entries marked changed since the last paint.
    QVector<ZtShape*> m_changedShapes;
    QList<ZtShape*> m_drawnList;
    // Which 64-pixel tiles of m_image hold anything, row by row, and their runs.
    QVector<bool> m_usedTiles;
    QVector<QRect> m_usedParts;
    int m_minimumShapes = 64;
    bool m_allChanged = true;
    bool m_anyChanged = true;
    bool m_fromLayer = false;
    bool m_redrewAll = false;
    // The layer cannot reproduce the painting for the current target.
    bool m_unusable = false;
    int m_threadCount;
    std::unique_ptr<QThreadPool> m_pool;
};
