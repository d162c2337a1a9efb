// The one interface through which the main window and the control panel see a camera of
// any kind: the shared state (frame buffer, parameter records, recorder, time-lapse), the
// virtual operations and slots every kind answers, the signals, the exposure slider
// mapping and the status texts. The frame road steps are in ztcameraroad.cpp.
#pragma once

#include "cameraevents.h"
#include "cameraparam.h"
#include "iooptions.h"
#include "recentframerate.h"
#include "sdkapi.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

class CZtEdfProcessor;
class CZtProcessor;
class QTimer;
class ZtDfc;

// The frame description the kinds keep beside their frame buffer.
struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0; // bytes of the frame buffer
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

using HistogramCallback = SdkHistogramCallback;

class ZtCamera : public QObject
{
    Q_OBJECT

public:
    explicit ZtCamera(QObject* parent = nullptr);
    ~ZtCamera() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual int cameraType() const;
    virtual QString videoTitle() const;
    virtual QString fpsInfo() const;
    virtual int openCamera();
    virtual bool isColor() const;
    virtual bool hasWBRect() const;
    virtual bool hasExpRect() const;
    virtual void quickSave(bool on);
    virtual void closeCamera();
    virtual void applyParams();
    virtual void setHistogramCallback(HistogramCallback callback, void* context);
    virtual void getAuxRects(QRect* blackBalance, QRect* autoExposure, QRect* whiteBalance);
    virtual double resolutionRatio(int resolutionIndex);
    virtual void applyIoOptions(const IoOptions& options);
    virtual void resetTriggerCounter();
    virtual void switchLight(bool on);

    // Cubic exposure slider mapping.
    virtual int exposureToPosition(int microseconds) const;
    virtual int positionToExposure(int position) const;
    virtual void setExposureRange(int minimumUs, int maximumUs, int* minimumPosition,
                                  int* maximumPosition);
    virtual void buildResolutionList();
    virtual float sensorTemperature();
    virtual void startRecording(int width, int height);
    virtual void stopRecording();

    // Frame road steps (ztcameraroad.cpp).
    // The steps every live frame (24-bit BGR bottom-up, turned to top-down RGB in place)
    // takes: the recorder, the view, a time-lapse of interval 0 and the running processor;
    // false when a processing mode took the frame, so it is no still or quick save.
    bool passLiveFrame(uint8_t* frame, int width, int height);
    void writeVideoFrame(const uint8_t* frame, int width, int height);
    void showFrame(const uint8_t* frame, int width, int height);
    void timeLapseCapture();
    void quickSaveFrame(const uint8_t* frame, int width, int height);
    void captureStill(const uint8_t* frame, int width, int height);
    // The quick-save writer; true when the image was written.
    bool saveImage(const QImage& image);
    QString videoFilePath();
    void setAutoCapture(bool on);
    // Ends processing and the corrections that depend on the frame size. Safe to call
    // again, also from inside itself.
    void stopProcess();

    // Processing (ztcameraprocess.cpp). Mode 0 live stitching, 1 extended depth of field:
    // starts that mode, or stops the mode that runs.
    void toggleProcess(int mode);
    // Hands a frame (24-bit RGB, top-down, rows padded to 4 bytes) to the running
    // processor; any thread.
    void feedProcessor(const uint8_t* frame, int width, int height, int bitsPerChannel);
    // Ends the running mode after a processor failure, then says so.
    void processFailed();
    bool isProcessing() const;

    bool captureDarkField(int frameCount);
    // Deletes the dark-field corrector (its dark frame belongs to one frame size) and says
    // so with EVENT_DFC_RESET.
    void dropDarkField();
    QSize maxResolution() const;
    static QImage frameToImage(const uint8_t* data, int width, int height, QImage::Format format);
    // A region rectangle (edges inclusive) mirrored inside a frame of that size, as a
    // horizontal or vertical flip moves the pixels it covers; mirroring twice gives it back.
    static QRect mirrorRect(const QRect& rect, bool horizontal, bool vertical, const QSize& frame);
    QString timeLapseInfo() const;
    QString recordingInfo() const;
    QString temperatureInfo(bool withLabel = true);
    void reportDeviceRemoved();
    void reportSdkError();

    bool isRecording() const;
    // Frames handed over from a capture thread that a newer frame replaced before the GUI
    // thread showed them, and the most deliveries that ever waited for it at once.
    quint64 framesReplaced() const;
    int pendingDeliveriesMax() const;

