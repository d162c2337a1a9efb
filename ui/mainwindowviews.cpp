// MainWindow's views and files: adding views as tabs, the current tab, opening image files
// (with the shapes stored in them), saving, quick-save paths and notices, triggered frames,
// time-lapse values, the settings and about boxes. Also what cameras ask of the window.
#include "mainwindow.h"

#include "appidentity.h"
#include "filereplacer.h"
#include "imagefiles.h"
#include "textdictionary.h"
#include "textformat.h"
#include "ztadvbar.h"
#include "ztautocapturedlg.h"
#include "ztcalibmanagerpanel.h"
#include "ztcapturepanel.h"
#include "ztctrlpanel.h"
#include "ztedfview.h"
#include "ztimageannotator.h"
#include "ztimageview.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztproview.h"
#include "ztsavepanel.h"
#include "ztsetdlg.h"
#include "ztshape.h"
#include "ztstatusbaritem.h"
#include "ztstitchview.h"
#include "zttabwidget.h"
#include "zttriggeroptiondlg.h"
#include "ztvideoview.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Shared by the message box below and the status bar notices of the running series, so a path that
// cannot be made reads the same in both places.
const char* failedToMakePathText = "Failed to make path";

void failedToMakePath(QWidget* parent)
{
    ZtMessageBox(parent, QString::fromLatin1(failedToMakePathText), 128, 128).execute();
}

} // namespace

// The view is not a tab yet: addView gives it its signals, its frame and its place in the tab
// widget.
ZtVideoView* MainWindow::createVideoView()
{
    return new ZtVideoView(tabWidget);
}

// The flag reaches onCanUndoChanged through isUnsaved: an opened file passes false and lets the
// undo state decide about saving, a triggered frame passes true and stays out of that.
ZtImageView* MainWindow::createImageView(bool unsaved)
{
    return new ZtImageView(unsaved, tabWidget);
}

