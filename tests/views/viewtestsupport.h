// Fixture of the view tests: a host standing in for the main window, a few measurement
// shapes, mouse events sent straight to a canvas, and the English texts the views show.
#pragma once

#include "shapefactory.h"
#include "shapetypes.h"
#include "textdictionary.h"
#include "viewhost.h"
#include "ztmeasuremanager.h"
#include "ztshape.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

class FakeViewHost : public ViewHost
{
public:
    QString imgFmt = QStringLiteral("*.png");
    QString workDir;
    QString quickPath;
    bool withLayer = true;
    double resolution = 0.0;
    int quickPathCalls = 0;

    QString defaultImgFmt() const override { return imgFmt; }
    void setDefaultImgFmt(const QString& filter) override { imgFmt = filter; }
    QString defaultWorkDir() const override { return workDir; }
    void setDefaultWorkDir(const QString& folder) override { workDir = folder; }
    QString makeQuickSavePath() override
    {
        ++quickPathCalls;
        return quickPath;
    }
    bool measureWithLayer() const override { return withLayer; }
    double currentResolution() const override { return resolution; }
};

// Installs a fake host and English texts for the lifetime of the object.
struct ViewFixture {
    FakeViewHost host;
    TextDictionary texts{
        {"ids_yes", "Yes"},
        {"ids_no", "No"},
        {"ids_cancel", "Cancel"},
        {"ids_ok", "OK"},
        {"IDD_PROMTSAVE.com", "This image has unsaved changes. Save it?"},
        {"IDD_PROMTSAVE.yes", "Yes to All"},
        {"IDD_PROMTSAVE.no", "No to All"},
        {"IDD_SFT.com", "The file name does not end in a supported image type. Supported types:"},
        {"IDD_SFT.con", "Continue"},
        {"IDD_SFT.res", "Choose Again"},
        {"ids_savefilefail2", "The image could not be saved to %s."},
        {"ids_savelayerfail", "%s was saved without its measurements."},
        {"ids_allsupported", "All files"},
        {"ids_res", "Resolution"},
        {"IDD_CALIBRATE.pm", "pixels/m"},
        {"ids_whitebalance", "White Balance"},
        {"ids_blackbalance", "Black Balance"},
        {"ids_autoe", "Auto Exposure"},
        {"nccls", "Close"},
        {"nccla", "Close Others"}};
    ViewFixture()
    {
        setViewHost(&host);
        setTextDictionary(&texts);
    }
    ~ViewFixture()
    {
        setViewHost(nullptr);
        setTextDictionary(nullptr);
    }
};

// A line from a to b, a rectangle and an ellipse, handed to the manager (which starts a
// new undo history with them).
inline void addShapes(ZtMeasureManager* manager, const QList<QRectF>& boxes)
{
    static const int types[] = {ShapeArbLine, ShapeRect, ShapeEllipse};
    QList<ZtShape*> shapes;
    for (int i = 0; i < boxes.size(); ++i) {
        ZtShape* shape = createShape(types[i % 3]).release();
        shape->setPoint(0, boxes[i].topLeft());
        shape->setPoint(1, boxes[i].bottomRight());
        shape->color = QColor(Qt::blue);
        shape->penWidth = 3;
        shape->name = QStringLiteral("S%1").arg(i);
        shapes << shape;
    }
    manager->setShapes(shapes);
    manager->clearSelection();
}

// held: the buttons down during a move.
// A polygon of 20,000 points inside a 300 x 200 image: more than the 64 kB of annotation a
// JPEG file keeps.
inline ZtShape* oversizedPolygon()
{
    ZtShape* polygon = createShape(ShapePolygon).release();
    for (int i = 0; i < 20000; ++i)
        polygon->setPoint(i, QPointF(10 + i % 280, 10 + (i / 280) % 180));
    return polygon;
}

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at,
                      Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton)
{
    Qt::MouseButtons buttons = held;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        buttons |= button;
    QMouseEvent event(type, at, widget->mapToGlobal(at.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
