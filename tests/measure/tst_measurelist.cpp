// The measurement manager's shape list: naming, the row and selection messages in their
// order, removals and the selection after them, selection from the result table, shapes
// handed over from elsewhere, edited result rows, copies, flips and painting.
#include "managertestsupport.h"

#include "shapefactory.h"
#include "ztscalebar.h"
#include "zttext.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <memory>

// Inside QCOMPARE a braced list of this type needs parentheses around it, because the macro splits
// its arguments at commas that stand outside parentheses.
typedef QList<QPointF> Points;

namespace {

// The caller gets a raw pointer and must pass it on: setShapes() takes such shapes into a manager,
// and a shape that stays outside goes into a unique_ptr. Points are set by index from 0 upwards.
ZtShape* newShape(int type, const Points& points)
{
    ZtShape* shape = createShape(type).release();
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    return shape;
}

// Reads the flags of the shapes themselves, in list order, so the result is ascending whatever the
// order of selecting: a range given as 4 to 2 reads back as 2, 3, 4.
QList<int> selectedRows(const ZtMeasureManager& manager)
{
    QList<int> rows;
    for (int i = 0; i < manager.shapes().size(); ++i) {
        if (manager.shapes().at(i)->selected)
            rows << i;
    }
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that one ending in _data supplies
// the rows for the test of the same name. Every test builds its own ManagerFixture, so names start
// at 1 and the undo history is empty.
class TestMeasureList : public QObject
{
    Q_OBJECT

private slots:
    // Names count shapes of the same prefix; adding makes the shape current and then
    // inserts its row.
    void namesAndRowMessages()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        const Msgs first = f.takeMessages();
        // This must be checked before the row message: with the message missing, indexOf() gives
        // -1, and the comparison below would then accept a row insertion at index 0.
        const int current = first.indexOf({MMSG_CURRENT_CHANGED, -1, -1});
        QVERIFY(current >= 0);
        QCOMPARE(first.indexOf({MMSG_ROW_INSERTED, 0, -1}), current + 1);
        f.draw(TOOL_RECT, {{60, 10}, {90, 50}});
        f.draw(TOOL_HLINE, {{10, 100}, {90, 100}});
        f.draw(TOOL_LINE, {{10, 200}, {90, 230}});
        f.draw(TOOL_VLINE, {{300, 200}, {300, 300}});
        f.draw(TOOL_POINT, {{400, 400}});
        f.draw(TOOL_ARROW, {{500, 400}, {600, 400}});
        // The horizontal, free and vertical lines share the prefix L, so one count runs through
        // three tools: L1, L2, L3.
        QCOMPARE(f.shapeNames(), (QStringList{"R1", "R2", "L1", "L2", "L3", "Pt1", "Ao1"}));
        QCOMPARE(f.tableRows, f.shapeNames());

        // The count is by prefix, not by name: after removing R1 the next is again R2.
        f.manager.selectShapeAt(0, false);
        f.manager.removeSelectedShapes();
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        // The old R2 is still in the list, one shape with the prefix R, so the new number is 1 + 1
        // = 2. Two shapes now bear the same name, so a name can't serve as a key to a row.
        QCOMPARE(f.manager.shapes().last()->name, QStringLiteral("R2"));
        QCOMPARE(f.tableRows, f.shapeNames());
    }

    void undoingTheOnlyAdd()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.takeMessages();
        f.manager.undoStack()->undo();
        // The whole list is compared, so an extra message fails as well as a missing one. The row
        // goes before the current shape changes, the reverse of adding.
        QCOMPARE(f.takeMessages(),
                 (Msgs{{MMSG_ROW_REMOVED, 0, -1}, {MMSG_CURRENT_CHANGED, -1, -1}, {MMSG_UPDATE, -1, -1}}));
        QCOMPARE(f.manager.currentShape(), nullptr);
        QVERIFY(f.tableRows.isEmpty());
    }

