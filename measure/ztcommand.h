// The undo commands of the measurement manager: each holds the shape it acts on and the
// values before and after, and carries out both directions through the manager's list
// and property operations, so that undo and redo post the same messages as the edit.
// A command that took shapes out of the list owns them while they are out, and deletes
// them when it is discarded then.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUndoCommand>

class QUndoStack;
class ZtMeasureManager;
class ZtShape;

// Pushes commands into one macro, opened with the first command and closed when the
// group ends; a group without commands leaves no trace on the stack.
class MacroGroup
{
public:
    MacroGroup(QUndoStack* stack, const QString& text);
    ~MacroGroup();
    MacroGroup(const MacroGroup&) = delete;
    MacroGroup& operator=(const MacroGroup&) = delete;

    void push(QUndoCommand* command);

private:
    QUndoStack* m_stack;
    QString m_text;
    bool m_open = false;
};

class ZtCommand : public QUndoCommand
{
public:
    // The shape the command acts on; null for the list commands.
    ZtShape* target() const { return shape; }

protected:
    ZtCommand(ZtMeasureManager* manager, ZtShape* shape, const QList<ZtShape*>& shapes = {});

    ZtMeasureManager* manager;
    ZtShape* shape;
    QList<ZtShape*> shapeList;
};

class AddShapeCommand : public ZtCommand
{
public:
    AddShapeCommand(ZtMeasureManager* manager, ZtShape* shape);
    ~AddShapeCommand() override;
    void redo() override;
    void undo() override;

private:
    bool inList = false;
};

class RemoveShapeCommand : public ZtCommand
{
public:
    // The removed shapes and their rows, ascending, in the same order.
    RemoveShapeCommand(ZtMeasureManager* manager, const QList<ZtShape*>& shapes, const QList<int>& indices);
    ~RemoveShapeCommand() override;
    void redo() override;
    void undo() override;

private:
    QList<int> indices;
    bool removed = false;
};

class RemoveAllShapesCommand : public ZtCommand
{
public:
    RemoveAllShapesCommand(ZtMeasureManager* manager, const QList<ZtShape*>& shapes);
    ~RemoveAllShapesCommand() override;
    void redo() override;
    void undo() override;

private:
    bool removed = false;
};

// Old points: the shape's saved points when the command is made. Which points are placed
// (ZtShape::placedPoints) goes back and forth with them.
class SetPtsCommand : public ZtCommand
{
public:
    SetPtsCommand(ZtMeasureManager* manager, ZtShape* shape, const QList<QPointF>& points);
    void redo() override;
    void undo() override;

private:
    QList<QPointF> oldPoints;
    QList<QPointF> newPoints;
    int oldPlaced;
    int newPlaced;
};

// Old offset: the manager's saved label offset when the command is made.
class SetLabelDiffCommand : public ZtCommand
{
public:
    SetLabelDiffCommand(ZtMeasureManager* manager, ZtShape* shape, const QPointF& offset);
    void redo() override;
    void undo() override;

private:
    QPointF oldOffset;
    QPointF newOffset;
};

// The property commands read the old value from the shape when they are made.
class SetColorCommand : public ZtCommand
{
public:
    SetColorCommand(ZtMeasureManager* manager, ZtShape* shape, const QColor& color);
    void redo() override;
    void undo() override;

private:
    QColor oldColor;
    QColor newColor;
};

class SetWidthCommand : public ZtCommand
{
public:
    SetWidthCommand(ZtMeasureManager* manager, ZtShape* shape, int width);
    void redo() override;
    void undo() override;

private:
    int oldWidth;
    int newWidth;
};

class SetStyleCommand : public ZtCommand
{
public:
    SetStyleCommand(ZtMeasureManager* manager, ZtShape* shape, int style);
    void redo() override;
    void undo() override;

private:
    int oldStyle;
    int newStyle;
};

class SetVisibleCommand : public ZtCommand
{
public:
    SetVisibleCommand(ZtMeasureManager* manager, ZtShape* shape, bool visible);
    void redo() override;
    void undo() override;

private:
    bool oldVisible;
    bool newVisible;
};

class SetLockCommand : public ZtCommand
{
public:
    SetLockCommand(ZtMeasureManager* manager, ZtShape* shape, bool locked);
    void redo() override;
    void undo() override;

private:
    bool oldLocked;
    bool newLocked;
};

class SetNameCommand : public ZtCommand
{
public:
    SetNameCommand(ZtMeasureManager* manager, ZtShape* shape, const QString& name);
    void redo() override;
    void undo() override;

private:
    QString oldName;
    QString newName;
};

class SetTextCommand : public ZtCommand
{
public:
    SetTextCommand(ZtMeasureManager* manager, ZtShape* shape, const QString& text);
    void redo() override;
    void undo() override;

private:
    QString oldText;
    QString newText;
};