    // Shared state, in the order the kinds rely on.
    ZtDfc* dfc = nullptr;
    uint8_t* frameBuffer = nullptr;
    BitmapInfoHeader frameHeader;
    CameraParam defaultParams;
    CameraParam currentParams;
    QElapsedTimer frameClock;
    int frameCount = 0;
    float frameRate = 25.0f;
    float recordFrameRate = 25.0f;
    // Feeds frameRate and recordFrameRate: each frame of the road is added.
    RecentFrameRate recentFrames;
    bool stillSelectable = false;
    bool capturePending = false;
    bool timeLapseRunning = false;
    bool recording = false;
    bool quickSavePending = false;
    bool sliderHeld = false;
    int minExposureUs = 0;
    int maxExposureUs = 0;
    int minPosition = 0;
    int maxPosition = 1;
    int timeLapseCount = 0;
    int timeLapseSeconds = 0;
    // The image count (0: no limit) and total time in seconds (-1: none) of the running
    // series, taken from the window when it starts, so a frame thread never asks it.
    int timeLapseLimit = 0;
    int timeLapseTotal = -1;
    QList<QSize> resolutions;
    void* videoWriter = nullptr;
    QTime recordStart;
    QString videoPath;
    QMutex recorderMutex;
    QTimer* timeLapseTimer = nullptr;
    QTimer* lightTimer = nullptr;
    // Held by a kind whose frame road runs on a capture thread for as long as it handles a
    // frame; the GUI thread takes it to read the frame buffer or change the time-lapse
    // state, so it never sees a frame half written. Null for kinds that handle frames on
    // the GUI thread.
    QMutex* roadMutex = nullptr;
    // The processors of the running mode. Both pointers are read and changed only under
    // processorMutex; the feeding side takes its own share under it and pushes outside it.
    std::shared_ptr<CZtEdfProcessor> edfProcessor;
    std::shared_ptr<CZtProcessor> stitchProcessor;
    mutable QMutex processorMutex;
    // The latest fused image, stride x height bytes (GUI thread).
    std::vector<uint8_t> edfResult;
    // The frame size the running mode was started for.
    QSize processSize;

public slots:
    virtual void onAuxRectChanged(QRect rect, eAuxRectType type);
    virtual void onAuxRectChangedFini(QRect rect, eAuxRectType type);
    virtual void onLevelChanged(ushort* low, ushort* high);
    virtual void onCurHistChanneltIndexChanged(int index);
    virtual void onHistDftClicked(bool checked);
    virtual void onHistAutoClicked(bool checked);
    virtual void onExpTimeValueChanged(int value);
    virtual void onFocusValueChanged(int value);
    virtual void onLightValueChanged(int value);
    virtual pCameraParam loadParamsCfg();
    virtual void saveParamsCfg();
    virtual void onSliderPressed();
    virtual void onSliderReleased();
    virtual void onCurPreviewResIndexChanged(int index);
    virtual void onCurSnapResIndexChanged(int index);
    virtual void onRecordVideoClicked(bool checked);
    virtual void onCaptureImageClicked(bool checked);
    virtual void onAutoExpStateChanged(int state);
    virtual void onLowLightCompStateChanged(int state);
    virtual void onExpDftClicked(bool checked);
    virtual void onExpTgtValueChanged(int value);
    virtual void onExpGainValueChanged(int value);
    virtual void onPanelHideStatusChanged(int status);
    virtual void onAWBStateChanged(int state);
    virtual void onWBClicked(bool checked);
    virtual void onWBDftClicked(bool checked);
    virtual void onWBTempValueChanged(int value);
    virtual void onWBTintValueChanged(int value);
    virtual void onWBRValueChanged(int value);
    virtual void onWBGValueChanged(int value);
    virtual void onWBBValueChanged(int value);
    virtual void onBBClicked(bool checked);
    virtual void onBBRedValueChanged(int value);
    virtual void onBBGreenValueChanged(int value);
    virtual void onBBBlueValueChanged(int value);
    virtual void onBBGrayValueChanged(int value);
    virtual void onBlackBlanceValueChanged(int value);
    virtual void onWBMode(int mode);
    virtual void onColorDftClicked(bool checked);
    virtual void onHueValueChanged(int value);
    virtual void onSatValueChanged(int value);
    virtual void onBriValueChanged(int value);
    virtual void onContrastValueChanged(int value);
    virtual void onGammaValueChanged(int value);
    virtual void onLightFrequencyClicked(int index, bool checked);
    virtual void onFrameSpeedLevelChanged(int level);
    virtual void onBandWidthValueChanged(int value);
    virtual void onPFRValueChange(int value);
    virtual void onColorModeClicked(int mode, bool checked);
    virtual void onSubsampleClicked(int mode, bool checked);
    virtual void onBitdepthClicked(int depth, bool checked);
    virtual void onShowPixelFormatName();
    virtual void onSetPixelFormat(int index);
    virtual void onGainClicked(int mode, bool checked);
    virtual void onVFlipClicked(bool checked);
    virtual void onHFlipClicked(bool checked);
    virtual void onSharpnessValueChanged(int value);
    virtual void onDenoiseValueChanged(int value);
    virtual void onMiscDftClicked();
    virtual void onEnableLowNoise(int state);
    virtual void onSetAntiShutter(int state);
    virtual void onDebayerCbbIndexChanged(int index);
    virtual void onToneMappingCbbIndexChanged(int index);
    virtual void onShutterCbbIndexChanged(int index);
    virtual void onCurTabWidgetIndexChanged(int index);
    virtual void onImageCaptured(QImage image);
    virtual void onReceiveFrame(unsigned char* frame);
    virtual void onCaptureModeChanged(bool trigger);
    virtual void onTecStatusChanged(bool on, int value);
    virtual void onTecTempChanged(int value);
    virtual void onFanSpeedLevelChanged(int level);
    virtual void onHeatLevelChanged(int level);
    virtual void onEventTrigger(eTriggerType type);
    virtual void onTriggerTimeChanged(qulonglong microseconds);
    virtual void onTriggerSourceChanged(int source);
    virtual void onTriggerNumberChanged(int number);
    virtual void onEventCome(uint event, uint value);
    virtual void onCaptureFfc(int frames);
    virtual void onFfcEnabled(bool on);
    virtual void onCaptureFpnc(int frames);
    virtual void onFpncEnabled(bool on);
    virtual void onSharpDftClicked();
    virtual void onSharpValueChanged(int value);
    void onShowStitchImage(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                           int quality, float sharpness, int bupdate, int bsize);
    void onDoStitchEvent(int evt);
    void onShowEdfImage(int result, void* outData, int stride, int outW, int outH, int outType);
    void onDoEdfEvent(int evt);

signals:
    void sendEvent(eEvent event, int value);
    void startedRecVideo(int flag);
    void stopedRecVideo(int flag, QString info);
    void histLevelChanged(ushort* low, ushort* high);
    void imageCaptured(QImage img);
    void imageAutoCaptured(QImage img);
    void multiTriggerd(QImage img);
    void dfcCaptureCallback(int step, int total);
    void auxRectChanged();
    void eventOccurred(uint event, uint value);
    void quickSaveDone(QString path);
    void showStitchImage(void* outData, int outW, int outH, int curW, int curH, int posX,
                         int posY, int quality, float sharpness, int bupdate, int bsize);
    void doStitchEvent(int evt);
    void showEdfImage(int result, void* outData, int stride, int outW, int outH, int outType);
    void doEdfEvent(int evt);
    // A quick save that could not write its image (nothing is left at the path), or that
    // wrote it without its measurements.
    void quickSaveFailed(QString path);

private:
    // Frames handed over from a capture thread: the newest one waits here, and at most
    // one delivery to the GUI thread is pending.
    void postFrame(const uint8_t* frame, int width, int height, bool forSave);
    void deliverPostedFrames();
    mutable QMutex postMutex;
    QImage postedFrame;
    QImage postedSave;
    // The buffer of the frame shown last, given back for the next one.
    QImage spareFrame;
    bool deliveryPending = false;
    int deliveriesWaiting = 0;
    int deliveriesWaitingMax = 0;
    quint64 replacedFrames = 0;

    static void stitchImageCallback(void* user, const uint8_t* canvasPixels, int canvasStride, int canvasWidth,
                                    int canvasHeight, int frameWidth, int frameHeight, int frameType, int x,
                                    int y, int status, float sharpness, bool contentChanged, bool sizeChanged);
    static void stitchEventCallback(void* user, int code);
    static void edfImageCallback(void* camera, int result, void* data, int stride, int width, int height,
                                 int type);
    static void edfEventCallback(void* camera, int event);
    // Detaches both processors under the lock; the caller stops them outside it.
    void detachProcessors(std::shared_ptr<CZtEdfProcessor>& edf, std::shared_ptr<CZtProcessor>& stitch);
    bool stopping = false;
    bool stopPosted = false; // guarded by processorMutex

    static void darkFieldCallback(void* context, int first, int second, const uint8_t* data);
    void startLightPulses();
    void lightPulse();
    // Closes the writer after a failed write, off the recorder lock's callers.
    void endFailedRecording();
};
