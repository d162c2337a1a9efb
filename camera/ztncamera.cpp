// The network camera: the parameter record from the device's descriptions, opening and
// streaming, the relayed events with the parameter refresh, the control slots, the
// white-balance rectangle, recording by the library and the resolution change.
#include "ztncamera.h"

#include "camerahost.h"
#include "frameops.h"
#include "sdkfunctiontable.h"
#include "settingsaccess.h"
#include "textdictionary.h"

#include <QApplication>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The network camera whose frame thread takes the library's image events (one camera is
// open at a time), and the lock that keeps it from going while an event is handed over.
std::mutex streamingLock;
// Read and written under streamingLock. startStreaming sets it and stopStreaming clears it; while
// it is null, image events are turned away.
ZtNCamera* streamingCamera = nullptr;

void* streamContext()
{
    CameraHost* host = cameraHost();
    return host ? host->networkEventContext() : nullptr;
}

// Ties a library parameter id to its place in the parameter record and to the event that tells the
// window its value. The device's descriptor for an id sits at index id - 1.
struct IdRow {
    int id;
    int entry;
    eEvent refresh;
};

// Parameter ids 1 .. 22 with their entry and the event their refresh sends.
constexpr IdRow idTable[] = {
    {1, ParamExposureTime, EVENT_AUTO_EXPOSURE_TIME},
    {2, ParamExposureGain, EVENT_AUTO_GAIN},
    {3, ParamAutoExposureTarget, EVENT_EXPOSURE_TARGET},
    {4, ParamWhiteBalanceTemp, EVENT_WB_TEMP},
    {5, ParamWhiteBalanceTint, EVENT_WB_TINT},
    {6, ParamContrast, EVENT_CONTRAST},
    {7, ParamHue, EVENT_HUE},
    {8, ParamSaturation, EVENT_SATURATION},
    {9, ParamBrightness, EVENT_BRIGHTNESS},
    {10, ParamGamma, EVENT_GAMMA},
    {11, ParamAutoExposureEnable, EVENT_AUTO_EXPOSURE},
    {12, ParamAutoWhiteBalance, EVENT_AUTO_WB},
    {13, ParamBinSkip, EVENT_BIN_SKIP},
    {14, ParamPowerFrequency, EVENT_POWER_FREQUENCY},
    {17, ParamExposureComp, EVENT_LOW_LIGHT},
    {18, ParamSharpness, EVENT_SHARPNESS},
    {19, ParamWhiteBalanceRed, EVENT_WB_RED},
    {20, ParamWhiteBalanceGreen, EVENT_WB_GREEN},
    {21, ParamWhiteBalanceBlue, EVENT_WB_BLUE},
    {22, ParamDenoise, EVENT_DENOISE},
};

// The largest frame side the network library delivers.
constexpr int largestFrameSide = 8192;

// Checked before any buffer size is computed, so frameBytes never sees a negative side or one
// beyond the buffer's design limit.
bool saneFrameSize(int width, int height)
{
    return width > 0 && height > 0 && width <= largestFrameSide && height <= largestFrameSide;
}

size_t frameBytes(int width, int height)
{
    return size_t(sdkFrameStride(width)) * size_t(height);
}

// Returns null for an id without a row, such as 15 or 16. refreshParam relies on this to ignore
// such reports.
const IdRow* rowOf(int id)
{
    for (const IdRow& row : idTable)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Gives -1 for an unknown id. loadParamsCfg and saveParamsCfg use the result as an index
// unchecked, so every id in their lists needs a row in idTable.
int entryOf(int id)
{
    const IdRow* row = rowOf(id);
    return row ? row->entry : -1;
}

// Bits of the device record's flags. The first two choose which controls show that the camera has
// colour; see loadParamsCfg.
constexpr int flagColourByGains = 1 << 6;
constexpr int flagColourByAwb = 1 << 5;
constexpr int flagWbRect = 1 << 11;
constexpr int flagAeAfterFrequency = 1 << 14;

} // namespace

