// The measurement tools: shapes made click by click with each tool, the right button
// that finishes or cancels, selection with the mouse (locked shapes, Ctrl-click), drags of
// shapes, handles and labels with their undo steps, the cursor rule, arrow-key moves,
// double clicks and the calibration line.
#include "managertestsupport.h"

#include "ztcalibrationshape.h"

#include <QSignalSpy>
#include <QtTest>

typedef QList<QPointF> Points;

class TestMeasureTools : public QObject
{
    Q_OBJECT

private slots:
    // Each tool's shape is complete at the click that completes it: current, selected,
    // with exactly the clicked points, and the next click starts a new shape.
    void toolsCompleteTheirShape_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("points");
        QTest::newRow("rectangle") << int(TOOL_RECT) << Points{{100, 100}, {300, 200}} << int(ShapeRect)
                                   << Points{{100, 100}, {300, 200}};
        QTest::newRow("ellipse") << int(TOOL_ELLIPSE) << Points{{300, 200}, {100, 100}} << int(ShapeEllipse)
                                 << Points{{300, 200}, {100, 100}};
        QTest::newRow("horizontal line") << int(TOOL_HLINE) << Points{{100, 100}, {300, 150}}
                                         << int(ShapeHLine) << Points{{100, 100}, {300, 100}};
        QTest::newRow("vertical line") << int(TOOL_VLINE) << Points{{100, 100}, {300, 150}} << int(ShapeVLine)
                                       << Points{{100, 100}, {100, 150}};
        QTest::newRow("line") << int(TOOL_LINE) << Points{{100, 100}, {300, 150}} << int(ShapeArbLine)
                              << Points{{100, 100}, {300, 150}};
        QTest::newRow("arrow") << int(TOOL_ARROW) << Points{{100, 100}, {300, 150}} << int(ShapeArrow)
                               << Points{{100, 100}, {300, 150}};
        QTest::newRow("text") << int(TOOL_TEXT) << Points{{100, 100}, {300, 150}} << int(ShapeText)
                              << Points{{100, 100}, {300, 150}};
        QTest::newRow("point") << int(TOOL_POINT) << Points{{120, 130}} << int(ShapePoint)
                               << Points{{120, 130}};
        QTest::newRow("at the image corner")
            << int(TOOL_LINE) << Points{{0, 0}, {50, 0}} << int(ShapeArbLine) << Points{{0, 0}, {50, 0}};
    }
    void toolsCompleteTheirShape()
    {
        QFETCH(int, tool);
        QFETCH(Points, clicks);
        QFETCH(int, type);
        QFETCH(Points, points);
        ManagerFixture f;
        f.host.textAnswer = QStringLiteral("Sample");
        f.manager.setActType(tool);
        for (int i = 0; i < clicks.size(); ++i) {
            f.click(clicks.at(i));
            QCOMPARE(f.manager.createState(), i + 1 < clicks.size() ? 1 : 0);
        }
        QCOMPARE(f.manager.shapes().size(), 1);
        ZtShape* shape = f.manager.shapes().first();
        QCOMPARE(shape->type, type);
        QCOMPARE(shape->points, points);
        QCOMPARE(f.manager.currentShape(), shape);
        QVERIFY(shape->selected);
        QCOMPARE(f.manager.tool(), tool);
        QCOMPARE(f.undoIndex(), 1);
        QCOMPARE(shape->text(), type == ShapeText ? QStringLiteral("Sample") : QString());
        QCOMPARE(f.host.textDialogs, type == ShapeText ? 1 : 0);

        // The next click starts the next shape.
        f.click(QPointF(500, 500));
        QCOMPARE(f.manager.shapes().size(), 2);
        QCOMPARE(f.manager.shapes().last()->points.first(), QPointF(500, 500));
    }

    // Between clicks the next point follows the pointer, so the shape is drawn complete
    // while it is built.
    void theNextPointFollowsThePointer()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_LINE);
        f.click(QPointF(100, 100));
        f.move(QPointF(150, 120));
        f.move(QPointF(180, 140));
        ZtShape* line = f.manager.currentShape();
        QCOMPARE(line->points, (Points{{100, 100}, {180, 140}}));
        QCOMPARE(f.manager.createCount(), 1);
        f.press(QPointF(190, 140));
        QCOMPARE(line->points, (Points{{100, 100}, {190, 140}}));
        QCOMPARE(f.manager.createState(), 0);
    }

    // A right press cancels a half-drawn shape as one undo step; a second returns to the
    // select tool.
    void rightPressCancelsThenResetsTheTool_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("rectangle") << int(TOOL_RECT);
        QTest::newRow("ellipse") << int(TOOL_ELLIPSE);
        QTest::newRow("horizontal line") << int(TOOL_HLINE);
        QTest::newRow("line") << int(TOOL_LINE);
        QTest::newRow("arrow") << int(TOOL_ARROW);
        QTest::newRow("text") << int(TOOL_TEXT);
    }
    void rightPressCancelsThenResetsTheTool()
    {
        QFETCH(int, tool);
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.manager.setActType(tool);
        f.click(QPointF(100, 100));
        f.move(QPointF(200, 200));
        QCOMPARE(f.manager.shapes().size(), 2);
        f.takeMessages();

        f.rightClick(QPointF(200, 200));
        QCOMPARE(f.manager.shapes().size(), 1);
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(f.manager.tool(), tool);
        QCOMPARE(f.undoIndex(), 1);
        QVERIFY(f.manager.undoStack()->canRedo());
        QVERIFY(!f.takeMessages().contains(PostedMsg{MMSG_TOOL_RESET, -1, -1}));

        f.rightClick(QPointF(200, 200));
        QCOMPARE(f.manager.tool(), int(TOOL_SELECT));
        QVERIFY(f.takeMessages().contains(PostedMsg{MMSG_TOOL_RESET, -1, -1}));
        QCOMPARE(f.manager.shapes().size(), 1);
    }

    // Arrow keys pressed while a shape is half drawn move it as undo steps of their own;
    // the right press still takes the shape away, the moves with it, and keeps the tool.
    void rightPressRemovesTheHalfDrawnShapeAfterArrowKeys_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("keys");
        QTest::newRow("line, one key") << int(TOOL_LINE) << 1;
        QTest::newRow("line, three keys") << int(TOOL_LINE) << 3;
        QTest::newRow("rectangle") << int(TOOL_RECT) << 2;
        QTest::newRow("ellipse") << int(TOOL_ELLIPSE) << 1;
        QTest::newRow("arrow") << int(TOOL_ARROW) << 2;
        QTest::newRow("text") << int(TOOL_TEXT) << 1;
    }
    void rightPressRemovesTheHalfDrawnShapeAfterArrowKeys()
    {
        QFETCH(int, tool);
        QFETCH(int, keys);
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{500, 500}, {600, 600}});
        f.manager.setActType(tool);
        f.click(QPointF(100, 100));
        f.move(QPointF(200, 150));
        for (int k = 0; k < keys; ++k)
            f.manager.moveSelectedShapes(2 + k % 3, 5);
        QCOMPARE(f.manager.shapes().size(), 2);
        QCOMPARE(f.undoIndex(), 2 + keys);
        f.takeMessages();

        f.rightClick(QPointF(200, 150));
        QCOMPARE(f.manager.shapes(), QList<ZtShape*>{rect});
        QCOMPARE(rect->points, (Points{{500, 500}, {600, 600}}));
        QCOMPARE(f.undoIndex(), 1);
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(f.manager.tool(), tool);
        QVERIFY(!f.takeMessages().contains(PostedMsg{MMSG_TOOL_RESET, -1, -1}));
        // The tool draws a new shape from the next click.
        f.click(QPointF(300, 300));
        QCOMPARE(f.manager.shapes().size(), 2);
        QCOMPARE(f.manager.shapes().last()->points.first(), QPointF(300, 300));
        QCOMPARE(f.manager.createState(), 1);
    }

    void rightPressWithThePointToolResetsTheTool()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_POINT);
        f.click(QPointF(10, 10));
        f.click(QPointF(20, 10));
        QCOMPARE(f.manager.shapes().size(), 2);
        f.rightClick(QPointF(20, 10));
        QCOMPARE(f.manager.tool(), int(TOOL_SELECT));
        QCOMPARE(f.manager.shapes().size(), 2);
    }

    // The right button finishes a polygon with its clicked vertices: the point that
    // followed the pointer goes, a vertex clicked last without a move after it stays.
    void polygonKeepsItsVertices_data()
    {
        QTest::addColumn<bool>("moveAfterLastClick");
        QTest::newRow("pointer moved on") << true;
        QTest::newRow("right press where the last vertex is") << false;
    }
    void polygonKeepsItsVertices()
    {
        QFETCH(bool, moveAfterLastClick);
        ManagerFixture f;
        const Points vertices{{100, 100}, {300, 100}, {350, 250}, {200, 350}, {80, 250}};
        f.manager.setActType(TOOL_POLYGON);
        for (const QPointF& p : vertices)
            f.click(p);
        QCOMPARE(f.manager.createState(), 1);
        if (moveAfterLastClick)
            f.move(QPointF(500, 500));
        f.press(QPointF(500, 500), Qt::RightButton);
        ZtShape* polygon = f.manager.shapes().first();
        QCOMPARE(polygon->points, vertices);
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(f.manager.tool(), int(TOOL_POLYGON));
        QCOMPARE(f.undoIndex(), 1);
    }

    // Undoing the add, or selecting another shape from the table, while a shape is half
    // drawn ends its construction; the pointer never moves a point of the shape that
    // became current.
    void constructionEndsWhenItsShapeIsNoLongerCurrent_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undo") << true;
        QTest::newRow("table selection") << false;
    }
    void constructionEndsWhenItsShapeIsNoLongerCurrent()
    {
        QFETCH(bool, undo);
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.manager.setActType(TOOL_LINE);
        f.click(QPointF(100, 100));
        if (undo)
            f.manager.undoStack()->undo();
        else
            f.manager.selectShapeAt(0, false);
        QCOMPARE(f.manager.currentShape(), rect);
        f.move(QPointF(400, 400));
        QCOMPARE(rect->points, (Points{{10, 10}, {50, 50}}));
        f.click(QPointF(400, 400));
        QCOMPARE(rect->points, (Points{{10, 10}, {50, 50}}));
        QCOMPARE(f.manager.shapes().last()->points, Points{QPointF(400, 400)});
        QCOMPARE(f.manager.shapes().size(), undo ? 2 : 3);
        f.rightClick(QPointF(400, 400));
        QCOMPARE(f.manager.shapes().size(), undo ? 1 : 2);
        QCOMPARE(rect->points, (Points{{10, 10}, {50, 50}}));
    }

    void cancelledTextLeavesNoShape()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_TEXT);
        f.click(QPointF(100, 100));
        f.click(QPointF(300, 150));
        QCOMPARE(f.host.textDialogs, 1);
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.manager.undoStack()->count(), 1);
        QCOMPARE(f.undoIndex(), 0);
        QCOMPARE(f.manager.createState(), 0);
    }

    // An arrow key pressed while the text box is drawn moves it as its own undo step;
    // cancelling the text dialog still takes the new box away, and the move with it.
    void cancelledTextAfterAnArrowKeyLeavesNoShape()
    {
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{500, 500}, {600, 600}});
        f.manager.setActType(TOOL_TEXT);
        f.click(QPointF(100, 100));
        f.move(QPointF(200, 150));
        f.manager.moveSelectedShapes(2, 1);
        QCOMPARE(f.undoIndex(), 3);
        f.click(QPointF(300, 150));
        QCOMPARE(f.host.textDialogs, 1);
        QCOMPARE(f.manager.shapes(), QList<ZtShape*>{rect});
        QCOMPARE(rect->points, (Points{{500, 500}, {600, 600}}));
        QCOMPARE(f.undoIndex(), 1);
        QCOMPARE(f.manager.createState(), 0);
    }

    // The text dialog runs the program's events: when they take the new text box away
    // (a finished stitch deletes every shape, a new camera resolution clears them), the
    // accepted or cancelled dialog leaves the list as they left it.
    void textBoxGoneWhileTheDialogIsOpen_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("deleteAll");
        QTest::newRow("accepted, all deleted") << true << true;
        QTest::newRow("accepted, cleared") << true << false;
        QTest::newRow("cancelled, all deleted") << false << true;
        QTest::newRow("cancelled, cleared") << false << false;
    }
    void textBoxGoneWhileTheDialogIsOpen()
    {
        QFETCH(bool, accepted);
        QFETCH(bool, deleteAll);
        ManagerFixture f;
        if (accepted)
            f.host.textAnswer = QStringLiteral("late");
        f.host.duringTextDialog = [&] {
            if (deleteAll)
                f.manager.deleteAllShapes();
            else
                f.manager.clearShapes();
        };
        f.manager.setActType(TOOL_TEXT);
        f.click(QPointF(100, 100));
        f.click(QPointF(300, 150));
        QCOMPARE(f.host.textDialogs, 1);
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.manager.currentShape(), nullptr);
        QCOMPARE(f.manager.createState(), 0);
        QVERIFY(!f.manager.undoStack()->canUndo());
        f.click(QPointF(400, 400));
        QCOMPARE(f.manager.shapes().size(), 1);
    }

    // A tool code that makes no shape (24 is unassigned) leaves nothing behind.
    void toolsWithoutAShapeKindDoNothing()
    {
        ManagerFixture f;
        f.manager.setActType(24);
        f.click(QPointF(100, 100));
        f.click(QPointF(200, 100));
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.undoIndex(), 0);
    }

    void switchingToolsKeepsAnUnfinishedShape()
    {
        ManagerFixture f;
        f.manager.setActType(TOOL_RECT);
        f.click(QPointF(100, 100));
        f.move(QPointF(150, 150));
        f.takeMessages();
        f.manager.setActType(TOOL_SELECT);
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_TOOL_RESET, -1, -1}}));
        QCOMPARE(f.manager.createState(), 0);
        QCOMPARE(f.manager.shapes().first()->points.size(), 2);
    }

    void pressOnNothingClearsTheSelection()
    {
        ManagerFixture f;
        f.draw(TOOL_LINE, {{100, 100}, {300, 100}});
        f.takeMessages();
        f.click(QPointF(500, 500));
        QCOMPARE(f.manager.currentShape(), nullptr);
        QVERIFY(!f.manager.shapes().first()->selected);
        QVERIFY(f.takeMessages().contains(PostedMsg{MMSG_CURRENT_CHANGED, -1, -1}));
    }

    // Locked shapes are drawn but cannot be selected or moved, and the cursor over them
    // stays the arrow.
    void lockedShapesCannotBeSelected()
    {
        ManagerFixture f;
        ZtShape* line = f.draw(TOOL_LINE, {{100, 100}, {300, 100}});
        f.manager.setShapeLocked(line, true);
        f.click(QPointF(500, 500));
        f.move(QPointF(200, 100));
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 1, 3}));
        f.drag(QPointF(200, 100), QPointF(200, 300));
        QCOMPARE(f.manager.currentShape(), nullptr);
        QVERIFY(!line->selected);
        QCOMPARE(line->points, (Points{{100, 100}, {300, 100}}));
        QCOMPARE(f.undoIndex(), 1);

        f.manager.setShapeLocked(line, false);
        f.move(QPointF(200, 100));
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 1, 4}));
    }

    // Ctrl-clicks add to the selection; dragging one of the selected shapes moves all of
    // them, and one undo puts them all back.
    void ctrlClickSelectsSeveralAndTheyMoveAsOne()
    {
        ManagerFixture f;
        ZtShape* a = f.draw(TOOL_LINE, {{100, 100}, {200, 100}});
        ZtShape* b = f.draw(TOOL_RECT, {{100, 200}, {200, 300}});
        ZtShape* c = f.draw(TOOL_POINT, {{400, 400}});
        f.click(QPointF(700, 700));
        f.takeMessages();
        setKeyModifierFlags(KeyModifierCtrl);
        f.click(QPointF(150, 100));
        f.click(QPointF(100, 250));
        f.click(QPointF(400, 400));
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_UPDATE, -1, -1},
                                         {MMSG_SELECT_ADD, 0, -1},
                                         {MMSG_UPDATE, -1, -1},
                                         {MMSG_SELECT_ADD, 1, -1},
                                         {MMSG_UPDATE, -1, -1},
                                         {MMSG_SELECT_ADD, 2, -1}}));
        QVERIFY(a->selected && b->selected && c->selected);
        QCOMPARE(f.manager.currentShape(), c);
        setKeyModifierFlags(0);

        const int before = f.undoIndex();
        f.drag(QPointF(400, 400), QPointF(420, 430));
        QCOMPARE(a->points, (Points{{120, 130}, {220, 130}}));
        QCOMPARE(b->points, (Points{{120, 230}, {220, 330}}));
        QCOMPARE(c->points, Points{QPointF(420, 430)});
        QCOMPARE(f.undoIndex(), before + 1);
        f.manager.undoStack()->undo();
        QCOMPARE(a->points, (Points{{100, 100}, {200, 100}}));
        QCOMPARE(b->points, (Points{{100, 200}, {200, 300}}));
        QCOMPARE(c->points, Points{QPointF(400, 400)});
        // Undone, each is hit where it is drawn again.
        QVERIFY(a->hitTest(QPointF(150, 100)));
        QVERIFY(!a->hitTest(QPointF(170, 130)));
    }

    void clickWithoutAMoveRecordsNothing()
    {
        ManagerFixture f;
        f.draw(TOOL_LINE, {{100, 100}, {200, 100}});
        const int before = f.undoIndex();
        f.press(QPointF(150, 100));
        f.release(QPointF(150, 100));
        QCOMPARE(f.undoIndex(), before);
    }

    // The handles of a frame shape move the corners and edges their numbers name, and
    // the cursor over each shows its direction.
    void frameHandles_data()
    {
        QTest::addColumn<Points>("corners");
        QTest::addColumn<QPointF>("handle");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Points>("after");
        const Points down{{100, 100}, {300, 200}};
        const Points up{{300, 200}, {100, 100}};
        const Points rising{{100, 200}, {300, 100}};
        const QPointF by(10, 20);
        QTest::newRow("0, drawn down") << down << QPointF(100, 100) << 8 << Points{{110, 120}, {300, 200}};
        QTest::newRow("1") << down << QPointF(100, 150) << 6 << Points{{110, 100}, {300, 200}};
        QTest::newRow("2") << down << QPointF(100, 200) << 7 << Points{{110, 100}, {300, 220}};
        QTest::newRow("3") << down << QPointF(200, 100) << 5 << Points{{100, 120}, {300, 200}};
        QTest::newRow("4") << down << QPointF(200, 200) << 5 << Points{{100, 100}, {300, 220}};
        QTest::newRow("5") << down << QPointF(300, 100) << 7 << Points{{100, 120}, {310, 200}};
        QTest::newRow("6") << down << QPointF(300, 150) << 6 << Points{{100, 100}, {310, 200}};
        QTest::newRow("7") << down << QPointF(300, 200) << 8 << Points{{100, 100}, {310, 220}};
        QTest::newRow("0, drawn from the lower right")
            << up << QPointF(300, 200) << 8 << Points{{310, 220}, {100, 100}};
        QTest::newRow("2, drawn from the lower right")
            << up << QPointF(300, 100) << 7 << Points{{310, 200}, {100, 120}};
        QTest::newRow("0, drawn rising")
            << rising << QPointF(100, 200) << 7 << Points{{110, 220}, {300, 100}};
        QTest::newRow("5, drawn rising")
            << rising << QPointF(300, 200) << 8 << Points{{100, 220}, {310, 100}};
    }
    void frameHandles()
    {
        QFETCH(Points, corners);
        QFETCH(QPointF, handle);
        QFETCH(int, cursor);
        QFETCH(Points, after);
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, corners);
        f.paint();
        f.move(handle);
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 2, cursor}));
        f.drag(handle, handle + QPointF(10, 20));
        QCOMPARE(rect->points, after);
        QCOMPARE(f.undoIndex(), 2);
        f.manager.undoStack()->undo();
        QCOMPARE(rect->points, corners);
    }

    void lineEndsAreDraggedByTheirHandles()
    {
        ManagerFixture f;
        ZtShape* line = f.draw(TOOL_ARROW, {{100, 100}, {300, 100}});
        f.paint();
        f.move(QPointF(300, 100));
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 2, 9}));
        f.drag(QPointF(300, 100), QPointF(300, 250));
        QCOMPARE(line->points, (Points{{100, 100}, {300, 250}}));
        QVERIFY(line->hitTest(QPointF(200, 175)));
    }

    // Every drawing tool shows the cross, over shapes too; the select tool the arrow over
    // nothing.
    void drawingToolsShowTheCross()
    {
        ManagerFixture f;
        f.draw(TOOL_LINE, {{100, 300}, {300, 300}});
        for (int tool : {int(TOOL_RECT), int(TOOL_POLYGON), int(TOOL_POINT), int(TOOL_TEXT)}) {
            f.manager.setActType(tool);
            f.move(QPointF(200, 300));
            QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 2, 2}));
        }
        f.manager.setActType(TOOL_SELECT);
        f.move(QPointF(600, 600));
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 1, 3}));
    }

    // A press where only a label lies drags the label, not the shape; one undo step
    // restores the label's place.
    void labelDrag()
    {
        ManagerFixture f;
        ZtShape* line = f.draw(TOOL_LINE, {{100, 300}, {300, 300}});
        const QPointF onLabel = line->labelRect().center();
        QVERIFY(!line->hitTest(onLabel));
        f.move(onLabel);
        QCOMPARE(f.lastCursor(), (PostedMsg{MMSG_CURSOR, 1, 5}));
        f.drag(onLabel, onLabel + QPointF(40, -60));
        QCOMPARE(line->labelOffset, QPointF(40, -60));
        QCOMPARE(line->points, (Points{{100, 300}, {300, 300}}));
        QCOMPARE(f.undoIndex(), 2);
        f.manager.undoStack()->undo();
        QCOMPARE(line->labelOffset, QPointF(0, 0));
        f.manager.undoStack()->redo();
        QCOMPARE(line->labelOffset, QPointF(40, -60));
    }

    void labelDragStaysInsideTheImage()
    {
        ManagerFixture f;
        ZtShape* line = f.draw(TOOL_LINE, {{100, 300}, {300, 300}});
        const QPointF onLabel = line->labelRect().center();
        f.drag(onLabel, onLabel + QPointF(0, -1000));
        QCOMPARE(line->labelRect().top(), 0.0);
    }

    // Arrow keys move each selected, unlocked, visible shape by a pixel, never out of the
    // image, one undo step per press, also for a press that the image's edge holds back.
    void arrowKeyNudges_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPointF>("delta");
        QTest::newRow("left") << 1 << QPointF(-1, 0);
        QTest::newRow("right") << 2 << QPointF(1, 0);
        QTest::newRow("up") << 3 << QPointF(0, -1);
        QTest::newRow("down") << 4 << QPointF(0, 1);
    }
    void arrowKeyNudges()
    {
        QFETCH(int, direction);
        QFETCH(QPointF, delta);
        ManagerFixture f;
        ZtShape* a = f.draw(TOOL_RECT, {{0, 0}, {100, 100}});
        ZtShape* b = f.draw(TOOL_RECT, {{900, 700}, {1000, 800}});
        ZtShape* c = f.draw(TOOL_LINE, {{400, 400}, {500, 400}});
        ZtShape* d = f.draw(TOOL_POINT, {{600, 600}});
        f.manager.selectRange(0, 3);
        f.manager.setShapeLocked(c, true);
        f.manager.setShapeVisible(d, false);
        const int before = f.undoIndex();
        f.manager.moveSelectedShapes(direction, 1);
        const auto inside = [](const QPointF& p) {
            return p.x() >= 0 && p.y() >= 0 && p.x() <= 1000 && p.y() <= 800;
        };
        for (ZtShape* s : {a, b}) {
            for (const QPointF& p : s->points)
                QVERIFY(inside(p));
        }
        // The shape at the edge the move heads for stays; the other moves.
        const bool forward = delta.x() > 0 || delta.y() > 0;
        QCOMPARE(a->points.first(), forward ? delta : QPointF(0, 0));
        QCOMPARE(b->points.first(), QPointF(900, 700) + (forward ? QPointF(0, 0) : delta));
        QCOMPARE(c->points.first(), QPointF(400, 400));
        QCOMPARE(d->points.first(), QPointF(600, 600));
        QCOMPARE(f.undoIndex(), before + 1);
        f.manager.undoStack()->undo();
        QCOMPARE(a->points.first(), QPointF(0, 0));
        QCOMPARE(b->points.first(), QPointF(900, 700));

        // Only the shape at the edge in that direction is selected now: nothing moves, and
        // the press is still a step of its own.
        ZtShape* held = forward ? b : a;
        const Points edge = held->points;
        f.manager.selectShapeAt(forward ? 1 : 0, false);
        f.manager.moveSelectedShapes(direction, 1);
        QCOMPARE(held->points, edge);
        QCOMPARE(f.undoIndex(), before + 1);
        f.manager.undoStack()->undo();
        QCOMPARE(held->points, edge);
        QCOMPARE(f.undoIndex(), before);
        f.manager.moveSelectedShapes(0, 1);
        QCOMPARE(f.undoIndex(), before);
    }

    void doubleClickEditsTheRow()
    {
        ManagerFixture f;
        ZtShape* line = f.draw(TOOL_LINE, {{100, 100}, {300, 100}});
        f.host.recordAnswer = [](MeasureRecord& record) {
            record.name = QStringLiteral("Edge");
            record.color = QColor(Qt::black);
            return true;
        };
        QVERIFY(f.mouse(QEvent::MouseButtonDblClick, QPointF(200, 100)));
        QCOMPARE(f.host.recordDialogs, 1);
        QCOMPARE(line->name, QStringLiteral("Edge"));
        QCOMPARE(line->color, QColor(Qt::black));
        f.manager.undoStack()->undo();
        QCOMPARE(line->name, QStringLiteral("L1"));
        QCOMPARE(line->color, QColor("red"));

        QVERIFY(!f.mouse(QEvent::MouseButtonDblClick, QPointF(600, 600)));
        f.manager.setActType(TOOL_LINE);
        QVERIFY(!f.mouse(QEvent::MouseButtonDblClick, QPointF(200, 100)));
        QCOMPARE(f.host.recordDialogs, 1);
    }

    void profileFollowsTheCurrentLine()
    {
        ManagerFixture f;
        QSignalSpy profile(&f.manager, &ZtMeasureManager::postProfileMsg);
        f.draw(TOOL_LINE, {{100, 100}, {300, 150}});
        QCOMPARE(profile.last().at(0).toPointF(), QPointF(100, 100));
        QCOMPARE(profile.last().at(1).toPointF(), QPointF(300, 150));
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        QCOMPARE(profile.last().at(1).toPointF(), QPointF(0, 0));
    }

    // The calibration line lies across 0.6 of the visible width through the view's
    // centre, is hit first, moves with every shape drag, reports its length on every
    // paint and never reaches the list or the undo stack.
    void calibrationLine()
    {
        ManagerFixture f;
        setShapeImageSize(QSizeF(2400, 1600));
        f.canvas.visibleWidth = 2000;
        f.canvas.centre = QPointF(1100, 700);
        ZtShape* line = f.draw(TOOL_LINE, {{900, 700}, {1300, 700}});
        f.takeMessages();
        f.manager.setCalibrating(true);
        ZtShape* calibration = f.manager.calibrationLine();
        QVERIFY(calibration);
        QCOMPARE(calibration->points, (Points{{500, 700}, {1700, 700}}));
        QCOMPARE(f.manager.currentShape(), calibration);
        QVERIFY(calibration->selected && !line->selected);
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_CURRENT_CHANGED, -1, -1}}));

        QSignalSpy lengths(&f.manager, &ZtMeasureManager::calibrationLengthChanged);
        f.paint(QSize(2400, 1600));
        QCOMPARE(lengths.size(), 1);
        QCOMPARE(lengths.last().first().toDouble(), 1200.0);

        // Pressed where it overlaps the line, the calibration line wins; its end is dragged.
        f.drag(QPointF(1100, 700), QPointF(1100, 750));
        QCOMPARE(f.manager.currentShape(), calibration);
        QCOMPARE(calibration->points, (Points{{500, 750}, {1700, 750}}));
        f.paint(QSize(2400, 1600));
        f.drag(QPointF(1700, 750), QPointF(1600, 750));
        QCOMPARE(calibration->points, (Points{{500, 750}, {1600, 750}}));
        f.paint(QSize(2400, 1600));
        QCOMPARE(lengths.last().first().toDouble(), 1100.0);
        QCOMPARE(f.manager.undoStack()->count(), 1);
        QVERIFY(!f.manager.shapes().contains(calibration));
        QCOMPARE(f.manager.indexOf(calibration), -1);

        f.manager.setCalibrating(false);
        QCOMPARE(f.manager.calibrationLine(), nullptr);
        QCOMPARE(f.manager.currentShape(), nullptr);
        lengths.clear();
        f.paint(QSize(2400, 1600));
        QCOMPARE(lengths.size(), 0);
    }
};

QTEST_MAIN(TestMeasureTools)
#include "tst_measuretools.moc"
