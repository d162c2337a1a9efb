// MainWindow's events: the application-wide filter (wheel zoom, sliders kept from the
// wheel, remembered dock sizes), shape keys and modifier flags, camera errors and
// warnings, and the order of shutting down, also when nobody can be asked.
#include "mainwindow.h"

#include "keymodifierflags.h"
#include "sdkfunctiontable.h"
#include "terminationwatch.h"
#include "textdictionary.h"
#include "ztadvbar.h"
#include "ztctrlpanel.h"
#include "ztdockbar.h"
#include "ztmeasureinfo.h"
#include "ztmeasuremanager.h"
#include "ztmessagebox.h"
#include "ztpanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttimerdialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QTimer>
#include <QKeyEvent>
#include <QRegExp>
#include <QSlider>
#include <QThread>
#include <QToolButton>
#include <QWheelEvent>

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (watched == tabWidget) {
            if (zoomCombo->count() > 1) {
                const auto* wheel = static_cast<QWheelEvent*>(event);
                const int index = zoomCombo->currentIndex();
                if (wheel->angleDelta().y() < 0)
                    zoomCombo->setCurrentIndex(qMax(0, index - 1));
                else
                    zoomCombo->setCurrentIndex(qMin(zoomCombo->count() - 1, index + 1));
                return true;
            }
        } else if (qobject_cast<QSlider*>(watched)) {
            return true; // no slider ever moves by the wheel
        }
        break;
    case QEvent::MouseButtonPress:
        mouseButtonDown = true;
        break;
    case QEvent::MouseButtonRelease:
        mouseButtonDown = false;
        break;
    case QEvent::Resize:
        if (watched == tabWidget) {
            if (mouseButtonDown) {
                if (cameraDock->isVisible())
                    panelWidth = cameraDock->width();
                if (measureDock->isVisible())
                    measureDockHeight = measureDock->height();
            } else {
                if (panelWidth != 0)
                    resizeDocks({cameraDock}, {panelWidth}, Qt::Horizontal);
                if (measureDockHeight != 0)
                    resizeDocks({measureDock}, {measureDockHeight}, Qt::Vertical);
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleShapeKey(int key)
{
    auto* view = qobject_cast<ZtView*>(tabWidget->currentWidget());
    ZtMeasureManager* manager = view ? view->measureManager() : nullptr;
    switch (key) {
    case Qt::Key_Delete:
        if (view && ZtMessageBox(this, lookupString("ids_deleteitem"), 192, 128).execute() == 128 && manager)
            manager->removeSelectedShapes();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int direction = key == Qt::Key_Left ? 1 : key == Qt::Key_Right ? 2 : key == Qt::Key_Up ? 3 : 4;
        if (manager)
            manager->moveSelectedShapes(direction, 1);
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (handleShapeKey(event->key())) {
        event->accept();
        return;
    }
    // The table keeps the modifier state and takes its own keys (Ctrl+A, Escape).
    if (measureInfo) {
        measureInfo->handleKeyPress(event, false);
    } else if (event->key() == Qt::Key_Control) {
        keyModifierFlags |= 1u;
    } else if (event->key() == Qt::Key_Shift) {
        keyModifierFlags |= 2u;
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control && (keyModifierFlags & 1u))
        keyModifierFlags &= ~1u;
    else if (event->key() == Qt::Key_Shift && (keyModifierFlags & 2u))
        keyModifierFlags &= ~2u;
}

void MainWindow::changeEvent(QEvent* event)
{
    // A key released while another window had the focus never reaches this one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        keyModifierFlags = 0;
    QMainWindow::changeEvent(event);
}

void MainWindow::handleError(eErrors error)
{
    const char* key = errorTextKey(int(error));
    const QString text = key ? lookupString(key) : QString();
    if (!text.isEmpty())
        ZtMessageBox(this, text, 128, 128).execute();
}

void MainWindow::handleWarning(eWarnings warnings)
{
    QString text;
    if (warnings == WARNING_EXPOSURE_OUT_OF_RANGE) {
        QString minimum, maximum;
        if (ctrlPanel)
            ctrlPanel->getExpTimeRangeText(minimum, maximum);
        text = lookupString("ids_exptimeoutofrange");
        text.replace(QRegExp(QStringLiteral("%s([^<]*)")), minimum + QStringLiteral("\\1"));
        text.replace(QRegExp(QStringLiteral("%s")), maximum);
    } else if (warnings == WARNING_NO_VIDEO_PATH) {
        text = QStringLiteral("Failed to make path");
    } else {
        return;
    }
    ZtMessageBox(this, text, 128, 128).execute();
}

void MainWindow::closeWithoutAskingAtSessionEnd(TerminationWatch& termination)
{
    // Nobody can answer a question when the session ends: the window closes without one,
    // and Qt's own closing of every window (which would ask) stays out of it.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::closeWithoutAsking);
    connect(&termination, &TerminationWatch::terminationRequested, this, &MainWindow::closeWithoutAsking);
    if (termination.wasRequested())
        QTimer::singleShot(0, this, &MainWindow::closeWithoutAsking);
}

void MainWindow::closeWithoutAsking()
{
    if (closingWithoutAsking)
        return;
    closingWithoutAsking = true;
    // From now on nobody answers: a box asked later returns as cancelled without showing.
    ZtMessageBox::setQuestionsDismissed(true);
    dismissOpenDialogs();
    finishClosingWithoutAsking();
}

void MainWindow::dismissOpenDialogs()
{
    // An open menu (a tab's context menu, a tool's variants) runs an event loop of its own
    // until somebody picks from it: it closes without a choice.
    for (int i = 0; i < 64; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    // A question open now cannot be answered: each is dismissed as if cancelled, the
    // innermost first.
    for (int i = 0; i < 64; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // So is every other dialog still open (a box that only tells something, with no
    // parent, would otherwise keep the program running once this window has closed).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

void MainWindow::finishClosingWithoutAsking()
{
    // The code that ran a dismissed dialog still holds its tabs and views: the window
    // closes only once the program is back in its main event loop. What that code asks
    // meanwhile, in whatever dialog, is dismissed too.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
        dismissOpenDialogs();
        QTimer::singleShot(10, this, &MainWindow::finishClosingWithoutAsking);
        return;
    }
    dismissOpenDialogs();
    if (!closeAccepted)
        close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closingWithoutAsking) {
        if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
            event->ignore(); // finishClosingWithoutAsking comes back for it
            return;
        }
        // Every tab goes unsaved; the live tab takes the camera with it, which writes
        // its parameters.
        tabWidget->closeAllWithoutSaving();
        if (ctrlPanel)
            ctrlPanel->closeCamera();
    } else if (!tabWidget->closeAllExcept(-1)) {
        event->ignore(); // a prompt was cancelled or a save failed: everything stays
        return;
    }
    event->accept();
    closeAccepted = true;
    saveSettings();
    // The hot-plug callback ends before the network library shuts down.
    stopLibraryCallbacks();
    QMainWindow::closeEvent(event);
}

void MainWindow::onHideSideDocks()
{
    if (ctrlPanel)
        for (ZtPanel* panel : ctrlPanel->visiblePanels)
            panel->toggleFolded();
    cameraDock->hide();
    dockBar->show();
    reLayoutActions();
}

void MainWindow::onShowSideDocks(bool)
{
    if (ctrlPanel) {
        ctrlPanel->restorePanels();
        for (ZtPanel* panel : ctrlPanel->visiblePanels)
            panel->toggleFolded();
    }
    dockBar->hide();
    cameraDock->show();
    reLayoutActions();
}

void MainWindow::reLayoutActions()
{
    dockBar->clearPanels();
    if (!ctrlPanel)
        return;
    const bool barShown = !dockBar->isHidden();
    for (ZtPanel* panel : ctrlPanel->visiblePanels) {
        panel->setFolded(barShown);
        panel->setVisible(!barShown);
        dockBar->addPanelAction(panel);
    }
}

void MainWindow::resetAdvancedBar(bool cameraOpen)
{
    if (!advBar)
        return;
    advBar->stopProcess();
    advBar->setActionsEnabled(cameraOpen);
}

void MainWindow::showStatusMessage(const QString& text, bool kept)
{
    messageItem->setItemText(QFontMetrics(messageItem->font()).elidedText(text, Qt::ElideMiddle, 300));
    // The tip shows the whole message; the file names in it show as they are.
    messageItem->setToolTip(plainMessage(text));
    messageItem->show();
    // A message belongs to the moment: it goes after three seconds, a newer one restarts
    // the count. A kept one (a file just written) stays for the user to read.
    if (kept)
        messageTimer->stop();
    else
        messageTimer->start(3000);
}

void MainWindow::showWaitDialog(int seconds)
{
    ZtTimerDialog dialog(this);
    dialog.startCountdown(seconds);
    dialog.exec();
}

void MainWindow::onUpdateList(QString) {}
void MainWindow::onRecvProMsg(int*, int, bool) {}

void MainWindow::onInfoBtnClicked()
{
    measureDock->setVisible(!measureDock->isVisible());
    infoButton->setArrowType(measureDock->isVisible() ? Qt::DownArrow : Qt::UpArrow);
}
