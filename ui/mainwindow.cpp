// MainWindow construction: settings first, then the dialogs, the status bar, the camera
// dock, the central tab area with the measurement dock, the tool bars, and last the two
// camera libraries' callbacks and the network library's start.
#include "mainwindow.h"
#include "ztmeasurebar.h"
#include "ztmeasureinfo.h"
#include "ztcalibmanagerpanel.h"
#include "ztsetdlg.h"

#include "ztctrlpanel.h"

#include "appidentity.h"
#include "devicechangemonitor.h"
#include "sdkfunctiontable.h"
#include "startup.h"
#include "textdictionary.h"
#include "ztadvbar.h"
#include "ztautocapturedlg.h"
#include "ztdockbar.h"
#include "ztdocktitle.h"
#include "ztncamera.h"
#include "ztsavepanel.h"
#include "ztstatusbaritem.h"
#include "zttabwidget.h"
#include "zttriggeroptiondlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Assembles the window, wires its parts together and takes them down again. The window registers
// itself as the host that cameras, views, shapes and the control panel ask, then builds the
// widgets in an order where later parts connect to earlier ones. Camera and network library
// threads enter through two static callbacks, which emit signals that the control panel handles on
// the GUI thread; its texts come back to the status bar. The destructor closes the callbacks under
// a lock before it takes apart what they reach.
MainWindow* mainWindow = nullptr;

void setMainWindow(MainWindow* window)
{
    mainWindow = window;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // Lets a QFileInfo, the argument of onShowImage, travel through a queued connection, which has
    // to copy it by its registered type.
    qRegisterMetaType<QFileInfo>("QFileInfo");
    // Must come before the dialogs and build steps, which copy the members holding the settings
    // into their pages and widgets.
    loadSettings();
    setMainWindow(this);
    setCameraHost(this);
    setViewHost(this);
    setMeasureHost(&measureHostImpl);
    setCtrlPanelHost(this);
    // The build steps below look up each caption once, as they create the widget, so the texts
    // have to be loaded before them.
    if (textDictionary)
        loadLanguage(*textDictionary, settingLang);

    // The save rules' page, which makes the quick-save names.
    setDlg = new ZtSetDlg(this);
    // A shortcut to a page that belongs to setDlg, not a second page.
    savePage = setDlg->savePage;
    savePage->setSettings(imageSave, videoSave);
    setDlg->langPage->setLanguage(settingLang);
    setDlg->optionPage->setColumnStates(measureStates);
    setDlg->calibrationPage->setCalibrations(calibrations);
    setDlg->stitchPage->setStitchOptions(stitchPrecision, stitchThreshold);

    triggerOptionDlg = new ZtTriggerOptionDlg(this);
    connect(triggerOptionDlg, &ZtTriggerOptionDlg::counterReset, this, &MainWindow::onTriggerCounterReset);
    triggerOptionDlg->setShowMode(triggerShowMode);
    // This dialog has a save page of its own, so it is handed the same image and video rules
    // separately.
    triggerOptionDlg->savePage->setSettings(imageSave, videoSave);
    triggerOptionDlg->setIoOptions(io);
    autoCaptureDlg = new ZtAutoCaptureDlg(this);

    // The order matters: the camera dock's connections write to status bar items, and the
    // connections further down need both ctrlPanel and quickSaveAction.
    buildStatusBar();
    buildCameraDock();
    buildCentralArea();
    buildToolBars();
    setStyleSheet(QStringLiteral(";"));

    // Device changes and library events reach the control panel on the GUI thread. Both
    // are connected before the libraries start, so their first events are not lost.
    connect(this, &MainWindow::eventHotPlug, ctrlPanel, &ZtCtrlPanel::onEventHotPlug);
    // With ctrlPanel as the context object the lambda runs in the panel's thread, even when a
    // library thread emits, and the connection ends when the panel is deleted.
    connect(this, &MainWindow::kestnamEvent, ctrlPanel,
            [this](uint event, uint param) { ctrlPanel->relayNetworkEvent(event, param); });
    // Without the function table the window still comes up, and no library callback is registered.
    if (sdkTable) {
        sdkTable->Cam_GigeEnable(&MainWindow::hotPlugCallback, this);
        // Each flag notes a step that was taken, so that stopLibraryCallbacks undoes just those.
        hotPlugRegistered = true;
        sdkTable->Net_Init(&MainWindow::networkEventCallback, this);
        networkStarted = true;
        sdkTable->Net_PriFlag(0, 1);
    }
    // Device changes of the system: cameras plugged in or out.
    devices = new DeviceChangeMonitor(this);
    connect(devices, &DeviceChangeMonitor::devicesChanged, this, [this] { emit eventHotPlug(QString()); });
    connect(quickSaveAction, &QAction::triggered, ctrlPanel, &ZtCtrlPanel::onQuickSaveImage);

    setWindowTitle(QString::fromUtf8(productName()));
    setFocusPolicy(Qt::ClickFocus);
    // Gives the bottom left corner to the left area: the camera dock keeps its full height and the
    // measurement dock begins to its right.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
}

