// Undo commands of the measurement manager.
#include "ztcommand.h"

#include "ztmeasuremanager.h"
#include "ztshape.h"

#include <QUndoStack>

// Carries out edits of the shapes, and their reversal, through calls to the manager. Pushing a
// command on a QUndoStack runs its redo at once, so the constructors only record values and the
// first redo makes the edit. The add and remove commands also track in a flag whether their shapes
// are in the list, which decides who deletes them. MacroGroup bundles several pushed commands into
// one undo step.
MacroGroup::MacroGroup(QUndoStack* stack, const QString& text) : m_stack(stack), m_text(text) {}

// Ends the macro only if one was begun, to keep the begin and end calls paired. The stack cannot
// undo or redo while a macro is open, so the group should not outlive the edit.
MacroGroup::~MacroGroup()
{
    if (m_open)
        m_stack->endMacro();
}

void MacroGroup::push(QUndoCommand* command)
{
    if (!m_open) {
        m_stack->beginMacro(m_text);
        m_open = true;
    }
    m_stack->push(command);
}

ZtCommand::ZtCommand(ZtMeasureManager* manager, ZtShape* shape, const QList<ZtShape*>& shapes)
    : manager(manager), shape(shape), shapeList(shapes)
{}

AddShapeCommand::AddShapeCommand(ZtMeasureManager* manager, ZtShape* shape) : ZtCommand(manager, shape) {}

// While the shape is in the list it is not deleted here. The flag starts false, so a command
// discarded before its first redo deletes the shape as well.
AddShapeCommand::~AddShapeCommand()
{
    if (!inList)
        delete shape;
}

void AddShapeCommand::redo()
{
    manager->insertShape(shape, -1);
    inList = true;
}

void AddShapeCommand::undo()
{
    manager->removeShape(shape);
    inList = false;
}

RemoveShapeCommand::RemoveShapeCommand(ZtMeasureManager* manager, const QList<ZtShape*>& shapes,
                                       const QList<int>& indices)
    : ZtCommand(manager, nullptr, shapes), indices(indices)
{}

RemoveShapeCommand::~RemoveShapeCommand()
{
    if (removed)
        qDeleteAll(shapeList);
}

// Removes by row, which relies on the list being as it was when the command was made; the stack
// ensures this by replaying commands in order.
void RemoveShapeCommand::redo()
{
    manager->removeShapes(indices);
    removed = true;
}

// Rows must be ascending, so that each shape finds its earlier neighbours back in place. With B
// and D taken from A B C D E, inserting B at 1 gives A B C E and D at 3 restores the full order;
// the other way round D would end up behind E.
void RemoveShapeCommand::undo()
{
    for (int i = 0; i < shapeList.size(); ++i)
        manager->insertShape(shapeList.at(i), indices.at(i));
    removed = false;
}

RemoveAllShapesCommand::RemoveAllShapesCommand(ZtMeasureManager* manager, const QList<ZtShape*>& shapes)
    : ZtCommand(manager, nullptr, shapes)
{}

RemoveAllShapesCommand::~RemoveAllShapesCommand()
{
    if (removed)
        qDeleteAll(shapeList);
}

void RemoveAllShapesCommand::redo()
{
    manager->takeAllShapes();
    removed = true;
}

// Gives back the list recorded at construction, so no rows are needed.
void RemoveAllShapesCommand::undo()
{
    manager->restoreShapes(shapeList);
    removed = false;
}

// The old values come from the saved copies because the shape's own points may already have moved,
// as during a drag. A null shape is accepted and leaves -1 as both placed counts.
SetPtsCommand::SetPtsCommand(ZtMeasureManager* manager, ZtShape* shape, const QList<QPointF>& points)
    : ZtCommand(manager, shape), oldPoints(shape ? shape->savedPoints : QList<QPointF>()), newPoints(points),
      oldPlaced(shape ? shape->savedPlacedPoints : -1), newPlaced(shape ? shape->placedPoints : -1)
{}

