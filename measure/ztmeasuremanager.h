// ZtMeasureManager: the measurement controller of one view canvas. It owns the canvas's
// shapes, the calibration line and an undo stack, turns the canvas's mouse events into new
// shapes, selections, moves and resizes, and reports every change with postMeasureMsg.
// ztmeasuremanager.cpp holds the list, selection, property and painting operations,
// ztmeasuremanagermouse.cpp the tools, mouse and keyboard editing.
#pragma once

#include "measuremessages.h"
#include "measurerecord.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>

#include <memory>

class MeasureCanvas;
class QMouseEvent;
class QPainter;
class QUndoStack;
class ShapeLayer;
class ZtShape;

class ZtMeasureManager : public QObject
{
    Q_OBJECT

public:
    ZtMeasureManager();
    ~ZtMeasureManager() override;

    // The canvas the manager belongs to; without one (or with null) the whole image
    // counts as shown. The canvas outlives its manager.
    void setCanvas(MeasureCanvas* canvas);

    QUndoStack* undoStack() const { return m_undoStack; }
    // A copy of the list; the shapes stay the manager's.
    QList<ZtShape*> shapes() const { return m_shapes; }
    ZtShape* currentShape() const { return m_current; }
    ZtShape* calibrationLine() const { return m_calibrationLine.get(); }
    int tool() const { return m_tool; }
    int createState() const { return m_createState; }
    int createCount() const { return m_createCount; }
    // The label offset of the pressed shape at the press that may start a label drag.
    QPointF savedLabelOffset() const { return m_savedLabelOffset; }
    // Pixels per metre of the still image the canvas shows; 0 when none.
    double resolution() const { return m_resolution; }
    void setResolution(double resolution) { m_resolution = resolution; }

    // Tools and mouse editing. Points are image coordinates. Each returns whether the
    // manager took the event (and accepts it).
    void setActType(int tool);
    bool mousePress(QMouseEvent* event, const QPointF& point);
    bool mouseMove(QMouseEvent* event, const QPointF& point);
    bool mouseRelease(QMouseEvent* event, const QPointF& point);
    bool mouseDoubleClick(QMouseEvent* event, const QPointF& point);
    // Direction 1 left, 2 right, 3 up, 4 down; one undo step per call.
    void moveSelectedShapes(int direction, int step);
    void setCalibrating(bool on);
    // Adds a scale bar of the length in the unit, centred in the image, as one undo step.
    void addScaleBar(float length, int unit);
    void notifyProfile();

    // List changes; none deletes a shape. The undo commands call them.
    void insertShape(ZtShape* shape, int index);
    void removeShape(ZtShape* shape);
    void removeShapes(const QList<int>& indices);
    void takeAllShapes();
    // Replaces the list with shapes the manager takes over (from an image's annotation or
    // copied from another view) and starts a new undo history. Shapes it held before are
    // deleted.
    void setShapes(const QList<ZtShape*>& shapes);
    // The undo of a removal of all shapes: puts the list back as it was.
    void restoreShapes(const QList<ZtShape*>& shapes);

    // User-level removals.
    void removeSelectedShapes();
    void removeAllShapes();
    // Removes every shape and clears the undo history.
    void clearShapes();
    // Deletes every shape and the calibration line without undo.
    void deleteAllShapes();

    // Shape property changes; each posts MMSG_UPDATE. Nothing for a null shape.
    void setShapeColor(ZtShape* shape, const QColor& color);
    void setShapeLabelOffset(ZtShape* shape, const QPointF& offset);
    void setShapeLocked(ZtShape* shape, bool locked);
    void setShapeName(ZtShape* shape, const QString& name);
    void setShapePoints(ZtShape* shape, const QList<QPointF>& points);
    void setShapeStyle(ZtShape* shape, int style);
    void setShapeText(ZtShape* shape, const QString& text);
    void setShapeVisible(ZtShape* shape, bool visible);
    void setShapeWidth(ZtShape* shape, int width);
    // Places point index of the shape (appending when index is its point count); records
    // no undo step.
    void setShapePoint(ZtShape* shape, int index, const QPointF& point);

    // Selection.
    void clearSelection();
    void setCurrentShape(ZtShape* shape);
    void selectShapeAt(int row, bool keep);
    // Clears the selection and, unless either row is negative, selects the rows from the
    // smaller to the larger; a row past the list selects the current shape.
    void selectRange(int first, int last);
    // The result table's range message: rows packed by packRowRange, -1 for none.
    void selectPackedRange(int value);

