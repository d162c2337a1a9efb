// The USB camera: a camera of the camera SDK, opened from its enumeration record, pulling
// every frame on its frame thread when the SDK announces it (every other event of the SDK
// is handled on the GUI thread); its parameter probe and stored parameter group; and every
// control, trigger, input/output and correction slot. The frame thread holds the road lock
// (ZtCamera) for each frame; the GUI thread changes what a frame reads (trigger state, the
// still and preview resolution entries, the frame buffer) only under it.
// ztucamera.cpp: opening, frames, stills, resolution change, closing;
// ztucameraparams.cpp: probe, push, storing, region rectangles;
// ztucameracontrols.cpp: the control slots.
#pragma once

#include "ztcamera.h"

#include <QVector>

#include <array>
#include <atomic>
#include <memory>

class ZtUCamera : public ZtCamera
{
    Q_OBJECT

public:
    explicit ZtUCamera(const SdkDeviceRecord& record, QObject* parent = nullptr);
    ~ZtUCamera() override;

    int cameraType() const override;
    QString videoTitle() const override;
    QString fpsInfo() const override;
    float shownFrameRate() const override;
    int openCamera() override;
    bool isColor() const override;
    bool hasWBRect() const override;
    bool hasExpRect() const override;
    void quickSave(bool on) override;
    void closeCamera() override;
    void applyParams() override;
    void setHistogramCallback(HistogramCallback callback, void* context) override;
    void getAuxRects(QRect* blackBalance, QRect* autoExposure, QRect* whiteBalance) override;
    double resolutionRatio(int resolutionIndex) override;
    void applyIoOptions(const IoOptions& options) override;
    void resetTriggerCounter() override;
    void switchLight(bool on) override;
    bool deviceInTriggerMode() const override;
    void buildResolutionList() override;
    float sensorTemperature() override;

    // Reads the three rectangles from the group and pushes them; back from the device.
    void loadAuxRects();
    void syncAuxRects();
    // Pushes a record (without taking it) in the fixed order.
    void applyParamRecord(const CameraParam& record);

    bool isOpen() const { return handle != nullptr; }
    // The trigger source that stands for the software trigger: 5 with lines, else 0.
    int softwareTriggerSource() const;
    bool hasIoLines() const;
    uint64_t modelFlags() const;
    // Option 17 for a frame size: 15, 25, 35 or 50 by pixel count.
    static int pixelCountValue(int width, int height);

    SdkHandle handle = nullptr;
    SdkDeviceRecord device;
    QRect bbRect, wbRect, expRect;
    uint32_t framesSinceStart = 0;
    int triggerMode = 0;
    int triggerAction = 0;
    uint32_t triggeredCount = 0;
    int softTriggerTimer = 0;
    std::array<uint16_t, 3> blackBalance{{0, 0, 0}};
    QVector<int> pixelFormats;

    // Image events handled whose pull found no new frame or another size. (Image events
    // go to the frame thread: at most one waits, and the SDK keeps only its newest frame,
    // so events that arrive while one waits are merged into it; see framesMerged.)
    std::atomic<quint64> framesDropped{0};

public slots:
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onAuxRectChanged(QRect rect, eAuxRectType type) override;
    void onCurPreviewResIndexChanged(int index) override;
    void onCurSnapResIndexChanged(int index) override;
    void onCaptureImageClicked(bool checked) override;
    void onRecordVideoClicked(bool checked) override;
    void onEventCome(uint flag, uint param) override;

