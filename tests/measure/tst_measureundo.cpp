// Undo and redo of every recorded edit (add, move, remove, property edits, removal of all
// shapes, clearing), and a long random run of adds, moves, removals, edits, undos, redos
// and clears checked step by step against a plain model of the list and its history.
#include "managertestsupport.h"

#include "shapenames.h"

#include <QRandomGenerator>
#include <QtTest>

// Drives a measure manager through drawing, moving, editing, removing and clearing shapes, and
// checks what undo and redo leave behind. The first four tests follow fixed scripts with known
// results. The last applies random operations both to the manager and to Model, which keeps a
// whole copy of the expected list per step instead of commands, and compares the two as it goes.
// moved() works out the hold at the image's edge independently, so a slip in the manager's
// arithmetic shows up as a difference.
typedef QList<QPointF> Points;

namespace {

// What the model knows of a shape.
struct ModelShape {
    int type;
    QString name;
    Points points;
    QColor color;
};

// The list comparison in the random run goes through this operator, so a field added to ModelShape
// stays unchecked until it is compared here too.
bool operator==(const ModelShape& a, const ModelShape& b)
{
    return a.type == b.type && a.name == b.name && a.points == b.points && a.color == b.color;
}

// The list as a sequence of states, one per command on the undo stack.
class Model
{
public:
    // A reference into the history, good only until the next push() or clear(): copy the list,
    // change the copy, push that.
    QList<ModelShape>& state() { return history[index]; }
    // Undone states go first, as a new command drops those that could be redone. After three
    // pushes and one undo, index is 2 of four states; the next push erases state 3 and puts its
    // own there.
    void push(const QList<ModelShape>& next)
    {
        history.erase(history.begin() + index + 1, history.end());
        history.append(next);
        ++index;
    }
    // Stops at state 0, the empty start, because undo on an exhausted stack changes nothing;
    // redo() stops at the last state likewise.
    void undo() { index = std::max(0, index - 1); }
    void redo() { index = std::min(int(history.size()) - 1, index + 1); }
    // One empty state remains, not none, so that state() still has an entry at index 0.
    void clear() { history = {QList<ModelShape>()}, index = 0; }
    // Counts the shapes now in the list whose type has the same label prefix, so it must run
    // before the new shape is pushed. It is a count, not the highest number: with L1, L2 and L3
    // present and L1 removed, the next line is L3 again.
    QString nextName(int type)
    {
        int count = 0;
        for (const ModelShape& s : state())
            count += shapeLabelPrefix(s.type) == shapeLabelPrefix(type) ? 1 : 0;
        return shapeLabelPrefix(type) + QString::number(count + 1);
    }

    QList<QList<ModelShape>> history{QList<ModelShape>()};
    int index = 0;
};

// Shifts a shape by delta, shortened on each axis so that its bounding box stays in the image. In
// a width of 1000, a shape from x 950 to 990 moved by 60 would end at 1050, so delta becomes 10
// and every point shifts by that, which keeps the form. The list must not be empty.
Points moved(Points points, QPointF delta, const QSizeF& image)
{
    double left = points.first().x(), right = left, top = points.first().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (left + delta.x() < 0)
        delta.setX(-left);
    if (image.width() < right + delta.x())
        delta.setX(image.width() - right);
    if (top + delta.y() < 0)
        delta.setY(-top);
    if (image.height() < bottom + delta.y())
        delta.setY(image.height() - bottom);
    for (QPointF& p : points)
        p += delta;
    return points;
}

} // namespace