MainWindow::~MainWindow()
{
    // Library events that arrive from now on are dropped; the ones already queued go with
    // their receivers.
    {
        // Waits for a callback that is emitting right now; one that gets the lock later finds the
        // flag false and emits nothing. The block ends before the teardown so that no library
        // thread is left waiting for the lock meanwhile.
        std::lock_guard<std::recursive_mutex> lock(libraryCallbackLock);
        libraryCallbacksOpen = false;
    }
    disconnect(this, &MainWindow::kestnamEvent, nullptr, nullptr);
    disconnect(this, &MainWindow::eventHotPlug, nullptr, nullptr);
    // Views torn down with the window (their undo stacks cleared) must not call back
    // into a window that is half gone.
    for (int i = 0; tabWidget && i < tabWidget->count(); ++i)
        disconnect(tabWidget->widget(i), nullptr, this, nullptr);
    // The control panel closes its camera while the window and the libraries are still
    // whole; a network camera is closed before its library shuts down.
    delete ctrlPanel;
    // The member is public and the base class destructor has yet to run, so it must not keep
    // pointing at the deleted panel. cameraDockContent is a second pointer to the same object and
    // is cleared below.
    ctrlPanel = nullptr;
    // No library callback may reach the window once it is gone.
    stopLibraryCallbacks();
    cameraDockContent = nullptr;
    // If another window has taken the place since, its registration stays. The camera, measure and
    // control panel hosts are compared in the same way.
    if (mainWindow == this)
        setMainWindow(nullptr);
    if (cameraHost() == this)
        setCameraHost(nullptr);
    setViewHost(nullptr);
    if (measureHost() == &measureHostImpl)
        setMeasureHost(nullptr);
    if (ctrlPanelHost() == this)
        setCtrlPanelHost(nullptr);
}

// Must run before buildCameraDock, whose signal handlers set the text of these items.
void MainWindow::buildStatusBar()
{
    recordItem = new ZtStatusBarItem(QString(), this);
    fpsItem = new ZtStatusBarItem(QString(), this);
    temperatureItem = new ZtStatusBarItem(QString(), this);
    sizeItem = new ZtStatusBarItem(QString(), this);
    resolutionItem = new ZtStatusBarItem(QString(), this);
    autoCaptureItem = new ZtStatusBarItem(QString(), this);
    messageItem = new ZtStatusBarItem(QString(), this);
    // Its messages name files and folders: shown as they are, never as markup.
    messageItem->setTextFormat(Qt::PlainText);
    messageItem->hide();
    messageTimer = new QTimer(this);
    // One timeout hides the message and the timer then rests until it is started again.
    messageTimer->setSingleShot(true);
    connect(messageTimer, &QTimer::timeout, messageItem, &QWidget::hide);
    connect(resolutionItem, &ZtStatusBarItem::itemDoubleClicked, this, &MainWindow::onResLabelDoubleClicked);
    // The order of this list, not the order of creation, sets the places from left to right.
    // Permanent widgets sit at the right end of the bar, and a stretch of 0 claims no spare width.
    for (ZtStatusBarItem* item :
         {messageItem, autoCaptureItem, recordItem, fpsItem, temperatureItem, sizeItem, resolutionItem})
        statusBar()->addPermanentWidget(item, 0);
}

