// The USB camera: opening and closing, the SDK's events, the road of a live frame up to
// the shared steps, still images, the preview resolution change and the software trigger.
#include "ztucamera.h"

#include "camerahost.h"
#include "frameops.h"
#include "sdkfunctiontable.h"
#include "textdictionary.h"
#include "ztdfc.h"

#include <QTimerEvent>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Largest frame side any camera of this program streams; stills beyond it are refused.
constexpr int maxFrameSide = 1 << 15;

bool saneSize(int width, int height)
{
    return width > 0 && height > 0 && width <= maxFrameSide && height <= maxFrameSide;
}

} // namespace

ZtUCamera::ZtUCamera(const SdkDeviceRecord& record, QObject* parent)
    : ZtCamera(parent)
    , device(record)
{
}

ZtUCamera::~ZtUCamera()
{
    if (handle)
        closeCamera();
}

int ZtUCamera::cameraType() const
{
    return 1;
}

QString ZtUCamera::displayName() const
{
    return sdkDeviceDisplayName(device);
}

QString ZtUCamera::videoTitle() const
{
    return lookupString("ids_video") + QLatin1Char('[') + displayName() + QLatin1Char(']');
}

uint64_t ZtUCamera::modelFlags() const
{
    return device.model ? device.model->flags : 0;
}

bool ZtUCamera::hasIoLines() const
{
    return device.model && device.model->ioLineCount > 0;
}

int ZtUCamera::softwareTriggerSource() const
{
    return hasIoLines() ? 5 : 0;
}

float ZtUCamera::shownFrameRate() const
{
    // A stream that stopped (a camera waiting for its trigger) reads none rather than the
    // library's last rate.
    if (ZtCamera::shownFrameRate() <= 0.0f)
        return 0.0f;
    RoadLocker lock(const_cast<ZtUCamera*>(this));
    return frameRate;
}

QString ZtUCamera::fpsInfo() const
{
    QString text = ZtCamera::fpsInfo();
    bool counting = false;
    uint32_t taken = 0;
    qint64 asked = 0;
    {
        // The frame thread counts the triggered frames.
        RoadLocker lock(const_cast<ZtUCamera*>(this));
        counting = triggerAction == 2 && currentParams[ParamTriggerSource].value == softwareTriggerSource();
        taken = triggeredCount;
        asked = currentParams[ParamTriggerNumber].value;
    }
    if (counting) {
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            text.insert(std::min(colon + 2, int(text.size())),
                        QString::number(taken) + QStringLiteral(" / ") + QString::number(asked) +
                            QStringLiteral(", "));
    }
    return text;
}

bool ZtUCamera::isColor() const
{
    return handle && currentParams[ParamMonochrome].supported;
}

bool ZtUCamera::hasWBRect() const { return true; }
bool ZtUCamera::hasExpRect() const { return true; }

int ZtUCamera::pixelCountValue(int width, int height)
{
    const qint64 pixels = qint64(width) * qint64(height);
    if (pixels >= 15200000)
        return 15;
    if (pixels >= 12000000)
        return 25;
    if (pixels < 4920320)
        return 50;
    return 35;
}

double ZtUCamera::resolutionRatio(int resolutionIndex)
{
    if (!handle)
        return 1.0;
    int a = 0, b = 0;
    if (sdkTable->Cam_get_ResolutionRatio(handle, resolutionIndex, &a, &b) != 0 || a == 0)
        return 1.0;
    return double(b) / double(a);
}

float ZtUCamera::sensorTemperature()
{
    if (!handle)
        return -999.0f;
    int16_t tenths = 0;
    if (sdkTable->Cam_get_Temperature(handle, &tenths) != 0)
        return -999.0f;
    return float(tenths) / 10.0f;
}