ZtNCamera::ZtNCamera(const SdkNetDeviceRecord& record, QObject* parent)
    : ZtCamera(parent)
    , device(record)
{
    // One resolution change leads to one reopening; a repeating timer would open the device again
    // and again.
    reopenTimer.setSingleShot(true);
    connect(&reopenTimer, &QTimer::timeout, this, &ZtNCamera::reopen);
}

ZtNCamera::~ZtNCamera()
{
    // The pending reopening is cancelled first. closeCamera returns early without a handle, so
    // stopStreaming is called once more to make sure that streamingCamera no longer points here.
    endReopenWait();
    if (handle)
        closeCamera();
    stopStreaming();
}

// Returns false when no camera is streaming. True means only that the frame thread was told; the
// pull happens later in handleFrame.
bool ZtNCamera::announceNetworkImage()
{
    std::lock_guard<std::mutex> lock(streamingLock);
    if (!streamingCamera)
        return false;
    streamingCamera->announceFrame();
    return true;
}

void ZtNCamera::startStreaming()
{
    // The frame thread is armed before the camera is published, so no event can reach
    // announceFrame ahead of it.
    armFrameThread();
    {
        std::lock_guard<std::mutex> lock(streamingLock);
        streamingCamera = this;
    }
}

void ZtNCamera::stopStreaming()
{
    {
        std::lock_guard<std::mutex> lock(streamingLock);
        // Clears the pointer only if it is still this camera's, so a late stop does not cut off
        // another camera that has started since.
        if (streamingCamera == this)
            streamingCamera = nullptr;
    }
    // Called after streamingLock is released: an event arriving while the thread ends gets false
    // at once instead of waiting.
    stopFrameThread();
}

void ZtNCamera::roadFrame()
{
    // The road lock covers the pull and all steps on the frame. Taking it here keeps lock and
    // unlock paired whichever early return handleFrame takes.
    lockRoadForFrame();
    handleFrame();
    roadMutex->unlock();
}

float ZtNCamera::shownFrameRate() const
{
    // A stream that stopped reads none rather than its average up to the last frame.
    if (ZtCamera::shownFrameRate() <= 0.0f)
        return 0.0f;
    // handleFrame writes frameRate under the road lock on the frame thread. RoadLocker needs a
    // non-const camera, hence the cast.
    RoadLocker lock(const_cast<ZtNCamera*>(this));
    return frameRate;
}

QString ZtNCamera::name() const
{
    return sdkNetDeviceName(device);
}

QString ZtNCamera::videoTitle() const
{
    return lookupString("ids_video") + QLatin1Char('[') + name() + QLatin1Char(']');
}

bool ZtNCamera::isColor() const
{
    // loadParamsCfg stores its colour decision in the monochrome entry's supported mark. A closed
    // camera reads as not colour.
    return handle && currentParams[ParamMonochrome].supported;
}

bool ZtNCamera::hasWBRect() const
{
    return (device.flags & flagWbRect) != 0;
}

int ZtNCamera::vFlipId() const
{
    // Index 35 describes id 36. If the device marks that id disabled, the flip goes through id 129
    // instead.
    return device.descriptors[35].disabled ? 129 : 36;
}

int ZtNCamera::hFlipId() const
{
    // The same choice for the horizontal flip: id 37, or 130 when index 36 is disabled.
    return device.descriptors[36].disabled ? 130 : 37;
}

void ZtNCamera::put(int id, qint64 value)
{
    // Does not check the handle; callers test ready() or the handle first.
    sdkTable->Net_put_Para(handle, id, int(value));
}

int ZtNCamera::get(int id) const
{
    // Starts at 0, so a read in which the library stores nothing gives 0.
    int value = 0;
    sdkTable->Net_get_Para(handle, id, &value);
    return value;
}

