// The standard video-capture camera: opening and closing the device, the parameter record
// and its push, storing, the region rectangles, and the frame road on the streaming thread.
#include "ztscamera.h"

#include "camerahost.h"
#include "frameops.h"
#include "settingsaccess.h"
#include "textdictionary.h"
#include "timeutils.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Replaces the whole entry, support flag included, so a later call for the same entry discards
// what an earlier one set. loadParamsCfg relies on this when it refines its first defaults.
void setEntry(CameraParam& p, int entry, qint64 value, qint64 minimum, qint64 maximum, bool supported)
{
    p[entry] = ParamValue{value, minimum, maximum, supported};
}

// A device range as the entry's minimum, maximum and value; false leaves the entry.
template <typename Query>
bool takeRange(CameraParam& p, int entry, Query query)
{
    // The query fills locals first, so a failed one cannot leave the entry half changed. The
    // support flag is not touched here; callers decide it themselves.
    int minimum = 0, maximum = 0, def = 0;
    if (!query(minimum, maximum, def))
        return false;
    p[entry].minimum = minimum;
    p[entry].maximum = maximum;
    p[entry].value = def;
    return true;
}

// Power-line frequency: the record counts 0 60 Hz, 1 50 Hz, 2 none; the device 0 50 Hz,
// 1 60 Hz, 2 none.
int recordFrequency(int code)
{
    // Any code other than 0 or 1 becomes 2, none. deviceFrequency is the same swap the other way:
    // record 0 (60 Hz) goes out as 1, and a device answer of 1 comes back as 0.
    return code == 0 ? 1 : code == 1 ? 0 : 2;
}

int deviceFrequency(qint64 value)
{
    return value == 0 ? 1 : value == 1 ? 0 : 2;
}

} // namespace

ZtSCamera::ZtSCamera(const UvcDevice& device, ZTSCMOSCAMERA* enumerator, QObject* parent)
    : ZtCamera(parent), enumerator(enumerator), uvcDevice(device)
{
    // The frame road runs on the streaming thread under the frame lock.
    roadMutex = &frameMutex;
}

ZtSCamera::~ZtSCamera()
{
    // Closing comes first because it joins the streaming thread; only then is it harmless to take
    // the road's mutex pointer away.
    closeCamera();
    setAutoCapture(false);
    roadMutex = nullptr;
}

int ZtSCamera::cameraType() const
{
    // Without a device the answer is 3, so hasWBRect is false on a closed camera.
    return videoDevice ? videoDevice->kind() : 3;
}

QString ZtSCamera::videoTitle() const
{
    return lookupString("ids_video") + QLatin1Char('[') + uvcDevice.name + QLatin1Char(']');
}

bool ZtSCamera::isColor() const
{
    return videoDevice && videoDevice->isColorDevice();
}

bool ZtSCamera::hasWBRect() const
{
    return cameraType() == 6;
}

bool ZtSCamera::hasExpRect() const
{
    return hasSensorProfile();
}

bool ZtSCamera::hasSensorProfile() const
{
    return videoDevice && videoDevice->hasSensorProfile();
}

void ZtSCamera::quickSave(bool)
{
    // The argument is ignored: each call asks for one save, and a call on a closed camera is
    // dropped. The flag is set under the lock that onImageCome holds while it handles a frame.
    if (!videoDevice)
        return;
    QMutexLocker lock(&frameMutex);
    quickSavePending = true;
}

QSize ZtSCamera::deviceFrameSize() const
{
    // A closed camera gives the invalid QSize, whose sides are -1; allocateFrameBuffer turns that
    // away.
    return videoDevice ? videoDevice->frameSize() : QSize();
}

