// MainWindow's measurement glue: the calibration, resolution and unit in force, the
// messages between the views' measurement managers and the result table, the tool-bar
// actions, and the CSV export.
#include "mainwindow.h"

#include "infodialog.h"
#include "measurecsv.h"
#include "texteditdialog.h"
#include "textformat.h"
#include "textdictionary.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztproview.h"
#include "ztimageview.h"
#include "ztshape.h"
#include "zttabwidget.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cmath>

void MainWindow::buildMeasureBar()
{
    measureBar = new ZtMeasureBar;
    addToolBar(Qt::TopToolBarArea, measureBar);
    measureBar->setMagnifications(calibrations);
    measureBar->setCurrentMagnification(calibrationIndex);
    measureBar->setCurrentUnit(currentCalibration().Unit);
    measureBar->setLayerMode(layerMode);
    connect(measureBar, &ZtMeasureBar::clicked, this, &MainWindow::onShapeClicked);
    connect(measureBar, &ZtMeasureBar::deleteAllClicked, this, &MainWindow::onDeleteAllClicked);
    connect(measureBar, &ZtMeasureBar::exportClicked, this, &MainWindow::onExportClicked);
    connect(measureBar, &ZtMeasureBar::curMagnifyChanged, this, &MainWindow::onMagnifyIndexChanged);
    connect(measureBar, &ZtMeasureBar::curUnitChanged, this, &MainWindow::onUnitIndexChanged);
    connect(measureBar, &ZtMeasureBar::saveWithLayer, this, &MainWindow::onSaveWithLayer);
}

ZtMeasureManager* MainWindow::currentMeasureManager() const
{
    auto* view = qobject_cast<ZtView*>(tabWidget ? tabWidget->currentWidget() : nullptr);
    return view ? view->measureManager() : nullptr;
}

// ---- Calibration, resolution and unit in force ----

Calibration MainWindow::currentCalibration() const
{
    const int position = measureBar ? measureBar->magnificationCombo->currentIndex() : calibrationIndex;
    if (position >= 1 && position <= calibrations.size())
        return calibrations.at(position - 1);
    Calibration none;
    none.Resolution = 0.0;
    return none;
}

double MainWindow::currentResolution() const
{
    if (currentView && (qobject_cast<ZtImageView*>(currentView) || qobject_cast<ZtProView*>(currentView)))
        return currentView->measureManager() ? currentView->measureManager()->resolution() : 0.0;
    return currentCalibration().Resolution;
}

int MainWindow::currentUnitIndex() const
{
    const double resolution = currentResolution();
    if (!(resolution > 0.0))
        return 0;
    return measureBar ? measureBar->unitCombo->currentIndex() : currentCalibration().Unit;
}

std::optional<double> MainWindow::Host::currentViewScale() const
{
    if (!window->currentView)
        return std::nullopt;
    return window->currentView->scale();
}

double MainWindow::Host::currentResolution() const
{
    return window->currentResolution();
}

int MainWindow::Host::currentUnitIndex() const
{
    return window->currentUnitIndex();
}

ShapeProperty MainWindow::Host::shapeProperty(int type) const
{
    if (type >= 0 && type < window->shapeProperties.size())
        return window->shapeProperties.at(type);
    return MeasureHost::shapeProperty(type);
}

