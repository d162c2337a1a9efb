// MainWindow's measurement glue: the calibration, resolution and unit in force, the
// messages between the views' measurement managers and the result table, the tool-bar
// actions, and the CSV export.
#include "mainwindow.h"

#include "infodialog.h"
#include "measurecsv.h"
#include "texteditdialog.h"
#include "textformat.h"
#include "textdictionary.h"
#include "ztcalibmanagerpanel.h"
#include "ztcalibrationdlg.h"
#include "ztcamera.h"
#include "ztmeasurebar.h"
#include "ztscalebar.h"
#include "ztscalebardlg.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztproview.h"
#include "ztimageview.h"
#include "ztshape.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

// The bar gets its lists and start values first and its connections last, so signals it sends
// while being filled do not reach the handlers here.
void MainWindow::buildMeasureBar()
{
    measureBar = new ZtMeasureBar;
    addToolBar(Qt::TopToolBarArea, measureBar);
    // These three calls keep this order: measureBar is already set, so currentCalibration() reads
    // the bar's own combo box, which must be filled and positioned before the unit can be taken
    // from it.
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
    connect(measureBar, &ZtMeasureBar::scaleBarClicked, this, &MainWindow::onScaleBarClicked);
    connect(measureBar, &ZtMeasureBar::calibrationClicked, this, &MainWindow::onCalibrationClicked);
}

// Goes by the tab in front, not by currentView. The result is null without a tab widget, when the
// tab is no ZtView, or when the view has no manager, so callers test it.
ZtMeasureManager* MainWindow::currentMeasureManager() const
{
    auto* view = qobject_cast<ZtView*>(tabWidget ? tabWidget->currentWidget() : nullptr);
    return view ? view->measureManager() : nullptr;
}

// ---- Calibration, resolution and unit in force ----

Calibration MainWindow::currentCalibration() const
{
    // Position 0 means no calibration and list entries start at 1: position 3 is
    // calibrations.at(2). Before the bar exists, calibrationIndex holds the position in the same
    // counting.
    const int position = measureBar ? measureBar->magnificationCombo->currentIndex() : calibrationIndex;
    if (position >= 1 && position <= calibrations.size())
        return calibrations.at(position - 1);
    // A resolution of 0.0 marks "no calibration"; currentUnitIndex() then answers 0 whatever unit
    // is chosen.
    Calibration none;
    none.Resolution = 0.0;
    return none;
}

// origins holds, for each new entry, its index in the list being replaced. With A, B, C and C
// chosen, chosen is 2; deleting B gives origins 0, 2, so 2 is found at index 1 and C stays chosen
// at position 2.
void MainWindow::replaceCalibrations(const QList<Calibration>& list, const QList<int>& origins, bool merged)
{
    // The chosen calibration is followed by where it came from, not by its name: renamed,
    // given a new value or moved up by a deletion before it, it stays chosen.
    const int chosen = (measureBar ? measureBar->magnificationCombo->currentIndex() : calibrationIndex) - 1;
    // The old calibration and the unit are read before the list and the combo box are overwritten;
    // afterwards the old name for the message and the old unit for the comparison would be gone.
    const Calibration before = currentCalibration();
    const int unit = measureBar ? measureBar->unitCombo->currentIndex() : 0;
    // calibrationOrigins points further back, to a base list, so the two mappings are chained.
    // With stored origins 0, 1, -1 and new origins 0, 2 the result is 0, -1: the second entry
    // still has no counterpart in the base.
    QList<int> fromBase;
    for (int origin : origins)
        fromBase.append(calibrationOrigins.value(origin, -1));
    calibrations = list;
    calibrationOrigins = fromBase;
    // With nothing chosen the search is skipped, because looking for -1 would match an entry that
    // is marked as having no origin.
    const int found = chosen >= 0 ? int(origins.indexOf(chosen)) : -1;
    const int position = found >= 0 && found < calibrations.size() ? found + 1 : 0;
    if (!measureBar) {
        calibrationIndex = position;
        return;
    }
    // The position goes in together with the list, as the old index may now belong to another
    // calibration.
    measureBar->setMagnifications(calibrations, position);
    if (chosen < 0)
        return;
    if (position == 0) {
        // From a merge the other program changed or removed it: it may live on renamed.
        showStatusMessage(
            formatText(lookupString(merged ? "ids_calibrationchangedelsewhere" : "ids_calibrationremoved"),
                       before.Magnification));
        return;
    }
    // The unit the user chose stays, unless the edit gave the calibration another one.
    const int32_t edited = calibrations.at(position - 1).Unit;
    // If the calibration had unit 1 and the user switched the bar to 2, an edit that leaves 1
    // keeps 2, while an edit to 3 selects 3.
    measureBar->setCurrentUnit(edited != before.Unit ? edited : unit);
}