// Returns 0 on success and 1 on failure. The stored record is pushed before the frame buffer is
// made, since setting the resolution decides the frame size. A failed open may leave videoDevice
// set, with paramsLoaded still false; the next closeCamera clears it up without saving anything.
int ZtSCamera::openCamera()
{
    closeCamera();
    if (enumerator)
        videoDevice = enumerator->createDevice(uvcDevice.path);
    if (!videoDevice || !videoDevice->openDevice())
        return 1;
    // Wanted for its side effects: it fills currentParams, defaultParams and the flip flags, which
    // applyParams then pushes. The returned copy belongs to the caller, hence the delete.
    delete loadParamsCfg();
    applyParams();
    // A stream that did not come back after the stored resolution was set shows nothing:
    // that is a failed open, not a silent one.
    capture::CaptureDevice* port = videoDevice->device();
    if (!port || !port->isStreaming() || !allocateFrameBuffer())
        return 1;
    // The direct connection runs onImageCome on the thread that emits, so the frame is copied
    // before the emitter goes on. It is made only once the buffer exists.
    connect(videoDevice.get(), &ZtSCMOS::imageCome, this, &ZtSCamera::onImageCome, Qt::DirectConnection);
    // The device reports its removal on the streaming thread; the camera closes on its own.
    connect(videoDevice.get(), &ZtSCMOS::deviceRemoved, this, [this] {
        // Queued, because closing joins the streaming thread and so cannot be done from it. By the
        // time the call is delivered the camera may already be closed, hence the check.
        if (videoDevice)
            reportDeviceRemoved();
    }, Qt::QueuedConnection);
    buildResolutionList();
    // A stored size the device refused: the record names the size it streams.
    const int streamed = resolutions.indexOf(deviceFrameSize());
    // indexOf gives -1 when the streamed size is not in the list; the record then stays as it was.
    if (streamed >= 0) {
        record(ParamPreviewResolution, streamed);
        record(ParamSnapResolution, streamed);
    }
    // Needs the final frame size and the loaded flip entries, as the rectangles are read against
    // the frame and mirrored for the sensor.
    loadAuxRects();
    monitorTimer = new QTimer(this);
    monitorTimer->setInterval(500);
    connect(monitorTimer, &QTimer::timeout, this, &ZtSCamera::onMonitor);
    monitorTimer->start();
    {
        // Frames may already be arriving since the connection above, and onImageCome uses
        // recentFrames under this lock.
        QMutexLocker lock(&frameMutex);
        frameClock.start();
        recentFrames.reset();
    }
    // Set last: from here on saveParamsCfg may write the record.
    paramsLoaded = true;
    return 0;
}

void ZtSCamera::closeCamera()
{
    // The order matters: recording stops and the record is saved while the device still answers,
    // the streaming thread is joined next, and the buffer is freed last. Do not hold frameMutex
    // around closeDevice: onImageCome waits for that mutex, and the join would wait for
    // onImageCome.
    if (!videoDevice)
        return;
    if (isRecording())
        stopRecording();
    stopProcess();
    saveParamsCfg();
    videoDevice->closeDevice(); // joins the streaming thread
    videoDevice->disconnect(this);
    videoDevice.reset();
    freeFrameBuffer();
    delete monitorTimer;
    monitorTimer = nullptr;
    frameCount = 0;
    paramsLoaded = false;
}

bool ZtSCamera::allocateFrameBuffer()
{
    const QSize size = deviceFrameSize();
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 65535 || size.height() > 65535)
        return false;
    // Rows of three bytes a pixel are padded to a multiple of four: a width of 1366 gives 4098
    // bytes, rounded up to 4100.
    const size_t bytes = size_t((3 * size.width() + 3) & ~3) * size_t(size.height());
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[bytes]);
    if (!storage)
        return false;
    // Clearing and allocating happen before the lock is taken, so a frame in progress is not held
    // up by them. Until the first frame arrives the buffer is all zero.
    std::memset(storage.get(), 0, bytes);
    QMutexLocker lock(&frameMutex);
    // The move frees any earlier buffer, so it must happen under the lock, together with the
    // pointer and header that describe the new one.
    frameStorage = std::move(storage);
    frameBuffer = frameStorage.get();
    frameHeader.biWidth = size.width();
    frameHeader.biHeight = size.height();
    frameHeader.biSizeImage = uint32_t(bytes);
    frameCount = 0;
    return true;
}