// Fills defaultParams from the device's descriptors, then currentParams from the open device. The
// returned copy belongs to the caller; openCamera needs only the two members and deletes it at
// once.
pCameraParam ZtNCamera::loadParamsCfg()
{
    if (!handle)
        return nullptr;
    auto* record = new CameraParam;
    CameraParam& p = *record;
    p[ParamExposureTimeEditable].supported = true;
    // Both flips are marked supported; monochrome waits for the colour decision below.
    for (int e : {ParamHorizontalFlip, ParamVerticalFlip, ParamMonochrome})
        p[e] = ParamValue{0, 0, 1, e != ParamMonochrome};
    for (int e : {ParamGlobalShutter, ParamGlobalReset, ParamTriggerSource})
        p[e] = ParamValue{0, 0, 1, false};
    p[ParamTriggerNumber] = ParamValue{1, 1, 65534, false};
    for (const IdRow& row : idTable) {
        const SdkNetParamDescriptor& d = device.descriptors[row.id - 1];
        p[row.entry] = ParamValue{d.defaultValue, d.minimum, d.maximum, d.disabled == 0};
    }
    // Where automatic exposure exists its default is on, whatever the descriptor says.
    if (p[ParamAutoExposureEnable].supported)
        p[ParamAutoExposureEnable].value = 1;
    bool colour;
    // The gains bit is tested first, so a device with both bits set is judged by its red, green
    // and blue gains. With neither bit, temperature or tint decides.
    if (device.flags & flagColourByGains)
        colour = p[ParamWhiteBalanceRed].supported || p[ParamWhiteBalanceGreen].supported ||
                 p[ParamWhiteBalanceBlue].supported;
    else if (device.flags & flagColourByAwb)
        colour = p[ParamAutoWhiteBalance].supported;
    else
        colour = p[ParamWhiteBalanceTemp].supported || p[ParamWhiteBalanceTint].supported;
    p[ParamMonochrome].supported = colour;
    // Copied before the live values are read. Taken later, the default buttons would restore
    // whatever the device held on opening.
    defaultParams = p;

    p[ParamPreviewResolution].value = get(39);
    // Still and preview share one resolution here, so ZtCamera::saveImage needs no scaling between
    // them.
    p[ParamSnapResolution].value = p[ParamPreviewResolution].value;
    // Only the values are replaced; the ranges and supported marks from the descriptors stay.
    for (int id : {11, 3, 1, 2, 4, 5, 19, 20, 21, 7, 8, 9, 6, 10, 17, 18, 22, 12, 14})
        p[entryOf(id)].value = get(id);
    p[ParamMonochrome].value = get(128);
    p[ParamBinSkip].value = get(13);
    p[ParamVerticalFlip].value = get(vFlipId());
    p[ParamHorizontalFlip].value = get(hFlipId());
    currentParams = p;
    return record;
}

bool ZtNCamera::allocateFrameBuffer(int width, int height)
{
    if (!saneFrameSize(width, height))
        return false;
    // The pull is told no size: it writes whatever frame the camera made last, and the
    // camera may change its size by itself between any two calls. So the buffer holds the
    // largest frame the library delivers. Only the pages a frame is written to take
    // memory; the rest is address space (zero pages that were never touched).
    if (!frameStorage) {
        const size_t capacity = frameBytes(largestFrameSide, largestFrameSide);
        std::unique_ptr<uint8_t[], FreeStorage> storage(static_cast<uint8_t*>(std::calloc(capacity, 1)));
        if (!storage)
            return false;
        frameStorage = std::move(storage);
        frameCapacity = capacity;
    } else {
        // Cleared, so a capture before the first frame hands out black, not an old frame.
        std::memset(frameStorage.get(), 0, std::min(frameCapacity, frameBytes(width, height)));
    }
    // frameBuffer only points into frameStorage, which owns the memory; closeCamera must drop both
    // together.
    frameBuffer = frameStorage.get();
    frameHeader.biWidth = width;
    frameHeader.biHeight = height;
    frameHeader.biSizeImage = uint32_t(frameBytes(width, height));
    return true;
}

// Before the storage exists frameCapacity is 0, so no size fits.
bool ZtNCamera::frameFits(int width, int height) const
{
    return saneFrameSize(width, height) && frameBytes(width, height) <= frameCapacity;
}