void ZtUCamera::buildResolutionList()
{
    resolutions.clear();
    if (!device.model)
        return;
    const int count = sdkModelPreviewCount(device.model);
    for (int i = 0; i < count; ++i)
        resolutions.append(QSize(int(device.model->resolutions[i].width),
                                 int(device.model->resolutions[i].height)));
}

bool ZtUCamera::allocateFrameBuffer(int width, int height)
{
    if (!saneSize(width, height))
        return false;
    // The buffer holds the model's largest frame as well, so a pull after the device
    // changed its size under the program can never write past it.
    size_t capacity = size_t(sdkFrameStride(width)) * size_t(height);
    if (device.model) {
        const int count = sdkModelPreviewCount(device.model);
        for (int i = 0; i < count; ++i) {
            const auto& r = device.model->resolutions[i];
            if (saneSize(int(r.width), int(r.height)))
                capacity = std::max(capacity, size_t(sdkFrameStride(r.width)) * r.height);
        }
    }
    if (capacity > frameCapacity || !frameStorage) {
        std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[capacity]);
        if (!storage)
            return false;
        frameStorage = std::move(storage);
        frameCapacity = capacity;
    }
    // Cleared, so a capture before the first frame hands out black, not old memory.
    std::memset(frameStorage.get(), 0, frameCapacity);
    frameBuffer = frameStorage.get();
    frameHeader.biWidth = width;
    frameHeader.biHeight = height;
    frameHeader.biSizeImage = uint32_t(size_t(sdkFrameStride(width)) * size_t(height));
    return true;
}

void ZtUCamera::freeFrameBuffer()
{
    frameStorage.reset();
    frameCapacity = 0;
    frameBuffer = nullptr;
    frameHeader.biWidth = 0;
    frameHeader.biHeight = 0;
    frameHeader.biSizeImage = 0;
}

void ZtUCamera::cameraEventCallback(uint32_t event, void* context)
{
    // SDK thread: it only hands the event on. A new image wakes the frame thread (at most
    // one waits); every other event goes queued to the GUI thread through the connection
    // made at opening.
    auto* camera = static_cast<ZtUCamera*>(context);
    if (event == 4) {
        camera->announceFrame();
        return;
    }
    emit camera->eventOccurred(event, 0);
}

void ZtUCamera::roadFrame()
{
    lockRoadForFrame();
    handleFrame();
    roadMutex->unlock();
}

int ZtUCamera::openCamera()
{
    closeCamera();
    if (!sdkTable)
        return 1;
    // The record's id is outside data: open with a copy that is surely terminated.
    char16_t id[std::size(device.id) + 1] = {};
    std::copy(std::begin(device.id), std::end(device.id), id);
    handle = sdkTable->Cam_Open(id);
    if (!handle)
        return 1;
    int width = 0, height = 0;
    sdkTable->Cam_get_Size(handle, &width, &height);
    if (!allocateFrameBuffer(width, height)) {
        sdkTable->Cam_Close(handle);
        handle = nullptr;
        return 1;
    }
    sdkTable->Cam_put_Option(handle, 17, pixelCountValue(width, height));
    // A frame announced while the stored values are pushed waits for the frame thread,
    // which starts once they are. The other events are connected before the stream starts,
    // so none that comes during the opening is lost.
    armFrameThread();
    connect(this, &ZtCamera::eventOccurred, this, &ZtUCamera::onEventCome, Qt::UniqueConnection);
    const int status = sdkTable->Cam_StartPullModeWithCallback(handle, &ZtUCamera::cameraEventCallback, this);
    if (status < 0)
        disconnect(this, &ZtCamera::eventOccurred, this, &ZtUCamera::onEventCome);

    pCameraParam record = loadParamsCfg();
    pixelFormatSupported = record && (*record)[ParamPixelFormat].supported;
    if (record) {
        applyParamRecord(*record);
        delete record;
    }
    followDeviceSize();
    frameClock.start();
    startFrameThread([this] { roadFrame(); });

    buildResolutionList();
    loadAuxRects();

    const int depth = optionValue(6, -1);
    emit getBitdepth(sdkTable->Cam_get_MaxBitDepth(handle), depth, pixelFormatSupported);
    return status;
}