void ZtSCamera::freeFrameBuffer()
{
    QMutexLocker lock(&frameMutex);
    // A null frameBuffer is what makes onImageCome return early, so it is cleared along with the
    // storage it points into.
    frameBuffer = nullptr;
    frameStorage.reset();
    frameHeader.biWidth = 0;
    frameHeader.biHeight = 0;
    frameHeader.biSizeImage = 0;
}

void ZtSCamera::buildResolutionList()
{
    if (videoDevice)
        resolutions = videoDevice->resolutionList();
}

pCameraParam ZtSCamera::loadParamsCfg()
{
    // Builds the record in layers: fixed defaults, then what the device reports, then the stored
    // settings on top. The caller owns the returned copy; a closed camera gives null.
    if (!videoDevice)
        return nullptr;
    ZtSCMOS& d = *videoDevice;
    const int kind = d.kind();
    CameraParam p;
    setEntry(p, ParamPreviewResolution, 0, 0, 0, true);
    setEntry(p, ParamSnapResolution, 0, 0, 0, false);
    setEntry(p, ParamAutoExposureEnable, 1, 0, 1, false);
    setEntry(p, ParamAutoExposureTarget, 0, 0, INT_MAX, true);
    setEntry(p, ParamExposureComp, 0, 0, INT_MAX, false);
    setEntry(p, ParamExposureTime, 0, 0, 0, true);
    setEntry(p, ParamExposureTimeEditable, 0, 0, 0, true);
    setEntry(p, ParamWhiteBalanceTemp, 0, 0, 100, false);
    setEntry(p, ParamWhiteBalanceTint, 0, 0, INT_MAX, false);
    setEntry(p, ParamAutoWhiteBalance, 0, 0, 1, false);
    // This loop and the next walk neighbouring entry numbers, so they depend on the order of the
    // parameter enum.
    for (int e = ParamWhiteBalanceRed; e <= ParamDenoise; ++e)
        setEntry(p, e, 0, 0, INT_MAX, false);
    for (int e = ParamSaturation; e <= ParamBrightness; ++e)
        setEntry(p, e, 0, 0, INT_MAX, true);
    setEntry(p, ParamPowerFrequency, 2, 0, 2, true);
    setEntry(p, ParamBitDepth, 0, 0, 1, false);
    setEntry(p, ParamFrameSpeed, 0, 0, INT_MAX, false);
    for (int e : {ParamHorizontalFlip, ParamVerticalFlip, ParamMonochrome})
        setEntry(p, e, 0, 0, 1, true);
    for (int e : {ParamBinSkip, ParamTecSwitch, ParamFanSpeed, ParamHeat, ParamTriggerSource})
        setEntry(p, e, 0, 0, 1, false);
    setEntry(p, ParamTriggerNumber, 1, 1, 65534, false);

    // Indices run from 0 to count - 1.
    const qint64 lastResolution = std::max(0, int(d.resolutionList().size()) - 1);
    // Five sizes give a maximum of 4; an empty list gives 0 rather than -1.
    p[ParamPreviewResolution].maximum = lastResolution;
    p[ParamSnapResolution].maximum = lastResolution;
    p[ParamAutoExposureEnable].supported = d.probeAutoExposure();
    p[ParamExposureComp].supported = d.hasBacklightCompensation();
    p[ParamExposureTimeEditable].supported = kind == 6;
    const auto range = [&p](int entry, bool (ZtSCMOS::*query)(int&, int&, int&), ZtSCMOS& device) {
        return takeRange(p, entry, [&](int& a, int& b, int& c) { return (device.*query)(a, b, c); });
    };
    range(ParamExposureTime, &ZtSCMOS::exposureRange, d);
    if (d.hasGain()) {
        range(ParamExposureGain, &ZtSCMOS::gainRange, d);
        p[ParamExposureGain].supported = true;
    }
    p[ParamAutoWhiteBalance].supported = d.probeAutoWb();
    if (d.hasWbTemp()) {
        range(ParamWhiteBalanceTemp, &ZtSCMOS::wbTempRange, d);
        p[ParamWhiteBalanceTemp].supported = true;
    }
    p[ParamPowerFrequency].value = recordFrequency(d.powerFrequency());
    // Flip 1 is vertical and 0 horizontal. Where the device cannot flip, onImageCome does it on
    // the copied frame and applyParams leaves the device alone.
    softwareVFlip = !d.probeFlip(1);
    softwareHFlip = !d.probeFlip(0);

    const auto rangeSupported = [&](int entry, bool (ZtSCMOS::*query)(int&, int&, int&)) {
        range(entry, query, d);
        p[entry].supported = true;
    };
    // A sensor profile takes precedence over the kind. Both branches replace the probed white
    // balance entry with modes 0 to 2, starting at 1; mode 0 is the one in which applyParams sends
    // the gains by hand.
    if (hasSensorProfile()) {
        setEntry(p, ParamAutoWhiteBalance, 1, 0, 2, true);
        rangeSupported(ParamWhiteBalanceRed, &ZtSCMOS::redGainRange);
        rangeSupported(ParamWhiteBalanceGreen, &ZtSCMOS::greenGainRange);
        rangeSupported(ParamWhiteBalanceBlue, &ZtSCMOS::blueGainRange);
        rangeSupported(ParamAutoExposureTarget, &ZtSCMOS::aeTargetRange);
        rangeSupported(ParamExposureTime, &ZtSCMOS::exposureRange);
        rangeSupported(ParamExposureGain, &ZtSCMOS::gainRange);
        rangeSupported(ParamSharpness, &ZtSCMOS::sharpnessRange);
    } else if (kind >= 4 && kind <= 6) {
        rangeSupported(ParamSharpness, &ZtSCMOS::sharpnessRange);
        rangeSupported(ParamDenoise, &ZtSCMOS::denoiseRange);
        setEntry(p, ParamAutoWhiteBalance, 1, 0, 2, true);
        rangeSupported(ParamWhiteBalanceRed, &ZtSCMOS::redGainRange);
        // The green range is read for kinds 4 to 6 but offered on kind 6 alone.
        range(ParamWhiteBalanceGreen, &ZtSCMOS::greenGainRange, d);
        p[ParamWhiteBalanceGreen].supported = kind == 6;
        rangeSupported(ParamWhiteBalanceBlue, &ZtSCMOS::blueGainRange);
        rangeSupported(ParamAutoExposureTarget, &ZtSCMOS::aeTargetRange);
        rangeSupported(ParamExposureTime, &ZtSCMOS::exposureRange);
        rangeSupported(ParamExposureGain, &ZtSCMOS::gainRange);
        // Withdrawing an entry here also makes the colour loop below skip its range query, so this
        // has to come before it.
        p[ParamHue].supported = false;
        p[ParamBrightness].supported = kind == 6;
    }
    const std::pair<int, bool (ZtSCMOS::*)(int&, int&, int&)> colour[] = {
        {ParamHue, &ZtSCMOS::hueRange},
        {ParamSaturation, &ZtSCMOS::saturationRange},
        {ParamBrightness, &ZtSCMOS::brightnessRange},
        {ParamContrast, &ZtSCMOS::contrastRange},
        {ParamGamma, &ZtSCMOS::gammaRange}};
    for (const auto& c : colour) {
        // A property the device lacks stays offered with an empty range, so no slider
        // reaches values the device never gave.
        if (p[c.first].supported && !range(c.first, c.second, d))
            setEntry(p, c.first, 0, 0, 0, true);
    }

    // Taken before the stored settings are read, so the defaults are the device's and not the
    // user's last choices.
    defaultParams = p;
    readCameraSettings(cameraSettingsGroup(uvcDevice.name), p);
    currentParams = p;
    // Separate copies of the flip entries: onImageCome tests these flags rather than the record.
    hFlipOn = p[ParamHorizontalFlip].value != 0;
    vFlipOn = p[ParamVerticalFlip].value != 0;
    return new CameraParam(p);
}