int ZtNCamera::openCamera()
{
    // Releases an earlier session and cancels a waiting reopening, so opening twice does not leave
    // two handles.
    closeCamera();
    if (!sdkTable)
        return 1;
    handle = sdkTable->Net_Open(&device);
    if (!handle)
        return 1;
    delete loadParamsCfg();
    int width = 0, height = 0;
    sdkTable->Net_get_Size(handle, &width, &height);
    if (!allocateFrameBuffer(width, height)) {
        emit sendEvent(EVENT_ERROR, ERROR_OPEN_FAILED);
        return 1;
    }
    // Comes before the library starts, because its first image event may arrive before the start
    // call returns. A failed start undoes it.
    startStreaming();
    const int status = sdkTable->Net_StartPullModeWithCallback(handle, streamContext());
    if (status != 0) {
        stopStreaming();
        emit sendEvent(EVENT_ERROR, ERROR_OPEN_FAILED);
        return status;
    }
    // The camera may be opened many times; the unique connection keeps each event from being
    // handled more than once.
    connect(this, &ZtCamera::eventOccurred, this, &ZtNCamera::onEventCome, Qt::UniqueConnection);
    buildResolutionList();
    // The settings group is built from the name, so a nameless camera keeps the rectangle it has.
    if (!name().isEmpty()) {
        int w = 0, h = 0;
        sdkTable->Net_get_Size(handle, &w, &h);
        wbRect = readPixelAuxRect(cameraSettingsGroup(name()), auxRectWhiteBalanceKey, QSize(w, h));
    }
    recentFrames.reset();
    // The clocks start before the frame thread, because handleFrame divides by the time on
    // streamClock. closeCamera has already set frameCount to 0.
    frameClock.start();
    streamClock.start();
    startFrameThread([this] { roadFrame(); });
    return 0;
}

void ZtNCamera::closeCamera()
{
    endReopenWait(); // a camera closed during a resolution change stays closed
    if (!handle)
        return;
    // The frame being handled ends first; no frame step runs after this.
    stopStreaming();
    // Must come before Net_Close, since stopRecording still hands the handle to the library.
    if (isRecording())
        stopRecording();
    sdkTable->Net_Close(handle);
    handle = nullptr;
    // Freed only after streaming has stopped, so no pull can still be writing into it.
    frameStorage.reset();
    frameCapacity = 0;
    frameBuffer = nullptr;
    frameCount = 0;
}

void ZtNCamera::buildResolutionList()
{
    resolutions.clear();
    // The library fills one flat array: widths in the first half, heights in the second. The
    // height of entry i is at SDK_MAX_NET_RESOLUTIONS + i.
    int sizes[2 * SDK_MAX_NET_RESOLUTIONS] = {};
    const int count = sdkNetResolutions(&device, sizes);
    for (int i = 0; i < count; ++i)
        resolutions.append(QSize(sizes[i], sizes[SDK_MAX_NET_RESOLUTIONS + i]));
}

void ZtNCamera::quickSave(bool on)
{
    // Only marks the request; quickSaveFrame clears the mark when it takes a frame on the frame
    // thread.
    setRoadValue(quickSavePending, on);
}

// This camera keeps only a white-balance rectangle, so the first two arguments are left untouched.
void ZtNCamera::getAuxRects(QRect*, QRect*, QRect* whiteBalance)
{
    if (whiteBalance)
        *whiteBalance = wbRect;
}

void ZtNCamera::onEventCome(uint flag, uint param)
{
    // Events can still arrive after the camera has closed; they are dropped.
    if (!handle)
        return;
    switch (flag) {
    case 3:
        refreshParam(int(param));
        break;
    case 4:
        announceFrame(); // pulled on the frame thread
        break;
    case 128:
        reportSdkError();
        break;
    default:
        break;
    }
}

void ZtNCamera::refreshParam(int id)
{
    // While the user holds a slider, a device report would fight the hand on it. The report is
    // skipped, not kept for the release.
    if (!handle || sliderHeld)
        return;
    const IdRow* row = rowOf(id);
    if (!row)
        return;
    const int value = get(id);
    emit sendEvent(row->refresh, value);
    // Of all refreshed values only the exposure time is stored at once; saveParamsCfg reads the
    // others back from the device.
    if (id == 1)
        currentParams[ParamExposureTime].value = value;
}