// The text must match exactly, so a tab that carries the '*' of a modified view is not found by
// its bare title. The first match wins.
bool MainWindow::activateTabByTitle(const QString& title)
{
    for (int i = 0; i < tabWidget->count(); ++i) {
        if (tabWidget->tabText(i) == title) {
            tabWidget->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

namespace {

// One form of a file's path for comparing: links resolved where the file exists.
QString comparablePath(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that does not exist, so the absolute path stands in
    // and the tab of a file deleted meanwhile can still be compared.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Empty for a null tab, for a view that is no image view and for an image that came from no file;
// callers take empty as "no file to compare".
QString openedFilePath(QWidget* tab)
{
    auto* image = qobject_cast<ZtImageView*>(tab);
    return image ? image->filePath() : QString();
}

} // namespace

// Both sides go through comparablePath, so a relative path or a symbolic link finds the tab that
// shows the same file under another spelling.
bool MainWindow::activateTabByFile(const QString& path)
{
    const QString wanted = comparablePath(path);
    for (int i = 0; i < tabWidget->count(); ++i) {
        const QString shown = openedFilePath(tabWidget->widget(i));
        if (!shown.isEmpty() && comparablePath(shown) == wanted) {
            tabWidget->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Returns nothing, also when it brings an existing tab to the front instead of adding the view. In
// that case the view stays the caller's, who can tell by looking for it in the tab widget, as
// addProcessView does.
void MainWindow::addView(ZtView* view, QString title, int width, int height, double resolution,
                         bool makeCurrent)
{
    if (!view)
        return;
    // A view of a file matches a tab of the same file, not one of another file of that name.
    const QString file = openedFilePath(view);
    // The title is compared before the numbering below: an empty one matches nothing because it is
    // about to get a number, and a stitch or EDF title is compared without the number its earlier
    // tabs carry.
    if (file.isEmpty() ? !title.isEmpty() && activateTabByTitle(title) : activateTabByFile(file))
        return;
    // Done before the new tab can come to the front: once onCurTabChanged has run, currentView is
    // no longer the view being left.
    if (currentView && currentView->measureManager())
        currentView->measureManager()->setActType(1);
    // Painting is held until the tab is complete. No return may come between here and the matching
    // call at the end, or the window would stay frozen.
    setUpdatesEnabled(false);
    connect(view, &ZtView::customMeasureMsg, this, &MainWindow::onRecvCustomMsg);
    connect(view, QOverload<int*, int, bool>::of(&ZtView::profileMsg), this, &MainWindow::onRecvProMsg);
    connect(view, &ZtView::scaleIndexChanged, zoomCombo, &QComboBox::setCurrentIndex);
    connect(view, &ZtView::canvChanged, this, &MainWindow::updateStatusBar);
    connect(view, &ZtView::canUndoChanged, this, &MainWindow::onCanUndoChanged);
    // closeLiveView cuts this connection again before it removes the live tab itself.
    if (ctrlPanel)
        connect(view, &ZtView::close, ctrlPanel, &ZtCtrlPanel::onLiveViewClosed);
    // The counters rise before use and are not lowered when a tab closes, so a number is not given
    // twice: with imageTabCount at 2 the next untitled view is "3", even if tab "2" is gone.
    if (title.isEmpty()) {
        title = QString::number(++imageTabCount);
    } else if (title == lookupString("ids_edf")) {
        title += QString::number(++edfTabCount);
    } else if (title == lookupString("ids_stitch")) {
        title += QString::number(++stitchTabCount);
    }
    // The mark comes after the number, giving "3*" and not "*3"; it also has to come after the
    // title comparisons above, which use the plain title.
    if (view->isModified())
        title += QLatin1Char('*');
    // The frame has its size before the tab can become current, because onCurTabChanged refreshes
    // the image size and fits the view to the window.
    view->allocFrame(width, height);
    if (ZtMeasureManager* manager = view->measureManager()) {
        manager->setResolution(resolution);
        manager->postUpdate();
    }
    const int index = tabWidget->addTab(view, title);
    // Tips are shown as rich text when they look like it: the path is escaped and marked.
    if (!file.isEmpty())
        tabWidget->setTabToolTip(index, QStringLiteral("<qt>") + QDir::toNativeSeparators(file).toHtmlEscaped() +
                                            QStringLiteral("</qt>"));
    if (makeCurrent)
        tabWidget->setCurrentIndex(index);
    setUpdatesEnabled(true);
}

// Opens the result tab of a stitching or EDF run. Its busy flag is what the run's later calls find
// it by, until finishProcessView clears it. False for another mode or when no tab was added.
bool MainWindow::addProcessView(int mode, int width, int height)
{
    ZtProView* view = nullptr;
    if (mode == ADV_STITCH)
        view = new ZtStitchView(tabWidget);
    else if (mode == ADV_EDF)
        view = new ZtEdfView(tabWidget, POS_BOTTOMLEFT);
    if (!view)
        return false;
    // Set before the view is added: onCurTabChanged enables saving for a modified view that is not
    // busy, and a result still being built must not be saved.
    view->setBusy(true);
    addView(view, lookupString(mode == ADV_STITCH ? "ids_stitch" : "ids_edf"), width, height,
            currentCalibration().Resolution, true);
    // addView reports no result, so the tab index tells whether it took the view. If not, the view
    // is still owned here and has to be deleted.
    if (tabWidget->indexOf(view) < 0) {
        delete view;
        return false;
    }
    return true;
}

// The mode is read from the type of the busy view, in whichever tab it is; with none busy both
// casts get null and the answer is -1.
int MainWindow::busyProcessMode() const
{
    ZtView* view = findBusyProcessView();
    if (qobject_cast<ZtStitchView*>(view))
        return ADV_STITCH;
    if (qobject_cast<ZtEdfView*>(view))
        return ADV_EDF;
    return -1;
}

// Unlike busyProcessMode this looks at the front tab alone: a run whose tab lies behind another
// one gives false. So does any mode other than the two.
bool MainWindow::currentIsBusyProcessView(int mode) const
{
    if (!currentView || !currentView->isBusy())
        return false;
    return mode == ADV_STITCH ? qobject_cast<ZtStitchView*>(currentView) != nullptr
                              : mode == ADV_EDF && qobject_cast<ZtEdfView*>(currentView) != nullptr;
}

// Reaches the busy stitch view even behind another tab, but works just between addProcessView and
// finishProcessView; without such a view the processor is released when this returns.
void MainWindow::setStitchProcessor(std::shared_ptr<CZtProcessor> processor)
{
    if (auto* view = qobject_cast<ZtStitchView*>(findBusyProcessView()))
        view->setProcessor(std::move(processor));
}

// Progress goes to the front tab if that is the busy stitch view; pictures that arrive while
// another tab is in front are not passed on.
void MainWindow::showStitchProgress(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                                    int quality, float sharpness, int bupdate, int bsize)
{
    if (auto* view = qobject_cast<ZtStitchView*>(currentView); view && view->isBusy())
        view->setStitchImage(outData, outW, outH, curW, curH, posX, posY, quality, sharpness, bupdate, bsize);
}

// Goes by the busy flag and not by the front tab, so the state also reaches a stitch view the user
// has switched away from.
void MainWindow::setStitchGrowing(bool growing)
{
    if (auto* view = qobject_cast<ZtStitchView*>(findBusyProcessView()))
        view->setGrowing(growing);
}

// The same condition as in showStitchProgress: the EDF view must be in front and still busy, so
// the result has to come before finishProcessView.
void MainWindow::showEdfResult(const uint8_t* data, int width, int height)
{
    if (auto* view = qobject_cast<ZtEdfView*>(currentView); view && view->isBusy())
        view->setEdfImage(data, width, height);
}

void MainWindow::onAdvProcess(int mode)
{
    // The panel acts first, and the state it leaves behind is what the check below reads: a bar
    // that shows a mode on while the camera processes nothing means the start failed.
    if (ctrlPanel)
        ctrlPanel->onProcess(mode);
    // A mode that could not start (no frame yet, no view) leaves the bar idle again, so
    // its next click starts rather than stops.
    if (advBar && (!camera || !camera->isProcessing()) && (advBar->isStitching() || advBar->isEdfOn())) {
        // Without the blocker, resetting the bar could emit its signals and come back here as if
        // the user had clicked.
        const QSignalBlocker quiet(advBar);
        resetAdvancedBar(camera != nullptr);
    }
}

// Finds the live view also when another tab is in front; null when there is none. Callers that
// need the camera's picture rather than the shown one use this instead of currentView.
ZtView* MainWindow::findVideoView() const
{
    for (int i = 0; i < tabWidget->count(); ++i)
        if (auto* view = qobject_cast<ZtView*>(tabWidget->widget(i)); view && view->viewType() == VIEW_LIVE)
            return view;
    return nullptr;
}

void MainWindow::closeLiveView()
{
    for (int i = 0; i < tabWidget->count(); ++i) {
        auto* view = qobject_cast<ZtView*>(tabWidget->widget(i));
        if (!view || view->viewType() != VIEW_LIVE)
            continue;
        // Its camera is closed already or another one opens: removing the tab closes none.
        if (ctrlPanel)
            disconnect(view, &ZtView::close, ctrlPanel, &ZtCtrlPanel::onLiveViewClosed);
        // Taking a tab out does not delete its page, hence the separate deletion below. The tabs
        // behind it move down by one, so the loop must not go on with its index.
        tabWidget->removeTab(i);
        // The close may run inside a signal of the view's own camera path.
        view->deleteLater();
        return;
    }
}

// True means the live view may go. Without shapes there is nothing to ask about. Otherwise No
// gives true, Cancel gives false, and Yes gives true if save returned a name.
bool MainWindow::mayReplaceLiveView()
{
    ZtView* live = findVideoView();
    ZtMeasureManager* manager = live ? live->measureManager() : nullptr;
    if (!manager || manager->shapes().isEmpty())
        return true;
    // The question of a tab's close, with that tab in front and named.
    const int answer = tabWidget->askToSave(tabWidget->indexOf(live),
                                            ZtMessageBox::Yes | ZtMessageBox::No | ZtMessageBox::Cancel);
    if (answer == ZtMessageBox::Cancel)
        return false;
    // A save that did not complete counts as Cancel.
    return answer != ZtMessageBox::Yes || !live->save(false, measureWithLayer()).isEmpty();
}

// Both tests are needed: a finished result keeps its view type and differs from a running one by
// the busy flag alone.
ZtView* MainWindow::findBusyProcessView() const
{
    for (int i = 0; i < tabWidget->count(); ++i)
        if (auto* view = qobject_cast<ZtView*>(tabWidget->widget(i));
            view && view->viewType() == VIEW_PROCESSED && view->isBusy())
            return view;
    return nullptr;
}

void MainWindow::finishProcessView()
{
    ZtView* view = findBusyProcessView();
    if (!view)
        return;
    // From here on findBusyProcessView no longer returns this view, so anything still to be set on
    // it through that search must be set earlier.
    view->setBusy(false);
    // The save action and the status bar belong to the front tab. A result that finishes behind
    // another tab leaves them alone, and onCurTabChanged sets them when its tab is chosen.
    if (view == currentView) {
        view->fitToWindow();
        saveAction->setEnabled(view->isModified());
        updateStatusBar();
    }
}

void MainWindow::onCurTabChanged(int index)
{
    // Null when the last tab has gone (index -1) or the page is no ZtView; the code below then
    // switches the actions off.
    currentView = qobject_cast<ZtView*>(tabWidget->widget(index));
    if (currentView) {
        currentView->refreshImageSize();
        // The zoom list is filled once, at the first view. Signals are blocked because clearing
        // and the first added item both change the combo's index, which would be taken for a zoom
        // the user chose.
        if (zoomCombo->count() <= 1) {
            zoomCombo->blockSignals(true);
            zoomCombo->clear();
            for (int percent : zoomScaleTable)
                zoomCombo->addItem(QStringLiteral("%1%").arg(percent));
            zoomCombo->blockSignals(false);
        }
        zoomCombo->setEnabled(true);
        if (!currentView->isFitted())
            currentView->fitToWindow();
        // Comes after the filling and the fit: before them the list may lack the entry, and the
        // view's scale index may still be the old one.
        zoomCombo->setCurrentIndex(currentView->currentScaleIndex());
        saveAction->setEnabled(currentView->isModified() && !currentView->isBusy());
        // Quick save needs a live tab and an open camera together; setOpenCamera repeats this test
        // because a camera can come or go without a tab change.
        quickSaveAction->setEnabled(currentView->isLive() && camera);
    } else {
        zoomCombo->setEnabled(false);
        saveAction->setEnabled(false);
        quickSaveAction->setEnabled(false);
    }
    // The camera's controls act on the live image: on a still or a result they stay off.
    if (ctrlPanel)
        ctrlPanel->setLiveViewShown(currentView && currentView->viewType() == VIEW_LIVE);
    updateStatusBar();
    refreshMeasureInfo();
}

// Null means that no camera is open. The window keeps just the pointer here and neither owns nor
// deletes the camera.
void MainWindow::setOpenCamera(ZtCamera* open)
{
    camera = open;
    // A lost camera's live tab stays, with nothing to save from.
    if (quickSaveAction)
        quickSaveAction->setEnabled(camera && currentView && currentView->isLive());
}

// The combo reports -1 when it has no selection, which is no zoom step.
void MainWindow::onCurZoomScaleIndexChanged(int index)
{
    if (auto* view = qobject_cast<ZtView*>(tabWidget->currentWidget()); view && index >= 0)
        view->zoomToIndex(index);
}

void MainWindow::onCurMeasureTabChanged(int) {}

// Here "modified" means that something can be undone: the first shape drawn on an opened file
// enables saving and marks the tab, and undoing it clears both.
void MainWindow::onCanUndoChanged(bool canUndo)
{
    // This holds for content that has a saved form to go back to. An unsaved image or result needs
    // saving even with nothing left to undo, so its action and mark stay as they are.
    bool applies = false;
    if (auto* image = qobject_cast<ZtImageView*>(currentView))
        applies = !image->isUnsaved();
    else if (auto* processed = qobject_cast<ZtProView*>(currentView))
        applies = processed->isSaved();
    if (!applies)
        return;
    saveAction->setEnabled(canUndo);
    tabWidget->markCurrentModified(canUndo);
}

QString MainWindow::fpsText() const
{
    return camera ? camera->fpsInfo() : QString();
}

void MainWindow::updateStatusBar()
{
    if (currentView) {
        sizeItem->setItemText(currentView->sizeText());
        resolutionItem->setItemText(currentView->resolutionText());
        // A still or a result has no camera values, so these three are cleared. For the live view
        // the recording and temperature texts are left as they stand and the rate alone is
        // refreshed.
        if (currentView->viewType() != VIEW_LIVE) {
            recordItem->setItemText(QString());
            temperatureItem->setItemText(QString());
            fpsItem->setItemText(QString());
        } else {
            fpsItem->setItemText(fpsText());
        }
    } else {
        for (ZtStatusBarItem* item : {recordItem, temperatureItem, fpsItem, sizeItem, resolutionItem})
            item->setItemText(QString());
    }
}

void MainWindow::onOpenImage()
{
    // The folder may have been deleted or unmounted since it was stored.
    if (!QDir(workDir).exists())
        workDir = QDir::homePath();
    const QString name = QFileDialog::getOpenFileName(nullptr, QString(), workDir,
                                                      QStringLiteral("*.bmp *.png *.jpg *.jpeg *.tif *.tiff *.fits"));
    // A cancelled dialog gives an empty name, which onShowImage ignores.
    onShowImage(QFileInfo(name));
}

void MainWindow::onShowImage(QFileInfo fileinfo)
{
    if (fileinfo.filePath().isEmpty() || activateTabByFile(fileinfo.filePath()))
        return;
    ImageOpen outcome = ImageOpen::Unreadable;
    ImageFileSource read;
    // Loaded before any view exists, so a file that fails leaves no empty tab behind; the outcome
    // picks the text of the message.
    const QImage image = loadImageFile(fileinfo.filePath(), &outcome, availableMemory(), &read);
    if (image.isNull()) {
        ZtMessageBox(this, imageOpenFailureText(fileinfo.filePath(), outcome), 128, 128).execute();
        return;
    }
    ZtImageView* view = createImageView(false);
    // Must come before addView, which reads the path for its same-file check and for the tab's
    // tip.
    view->setFilePath(fileinfo.filePath());
    double resolution = 0.0;
    // Fills resolution as well as returning the shapes, so it has to run before addView hands that
    // value to the measure manager.
    const QList<ZtShape*> shapes = ZtImageAnnotator::instance().readImageAnnotation(fileinfo.filePath(), resolution);
    addView(view, fileinfo.fileName(), image.width(), image.height(), resolution, true);
    // The image goes in after addView has allocated the frame in its size.
    view->setFileImage(image, read);
    if (ZtMeasureManager* manager = view->measureManager())
        manager->setShapes(shapes);
    else
        qDeleteAll(shapes);
    // Changed after a successful open alone: a file that could not be read does not move the
    // folder the next dialog starts in.
    workDir = fileinfo.absolutePath();
}

void MainWindow::onSaveImage()
{
    auto* view = qobject_cast<ZtView*>(tabWidget->currentWidget());
    if (!view)
        return;
    const QString name = view->save(false, layerMode);
    // An empty name means that nothing was saved. Otherwise the new tab text also drops the '*'. A
    // live tab keeps its title and its save action, since its picture goes on changing.
    if (!name.isEmpty() && view->viewType() != VIEW_LIVE) {
        tabWidget->setTabText(tabWidget->currentIndex(), name);
        saveAction->setEnabled(false);
    }
}

void MainWindow::onQuickSaveDone(QString path)
{
    showStatusMessage(lookupString("ids_quicksave") + QStringLiteral(": ") + path);
}

// Tells the user of a failure itself and returns an empty path; the caller just has to stop on
// empty.
QString MainWindow::makeQuickSavePath(bool video)
{
    const QString path = savePage ? savePage->generateFileName(video) : QString();
    if (path.isEmpty())
        failedToMakePath(this);
    return path;
}

QString MainWindow::nextAutoCapturePath()
{
    if (captureStarted) {
        // A time point that cannot be named is said in the status bar: a box would stop
        // the running series once per time point.
        const QString path = savePage ? savePage->generateFileName(false) : QString();
        if (path.isEmpty())
            showStatusMessage(QString::fromLatin1(failedToMakePathText));
        return path;
    }
    // A time-lapse series is named by the dialog's own save page, not by the one quick save and
    // the panel's series use.
    return autoCaptureDlg ? autoCaptureDlg->savePage->generateFileName(false) : QString();
}

// Series values: while a series of the capture panel runs (captureStarted), that panel's;
// otherwise the time-lapse dialog's, which has no total time and no light lead.
ZtCapturePanel* MainWindow::seriesPanel() const
{
    return captureStarted && ctrlPanel ? ctrlPanel->capturePanel : nullptr;
}

int MainWindow::captureCount() const
{
    if (ZtCapturePanel* panel = seriesPanel())
        return panel->captureCount();
    return autoCaptureDlg ? autoCaptureDlg->count() : 0;
}

double MainWindow::captureInterval() const
{
    if (ZtCapturePanel* panel = seriesPanel())
        return double(panel->captureInterval());
    return autoCaptureDlg ? double(autoCaptureDlg->interval()) : 0.0;
}

// Outside a series of the capture panel the answer is -1, which cannot be mistaken for a set time
// of 0; captureLightComp does the same.
int MainWindow::captureTotalTime() const
{
    ZtCapturePanel* panel = seriesPanel();
    return panel ? panel->captureTotalTime() : -1;
}

int MainWindow::captureLightComp() const
{
    ZtCapturePanel* panel = seriesPanel();
    return panel ? panel->captureLightComp() : -1;
}

void MainWindow::setTimeLapseEnabled(bool enabled)
{
    timeLapseAction->setEnabled(enabled);
    // A camera that closes ends its series: the next camera starts with the start button
    // and a series counted from 0.
    if (!enabled)
        showTimeLapseStopped();
}

// Resets what the window shows and the file counter; it does not stop the camera, which onAutoCap
// does with setAutoCapture.
void MainWindow::showTimeLapseStopped()
{
    timeLapseAction->setIcon(QIcon(QStringLiteral(":/images/acstart.svg")));
    timeLapseAction->setToolTip(lookupString("ids_videostarttimelapse"));
    if (autoCaptureDlg)
        autoCaptureDlg->savePage->setCounter(0);
}

// The argument is also the answer: the caller must read it back, as a refused start returns with
// it false.
void MainWindow::setCaptureStarted(bool& started)
{
    // A time-lapse series of the camera holds the action until it ends: a start asked
    // meanwhile is refused (started cleared). The end of the panel's own series is always
    // taken: the camera still runs it when the panel stops.
    if (started && camera && camera->timeLapseRunning) {
        started = false;
        return;
    }
    // A repeated call must not touch the action: a second "stopped" would enable it even if
    // setTimeLapseEnabled had switched it off since.
    if (started == captureStarted)
        return;
    captureStarted = started;
    // While the panel's series runs, the time-lapse action is off, so the two kinds of series do
    // not start over each other.
    timeLapseAction->setEnabled(!started);
}

// One action both starts and stops: with a series running it stops it without asking, otherwise it
// shows the dialog and starts on OK. Cancel returns before anything has changed.
void MainWindow::onAutoCap()
{
    bool start = false;
    if (camera && camera->timeLapseRunning) {
        // A series of the panel did not switch the button to its stop look, so there is nothing to
        // switch back.
        if (!captureStarted)
            showTimeLapseStopped();
    } else {
        autoCaptureDlg->savePage->setSettings(imageSave, videoSave);
        if (autoCaptureDlg->exec() != QDialog::Accepted)
            return;
        timeLapseAction->setIcon(QIcon(QStringLiteral(":/images/acstop.svg")));
        timeLapseAction->setToolTip(lookupString("ids_videostoptimelapse"));
        // The rules accepted in the dialog become the window's and go on to the save page, so
        // quick saves follow them as well.
        autoCaptureDlg->savePage->settings(imageSave, videoSave);
        if (savePage)
            savePage->setSettings(imageSave, videoSave);
        start = true;
    }
    if (camera)
        camera->setAutoCapture(start);
    // A series of the capture panel that ended by itself is over for the window too.
    if (!start && captureStarted) {
        // The parameter is a reference and needs a variable. Passing false skips the refusal test,
        // so this works even while the camera still reports its series as running.
        bool started = false;
        setCaptureStarted(started);
    }
}

void MainWindow::onMultiTrigger(QImage img)
{
    // The camera's rate text counts the frames of the triggered sequence.
    if (currentView && currentView->viewType() == VIEW_LIVE)
        fpsItem->setItemText(fpsText());
    // A null image has still refreshed the rate text above; there is just no picture to show or
    // save.
    if (img.isNull())
        return;
    // Mode 0 replaces the picture in the live tab, 1 opens a new tab for each frame, 2 writes each
    // frame to a file.
    switch (triggerShowMode) {
    case 0:
        if (auto* live = qobject_cast<ZtVideoView*>(findVideoView())) {
            if (live->imageSize() != img.size())
                live->allocFrame(img.width(), img.height());
            // constBits hands out the pixels without detaching the image; the pointer is good
            // while img lives, that is until this method returns.
            live->setFrame(img.constBits(), img.width(), img.height());
        }
        break;
    case 1: {
        ZtImageView* view = createImageView(true);
        // The empty title makes addView number the tab, so no frame is taken for one that is
        // already open.
        addView(view, QString(), img.width(), img.height(), 0.0, true);
        view->setImage(img);
        break;
    }
    case 2:
        saveTriggeredFrame(img);
        break;
    default:
        break;
    }
}

void MainWindow::saveTriggeredFrame(const QImage& img)
{
    // A frame that cannot be saved is said in the status bar, as the other writers do: a
    // box would stop the running sequence once per frame.
    QString path = triggerOptionDlg->savePage->generateFileName(false);
    if (path.isEmpty()) {
        showStatusMessage(QString::fromLatin1(failedToMakePathText));
        return;
    }
    // A name taken meanwhile gets "(n)" before its suffix.
    const QString suffix = QFileInfo(path).suffix();
    // The suffix chooses the writer, in either case: "a.FITS" goes to the FITS writer, "a.jpg" to
    // the image writer. Both are given path to update, so the message below names the file that
    // was tried.
    const bool written =
        suffix.compare(QLatin1String("fits"), Qt::CaseInsensitive) == 0
            ? writeFitsImage(path, img)
            : writeImageFile(path, img, {}, FileTarget::NewFile, &path) == ImageFileWrite::Written;
    if (!written)
        showStatusMessage(formatText(lookupString("ids_savefilefail2"), path));
}

void MainWindow::onOpenTriggerOptionDlg()
{
    triggerOptionDlg->setShowMode(triggerShowMode);
    triggerOptionDlg->savePage->setSettings(imageSave, videoSave);
    triggerOptionDlg->setIoControlSupported(ioSupported);
    triggerOptionDlg->setIoOptions(io);
    if (triggerOptionDlg->exec() != QDialog::Accepted)
        return;
    // Read back after OK alone: Cancel leaves the window's mode, rules and options as they were.
    triggerShowMode = triggerOptionDlg->showMode;
    triggerOptionDlg->savePage->settings(imageSave, videoSave);
    if (savePage)
        savePage->setSettings(imageSave, videoSave);
    // Kept even without a camera: settingsValues stores them from here.
    io = triggerOptionDlg->options;
    if (camera)
        camera->applyIoOptions(io);
}

void MainWindow::onTriggerCounterReset()
{
    if (camera)
        camera->resetTriggerCounter();
}

void MainWindow::onSetting()
{
    if (!setDlg)
        return;
    savePage->setSettings(imageSave, videoSave);
    setDlg->langPage->setLanguage(settingLang);
    setDlg->optionPage->setColumnStates(measureStates);
    setDlg->shapePage->setShapeProperties(shapeProperties);
    setDlg->calibrationPage->setCalibrations(calibrations);
    setDlg->stitchPage->setStitchOptions(stitchPrecision, stitchThreshold);
    if (setDlg->exec() != QDialog::Accepted) {
        // The save page names quick saves between runs: it goes back to the kept rules.
        savePage->setSettings(imageSave, videoSave);
        return;
    }
    // The snapshot has to be taken before the pages overwrite the members; taken later it would
    // equal them, and writeChangedSettings would find nothing to write.
    const DialogSettings kept = dialogSettings();
    savePage->settings(imageSave, videoSave);
    const QString language = setDlg->langPage->language();
    // An empty code is no choice and keeps the present language.
    if (!language.isEmpty())
        settingLang = language;
    measureStates = setDlg->optionPage->columnStates();
    shapeProperties = setDlg->shapePage->shapeProperties();
    // The origins go along because the list alone cannot tell an edited entry from a new one.
    replaceCalibrations(setDlg->calibrationPage->calibrations(), setDlg->calibrationPage->calibrationOrigins());
    setDlg->stitchPage->stitchOptions(stitchPrecision, stitchThreshold);
    // What OK changed is kept at once: a crash or a killed program later loses nothing of it.
    writeChangedSettings(kept);
    if (measureInfo)
        measureInfo->setColumnsVisible(measureStates);
    if (ZtMeasureManager* manager = currentMeasureManager())
        manager->postUpdate();
}

void MainWindow::onHistImageChanged(QImage& img)
{
    // Live and processed views do not match the cast and keep their picture.
    if (auto* view = qobject_cast<ZtImageView*>(currentView))
        view->setImage(img);
}

void MainWindow::onOpenAbout()
{
    QString text = QStringLiteral("<p>") + QString::fromLatin1(makerName()) + QLatin1Char(' ') +
                   QString::fromLatin1(productName());
    // The preprocessor sets date and time when this source is compiled, so a build that reuses its
    // object file shows the earlier time.
    text += QStringLiteral("<p>") + lookupString("ids_built") + QStringLiteral(": ") +
            QStringLiteral(__DATE__) + QLatin1Char(' ') + QStringLiteral(__TIME__);
    text += QStringLiteral("<p>") + lookupString("ids_version") + QStringLiteral(": Linux x64 ") +
            QString::fromLatin1(productVersion()) + QLatin1Char('.') + QString::fromLatin1(buildNumber());
    const QString web = QString::fromLatin1(makerDomain());
    // A domain of no or one character gets no link line.
    if (web.size() > 1)
        text += QStringLiteral("<p><a href = ") + web + QStringLiteral(" >") + web + QStringLiteral("</a>");
    ZtMessageBox(this, text, 128, 128).execute();
}

// What cameras ask of the window.
int MainWindow::currentViewKind() const
{
    return currentView ? int(currentView->viewType()) : NoView;
}

void MainWindow::showPicture(const LivePicture& picture)
{
    if (!currentView)
        return;
    const QSize size = picture.picture.size();
    // A live frame is allocated anew when the size changes, say from 1920x1080 to 640x480, and
    // fitted again because the old zoom belonged to the old size. Other views get the picture
    // without this step.
    if (currentView->viewType() == VIEW_LIVE && currentView->imageSize() != size) {
        currentView->allocFrame(size.width(), size.height());
        currentView->fitToWindow();
        updateStatusBar();
    }
    currentView->setPicture(picture);
}

QString MainWindow::liveWatermark() const
{
    ZtView* live = findVideoView();
    return live ? live->watermark() : QString();
}

// The copies are the caller's: nothing here keeps or deletes them. The live view is used even
// behind another tab, and without one the list is empty.
QList<ZtShape*> MainWindow::cloneLiveShapes() const
{
    ZtView* live = findVideoView();
    if (!live || !live->measureManager())
        return {};
    QList<ZtShape*> copies;
    live->measureManager()->cloneShapes(copies);
    return copies;
}

// The path is input and output: afterwards it holds the name the writer reports, which may differ
// from the one asked for.
bool MainWindow::writeFitsImage(QString& path, const QImage& image)
{
    return writeFitsFile(path, image, FileTarget::NewFile, &path);
}

void MainWindow::setLiveAuxRectVisible(int type, bool visible)
{
    // The view stores the opposite sense, hidden, hence the negation.
    if (auto* live = qobject_cast<ZtVideoView*>(findVideoView()))
        live->setAuxRectHidden(eAuxRectType(type), !visible);
}