void ZtSCamera::applyParams()
{
    if (!videoDevice)
        return;
    ZtSCMOS& d = *videoDevice;
    const CameraParam& p = currentParams;
    const auto on = [&p](int e) { return p[e].supported; };
    const auto v = [&p](int e) { return int(p[e].value); };
    // Comes first, since it settles the frame size that openCamera allocates for afterwards.
    d.setResolution(v(ParamPreviewResolution));
    if (on(ParamAutoExposureEnable))
        d.setAutoExposure(v(ParamAutoExposureEnable) != 0);
    if (on(ParamAutoExposureTarget))
        d.setAeTarget(v(ParamAutoExposureTarget));
    if (on(ParamExposureTime))
        d.setExposure(v(ParamExposureTime));
    if (on(ParamExposureGain))
        d.setGain(v(ParamExposureGain));
    if (on(ParamAutoWhiteBalance))
        d.setAutoWb(v(ParamAutoWhiteBalance));
    // Gains and temperature are sent only in mode 0. In the other modes the values come from the
    // device, and onMonitor reads them back into the record.
    if (v(ParamAutoWhiteBalance) == 0) {
        if (on(ParamWhiteBalanceRed))
            d.setRedGain(v(ParamWhiteBalanceRed));
        if (on(ParamWhiteBalanceGreen))
            d.setGreenGain(v(ParamWhiteBalanceGreen));
        if (on(ParamWhiteBalanceBlue))
            d.setBlueGain(v(ParamWhiteBalanceBlue));
        if (on(ParamWhiteBalanceTemp))
            d.setWbTemp(v(ParamWhiteBalanceTemp));
    }
    if (on(ParamHue))
        d.setHue(v(ParamHue));
    if (on(ParamSaturation))
        d.setSaturation(v(ParamSaturation));
    if (on(ParamBrightness))
        d.setBrightness(v(ParamBrightness));
    if (on(ParamContrast))
        d.setContrast(v(ParamContrast));
    if (on(ParamGamma))
        d.setGamma(v(ParamGamma));
    // The record and the device number the frequencies differently, so the value is translated:
    // record 1, 50 Hz, is sent as 0.
    if (on(ParamPowerFrequency))
        d.setPowerFrequency(deviceFrequency(p[ParamPowerFrequency].value));
    if (on(ParamMonochrome))
        d.setColorMode(v(ParamMonochrome));
    if (!softwareHFlip)
        d.setFlip(0, v(ParamHorizontalFlip) != 0);
    if (!softwareVFlip)
        d.setFlip(1, v(ParamVerticalFlip) != 0);
    if (on(ParamSharpness))
        d.setSharpness(v(ParamSharpness));
    if (on(ParamDenoise))
        d.setDenoise(v(ParamDenoise));
}

