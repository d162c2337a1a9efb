// ZtCtrlPanel: the content of the camera dock. It owns every camera panel in one scrolling
// column, lists the cameras of all kinds, opens and closes the one camera in use, chooses
// and fills the panels that fit it, wires panels and camera together and turns the
// camera's events into panel updates.
// ztctrlpanel.cpp: panels, camera list, opening and closing, device changes, panel states;
// ztctrlpanelwiring.cpp: the connections; ztctrlpaneldispatch.cpp: slots and events;
// ztctrlpanelsetup.cpp: panel choice and fill.
#pragma once

#include "cameraevents.h"
#include "iooptions.h"
#include "sdkapi.h"
#include "temperaturesource.h"
#include "ztscmoscamera.h"
#include "ztcamlist.h"
#include "ztview.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>

class QScrollArea;
class QTimer;
class QVBoxLayout;
class ZtAWBPanel;
class ZtBBPanel;
class ZtBitdepthPanel;
class ZtBlackLevelPanel;
class ZtCamera;
class ZtCamListPanel;
class ZtCapturePanel;
class ZtChromaPanel;
class ZtColorPanel;
class ZtDfcPanel;
class ZtExpPanel;
class ZtFfcPanel;
class ZtFlipPanel;
class ZtFpncPanel;
class ZtFramePanel;
class ZtGainPanel;
class ZtHeatPanel;
class ZtHistPanel;
class ZtLLExpPanel;
class ZtMiscPanel;
class ZtNCapturePanel;
class ZtNExpPanel;
class ZtOemCapturePanel_MORAV;
class ZtPanel;
class ZtPowerPanel;
class ZtRGBWBPanel;
class ZtROIWBPanel;
class ZtSamplePanel;
class ZtSharpPanel;
class ZtTWBPanel;
class ZtTecPanel;
class ZtTriggerPanel;
class ZtWBPanel;


class ZtCtrlPanel : public QWidget, public TemperatureSource
{
    Q_OBJECT

public:
    // One row of the wiring table: sender and receiver by role, signatures as SIGNAL/SLOT
    // texts.
    enum Role {
        RoleCamera,
        RoleSelf,
        RoleMainWindow,
        RoleBlackBalance,
        RoleBlackLevel,
        RoleCapture,
        RoleExposure,
        RoleWhiteBalance,
        RoleColor,
        RolePower,
        RoleFrame,
        RoleChroma,
        RoleSample,
        RoleBitdepth,
        RoleFlip,
        RoleHist,
        RoleMisc,
        RoleTec,
        RoleHeat,
        RoleDfc,
        RoleFfc,
        RoleFpnc,
        RoleGain,
        RoleSharp,
    };
    struct WiringRow {
        Role sender;
        const char* signal;
        Role receiver;
        const char* slot;
    };
    static const QVector<WiringRow>& wiringRows();

    explicit ZtCtrlPanel(QWidget* parent = nullptr);
    ~ZtCtrlPanel() override;

    void enumerateCameras(bool skipNetwork);
    void enumerateUvcCameras();
    void openCamera();
    void closeCamera();
    void setPanelsEnabled(bool on);
    // Whether the live view is the tab shown: on any other tab the bodies of the camera
    // panels are held disabled (the camera list stays, every header can still fold its
    // panel), keeping each control's own state.
    void setLiveViewShown(bool shown);
    void applyPanelStatus();
    // Writes the folded state of each panel the user folded or opened since it was last
    // read or written (and of each the store lacks): another program's states stay.
    void savePanelStatus();
    void restorePanels();
    void getExpTimeRangeText(QString& minText, QString& maxText) const;
    void applyIoOptions(const IoOptions& options);
    unsigned snapExpTime(unsigned us) const;
    void relayNetworkEvent(uint event, uint param);
    void onLiveViewClosed(eViewType type);
    static void histogramCallback(const float* a, const float* b, const float* c, const float* d, void* context);

    void setupPanels();
    // Shows the open camera's current values in the panels; nothing reaches the camera but
    // the OEM capture panel's remembered light level.
    void updatePanelsFromParams();
    void connectCamera();
    void disconnectCamera();

