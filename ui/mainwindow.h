// MainWindow: the application's one top-level window: tool bars, status bar, the camera
// dock, the tab widget of views with the measurement dock below, the application
// settings, opening and saving images, captures, device changes, camera errors and
// shut-down. It is what cameras and views ask of "the main window" (CameraHost,
// ViewHost). mainwindow.cpp: construction and layout; mainwindowsettings.cpp: settings;
// mainwindowviews.cpp: views, captures and saving; mainwindowevents.cpp: events.
#pragma once

#include "calibration.h"
#include "cameraevents.h"
#include "camerahost.h"
#include "ctrlpanelhost.h"
#include "iooptions.h"
#include "measurehost.h"
#include "measuremessages.h"
#include "measuretools.h"
#include "savesettings.h"
#include "shapeproperty.h"
#include "viewhost.h"
#include "ztcamera.h"
#include "ztview.h"

#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>
#include <QMainWindow>
#include <QPointer>

#include <mutex>

class DeviceChangeMonitor;
class QComboBox;
class QSettings;
class QDockWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class TerminationWatch;
class ZtDockBar;
class ZtImageView;
class ZtSavePanel;
class ZtSetDlg;
class ZtStatusBarItem;
class ZtTabWidget;
class ZtVideoView;
class ZtAdvBar;
class ZtCtrlPanel;
class ZtTriggerOptionDlg;
class ZtAutoCaptureDlg;
class ZtCamera;
class ZtCapturePanel;
class ZtCalibrationDlg;
class ZtMeasureBar;
class ZtMeasureInfo;
class ZtMeasureManager;