double MainWindow::currentResolution() const
{
    // These two kinds of view carry a resolution of their own in their manager, so the calibration
    // chosen in the bar does not apply to them. Other views, and having no view, use the
    // calibration.
    if (currentView && (qobject_cast<ZtImageView*>(currentView) || qobject_cast<ZtProView*>(currentView)))
        return currentView->measureManager() ? currentView->measureManager()->resolution() : 0.0;
    return currentCalibration().Resolution;
}

int MainWindow::currentUnitIndex() const
{
    const double resolution = currentResolution();
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(resolution > 0.0))
        return 0;
    // The bar's unit goes before the calibration's own, since the user may have picked another one
    // after choosing the calibration.
    return measureBar ? measureBar->unitCombo->currentIndex() : currentCalibration().Unit;
}

std::optional<double> MainWindow::Host::currentViewScale() const
{
    // An empty optional tells the caller that there is no view, which a number such as 1.0 could
    // not.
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
    // Types without an entry in the window's list fall back to the base class's property.
    if (type >= 0 && type < window->shapeProperties.size())
        return window->shapeProperties.at(type);
    return MeasureHost::shapeProperty(type);
}

bool MainWindow::Host::editShapeText(QString& text)
{
    TextEditDialog dialog(text, window);
    // The caller's text is written only after acceptance, so a cancelled dialog leaves it as it
    // was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

bool MainWindow::Host::editShapeRecord(MeasureRecord& record)
{
    InfoDialog dialog(window);
    dialog.setRecord(record);
    // As with the text, the dialog works on what setRecord() was given, and the caller's record
    // changes only on acceptance.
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
    // Emptied before the manager is looked up, so a view without one leaves no rows of the
    // previous view behind.
    measureInfo->setRecords({});
    measureBar->setEnabled(currentView && currentView->canMeasure());
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (manager) {
        manager->setActType(TOOL_SELECT);
        measureBar->checkSelectTool();
        // Taking the marks also keeps the next updateShapeRecords() from filling these same rows a
        // second time.
        manager->takeChangedRows(); // every row is filled afresh
        QList<MeasureRecord> records;
        manager->measureRecords(records);
        measureInfo->setRecords(records);
    }
    measureBar->setShapeActionsEnabled(measureInfo->rowCount() > 0);
}

void MainWindow::addShapeRecord(int index)
{
    ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr;
    if (manager) {
        const QList<ZtShape*> shapes = manager->shapes();
        const bool inList = index >= 0 && index < shapes.size();
        // An index outside the list stands for the current shape, whose row is then asked of the
        // manager. If there is no such shape, no row is added.
        ZtShape* shape = inList ? shapes.at(index) : manager->currentShape();
        if (shape) {
            MeasureRecord record;
            fillMeasureRecord(*shape, inList ? index : manager->indexOf(shape), record);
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
    // Besides the rows being edited, every row whose shape changed by any road (an undo,
    // a lock, a hidden shape): a stale row would offer edits its shape no longer takes.
    std::vector<bool> changed(size_t(shapes.size()), all);
    // The row numbers index the shape list fetched just above, so both must describe the same
    // state of the manager.
    for (int row : manager->takeChangedRows())
        changed[size_t(row)] = true;
    for (int i = 0; i < shapes.size(); ++i) {
        const ZtShape* shape = shapes.at(i);
        // Without all, a selected, visible and unlocked shape is refreshed even if unmarked, as it
        // may be in the middle of an edit. A locked or hidden one is refreshed only if its row was
        // marked.
        if (!changed[size_t(i)] && !(shape->selected && shape->visible && !shape->locked))
            continue;
        MeasureRecord record;
        fillMeasureRecord(*shape, i, record);
        measureInfo->updateRecord(record);
    }
}

// Carries messages from the manager to the table; onRecvTableMsg() is the way back. What value
// means depends on the message: a row for insertion and removal, a choice of scope for an update.
void MainWindow::onRecvCustomMsg(eMMsg msg, int value)
{
    if (!measureInfo)
        return;
    switch (msg) {
    case MMSG_UPDATE:
        // A value of 0 refreshes all rows; another value limits the work to marked and editable
        // selected rows.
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
        // The row is worked out from the manager's current shape; value is not used for this
        // message.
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
        // The message brings just the row number, so the edited record is fetched from the table
        // before the manager applies it.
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
    // A positive result is a drawing or selecting tool and ends here; what is left are the
    // one-time actions below.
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
        // Gives the directions 1 to 4 that handleShapeKey() also passes. It relies on the four
        // move actions being consecutive, in the order left, right, up, down: the first gives 0 +
        // 1 = 1, the last 3 + 1 = 4.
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
    // The manager is tested first, so no question appears when there is nothing to delete from. An
    // answer other than 128, a dismissed box included, keeps the shapes.
    if (manager && ZtMessageBox(this, lookupString("ids_deleteallitem"), 192, 128).execute() == 128)
        manager->removeAllShapes();
}

void MainWindow::onMagnifyIndexChanged(int position)
{
    // Kept beside the combo box because currentCalibration() and buildMeasureBar() need the
    // position while there is no bar.
    calibrationIndex = position;
    // The calibration's unit is set before the update is posted. Position 0 has no calibration, so
    // the unit stays as it is.
    if (position >= 1 && position <= calibrations.size())
        measureBar->setCurrentUnit(calibrations.at(position - 1).Unit);
    if (ZtMeasureManager* manager = currentView ? currentView->measureManager() : nullptr)
        manager->postUpdate();
}

void MainWindow::onUnitIndexChanged(int)
{
    // The index need not be stored: currentUnitIndex() reads it from the combo box whenever it is
    // needed.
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
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        exportMeasurements(path);
}

bool MainWindow::exportMeasurements(const QString& path)
{
    // What is written comes from the table's records, not from the shapes. After a failure workDir
    // keeps its old folder; after success the next file dialog starts where this file went.
    if (!writeMeasureCsv(path, measureInfo->records())) {
        ZtMessageBox(this, formatMessage(lookupString("ids_exportcsvfail"), QDir::toNativeSeparators(path)), 128, 128)
            .execute();
        return false;
    }
    workDir = QFileInfo(path).absolutePath();
    return true;
}

// ---- Scale bar and calibration ----

void MainWindow::onScaleBarClicked()
{
    ZtMeasureManager* manager = currentMeasureManager();
    if (!manager)
        return;
    manager->setActType(TOOL_SELECT);
    measureBar->checkSelectTool();
    const QSize image = currentView ? currentView->imageSize() : QSize();
    const double maxPixels = longestScaleBar(QSizeF(image));
    ZtScaleBarDlg dialog(currentResolution() != 0.0, currentCalibration().Unit, this, maxPixels, currentResolution());
    // A length of zero adds nothing, even if the dialog was accepted.
    if (dialog.exec() == QDialog::Accepted && dialog.length() > 0.0f)
        manager->addScaleBar(dialog.length(), dialog.unit());
}

void MainWindow::onCalibrationClicked()
{
    ZtMeasureManager* manager = currentMeasureManager();
    if (!manager || !currentView)
        return;
    // Without a camera both sizes are invalid, isEmpty() is true for them, and the question about
    // the resolution is left out.
    const QSize largest = camera ? camera->maxResolution() : QSize(-1, -1);
    const QSize frame = camera ? camera->frameSize() : QSize(-1, -1);
    // Only the widths are compared: a frame 1920 wide on a camera that reaches 3840 brings up the
    // question, since a calibration made here belongs to the smaller frame.
    if (!largest.isEmpty() && largest.width() != frame.width() && camera) {
        QString text = formatText(lookupString("ids_videocalibratemax1"), frame.width(), frame.height(),
                                  largest.width(), largest.height());
        // The dictionary text may spell its line breaks as the four characters backslash, r,
        // backslash, n; they become a real line break here.
        text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
        if (ZtMessageBox(this, text, 2, 128).execute() == 2)
            return;
    }
    const double scale = currentView->scale();
    // A scale of 0.5 is shown to the user as 50. The answer that stops the calibration is 1 in
    // this box, but 2 in the one before.
    if (scale != 1.0) {
        const QString text = formatText(lookupString("ids_videozoomfloat"), scale * 100.0);
        if (ZtMessageBox(this, text, 3, 128).execute() == 1)
            return;
    }
    // A calibration still open on another view ends there first.
    if (calibrationDlg)
        calibrationDlg->close();
    // Set only after an earlier dialog has been closed, because onCalibrationComplete() clears
    // calibratingManager and enables the tools again.
    manager->setCalibrating(true);
    measureBar->setToolsEnabled(false);
    manager->setActType(TOOL_SELECT);
    calibratingManager = manager;

    calibrationDlg = new ZtCalibrationDlg(calibrations, currentView->viewType() == VIEW_IMAGE, this);
    // The size must be settled first, as the position is computed from the dialog's width.
    calibrationDlg->adjustSize();
    // Centres the dialog across the view with its top edge at half height: a view of 801 by 601
    // and a dialog 200 wide give (300, 300), which is then mapped to the screen.
    const QPoint corner((currentView->width() - 1) / 2 - calibrationDlg->width() / 2, (currentView->height() - 1) / 2);
    calibrationDlg->move(currentView->mapToGlobal(corner));
    connect(manager, &ZtMeasureManager::calibrationLengthChanged, calibrationDlg.data(),
            &ZtCalibrationDlg::onLengthChanged);
    connect(calibrationDlg.data(), &ZtCalibrationDlg::calibrationComplete, this, &MainWindow::onCalibrationComplete);
    connect(calibrationDlg.data(), &ZtCalibrationDlg::calibrationApply, this, &MainWindow::onCalibrationApply);
    // Shown without blocking, so the user can work in the view while the dialog follows the
    // length; the results arrive later through the connections above.
    calibrationDlg->show();
}

void MainWindow::onCalibrationComplete(Calibration calibration)
{
    // The calibration ends on the view it was started on, whichever tab is current now.
    ZtMeasureManager* manager = calibratingManager.data();
    calibratingManager.clear();
    if (manager)
        manager->setCalibrating(false);
    // Comes before the checks on the result, so the tools return even when the calibration ended
    // without a usable one.
    measureBar->setToolsEnabled(true);
    if (calibration.Magnification.isEmpty() || !std::isfinite(calibration.Resolution) ||
        calibration.Resolution <= 0.0)
        return;
    // The list, its origins and the combo box grow together. With two calibrations the box has
    // three entries; the third calibration lands at index 3, which is its position in the list
    // counted from 1. The list comes first, so a change of index already finds the new entry.
    calibrations.append(calibration);
    calibrationOrigins.append(-1);
    measureBar->magnificationCombo->addItem(calibration.Magnification);
    measureBar->setCurrentMagnification(measureBar->magnificationCombo->count() - 1);
    measureBar->setCurrentUnit(calibration.Unit);
    if (manager)
        manager->postUpdate();
}

void MainWindow::onCalibrationApply(double resolution)
{
    // The manager may be gone or its tab closed by now. The search through the tabs then finds no
    // view, and the check below ends the call before the manager is used.
    ZtMeasureManager* manager = calibratingManager.data();
    ZtView* view = nullptr;
    for (int i = 0; manager && i < tabWidget->count(); ++i)
        if (auto* v = qobject_cast<ZtView*>(tabWidget->widget(i)); v && v->measureManager() == manager)
            view = v;
    if (!view || view->viewType() != VIEW_IMAGE || !std::isfinite(resolution) || resolution <= 0.0)
        return;
    // The resolution goes to this one image's manager; the list of calibrations and the choice in
    // the bar stay as they are.
    manager->setResolution(resolution);
    manager->postUpdate();
    // The status bar describes the current view, so applying to an image in another tab leaves its
    // text alone.
    if (view == currentView)
        resolutionItem->setItemText(view->resolutionText());
}

void MainWindow::onResLabelDoubleClicked()
{
    ZtMeasureManager* manager = currentMeasureManager();
    if (!manager)
        return;
    ZtReadCalibDlg dialog(calibrations, manager->resolution(), this);
    // The table's rows are selected while the dialog is open and released at the end, whether it
    // was accepted or cancelled.
    measureInfo->selectAll(false);
    if (dialog.exec() == QDialog::Accepted) {
        manager->setResolution(dialog.chosenResolution());
        manager->postUpdate();
    }
    updateStatusBar();
    measureInfo->clearSelection(false);
}