void ZtNCamera::handleFrame()
{
    if (!handle || !frameBuffer)
        return;
    // The pull writes the camera's newest frame whatever its size; the buffer holds the
    // largest one (see allocateFrameBuffer).
    int w = 0, h = 0;
    // Asks for 24 bits per pixel. Any status but 0 means no new frame, so nothing is counted or
    // shown.
    if (sdkTable->Net_PullImage(handle, frameBuffer, 24, &w, &h) != 0)
        return;
    if (w != frameHeader.biWidth || h != frameHeader.biHeight) {
        // Another size than the buffer describes: this frame is dropped and the next
        // ones are taken at the device's size.
        if (frameFits(w, h)) {
            frameHeader.biWidth = w;
            frameHeader.biHeight = h;
            frameHeader.biSizeImage = uint32_t(frameBytes(w, h));
        }
        return;
    }
    ++frameCount;
    // The frames since the stream started over its time (a first frame within its first
    // millisecond counts over one). The recent deliveries only tell whether frames still
    // come.
    recentFrames.addFrames();
    const qint64 ms = qMax<qint64>(1, streamClock.elapsed());
    // 150 frames in 5000 ms give 30.
    frameRate = recordFrameRate = float(double(frameCount) * 1000.0 / double(ms));
    // The library records the stream itself: the recorder step finds no writer here.
    if (!passLiveFrame(frameBuffer, w, h))
        return;
    // Reached only when passLiveFrame did not hand the frame to a processor. During processing, a
    // still or quick-save request stays pending until a later frame gets here.
    captureStill(frameBuffer, w, h);
    quickSaveFrame(frameBuffer, w, h);
}

// The common path of the control slots: write to the device, tell the window, then store. An entry
// of -1 skips the storing. The event goes out first, so a directly connected listener still finds
// the old value in currentParams.
void ZtNCamera::setValue(int id, int entry, int value, eEvent event)
{
    if (!ready())
        return;
    put(id, value);
    emit sendEvent(event, value);
    if (entry >= 0)
        currentParams[entry].value = value;
}

// Id and entry must pair up as in idTable. Exposure time and gain use their own events here,
// unlike the automatic ones a device report sends.
void ZtNCamera::onExpTimeValueChanged(int value) { setValue(1, ParamExposureTime, value, EVENT_EXPOSURE_TIME); }
void ZtNCamera::onExpTgtValueChanged(int value) { setValue(3, ParamAutoExposureTarget, value, EVENT_EXPOSURE_TARGET); }
void ZtNCamera::onExpGainValueChanged(int value) { setValue(2, ParamExposureGain, value, EVENT_EXPOSURE_GAIN); }
void ZtNCamera::onWBTintValueChanged(int value) { setValue(5, ParamWhiteBalanceTint, value, EVENT_WB_TINT); }
void ZtNCamera::onWBRValueChanged(int value) { setValue(19, ParamWhiteBalanceRed, value, EVENT_WB_RED); }
void ZtNCamera::onWBGValueChanged(int value) { setValue(20, ParamWhiteBalanceGreen, value, EVENT_WB_GREEN); }
void ZtNCamera::onWBBValueChanged(int value) { setValue(21, ParamWhiteBalanceBlue, value, EVENT_WB_BLUE); }
void ZtNCamera::onHueValueChanged(int value) { setValue(7, ParamHue, value, EVENT_HUE); }
void ZtNCamera::onSatValueChanged(int value) { setValue(8, ParamSaturation, value, EVENT_SATURATION); }
void ZtNCamera::onBriValueChanged(int value) { setValue(9, ParamBrightness, value, EVENT_BRIGHTNESS); }
void ZtNCamera::onContrastValueChanged(int value) { setValue(6, ParamContrast, value, EVENT_CONTRAST); }
void ZtNCamera::onGammaValueChanged(int value) { setValue(10, ParamGamma, value, EVENT_GAMMA); }

void ZtNCamera::onSharpnessValueChanged(int value)
{
    // The entry of -1 leaves the stored value alone; saveParamsCfg later takes it from the device.
    if (currentParams[ParamSharpness].supported)
        setValue(18, -1, value, EVENT_SHARPNESS);
}