    // The object behind a role of the wiring table (null when there is none).
    QObject* roleObject(Role role) const;
    ZtCamera* currentCamera() const { return camera; }
    // The open camera's temperature without its label; empty without a camera.
    QString temperatureInfo() const override;
    // The enumerator of standard video-capture devices, made on first use.
    static ZTSCMOSCAMERA* uvcEnumerator();
    // Replaces the enumerator (tests); the panel does not own it.
    static void setUvcEnumerator(ZTSCMOSCAMERA* enumerator);

    QList<ZtPanel*> allPanels;
    QList<ZtPanel*> visiblePanels;
    QVBoxLayout* columnLayout = nullptr;
    QScrollArea* scrollArea = nullptr;

    ZtCamListPanel* camListPanel = nullptr;
    ZtNCapturePanel* nCapturePanel = nullptr;
    ZtTriggerPanel* triggerPanel = nullptr;
    ZtOemCapturePanel_MORAV* oemCapturePanel = nullptr;
    ZtNExpPanel* nExpPanel = nullptr;
    ZtLLExpPanel* llExpPanel = nullptr;
    ZtTWBPanel* twbPanel = nullptr;
    ZtAWBPanel* awbPanel = nullptr;
    ZtRGBWBPanel* rgbWbPanel0 = nullptr;
    ZtRGBWBPanel* rgbWbPanel1 = nullptr;
    ZtROIWBPanel* roiWbPanel = nullptr;
    ZtBlackLevelPanel* blackLevelPanel = nullptr;
    ZtBBPanel* bbPanel = nullptr;
    ZtColorPanel* colorPanel = nullptr;
    ZtPowerPanel* powerPanel = nullptr;
    ZtFramePanel* framePanel = nullptr;
    ZtChromaPanel* chromaPanel0 = nullptr;
    ZtChromaPanel* chromaPanel1 = nullptr;
    ZtFlipPanel* flipPanel = nullptr;
    ZtSamplePanel* samplePanel = nullptr;
    ZtBitdepthPanel* bitdepthPanel = nullptr;
    ZtHistPanel* histPanel = nullptr;
    ZtDfcPanel* dfcPanel = nullptr;
    ZtFfcPanel* ffcPanel = nullptr;
    ZtFpncPanel* fpncPanel = nullptr;
    ZtGainPanel* gainPanel = nullptr;
    ZtTecPanel* tecPanel = nullptr;
    ZtHeatPanel* heatPanel = nullptr;
    ZtSharpPanel* sharpPanel = nullptr;
    ZtMiscPanel* miscPanel0 = nullptr;
    ZtMiscPanel* miscPanel1 = nullptr;

    ZtCapturePanel* capturePanel = nullptr;
    ZtExpPanel* expPanel = nullptr;
    ZtWBPanel* wbPanel = nullptr;
    ZtChromaPanel* chromaPanel = nullptr;
    ZtMiscPanel* miscPanel = nullptr;

