// The measurement manager's tools and editing: shapes made click by click (the curve by
// dragging), selection and Ctrl-click multi-selection in select mode, drags of handles,
// labels and whole shapes recorded as undo steps at the release, the cursor rule, the
// right button that finishes or cancels, double clicks and keyboard moves.
#include "keymodifierflags.h"
#include "measurehost.h"
#include "measuretools.h"
#include "shapefactory.h"
#include "ztcommand.h"
#include "ztmeasuremanager.h"
#include "ztshape.h"

#include <QMouseEvent>
#include <QUndoStack>

namespace {

// Hit tests run for every shape on every mouse move; they read the shape's cached region.
bool shapeHit(ZtShape* shape, const QPointF& point)
{
    // A label can lie away from its shape, so a point on either one picks the shape.
    return shape->hitTest(point) || shape->labelHit(point);
}

// These types are stored as two opposite corners but offer eight handles, numbered 0 to 7, so a
// handle index is not a point index for them. The cursor rule and dragHandle both branch on this.
bool isFrameType(int type)
{
    return type == ShapeRect || type == ShapeEllipse || type == ShapeText;
}

// The event may be null: mousePress then acts as for a left press, and there is nothing to accept.
void accept(QMouseEvent* event)
{
    if (event)
        event->accept();
}

// Qt::CursorShape numbers of the cursor rule.
enum {
    CursorCross = 2,
    CursorSizeVer = 5,
    CursorSizeHor = 6,
    CursorSizeBDiag = 7,
    CursorSizeFDiag = 8,
    CursorSizeAll = 9
};

} // namespace

// Changing the tool only drops the construction state. A shape still being drawn stays in the list
// and gains no more points.
void ZtMeasureManager::setActType(int tool)
{
    m_tool = tool;
    m_createState = 0;
    m_createCount = 0;
    m_creating = nullptr;
    if (tool == TOOL_SELECT)
        post(MMSG_TOOL_RESET);
}

// ---- Hit queries ----

ZtShape* ZtMeasureManager::shapeAt(const QPointF& point)
{
    // The calibration line is kept outside the list and is asked first, so it wins over any shape
    // it crosses. Callers must expect a result that has no row.
    if (m_calibrationLine && m_calibrationLine->hitTest(point))
        return m_calibrationLine.get();
    // Where shapes overlap, the one earliest in the list is taken.
    for (ZtShape* shape : qAsConst(m_shapes)) {
        if (shapeHit(shape, point))
            return shape;
    }
    return nullptr;
}

bool ZtMeasureManager::labelHitAny(const QPointF& point) const
{
    for (const ZtShape* shape : m_shapes) {
        if (shape->labelHit(point))
            return true;
    }
    return false;
}

// Tests bodies only, without labels, so that callers can tell a press on a label from one on a
// shape.
bool ZtMeasureManager::hitAny(const QPointF& point)
{
    if (m_calibrationLine && m_calibrationLine->hitTest(point))
        return true;
    for (ZtShape* shape : qAsConst(m_shapes)) {
        if (shape->hitTest(point))
            return true;
    }
    return false;
}

