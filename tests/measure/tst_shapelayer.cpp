// The manager's kept picture of its shapes: every kind of edit made through the manager
// (commands and their undo, mouse, table edits, flips, language, unit and zoom changes)
// shows on the very next paint, which matches drawing every shape directly pixel for
// pixel; an edit of one shape draws only its part again, and that part matches what
// drawing everything into the picture again gives exactly. Painter states the picture
// cannot reproduce are drawn directly, and drawing from it leaves the shapes and the
// painter as drawing does.
#include "managertestsupport.h"
#include "measuretestsupport.h"

#include "shapefactory.h"
#include "shapelayer.h"
#include "shapetypes.h"
#include "ztscalebar.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Compositing the picture rounds differently from blending each stroke onto the target:
// a level or two per antialiased stroke through a pixel. A change of the picture shows by
// far more (see everyEditShowsOnTheNextPaint).
const int rounding = 8;

// Largest difference between any two matching bytes. Both images need the same format with four
// bytes per pixel, as Scene::background() makes them. Images of different size give 256, more than
// two bytes can differ by: this fails every "at most" check and counts as a visible change for the
// edit that enlarges the target.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    const int bytes = a.width() * 4;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        // Equal rows are skipped at once, which matters because the tests compare whole images
        // hundreds of times and most rows match.
        if (std::memcmp(p, q, bytes) == 0)
            continue;
        for (int i = 0; i < bytes; ++i) {
            const int d = p[i] > q[i] ? p[i] - q[i] : q[i] - p[i];
            if (d > largest)
                largest = d;
        }
    }
    return largest;
}

// A kind the layer knows nothing of: a ring around its only point, far larger than the
// point's bounds, with a note below it.
class RingShape : public ZtShape
{
public:
    // It passes for an arbitrary line by its type, so nothing in the type tells that it paints far
    // outside its one point.
    RingShape() : ZtShape(ShapeArbLine) {}
    double radius = 60;
    // An empty region: the mouse cannot hit the ring, so clicks and drags go to the shapes around
    // it.
    QRegion hitRegion(int) const override { return QRegion(); }
    void paint(QPainter& painter) const override
    {
        // The ring may be painted before it has its point, and points.at(0) needs one.
        if (points.isEmpty())
            return;
        painter.drawEllipse(drawPoint(points.at(0)), radius, radius);
        // With a radius of 60 the note starts 60 left of and 80 below the centre, so the painted
        // area is neither centred on the point nor given by the radius alone.
        painter.drawText(drawPoint(points.at(0) + QPointF(-radius, radius + 20)), QStringLiteral("ring"));
    }
};

// Ninety-four overlapping shapes of every kind (enough for the manager to keep a picture), some
// selected, on a calibrated 1000 x 800 image drawn as a canvas draws it: panned, at a
// zoom, with the image centre as the origin, over a patterned frame.
struct Scene {
    ManagerFixture f;
    TextDictionary otherTexts = measureTexts();
    QSize size{900, 700};
    // Half the target size, which puts the painter's origin in the middle of the target.
    QPointF pan{450, 350};
    RingShape* ring = nullptr;