void ZtNCamera::onDenoiseValueChanged(int value)
{
    if (currentParams[ParamDenoise].supported)
        setValue(22, -1, value, EVENT_DENOISE);
}

void ZtNCamera::onWBTempValueChanged(int value)
{
    if (!ready())
        return;
    // With automatic white balance on, the camera keeps its own temperature.
    if (currentParams[ParamAutoWhiteBalance].value == 0)
        put(4, value);
    emit sendEvent(EVENT_WB_TEMP, value);
    // The choice is shown and stored even when automatic white balance kept it from the device.
    currentParams[ParamWhiteBalanceTemp].value = value;
}

void ZtNCamera::onAutoExpStateChanged(int state)
{
    if (!ready())
        return;
    // 2 is Qt's checked state; a partly checked box (1) counts as off.
    const int on = state == 2 ? 1 : 0;
    put(11, on);
    currentParams[ParamAutoExposureEnable].value = on;
}

void ZtNCamera::onLowLightCompStateChanged(int state)
{
    if (!ready())
        return;
    const int on = state == 2 ? 1 : 0;
    put(17, on);
    currentParams[ParamExposureComp].value = on;
}

void ZtNCamera::onAWBStateChanged(int state)
{
    // A state equal to the stored one is ignored, so setting the check box from the program causes
    // no second write or event.
    if (!ready() || state == currentParams[ParamAutoWhiteBalance].value)
        return;
    put(12, state);
    currentParams[ParamAutoWhiteBalance].value = state;
    emit sendEvent(EVENT_AUTO_WB, state);
    emit auxRectChanged();
}

void ZtNCamera::onWBClicked(bool)
{
    // Tells only the device; the stored state and the window are not changed here.
    if (ready())
        put(12, 1);
}

void ZtNCamera::onColorModeClicked(int, bool checked)
{
    if (!ready())
        return;
    // The button stands for colour while the device's switch stands for monochrome, hence the
    // inversion.
    put(128, checked ? 0 : 1);
    currentParams[ParamMonochrome].value = checked ? 0 : 1;
}

void ZtNCamera::onLightFrequencyClicked(int index, bool)
{
    if (!ready() || index < 0)
        return;
    put(14, index);
    // Index 2 leaves the exposure alone. For the others, a device with the flag gets automatic
    // exposure switched on; otherwise its exposure time is read back so that the window shows the
    // value in use.
    if (index != 2) {
        if (device.flags & flagAeAfterFrequency) {
            put(11, 1);
        } else {
            const int us = get(1);
            currentParams[ParamExposureTime].value = us;
            emit sendEvent(EVENT_AUTO_EXPOSURE_TIME, us);
        }
    }
    currentParams[ParamPowerFrequency].value = index;
}

void ZtNCamera::onVFlipClicked(bool checked)
{
    if (!ready())
        return;
    // Stored and sent before syncWbRect, which mirrors the device's rectangle by the stored flips.
    currentParams[ParamVerticalFlip].value = checked;
    put(vFlipId(), checked);
    syncWbRect();
}

void ZtNCamera::onHFlipClicked(bool checked)
{
    if (!ready())
        return;
    // The same order as in onVFlipClicked, for the same reason.
    currentParams[ParamHorizontalFlip].value = checked;
    put(hFlipId(), checked);
    syncWbRect();
}

void ZtNCamera::onPanelHideStatusChanged(int status)
{
    if (ready() && (status == 2 || status == 12))
        syncWbRect();
}

// Read by refreshParam, which ignores device reports while this is set.
void ZtNCamera::onSliderPressed() { sliderHeld = true; }
void ZtNCamera::onSliderReleased() { sliderHeld = false; }

void ZtNCamera::onCaptureImageClicked(bool)
{
    if (ready())
        setRoadValue(capturePending, true);
}

void ZtNCamera::onRecordVideoClicked(bool)
{
    if (!ready())
        return;
    int w = 0, h = 0;
    sdkTable->Net_get_Size(handle, &w, &h);
    // The same button starts and ends a recording: startRecording stops one that is running.
    startRecording(w, h);
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 0);
}