void ZtSCamera::saveParamsCfg()
{
    // paramsLoaded keeps a camera whose opening failed midway from overwriting its stored
    // settings. The settings group is built from the device name, so a nameless device stores
    // nothing.
    if (!videoDevice || !paramsLoaded || uvcDevice.name.isEmpty())
        return;
    const QSize frame = deviceFrameSize();
    const SettingsGroup group = cameraSettingsGroup(uvcDevice.name);
    writeRelativeAuxRect(group, auxRectWhiteBalanceKey, wbRect, frame);
    writeRelativeAuxRect(group, auxRectExposureKey, expRect, frame);
    writeCameraSettings(group, currentParams);
}

void ZtSCamera::loadAuxRects()
{
    if (!videoDevice)
        return;
    const QSize frame = deviceFrameSize();
    const SettingsGroup group = cameraSettingsGroup(uvcDevice.name);
    wbRect = readRelativeAuxRect(group, auxRectWhiteBalanceKey, frame);
    expRect = readRelativeAuxRect(group, auxRectExposureKey, frame);
    // Going through the change handler sends both rectangles to the device and notes the flips
    // that wbRect was set under.
    onAuxRectChanged(wbRect, AUX_RECT_WB);
    onAuxRectChanged(expRect, AUX_RECT_AE);
}