// With a first value of 2 the second is a Qt cursor number. With 1 it is a code: 5 over or
// dragging a label, 4 over or dragging a body, 3 otherwise. The tests run from handle to label to
// body, so the smaller target wins where they overlap.
void ZtMeasureManager::updateCursor(const QPointF& point)
{
    if (m_tool != TOOL_SELECT) {
        postCursor(2, CursorCross);
        return;
    }
    // A handle drag in progress counts even when the mouse has run off the handle, so the cursor
    // does not flicker during a fast drag.
    if (!m_draggingLabel && !m_draggingShapes && m_current &&
        (m_draggingHandle || m_current->hitHandle(point))) {
        int shape = CursorSizeAll;
        if (isFrameType(m_current->type)) {
            const QPointF p0 = m_current->pointAt(0);
            const QPointF p1 = m_current->pointAt(1);
            // True when the line from point 0 to point 1 runs like a backslash on screen, y
            // growing downwards. Points (10,10) and (50,40) give -30 * -40 = 1200, so corners 0
            // and 7 get the backslash cursor. With (50,0) as point 1 the product is 10 * -40 =
            // -400 and the two diagonals swap.
            const bool falling = (p0.y() - p1.y()) * (p0.x() - p1.x()) >= 0;
            switch (m_current->handleIndexAt(point)) {
            case 0:
            case 7:
                shape = falling ? CursorSizeFDiag : CursorSizeBDiag;
                break;
            case 1:
            case 6:
                shape = CursorSizeHor;
                break;
            case 2:
            case 5:
                shape = falling ? CursorSizeBDiag : CursorSizeFDiag;
                break;
            case 3:
            case 4:
                shape = CursorSizeVer;
                break;
            default:
                break;
            }
        }
        postCursor(2, shape);
        return;
    }
    if ((m_draggingLabel || m_draggingShapes) && m_draggingHandle) {
        postCursor(1, 3);
        return;
    }
    if (!m_draggingShapes && (m_draggingLabel || labelHitAny(point))) {
        postCursor(1, 5);
        return;
    }
    if (!m_draggingHandle && !m_draggingLabel && (m_draggingShapes || hitAny(point))) {
        postCursor(1, 4);
        return;
    }
    postCursor(1, 3);
}

// ---- Presses ----

bool ZtMeasureManager::mousePress(QMouseEvent* event, const QPointF& point)
{
    const Qt::MouseButton button = event ? event->button() : Qt::LeftButton;
    // rightPress returns false on every path, so a right press is never accepted here, even when
    // it finished or cancelled a shape.
    if (button == Qt::RightButton)
        return rightPress();
    if (button != Qt::LeftButton)
        return false;
    if (m_tool == TOOL_SELECT)
        leftPressSelect(point);
    else
        leftPressCreate(point);
    accept(event);
    return true;
}

void ZtMeasureManager::leftPressSelect(const QPointF& point)
{
    // The current shape's handles come before any hit test, so they can be grabbed even where
    // another shape lies on top of them.
    if (m_current && m_current->hitHandle(point)) {
        m_draggingHandle = true;
        m_handleIndex = m_current->handleIndexAt(point);
        // The drag changes the live points, so the starting ones must be saved before the first
        // move.
        m_current->savePoints();
    } else if (ZtShape* r = shapeAt(point)) {
        if (keyModifierFlags & KeyModifierCtrl) {
            const int i = indexOf(r);
            // The calibration line has no row. Ctrl-clicking it leaves the current shape as it is,
            // and the message below carries the negative index.
            ZtShape* added = i >= 0 ? r : m_current;
            if (added) {
                m_current = added;
                select(added);
            }
            post(MMSG_UPDATE);
            post(MMSG_SELECT_ADD, i);
        } else if (r != m_current) {
            makeCurrent(r);
            post(MMSG_CURRENT_CHANGED);
        }
        // A point on both a label and a body sets both drag flags. mouseMove asks for the label
        // first, so then the label moves and the shapes stay.
        if (labelHitAny(point)) {
            m_draggingLabel = true;
            m_savedLabelOffset = r->labelOffset;
        }
        if (hitAny(point)) {
            m_draggingShapes = true;
            for (ZtShape* shape : editableSelection())
                shape->savePoints();
        }
    } else {
        makeCurrent(nullptr);
        post(MMSG_CURRENT_CHANGED);
    }
    // Drags work by the difference from the previous event. Pressed at (100,50) and moved to
    // (103,48), the shapes shift by (3,-2), and (103,48) becomes the next starting point.
    m_dragPoint = point;
    m_labelDragPoint = point;
}

bool ZtMeasureManager::creationAlive()
{
    if (m_createState == 0)
        return false;
    // The pointer is only compared until it is found in the list, so a shape that has been deleted
    // meanwhile is not read. When the test fails, the state is reset as well, and the next click
    // starts a new shape.
    if (m_creating && m_creating == m_current && indexOf(m_creating) >= 0)
        return true;
    m_creating = nullptr;
    m_createState = 0;
    m_createCount = 0;
    return false;
}

void ZtMeasureManager::startShape(int type, const QPointF& point)
{
    std::unique_ptr<ZtShape> made = createShape(type);
    if (!made)
        return;
    ZtShape* shape = made.release();
    // QUndoStack::push runs the command's redo at once, so the first point has to be in place
    // before the push.
    setShapePoint(shape, 0, point);
    m_undoStack->push(new AddShapeCommand(this, shape));
    m_creating = shape;
}