    Scene()
    {
        f.host.scale = 1.0;
        f.host.resolution = 1e6;
        f.host.unit = 2;
        otherTexts["ids_sheet5"] = QStringLiteral("Longueur");
        otherTexts["ids_sheet3"] = QStringLiteral("Diametre");
        otherTexts["ids_abbrum"] = QStringLiteral("um");
        // Half of the 1000 x 800 image. Together with the pan, image point (x, y) lands on device
        // pixel (x - 50, y - 50) at zoom 1. The offset is global, not part of the manager.
        setShapeDrawOffset(QPointF(-500, -400));
        // The types repeat every ten shapes, so the last digit of an index tells the type: 0 is a
        // rectangle, 1 an ellipse, 8 a text. The indices used in edits() rely on this order.
        static const int types[] = {ShapeRect,    ShapeEllipse, ShapePolygon, ShapeHLine, ShapeVLine,
                                    ShapeArbLine, ShapeArrow,   ShapePoint,   ShapeText,  ShapeScaleBar};
        // The fixed seed gives the same scene each time, so that images from different paints can
        // be compared and failures repeat.
        QRandomGenerator random(3);
        QList<ZtShape*> shapes;
        for (int i = 0; i < 80; ++i) {
            const int type = types[i % 10];
            const QPointF a(20 + random.bounded(850), 30 + random.bounded(650));
            const QPointF b = a + QPointF(40 + random.bounded(160), 30 + random.bounded(120));
            ZtShape* shape = nullptr;
            // Index 37 would have been a point. The ring takes its place, and since it also has
            // one point, it is placed by the same branch below.
            if (i == 37) {
                ring = new RingShape;
                shape = ring;
            } else {
                shape = createShape(type).release();
            }
            if (type == ShapePolygon) {
                // Points are set in rising order from 0: setting the index just past the end is
                // what appends a point.
                for (int k = 0; k < 5; ++k)
                    shape->setPoint(k, a + QPointF(random.bounded(150), random.bounded(120)));
            } else if (type == ShapePoint || shape == ring) {
                shape->setPoint(0, a);
            } else if (type == ShapeScaleBar) {
                // A scale bar is given by its length, here 40 to 199, and one position instead of
                // by two ends.
                static_cast<ZtScaleBar*>(shape)->setLength(b.x() - a.x());
                shape->setPoint(0, a);
            } else {
                shape->setPoint(0, a);
                shape->setPoint(1, b);
            }
            if (type == ShapeText)
                shape->setText(QStringLiteral("Note %1").arg(i));
            // Two label lines make the painted part of a rectangle reach further beyond its
            // outline.
            if (type == ShapeRect)
                shape->labelsShown = LabelArea | LabelPerimeter;
            shapes << shape;
        }
        // The kinds measured from three points and more: circles and arcs reach well
        // beyond their points.
        static const int more[] = {ShapeAngle,    Shape4PtAngle,   ShapeParallel,  ShapeTwoParallels,
                                   ShapeVertical, Shape4PtVertical, ShapeCircle,   Shape2PtCircle,
                                   Shape3PtCircle, ShapeAnnulus,   ShapeTwoCircles, Shape3PtTwoCircles,
                                   ShapeArc,      ShapeCurve};
        // These take indices 80 to 93 in the order of the list, which puts the circle at 86 and
        // the arc at 92, where an edit below expects them.
        for (const int type : more) {
            const QPointF a(100 + random.bounded(700), 100 + random.bounded(500));
            ZtShape* shape = createShape(type).release();
            // A curve has no fixed number of points to be complete, so it gets 12.
            const int count = type == ShapeCurve ? 12 : pointsToComplete(type);
            for (int k = 0; k < count; ++k) {
                // The points go round once with a random shift below 0.3 of a step, so neighbours
                // stay at least 0.7 of a step apart. The radius grows by 6 per point, which makes
                // a spiral and keeps the points off a common circle.
                const double turn = 2 * M_PI * (k + 0.3 * random.generateDouble()) / count;
                shape->setPoint(k, a + QPointF(std::cos(turn), std::sin(turn)) * (30 + 6 * k));
            }
            // Decoration comes first: the construction of the two pairs starts from the centre
            // lines that this call works out.
            shape->updateDecoration();
            shape->updateConstruction();
            shapes << shape;
        }
        // The shapes were released from their smart pointers and go to the manager here; the scene
        // keeps no list of its own, only the pointer to the ring.
        f.manager.setShapes(shapes);
        f.manager.selectRange(10, 12);
        f.manager.selectShapeAt(41, true);
    }

    // The index is the current position in the manager's list, so it means another shape once an
    // earlier one has been removed.
    ZtShape* shape(int i) const { return f.manager.shapes().at(i); }