    void onExpTimeValueChanged(int value) override;
    void onExpTgtValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onHueValueChanged(int value) override;
    void onSatValueChanged(int value) override;
    void onBriValueChanged(int value) override;
    void onContrastValueChanged(int value) override;
    void onGammaValueChanged(int value) override;
    void onDenoiseValueChanged(int value) override;
    void onFanSpeedLevelChanged(int level) override;
    void onHeatLevelChanged(int level) override;
    void onBlackBlanceValueChanged(int value) override;
    void onEnableLowNoise(int state) override;
    void onSetAntiShutter(int state) override;
    void onDebayerCbbIndexChanged(int index) override;
    void onToneMappingCbbIndexChanged(int index) override;
    void onShutterCbbIndexChanged(int index) override;
    void onPFRValueChange(int value) override;
    void onSharpValueChanged(int value) override;
    void onSharpDftClicked() override;
    void onLightFrequencyClicked(int index, bool checked) override;
    void onSubsampleClicked(int index, bool checked) override;
    void onBitdepthClicked(int index, bool checked) override;
    void onGainClicked(int index, bool checked) override;
    void onFocusValueChanged(int value) override;
    void onLightValueChanged(int value) override;
    void onHFlipClicked(bool checked) override;
    void onVFlipClicked(bool checked) override;
    void onPanelHideStatusChanged(int status) override;
    void onColorModeClicked(int mode, bool checked) override;
    void onCurHistChanneltIndexChanged(int index) override;
    void onWBDftClicked(bool checked) override;
    void onColorDftClicked(bool checked) override;
    void onMiscDftClicked() override;
    void onAutoExpStateChanged(int state) override;
    void onWBClicked(bool checked) override;
    void onWBTempValueChanged(int value) override;
    void onWBTintValueChanged(int value) override;
    void onBBClicked(bool checked) override;
    void onBBRedValueChanged(int value) override;
    void onBBGreenValueChanged(int value) override;
    void onBBBlueValueChanged(int value) override;
    void onBBGrayValueChanged(int value) override;
    void onSharpnessValueChanged(int value) override;
    void onFrameSpeedLevelChanged(int level) override;
    void onBandWidthValueChanged(int value) override;
    void onShowPixelFormatName() override;
    void onSetPixelFormat(int index) override;
    void onTecStatusChanged(bool on, int value) override;
    void onTecTempChanged(int value) override;
    void onHistAutoClicked(bool checked) override;
    void onHistDftClicked(bool checked) override;
    void onLevelChanged(ushort* low, ushort* high) override;
    void onCaptureFfc(int frames) override;
    void onFfcEnabled(bool on) override;
    void onCaptureFpnc(int frames) override;
    void onFpncEnabled(bool on) override;
    void onCaptureModeChanged(bool video) override;
    void onEventTrigger(eTriggerType type) override;
    void onTriggerTimeChanged(qulonglong microseconds) override;
    void onTriggerSourceChanged(int source) override;
    void onTriggerNumberChanged(int number) override;

signals:
    void ffcCapture(int step, int total);
    void fpncCapture(int step, int total);
    void setBbVal(unsigned short* asub);
    void getBitdepth(int maxBits, int depth, bool pixelFormat);
    void preciseFramerate(int minimum, int maximum, int current);
    void setPixelFormatName(const char* name);
    void setPrePixelFormat(int format);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static void cameraEventCallback(uint32_t event, void* context);
    static void whiteBalanceOnceCallback(int temperature, int tint, void* context);
    // Frame thread: one announced frame, under the road lock.
    void roadFrame();
    void handleFrame();
    void handleStill();
    void handleTriggeredFrame(int width, int height);
    // A still for a capture or a quick save: the frame in the buffer in trigger mode, else
    // the next frame of the still resolution.
    void requestStill(bool quick);
    // Sizes the frame buffer for the device's current size; false when it cannot.
    bool allocateFrameBuffer(int width, int height);
    void freeFrameBuffer();
    // The device may stream another size now (after stored values were pushed, or a
    // frame of another size came): the buffer takes it. Under the road lock, or before
    // the frame thread runs.
    void followDeviceSize();
    void stopSoftTrigger();
    // In trigger mode every frame may be handed on.
    bool needsUprightFrame() const override { return triggerMode == 1; }
    void emitPreciseFrameRate();
    void putSharpnessStrength(int strength);
    int optionValue(uint32_t option, int preset) const;
    // The device's pixel format codes, in its order, into pixelFormats.
    void readPixelFormats();
    QString displayName() const;
    void auxRectToDevice(const QRect& rect, int out[4], int width, int height) const;
    QRect auxRectFromDevice(const int in[4], int width, int height) const;

    std::unique_ptr<uint8_t[]> frameStorage;
    // Level ranges handed out with histLevelChanged, four channels each.
    std::array<ushort, 4> levelLow{}, levelHigh{};
    size_t frameCapacity = 0;
    bool pixelFormatSupported = false;
};
