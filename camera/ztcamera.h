// The one interface through which the main window and the control panel see a camera of
// any kind: the shared state (frame buffer, parameter records, recorder, time-lapse), the
// virtual operations and slots every kind answers, the signals, the exposure slider
// mapping and the status texts. The frame road steps are in ztcameraroad.cpp.
//
// Threads. The object lives on the GUI thread. Every kind handles its frames on a thread
// of its own (the USB and network cameras on their frame thread, the video-capture
// camera on the capture thread): pull, corrections, recorder, time-lapse, processors and
// the picture the canvas paints. The GUI thread gets at most one waiting notice of a new
// picture and takes the newest one; whatever a frame step reports (signals, quick saves,
// changes that must happen on the GUI thread) is posted to the GUI thread, so every
// signal of the camera is emitted there.
//
// Locks, always taken in this order, none of them held while a signal is emitted:
//   roadMutex      the frame being handled: the frame buffer and its header, the
//                  dark-field corrector, the pending captures, the time-lapse state, the
//                  counters and what a kind's frame steps read of its own state. A frame
//                  thread holds it for one frame; the GUI thread takes it (RoadLocker)
//                  only around short changes of that state, never around an emit.
//   processorMutex the processor pointers.
//   recorderMutex  the recording flag and the writer.
//   the picture ring's, the frame thread's and the recorder queue's own locks: innermost,
//                  held only for their bookkeeping.
#pragma once

#include "cameraevents.h"
#include "cameraparam.h"
#include "framerecorder.h"
#include "framethread.h"
#include "iooptions.h"
#include "picturering.h"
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

#include <atomic>
#include <cstdint>
#include <functional>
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
    // The frames a second fpsInfo shows while frames have come.
    virtual float shownFrameRate() const;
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
    // Whether the device itself is in trigger mode, whatever this program last set: a
    // device keeps its mode across a close, so an earlier run may have left it there.
    virtual bool deviceInTriggerMode() const;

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
    // Queues the frame for the video writer's thread (see FrameRecorder).
    void writeVideoFrame(const uint8_t* frame, int width, int height);
    // Makes the frame the newest picture for the view; on the GUI thread it is shown at
    // once, from any other thread at the GUI thread's next turn.
    void showFrame(const uint8_t* frame, int width, int height);
    // A time point of the running series: the frame, when a new one came since the last
    // time point and the writer is not behind.
    void timeLapseCapture();
    // Stills, quick saves and triggered frames each post at most this many images to the
    // GUI thread at once, and so does a time-lapse series.
    static constexpr int reportsInFlightLimit = 4;
    void quickSaveFrame(const uint8_t* frame, int width, int height);
    void captureStill(const uint8_t* frame, int width, int height);
    // Posts a triggered frame for multiTriggerd, then runs after (if any) on the GUI
    // thread; a frame beyond the bound is left out and counted (triggeredFramesLeftOut),
    // after still runs. Under the road lock.
    void postTriggeredFrame(const uint8_t* frame, int width, int height, std::function<void()> after);
    // The images a camera's last frames posted before it closed and the GUI thread has not
    // had yet: they are dropped, not shown or written (GUI thread, after the close).
    struct DroppedReports {
        int stills = 0;
        int quickSaves = 0;
        int triggered = 0;
    };
    DroppedReports dropPostedReports();
    // Test hook: images of time-lapse series posted and not yet through the writer.
    int seriesImagesInFlight() const { return seriesInFlight.load(); }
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
    // so with EVENT_DFC_RESET. GUI thread.
    void dropDarkField();
    // Whether the corrector holds a dark frame (GUI thread).
    bool hasDarkFrame() const;
    // Switches the correction on or off (GUI thread).
    void enableDarkField(bool on);
    QSize maxResolution() const;
    // The size of the frame buffer, read under the road lock; empty without a buffer
    // (GUI thread).
    QSize frameSize();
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
    // Frames the last recording left out because the writer was behind (GUI thread).
    quint64 recordingFramesLost() const { return lastRecordingLost; }
    // Frames that reached the view step since the object was made; any thread.
    quint64 framesArrived() const { return arrivedFrames; }
    // Pictures made on a frame thread that a newer one replaced before the GUI thread
    // took them, and the most notices of a new picture that ever waited for it at once.
    quint64 framesReplaced() const;
    int pendingDeliveriesMax() const;
    // Frames announced to the frame thread, and those merged into one that waited.
    quint64 framesAnnounced() const { return frameThread.announced(); }
    quint64 framesMerged() const { return frameThread.merged(); }
    // Test hook: waits until the frame thread has handled every announced frame; false
    // when that did not happen within the time.
    bool waitForFrameThread(int timeoutMs = 5000);
    // Test hook: waits until the recorder has written every frame it took.
    bool waitForRecorder(int timeoutMs = 5000) { return recorder.waitIdle(timeoutMs); }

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
    // Held by the thread that handles a frame for as long as it does (see the lock order
    // above); the GUI thread takes it to read the frame buffer or change what the frame
    // steps read, so it never sees a frame half written. A kind may point it at a lock of
    // its own.
    QMutex* roadMutex = &frameRoadMutex;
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
    // The running series passed a time point without an image: no new frame had come
    // since the last one (the number of such time points so far).
    void timeLapseSkipped(quint64 skipped);
    // A series ended (setAutoCapture off): frames left out because the writer was behind,
    // and time points passed without a new frame.
    void timeLapseEnded(quint64 leftOut, quint64 skipped);
    // Triggered frames left out since the camera was made because the window was behind.
    void triggeredFramesLeftOut(quint64 count);