    QImage background() const
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The factors 7, 5 and 3 make neighbouring pixels differ in every channel, with
            // wrap-around at 256: x = 40 gives 280 & 255 = 24. A shifted or wrongly blended pixel
            // therefore shows.
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255);
        }
        return image;
    }
    void prepare(QPainter& painter) const
    {
        // The pan comes before the scale, so it is in device pixels and the image centre stays put
        // at any zoom. In the other order the pan would grow with the zoom.
        painter.translate(pan);
        painter.scale(*f.host.scale, *f.host.scale);
    }
    QImage throughManager(const std::function<void(QPainter&)>& setUp = {})
    {
        QImage image = background();
        QPainter painter(&image);
        prepare(painter);
        // setUp runs on the transformed painter, which lets it convert device rectangles with the
        // painter's own transform.
        if (setUp)
            setUp(painter);
        f.manager.paint(&painter);
        return image;
    }
    // What drawing the calibration line and every shape gives.
    QImage drawn(const std::function<void(QPainter&)>& setUp = {})
    {
        QImage image = background();
        QPainter painter(&image);
        prepare(painter);
        if (setUp)
            setUp(painter);
        // There is a calibration line only while calibrating; otherwise the pointer is null.
        if (ZtShape* line = f.manager.calibrationLine())
            line->drawShape(painter);
        for (ZtShape* s : f.manager.shapes())
            s->drawShape(painter);
        return image;
    }
    void paintHandles();
    void select(int i) { f.manager.selectShapeAt(i, false); }
    void drag(const QPointF& from, const QPointF& to) { f.drag(from, to, 3); }
    // The record is filled from the shape first, so whatever the edit leaves alone goes back with
    // its present value.
    void editRow(int i, const std::function<void(MeasureRecord&)>& edit)
    {
        MeasureRecord record;
        fillMeasureRecord(*shape(i), i, record);
        edit(record);
        f.manager.applyMeasureRecord(record);
    }
};

// An edit may run many times on one scene, so each is written to change something again on the
// next run: it toggles between two values, adds to the present one or undoes itself.
struct Edit {
    const char* name;
    // Whether the edit touches a few shapes only, so that the next paint draws only their
    // parts again.
    bool local;
    std::function<void(Scene&)> apply;
};