class TestMeasureUndo : public QObject
{
    Q_OBJECT

private slots:
    // A drawn line is removed by undo and comes back at the end of the list, with its
    // name, as the current shape.
    void addUndoRedo()
    {
        ManagerFixture f;
        f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        ZtShape* line = f.draw(TOOL_LINE, {{100, 100}, {200, 150}});
        // Makes the rectangle current, so that the line being current after the redo is the redo's
        // doing and not left over from drawing it.
        f.manager.selectShapeAt(0, false);
        f.takeMessages();
        f.manager.undoStack()->undo();
        QCOMPARE(f.shapeNames(), QStringList{"R1"});
        QVERIFY(f.takeMessages().contains({MMSG_ROW_REMOVED, 1, -1}));
        f.manager.undoStack()->redo();
        QCOMPARE(f.manager.shapes().last(), line);
        QCOMPARE(line->name, QStringLiteral("L1"));
        QCOMPARE(f.manager.currentShape(), line);
        QVERIFY(line->selected && !f.manager.shapes().first()->selected);
        QVERIFY(f.takeMessages().contains({MMSG_ROW_INSERTED, 1, -1}));
        QCOMPARE(f.tableRows, f.shapeNames());
    }

    // Undo puts the points back exactly, whatever a kind's own point rule says, and the
    // shape is hit where it is drawn again.
    void moveUndoRestoresThePoints_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<Points>("clicks");
        QTest::newRow("horizontal line") << int(TOOL_HLINE) << Points{{100, 100}, {300, 100}};
        QTest::newRow("vertical line") << int(TOOL_VLINE) << Points{{100, 100}, {100, 300}};
        QTest::newRow("arrow") << int(TOOL_ARROW) << Points{{100, 100}, {300, 200}};
        QTest::newRow("polygon") << int(TOOL_POLYGON) << Points{{100, 100}, {300, 100}, {200, 250}};
    }
    void moveUndoRestoresThePoints()
    {
        QFETCH(int, tool);
        QFETCH(Points, clicks);
        ManagerFixture f;
        ZtShape* shape = f.draw(tool, clicks);
        const Points before = shape->points;
        const Points decoration = shape->decorationPoints;
        // Even passes go right and odd ones down, 15 times 3 pixels each, so the shape ends 45
        // pixels off on both axes, far enough that its old place is no longer hit. Each call is a
        // step of its own, hence 30 undos below.
        for (int i = 0; i < 30; ++i)
            f.manager.moveSelectedShapes(i % 2 ? 4 : 2, 3);
        const QPointF onShape = (before.at(0) + before.at(1)) / 2;
        QVERIFY(!shape->hitTest(onShape));
        for (int i = 0; i < 30; ++i)
            f.manager.undoStack()->undo();
        QCOMPARE(shape->points, before);
        QCOMPARE(shape->decorationPoints, decoration);
        QVERIFY(shape->hitTest(onShape));
        // Redoes only the first of the 30 moves, the one to the right, so y stays as it was.
        f.manager.undoStack()->redo();
        QCOMPARE(shape->points.first(), before.first() + QPointF(3, 0));
    }

    void propertyEditsUndoAsOneStep()
    {
        ManagerFixture f;
        ZtShape* rect = f.draw(TOOL_RECT, {{10, 10}, {50, 50}});
        QList<MeasureRecord> records;
        f.manager.measureRecords(records);
        records[0].color = QColor(Qt::green);
        records[0].penWidth = 4;
        f.manager.applyMeasureRecord(records.first());
        QCOMPARE(rect->color, QColor(Qt::green));
        QCOMPARE(rect->penWidth, 4);
        f.manager.undoStack()->undo();
        QCOMPARE(rect->color, QColor("blue"));
        QCOMPARE(rect->penWidth, 0);
        f.manager.undoStack()->redo();
        QCOMPARE(rect->color, QColor(Qt::green));
        QCOMPARE(rect->penWidth, 4);
    }

    void removeAllUndoRedo()
    {
        ManagerFixture f;
        // A braced list is evaluated left to right, so the rectangle is drawn first and the order
        // matches the manager's. The pointers are compared later: undo has to bring back the same
        // objects, not copies.
        const QList<ZtShape*> shapes{f.draw(TOOL_RECT, {{10, 10}, {50, 50}}), f.draw(TOOL_POINT, {{90, 90}})};
        f.manager.removeAllShapes();
        f.manager.undoStack()->undo();
        QCOMPARE(f.manager.shapes(), shapes);
        QCOMPARE(f.manager.currentShape(), shapes.last());
        f.manager.undoStack()->redo();
        QVERIFY(f.manager.shapes().isEmpty());
        QCOMPARE(f.manager.currentShape(), nullptr);
        // Drawing after the removal drops the undone adds' history and keeps the removal.
        f.draw(TOOL_LINE, {{10, 10}, {50, 50}});
        // The first undo takes the line away, the second takes back the removal.
        f.manager.undoStack()->undo();
        f.manager.undoStack()->undo();
        QCOMPARE(f.manager.shapes(), shapes);
    }

    // A long random run against the model: the list (types, names, points, colours), the
    // table as the row messages build it, the undo position and the selection.
    void randomRunMatchesTheModel()
    {
        // The seed is fixed unless the variable is set, so a run can be repeated; each failure
        // message carries the seed to set.
        const quint32 seed = qEnvironmentVariableIsSet("MIRELVA_UNDO_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("MIRELVA_UNDO_SEED"))
                                 : 20240611u;
        QRandomGenerator random(seed);
        ManagerFixture f;
        // Without an answer the text dialog counts as cancelled and the text tool would leave no
        // shape, while the model expects one.
        f.host.textAnswer = QStringLiteral("t");
        const QSizeF image = shapeImageSize;
        Model model;
        const auto anyPoint = [&] { return QPointF(random.bounded(1001), random.bounded(801)); };
        const auto anyColor = [&] { return QColor::fromRgb(random.generate() | 0xFF000000u); };
        // Picks each row with a chance of one in three, in ascending order, which the removal and
        // the selection check below rely on. The first pick replaces the selection and the others
        // add to it.
        const auto chooseRows = [&](QList<int>& rows) {
            rows.clear();
            const int n = f.manager.shapes().size();
            for (int i = 0; i < n; ++i) {
                if (random.bounded(3) == 0)
                    rows << i;
            }
            f.manager.clearSelection();
            for (int i = 0; i < rows.size(); ++i)
                f.manager.selectShapeAt(rows.at(i), i > 0);
        };
        QList<int> rows;
        for (int step = 0; step < 2000; ++step) {
            const int op = random.bounded(100);
            QString what;
            if (op < 30) {
                what = QStringLiteral("add");
                static const int tools[] = {TOOL_RECT,  TOOL_ELLIPSE, TOOL_HLINE,   TOOL_VLINE, TOOL_LINE,
                                            TOOL_ARROW, TOOL_POINT,   TOOL_POLYGON, TOOL_TEXT,  0};
                const int tool = tools[random.bounded(10)];
                ModelShape shape;
                if (tool == 0) {
                    shape.type = ShapeScaleBar;
                    // The tool code 0 stands for the scale bar in this table; its one point is
                    // expected in the middle of the area anyPoint draws from.
                    shape.points = {QPointF(500, 400)};
                    f.manager.addScaleBar(float(random.bounded(1, 500)), 0);
                } else {
                    shape.type = toolShapeType(tool);
                    Points clicks{anyPoint()};
                    // A polygon gets 3 to 6 vertices in all, the point tool one click and the
                    // other tools two.
                    const int more = tool == TOOL_POINT     ? 0
                                     : tool == TOOL_POLYGON ? 2 + random.bounded(4)
                                                            : 1;
                    for (int i = 0; i < more; ++i)
                        clicks << anyPoint();
                    f.draw(tool, clicks);
                    shape.points = clicks;
                    // The second click of a horizontal line gives only its x: clicks at (100, 100)
                    // and (300, 150) make a line to (300, 100).
                    if (tool == TOOL_HLINE)
                        shape.points[1].setY(clicks[0].y());
                    if (tool == TOOL_VLINE)
                        shape.points[1].setX(clicks[0].x());
                }
                shape.name = model.nextName(shape.type);
                shape.color = QColor(defaultShapeColor(shape.type));
                QList<ModelShape> next = model.state();
                next << shape;
                model.push(next);
            } else if (op < 35) {
                what = QStringLiteral("abandoned draw");
                f.manager.setActType(TOOL_RECT);
                const QPointF a = anyPoint();
                f.click(a);
                // The first click has already recorded the add, with a single point. Undoing it
                // ends the construction, so the move that follows must change nothing, and a later
                // redo brings back a rectangle with only the point a. The model therefore pushes
                // that state and steps back from it.
                f.manager.undoStack()->undo();
                f.move(anyPoint());
                f.manager.setActType(TOOL_SELECT);
                QList<ModelShape> next = model.state();
                next << ModelShape{ShapeRect, model.nextName(ShapeRect), {a}, QColor("blue")};
                model.push(next);
                model.undo();
            } else if (op < 55) {
                what = QStringLiteral("move");
                chooseRows(rows);
                const int direction = 1 + random.bounded(4);
                const int distance = 1 + random.bounded(60);
                const QPointF delta =
                    QList<QPointF>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}.at(direction - 1) * distance;
                f.manager.moveSelectedShapes(direction, distance);
                QList<ModelShape> next = model.state();
                // Each shape is held at the edge by its own bounds, so one may stay while the
                // others move the full distance.
                for (int row : qAsConst(rows))
                    next[row].points = moved(next[row].points, delta, image);
                // A step whenever something is selected, also when the edge held it all.
                if (!rows.isEmpty())
                    model.push(next);
            } else if (op < 65) {
                what = QStringLiteral("remove");
                chooseRows(rows);
                f.manager.removeSelectedShapes();
                QList<ModelShape> next = model.state();
                // From the last row to the first, so that a removal does not shift the rows still
                // to be removed.
                for (int k = rows.size() - 1; k >= 0; --k)
                    next.removeAt(rows.at(k));
                // Pushed even if no row was chosen: unlike a move, a removal with nothing selected
                // is expected to be a step.
                model.push(next);
            } else if (op < 72) {
                what = QStringLiteral("edit");
                if (model.state().isEmpty())
                    continue;
                const int row = random.bounded(int(model.state().size()));
                QList<MeasureRecord> records;
                f.manager.measureRecords(records);
                records[row].color = anyColor();
                f.manager.applyMeasureRecord(records.at(row));
                QList<ModelShape> next = model.state();
                // A random colour can equal the present one, and an edit that changes nothing is
                // expected to record no step.
                if (next[row].color != records.at(row).color) {
                    next[row].color = records.at(row).color;
                    model.push(next);
                }
            } else if (op < 84) {
                what = QStringLiteral("undo");
                f.manager.undoStack()->undo();
                model.undo();
            } else if (op < 96) {
                what = QStringLiteral("redo");
                f.manager.undoStack()->redo();
                model.redo();
            } else if (op < 98) {
                what = QStringLiteral("remove all");
                f.manager.removeAllShapes();
                // Removing all from an empty list is expected to record no step.
                if (!model.state().isEmpty())
                    model.push({});
            } else {
                what = QStringLiteral("clear");
                f.manager.clearShapes();
                model.clear();
            }

            const QByteArray where = "step " + QByteArray::number(step) + " (" + what.toLatin1() +
                                     "), seed " + QByteArray::number(seed);
            QList<ModelShape> actual;
            for (const ZtShape* s : f.manager.shapes())
                actual << ModelShape{s->type, s->name, s->points, s->color};
            QVERIFY2(actual == model.state(), where);
            QVERIFY2(f.tableRows == f.shapeNames(), where);
            QVERIFY2(f.undoIndex() == model.index, where);
            // The history holds one state more than the stack has commands, the empty start: three
            // adds and one undo give four states, a count of 3 and an index of 2.
            QVERIFY2(f.manager.undoStack()->count() == model.history.size() - 1, where);
            ZtShape* current = f.manager.currentShape();
            // Catches a current shape that was taken out of the list by an undo, a removal or a
            // clear.
            QVERIFY2(!current || f.manager.indexOf(current) >= 0, where);
            if (what == QLatin1String("move")) {
                QList<int> selected;
                for (int i = 0; i < f.manager.shapes().size(); ++i) {
                    if (f.manager.shapes().at(i)->selected)
                        selected << i;
                }
                QVERIFY2(selected == rows, where);
            }
        }
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestMeasureUndo)
#include "tst_measureundo.moc"