void ZtMeasureManager::leftPressCreate(const QPointF& point)
{
    const int type = toolShapeType(m_tool);
    // One click completes a point, so it is not kept as under construction and later moves leave
    // it alone.
    if (m_tool == TOOL_POINT) {
        startShape(type, point);
        m_creating = nullptr;
        return;
    }
    if (m_tool == TOOL_CURVE) {
        // Every press starts a new curve; the drag adds its points.
        m_createState = 0;
        startShape(type, point);
        if (m_creating) {
            m_createCount = 1;
            m_createState = 1;
        }
        return;
    }
    if (!creationAlive()) {
        m_createCount = 0;
        startShape(type, point);
        if (m_creating) {
            m_createCount = 1;
            m_createState = 1;
            m_creating->placedPoints = 1;
        }
        return;
    }
    // m_createCount is the index of the next point. After the first click it is 1, and mouse moves
    // keep rewriting point 1 as a preview. The second click fixes point 1 and raises the count to
    // 2, which completes a two-point type. A polygon has no such limit and is ended by the right
    // button.
    setShapePoint(m_current, m_createCount, point);
    ++m_createCount;
    m_current->placedPoints = m_createCount;
    pointAddedWhileDrawing();
    if (m_tool != TOOL_POLYGON && m_createCount == pointsToComplete(type))
        completeShape();
}

void ZtMeasureManager::completeShape()
{
    // While drawing, placedPoints holds the number of clicked points; -1 marks the shape as
    // finished.
    if (m_creating)
        m_creating->placedPoints = -1;
    if (m_current && m_current->type == ShapeText) {
        QString text;
        MeasureHost* host = measureHost();
        // Without a host the text counts as refused, and the new box is undone again.
        const bool accepted = host && host->editShapeText(text);
        // The modal dialog runs the program's events, which may have taken the box away.
        if (creationAlive()) {
            if (!accepted) {
                undoCreation();
            } else if (text != m_current->text()) {
                // The text is set without an undo step of its own; undoing the box's add takes
                // both away.
                m_current->setText(text);
                invalidateShape(m_current);
                post(MMSG_UPDATE);
            }
        }
    }
    // The state is cleared only now because creationAlive and undoCreation above still depend on
    // it.
    m_createState = 0;
    m_createCount = 0;
    m_creating = nullptr;
}

int ZtMeasureManager::creationStep() const
{
    // Only steps below the stack's index are applied; those from the index upwards have been
    // undone and must not match.
    for (int i = m_undoStack->index() - 1; i >= 0; --i) {
        const auto* add = dynamic_cast<const AddShapeCommand*>(m_undoStack->command(i));
        if (add && add->target() == m_creating)
            return i;
    }
    return -1;
}

void ZtMeasureManager::pointAddedWhileDrawing()
{
    if (creationStep() < 0)
        m_undoStack->resetClean();
}

bool ZtMeasureManager::undoCreation()
{
    const int step = creationStep();
    if (step < 0)
        return false;
    // setIndex undoes from the top down until this step is the next one to redo. With the add at 3
    // and an arrow-key move at 4, setIndex(3) undoes 4 and then 3.
    m_undoStack->setIndex(step);
    return true;
}

// In select mode this drops the selection. With a drawing tool it finishes a polygon, cancels
// another unfinished shape but keeps the tool, or, with nothing being drawn, returns to select
// mode.
bool ZtMeasureManager::rightPress()
{
    if (m_tool == TOOL_SELECT) {
        makeCurrent(nullptr);
        post(MMSG_CURRENT_CHANGED);
        return false;
    }
    // After three clicks and a mouse move the polygon holds 4 points, more than the 3 clicked, so
    // the last one is a preview and goes.
    const int clicks = m_createCount;
    const bool creating = creationAlive();
    if (m_tool == TOOL_POLYGON && creating) {
        m_createCount = 0;
        // Only the point that followed the mouse goes; a vertex clicked without a move
        // after it stays.
        if (m_current->points.size() > clicks)
            m_current->removeLastPoint();
        m_current->placedPoints = -1;
        invalidateShape(m_current);
        post(MMSG_UPDATE);
        m_createState = 0;
        m_creating = nullptr;
        return false;
    }
    // The shape being drawn goes, with the steps taken on it since its add (arrow-key
    // moves); the tool stays.
    if (m_tool != TOOL_POLYGON && creating && undoCreation()) {
        m_createState = 0;
        m_createCount = 0;
        m_creating = nullptr;
        return false;
    }
    // Also reached when the unfinished shape's add is no longer on the stack: the shape then stays
    // and only the tool is reset.
    m_createCount = 0;
    m_tool = TOOL_SELECT;
    m_createState = 0;
    m_creating = nullptr;
    post(MMSG_TOOL_RESET);
    return false;
}