// Edits of every kind, each through the manager as the program makes it.
const std::vector<Edit>& edits()
{
    static const std::vector<Edit> list = {
        {"arrow keys move the selection", true,
         [](Scene& s) {
             s.select(21);
             s.f.manager.moveSelectedShapes(2, 9);
         }},
        {"shape dragged", true,
         [](Scene& s) {
             s.select(15);
             const QPointF grip = s.shape(15)->pointAt(0);
             // The selection is dropped so that no handle can be grabbed at that point: the drag
             // has to move the whole shape.
             s.f.manager.clearSelection();
             s.drag(grip, grip + QPointF(23, 17));
         }},
        {"handle dragged", true,
         [](Scene& s) {
             s.select(20);
             // The selection is new, and without a paint the rectangle would have no handles for
             // the drag to catch.
             s.paintHandles();
             const QPointF corner = s.shape(20)->pointAt(1);
             s.drag(corner, corner + QPointF(-15, 12));
         }},
        {"label dragged", true,
         [](Scene& s) {
             s.select(25);
             const QRectF label = s.shape(25)->labelRect();
             s.drag(label.center(), label.center() + QPointF(30, -20));
         }},
        {"clicked elsewhere", true,
         [](Scene& s) {
             const QPointF grip = s.shape(45)->pointAt(0);
             s.f.click(grip);
         }},
        {"ctrl-click adds to the selection", true,
         [](Scene& s) {
             // The modifier state is global. It is reset right after the click, or later clicks
             // and drags would count as ctrl-clicks too.
             setKeyModifierFlags(KeyModifierCtrl);
             s.f.click(s.shape(55)->pointAt(0));
             setKeyModifierFlags(0);
         }},
        {"rows selected in the table", true, [](Scene& s) { s.f.manager.selectRange(30, 33); }},
        {"colour edited in the table", true,
         [](Scene& s) {
             s.editRow(3, [](MeasureRecord& r) { r.color = r.color == Qt::green ? Qt::magenta : Qt::green; });
         }},
        {"pen width and style edited", true,
         [](Scene& s) {
             s.editRow(2, [](MeasureRecord& r) {
                 r.penWidth = r.penWidth == 4 ? 0 : 4;
                 r.penStyle = r.penStyle == 1 ? 0 : 1;
             });
         }},
        {"hidden", true, [](Scene& s) { s.editRow(4, [](MeasureRecord& r) { r.visible = !r.visible; }); }},
        {"locked while selected", true,
         [](Scene& s) {
             s.select(11);
             s.editRow(11, [](MeasureRecord& r) { r.locked = !r.locked; });
         }},
        {"labels shown", true,
         [](Scene& s) { s.editRow(1, [](MeasureRecord& r) { r.labelsShown ^= LabelAxes; }); }},
        {"text edited", true,
         [](Scene& s) { s.editRow(8, [](MeasureRecord& r) { r.text += QLatin1Char('x'); }); }},
        {"centre typed into the table", true,
         [](Scene& s) { s.editRow(6, [](MeasureRecord& r) { r.center += QPointF(20, 10); }); }},
        {"undo", true,
         [](Scene& s) {
             // The move and its undo cancel out, so the visible change is the selection passing to
             // shape 26.
             s.select(26);
             s.f.manager.moveSelectedShapes(4, 12);
             s.f.manager.undoStack()->undo();
         }},
        {"undo and redo", true,
         [](Scene& s) {
             s.select(27);
             s.f.manager.moveSelectedShapes(1, 12);
             s.f.manager.undoStack()->undo();
             s.f.manager.undoStack()->redo();
         }},
        {"removed", true,
         [](Scene& s) {
             s.select(9);
             s.f.manager.removeSelectedShapes();
         }},
        {"removed and put back", true,
         [](Scene& s) {
             s.select(12);
             s.f.manager.removeSelectedShapes();
             s.f.manager.undoStack()->undo();
             // No paint happens between the undo and the new colour, so a single paint has to show
             // both.
             s.f.manager.setShapeColor(s.shape(12), Qt::cyan);
         }},
        {"line drawn with the tool", true,
         [](Scene& s) { s.f.draw(TOOL_LINE, {{300, 300}, {420, 360}}); }},
        {"scale bar added", true, [](Scene& s) { s.f.manager.addScaleBar(50, 2); }},
        {"circle and arc moved", true,
         [](Scene& s) {
             s.f.manager.selectRange(86, 86);
             s.f.manager.selectShapeAt(92, true);
             s.f.manager.moveSelectedShapes(3, 14);
         }},
        {"ring grown", true,
         [](Scene& s) {
             // The radius is written directly, past the manager, which has to be told. The part
             // drawn again must cover the old ring as well as the larger new one, or the old
             // outline would remain.
             s.ring->radius += 25;
             s.f.manager.invalidateShape(s.ring);
         }},
        {"all removed", false, [](Scene& s) { s.f.manager.removeAllShapes(); }},
        {"all removed and put back", false,
         [](Scene& s) {
             s.f.manager.removeAllShapes();
             s.f.manager.undoStack()->undo();
         }},
        {"flipped horizontally", false, [](Scene& s) { s.f.manager.flipShapesHorizontally(); }},
        {"flipped vertically", false, [](Scene& s) { s.f.manager.flipShapesVertically(); }},
        {"new language", false,
         [](Scene& s) {
             // The dictionary is a global pointer outside the manager, so invalidateAll() has to
             // report the switch.
             setTextDictionary(textDictionary == &s.otherTexts ? &s.f.texts : &s.otherTexts);
             s.f.manager.invalidateAll();
         }},
        {"text changed in place", false,
         [](Scene& s) {
             (*textDictionary)["ids_sheet5"] += QLatin1Char('L');
             // The dictionary is still the same object at the same address, so comparing pointers
             // could not reveal the change.
             s.f.manager.invalidateAll();
         }},
        {"unit", false,
         [](Scene& s) {
             s.f.host.unit = s.f.host.unit == 3 ? 2 : 3;
             s.f.manager.invalidateAll();
         }},
        {"calibration", false,
         [](Scene& s) {
             // The labels depend on this host value, and invalidateAll() reports it. The zoom,
             // pan, offset and target size edits that follow report nothing: the next paint has to
             // notice those by itself.
             s.f.host.resolution *= 3;
             s.f.manager.invalidateAll();
         }},
        {"zoom", false, [](Scene& s) { s.f.host.scale = *s.f.host.scale == 1.0 ? 1.25 : 1.0; }},
        {"view panned", false, [](Scene& s) { s.pan += QPointF(7, -5); }},
        {"draw offset", false, [](Scene&) { setShapeDrawOffset(shapeDrawOffset + QPointF(-4, 6)); }},
        {"larger target", false, [](Scene& s) { s.size += QSize(60, 30); }},
    };
    return list;
}

} // namespace

