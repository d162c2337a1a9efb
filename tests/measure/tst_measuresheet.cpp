// A contact sheet of the angle, perpendicular, parallel, circle, arc, curve and cross-line
// shapes, each drawn not selected and selected, and of a scene drawn with the manager's
// tools. Written when run with MIRELVA_SHAPES_SHEET=<file.png>; skipped otherwise.
#include "managertestsupport.h"

#include "shapefactory.h"

#include <QtTest>

#include <memory>

// Used for the point lists of the cells, which are relative to the corner of their cell.
typedef QList<QPointF> Points;

class TestMeasureSheet : public QObject
{
    Q_OBJECT

private slots:
    // Builds the picture in two parts: bare shapes made by createShape() in a grid, the plain ones
    // in the left half and the selected ones in the right, and below them a scene that goes
    // through the manager. The result is for the eye; only creating the shapes and saving the file
    // can fail.
    void sheet()
    {
        const QString path = qEnvironmentVariable("MIRELVA_SHAPES_SHEET");
        if (path.isEmpty())
            QSKIP("set MIRELVA_SHAPES_SHEET=<file.png> to write the sheet");
        ManagerFixture f;
        f.host.resolution = 2e6;
        f.host.unit = 2;
        // One cell per kind: its type and its points in a 250 x 170 cell.
        struct Cell {
            int type;
            Points points;
        };
        // The order fixes the place in the grid, and one index is used by number below. The second
        // arc has its three points on one line, where no circle passes through them.
        const QList<Cell> cells = {
            {ShapeAngle, {{200, 130}, {60, 130}, {150, 40}}},
            {Shape4PtAngle, {{40, 140}, {120, 140}, {110, 120}, {190, 40}}},
            {ShapeVertical, {{30, 140}, {160, 140}, {200, 60}}},
            {Shape4PtVertical, {{30, 140}, {200, 110}, {120, 124}, {105, 40}}},
            {ShapeParallel, {{30, 140}, {200, 120}, {40, 80}, {210, 60}}},
            {ShapeTwoParallels, {{30, 60}, {200, 60}, {30, 75}, {200, 75}, {30, 120}, {200, 120}, {200, 145}, {30, 145}}},
            {ShapeCircle, {{125, 100}, {170, 80}}},
            {Shape2PtCircle, {{80, 100}, {170, 100}}},
            {Shape3PtCircle, {{80, 130}, {170, 120}, {120, 50}}},
            {ShapeAnnulus, {{125, 100}, {150, 100}, {185, 100}}},
            {ShapeTwoCircles, {{70, 100}, {70, 130}, {180, 100}, {200, 100}}},
            {Shape3PtTwoCircles, {{40, 100}, {100, 100}, {70, 70}, {160, 110}, {210, 110}, {185, 85}}},
            {ShapeArc, {{200, 130}, {125, 50}, {50, 130}}},
            {ShapeArc, {{50, 130}, {125, 130}, {200, 130}}},
            {ShapeCurve, {{30, 140}, {60, 90}, {90, 120}, {120, 60}, {150, 110}, {180, 70}, {210, 90}}},
            {ShapeCrossHLine, {{20, 100}, {230, 100}}},
            {ShapeCrossVLine, {{125, 30}, {125, 160}}},
        };
        // Seventeen cells in two columns make 9 rows of 170, so the grid ends at 1530. The scene
        // starts at 1540 and is 330 high, which gives 1870. A new QImage has undefined pixels
        // until it is filled.
        QImage sheet(1000, 1870, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        // Keeps all 34 shapes, two for each cell, until the test ends.
        std::vector<std::unique_ptr<ZtShape>> shapes;
        for (int k = 0; k < cells.size(); ++k) {
            for (int selected = 0; selected < 2; ++selected) {
                // For example, k = 13 drawn selected gives x = 500 + 250 = 750 and y = 170 * 6 =
                // 1020.
                const QPointF origin(500 * selected + 250 * (k % 2), 170 * (k / 2));
                painter.setPen(Qt::gray);
                painter.drawRect(QRectF(origin, QSizeF(250, 170)));
                painter.setPen(Qt::black);
                QFont font;
                font.setPixelSize(12);
                painter.setFont(font);
                painter.drawText(QRectF(origin + QPointF(4, 2), QSizeF(240, 16)),
                                 QString("type %1%2").arg(cells.at(k).type).arg(selected ? ", selected" : ""));
                std::unique_ptr<ZtShape> shape = createShape(cells.at(k).type);
                QVERIFY(shape);
                for (int i = 0; i < cells.at(k).points.size(); ++i)
                    shape->setPoint(i, cells.at(k).points.at(i) + origin);
                // Index 13 is the second arc, the one with its points in a line. A cell inserted
                // before it would shift the index, and the extra labels would no longer reach it.
                if (cells.at(k).type == ShapeArc && k == 13)
                    shape->labelsShown = LabelLength | LabelAngle | LabelDiameter;
                shape->selected = selected;
                shape->drawShape(painter);
                shapes.push_back(std::move(shape));
            }
        }
        // Only one painter may be active on an image, so this one has to end before sheetPainter
        // opens the same sheet.
        painter.end();

        // A scene drawn with the tools.
        QImage scene(1000, 330, QImage::Format_RGB32);
        scene.fill(Qt::white);
        setShapeImageSize(QSizeF(1000, 330));
        f.draw(TOOL_ANGLE, {{160, 100}, {40, 100}, {120, 20}});
        f.draw(TOOL_ANGLE_4PT, {{220, 120}, {320, 120}, {260, 40}, {300, 90}});
        f.draw(TOOL_VERTICAL, {{380, 120}, {520, 100}, {470, 30}});
        f.draw(TOOL_PARALLEL, {{560, 120}, {720, 100}, {580, 60}, {700, 40}});
        f.draw(TOOL_CIRCLE, {{830, 80}, {880, 60}});
        f.draw(TOOL_CIRCLE_3PT, {{60, 250}, {150, 240}, {100, 170}});
        f.draw(TOOL_ANNULUS, {{280, 240}, {300, 240}, {340, 240}});
        f.draw(TOOL_TWO_CIRCLES_3PT, {{420, 240}, {480, 240}, {450, 210}, {560, 250}, {610, 250}, {585, 225}});
        f.draw(TOOL_ARC, {{800, 290}, {720, 200}, {640, 290}});
        // drag() works with the active tool, while draw() is given its own, so the curve tool is
        // chosen by hand and the select tool put back afterwards.
        f.manager.setActType(TOOL_CURVE);
        f.drag({850, 300}, {980, 180}, 12);
        f.manager.setActType(TOOL_SELECT);
        // Ten shapes have been drawn, and row 8 is the arc; the curve after it is row 9. The arc
        // is thus the one shown selected.
        f.manager.selectShapeAt(8, false);
        QPainter scenePainter(&scene);
        f.manager.paint(&scenePainter);
        scenePainter.end();
        QPainter sheetPainter(&sheet);
        sheetPainter.drawImage(0, 1540, scene);
        sheetPainter.setPen(Qt::gray);
        sheetPainter.drawLine(0, 1540, 1000, 1540);
        sheetPainter.end();
        // The image format follows from the extension of the path, and a path that can't be
        // written fails the test.
        QVERIFY(sheet.save(path));
    }
};

QTEST_MAIN(TestMeasureSheet)
#include "tst_measuresheet.moc"