// ---- Moves ----

bool ZtMeasureManager::mouseMove(QMouseEvent* event, const QPointF& point)
{
    Q_UNUSED(event);
    updateCursor(point);
    if (!m_current || !isEditable(m_current))
        return false;
    // Set only by a move during a drag, so a plain click records no undo step at the release.
    m_shapesMoved = m_draggingShapes || m_draggingHandle;
    m_labelMoved = m_draggingLabel;
    if (m_tool == TOOL_SELECT) {
        if (m_draggingHandle) {
            dragHandle(point);
        } else if (m_draggingLabel) {
            m_current->labelOffset += point - m_labelDragPoint;
            m_labelDragPoint = point;
            m_current->clampLabelOffset();
            invalidateShape(m_current);
            post(MMSG_UPDATE);
        } else if (m_draggingShapes) {
            const QPointF delta = point - m_dragPoint;
            m_dragPoint = point;
            if (m_calibrationLine) {
                m_calibrationLine->moveBy(delta);
                post(MMSG_UPDATE);
            }
            for (ZtShape* shape : editableSelection()) {
                shape->moveBy(delta);
                invalidateShape(shape);
                post(MMSG_UPDATE);
            }
        }
        return true;
    }
    if (m_tool == TOOL_POINT || !creationAlive())
        return true;
    // At the index of the next point, the first move appends a preview and later moves replace it.
    // A curve raises the count after each move, so every move appends: three moves after the press
    // fill points 1, 2 and 3.
    setShapePoint(m_current, m_createCount, point);
    if (m_tool == TOOL_CURVE) {
        ++m_createCount;
        pointAddedWhileDrawing();
    }
    return true;
}

// Changes the shape directly at each move and records nothing; releaseSelect pushes the undo step
// for the whole drag.
void ZtMeasureManager::dragHandle(const QPointF& m)
{
    const int type = m_current->type;
    // A point of an unfinished shape dragged to its place is placed, one the drag does not
    // move is not.
    if (isFrameType(type)) {
        if (m_current->points.size() != 2)
            return;
        QPointF p0 = m_current->pointAt(0);
        QPointF p1 = m_current->pointAt(1);
        // Handles 0 and 7 are the stored points, 2 and 5 the other corners, which take x from one
        // point and y from the other. Handles 1 and 6 change only x, 3 and 4 only y. With (10,10)
        // and (50,40), dragging handle 2 to (5,60) gives (5,10) and (50,60).
        switch (m_handleIndex) {
        case 0:
            p0 = m;
            break;
        case 1:
            p0.setX(m.x());
            break;
        case 2:
            p0.setX(m.x());
            p1.setY(m.y());
            break;
        case 3:
            p0.setY(m.y());
            break;
        case 4:
            p1.setY(m.y());
            break;
        case 5:
            p0.setY(m.y());
            p1.setX(m.x());
            break;
        case 6:
            p1.setX(m.x());
            break;
        case 7:
            p1 = m;
            break;
        default:
            return;
        }
        // The clicked corner, point 0, is placed already.
        if (m_handleIndex == 2 || m_handleIndex >= 4)
            m_current->placePoint(1);
        m_current->setPoint(0, p0);
        m_current->setPoint(1, p1);
        m_current->clampLabelOffset();
        invalidateShape(m_current);
        post(MMSG_UPDATE);
        return;
    }
    if (type == ShapePoint || type == ShapeCurve || type == ShapeCrossHLine || type == ShapeCrossVLine)
        return;
    // For the remaining types the handle index is the point index.
    m_current->placePoint(m_handleIndex);
    setShapePoint(m_current, m_handleIndex, m);
}