// Painting gives the handles of the selected shapes, which handle drags start from.
void Scene::paintHandles()
{
    throughManager();
}

// The tests set Scene::throughManager(), the paint under test, against Scene::drawn(), which never
// touches the kept picture. The layer's lastPaint... answers describe the latest manager paint, so
// they have to be read before the next one.
class TestShapeLayer : public QObject
{
    Q_OBJECT

private slots:
    void pictureGivesTheDrawing()
    {
        Scene s;
        const QImage drawn = s.drawn();
        // Guards against an empty scene, in which every later comparison would pass without
        // proving anything.
        QVERIFY(largestDifference(drawn, s.background()) > 100);
        for (int paint = 0; paint < 3; ++paint) {
            QVERIFY(largestDifference(s.throughManager(), drawn) <= rounding);
            QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
            // The first paint has to build the whole picture; the two that follow, with nothing
            // changed, must reuse it.
            QCOMPARE(s.f.manager.shapeLayer().lastPaintRedrewAll(), paint == 0);
        }
    }

    void everyEditShowsOnTheNextPaint_data()
    {
        QTest::addColumn<int>("edit");
        for (int i = 0; i < int(edits().size()); ++i)
            QTest::newRow(edits().at(i).name) << i;
    }
    void everyEditShowsOnTheNextPaint()
    {
        QFETCH(int, edit);
        Scene s;
        // After these paints the picture exists and is up to date, so a full redraw later can only
        // be due to the edit.
        s.throughManager();
        s.throughManager();
        const QImage before = s.drawn();
        edits().at(edit).apply(s);
        const QImage after = s.drawn();
        // An old picture lies within 8 of the drawing before the edit, so it would be more than 64
        // - 8 = 56 away from the one after it. That is far over the rounding limit, so the check
        // below cannot miss it.
        QVERIFY2(largestDifference(before, after) > 64, "the edit shows");
        const QImage painted = s.throughManager();
        // A picture is kept from 64 shapes upward. Removing everything leaves none, and that paint
        // must then draw directly.
        QCOMPARE(s.f.manager.shapeLayer().lastPaintFromLayer(), s.f.manager.shapes().size() >= 64);
        QCOMPARE(largestDifference(painted, after) <= rounding, true);
        if (edits().at(edit).local) {
            QVERIFY2(!s.f.manager.shapeLayer().lastPaintRedrewAll(), "only the edited part is drawn again");
            // What drawing every shape into the picture again gives, exactly.
            s.f.manager.invalidateAll();
            // Zero is possible here, unlike against drawn(), because both images went through the
            // picture and were rounded alike.
            QCOMPARE(largestDifference(painted, s.throughManager()), 0);
            QVERIFY(s.f.manager.shapeLayer().lastPaintRedrewAll());
        }
        QCOMPARE(largestDifference(s.throughManager(), after) <= rounding, true);
        // Nothing changed since the last paint, so this one must not build the picture anew.
        QVERIFY(!s.f.manager.shapeLayer().lastPaintRedrewAll());
    }