// Creates the camera dock and the bar that stands in for it when it is folded away. The title's
// hideDock and the bar's sideBarHidden lead to the slots for hiding and showing, and the bar
// starts hidden because the dock is open.
void MainWindow::buildCameraDock()
{
    dockBar = new ZtDockBar(this);
    dockBar->hide();
    addToolBar(Qt::LeftToolBarArea, dockBar);
    connect(dockBar, &ZtDockBar::sideBarHidden, this, &MainWindow::onShowSideDocks);

    cameraDock = new QDockWidget(lookupString("ids_camera"), this);
    cameraDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    // Closable alone leaves out movable and floatable, so the dock can be hidden but not dragged
    // away.
    cameraDock->setFeatures(QDockWidget::DockWidgetClosable);
    auto* title = new ZtDockTitle(0, cameraDock);
    cameraDock->setTitleBarWidget(title);
    addDockWidget(Qt::LeftDockWidgetArea, cameraDock);
    connect(title, &ZtDockTitle::hideDock, this, &MainWindow::onHideSideDocks);

    ctrlPanel = new ZtCtrlPanel(this);
    cameraDockContent = ctrlPanel;
    // The lambdas read the item pointer when the signal arrives, and having the window as context
    // ends the connection with it.
    connect(ctrlPanel, &ZtCtrlPanel::notifyFpsInfo, this, [this](QString text) { fpsItem->setItemText(text); });
    connect(ctrlPanel, &ZtCtrlPanel::notifyRecordInfo, this, [this](QString text) { recordItem->setItemText(text); });
    connect(ctrlPanel, &ZtCtrlPanel::notifyAutoCapInfo, this,
            [this](QString text) { autoCaptureItem->setItemText(text); });
    connect(ctrlPanel, &ZtCtrlPanel::notifyTempInfo, this,
            [this](QString text) { temperatureItem->setItemText(text); });
    connect(ctrlPanel, &ZtCtrlPanel::notifyProfileInfo, this, &MainWindow::onNotifyProfile);
    connect(ctrlPanel, &ZtCtrlPanel::errorOccured, this, &MainWindow::handleError);
    connect(ctrlPanel, &ZtCtrlPanel::warnOccured, this, &MainWindow::handleWarning);
    connect(ctrlPanel, &ZtCtrlPanel::openTriggerOptionDlg, this, &MainWindow::onOpenTriggerOptionDlg);
    connect(ctrlPanel, &ZtCtrlPanel::autoCaptureFinished, this, &MainWindow::onAutoCap);
    connect(ctrlPanel, &ZtCtrlPanel::quickSaveDone, this, &MainWindow::onQuickSaveDone);
    cameraDock->setWidget(ctrlPanel);
    cameraDock->raise();
    reLayoutActions();
    // resizeDocks works on docks already in the window's layout, hence its place after
    // addDockWidget and setWidget.
    resizeDocks({cameraDock}, {panelWidth}, Qt::Horizontal);
}

// Stacks the view tabs above the small arrow button, and builds the measurement dock for the
// bottom area, hidden at first.
void MainWindow::buildCentralArea()
{
    tabWidget = new ZtTabWidget(this);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onCurTabChanged);

    infoButton = new QToolButton(this);
    infoButton->setFixedSize(dpiScaled(20), dpiScaled(12));
    infoButton->setStyleSheet(QStringLiteral(
        "QToolButton:hover{ background:light gray } QToolButton{ border-radius:6px; background:transparent}"));
    infoButton->setArrowType(Qt::UpArrow);
    connect(infoButton, &QToolButton::clicked, this, &MainWindow::onInfoBtnClicked);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabWidget, 0);
    layout->addWidget(infoButton, 0, Qt::AlignCenter);
    setCentralWidget(central);

    // The result table takes the measurement tab once it is built.
    measureTabs = new QTabWidget;
    measureTabs->setTabPosition(QTabWidget::South);
    // Created without a parent; addTab hands it to measureTabs, which in turn passes to the dock
    // through setWidget, so the window's teardown deletes both.
    measureInfo = new ZtMeasureInfo;
    measureInfo->setColumnsVisible(measureStates);
    connect(measureInfo, &ZtMeasureInfo::postTableMsg, this, &MainWindow::onRecvTableMsg);
    measureTabs->addTab(measureInfo, lookupString("ids_measurement"));
    // Connected after addTab on purpose: adding the first tab moves the current index from -1 to 0
    // and emits currentChanged, which would call the slot while the dock does not exist yet.
    connect(measureTabs, &QTabWidget::currentChanged, this, &MainWindow::onCurMeasureTabChanged);

    measureDock = new QDockWidget(this);
    measureDock->setAllowedAreas(Qt::BottomDockWidgetArea);
    measureDock->setFeatures(QDockWidget::DockWidgetClosable);
    // An empty widget as title bar suppresses the normal one, and with it the close button.
    measureDock->setTitleBarWidget(new QWidget(measureDock));
    addDockWidget(Qt::BottomDockWidgetArea, measureDock);
    measureDock->setWidget(measureTabs);
    measureDock->hide();
    // Taken once the tabs are inside, since the hint depends on the dock's content.
    measureDockHeight = measureDock->sizeHint().height();
}