    // Queries and copies.
    int indexOf(const ZtShape* shape) const;
    // Empties the list given (without deleting what it held) and fills it with copies of
    // the shapes, which the caller then owns.
    void cloneShapes(QList<ZtShape*>& copies) const;
    void measureRecords(QList<MeasureRecord>& records) const;
    void postUpdate();
    // Applies the fields of an edited result row that differ from its shape, as one undo
    // step. A point that is not finite or lies beyond any image is left out.
    void applyMeasureRecord(const MeasureRecord& record);

    void flipShapesHorizontally();
    void flipShapesVertically();
    // Draws the calibration line (reporting its length) and then every shape in order.
    // The shapes come from a kept picture in which only what changed is drawn again:
    // every operation above marks the shapes it changes.
    void paint(QPainter* painter);
    // A shape of the list was changed other than through the operations above: the next
    // paint draws it again.
    void invalidateShape(const ZtShape* shape);
    // Something every shape is drawn from changed (a new language, unit or calibration):
    // the next paint draws every shape again. Zoom, pan and draw offset are seen by the
    // paint itself.
    void invalidateAll();
    // The rows of the shapes changed since the last call (every row after a change of
    // all), in list order; the result table refills them, whatever changed them.
    QList<int> takeChangedRows();
    // The kept picture of the shapes (what the last paint did with it).
    const ShapeLayer& shapeLayer() const { return *m_shapeLayer; }
    ShapeLayer& shapeLayer() { return *m_shapeLayer; }

signals:
    void postMeasureMsg(eMMsg msg, int value1, int value2);
    void postProfileMsg(QPointF startPt, QPointF endPt);
    void calibrationLengthChanged(double length);

private:
    void post(eMMsg msg, int value1 = -1) { emit postMeasureMsg(msg, value1, -1); }
    void postCursor(int value1, int value2) { emit postMeasureMsg(MMSG_CURSOR, value1, value2); }
    void makeCurrent(ZtShape* shape);
    // Clears every selection flag; true when one was set.
    bool deselectAll();
    // Selects the shape (none for null), marking it changed when it was not selected.
    void select(ZtShape* shape);
    void selectLastAfterRemoval();
    // A shape left the list, or had a point typed: it can no longer be the one under
    // construction.
    void forgetShape(const ZtShape* shape);
    bool isEditable(const ZtShape* shape) const;
    QList<ZtShape*> editableSelection() const;
    void deleteListShapes();

    ZtShape* shapeAt(const QPointF& point);
    bool labelHitAny(const QPointF& point) const;
    bool hitAny(const QPointF& point);
    void updateCursor(const QPointF& point);
    void leftPressSelect(const QPointF& point);
    void leftPressCreate(const QPointF& point);
    bool rightPress();
    void startShape(int type, const QPointF& point);
    void completeShape();
    // Takes the shape under construction away by undoing the steps back to and including
    // its add: a step taken while it was drawn (an arrow-key move of it) goes with it.
    // False when its add is not on the stack.
    bool undoCreation();
    // The stack index of the add of the shape under construction; -1 when the stack does
    // not hold it (a save cleared it).
    int creationStep() const;
    // A point the shape under construction gained: undo takes such points back with the
    // shape's add, and once a save has cleared that from the stack nothing would, so the
    // stack is no longer at what the file holds.
    void pointAddedWhileDrawing();
    void dragHandle(const QPointF& point);
    void releaseSelect();
    // True while the shape under construction is still current and in the list; ends a
    // construction that an undo, a removal or a selection elsewhere has taken away.
    bool creationAlive();

    QUndoStack* m_undoStack = nullptr;
    QList<ZtShape*> m_shapes;
    ZtShape* m_current = nullptr;
    std::unique_ptr<ZtShape> m_calibrationLine;
    int m_tool = 1;
    int m_createState = 0;
    int m_createCount = 0;
    QPointF m_dragPoint;
    QPointF m_labelDragPoint;
    QPointF m_savedLabelOffset;
    bool m_draggingShapes = false;
    bool m_draggingHandle = false;
    bool m_draggingLabel = false;
    bool m_shapesMoved = false;
    bool m_labelMoved = false;
    int m_handleIndex = -1;
    double m_resolution = 0.0;
    // The shape the creation tools are placing points of; null when none.
    ZtShape* m_creating = nullptr;
    MeasureCanvas* m_canvas = nullptr;
    // The painted shapes, kept while nothing they are painted from changes.
    std::unique_ptr<ShapeLayer> m_shapeLayer;
    // The shapes changed since takeChangedRows last ran; all of them when the flag is set.
    QSet<const ZtShape*> m_changedRows;
    bool m_allRowsChanged = false;
};