protected:
    // The frame thread: the kinds arm it before the stream starts, start it with their
    // frame handler once they are ready for frames and stop it before the stream stops.
    // announceFrame is for the library's thread.
    // A frame step of the kind reads the frame buffer of this frame (passLiveFrame then
    // turns it upright at once).
    virtual bool needsUprightFrame() const { return false; }
    // Turns the frame buffer upright and into RGB order if the last live frame left it as
    // the device delivered it. Under the road lock.
    void uprightFrame();
    void armFrameThread() { frameThread.arm(); }
    void startFrameThread(std::function<void()> handler);
    void stopFrameThread();
    bool announceFrame() { return frameThread.announce(); }
    // Runs f on the GUI thread: at once when called there (once the GUI thread lets go
    // of the road lock, when it holds it), else posted (in order).
    void onGuiThread(std::function<void()> f);
    // Takes the road lock for one frame on a frame thread, letting a GUI thread that waits
    // for it in first.
    void lockRoadForFrame();
    // GUI thread: sets a value a frame step reads, under the road lock.
    template <typename T, typename V> void setRoadValue(T& target, V value);

    friend class RoadLocker;

private:
    // The newest picture for the GUI thread, taken on its notice.
    void deliverPicture();
    void presentFrame(const uint8_t* frame, int width, int height, bool deviceLayout);
    // The frame buffer still holds the last live frame as the device delivered it (no
    // step needed it upright); under the road lock.
    bool frameIsRaw = false;
    mutable QMutex frameRoadMutex;
    std::atomic<int> roadWaiters{0};
    // What the GUI thread asked to run while it held the road lock (GUI thread only).
    bool guiHoldsRoad = false;
    std::vector<std::function<void()>> heldReports;
    FrameThread frameThread;
    PictureRing pictures;
    FrameRecorder recorder;
    size_t recordingBytes = 0;
    quint64 lastRecordingLost = 0;
    std::atomic<quint64> arrivedFrames{0};
    // Under the road lock: live frames so far, the one the series took last, and what the
    // running series left out (writer behind) and skipped (no new frame); the series'
    // number, so nothing of a stopped one is written; an end already posted.
    quint64 liveFrameSerial = 0;
    quint64 timeLapseFrame = 0;
    quint64 timeLapseLeftOut = 0;
    quint64 timeLapsePointsSkipped = 0;
    quint64 timeLapseSeries = 0;
    bool timeLapseEnding = false;
    // Images posted to the GUI thread and not yet through, by kind; the reports of a
    // session that dropPostedReports ended are not delivered (road lock; read on the GUI
    // thread, which alone changes it).
    std::atomic<int> seriesInFlight{0};
    std::atomic<int> postedStills{0};
    std::atomic<int> postedQuickSaves{0};
    std::atomic<int> postedTriggered{0};
    std::atomic<quint64> triggeredLeftOut{0};
    quint64 triggeredLeftOutShown = 0; // GUI thread
    quint64 reportSession = 0;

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
    // Posts a report of the running series (an image, the end, a skipped time point);
    // under the road lock.
    void postSeriesReport(const QImage& image, bool last, quint64 skipped);
    void startLightPulses();
    void lightPulse();
    // Closes the writer after a failed write (GUI thread).
    void endFailedRecording();
    // Ends the recorder's thread and closes the writer it took; the frames it left out.
    quint64 closeWriter(void* writer);
};

// The road lock taken by the GUI thread: a frame thread that is between two frames waits
// for it, so a change of the frame state never waits for more than the frame at hand.
class RoadLocker
{
public:
    // Takes nothing when `take` is false (a frame thread that already holds the lock).
    explicit RoadLocker(ZtCamera* camera, bool take = true);
    ~RoadLocker();
    RoadLocker(const RoadLocker&) = delete;
    RoadLocker& operator=(const RoadLocker&) = delete;
    void unlock();

private:
    ZtCamera* camera = nullptr;
};

template <typename T, typename V> void ZtCamera::setRoadValue(T& target, V value)
{
    RoadLocker lock(this);
    target = T(value);
}