void ZtUCamera::followDeviceSize()
{
    int width = 0, height = 0;
    if (sdkTable->Cam_get_Size(handle, &width, &height) != 0)
        return;
    if (width == frameHeader.biWidth && height == frameHeader.biHeight)
        return;
    if (!allocateFrameBuffer(width, height)) {
        onGuiThread([this] { emit sendEvent(EVENT_ERROR, ERROR_RESTART_FAILED); });
        return;
    }
    sdkTable->Cam_put_Option(handle, 17, triggerMode == 1 ? 0 : pixelCountValue(width, height));
    // The corrector ignores frames of another size until the GUI thread has dropped it.
    onGuiThread([this] { dropDarkField(); });
}

void ZtUCamera::closeCamera()
{
    if (!handle)
        return;
    // The frame being handled ends first; no frame step runs after this.
    stopFrameThread();
    stopSoftTrigger();
    if (isRecording())
        stopRecording();
    stopProcess();
    saveParamsCfg();
    sdkTable->Cam_Close(handle);
    handle = nullptr;
    freeFrameBuffer();
    frameCount = 0;
    framesSinceStart = 0;
    recentFrames.reset();
}

int ZtUCamera::optionValue(uint32_t option, int preset) const
{
    int value = preset;
    if (handle)
        sdkTable->Cam_get_Option(handle, option, &value);
    return value;
}

void ZtUCamera::onEventCome(uint flag, uint)
{
    if (!handle)
        return;
    switch (flag) {
    case 1:
        if (triggerMode == 0 && currentParams[ParamAutoExposureEnable].value) {
            uint16_t gain = 0;
            sdkTable->Cam_get_ExpoAGain(handle, &gain);
            emit sendEvent(EVENT_AUTO_GAIN, gain);
            uint32_t us = 0;
            sdkTable->Cam_get_ExpoTime(handle, &us);
            currentParams[ParamExposureTime].value = us;
            emit sendEvent(EVENT_AUTO_EXPOSURE_TIME, int(std::min<uint32_t>(us, INT_MAX)));
        }
        break;
    case 2: {
        int temperature = 6503, tint = 1000;
        sdkTable->Cam_get_TempTint(handle, &temperature, &tint);
        emit sendEvent(EVENT_WB_TINT, tint);
        emit sendEvent(EVENT_WB_TEMP, temperature);
        break;
    }
    case 4:
        // Image events are the frame thread's (an event relayed here is handed on).
        announceFrame();
        break;
    case 5:
        handleStill();
        break;
    case 8:
        if (sdkTable->Cam_get_BlackBalance(handle, blackBalance.data()) >= 0)
            emit setBbVal(blackBalance.data());
        break;
    case 9:
    case 15: {
        int v = -1;
        if (sdkTable->Cam_get_Option(handle, flag == 9 ? 27 : 103, &v) >= 0) {
            const int step = int((uint32_t(v) >> 8) & 0xFFu);
            const int total = int((uint32_t(v) >> 16) & 0xFFu);
            if (flag == 9)
                emit ffcCapture(step, total);
            else
                emit fpncCapture(step, total);
        }
        break;
    }
    case 128:
        reportSdkError();
        break;
    case 129:
        reportDeviceRemoved();
        break;
    default:
        break;
    }
}