// ---- Releases ----

bool ZtMeasureManager::mouseRelease(QMouseEvent* event, const QPointF& point)
{
    bool accepted = true;
    if (m_tool == TOOL_SELECT) {
        releaseSelect();
    } else if (m_tool == TOOL_CURVE) {
        // A curve ends when the button is released. Shapes made by clicks keep their state here,
        // since they go on over several presses.
        m_createState = 0;
        m_createCount = 0;
        m_creating = nullptr;
        accepted = false;
    }
    if (accepted)
        accept(event);
    updateCursor(point);
    notifyProfile();
    return accepted;
}

void ZtMeasureManager::releaseSelect()
{
    if (m_current) {
        if (m_shapesMoved) {
            if (m_calibrationLine)
                post(MMSG_UPDATE);
            // One step for every shape the drag took, also one that ended where it started
            // (dragged out and back, or held at the image edge); the calibration line
            // never reaches the undo stack.
            QList<ZtShape*> moved;
            if (m_draggingHandle)
                moved.append(m_current);
            else
                moved = editableSelection();
            MacroGroup macro(m_undoStack, QStringLiteral("update pts"));
            for (ZtShape* shape : qAsConst(moved)) {
                // The calibration line can be the current shape but is not in the list, so it is
                // filtered out here.
                if (indexOf(shape) >= 0)
                    macro.push(new SetPtsCommand(this, shape, shape->points));
            }
        }
        if (m_labelMoved && indexOf(m_current) >= 0)
            m_undoStack->push(new SetLabelDiffCommand(this, m_current, m_current->labelOffset));
    }
    m_savedLabelOffset = QPointF(0.0, 0.0);
    m_draggingShapes = false;
    m_draggingHandle = false;
    m_draggingLabel = false;
    m_shapesMoved = false;
    m_labelMoved = false;
    m_handleIndex = -1;
}

// The range test relies on the order of the shape type enum: a type inserted between ShapeHLine
// and ShapeArrow would be reported as a profile line too. Any other current shape, or none, sends
// two zero points.
void ZtMeasureManager::notifyProfile()
{
    if (m_current && m_current->type >= ShapeHLine && m_current->type <= ShapeArrow)
        emit postProfileMsg(m_current->startPoint(), m_current->endPoint());
    else
        emit postProfileMsg(QPointF(0.0, 0.0), QPointF(0.0, 0.0));
}

// ---- Double click and keyboard ----

bool ZtMeasureManager::mouseDoubleClick(QMouseEvent* event, const QPointF& point)
{
    if (m_tool != TOOL_SELECT)
        return false;
    accept(event);
    ZtShape* r = shapeAt(point);
    if (!r || r == m_calibrationLine.get())
        return false;
    // The dialog edits a copy. The list changes only after it is accepted, through
    // applyMeasureRecord, and the shape pointer is not used again after the dialog returns.
    MeasureRecord record;
    fillMeasureRecord(*r, indexOf(r), record);
    MeasureHost* host = measureHost();
    if (host && host->editShapeRecord(record))
        applyMeasureRecord(record);
    return true;
}

void ZtMeasureManager::moveSelectedShapes(int direction, int step)
{
    QPointF delta;
    switch (direction) {
    case 1:
        delta = QPointF(-step, 0);
        break;
    case 2:
        delta = QPointF(step, 0);
        break;
    case 3:
        // Image y grows downwards, so up is negative: direction 3 with step 5 moves by (0,-5).
        delta = QPointF(0, -step);
        break;
    case 4:
        delta = QPointF(0, step);
        break;
    default:
        return;
    }
    // One step per press, also when the image's edge holds every shape where it was.
    MacroGroup macro(m_undoStack, QStringLiteral("update pts"));
    for (ZtShape* shape : editableSelection()) {
        // Saved before the move, because the command below is given the points after it.
        shape->savePoints();
        shape->moveBy(delta);
        invalidateShape(shape);
        post(MMSG_UPDATE);
        macro.push(new SetPtsCommand(this, shape, shape->points));
    }
}