QRect ZtSCamera::toSensor(const QRect& rect) const
{
    // Rectangles are kept as seen in the shown picture, while the device wants them on the
    // unflipped sensor. In a frame 640 wide, a horizontal flip moves a rectangle at left 100,
    // width 50, to left 490. Mirroring twice gives the original back, so syncAuxRects uses the
    // same operation in the other direction.
    return mirrorRect(rect, currentParams[ParamHorizontalFlip].value != 0,
                      currentParams[ParamVerticalFlip].value != 0, deviceFrameSize());
}

void ZtSCamera::onAuxRectChanged(QRect rect, eAuxRectType type)
{
    if (!videoDevice)
        return;
    const QRect sensor = toSensor(rect);
    switch (type) {
    case AUX_RECT_WB:
        wbRect = rect;
        // Remembers the flips wbRect was drawn under, so that syncAuxRects can tell whether it
        // still matches the picture.
        wbRectFlips[0] = currentParams[ParamHorizontalFlip].value != 0;
        wbRectFlips[1] = currentParams[ParamVerticalFlip].value != 0;
        // QRect's right and bottom are the last pixel inside, hence the + 1: left 10 and right 29
        // make a width of 20.
        videoDevice->setWbRect(sensor.left(), sensor.top(), sensor.right() - sensor.left() + 1,
                               sensor.bottom() - sensor.top() + 1);
        break;
    case AUX_RECT_AE:
        expRect = rect;
        videoDevice->setAeRect(sensor);
        break;
    default:
        break;
    }
}

void ZtSCamera::syncAuxRects()
{
    if (!videoDevice)
        return;
    // Brings the shown rectangles in line with the current flips. The exposure one is read back
    // from the device in sensor coordinates; the white balance one is turned from its own last
    // state.
    const bool h = currentParams[ParamHorizontalFlip].value != 0;
    const bool v = currentParams[ParamVerticalFlip].value != 0;
    const QSize frame = deviceFrameSize();
    // A device without an exposure window answers none, and none it stays.
    const QRect device = videoDevice->aeRect();
    expRect = device.isNull() ? QRect() : mirrorRect(device, h, v, frame);
    // Mirrors an axis only if its flip changed since the rectangle was set. Turning horizontal
    // flip on mirrors it once; a second call finds equal flags and leaves it in place.
    wbRect = mirrorRect(wbRect, h != wbRectFlips[0], v != wbRectFlips[1], frame);
    wbRectFlips[0] = h;
    wbRectFlips[1] = v;
    emit auxRectChanged();
}

void ZtSCamera::getAuxRects(QRect*, QRect* autoExposure, QRect* whiteBalance)
{
    // Either pointer may be null. The black balance rectangle is left untouched.
    if (autoExposure)
        *autoExposure = expRect;
    if (whiteBalance)
        *whiteBalance = wbRect;
}

void ZtSCamera::onImageCome(void* data, int w, int h)
{
    // Held for the whole frame, so the buffer cannot be freed or replaced while it is being
    // copied, flipped or saved.
    QMutexLocker lock(&frameMutex);
    if (!videoDevice || !frameBuffer || !data)
        return;
    // The copy below takes its length from the header, not from the incoming frame, so a frame of
    // another size must not get that far. It is counted as dropped.
    if (w != frameHeader.biWidth || h != frameHeader.biHeight) {
        ++droppedFrames;
        return;
    }
    std::memcpy(frameBuffer, data, frameHeader.biSizeImage);
    // Flips work in place on the camera's own copy and come before the frame is passed on, so the
    // live picture, quick saves and stills agree.
    if (softwareVFlip && vFlipOn)
        flipVertical(frameBuffer, w, h);
    if (softwareHFlip && hFlipOn)
        mirrorRows(frameBuffer, w, h);
    // A frame that passLiveFrame turns down is neither saved nor captured, but still counts
    // towards the frame rate.
    if (passLiveFrame(frameBuffer, w, h)) {
        quickSaveFrame(frameBuffer, w, h);
        captureStill(frameBuffer, w, h);
    }
    ++frameCount;
    // From the frames of the last moments, not an average since the stream started.
    recentFrames.addFrames();
    frameRate = recordFrameRate = recentFrames.rate();
}