void SetPtsCommand::redo()
{
    // The placed count is set first, so that it already matches when the manager handles the new
    // points.
    if (shape)
        shape->placedPoints = newPlaced;
    manager->setShapePoints(shape, newPoints);
}

void SetPtsCommand::undo()
{
    if (shape)
        shape->placedPoints = oldPlaced;
    manager->setShapePoints(shape, oldPoints);
}

// The old offset is the one the manager saved, so the command must be made before the manager
// saves another.
SetLabelDiffCommand::SetLabelDiffCommand(ZtMeasureManager* manager, ZtShape* shape, const QPointF& offset)
    : ZtCommand(manager, shape), oldOffset(manager->savedLabelOffset()), newOffset(offset)
{}

void SetLabelDiffCommand::redo()
{
    manager->setShapeLabelOffset(shape, newOffset);
}

void SetLabelDiffCommand::undo()
{
    manager->setShapeLabelOffset(shape, oldOffset);
}

// Must be made before the colour is changed, or undo would bring back the new colour; this holds
// for the other property commands too. The shape must not be null.
SetColorCommand::SetColorCommand(ZtMeasureManager* manager, ZtShape* shape, const QColor& color)
    : ZtCommand(manager, shape), oldColor(shape->color), newColor(color)
{}

void SetColorCommand::redo()
{
    manager->setShapeColor(shape, newColor);
}

void SetColorCommand::undo()
{
    manager->setShapeColor(shape, oldColor);
}

// Property commands do not merge, so each change of width is an undo step of its own, even when
// old and new are equal.
SetWidthCommand::SetWidthCommand(ZtMeasureManager* manager, ZtShape* shape, int width)
    : ZtCommand(manager, shape), oldWidth(shape->penWidth), newWidth(width)
{}

void SetWidthCommand::redo()
{
    manager->setShapeWidth(shape, newWidth);
}

void SetWidthCommand::undo()
{
    manager->setShapeWidth(shape, oldWidth);
}

SetStyleCommand::SetStyleCommand(ZtMeasureManager* manager, ZtShape* shape, int style)
    : ZtCommand(manager, shape), oldStyle(shape->penStyle), newStyle(style)
{}

void SetStyleCommand::redo()
{
    manager->setShapeStyle(shape, newStyle);
}

void SetStyleCommand::undo()
{
    manager->setShapeStyle(shape, oldStyle);
}

SetVisibleCommand::SetVisibleCommand(ZtMeasureManager* manager, ZtShape* shape, bool visible)
    : ZtCommand(manager, shape), oldVisible(shape->visible), newVisible(visible)
{}

void SetVisibleCommand::redo()
{
    manager->setShapeVisible(shape, newVisible);
}

void SetVisibleCommand::undo()
{
    manager->setShapeVisible(shape, oldVisible);
}

SetLockCommand::SetLockCommand(ZtMeasureManager* manager, ZtShape* shape, bool locked)
    : ZtCommand(manager, shape), oldLocked(shape->locked), newLocked(locked)
{}

void SetLockCommand::redo()
{
    manager->setShapeLocked(shape, newLocked);
}

void SetLockCommand::undo()
{
    manager->setShapeLocked(shape, oldLocked);
}

SetNameCommand::SetNameCommand(ZtMeasureManager* manager, ZtShape* shape, const QString& name)
    : ZtCommand(manager, shape), oldName(shape->name), newName(name)
{}

void SetNameCommand::redo()
{
    manager->setShapeName(shape, newName);
}

void SetNameCommand::undo()
{
    manager->setShapeName(shape, oldName);
}

// The old text is copied through the shape's accessor, so later edits of the shape do not alter
// what undo restores.
SetTextCommand::SetTextCommand(ZtMeasureManager* manager, ZtShape* shape, const QString& text)
    : ZtCommand(manager, shape), oldText(shape->text()), newText(text)
{}

void SetTextCommand::redo()
{
    manager->setShapeText(shape, newText);
}

void SetTextCommand::undo()
{
    manager->setShapeText(shape, oldText);
}