void ZtNCamera::onExpDftClicked(bool)
{
    if (!ready())
        return;
    // With automatic exposure the device sets time and gain itself, so only its target goes back
    // to the default. In manual mode both are restored.
    if (currentParams[ParamAutoExposureEnable].value) {
        const int target = int(defaultParams[ParamAutoExposureTarget].value);
        put(3, target);
        emit sendEvent(EVENT_EXPOSURE_TARGET, target);
    } else {
        const int us = int(defaultParams[ParamExposureTime].value);
        put(1, us);
        emit sendEvent(EVENT_AUTO_EXPOSURE_TIME, us);
        const int gain = int(defaultParams[ParamExposureGain].value);
        put(2, gain);
        emit sendEvent(EVENT_AUTO_GAIN, gain);
        currentParams[ParamExposureTime].value = us;
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 1);
}

void ZtNCamera::onWBDftClicked(bool)
{
    if (!ready())
        return;
    // The row is used unchecked, so each id listed here must be in idTable. Controls the device
    // does not support are passed over.
    for (int id : {4, 5, 19, 20, 21}) {
        const IdRow* row = rowOf(id);
        if (!defaultParams[row->entry].supported)
            continue;
        const int value = int(defaultParams[row->entry].value);
        put(id, value);
        emit sendEvent(row->refresh, value);
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 2);
}

void ZtNCamera::onColorDftClicked(bool)
{
    if (!ready())
        return;
    for (int id : {7, 8, 9, 6, 10}) {
        const IdRow* row = rowOf(id);
        const int value = int(defaultParams[row->entry].value);
        put(id, value);
        // Uses the row's refresh event, so the window updates as it would after a device report.
        emit sendEvent(row->refresh, value);
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 3);
}

void ZtNCamera::onMiscDftClicked()
{
    if (!ready())
        return;
    if (currentParams[ParamDenoise].supported) {
        const int value = int(defaultParams[ParamDenoise].value);
        put(22, value);
        emit sendEvent(EVENT_DENOISE, value);
    }
    if (currentParams[ParamSharpness].supported) {
        const int value = int(defaultParams[ParamSharpness].value);
        put(18, value);
        emit sendEvent(EVENT_SHARPNESS, value);
    }
    emit sendEvent(EVENT_DEFAULTS_APPLIED, 4);
}

void ZtNCamera::onAuxRectChanged(QRect rect, eAuxRectType type)
{
    if (!ready())
        return;
    int w = 0, h = 0;
    sdkTable->Net_get_Size(handle, &w, &h);
    // The rectangle is drawn on the picture as shown, while the device counts in sensor positions,
    // so the active flips are undone before it is sent.
    const QRect sensor = mirrorRect(rect, currentParams[ParamHorizontalFlip].value != 0,
                                    currentParams[ParamVerticalFlip].value != 0, QSize(w, h));
    if (type != AUX_RECT_WB)
        return;
    // Kept as drawn, for getAuxRects; only the device receives the mirrored one.
    wbRect = rect;
    put(32, sensor.left());
    put(33, sensor.top());
    // Width and height count columns and rows, as they are read back.
    put(34, sensor.width());
    put(35, sensor.height());
}

void ZtNCamera::syncWbRect()
{
    int w = 0, h = 0;
    if (handle)
        sdkTable->Net_get_Size(handle, &w, &h);
    if (handle) {
        // QRect's corners are inclusive, hence the - 1: left 100 with width 50 ends at column 149.
        const int left = get(32), top = get(33), width = get(34), height = get(35);
        wbRect = mirrorRect(QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1)),
                            currentParams[ParamHorizontalFlip].value != 0,
                            currentParams[ParamVerticalFlip].value != 0, QSize(w, h));
    }
    // Sent even without a handle; the old rectangle then stays as it was.
    emit auxRectChanged();
}