class MainWindow : public QMainWindow, public CameraHost, public ViewHost, public CtrlPanelHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override { return QSize(1000, 800); }

    // Views.
    ZtVideoView* createVideoView() override;
    ZtImageView* createImageView(bool unsaved) override;
    void addView(ZtView* view, QString title, int width, int height, double resolution, bool makeCurrent) override;
    bool activateTabByTitle(const QString& title);
    // The first tab showing the file at path becomes current; false when none does. Files
    // are told apart by their whole path: two of one name in two folders have two tabs.
    bool activateTabByFile(const QString& path);
    ZtView* findVideoView() const override;
    void closeLiveView() override;
    bool mayReplaceLiveView() override;
    ZtView* findBusyProcessView() const;
    void finishProcessView() override;
    void updateStatusBar() override;

    // Captures.
    QString makeQuickSavePath(bool video);
    QString nextAutoCapturePath() override;
    int captureCount() const override;
    double captureInterval() const override;
    int captureTotalTime() const override;
    int captureLightComp() const;
    void setTimeLapseEnabled(bool enabled) override;
    void setCaptureStarted(bool& started);

    // Measurement glue: the calibration, resolution and unit in force, and the table.
    int currentUnitIndex() const;
    Calibration currentCalibration() const;
    void refreshMeasureInfo();
    void addShapeRecord(int index);
    void updateShapeRecords(bool all);
    // The measurement manager of the current tab's view; null without one.
    ZtMeasureManager* currentMeasureManager() const;
    // Writes the visible rows of the result table as CSV; a failure is reported.
    bool exportMeasurements(const QString& path);
    // Takes a new list of stored calibrations (the settings dialog's) and, for each, its
    // position in the list before: the chosen one stays chosen, with its new name and
    // value, and with the display unit the user had unless its own unit was edited; when
    // it was deleted, the uncalibrated entry is chosen and the status bar says so (that it
    // was changed or removed in another window when the list is the store's merge).
    void replaceCalibrations(const QList<Calibration>& list, const QList<int>& origins, bool merged = false);

    void loadSettings();
    void saveSettings();
    // The groups of keys the settings dialog edits, and all the others.
    enum SettingsKeys {
        SaveRuleKeys = 0x01,
        LanguageKeys = 0x02,
        ColumnKeys = 0x04,
        ShapeKeys = 0x08,
        CalibrationKeys = 0x10,
        StitchKeys = 0x20,
        OtherKeys = 0x40,
        AllKeys = 0x7f
    };
    // Writes those keys of the groups given (a SettingsKeys combination) whose value this
    // window changed since it last read or wrote them, and those the store does not hold:
    // another program on the same store keeps what it stored meanwhile.
    void writeSettings(int groups);
    // Where this window's chosen calibration stands in the list the store holds now: its
    // place (0 for none), or -1 when the store no longer holds it.
    int placeInStoredList(QSettings& s, int chosen) const;
    // Brings this window's calibration edits since it last read or wrote the store into
    // the list the store holds now, and takes the result as its own list.
    void mergeStoredCalibrations(QSettings& s);
    // The store holds this window's calibration list as it is now.
    void calibrationsStored();
    // Every key of the groups given with the value this window would store now; the two
    // arrays are one entry each, under their names.
    QList<QPair<QString, QVariant>> settingsValues(int groups) const;
    // What this window last read from the store or wrote to it, by key.
    QMap<QString, QVariant> storedSettings;
    // The values the settings dialog edits.
    struct DialogSettings {
        SaveSettings image, video;
        QString language;
        QList<bool> columns;
        QList<ShapeProperty> shapes;
        QList<Calibration> calibrations;
        int precision = 0, threshold = 0;
    };
    DialogSettings dialogSettings() const;
    // Writes the groups whose values differ from `before`.
    void writeChangedSettings(const DialogSettings& before);
    bool handleShapeKey(int key);
    DeviceChangeMonitor* deviceMonitor() const { return devices; }
    // The open camera, once the control panel tells; null without one.
    ZtCamera* openCamera() const { return camera; }
    // Quick Save follows: it saves a frame of the open camera, so it is on only with a
    // camera open and its live tab current.
    void setOpenCamera(ZtCamera* open) override;
    // Whether the camera last chosen has input/output lines.
    void setIoControlSupported(bool supported) override { ioSupported = supported; }

    // CtrlPanelHost.
    ZtView* activeView() const override { return currentView; }
    double calibrationResolution() const override { return currentResolution(); }
    // Also the camera's and the views': the advanced tool bar's mode off, its actions on
    // (a camera is open) or off.
    void resetAdvancedBar(bool cameraOpen) override;
    void startCaptureSeries(bool& started) override { setCaptureStarted(started); }
    void showStatusMessage(const QString& text, bool kept = false) override;
    void showWaitDialog(int seconds) override;

    // CameraHost.
    int currentViewKind() const override;
    void showPicture(const LivePicture& picture) override;
    QString quickSavePath(bool video) override { return makeQuickSavePath(video); }
    bool measureWithLayer() const override { return layerMode; }
    double currentResolution() const override;
    QString liveWatermark() const override;
    QList<ZtShape*> cloneLiveShapes() const override;
    bool writeFitsImage(QString& path, const QImage& image) override;
    int captureLightLead() const override { return captureLightComp(); }
    IoOptions ioOptions() const override { return io; }
    void setLiveAuxRectVisible(int type, bool visible) override;
    bool addProcessView(int mode, int width, int height) override;
    int busyProcessMode() const override;
    bool currentIsBusyProcessView(int mode) const override;
    void setStitchProcessor(std::shared_ptr<CZtProcessor> processor) override;
    void showStitchProgress(void* outData, int outW, int outH, int curW, int curH, int posX, int posY, int quality,
                            float sharpness, int bupdate, int bsize) override;
    void setStitchGrowing(bool growing) override;
    void showEdfResult(const uint8_t* data, int width, int height) override;
    int stitchingPrecision() const override { return stitchPrecision; }
    int stitchingThreshold() const override { return stitchThreshold; }
    // The window itself, as the network library's event callback receives it.
    void* networkEventContext() const override { return const_cast<MainWindow*>(this); }

    // ViewHost.
    QWidget* window() const override { return const_cast<MainWindow*>(this); }
    QString defaultImgFmt() const override { return imageFilter; }
    void setDefaultImgFmt(const QString& filter) override { imageFilter = filter; }
    QString defaultWorkDir() const override { return workDir; }
    void setDefaultWorkDir(const QString& folder) override { workDir = folder; }
    QString makeQuickSavePath() override { return makeQuickSavePath(false); }

    // Members other parts of the program read, in the order the window declares them.
    ZtTabWidget* tabWidget = nullptr;
    QTabWidget* measureTabs = nullptr;
    ZtTriggerOptionDlg* triggerOptionDlg = nullptr;
    // The stitching and depth-of-field toggles; null when the build leaves them out.
    ZtAdvBar* advBar = nullptr;
    ZtAutoCaptureDlg* autoCaptureDlg = nullptr;
    // The control panel (camera list and camera panels) lives in the camera dock; until it
    // is built the dock shows `cameraDockContent`.
    QWidget* cameraDockContent = nullptr;
    ZtCtrlPanel* ctrlPanel = nullptr;
    QComboBox* zoomCombo = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* quickSaveAction = nullptr;
    QAction* timeLapseAction = nullptr;
    QAction* optionAction = nullptr;
    QAction* aboutAction = nullptr;
    ZtStatusBarItem* recordItem = nullptr;
    ZtStatusBarItem* fpsItem = nullptr;
    ZtStatusBarItem* messageItem = nullptr;
    QTimer* messageTimer = nullptr;
    ZtStatusBarItem* temperatureItem = nullptr;
    ZtStatusBarItem* sizeItem = nullptr;
    ZtStatusBarItem* resolutionItem = nullptr;
    ZtStatusBarItem* autoCaptureItem = nullptr;
    QString workDir;
    QString imageFilter;
    // The settings dialog; its save page also makes the quick-save names.
    ZtSetDlg* setDlg = nullptr;
    ZtSavePanel* savePage = nullptr;
    int imageTabCount = 0;
    int edfTabCount = 0;
    int stitchTabCount = 0;
    bool mouseButtonDown = false;
    int panelWidth = 0;
    int measureDockHeight = 0;
    QDockWidget* cameraDock = nullptr;
    QDockWidget* measureDock = nullptr;
    ZtDockBar* dockBar = nullptr;
    ZtView* currentView = nullptr;
    SaveSettings imageSave;
    SaveSettings videoSave;
    IoOptions io;
    int stitchPrecision = 0;
    int stitchThreshold = 2;
    QString settingLang;
    QList<bool> measureStates;
    QList<ShapeProperty> shapeProperties;
    int triggerShowMode = 0;
    QList<Calibration> calibrations;
    // The calibration list as this window last read it from the store or wrote it there,
    // and for each entry of calibrations the place in it the entry came from (-1: added
    // here): what this window edited since, which a write brings into the store's list.
    QList<Calibration> calibrationBase;
    QList<int> calibrationOrigins;
    int calibrationIndex = 1;
    QToolButton* infoButton = nullptr;
    ZtMeasureBar* measureBar = nullptr;
    QPointer<ZtCalibrationDlg> calibrationDlg;
    // The manager of the view on which the running calibration was started.
    QPointer<ZtMeasureManager> calibratingManager;
    ZtMeasureInfo* measureInfo = nullptr;
    bool layerMode = true;
    bool captureStarted = false;