bool MainWindow::Host::editShapeText(QString& text)
{
    TextEditDialog dialog(text, window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

bool MainWindow::Host::editShapeRecord(MeasureRecord& record)
{
    InfoDialog dialog(window);
    dialog.setRecord(record);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.record;
    return true;
}

// ---- The table ----

void MainWindow::refreshMeasureInfo()
{
    if (!measureInfo || !measureBar)
        return;
    measureInfo->removeRecord(-1);
    measureBar->setEnabled(currentView && currentView->canMeasure());
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (manager) {
        manager->setActType(TOOL_SELECT);
        measureBar->checkSelectTool();
        QList<MeasureRecord> records;
        manager->measureRecords(records);
        for (const MeasureRecord& record : qAsConst(records))
            measureInfo->appendRecord(record);
    }
    measureBar->setShapeActionsEnabled(measureInfo->rowCount() > 0);
}

void MainWindow::addShapeRecord(int index)
{
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (manager) {
        const QList<ZtShape*> shapes = manager->shapes();
        ZtShape* shape = index >= 0 && index < shapes.size() ? shapes.at(index) : manager->currentShape();
        if (shape) {
            MeasureRecord record;
            fillMeasureRecord(*shape, manager->indexOf(shape), record);
            measureInfo->appendRecord(record);
        }
    }
    measureBar->setShapeActionsEnabled(measureInfo->rowCount() > 0);
}

void MainWindow::updateShapeRecords(bool all)
{
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (!manager)
        return;
    const QList<ZtShape*> shapes = manager->shapes();
    for (int i = 0; i < shapes.size(); ++i) {
        const ZtShape* shape = shapes.at(i);
        if (!all && !(shape->selected && shape->visible && !shape->locked))
            continue;
        MeasureRecord record;
        fillMeasureRecord(*shape, i, record);
        measureInfo->updateRecord(record);
    }
}

void MainWindow::onRecvCustomMsg(eMMsg msg, int value)
{
    if (!measureInfo)
        return;
    switch (msg) {
    case MMSG_UPDATE:
        updateShapeRecords(value == 0);
        break;
    case MMSG_TOOL_RESET:
        measureBar->checkSelectTool();
        break;
    case MMSG_ROW_INSERTED:
        addShapeRecord(value);
        break;
    case MMSG_ROW_REMOVED:
        measureInfo->removeRecord(value);
        measureBar->setShapeActionsEnabled(measureInfo->rowCount() > 0);
        break;
    case MMSG_CURRENT_CHANGED:
        if (ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr)
            measureInfo->setCurrentRecord(manager->indexOf(manager->currentShape()), true);
        break;
    case MMSG_SELECT_ADD:
        measureInfo->setCurrentRecord(value, false);
        break;
    default:
        break;
    }
}

void MainWindow::onRecvTableMsg(eMMsg msg, int index)
{
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (!manager)
        return;
    switch (msg) {
    case MMSG_UPDATE:
        manager->applyMeasureRecord(measureInfo->recordAt(index));
        break;
    case MMSG_CURRENT_CHANGED:
        manager->selectShapeAt(index, false);
        break;
    case MMSG_SELECT_ADD:
        manager->selectShapeAt(index, true);
        break;
    case MMSG_SELECT_RANGE:
        // Unpacked without sign; rows past the list are left out by the manager.
        manager->selectPackedRange(index);
        break;
    default:
        break;
    }
}

// ---- Tool-bar actions ----

void MainWindow::onShapeClicked(eActType act)
{
    auto* view = qobject_cast<ZtView*>(tabWidget->currentWidget());
    ZtMeasureManager* manager = view ? view->measureManager() : nullptr;
    if (!manager)
        return;
    const int tool = measureToolForAction(int(act));
    if (tool > 0) {
        manager->setActType(tool);
        return;
    }
    switch (int(act)) {
    case ACT_MOVE_LEFT:
    case ACT_MOVE_RIGHT:
    case ACT_MOVE_UP:
    case ACT_MOVE_DOWN:
        manager->moveSelectedShapes(int(act) - ACT_MOVE_LEFT + 1, 1);
        break;
    case ACT_DELETE:
        if (ZtMessageBox(this, lookupString("ids_deleteitem"), 192, 128).execute() == 128)
            manager->removeSelectedShapes();
        break;
    default:
        break;
    }
}

void MainWindow::onDeleteAllClicked()
{
    ZtMeasureManager* manager = currentMeasureManager();
    if (manager && ZtMessageBox(this, lookupString("ids_deleteallitem"), 192, 128).execute() == 128)
        manager->removeAllShapes();
}

void MainWindow::onMagnifyIndexChanged(int position)
{
    calibrationIndex = position;
    if (position >= 1 && position <= calibrations.size())
        measureBar->setCurrentUnit(calibrations.at(position - 1).Unit);
    if (ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr)
        manager->postUpdate();
}

void MainWindow::onUnitIndexChanged(int)
{
    if (ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr)
        manager->postUpdate();
}

void MainWindow::onSaveWithLayer(bool withLayer)
{
    layerMode = withLayer;
}

void MainWindow::onNotifyProfile()
{
    if (currentView && currentView->viewType() == VIEW_LIVE && currentView->measureManager())
        currentView->measureManager()->notifyProfile();
}

void MainWindow::onExportClicked()
{
    if (!measureInfo)
        return;
    const QString path = QFileDialog::getSaveFileName(this, QString(), workDir, QStringLiteral("*.csv"), nullptr,
                                                      QFileDialog::HideNameFilterDetails);
    if (!path.isEmpty())
        exportMeasurements(path);
}

bool MainWindow::exportMeasurements(const QString& path)
{
    if (!writeMeasureCsv(path, measureInfo->records())) {
        ZtMessageBox(this, formatText(lookupString("ids_exportcsvfail"), QDir::toNativeSeparators(path)), 128, 128)
            .execute();
        return false;
    }
    workDir = QFileInfo(path).absolutePath();
    return true;
}