void MainWindow::buildToolBars()
{
    // Turns off QMainWindow's built-in popup, which lists docks and tool bars and would let the
    // user hide them one by one.
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* bar = new QToolBar(this);
    bar->setStyleSheet(QStringLiteral(";"));
    bar->setIconSize(QSize(toolIconSize, toolIconSize));
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);

    // Makes an action owned by the window. The caption is looked up now and stored, so loading
    // another language later does not change it by itself.
    auto action = [this](const char* icon, const char* key) {
        return new QAction(QIcon(QString::fromLatin1(icon)), lookupString(key), this);
    };
    openAction = action(":/images/open.svg", "ids_open");
    openAction->setShortcut(QKeySequence::Open);
    saveAction = action(":/images/save.svg", "ids_save");
    saveAction->setShortcut(QKeySequence::Save);
    quickSaveAction = action(":/images/qsave.svg", "ids_quicksave");
    quickSaveAction->setShortcut(Qt::Key_F4);
    timeLapseAction = action(":/images/acstart.svg", "ids_videostarttimelapse");
    optionAction = action(":images/set.svg", "ids_option");
    aboutAction = action(":/images/about.svg", "ids_about");
    // These three start disabled, as no image or camera is open while the window is being built.
    saveAction->setEnabled(false);
    quickSaveAction->setEnabled(false);
    timeLapseAction->setEnabled(false);
    zoomCombo = new QComboBox(this);
    zoomCombo->setToolTip(lookupString("ids_zoom"));

    bar->addAction(openAction);
    bar->addAction(saveAction);
    bar->addAction(quickSaveAction);
    bar->addAction(timeLapseAction);
    bar->addWidget(zoomCombo);
    bar->addAction(optionAction);
    bar->addAction(aboutAction);

    // quickSaveAction is not connected here: the constructor ties it directly to the control
    // panel.
    connect(openAction, &QAction::triggered, this, &MainWindow::onOpenImage);
    connect(saveAction, &QAction::triggered, this, &MainWindow::onSaveImage);
    connect(timeLapseAction, &QAction::triggered, this, &MainWindow::onAutoCap);
    // The string form names the int overload without a cast, but it is checked only at run time:
    // renaming the slot still compiles and the connection then fails with a warning.
    connect(zoomCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(onCurZoomScaleIndexChanged(int)));
    connect(optionAction, &QAction::triggered, this, &MainWindow::onSetting);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onOpenAbout);
    buildMeasureBar();
    // With the feature off advBar stays null, so code that uses it has to test it first.
    if (featureEnabled()) {
        advBar = new ZtAdvBar(this);
        addToolBar(Qt::TopToolBarArea, advBar);
        connect(advBar, &ZtAdvBar::process, this, &MainWindow::onAdvProcess);
    }
}

// Withdraws the hot-plug callback and shuts the network library down, each only if it was started.
// Clearing the flags makes a second call do nothing. The destructor calls it after deleting the
// control panel, whose camera still needs the libraries.
void MainWindow::stopLibraryCallbacks()
{
    if (!sdkTable)
        return;
    if (hotPlugRegistered) {
        sdkTable->Cam_GigeEnable(nullptr, nullptr);
        hotPlugRegistered = false;
    }
    if (networkStarted) {
        sdkTable->Net_Fini();
        networkStarted = false;
    }
}

// ctx is the window pointer given to Cam_GigeEnable, so the registration must be withdrawn before
// the window is gone.
void MainWindow::hotPlugCallback(void* ctx)
{
    // A camera-library thread: only the signal, delivered queued to the GUI thread.
    auto* window = static_cast<MainWindow*>(ctx);
    // Held across the emit, so the destructor cannot go on to disconnect and delete while the
    // signal is being delivered or queued.
    std::lock_guard<std::recursive_mutex> lock(window->libraryCallbackLock);
    if (window->libraryCallbacksOpen)
        emit window->eventHotPlug(QString());
}

// Sorts network events by their receiver. For event 4, a true result from announceNetworkImage
// ends the call without touching the window or its lock; a false one lets the event go on as
// kestnamEvent(4, param).
void MainWindow::networkEventCallback(int event, int param, void* ctx)
{
    // A new image goes straight to the streaming camera's frame thread; everything else,
    // and an image when no network camera streams, to the GUI thread.
    if (event == 4 && ZtNCamera::announceNetworkImage())
        return;
    auto* window = static_cast<MainWindow*>(ctx);
    std::lock_guard<std::recursive_mutex> lock(window->libraryCallbackLock);
    // The signal carries unsigned values: with 32-bit integers a param of -1 arrives as
    // 4294967295, so a receiver that expects negative numbers has to convert back.
    if (window->libraryCallbacksOpen)
        emit window->kestnamEvent(uint(event), uint(param));
}