void ZtUCamera::handleFrame()
{
    if (!handle || !frameBuffer)
        return;
    int w = 0, h = 0;
    if (sdkTable->Cam_PullImage(handle, frameBuffer, frameHeader.biBitCount, &w, &h) != 0) {
        ++framesDropped;
        return;
    }
    if (w != frameHeader.biWidth || h != frameHeader.biHeight) {
        // The device streams another size than the buffer describes: drop the frame and
        // take the device's size for the next ones.
        ++framesDropped;
        followDeviceSize();
        return;
    }

    uint32_t frames = 0, milliseconds = 0, total = 0;
    sdkTable->Cam_get_FrameRate(handle, &frames, &milliseconds, &total);
    // The recording's rate from the frames of the last moments, as the library counts them
    // (an event may stand for several): an average since the start, or over a first
    // interval of the library's that takes in the start, reads far too low for the first
    // seconds. The rate shown is the library's own, or the measured one when it gives none.
    const int previous = frameCount;
    frameCount = int(std::min<uint32_t>(total, INT_MAX));
    recentFrames.addFrames(frameCount > previous ? quint64(frameCount - previous) : 1);
    recordFrameRate = recentFrames.rate();
    frameRate = milliseconds ? float(double(frames) * 1000.0 / double(milliseconds)) : recordFrameRate;
    ++framesSinceStart;

    if (dfc && dfc->addFrame(frameBuffer, w, h))
        dfc->apply(frameBuffer, w, h);
    if (!passLiveFrame(frameBuffer, w, h))
        return;
    if (currentParams[ParamSnapResolution].value == currentParams[ParamPreviewResolution].value) {
        quickSaveFrame(frameBuffer, w, h);
        captureStill(frameBuffer, w, h);
    }
    if (triggerMode == 1)
        handleTriggeredFrame(w, h);
}

void ZtUCamera::handleTriggeredFrame(int width, int height)
{
    if (triggerAction == 2) {
        ++triggeredCount;
        const bool done = qint64(triggeredCount) == currentParams[ParamTriggerNumber].value &&
                          currentParams[ParamTriggerSource].value == softwareTriggerSource();
        std::function<void()> after;
        if (done)
            after = [this] {
                stopSoftTrigger();
                emit sendEvent(EVENT_TRIGGER_DONE, 0);
            };
        postTriggeredFrame(frameBuffer, width, height, std::move(after));
    } else if (triggerAction != 3) {
        onGuiThread([this] { emit sendEvent(EVENT_TRIGGER_DONE, 0); });
    }
}

void ZtUCamera::handleStill()
{
    int w = 0, h = 0;
    if (sdkTable->Cam_PullStillImage(handle, nullptr, 24, &w, &h) != 0)
        return;
    if (!saneSize(w, h)) {
        emit sendEvent(EVENT_ERROR, ERROR_SNAPSHOT_FAILED);
        return;
    }
    const size_t bytes = size_t(sdkFrameStride(w)) * size_t(h);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
    if (!buffer) {
        emit sendEvent(EVENT_ERROR, ERROR_SNAPSHOT_FAILED);
        return;
    }
    if (sdkTable->Cam_PullStillImage(handle, buffer.get(), 24, nullptr, nullptr) != 0)
        return;
    flipVerticalSwapRedBlue(buffer.get(), w, h);
    if (currentParams[ParamSnapResolution].value != currentParams[ParamPreviewResolution].value) {
        quickSaveFrame(buffer.get(), w, h);
        captureStill(buffer.get(), w, h);
    }
}

void ZtUCamera::requestStill(bool quick)
{
    if (!handle)
        return;
    if (triggerMode == 1) {
        // In trigger mode the frame already in the buffer is the still.
        QImage image;
        {
            RoadLocker lock(this);
            if (!frameBuffer)
                return;
            uprightFrame();
            image =
                frameToImage(frameBuffer, frameHeader.biWidth, frameHeader.biHeight, QImage::Format_RGB888);
        }
        if (quick)
            saveImage(image);
        else
            emit imageCaptured(image);
        return;
    }
    bool& pending = quick ? quickSavePending : capturePending;
    qint64 snap = 0, preview = 0;
    {
        RoadLocker lock(this);
        pending = true;
        snap = currentParams[ParamSnapResolution].value;
        preview = currentParams[ParamPreviewResolution].value;
    }
    if (snap != preview && sdkTable->Cam_Snap(handle, int(snap)) != 0) {
        {
            RoadLocker lock(this);
            pending = false;
        }
        emit sendEvent(EVENT_ERROR, ERROR_SNAPSHOT_FAILED);
    }
}