    // A shape that is not in the list is not removed, and the rows stay.
    void removingAShapeNotInTheList()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.takeMessages();
        // The stranger stays owned by the test. If the refused removal deleted it, the unique_ptr
        // would free it a second time.
        std::unique_ptr<ZtShape> stranger(newShape(ShapePoint, {{5, 5}}));
        f.manager.removeShape(stranger.get());
        f.manager.removeShape(nullptr);
        // The list has only row 0, so one index lies past its end and the other before its start;
        // both must be passed over.
        f.manager.removeShapes({4, -2});
        QCOMPARE(f.shapeNames(), QStringList{"R1"});
        QCOMPARE(f.tableRows, QStringList{"R1"});
        // Row -1 in this message means all rows, as removeAllShapes() sends it. The loss of a
        // single row would show in tableRows above.
        QVERIFY(!f.takeMessages().contains({MMSG_ROW_REMOVED, -1, -1}));
    }

    // Removing rows 1 and 3 of five removes row 3 first; the last shape becomes current;
    // undo puts them back at their rows.
    void removingSelectedRows()
    {
        ManagerFixture f;
        // The lines run from 10 to 90, 110 to 190 and so on, so none touches the one before it.
        for (int i = 0; i < 5; ++i)
            f.draw(TOOL_LINE, {{10.0 + 100 * i, 10}, {90.0 + 100 * i, 10}});
        // Holds the pointers themselves, so the comparison after undo proves that the same objects
        // come back, not copies. The history has to keep removed shapes alive for that.
        const QList<ZtShape*> before = f.manager.shapes();
        f.manager.selectShapeAt(1, false);
        f.manager.selectShapeAt(3, true);
        f.takeMessages();
        f.manager.removeSelectedShapes();
        // Going from the highest row down keeps the remaining numbers valid: with row 1 removed
        // first, the shape of row 3 would already stand at row 2.
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_ROW_REMOVED, 3, -1},
                                         {MMSG_ROW_REMOVED, 1, -1},
                                         {MMSG_CURRENT_CHANGED, -1, -1},
                                         {MMSG_UPDATE, -1, -1}}));
        QCOMPARE(f.shapeNames(), (QStringList{"L1", "L3", "L5"}));
        QCOMPARE(f.manager.currentShape(), before.at(4));
        // L5 was row 4 and is row 2 once two rows before it are gone; it is selected as well as
        // current.
        QCOMPARE(selectedRows(f.manager), QList<int>{2});
        QCOMPARE(f.tableRows, f.shapeNames());

        f.manager.undoStack()->undo();
        QCOMPARE(f.manager.shapes(), before);
        QCOMPARE(f.tableRows, f.shapeNames());
        // Undo also restores the current shape from before the removal, the one that
        // selectShapeAt(3, true) had set.
        QCOMPARE(f.manager.currentShape(), before.at(3));
        f.manager.undoStack()->redo();
        QCOMPARE(f.shapeNames(), (QStringList{"L1", "L3", "L5"}));
    }

    // Locked and hidden shapes go with the selection; with nothing selected the removal
    // still makes the last shape current.
    void removalTakesLockedAndHiddenShapes()
    {
        ManagerFixture f;
        ZtShape* a = f.draw(TOOL_LINE, {{10, 10}, {90, 10}});
        ZtShape* b = f.draw(TOOL_LINE, {{10, 50}, {90, 50}});
        f.draw(TOOL_LINE, {{10, 90}, {90, 90}});
        // Selected while both are still unlocked and visible, so what follows is about the removal
        // alone and not about whether such shapes can be selected.
        f.manager.selectRange(0, 1);
        f.manager.setShapeLocked(a, true);
        f.manager.setShapeVisible(b, false);
        f.manager.removeSelectedShapes();
        QCOMPARE(f.shapeNames(), QStringList{"L3"});

        f.manager.clearSelection();
        // The first removal has already made L3 current. Without this reset the checks below would
        // pass even if the second removal did nothing.
        f.manager.setCurrentShape(nullptr);
        f.manager.removeSelectedShapes();
        QCOMPARE(f.shapeNames(), QStringList{"L3"});
        QCOMPARE(f.manager.currentShape(), f.manager.shapes().first());
        QVERIFY(f.manager.shapes().first()->selected);
        QCOMPARE(f.undoIndex(), 5);
    }

    void selectionFromTheTable_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("posted");
        // The ends may come in either order; they are sorted before the rows are selected.
        QTest::newRow("4 to 2") << 4 << 2 << QList<int>{2, 3, 4} << true;
        QTest::newRow("one row") << 1 << 1 << QList<int>{1} << true;
        // Only the end outside the list is pulled in: 9 becomes 4, the last of five rows.
        QTest::newRow("past the end") << 3 << 9 << QList<int>{3, 4} << true;
        // Rows past the list stand for the current shape (row 4).
        QTest::newRow("all past the end") << 7 << 9 << QList<int>{4} << true;
        // The current shape was selected: the canvas must draw it again.
        QTest::newRow("-1 and 2") << -1 << 2 << QList<int>{} << true;
    }
    void selectionFromTheTable()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, rows);
        QFETCH(bool, posted);
        ManagerFixture f;
        // The last point drawn is the current shape, so row 4 is current and selected when the
        // range arrives.
        for (int i = 0; i < 5; ++i)
            f.draw(TOOL_POINT, {{10.0 + 50 * i, 10}});
        ZtShape* current = f.manager.currentShape();
        f.takeMessages();
        f.manager.selectRange(first, last);
        QCOMPARE(selectedRows(f.manager), rows);
        // Selecting from the table never moves the current shape in these cases. After "one row",
        // row 1 is selected while row 4 is still current, so the two states must not be taken for
        // one.
        QCOMPARE(f.manager.currentShape(), current);
        QCOMPARE(f.takeMessages(), (posted ? Msgs{{MMSG_UPDATE, -1, -1}} : Msgs{}));
    }

    // The range message: -1 clears the selection, a range is clamped to the rows, and
    // rows beyond 32767 survive the packing.
    void packedRanges()
    {
        ManagerFixture f;
        for (int i = 0; i < 5; ++i)
            f.draw(TOOL_POINT, {{10.0 + 50 * i, 10}});
        // Row 5 is one past the last of five rows and is cut back to 4.
        f.manager.selectPackedRange(packRowRange(0, 5));
        QCOMPARE(selectedRows(f.manager), (QList<int>{0, 1, 2, 3, 4}));
        f.manager.selectPackedRange(-1);
        QCOMPARE(selectedRows(f.manager), QList<int>{});
        f.manager.selectPackedRange(packRowRange(3, 1));
        QCOMPARE(selectedRows(f.manager), (QList<int>{1, 2, 3}));

        int first = 0;
        int last = 0;
        // 40000 fits in 16 unsigned bits but not in signed ones: read back as a signed value it
        // would be 40000 - 65536 = -25536.
        QVERIFY(unpackRowRange(packRowRange(2, 40000), first, last));
        QCOMPARE(first, 2);
        QCOMPARE(last, 40000);
        // A row too large for 16 bits stops at 65535. Plain truncation would give 100000 - 65536 =
        // 34464, a valid-looking but wrong row.
        QVERIFY(unpackRowRange(packRowRange(0, 100000), first, last));
        QCOMPARE(last, 0xFFFF);
        QVERIFY(!unpackRowRange(-1, first, last));
    }

    void selectShapeAtKeepsOrReplaces()
    {
        ManagerFixture f;
        for (int i = 0; i < 3; ++i)
            f.draw(TOOL_POINT, {{10.0 + 50 * i, 10}});
        // The second argument tells whether the earlier selection is kept: false replaces it, true
        // adds to it.
        f.manager.selectShapeAt(0, false);
        f.manager.selectShapeAt(1, true);
        QCOMPARE(selectedRows(f.manager), (QList<int>{0, 1}));
        QCOMPARE(f.manager.currentShape(), f.manager.shapes().at(1));
        // No shape stands at row 7, so no new one is selected. The current shape, row 1, stays
        // selected, and row 0 drops out because the selection is not kept.
        f.manager.selectShapeAt(7, false);
        QCOMPARE(selectedRows(f.manager), QList<int>{1});
    }

    // Shapes handed over (from an image's annotation or another view): rows 0 .. n-1,
    // the last one current, nothing to undo; replacing a list deletes what it held.
    void setShapes()
    {
        ManagerFixture f;
        // An empty list given to an empty manager must be silent, with no message about a current
        // shape either.
        f.manager.setShapes({});
        QVERIFY(f.takeMessages().isEmpty());
        const QList<ZtShape*> three{newShape(ShapeRect, {{1, 1}, {5, 5}}),
                                    newShape(ShapeArbLine, {{1, 1}, {9, 9}}), newShape(ShapePoint, {{3, 3}})};
        f.manager.setShapes(three);
        // Here the rows come first and one message about the current shape closes the list,
        // whereas drawing a shape announces the current shape before its row.
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_ROW_INSERTED, 0, -1},
                                         {MMSG_ROW_INSERTED, 1, -1},
                                         {MMSG_ROW_INSERTED, 2, -1},
                                         {MMSG_CURRENT_CHANGED, -1, -1}}));
        QCOMPARE(f.manager.currentShape(), three.at(2));
        QCOMPARE(selectedRows(f.manager), QList<int>{2});
        QVERIFY(!f.manager.undoStack()->canUndo());

        // Drawing and undoing leaves a command that can still be redone and that holds a shape
        // outside the list. The next setShapes() has to drop it, hence the count of 0 below.
        f.draw(TOOL_LINE, {{100, 100}, {200, 100}});
        f.manager.undoStack()->undo();
        // The first shape is in the old list and in the new one, so it must survive the
        // replacement. The other two of the old list are deleted, and their pointers in three must
        // not be used after this.
        f.manager.setShapes({newShape(ShapeEllipse, {{1, 1}, {5, 5}}), three.at(0)});
        QCOMPARE(f.manager.shapes().size(), 2);
        QCOMPARE(f.manager.shapes().at(1), three.at(0));
        QCOMPARE(f.manager.undoStack()->count(), 0);
    }

    // Shapes handed to a manager whose list is empty but whose history is not (every
    // shape was removed) start a new history: no undo brings the removed shapes back in
    // place of the new ones.
    void setShapesAfterRemovingAll()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        // This removal can be undone, so the list is empty while the history still holds the
        // rectangle.
        f.manager.removeAllShapes();
        ZtShape* loaded = newShape(ShapeArbLine, {{1, 1}, {9, 9}});
        f.manager.setShapes({loaded});
        // With a new history there is nothing to undo, and the call leaves the list alone. Had the
        // old history stayed, the rectangle would return here.
        f.manager.undoStack()->undo();
        QCOMPARE(f.manager.shapes(), QList<ZtShape*>{loaded});
        QCOMPARE(f.tableRows, QStringList{loaded->name});
    }

    // Editing a row applies only the fields that changed, as one undo step.
    void applyingAnEditedRow_data()
    {
        // Start, end and centre are in the row's unit, the expected points in pixels. With
        // resolution 0 the two are the same. In the centre rows start and end repeat what the row
        // already holds, so the centre is the only point edited.
        QTest::addColumn<double>("resolution");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("centreShift");
        QTest::addColumn<Points>("points");
        QTest::newRow("start") << 0.0 << QPointF(14, 10) << QPointF(30, 10) << QPointF()
                               << Points{{14, 10}, {30, 10}};
        QTest::newRow("end") << 0.0 << QPointF(10, 10) << QPointF(30, 40) << QPointF()
                             << Points{{10, 10}, {30, 40}};
        QTest::newRow("centre") << 0.0 << QPointF(10, 10) << QPointF(30, 10) << QPointF(5, 7)
                                << Points{{15, 17}, {35, 17}};
        // 0.5 µm per pixel: 10 units are 20 pixels.
        QTest::newRow("centre, calibrated")
            << 2e6 << QPointF(5, 5) << QPointF(15, 5) << QPointF(10, 0) << Points{{30, 10}, {50, 10}};
        // The line from 10 to 30 pixels reads as 5 to 15 in the row. The edited start of 7 becomes
        // 7 / 0.5 = 14 pixels, while the end stays at 30.
        QTest::newRow("start, calibrated")
            << 2e6 << QPointF(7, 5) << QPointF(15, 5) << QPointF() << Points{{14, 10}, {30, 10}};
    }
    void applyingAnEditedRow()
    {
        QFETCH(double, resolution);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPointF, centreShift);
        QFETCH(Points, points);
        ManagerFixture f;
        // Resolution and unit must be set before the records are read, since the same scale turns
        // the edited values back into pixels.
        f.host.resolution = resolution;
        f.host.unit = 2;
        ZtShape* line = f.draw(TOOL_LINE, {{10, 10}, {30, 10}});
        // The point takes over as current shape, so finding the line current at the end proves
        // that applying the row made it so.
        f.draw(TOOL_POINT, {{500, 500}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        MeasureRecord record = records.first();
        record.start = start;
        record.end = end;
        record.center += centreShift;
        record.color = QColor(Qt::black);
        const int before = f.undoIndex();
        f.manager.applyMeasureRecord(record);
        QCOMPARE(line->points, points);
        QCOMPARE(line->color, QColor(Qt::black));
        QCOMPARE(f.manager.currentShape(), line);
        // Points and colour change together in one step, so the single undo below has to bring
        // both back.
        QCOMPARE(f.undoIndex(), before + 1);
        f.manager.undoStack()->undo();
        QCOMPARE(line->points, (Points{{10, 10}, {30, 10}}));
        QCOMPARE(line->color, QColor("red"));
    }

    void applyingAnUnchangedRowRecordsNothing()
    {
        ManagerFixture f;
        // A scale of 3 leaves fractions that no double holds exactly, so points turned into the
        // row's unit and back can differ slightly from the originals. Such rounding must not count
        // as an edit, or an untouched row would fill the history.
        f.host.resolution = 3e6;
        f.host.unit = 3;
        ZtShape* line = f.draw(TOOL_LINE, {{10, 10}, {31, 17}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        const int before = f.undoIndex();
        f.manager.applyMeasureRecord(records.first());
        QCOMPARE(line->points, (Points{{10, 10}, {31, 17}}));
        QCOMPARE(f.undoIndex(), before);

        MeasureRecord outside = records.first();
        // A record finds its shape by index, not by name. The list has one row, so index 5 matches
        // nothing and the new name is dropped.
        outside.index = 5;
        outside.name = QStringLiteral("X");
        f.manager.applyMeasureRecord(outside);
        QCOMPARE(line->name, QStringLiteral("L1"));
    }

    // A point typed into a row that no image can hold (not a number, infinite, or far
    // beyond any image) is left out; the row's other fields still apply. A wide dashed
    // rectangle with a corner at 1e20 takes minutes to paint.
    void applyingUnusablePointsLeavesTheShape_data()
    {
        // A default point stands for "leave this field as the record has it"; each row spoils just
        // one of the two.
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("centre");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("start not a number") << QPointF(nan, 10) << QPointF();
        QTest::newRow("start infinite") << QPointF(10, -inf) << QPointF();
        // This value is finite, so a test for infinity and NaN alone would let it through; the
        // size has to be limited too.
        QTest::newRow("start far outside") << QPointF(1e20, 10) << QPointF();
        QTest::newRow("centre not a number") << QPointF() << QPointF(60, nan);
        QTest::newRow("centre infinite") << QPointF() << QPointF(inf, 30);
    }
    void applyingUnusablePointsLeavesTheShape()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, centre);
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{10, 10}, {110, 50}});
        // Width and style are set on the shape itself before the records are read, so the row
        // carries them as unchanged values and the colour is its only usable edit.
        rect->penWidth = 3;
        rect->penStyle = 1;
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        MeasureRecord record = records.first();
        // isNull() is true only when both coordinates are zero. A point with a NaN is not null, so
        // it does reach the record.
        if (!start.isNull())
            record.start = start;
        if (!centre.isNull())
            record.center = centre;
        record.color = QColor(Qt::black);
        f.manager.applyMeasureRecord(record);
        QCOMPARE(rect->points, (Points{{10, 10}, {110, 50}}));
        QCOMPARE(rect->color, QColor(Qt::black));
        // The point lies on the left edge, x = 10, halfway between the corners at y = 10 and 50.
        // It shows that hit testing still works from the old points.
        QVERIFY(rect->hitTest(QPointF(10, 30)));
    }

    void applyingTextNameAndShownLabels()
    {
        ManagerFixture f;
        // The text tool gets its text from the host, so the answer must be in place before the
        // shape is drawn.
        f.host.textAnswer = QStringLiteral("first");
        ZtShape* text = f.draw(TOOL_TEXT, {{10, 10}, {200, 60}});
        ZtShape* rect = f.draw(TOOL_RECT, {{300, 300}, {400, 400}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        // The edit is made on a copy, and the record of the rectangle at row 1 is used further
        // down.
        MeasureRecord edit = records.at(0);
        edit.text = QStringLiteral("second");
        edit.visible = false;
        // The shape is still unlocked when the row arrives, so a lock set in the same row does not
        // hold back the other edits.
        edit.locked = true;
        edit.name = QStringLiteral("Note");
        edit.penStyle = 2;
        edit.penWidth = 3;
        f.manager.applyMeasureRecord(edit);
        QCOMPARE(text->text(), QStringLiteral("second"));
        QVERIFY(!text->visible && text->locked);
        QCOMPARE(text->name, QStringLiteral("Note"));
        QCOMPARE(text->penStyle, 2);
        QCOMPARE(text->penWidth, 3);
        // One undo takes back all six fields, so they must have been recorded as one step.
        f.manager.undoStack()->undo();
        QCOMPARE(text->text(), QStringLiteral("first"));
        QVERIFY(text->visible && !text->locked);
        QCOMPARE(text->name, QStringLiteral("T1"));
        QCOMPARE(text->penStyle, 0);
        QCOMPARE(text->penWidth, 0);

        // The shown labels change at once and stay through undo.
        MeasureRecord labels = records.at(1);
        labels.labelsShown = LabelArea | LabelPerimeter;
        f.manager.applyMeasureRecord(labels);
        QCOMPARE(rect->labelsShown, LabelArea | LabelPerimeter);
    }

    // A locked shape takes no edit from a row but its unlocking (which may bring edits
    // made after it); a refused edit asks for the row again, to show the shape as it is.
    void lockedShapesRefuseRowEdits()
    {
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{300, 300}, {400, 400}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        MeasureRecord lock = records.first();
        lock.locked = true;
        f.manager.applyMeasureRecord(lock);
        QVERIFY(rect->locked);
        // Locking has marked the row itself. Taking the marks here leaves only those of the
        // refused edit for the check below.
        f.manager.takeChangedRows();
        const int before = f.undoIndex();
        const QColor colour = rect->color;
        const int shown = rect->labelsShown;

        // Copied from the lock record, so it still says locked; that is what makes it a plain edit
        // of a locked shape.
        MeasureRecord edit = lock;
        edit.name = QStringLiteral("Moved");
        edit.color = QColor(Qt::black);
        edit.visible = false;
        edit.labelsShown = LabelArea;
        edit.center += QPointF(40, 0);
        f.takeMessages();
        f.manager.applyMeasureRecord(edit);
        QCOMPARE(rect->name, QStringLiteral("R1"));
        QCOMPARE(rect->color, colour);
        QVERIFY(rect->visible);
        QCOMPARE(rect->labelsShown, shown);
        QCOMPARE(rect->points, (Points{{300, 300}, {400, 400}}));
        QCOMPARE(f.undoIndex(), before);
        // Nothing in the shape changed, yet an update is sent and row 0 is marked. The table still
        // shows the values typed in and reads the true ones back only when told to.
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_UPDATE, -1, -1}}));
        QCOMPARE(f.manager.takeChangedRows(), QList<int>{0});

        // The same record with the lock taken off goes through as a whole: the name changes, and
        // the centre moved by 40 carries x from 300 and 400 to 340 and 440.
        edit.locked = false;
        f.manager.applyMeasureRecord(edit);
        QVERIFY(!rect->locked);
        QCOMPARE(rect->name, QStringLiteral("Moved"));
        QCOMPARE(rect->points, (Points{{340, 300}, {440, 400}}));
    }

    // Every road that changes a shape marks its row, selected or not; a change of all
    // marks every row; taking the rows clears them.
    void changedRowsFollowEveryChange()
    {
        ManagerFixture f;
        ZtShape* first = f.draw(TOOL_RECT, {{10, 10}, {100, 100}});
        f.draw(TOOL_POINT, {{500, 500}});
        f.draw(TOOL_POINT, {{600, 500}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        MeasureRecord hide = records.first();
        hide.visible = false;
        f.manager.applyMeasureRecord(hide);
        // Selecting another shape leaves the hidden one unselected, so the undo below changes a
        // row outside the selection.
        f.manager.selectShapeAt(2, false);
        // Drops the marks made so far by drawing, hiding and selecting, so that the next take
        // shows the undo alone.
        f.manager.takeChangedRows();
        QVERIFY(!first->selected);
        f.manager.undoStack()->undo();
        QVERIFY(first->visible);
        QCOMPARE(f.manager.takeChangedRows(), QList<int>{0});
        QCOMPARE(f.manager.takeChangedRows(), QList<int>());
        f.manager.flipShapesVertically();
        QCOMPARE(f.manager.takeChangedRows(), (QList<int>{0, 1, 2}));
    }

    // A row that changes only the shown labels of the current shape still asks the canvas
    // to repaint and the table to refresh the row.
    void changingOnlyTheShownLabelsIsReported()
    {
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{300, 300}, {400, 400}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        MeasureRecord labels = records.first();
        labels.labelsShown = LabelArea;
        f.takeMessages();
        const int before = f.undoIndex();
        f.manager.applyMeasureRecord(labels);
        QCOMPARE(rect->labelsShown, int(LabelArea));
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_UPDATE, -1, -1}}));
        QCOMPARE(f.undoIndex(), before);

        // The shape already has these labels, so the same row applied again is no change and sends
        // nothing.
        f.manager.applyMeasureRecord(labels);
        QCOMPARE(f.takeMessages(), Msgs());
    }

    void clearingAndRemovingAll()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.draw(TOOL_LINE, {{10, 100}, {50, 100}});
        f.takeMessages();
        f.manager.removeAllShapes();
        // One message with row -1 stands for both rows. The current shape changes before the rows
        // go, whereas removing selected rows reports it after them.
        QCOMPARE(f.takeMessages(),
                 (Msgs{{MMSG_CURRENT_CHANGED, -1, -1}, {MMSG_ROW_REMOVED, -1, -1}, {MMSG_UPDATE, -1, -1}}));
        QVERIFY(f.manager.shapes().isEmpty());
        f.manager.undoStack()->undo();
        QCOMPARE(f.shapeNames(), (QStringList{"R1", "L1"}));
        QCOMPARE(f.tableRows, f.shapeNames());

        // Unlike removeAllShapes(), this empties the history too, so the shapes can't be brought
        // back. A second call finds an empty list and must leave the history at 0.
        f.manager.clearShapes();
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.manager.undoStack()->count(), 0);
        f.manager.clearShapes();
        QCOMPARE(f.manager.undoStack()->count(), 0);
    }

    // Deleting everything also drops the history first, whose commands still hold
    // removed shapes; nothing deleted is drawn or hit afterwards.
    void deleteAllShapes()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        f.draw(TOOL_LINE, {{10, 100}, {50, 100}});
        f.draw(TOOL_POINT, {{300, 300}});
        f.manager.selectShapeAt(1, false);
        f.manager.removeSelectedShapes();
        // The first undo puts the line back and the second takes the point out again. Two shapes
        // are then in the list and the point is held by the history alone, so both owners have
        // something to free.
        f.manager.undoStack()->undo();
        f.manager.undoStack()->undo();
        // Gives the manager a calibration line, which lies outside the shape list and has to go
        // with the shapes.
        f.manager.setCalibrating(true);
        f.takeMessages();
        f.manager.deleteAllShapes();
        // A single update is sent, with 0 where the other tests expect -1, and there is no message
        // about rows or the current shape, although the current shape is now null.
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_UPDATE, 0, -1}}));
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.manager.calibrationLine(), nullptr);
        QCOMPARE(f.manager.currentShape(), nullptr);
        QCOMPARE(f.manager.undoStack()->count(), 0);
        const QImage image = f.paint();
        // Every pixel is compared with a blank white image of the same size and format, so a
        // leftover of a shape or of the calibration line would show anywhere.
        QVERIFY(image == [] {
            QImage white(1000, 800, QImage::Format_RGB32);
            white.fill(Qt::white);
            return white;
        }());
        // This was a point on the upper edge of the deleted rectangle; a pointer left behind would
        // be hit here.
        f.click(QPointF(30, 10));
        QCOMPARE(f.manager.currentShape(), nullptr);
    }

    void clonesAreDeepCopies()
    {
        ManagerFixture f;
        f.host.textAnswer = QStringLiteral("label");
        f.draw(TOOL_TEXT, {{10, 10}, {200, 60}});
        f.manager.addScaleBar(250, 0);
        f.draw(TOOL_ARROW, {{100, 300}, {200, 350}});
        // The list starts with an entry of its own to show that cloneShapes() empties it first:
        // the size below is 3, not 4.
        QList<ZtShape*> copies{nullptr};
        f.manager.cloneShapes(copies);
        QCOMPARE(copies.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const ZtShape* original = f.manager.shapes().at(i);
            QVERIFY(copies.at(i) != original);
            QCOMPARE(copies.at(i)->type, original->type);
            QCOMPARE(copies.at(i)->name, original->name);
            QCOMPARE(copies.at(i)->points, original->points);
            QCOMPARE(copies.at(i)->decorationPoints, original->decorationPoints);
        }
        QCOMPARE(copies.at(0)->text(), QStringLiteral("label"));
        QCOMPARE(copies.at(1)->length(), 250.0);
        ZtMeasureManager other;
        // The second manager takes over the copies, so both managers free their own shapes at the
        // end. An object shared between them would be freed twice.
        other.setShapes(copies);
        QCOMPARE(other.shapes().size(), 3);
    }

    void flipsMirrorEveryShapeAndTheCalibrationLine()
    {
        ManagerFixture f;
        // The mirrored values follow from this size: x becomes 1918 - x and y becomes 1078 - y,
        // each 2 less than the width or height. The start (0, 10) goes to (1918, 10) and then to
        // (1918, 1068).
        setShapeImageSize(QSizeF(1920, 1080));
        ZtShape* line = f.draw(TOOL_LINE, {{0, 10}, {1918, 20}});
        f.manager.setCalibrating(true);
        f.takeMessages();
        f.manager.flipShapesHorizontally();
        QCOMPARE(line->points, (Points{{1918, 10}, {0, 20}}));
        // The calibration line ran from x = 200 to 800: 1918 - 200 = 1718 and 1918 - 800 = 1118.
        QCOMPARE(f.manager.calibrationLine()->points, (Points{{1718, 400}, {1118, 400}}));
        f.manager.flipShapesVertically();
        QCOMPARE(line->points, (Points{{1918, 1068}, {0, 1058}}));
        QCOMPARE(f.manager.calibrationLine()->points, (Points{{1718, 678}, {1118, 678}}));
        QCOMPARE(f.takeMessages(), (Msgs{{MMSG_UPDATE, -1, -1}, {MMSG_UPDATE, -1, -1}}));
        // The middle of the flipped line, (1918 + 0) / 2 = 959 and (1068 + 1058) / 2 = 1063. It
        // shows that hit testing follows the new points.
        QVERIFY(line->hitTest(QPointF(959, 1063)));
        // The one step is the drawing of the line; flips are not recorded.
        QCOMPARE(f.manager.undoStack()->count(), 1);
    }

    // Later shapes are painted over earlier ones; hidden ones not at all.
    void paintingOrder()
    {
        ManagerFixture f;
        // The halves put both lines through pixel centres, so pixel (200, 100), where they cross,
        // and the others read below lie right on a line.
        ZtShape* first = f.draw(TOOL_LINE, {{100.5, 100.5}, {300.5, 100.5}});
        ZtShape* second = f.draw(TOOL_VLINE, {{200.5, 50.5}, {200.5, 150.5}});
        // A selected shape may be painted with more than its line, so the selection is cleared
        // before pixels are compared with the plain colours.
        f.manager.clearSelection();
        QImage image = f.paint();
        QCOMPARE(QColor(image.pixel(200, 100)), second->color);
        QCOMPARE(QColor(image.pixel(150, 100)), first->color);
        f.manager.setShapeVisible(second, false);
        image = f.paint();
        QCOMPARE(QColor(image.pixel(200, 100)), first->color);
        // Only the vertical line passed here, so the pixel must be blank once it is hidden.
        QCOMPARE(QColor(image.pixel(200, 60)), QColor(Qt::white));
    }
};

// The .moc file has to be included after the class because the class with Q_OBJECT is declared in
// a .cpp file.
QTEST_MAIN(TestMeasureList)
#include "tst_measurelist.moc"