signals:
    void kestnamEvent(uint event, uint param);
    // The control panel re-lists the cameras on it.
    void eventHotPlug(QString str);

public slots:
    void onOpenAbout();
    void onOpenImage();
    void onShowImage(QFileInfo fileinfo);
    void onSaveImage();
    void onAutoCap();
    void onCurZoomScaleIndexChanged(int index);
    void onCurTabChanged(int index);
    void onCurMeasureTabChanged(int index);
    void onCanUndoChanged(bool canUndo);
    void onSetting();
    void onOpenTriggerOptionDlg();
    void onMultiTrigger(QImage img);
    void onTriggerCounterReset();
    void onHideSideDocks();
    void onShowSideDocks(bool bFolder);
    void onUpdateList(QString browseName);
    void handleError(eErrors error);
    void handleWarning(eWarnings warnings);
    void reLayoutActions() override;
    void onRecvCustomMsg(eMMsg msg, int value);
    void onRecvProMsg(int* pdata, int row, bool gray);
    void onHistImageChanged(QImage& img);
    void onInfoBtnClicked();
    void onResLabelDoubleClicked();
    void onNotifyProfile();
    void onQuickSaveDone(QString path);
    // The advanced tool bar's toggle: the open camera starts or stops that mode.
    void onAdvProcess(int mode);
    void onRecvTableMsg(eMMsg msg, int index);
    void onShapeClicked(eActType act);
    void onDeleteAllClicked();
    void onExportClicked();
    void onMagnifyIndexChanged(int position);
    void onUnitIndexChanged(int index);
    void onSaveWithLayer(bool withLayer);
    void onScaleBarClicked();
    void onCalibrationClicked();
    void onCalibrationComplete(Calibration calibration);
    void onCalibrationApply(double resolution);
    // The end of the session or a request to terminate: closes as the window's close
    // does, but without a question (open ones are dismissed) and without saving any
    // image; the settings and the open camera's parameters are written.
    void closeWithoutAsking();
    // Makes the end of the session and the signals the watch sees run closeWithoutAsking,
    // at once when one came already; what the program does before it shows the window.
    void closeWithoutAskingAtSessionEnd(TerminationWatch& termination);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildStatusBar();
    void buildCameraDock();
    void buildCentralArea();
    void buildToolBars();
    void saveTriggeredFrame(const QImage& img);
    // The open camera's frame-rate text; empty without a camera.
    QString fpsText() const;
    // The capture panel whose series runs; null while none does.
    ZtCapturePanel* seriesPanel() const;
    // The time-lapse button back to "start" and the series counter to 0.
    void showTimeLapseStopped();
    static void hotPlugCallback(void* ctx);
    static void networkEventCallback(int event, int param, void* ctx);

    void stopLibraryCallbacks();
    void buildMeasureBar();
    // Closes the window once the dismissed dialogs' event loops have ended.
    void finishClosingWithoutAsking();
    // Closes the open menus, rejects the modal dialogs open now, innermost first, then every
    // other visible dialog.
    void dismissOpenDialogs();
    bool closingWithoutAsking = false;
    // Set once a close went through (tabs closed, settings written).
    bool closeAccepted = false;

    // What shapes and measurement managers ask of this window.
    class Host : public MeasureHost
    {
    public:
        explicit Host(MainWindow* window) : window(window) {}
        std::optional<double> currentViewScale() const override;
        double currentResolution() const override;
        int currentUnitIndex() const override;
        ShapeProperty shapeProperty(int type) const override;
        bool editShapeText(QString& text) override;
        bool editShapeRecord(MeasureRecord& record) override;
        MainWindow* window;
    };
    Host measureHostImpl{this};

    DeviceChangeMonitor* devices = nullptr;
    QPointer<ZtCamera> camera;
    bool ioSupported = false;
    bool hotPlugRegistered = false;
    bool networkStarted = false;
    // Library threads emit under this lock, and only while the window is open: the window
    // closes it first when it goes, so no emission is in flight while its connections are
    // taken down. Recursive because a library may call back from inside a call made on
    // the GUI thread.
    std::recursive_mutex libraryCallbackLock;
    bool libraryCallbacksOpen = true;
};

extern MainWindow* mainWindow;
void setMainWindow(MainWindow* window);
