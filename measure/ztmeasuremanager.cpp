// The measurement manager's shape list, selection, shape property operations, copies,
// result rows, flips, painting, the calibration line and the scale bar.
#include "ztmeasuremanager.h"

#include "measurecanvas.h"
#include "measurehost.h"
#include "measureunits.h"
#include "shapedrawstate.h"
#include "shapefactory.h"
#include "shapegeometry.h"
#include "shapelayer.h"
#include "shapenames.h"
#include "ztcalibrationshape.h"
#include "ztcommand.h"
#include "ztscalebar.h"
#include "ztshape.h"

#include <QUndoStack>

#include <cmath>

namespace {

bool nearlySameCoordinate(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// Equal to within a relative 1e-12 (exactcompare.h's identicalPoint compares bits): a
// point placed again where it is, after a round trip through text, is no edit.
bool nearlySamePoint(const QPointF& a, const QPointF& b)
{
    return nearlySameCoordinate(a.x(), b.x()) && nearlySameCoordinate(a.y(), b.y());
}

// Record values come back from text with a few decimals; a field counts as edited only
// when it differs by more than rounding.
bool sameRecordValue(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

bool sameRecordPoint(const QPointF& a, const QPointF& b)
{
    return sameRecordValue(a.x(), b.x()) && sameRecordValue(a.y(), b.y());
}

// A point typed into a row is taken only when a shape can hold it: finite and within
// the range of whole-pixel coordinates. Qt takes minutes to paint a wide dashed outline
// with a corner at 1e20.
bool usableImagePoint(const QPointF& p)
{
    return std::abs(p.x()) <= pixelCoordinateLimit && std::abs(p.y()) <= pixelCoordinateLimit;
}

} // namespace

ZtMeasureManager::ZtMeasureManager()
    : m_undoStack(new QUndoStack(this)), m_shapeLayer(std::make_unique<ShapeLayer>())
{
    qRegisterMetaType<eMMsg>("eMMsg");
}

ZtMeasureManager::~ZtMeasureManager()
{
    // The commands first: those holding shapes outside the list delete them.
    m_undoStack->clear();
    deleteListShapes();
}

void ZtMeasureManager::setCanvas(MeasureCanvas* canvas)
{
    m_canvas = canvas;
}

void ZtMeasureManager::deleteListShapes()
{
    const QList<ZtShape*> shapes = m_shapes;
    m_shapes.clear();
    m_current = m_current == m_calibrationLine.get() ? m_current : nullptr;
    m_creating = nullptr;
    qDeleteAll(shapes);
}

bool ZtMeasureManager::isEditable(const ZtShape* shape) const
{
    return shape->selected && !shape->locked && shape->visible;
}

QList<ZtShape*> ZtMeasureManager::editableSelection() const
{
    QList<ZtShape*> result;
    for (ZtShape* shape : m_shapes) {
        if (isEditable(shape))
            result.append(shape);
    }
    return result;
}

void ZtMeasureManager::forgetShape(const ZtShape* shape)
{
    if (shape && shape == m_creating) {
        m_creating = nullptr;
        m_createState = 0;
        m_createCount = 0;
    }
}

void ZtMeasureManager::makeCurrent(ZtShape* shape)
{
    clearSelection();
    m_current = shape;
    select(shape);
}

void ZtMeasureManager::select(ZtShape* shape)
{
    if (shape && !shape->selected) {
        shape->selected = true;
        invalidateShape(shape);
    }
}

// ---- List changes ----

void ZtMeasureManager::insertShape(ZtShape* shape, int index)
{
    if (!shape)
        return;
    if (shape->name.isNull())
        shape->name = nextShapeName(shape->type, m_shapes);
    invalidateShape(shape);
    if (index < 0 || index >= m_shapes.size()) {
        m_shapes.append(shape);
        index = m_shapes.size() - 1;
    } else {
        m_shapes.insert(index, shape);
    }
    if (shape != m_current) {
        makeCurrent(shape);
        post(MMSG_CURRENT_CHANGED);
    }
    post(MMSG_ROW_INSERTED, index);
}

void ZtMeasureManager::removeShape(ZtShape* shape)
{
    const int i = indexOf(shape);
    // A shape that is not in the list leaves the rows as they are (-1 would clear them).
    if (i < 0)
        return;
    m_shapes.removeAt(i);
    forgetShape(shape);
    post(MMSG_ROW_REMOVED, i);
    selectLastAfterRemoval();
}

void ZtMeasureManager::removeShapes(const QList<int>& indices)
{
    for (int k = indices.size() - 1; k >= 0; --k) {
        const int i = indices.at(k);
        if (i < 0 || i >= m_shapes.size())
            continue;
        forgetShape(m_shapes.takeAt(i));
        post(MMSG_ROW_REMOVED, i);
    }
    selectLastAfterRemoval();
}

void ZtMeasureManager::selectLastAfterRemoval()
{
    if (m_shapes.isEmpty()) {
        makeCurrent(nullptr);
    } else if (m_shapes.last() == m_current) {
        post(MMSG_UPDATE);
        return;
    } else {
        makeCurrent(m_shapes.last());
    }
    post(MMSG_CURRENT_CHANGED);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::takeAllShapes()
{
    for (const ZtShape* shape : qAsConst(m_shapes))
        forgetShape(shape);
    m_shapes.clear();
    if (m_calibrationLine)
        m_calibrationLine->selected = false;
    m_current = nullptr;
    invalidateAll();
    post(MMSG_CURRENT_CHANGED);
    post(MMSG_ROW_REMOVED, -1);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::restoreShapes(const QList<ZtShape*>& shapes)
{
    if (shapes.isEmpty())
        return;
    for (const ZtShape* shape : qAsConst(m_shapes))
        forgetShape(shape);
    m_shapes = shapes;
    invalidateAll();
    for (int i = 0; i < m_shapes.size(); ++i)
        post(MMSG_ROW_INSERTED, i);
    if (m_shapes.last() == m_current)
        return;
    makeCurrent(m_shapes.last());
    post(MMSG_CURRENT_CHANGED);
}

void ZtMeasureManager::setShapes(const QList<ZtShape*>& shapes)
{
    QList<ZtShape*> incoming;
    QSet<const ZtShape*> taken;
    incoming.reserve(shapes.size());
    for (ZtShape* shape : shapes) {
        if (shape && !taken.contains(shape)) {
            taken.insert(shape);
            incoming.append(shape);
        }
    }
    if (incoming.isEmpty())
        return;
    // The history speaks of the shapes being replaced (an undo of a removal of all would
    // put them back in place of the new ones); both go.
    m_undoStack->clear();
    if (!m_shapes.isEmpty()) {
        const QList<ZtShape*> old = m_shapes;
        m_shapes.clear();
        for (ZtShape* shape : old) {
            forgetShape(shape);
            if (shape == m_current)
                m_current = nullptr;
            if (!taken.contains(shape))
                delete shape;
        }
    }
    restoreShapes(incoming);
}

// ---- User-level removals ----

void ZtMeasureManager::removeSelectedShapes()
{
    QList<ZtShape*> removed;
    QList<int> indices;
    for (int i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes.at(i)->selected) {
            removed.append(m_shapes.at(i));
            indices.append(i);
        }
    }
    m_undoStack->push(new RemoveShapeCommand(this, removed, indices));
}

void ZtMeasureManager::removeAllShapes()
{
    if (!m_shapes.isEmpty())
        m_undoStack->push(new RemoveAllShapesCommand(this, m_shapes));
}

void ZtMeasureManager::clearShapes()
{
    removeAllShapes();
    m_undoStack->clear();
}

void ZtMeasureManager::deleteAllShapes()
{
    // Commands holding removed shapes delete them; those still in the list go next.
    m_undoStack->clear();
    m_current = nullptr;
    m_calibrationLine.reset();
    deleteListShapes();
    m_createState = 0;
    m_createCount = 0;
    post(MMSG_UPDATE, 0);
}

// ---- Shape properties ----

void ZtMeasureManager::setShapeColor(ZtShape* shape, const QColor& color)
{
    if (!shape)
        return;
    shape->color = color;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeLabelOffset(ZtShape* shape, const QPointF& offset)
{
    if (!shape)
        return;
    shape->labelOffset = offset;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeLocked(ZtShape* shape, bool locked)
{
    if (!shape)
        return;
    shape->locked = locked;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeName(ZtShape* shape, const QString& name)
{
    if (!shape)
        return;
    shape->name = name;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapePoints(ZtShape* shape, const QList<QPointF>& points)
{
    if (!shape)
        return;
    // The points are put back as they were: a kind's own point rule (a horizontal line
    // keeps its y) must not stop an undo from restoring them.
    shape->points = points;
    // The next click of the shape being drawn goes on from the points put back.
    if (shape == m_creating && shape->placedPoints > 0)
        m_createCount = shape->placedPoints;
    shape->regionStale = true;
    shape->updateDecoration();
    shape->updateConstruction();
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeStyle(ZtShape* shape, int style)
{
    if (!shape || shape->penStyle == style)
        return;
    shape->penStyle = style;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeText(ZtShape* shape, const QString& text)
{
    if (!shape || shape->text() == text)
        return;
    shape->setText(text);
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeVisible(ZtShape* shape, bool visible)
{
    if (!shape)
        return;
    shape->visible = visible;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapeWidth(ZtShape* shape, int width)
{
    if (!shape)
        return;
    shape->penWidth = width;
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::setShapePoint(ZtShape* shape, int index, const QPointF& point)
{
    if (!shape || index < 0)
        return;
    // A new point is always appended, even where the missing point reads as (0, 0).
    if (index < shape->points.size() && nearlySamePoint(shape->points.at(index), point))
        return;
    shape->setPoint(index, point);
    shape->clampLabelOffset();
    invalidateShape(shape);
    post(MMSG_UPDATE);
}

// ---- Selection ----

void ZtMeasureManager::clearSelection()
{
    deselectAll();
}

bool ZtMeasureManager::deselectAll()
{
    bool changed = false;
    for (ZtShape* shape : qAsConst(m_shapes)) {
        if (shape->selected) {
            shape->selected = false;
            invalidateShape(shape);
            changed = true;
        }
    }
    if (m_calibrationLine && m_calibrationLine->selected) {
        m_calibrationLine->selected = false;
        changed = true;
    }
    return changed;
}

void ZtMeasureManager::setCurrentShape(ZtShape* shape)
{
    if (shape == m_current)
        return;
    makeCurrent(shape);
    post(MMSG_CURRENT_CHANGED);
}

void ZtMeasureManager::selectShapeAt(int row, bool keep)
{
    if (!keep)
        clearSelection();
    ZtShape* shape = row >= 0 && row < m_shapes.size() ? m_shapes.at(row) : m_current;
    if (shape) {
        m_current = shape;
        select(shape);
    }
    post(MMSG_UPDATE);
}

void ZtMeasureManager::selectRange(int first, int last)
{
    const bool cleared = deselectAll();
    if (first < 0 || last < 0) {
        // The canvas still shows the shapes selected until it is told to draw them again.
        if (cleared)
            post(MMSG_UPDATE);
        return;
    }
    const int from = std::min(first, last);
    const int to = std::max(first, last);
    const int lastRow = int(m_shapes.size()) - 1;
    for (int row = from; row <= std::min(to, lastRow); ++row)
        select(m_shapes.at(row));
    // A row past the list stands for the current shape: select-all names one row past the
    // last, which keeps the calibration line selected while it is current.
    if (to > lastRow)
        select(m_current);
    post(MMSG_UPDATE);
}

void ZtMeasureManager::selectPackedRange(int value)
{
    int first = -1;
    int last = -1;
    if (!unpackRowRange(value, first, last))
        first = last = -1;
    selectRange(first, last);
}

// ---- Queries, copies, records ----

int ZtMeasureManager::indexOf(const ZtShape* shape) const
{
    if (!shape)
        return -1;
    for (int i = 0; i < m_shapes.size(); ++i) {
        if (m_shapes.at(i) == shape)
            return i;
    }
    return -1;
}

void ZtMeasureManager::cloneShapes(QList<ZtShape*>& copies) const
{
    copies.clear();
    for (const ZtShape* shape : m_shapes) {
        if (std::unique_ptr<ZtShape> copy = copyShape(*shape))
            copies.append(copy.release());
    }
}

void ZtMeasureManager::measureRecords(QList<MeasureRecord>& records) const
{
    records.clear();
    for (int i = 0; i < m_shapes.size(); ++i) {
        MeasureRecord record;
        fillMeasureRecord(*m_shapes.at(i), i, record);
        records.append(record);
    }
}

void ZtMeasureManager::postUpdate()
{
    post(MMSG_UPDATE, 0);
}

void ZtMeasureManager::applyMeasureRecord(const MeasureRecord& record)
{
    if (record.index < 0 || record.index >= m_shapes.size())
        return;
    ZtShape* r = m_shapes.at(record.index);
    if (r != m_current) {
        makeCurrent(r);
        post(MMSG_CURRENT_CHANGED);
    }
    if (r->locked && record.locked) {
        // A locked shape takes no edit but its unlocking; its row shows it as it is.
        invalidateShape(r);
        post(MMSG_UPDATE);
        return;
    }
    // What the row held before the edit: only fields that differ from it are applied,
    // so an unchanged centre does not undo an edited start or end.
    MeasureRecord before;
    fillMeasureRecord(*r, record.index, before);

    MacroGroup macro(m_undoStack, QStringLiteral("update info"));
    if (record.visible != r->visible)
        macro.push(new SetVisibleCommand(this, r, record.visible));
    if (record.locked != r->locked)
        macro.push(new SetLockCommand(this, r, record.locked));
    if (record.name != r->name)
        macro.push(new SetNameCommand(this, r, record.name));
    // Not an undo step, but the canvas and the row must still show it.
    if (r->labelsShown != record.labelsShown) {
        r->labelsShown = record.labelsShown;
        invalidateShape(r);
        post(MMSG_UPDATE);
    }
    if (record.penWidth != r->penWidth)
        macro.push(new SetWidthCommand(this, r, record.penWidth));
    if (record.color != r->color)
        macro.push(new SetColorCommand(this, r, record.color));
    if (record.penStyle != r->penStyle)
        macro.push(new SetStyleCommand(this, r, record.penStyle));
    if (record.text != r->text())
        macro.push(new SetTextCommand(this, r, record.text));

    r->savePoints();
    const double f = currentUnitFactor();
    if (std::isfinite(f) && f > 0.0) {
        const QPointF origin(0.0, 0.0);
        if (record.start != origin && record.end != origin) {
            const QPointF start = record.start / f;
            const QPointF end = record.end / f;
            // A typed point is placed where it was typed, also on a shape still unfinished.
            bool typed = false;
            if (!sameRecordPoint(record.start, before.start) && usableImagePoint(start)) {
                setShapePoint(r, 0, start);
                r->placePoint(0);
                typed = true;
            }
            if (!sameRecordPoint(record.end, before.end) && usableImagePoint(end)) {
                setShapePoint(r, 1, end);
                r->placePoint(1);
                typed = true;
            }
            // The mouse would go on moving the typed point of a shape still being drawn;
            // its drawing ends here, as at a change of tool.
            if (typed)
                forgetShape(r);
        }
        const QPointF centre = record.center / f;
        if (record.center != origin && !sameRecordPoint(record.center, before.center) &&
            usableImagePoint(centre)) {
            r->moveBy(centre - r->center());
            invalidateShape(r);
            post(MMSG_UPDATE);
        }
    }
    if (r->points != r->savedPoints || r->placedPoints != r->savedPlacedPoints)
        macro.push(new SetPtsCommand(this, r, r->points));
}

// ---- Flips and painting ----

void ZtMeasureManager::flipShapesHorizontally()
{
    for (ZtShape* shape : qAsConst(m_shapes))
        shape->flipHorizontally();
    if (m_calibrationLine)
        m_calibrationLine->flipHorizontally();
    invalidateAll();
    post(MMSG_UPDATE);
}

void ZtMeasureManager::flipShapesVertically()
{
    for (ZtShape* shape : qAsConst(m_shapes))
        shape->flipVertically();
    if (m_calibrationLine)
        m_calibrationLine->flipVertically();
    invalidateAll();
    post(MMSG_UPDATE);
}

void ZtMeasureManager::paint(QPainter* painter)
{
    if (!painter)
        return;
    if (m_calibrationLine) {
        m_calibrationLine->drawShape(*painter);
        emit calibrationLengthChanged(m_calibrationLine->length());
    }
    m_shapeLayer->paint(*painter, m_shapes);
}

void ZtMeasureManager::invalidateShape(const ZtShape* shape)
{
    if (!shape)
        return;
    m_shapeLayer->shapeChanged(shape);
    if (m_allRowsChanged)
        return;
    m_changedRows.insert(shape);
    // Shapes that left the list stay noted until the next call: past the list's size the
    // set gives way to "every row".
    if (m_changedRows.size() > m_shapes.size() + 64) {
        m_allRowsChanged = true;
        m_changedRows.clear();
    }
}

void ZtMeasureManager::invalidateAll()
{
    m_shapeLayer->allChanged();
    m_allRowsChanged = true;
    m_changedRows.clear();
}

QList<int> ZtMeasureManager::takeChangedRows()
{
    QList<int> rows;
    for (int i = 0; i < m_shapes.size(); ++i) {
        if (m_allRowsChanged || m_changedRows.contains(m_shapes.at(i)))
            rows.append(i);
    }
    m_changedRows.clear();
    m_allRowsChanged = false;
    return rows;
}

// ---- Calibration line and scale bar ----

void ZtMeasureManager::setCalibrating(bool on)
{
    if (!on) {
        if (m_current == m_calibrationLine.get())
            m_current = nullptr;
        m_calibrationLine.reset();
        makeCurrent(nullptr);
        post(MMSG_CURRENT_CHANGED);
        return;
    }
    if (m_current == m_calibrationLine.get())
        m_current = nullptr;
    m_calibrationLine.reset();
    static const MeasureCanvas wholeImage{};
    const MeasureCanvas& canvas = m_canvas ? *m_canvas : wholeImage;
    const double visible = canvas.visibleImageWidth();
    const int c = std::isfinite(visible) ? int(std::clamp(0.3 * visible, -1e9, 1e9)) : 0;
    const QPointF centre = canvas.centerPoint();
    m_calibrationLine = std::make_unique<ZtCalibrationShape>();
    m_calibrationLine->setPoint(0, QPointF(centre.x() - c, centre.y()));
    m_calibrationLine->setPoint(1, QPointF(centre.x() + c, centre.y()));
    if (m_current != m_calibrationLine.get())
        makeCurrent(m_calibrationLine.get());
    post(MMSG_CURRENT_CHANGED);
}

void ZtMeasureManager::addScaleBar(float length, int unit)
{
    // Without a resolution a calibrated unit covers no pixels.
    const double resolution = currentMeasureResolution();
    const bool calibratedUnit = unit >= UnitNanometre && unit <= UnitInch;
    const double pixels = resolution > 0.0 || !calibratedUnit ? length / unitFactor(resolution, unit) : 0.0;
    auto* bar = new ZtScaleBar;
    bar->setLength(pixels);
    bar->setPoint(0, QPointF(shapeImageSize.width() * 0.5, shapeImageSize.height() * 0.5));
    m_undoStack->push(new AddShapeCommand(this, bar));
}