    // Edits and paints in random order, every paint checked against drawing.
    void randomEditsNeverShowAnOldPicture()
    {
        Scene s;
        QRandomGenerator random(5);
        int partial = 0;
        for (int step = 0; step < 150; ++step) {
            // Two steps in three edit on average; the others just paint, which checks a picture
            // that had no reason to change.
            if (random.bounded(3) != 0) {
                const int edit = random.bounded(int(edits().size()));
                // Removing everything leaves too little to keep a picture of.
                if (QByteArray(edits().at(edit).name) != "all removed")
                    edits().at(edit).apply(s);
            }
            // The upper bound is exclusive, so this gives one or two paints.
            for (int paint = random.bounded(1, 3); paint > 0; --paint) {
                const int difference = largestDifference(s.throughManager(), s.drawn());
                if (difference > rounding)
                    QFAIL(qPrintable(QStringLiteral("step %1 differs by %2").arg(step).arg(difference)));
                QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
                // Counts paints that did not redraw everything, whether they redrew a part or
                // nothing at all.
                partial += s.f.manager.shapeLayer().lastPaintRedrewAll() ? 0 : 1;
            }
        }
        // Redrawing everything on each paint would also give correct images. This makes sure that
        // the run really tested partial redraws and reuse.
        QVERIFY(partial > 100);
    }