// The library writes the file itself, so the size is not used. videoWriter stays null, which makes
// writeVideoFrame return without pushing frames.
void ZtNCamera::startRecording(int, int)
{
    if (isRecording()) {
        stopRecording();
        return;
    }
    const QString path = videoFilePath();
    if (path.isEmpty())
        return;
    // A recording the library refuses is no recording.
    if (sdkTable->Net_Record(handle, path.toUtf8().constData()) < 0) {
        emit startedRecVideo(1);
        return;
    }
    recordStart = QTime::currentTime();
    {
        // The frame thread reads this flag through the frame road, so it changes only under
        // recorderMutex.
        QMutexLocker lock(&recorderMutex);
        recording = true;
    }
    videoPath = path;
    emit startedRecVideo(0);
}

void ZtNCamera::stopRecording()
{
    {
        QMutexLocker lock(&recorderMutex);
        // Tested and cleared under one lock, so of two stops only the first reaches the library
        // and reports the end.
        if (!recording)
            return;
        recording = false;
    }
    // A null path ends the recording. The handle must still be open, which closeCamera takes care
    // of.
    sdkTable->Net_Record(handle, nullptr);
    emit stopedRecVideo(0, videoPath);
}

void ZtNCamera::onCurPreviewResIndexChanged(int index)
{
    if (!ready() || index < 0)
        return;
    currentParams[ParamPreviewResolution].value = index;
    currentParams[ParamSnapResolution].value = index;
    // Must precede closeCamera, which gives up the handle. The timer in turn starts after it,
    // because closeCamera also cancels any waiting reopening.
    put(39, index);
    closeCamera();
    // The device applies the new resolution meanwhile; the window keeps running, and the
    // camera takes no command until it is back.
    reopenTimer.start(reopenDelayMs);
    // Without a GUI application there is no cursor to set.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursorShown = true;
    }
}

void ZtNCamera::endReopenWait()
{
    reopenTimer.stop();
    // Qt stacks override cursors, so each one set needs exactly one restore. The flag allows this
    // to be called at any time.
    if (waitCursorShown) {
        waitCursorShown = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void ZtNCamera::reopen()
{
    // Opens the device after a resolution change without loadParamsCfg, so the defaults and the
    // user's current values are kept.
    endReopenWait();
    handle = sdkTable->Net_Open(&device);
    if (!handle) {
        emit sendEvent(EVENT_ERROR, ERROR_RESTART_FAILED);
        return;
    }
    int width = 0, height = 0;
    sdkTable->Net_get_Size(handle, &width, &height);
    if (!allocateFrameBuffer(width, height)) {
        // Closed again on failure, so the null handle makes the later steps treat the camera as
        // closed.
        sdkTable->Net_Close(handle);
        handle = nullptr;
        emit sendEvent(EVENT_ERROR, ERROR_RESTART_FAILED);
        return;
    }
    // As in openCamera, the camera is ready for events before the library starts sending them.
    startStreaming();
    sdkTable->Net_StartPullModeWithCallback(handle, streamContext());
    frameCount = 0;
    // The frame size has changed, so the rectangle is read back and mirrored within the new size.
    syncWbRect();
    // The colour mode is the one setting sent again from the stored values.
    put(128, currentParams[ParamMonochrome].value);
    emit sendEvent(EVENT_RESOLUTION_CHANGED, 0);
    recentFrames.reset();
    // Restarted with frameCount at 0; otherwise the rate would be averaged over the pause and the
    // old stream.
    streamClock.restart();
    startFrameThread([this] { roadFrame(); });
}

void ZtNCamera::saveParamsCfg()
{
    if (!ready())
        return;
    // Read from the device rather than trusted from memory, because several slots change it
    // without storing the value.
    for (int id : {11, 3, 1, 2, 4, 5, 19, 20, 21, 7, 8, 9, 6, 10, 17, 18, 22, 12, 14})
        currentParams[entryOf(id)].value = get(id);
    currentParams[ParamVerticalFlip].value = get(vFlipId());
    currentParams[ParamHorizontalFlip].value = get(hFlipId());
    currentParams[ParamMonochrome].value = get(128);
    currentParams[ParamBinSkip].value = get(13);
    // The group comes from the camera's name, the same one openCamera reads the rectangle from.
    writeCameraSettings(cameraSettingsGroup(name()), currentParams);
}
