// Processed-view base.
#include "ztproview.h"

#include "shapedrawstate.h"
#include "textdictionary.h"
#include "viewhost.h"
#include "ztmeasuremanager.h"
#include "ztwidget.h"

#include <QUndoStack>

// Answers the view's questions from the canvas a derived view has put in proCanvas; while that
// pointer is null it falls back to the ZtView answer, or to null, NA or failure. The undo stack of
// the canvas and the saved flag, which a successful writeImage sets, decide together whether the
// result counts as modified.
ZtProView::ZtProView(QWidget* parent) : ZtView(parent) {}

ZtProView::~ZtProView() = default;

bool ZtProView::isModified()
{
    // A shape edited after a save makes the view modified again, although saved stays true.
    if (proCanvas && !proCanvas->measureManager()->undoStack()->isClean())
        return true;
    return !saved;
}

bool ZtProView::closeView(bool save)
{
    setBusy(false);
    if (!save)
        return true;
    // An empty result from save gives false here, on which ZtTabWidget can leave the tab open.
    return !this->save(false, viewHost()->measureWithLayer()).isEmpty();
}

void ZtProView::refreshImageSize()
{
    if (!proCanvas)
        return;
    const QSizeF size(proCanvas->imageSize());
    if (size != shapeImageSize)
        setShapeImageSize(size);
}

ZtMeasureManager* ZtProView::measureManager()
{
    return proCanvas ? proCanvas->measureManager() : nullptr;
}

QPointF ZtProView::centerPoint()
{
    return proCanvas ? proCanvas->centerPoint() : ZtView::centerPoint();
}

QString ZtProView::resolutionText()
{
    // No canvas, or a resolution of zero or less, shows NA; 1.5 shows as 1.50.
    const double resolution = proCanvas ? proCanvas->measureManager()->resolution() : 0.0;
    const QString value = resolution > 0.0 ? QString::number(resolution, 'f', 2) : QStringLiteral("NA");
    return lookupString("ids_res") + QStringLiteral(": ") + value + QStringLiteral(" ") +
           lookupString("IDD_CALIBRATE.pm");
}

double ZtProView::scale()
{
    return proCanvas ? proCanvas->scale() : ZtView::scale();
}

QSize ZtProView::viewportSize()
{
    return proCanvas ? proCanvas->size() : ZtView::viewportSize();
}

QSize ZtProView::imageSize()
{
    return proCanvas ? proCanvas->imageSize() : ZtView::imageSize();
}

bool ZtProView::writeImage(const QString& path, const bool& withLayer)
{
    if (!proCanvas || !proCanvas->saveImage(path, withLayer))
        return false;
    saved = true;
    return true;
}

QPoint ZtProView::panOffset()
{
    return proCanvas ? proCanvas->panOffset() : ZtView::panOffset();
}