    void painterStatesThePictureCannotReproduce_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("composition mode") << 0;
        // Opacity applies to each stroke when drawing but would apply once to a finished picture.
        // Where two opaque strokes overlap, drawing at 0.5 covers 0.75 of the background, and the
        // picture would cover 0.5.
        QTest::newRow("opacity") << 1;
        QTest::newRow("opaque background") << 2;
    }
    void painterStatesThePictureCannotReproduce()
    {
        QFETCH(int, state);
        const std::function<void(QPainter&)> setUp = [state](QPainter& painter) {
            if (state == 0)
                painter.setCompositionMode(QPainter::CompositionMode_Difference);
            else if (state == 1)
                painter.setOpacity(0.5);
            else
                painter.setBackgroundMode(Qt::OpaqueMode);
            // The background colour is set in all three states but takes effect in opaque mode
            // alone.
            painter.setBackground(QColor(Qt::yellow));
        };
        Scene s;
        const QImage drawn = s.drawn(setUp);
        for (int paint = 0; paint < 3; ++paint) {
            // Direct drawing repeats the very same strokes, so the match is exact. Three paints
            // show that no later one slips back to the picture.
            QCOMPARE(largestDifference(s.throughManager(setUp), drawn), 0);
            QVERIFY(!s.f.manager.shapeLayer().lastPaintFromLayer());
        }
        // A plain painter uses the picture again.
        s.throughManager();
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
    }

    void clippedPaintsStayInsideTheClip()
    {
        Scene s;
        const QRect inside(100, 60, 300, 200);
        const auto clip = [inside](QPainter& painter) {
            // A clip is given in the painter's own coordinates, so the device rectangle is mapped
            // back through the inverse of the transform that prepare() has set.
            painter.setClipRect(painter.transform().inverted().mapRect(QRectF(inside)));
        };
        const QImage clipped = s.throughManager(clip);
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
        QCOMPARE(largestDifference(clipped, s.drawn(clip)) <= rounding, true);
        QImage outside = clipped;
        // Blackening the inside of both images leaves just the outside to compare, and there not a
        // single byte may change. The temporary painter ends with the statement, before the image
        // is read.
        QPainter(&outside).fillRect(inside, Qt::black);
        QImage untouched = s.background();
        QPainter(&untouched).fillRect(inside, Qt::black);
        QCOMPARE(largestDifference(outside, untouched), 0);
        // A clipped paint must not leave a cut-off picture behind: the next paint without a clip
        // has to be complete.
        QCOMPARE(largestDifference(s.throughManager(), s.drawn()) <= rounding, true);
    }

    void paintingFromThePictureLeavesWhatDrawingLeaves()
    {
        Scene s;
        s.throughManager();
        ZtShape* rect = s.shape(10);
        QVERIFY(rect->selected);
        const QList<QRectF> handles = rect->handles;
        QCOMPARE(handles.size(), 8);
        // With the list emptied, any handles found after the paint were put there by it, although
        // the shape itself came from the picture.
        rect->handles.clear();
        QImage image = s.background();
        QPainter painter(&image);
        s.prepare(painter);
        s.f.manager.paint(&painter);
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
        QCOMPARE(rect->handles, handles);
        QImage other = s.background();
        QPainter drawing(&other);
        // This painter gets no pan or zoom, since just the font it is left with is compared.
        for (ZtShape* shape : s.f.manager.shapes())
            shape->drawShape(drawing);
        QCOMPARE(painter.font(), drawing.font());
        // A shape's label font is sized for the zoom before it is drawn.
        s.f.host.scale = 2.0;
        s.f.manager.paint(&painter);
        QCOMPARE(s.shape(79)->labelFont.pointSizeF(), 10.0);
    }

    void fewShapesAreDrawnDirectly()
    {
        Scene s;
        s.throughManager();
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
        // Hidden shapes do not count.
        const int hidden = s.f.manager.shapes().size() - 63;
        for (int i = 0; i < hidden; ++i)
            s.f.manager.setShapeVisible(s.shape(i), false);
        for (int paint = 0; paint < 2; ++paint) {
            QCOMPARE(largestDifference(s.throughManager(), s.drawn()), 0);
            QVERIFY(!s.f.manager.shapeLayer().lastPaintFromLayer());
        }
        // Shape 3 is among the hidden ones, so showing it brings the count to exactly 64 and the
        // picture back.
        s.f.manager.setShapeVisible(s.shape(3), true);
        QCOMPARE(largestDifference(s.throughManager(), s.drawn()) <= rounding, true);
        QVERIFY(s.f.manager.shapeLayer().lastPaintFromLayer());
    }

    // A full redraw draws horizontal bands of the picture on several threads, each band
    // every shape reaching into it. Whatever the number of threads and wherever band edges
    // cross outlines and labels, the picture is the one one thread draws, paint after paint
    // (zoom, language - with scripts the label font lacks - and flips).
    void bandsGiveWhatOneThreadGives_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("2 threads") << 2;
        QTest::newRow("3 threads") << 3;
        QTest::newRow("8 threads") << 8;
    }
    void bandsGiveWhatOneThreadGives()
    {
        QFETCH(int, threads);
        Scene s;
        ShapeLayer& layer = s.f.manager.shapeLayer();
        // With two threads the picture's 11 rows of 64-pixel tiles make four bands; their
        // first edge is device row 128 (image row 178 at 1:1 in this scene).
        const auto crosses = [](const QRectF& r) { return r.top() < 178 && r.bottom() > 178; };
        // Both checks are preconditions: if no label and no outline crossed the edge, equal images
        // would say nothing about how bands join.
        QVERIFY(std::any_of(s.f.manager.shapes().cbegin(), s.f.manager.shapes().cend(),
                            [&](ZtShape* shape) { return crosses(shape->labelRect()); }));
        QVERIFY(std::any_of(s.f.manager.shapes().cbegin(), s.f.manager.shapes().cend(),
                            [&](ZtShape* shape) { return crosses(shape->boundingRect()); }));
        // The dictionary is set by address in the third change and stays in use through the flip
        // and the next zoom, until the last change puts the first texts back. It has to live that
        // long.
        TextDictionary scripts = s.f.texts;
        scripts["ids_sheet5"] = QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xb7\xd9\x88\xd9\x84");
        scripts["ids_sheet4"] = QString::fromUtf8("\xe0\xb8\x9e\xe0\xb8\xb7\xe0\xb9\x89\xe0\xb8\x99\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88");
        scripts["ids_sheet3"] = QString::fromUtf8("\xe7\x9b\xb4\xe5\xbe\x84");
        // The changes add up: the flip runs with the new scripts at zoom 1.25, for example. The
        // first one is empty, so the first paint of a fresh scene is tested too.
        const std::vector<std::function<void()>> changes = {
            [] {},
            [&s] { s.f.host.scale = 1.25; },
            [&s, &scripts] {
                setTextDictionary(&scripts);
                s.f.manager.invalidateAll();
            },
            [&s] { s.f.manager.flipShapesHorizontally(); },
            [&s] { s.f.host.scale = 0.8; },
            [&s] {
                setTextDictionary(&s.f.texts);
                s.f.manager.invalidateAll();
            },
        };
        for (int step = 0; step < int(changes.size()); ++step) {
            changes.at(step)();
            layer.setThreadCount(threads);
            const QImage banded = s.throughManager();
            QVERIFY(layer.lastPaintRedrewAll());
            QVERIFY(largestDifference(banded, s.drawn()) <= rounding);
            layer.setThreadCount(1);
            // Without this the next paint would reuse the banded picture and compare it with
            // itself.
            s.f.manager.invalidateAll();
            const int difference = largestDifference(banded, s.throughManager());
            if (difference != 0)
                QFAIL(qPrintable(QStringLiteral("step %1 differs by %2").arg(step).arg(difference)));
            // A partial redraw after it is what a full redraw gives.
            layer.setThreadCount(threads);
            // Selects shapes 0, 7, 14, 21, 28 and 35 in turn, a change small enough for a partial
            // redraw.
            s.select(step * 7 % 80);
            const QImage partial = s.throughManager();
            QVERIFY(!layer.lastPaintRedrewAll());
            s.f.manager.invalidateAll();
            // The partial redraw went into a picture made in bands, so a seam or a stale band
            // would show against the full redraw.
            QCOMPARE(largestDifference(partial, s.throughManager()), 0);
        }
        setTextDictionary(&s.f.texts);
    }

    // The calibration line is drawn over the picture on every paint and reports its length.
    void calibrationLineIsDrawnOverThePicture()
    {
        Scene s;
        s.f.manager.setCalibrating(true);
        int lengths = 0;
        QObject::connect(&s.f.manager, &ZtMeasureManager::calibrationLengthChanged, [&lengths] { ++lengths; });
        for (int paint = 0; paint < 3; ++paint)
            QCOMPARE(largestDifference(s.throughManager(), s.drawn()) <= rounding, true);
        // One report per manager paint. The drawn() calls in the loop draw the line as well but
        // add nothing to the count.
        QCOMPARE(lengths, 3);
        const QPointF grip = s.f.manager.calibrationLine()->pointAt(0);
        // The line is grabbed 20 pixels beside its end point, not at the end itself.
        s.drag(grip + QPointF(20, 0), grip + QPointF(40, 30));
        QCOMPARE(largestDifference(s.throughManager(), s.drawn()) <= rounding, true);
        // The drag reports nothing by itself; the one more comes from the paint just before.
        QCOMPARE(lengths, 4);
    }
};

QTEST_MAIN(TestShapeLayer)
#include "tst_shapelayer.moc"