    ZtCamera* camera = nullptr;
    QTimer* infoTimer = nullptr;
    // How long the open camera has sent no frame, from the frames it had then.
    QElapsedTimer frameWait;
    quint64 framesSeen = 0;
    unsigned lastExposureUs = 0;
    std::array<SdkDeviceRecord, SDK_MAX_USB_DEVICES> usbDevices{};
    int usbDeviceCount = 0; // records of the last enumeration
    SdkDeviceRecord selectedUsbDevice{};
    std::array<SdkNetDeviceRecord, 64> netDevices{};
    int netDeviceCount = 0;
    SdkNetDeviceRecord openNetDevice{};
    QVector<UvcDevice> uvcDevices;
    UvcDevice selectedUvcDevice;
    bool monoBlackBalance = false;
    bool triggerCapable = false;
    int expStepUs = 1;
    static int bbHighBitMode;
    // Histogram blocks that arrived with no camera, or from a camera closed since.
    int droppedHistograms = 0;

signals:
    void notifyFpsInfo(QString str);
    void notifyTempInfo(QString str);
    void notifyRecordInfo(QString str);
    void notifyAutoCapInfo(QString str);
    void notifyProfileInfo();
    void eventHotPlug(QString str);
    void eventHotPlug();
    void eventTrigger(eTriggerType);
    void errorOccured(eErrors error);
    void warnOccured(eWarnings warn);
    void openTriggerOptionDlg();
    void autoCaptureFinished();
    void quickSaveDone(QString path);

public slots:
    void onQuickSaveImage();
    void handleEvent(eEvent event, int value);
    void onProcess(int mode);
    void onCamClicked(ZTCamList entry);
    void onShowVideoInfo();
    void onAutoExpStateChanged(int state);
    void onExpTimeStepChanged(float step);
    void onSliderExpTimeChanged(int sliderValue);
    void onSliderExpTimeReleased();
    void onValueExpTimeEdit();
    void onExpDftClicked(bool checked);
    void onExpDftClicked();
    void onLevelChanged(ushort* low, ushort* high);
    void onEventEnum();
    void onEventHotPlug(QString str);
    void onHistPanelHideStatusChanged(int type);
    void onAuxRectChanged();
    void onDfcCaptureCallback(int step, int total);
    void onDfcCaptureClicked();
    void onFfcCapture(int step, int total);
    void onFpncCapture(int step, int total);
    void onStartedRecVideo(int flag);
    void onStopedRecVideo(int flag, QString info);
    void onDfcEnabled(bool status);
    void onImageCaptured(QImage img);
    void onImageAutoCaptured(QImage img);
    // The status bar tells of a quick save that failed.
    void onQuickSaveFailed(QString path);
    // What a time-lapse series or a trigger run could not keep, said in the status bar.
    void onTimeLapseSkipped(quint64 skipped);
    void onTimeLapseEnded(quint64 leftOut, quint64 skipped);
    void onTriggeredFramesLeftOut(quint64 count);
    void onTrigger(eTriggerType type);
    void onCaptureModeChanged(bool bVideoMode);
    void onHFlipClicked(bool bchecked);
    void onVFlipClicked(bool bchecked);
    void onStartCapture(bool bStart);
    void onShowWatermark(QString text);
    void onDefBlackBalance(bool);
    void onSetBlackBalanceValue(unsigned short* asub);
    void UpdateBlackBalanceRange(int bitdepth, int mode, bool ipf);
    void onBlackBlanceValueChanged(int val);
    void UpdateBlackLevelRange(int bitdepth, int mode, bool);
    void UpdateFrameRange(int min, int max, int pre);
    void OnPFRValueChange(int val);
    void UpdatePixelFormatList(const char* name);
    void OnsetPrePixelFormat(int index);

private:
    void createPanels();
    void initLayout();
    void fillPanels();
    void deliverHistogram();
    void moveExposureSliders(unsigned us);
    void enableExposureRows(bool autoOn);
    QList<QPair<ZtPanel*, const char*>> panelStatusKeys() const;
    // The folded states as last read from the store or written to it, by key.
    QMap<QString, qint64> storedPanelStatus;
    bool liveViewIsCurrent() const;
    // Says in the status bar, at every information tick, that the open camera has sent
    // no frame for a while.
    void reportMissingFrames();
    // Lists the cameras again; closes the open one when its own device is no longer listed.
    void relistCameras();
    bool openCameraListed() const;
    // Closes the camera for a failure or a removed device, then reports; the live tab stays.
    void closeCameraForError(eErrors error);
    // Counts up at every close, so histogram blocks of an earlier camera are dropped.
    std::atomic<quint64> cameraGeneration{0};
    // The newest histogram block from the camera library's thread; at most one delivery
    // to the GUI thread is pending.
    QMutex histogramMutex;
    std::shared_ptr<std::array<float, 1024>> latestHistogram;
    quint64 latestHistogramGeneration = 0;
    bool histogramPending = false;
    // Cameras whose close has begun and whose deletion waits for the event loop.
    QList<QPointer<ZtCamera>> retiredCameras;
};