void ZtUCamera::onCaptureImageClicked(bool)
{
    requestStill(false);
}

void ZtUCamera::quickSave(bool)
{
    requestStill(true);
}

void ZtUCamera::onCurSnapResIndexChanged(int index)
{
    if (!handle || index < 0 || !device.model || device.model->stillCount != device.model->previewCount)
        return;
    RoadLocker lock(this);
    currentParams[ParamSnapResolution].value = index;
}

void ZtUCamera::onCurPreviewResIndexChanged(int index)
{
    if (!handle || index < 0)
        return;
    // The stream stops and comes back at the new size with a new buffer while the frame
    // thread waits; what is reported goes out once it may run again.
    bool dfcDropped = false;
    bool restarted = false;
    int width = 0, height = 0;
    {
        RoadLocker lock(this);
        currentParams[ParamPreviewResolution].value = index;
        if (!stillSelectable)
            currentParams[ParamSnapResolution].value = index;
        if (sdkTable->Cam_Stop(handle) == 0) {
            frameCount = 0;
            framesSinceStart = 0;
            recentFrames.reset();
            if (sdkTable->Cam_put_eSize(handle, uint32_t(index)) == 0 &&
                sdkTable->Cam_get_Size(handle, &width, &height) == 0) {
                sdkTable->Cam_put_Option(handle, 17, triggerMode == 1 ? 0 : pixelCountValue(width, height));
                // A dark frame belongs to one frame size.
                dfcDropped = dfc != nullptr;
                delete dfc;
                dfc = nullptr;
                restarted = allocateFrameBuffer(width, height) &&
                            sdkTable->Cam_StartPullModeWithCallback(handle, &ZtUCamera::cameraEventCallback,
                                                                    this) == 0;
            }
        }
    }
    if (dfcDropped)
        emit sendEvent(EVENT_DFC_RESET, 0);
    if (!restarted) {
        emit sendEvent(EVENT_ERROR, ERROR_RESTART_FAILED);
        return;
    }
    syncAuxRects();
    emit sendEvent(EVENT_RESOLUTION_CHANGED, 0);
    RoadLocker lock(this);
    if (triggerMode == 1) {
        // The live view shows the blank buffer until the next triggered frame.
        showFrame(frameBuffer, width, height);
        if (hasIoLines() && (modelFlags() & (1ull << 20))) {
            triggerAction = 2;
            sdkTable->Cam_IoControl(handle, 0, 14, int(currentParams[ParamTriggerSource].value), nullptr);
            sdkTable->Cam_IoControl(handle, 0, 18, int(currentParams[ParamTriggerNumber].value), nullptr);
            sdkTable->Cam_put_ExpoTime(handle, uint32_t(currentParams[ParamTriggerTime].value));
        }
    }
    frameClock.restart();
}

void ZtUCamera::onRecordVideoClicked(bool)
{
    if (!handle)
        return;
    int width = 0, height = 0;
    sdkTable->Cam_get_Size(handle, &width, &height);
    startRecording(width, height);
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 0);
}

void ZtUCamera::stopSoftTrigger()
{
    if (softTriggerTimer) {
        killTimer(softTriggerTimer);
        softTriggerTimer = 0;
    }
}

void ZtUCamera::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != softTriggerTimer) {
        ZtCamera::timerEvent(event);
        return;
    }
    if (triggerAction != 2 && triggerAction != 3)
        return;
    if (!handle || sdkTable->Cam_Trigger(handle, 1) != 0) {
        stopSoftTrigger();
        emit sendEvent(EVENT_TRIGGER_DONE, 0);
    }
}
