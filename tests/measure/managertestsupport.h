// Fixture of the measurement manager tests: a manager on a 1000 x 800 image, a canvas
// standing in for the view, the messages the manager posted, the result table as those
// messages build it, and mouse and key helpers in image coordinates.
#pragma once

#include "keymodifierflags.h"
#include "measurecanvas.h"
#include "measuretestsupport.h"
#include "measuretools.h"
#include "ztmeasuremanager.h"
#include "ztshape.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

struct PostedMsg {
    int msg;
    int value1;
    int value2;
    bool operator==(const PostedMsg& o) const
    {
        return msg == o.msg && value1 == o.value1 && value2 == o.value2;
    }
};
Q_DECLARE_METATYPE(PostedMsg)
typedef QList<PostedMsg> Msgs;

inline char* toString(const PostedMsg& m)
{
    return qstrdup(QByteArray("(" + QByteArray::number(m.msg) + ", " + QByteArray::number(m.value1) + ", " +
                              QByteArray::number(m.value2) + ")"));
}

class TestCanvas : public MeasureCanvas
{
public:
    double visibleWidth = 1000;
    QPointF centre{500, 400};
    double visibleImageWidth() const override { return visibleWidth; }
    QPointF centerPoint() const override { return centre; }
};

class ManagerFixture : public MeasureFixture
{
public:
    TestCanvas canvas;
    ZtMeasureManager manager;
    QList<PostedMsg> messages;
    // Row names of the result table, kept in step by the row messages alone.
    QStringList tableRows;

    ManagerFixture()
    {
        host.scale = 1.0;
        manager.setCanvas(&canvas);
        QObject::connect(&manager, &ZtMeasureManager::postMeasureMsg, [this](eMMsg msg, int v1, int v2) {
            messages.append({int(msg), v1, v2});
            followTable(msg, v1);
        });
    }
    ~ManagerFixture() { setKeyModifierFlags(0); }

    void followTable(eMMsg msg, int value)
    {
        const QList<ZtShape*> shapes = manager.shapes();
        if (msg == MMSG_ROW_INSERTED && value >= 0 && value < shapes.size())
            tableRows.insert(value, shapes.at(value)->name);
        else if (msg == MMSG_ROW_REMOVED && value < 0)
            tableRows.clear();
        else if (msg == MMSG_ROW_REMOVED && value < tableRows.size())
            tableRows.removeAt(value);
    }
    QStringList shapeNames() const
    {
        QStringList names;
        for (const ZtShape* s : manager.shapes())
            names << s->name;
        return names;
    }
    // Messages other than cursor requests, since the last call.
    QList<PostedMsg> takeMessages()
    {
        QList<PostedMsg> result;
        for (const PostedMsg& m : qAsConst(messages)) {
            if (m.msg != MMSG_CURSOR)
                result << m;
        }
        messages.clear();
        return result;
    }
    PostedMsg lastCursor() const
    {
        for (int i = messages.size() - 1; i >= 0; --i) {
            if (messages.at(i).msg == MMSG_CURSOR)
                return messages.at(i);
        }
        return {0, 0, 0};
    }

    bool mouse(QEvent::Type type, const QPointF& p, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(button);
        QMouseEvent event(type, p, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        switch (type) {
        case QEvent::MouseButtonPress:
            return manager.mousePress(&event, p);
        case QEvent::MouseButtonRelease:
            return manager.mouseRelease(&event, p);
        case QEvent::MouseButtonDblClick:
            return manager.mouseDoubleClick(&event, p);
        default:
            return manager.mouseMove(&event, p);
        }
    }
    void move(const QPointF& p) { mouse(QEvent::MouseMove, p); }
    void press(const QPointF& p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, p, b);
    }
    void release(const QPointF& p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, p, b);
    }
    // A click as the canvas delivers it: the pointer moves there, presses and releases.
    void click(const QPointF& p, Qt::MouseButton b = Qt::LeftButton)
    {
        move(p);
        press(p, b);
        release(p, b);
    }
    void rightClick(const QPointF& p) { click(p, Qt::RightButton); }
    // A left drag from a to b in steps.
    void drag(const QPointF& a, const QPointF& b, int steps = 4)
    {
        move(a);
        press(a);
        for (int i = 1; i <= steps; ++i)
            move(a + (b - a) * i / steps);
        release(b);
    }
    // Draws a shape with a tool by clicking its points.
    ZtShape* draw(int tool, const QList<QPointF>& clicks)
    {
        manager.setActType(tool);
        for (const QPointF& p : clicks)
            click(p);
        if (tool == TOOL_POLYGON)
            rightClick(clicks.last());
        manager.setActType(TOOL_SELECT);
        return manager.shapes().isEmpty() ? nullptr : manager.shapes().last();
    }
    // Paints the shapes as the canvas does, so the handles of the selection exist.
    QImage paint(const QSize& size = QSize(1000, 800))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        manager.paint(&painter);
        return image;
    }
    int undoIndex() const { return manager.undoStack()->index(); }
};