void ZtSCamera::onMonitor()
{
    if (!videoDevice)
        return;
    ZtSCMOS& d = *videoDevice;
    CameraParam& p = currentParams;
    // Updates the record and sends an event only when the device's value differs, so a steady
    // picture sends nothing on the half-second polls.
    const auto report = [&p, this](int entry, int value, eEvent event) {
        if (p[entry].value == value)
            return;
        p[entry].value = value;
        emit sendEvent(event, value);
    };
    // Exposure and gain are polled only while automatic exposure is on, when the device may move
    // them itself. Otherwise the record keeps the values last set.
    if (p[ParamAutoExposureEnable].value != 0) {
        if (p[ParamExposureTime].supported)
            report(ParamExposureTime, d.exposure(), EVENT_AUTO_EXPOSURE_TIME);
        if (p[ParamExposureGain].supported)
            report(ParamExposureGain, d.gain(), EVENT_AUTO_GAIN);
    }
    if (p[ParamAutoWhiteBalance].value != 0) {
        if (p[ParamAutoWhiteBalance].supported)
            report(ParamWhiteBalanceTemp, d.wbTemp(), EVENT_WB_TEMP);
        if (p[ParamWhiteBalanceRed].supported)
            report(ParamWhiteBalanceRed, d.redGain(), EVENT_WB_RED);
        if (p[ParamWhiteBalanceGreen].supported)
            report(ParamWhiteBalanceGreen, d.greenGain(), EVENT_WB_GREEN);
        if (p[ParamWhiteBalanceBlue].supported)
            report(ParamWhiteBalanceBlue, d.blueGain(), EVENT_WB_BLUE);
    }
}

// Exposure slider: one position per device step, for kind 3 one per power of two.
void ZtSCamera::setExposureRange(int minimum, int maximum, int* minimumPosition, int* maximumPosition)
{
    // positionToExposure and exposureToPosition make this same choice; all three must agree, or
    // slider positions and exposure values no longer match.
    if (hasSensorProfile()) {
        ZtCamera::setExposureRange(minimum, maximum, minimumPosition, maximumPosition);
        return;
    }
    minExposureUs = minimum;
    maxExposureUs = maximum;
    exposureLow = minimum;
    exposureHigh = maximum;
    // For kind 3 the bounds become exponents, while minExposureUs and maxExposureUs keep the
    // values as given.
    if (cameraType() == 3) {
        exposureToExponent(&exposureLow);
        exposureToExponent(&exposureHigh);
    }
    minPosition = 1;
    // Counted in 64 bits, as the difference of two ints may not fit one. Exponents -11 to -2 give
    // 10 positions; a reversed range is held at 1.
    const qint64 span = qint64(exposureHigh) - qint64(exposureLow) + 1;
    maxPosition = int(std::clamp<qint64>(span, 1, INT_MAX));
    if (minimumPosition)
        *minimumPosition = minPosition;
    if (maximumPosition)
        *maximumPosition = maxPosition;
}

int ZtSCamera::positionToExposure(int position) const
{
    if (hasSensorProfile())
        return ZtCamera::positionToExposure(position);
    position = std::clamp(position, 1, std::max(1, maxPosition));
    // Positions start at 1, so with a low bound of -11 position 1 is -11 and position 7 is -5. For
    // kind 3 that exponent is then turned into an exposure.
    int value = int(std::clamp<qint64>(qint64(exposureLow) + position - 1, INT_MIN, INT_MAX));
    if (cameraType() == 3)
        exponentToExposure(&value);
    return value;
}

int ZtSCamera::exposureToPosition(int value) const
{
    if (hasSensorProfile())
        return ZtCamera::exposureToPosition(value);
    if (cameraType() == 3)
        exposureToExponent(&value);
    // The inverse of positionToExposure: exponent -5 over a low bound of -11 gives 1 - 5 + 11 = 7.
    // Values outside the range land on the nearest end of the slider.
    const qint64 position = 1 + qint64(value) - exposureLow;
    return int(std::clamp<qint64>(position, 1, std::max(1, maxPosition)));
}
