// The standard video-capture camera: one device object (ZtSCMOS) opened by its path, the
// parameter record built from what the device offers and the stored group, the panels'
// slots, the 500 ms polling of automatic values, flips done by the device or on the
// frames, the two region rectangles kept in thousandths of the frame size, and the frame
// road, which runs on the device's streaming thread.
//
// Locks (the order is ZtCamera's, in ztcamera.h): the streaming thread takes the road lock
// for each whole frame, after the device and its port have let go of their own locks, and
// takes the recorder's and the processors' locks only under it. Under the road lock the
// camera calls nothing of the window and emits no signal: stills, quick saves, time-lapse
// pictures and the notice of a new picture are posted to the GUI thread. The GUI thread
// never holds the road lock while it stops or restarts the stream (closing and a new
// resolution wait for the streaming thread to end).
// ztscamera.cpp: opening, closing, frames, record, rectangles; ztscameracontrols.cpp: slots.
#pragma once

#include "ztcamera.h"
#include "ztscmoscamera.h"

#include <QMutex>

#include <atomic>
#include <memory>

class QTimer;

class ZtSCamera : public ZtCamera
{
    Q_OBJECT

public:
    // The device is made by the enumerator that listed it (the program's one enumerator,
    // which outlives every camera).
    ZtSCamera(const UvcDevice& device, ZTSCMOSCAMERA* enumerator, QObject* parent = nullptr);
    ~ZtSCamera() override;

    int cameraType() const override;
    QString videoTitle() const override;
    int openCamera() override;
    bool isColor() const override;
    bool hasWBRect() const override;
    bool hasExpRect() const override;
    void quickSave(bool on) override;
    void closeCamera() override;
    void applyParams() override;
    void getAuxRects(QRect* blackBalance, QRect* autoExposure, QRect* whiteBalance) override;
    int exposureToPosition(int value) const override;
    int positionToExposure(int position) const override;
    void setExposureRange(int minimum, int maximum, int* minimumPosition, int* maximumPosition) override;
    void buildResolutionList() override;

    // Reads the two rectangles from the group and hands them to the device.
    void loadAuxRects();
    // Brings the rectangles in line with the device and the flips, then says so.
    void syncAuxRects();

    bool isOpen() const { return videoDevice != nullptr; }
    ZtSCMOS* device() const { return videoDevice.get(); }
    const UvcDevice& deviceEntry() const { return uvcDevice; }
    // Frames the road dropped because their size was not the buffer's.
    quint64 framesDropped() const { return droppedFrames.load(); }

public slots:
    void onAuxRectChanged(QRect rect, eAuxRectType type) override;
    void onExpTimeValueChanged(int value) override;
    void onPanelHideStatusChanged(int type) override;
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onCurPreviewResIndexChanged(int index) override;
    void onRecordVideoClicked(bool checked) override;
    void onCaptureImageClicked(bool checked = false) override;
    void onAutoExpStateChanged(int state) override;
    void onExpDftClicked(bool checked = false) override;
    void onExpTgtValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onAWBStateChanged(int state) override;
    void onWBClicked(bool checked = false) override;
    void onWBDftClicked(bool checked = false) override;
    void onWBTempValueChanged(int value) override;
    void onWBRValueChanged(int value) override;
    void onWBGValueChanged(int value) override;
    void onWBBValueChanged(int value) override;
    void onColorDftClicked(bool checked = false) override;
    void onHueValueChanged(int value) override;
    void onSatValueChanged(int value) override;
    void onBriValueChanged(int value) override;
    void onContrastValueChanged(int value) override;
    void onGammaValueChanged(int value) override;
    void onLightFrequencyClicked(int index, bool checked = false) override;
    void onColorModeClicked(int mode, bool checked) override;
    void onVFlipClicked(bool checked) override;
    void onHFlipClicked(bool checked) override;
    void onWBMode(int mode) override;
    void onSharpnessValueChanged(int value) override;
    void onDenoiseValueChanged(int value) override;
    void onMiscDftClicked() override;

    // One frame of the device (24-bit BGR bottom-up), on the streaming thread.
    void onImageCome(void* data, int w, int h);
    void onMonitor();

private:
    bool hasSensorProfile() const;
    // Sizes the frame buffer for the device's current frame; false when it cannot.
    bool allocateFrameBuffer();
    void freeFrameBuffer();
    // A rectangle of the live view in the sensor's orientation, and back.
    QRect toSensor(const QRect& rect) const;
    QSize deviceFrameSize() const;
    // One frame of the device, on the capture thread, under the road lock.
    void handleFrame(void* data, int w, int h);
    // Records an entry's value; the flips are also kept for the streaming thread.
    void record(int entry, qint64 value);
    // The setter slots' common path: record, set the device, report.
    template <typename Setter>
    void setSupported(int entry, int value, Setter setter, eEvent event);

    ZTSCMOSCAMERA* const enumerator;
    std::unique_ptr<ZtSCMOS> videoDevice;
    UvcDevice uvcDevice;
    QRect expRect;
    QRect wbRect;
    bool wbRectFlips[2] = {false, false};
    QTimer* monitorTimer = nullptr;
    bool softwareVFlip = false;
    bool softwareHFlip = false;

    // The parameter group is written back only after an open that succeeded, so a failed
    // open leaves what is stored untouched.
    bool paramsLoaded = false;
    std::unique_ptr<uint8_t[]> frameStorage;
    std::atomic<bool> hFlipOn{false};
    std::atomic<bool> vFlipOn{false};
    std::atomic<quint64> droppedFrames{0};
    // The linear exposure slider's bounds (exponents for kind 3).
    int exposureLow = 0;
    int exposureHigh = 0;
};
