// The network camera: a camera of the network-camera library, every parameter read and
// written by its numeric id, recording done by the library itself, events relayed to it
// by the control panel, and a resolution change that closes the camera and opens it
// again once the device has taken the new size. Frames are pulled and handled on the
// frame thread: the library's image events reach it straight from the library's thread
// (announceNetworkImage), or through the control panel's relay.
#pragma once

#include "ztcamera.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <memory>

class ZtNCamera : public ZtCamera
{
    Q_OBJECT

public:
    explicit ZtNCamera(const SdkNetDeviceRecord& record, QObject* parent = nullptr);
    ~ZtNCamera() override;

    int cameraType() const override { return 2; }
    QString videoTitle() const override;
    float shownFrameRate() const override;
    int openCamera() override;
    bool isColor() const override;
    bool hasWBRect() const override;
    void quickSave(bool on) override;
    void closeCamera() override;
    void getAuxRects(QRect* blackBalance, QRect* autoExposure, QRect* whiteBalance) override;
    void buildResolutionList() override;
    void startRecording(int width, int height) override;
    void stopRecording() override;

    // The library's thread: wakes the frame thread of the network camera that streams;
    // false when none does (the event then takes the relay).
    static bool announceNetworkImage();

    void refreshParam(int id);
    void syncWbRect();
    // The flip ids this camera answers to: 36 and 37, or 129 and 130 when the first are
    // disabled in its description.
    int vFlipId() const;
    int hFlipId() const;
    QString name() const;
    bool isOpen() const { return handle != nullptr; }
    // While the camera is closed for a resolution change it takes no commands.
    bool reopening() const { return reopenTimer.isActive(); }

    SdkHandle handle = nullptr;
    SdkNetDeviceRecord device;
    QRect wbRect;
    // How long the device takes to apply a new resolution before it can be opened again.
    int reopenDelayMs = 5000;

public slots:
    void onAuxRectChanged(QRect rect, eAuxRectType type) override;
    void onExpTimeValueChanged(int value) override;
    pCameraParam loadParamsCfg() override;
    void saveParamsCfg() override;
    void onCurPreviewResIndexChanged(int index) override;
    void onRecordVideoClicked(bool checked) override;
    void onCaptureImageClicked(bool checked) override;
    void onAutoExpStateChanged(int state) override;
    void onLowLightCompStateChanged(int state) override;
    void onExpDftClicked(bool checked) override;
    void onExpTgtValueChanged(int value) override;
    void onExpGainValueChanged(int value) override;
    void onAWBStateChanged(int state) override;
    void onWBClicked(bool checked) override;
    void onWBDftClicked(bool checked) override;
    void onWBTempValueChanged(int value) override;
    void onWBTintValueChanged(int value) override;
    void onWBRValueChanged(int value) override;
    void onWBGValueChanged(int value) override;
    void onWBBValueChanged(int value) override;
    void onColorDftClicked(bool checked) override;
    void onHueValueChanged(int value) override;
    void onSatValueChanged(int value) override;
    void onBriValueChanged(int value) override;
    void onContrastValueChanged(int value) override;
    void onGammaValueChanged(int value) override;
    void onLightFrequencyClicked(int index, bool checked) override;
    void onColorModeClicked(int mode, bool checked) override;
    void onVFlipClicked(bool checked) override;
    void onHFlipClicked(bool checked) override;
    void onSharpnessValueChanged(int value) override;
    void onDenoiseValueChanged(int value) override;
    void onMiscDftClicked() override;
    void onSliderPressed() override;
    void onSliderReleased() override;
    void onEventCome(uint flag, uint param) override;
    void onPanelHideStatusChanged(int status) override;

private:
    bool ready() const { return handle && !reopening(); }
    void put(int id, qint64 value);
    int get(int id) const;
    void setValue(int id, int entry, int value, eEvent event);
    bool allocateFrameBuffer(int width, int height);
    bool frameFits(int width, int height) const;
    // The frame thread runs from just before the stream starts to just before it stops,
    // and the camera takes the library's image events for as long.
    void startStreaming();
    void stopStreaming();
    void roadFrame();
    void handleFrame();
    void reopen();
    void endReopenWait();

    struct FreeStorage {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], FreeStorage> frameStorage;
    size_t frameCapacity = 0;
    QTimer reopenTimer;
    // Since the stream started (again after a resolution change): the frame rate is the
    // frames counted over its time.
    QElapsedTimer streamClock;
    bool waitCursorShown = false;
};
