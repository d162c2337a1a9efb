// The camera base: construction, the operations every kind inherits, the cubic exposure
// slider mapping and the status texts.
#include "ztcamera.h"

#include "camerahost.h"
#include "cztedfprocessor.h"
#include "sdkfunctiontable.h"
#include "textdictionary.h"
#include "timeutils.h"
#include "ztdfc.h"
#include "ztprocessor.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

ZtCamera::ZtCamera(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<eEvent>("eEvent");
    qRegisterMetaType<eAuxRectType>("eAuxRectType");
    qRegisterMetaType<eTriggerType>("eTriggerType");
    qRegisterMetaType<pCameraParam>("pCameraParam");
    qRegisterMetaType<IoOptions>("IoOptions");
    // The processors report from their own threads; their reports are handled here.
    connect(this, &ZtCamera::showStitchImage, this, &ZtCamera::onShowStitchImage, Qt::QueuedConnection);
    connect(this, &ZtCamera::doStitchEvent, this, &ZtCamera::onDoStitchEvent, Qt::QueuedConnection);
    connect(this, &ZtCamera::showEdfImage, this, &ZtCamera::onShowEdfImage, Qt::QueuedConnection);
    connect(this, &ZtCamera::doEdfEvent, this, &ZtCamera::onDoEdfEvent, Qt::QueuedConnection);
}

ZtCamera::~ZtCamera()
{
    // The processors' threads call back into this object: they end before it goes.
    {
        std::shared_ptr<CZtEdfProcessor> edf;
        std::shared_ptr<CZtProcessor> stitch;
        detachProcessors(edf, stitch);
        if (stitch)
            stitch->stop();
    }
    // The kinds stop their frame threads when they close; one left running ends here,
    // before anything it uses goes.
    frameThread.stop();
    // A kind that never closed its recording still leaves a finished file behind.
    void* writer = nullptr;
    {
        QMutexLocker lock(&recorderMutex);
        writer = videoWriter;
        videoWriter = nullptr;
        recording = false;
    }
    closeWriter(writer);
    delete timeLapseTimer;
    delete dfc;
}

bool ZtCamera::eventFilter(QObject*, QEvent*)
{
    return false;
}

int ZtCamera::cameraType() const { return 0; }
QString ZtCamera::videoTitle() const { return QString(); }
int ZtCamera::openCamera() { return 1; }
bool ZtCamera::isColor() const { return false; }
bool ZtCamera::hasWBRect() const { return false; }
bool ZtCamera::hasExpRect() const { return false; }
void ZtCamera::quickSave(bool) {}
void ZtCamera::closeCamera() {}
void ZtCamera::applyParams() {}
void ZtCamera::setHistogramCallback(HistogramCallback, void*) {}
void ZtCamera::getAuxRects(QRect*, QRect*, QRect*) {}
double ZtCamera::resolutionRatio(int) { return 1.0; }
void ZtCamera::applyIoOptions(const IoOptions&) {}
void ZtCamera::resetTriggerCounter() {}
void ZtCamera::switchLight(bool) {}

bool ZtCamera::deviceInTriggerMode() const
{
    return false;
}
void ZtCamera::buildResolutionList() {}
float ZtCamera::sensorTemperature() { return -999.0f; }

bool ZtCamera::isRecording() const
{
    QMutexLocker lock(const_cast<QMutex*>(&recorderMutex));
    return recording;
}

// Exposure slider: positions run on a cubic scale so that short times get more of them.
// Computed in double: min x max x max passes 64 bits for long exposures, and a maximum
// below 1000 us must not leave a zero position range.
void ZtCamera::setExposureRange(int minimumUs, int maximumUs, int* minimumPosition,
                                int* maximumPosition)
{
    maximumUs = std::max(maximumUs, 0);
    minimumUs = std::clamp(minimumUs, 0, maximumUs);
    minExposureUs = minimumUs;
    maxExposureUs = maximumUs;
    maxPosition = std::max(1, maximumUs / 1000);
    const double cube = std::cbrt(double(minimumUs) * double(maximumUs) * double(maximumUs));
    minPosition = std::min(int(cube / 1000.0) + 1, maxPosition);
    if (minimumPosition)
        *minimumPosition = minPosition;
    if (maximumPosition)
        *maximumPosition = maxPosition;
}

int ZtCamera::positionToExposure(int position) const
{
    if (position == minPosition)
        return minExposureUs;
    if (position == maxPosition)
        return maxExposureUs;
    const int top = std::max(maxPosition, 1);
    const double x = double(position) / double(top);
    double us = x * x * x * double(top) * 1000.0;
    us = std::clamp(us, double(minExposureUs), double(std::max(maxExposureUs, minExposureUs)));
    return int(us);
}

int ZtCamera::exposureToPosition(int microseconds) const
{
    const int top = std::max(maxPosition, 1);
    const double ratio = std::max(0.0, double(microseconds) / (double(top) * 1000.0));
    // The small allowance keeps exact cubes (0.125 -> 0.5) from rounding down a position.
    const int position = int(std::cbrt(ratio) * double(top) + 1e-9);
    return std::clamp(position, std::min(minPosition, top), top);
}

float ZtCamera::shownFrameRate() const
{
    // Measured now rather than at the last frame, so a stream that stopped (a camera
    // waiting for its trigger) reads none.
    return recentFrames.rate();
}

QString ZtCamera::fpsInfo() const
{
    int count = 0;
    {
        // A frame thread writes it under the road lock.
        RoadLocker lock(const_cast<ZtCamera*>(this));
        count = frameCount;
    }
    const double shown = count == 0 ? 0.0 : double(shownFrameRate());
    return lookupString("ids_framerate") + QStringLiteral(": ") + QString::number(shown, 'f', 1) +
           QStringLiteral(", ") + lookupString("ids_frame") + QStringLiteral(": ") +
           QString::number(uint(count));
}

namespace {

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clockText(qint64 seconds)
{
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(seconds % 60);
}

} // namespace

QString ZtCamera::timeLapseInfo() const
{
    int taken = 0, seconds = 0, count = 0, total = -1;
    {
        RoadLocker lock(const_cast<ZtCamera*>(this));
        if (!timeLapseRunning)
            return QString();
        taken = timeLapseCount;
        seconds = timeLapseSeconds;
        count = timeLapseLimit;
        total = timeLapseTotal;
    }
    QString text = QString::number(taken);
    if (total > 0)
        text += QStringLiteral("; ") + clockText(seconds) + QLatin1Char('/') + twoDigits(total / 3600) +
                QLatin1Char(':') + twoDigits(total / 60 % 60);
    else if (count > 0)
        text += QLatin1Char('/') + QString::number(count) + QStringLiteral("; ") + clockText(seconds);
    else
        text += QStringLiteral("; ") + clockText(seconds);
    return lookupString("ids_dspz") + QStringLiteral(": ") + text;
}

QString ZtCamera::recordingInfo() const
{
    if (!isRecording() || !recordStart.isValid())
        return QString();
    qint64 ms = recordStart.msecsTo(QTime::currentTime());
    if (ms < 0)
        ms += 24LL * 3600 * 1000; // recording across midnight
    quint64 hours = 0;
    int minutes = 0, seconds = 0, millis = 0, micros = 0;
    splitDuration(quint64(ms) * 1000, hours, minutes, seconds, millis, micros);
    return lookupString("ids_record") + QStringLiteral(": ") + twoDigits(qint64(hours)) +
           QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QString ZtCamera::temperatureInfo(bool withLabel)
{
    const float t = sensorTemperature();
    if (t == -999.0f || !std::isfinite(t))
        return QString();
    QString text;
    if (withLabel)
        text = lookupString("ids_stemp") + QStringLiteral(": ");
    return text + QString::number(double(t), 'f', 1) + lookupString("ids_ucelsius");
}

QSize ZtCamera::frameSize()
{
    // A frame thread may give the buffer another size at any frame.
    RoadLocker lock(this);
    if (!frameBuffer)
        return QSize();
    return QSize(frameHeader.biWidth, std::abs(frameHeader.biHeight));
}

QSize ZtCamera::maxResolution() const
{
    QSize best(0, 0);
    for (const QSize& size : resolutions)
        if (size.width() > best.width())
            best = size;
    return best;
}

QImage ZtCamera::frameToImage(const uint8_t* data, int width, int height, QImage::Format format)
{
    if (!data || width <= 0 || height <= 0)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype stride = ((qsizetype(width) * depth + 31) / 32) * 4;
    return QImage(data, width, height, int(stride), format).copy();
}

QRect ZtCamera::mirrorRect(const QRect& rect, bool horizontal, bool vertical, const QSize& frame)
{
    // Column x shows column w - 1 - x after a flip: the edges swap and the rectangle
    // covers the same pixels of the sensor.
    int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    if (horizontal) {
        const int l = frame.width() - 1 - right;
        right = frame.width() - 1 - left;
        left = l;
    }
    if (vertical) {
        const int t = frame.height() - 1 - bottom;
        bottom = frame.height() - 1 - top;
        top = t;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void ZtCamera::reportDeviceRemoved()
{
    emit sendEvent(EVENT_ERROR, ERROR_DEVICE_REMOVED);
}

void ZtCamera::reportSdkError()
{
    emit sendEvent(EVENT_ERROR, ERROR_SDK_EVENT);
}

bool ZtCamera::captureDarkField(int frameCount)
{
    // A stop during a capture reports its end through the callback, here on the GUI thread.
    RoadLocker lock(this);
    if (!dfc)
        dfc = new ZtDfc;
    return dfc->beginCapture(frameHeader.biWidth, std::abs(frameHeader.biHeight), frameCount,
                             &ZtCamera::darkFieldCallback, this);
}

void ZtCamera::dropDarkField()
{
    {
        RoadLocker lock(this);
        if (!dfc)
            return;
        delete dfc;
        dfc = nullptr;
    }
    // Sent once the corrector is gone, so the panel offers no switch for it.
    emit sendEvent(EVENT_DFC_RESET, 0);
}

bool ZtCamera::hasDarkFrame() const
{
    RoadLocker lock(const_cast<ZtCamera*>(this));
    return dfc && dfc->hasDarkFrame();
}

void ZtCamera::enableDarkField(bool on)
{
    RoadLocker lock(this);
    if (dfc)
        dfc->enabled = on;
}

void ZtCamera::darkFieldCallback(void* context, int first, int second, const uint8_t* data)
{
    // Called with the road lock held, on whatever thread offered the frame.
    auto* camera = static_cast<ZtCamera*>(context);
    if (data) {
        const size_t bytes = size_t(first) * size_t(second) * 3;
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
        if (copy && camera->dfc) {
            std::memcpy(copy.get(), data, bytes);
            camera->dfc->setDarkFrame(std::move(copy));
        }
        // The capture ended with a new dark frame.
        first = second = 0;
    }
    // Progress, or (0, 0): the capture ended.
    camera->onGuiThread([camera, first, second] { emit camera->dfcCaptureCallback(first, second); });
}

// Slots every kind may answer; the base does nothing.
void ZtCamera::onAuxRectChanged(QRect, eAuxRectType) {}
void ZtCamera::onAuxRectChangedFini(QRect, eAuxRectType) {}
void ZtCamera::onLevelChanged(ushort*, ushort*) {}
void ZtCamera::onCurHistChanneltIndexChanged(int) {}
void ZtCamera::onHistDftClicked(bool) {}
void ZtCamera::onHistAutoClicked(bool) {}
void ZtCamera::onExpTimeValueChanged(int) {}
void ZtCamera::onFocusValueChanged(int) {}
void ZtCamera::onLightValueChanged(int) {}
pCameraParam ZtCamera::loadParamsCfg() { return nullptr; }
void ZtCamera::saveParamsCfg() {}
void ZtCamera::onSliderPressed() {}
void ZtCamera::onSliderReleased() {}
void ZtCamera::onCurPreviewResIndexChanged(int) {}
void ZtCamera::onCurSnapResIndexChanged(int) {}
void ZtCamera::onRecordVideoClicked(bool) {}
void ZtCamera::onCaptureImageClicked(bool) {}
void ZtCamera::onAutoExpStateChanged(int) {}
void ZtCamera::onLowLightCompStateChanged(int) {}
void ZtCamera::onExpDftClicked(bool) {}
void ZtCamera::onExpTgtValueChanged(int) {}
void ZtCamera::onExpGainValueChanged(int) {}
void ZtCamera::onPanelHideStatusChanged(int) {}
void ZtCamera::onAWBStateChanged(int) {}
void ZtCamera::onWBClicked(bool) {}
void ZtCamera::onWBDftClicked(bool) {}
void ZtCamera::onWBTempValueChanged(int) {}
void ZtCamera::onWBTintValueChanged(int) {}
void ZtCamera::onWBRValueChanged(int) {}
void ZtCamera::onWBGValueChanged(int) {}
void ZtCamera::onWBBValueChanged(int) {}
void ZtCamera::onBBClicked(bool) {}
void ZtCamera::onBBRedValueChanged(int) {}
void ZtCamera::onBBGreenValueChanged(int) {}
void ZtCamera::onBBBlueValueChanged(int) {}
void ZtCamera::onBBGrayValueChanged(int) {}
void ZtCamera::onBlackBlanceValueChanged(int) {}
void ZtCamera::onWBMode(int) {}
void ZtCamera::onColorDftClicked(bool) {}
void ZtCamera::onHueValueChanged(int) {}
void ZtCamera::onSatValueChanged(int) {}
void ZtCamera::onBriValueChanged(int) {}
void ZtCamera::onContrastValueChanged(int) {}
void ZtCamera::onGammaValueChanged(int) {}
void ZtCamera::onLightFrequencyClicked(int, bool) {}
void ZtCamera::onFrameSpeedLevelChanged(int) {}
void ZtCamera::onBandWidthValueChanged(int) {}
void ZtCamera::onPFRValueChange(int) {}
void ZtCamera::onColorModeClicked(int, bool) {}
void ZtCamera::onSubsampleClicked(int, bool) {}
void ZtCamera::onBitdepthClicked(int, bool) {}
void ZtCamera::onShowPixelFormatName() {}
void ZtCamera::onSetPixelFormat(int) {}
void ZtCamera::onGainClicked(int, bool) {}
void ZtCamera::onVFlipClicked(bool) {}
void ZtCamera::onHFlipClicked(bool) {}
void ZtCamera::onSharpnessValueChanged(int) {}
void ZtCamera::onDenoiseValueChanged(int) {}
void ZtCamera::onMiscDftClicked() {}
void ZtCamera::onEnableLowNoise(int) {}
void ZtCamera::onSetAntiShutter(int) {}
void ZtCamera::onDebayerCbbIndexChanged(int) {}
void ZtCamera::onToneMappingCbbIndexChanged(int) {}
void ZtCamera::onShutterCbbIndexChanged(int) {}
void ZtCamera::onCurTabWidgetIndexChanged(int) {}
void ZtCamera::onImageCaptured(QImage) {}
void ZtCamera::onReceiveFrame(unsigned char*) {}
void ZtCamera::onCaptureModeChanged(bool) {}
void ZtCamera::onTecStatusChanged(bool, int) {}
void ZtCamera::onTecTempChanged(int) {}
void ZtCamera::onFanSpeedLevelChanged(int) {}
void ZtCamera::onHeatLevelChanged(int) {}
void ZtCamera::onEventTrigger(eTriggerType) {}
void ZtCamera::onTriggerTimeChanged(qulonglong) {}
void ZtCamera::onTriggerSourceChanged(int) {}
void ZtCamera::onTriggerNumberChanged(int) {}
void ZtCamera::onEventCome(uint, uint) {}
void ZtCamera::onCaptureFfc(int) {}
void ZtCamera::onFfcEnabled(bool) {}
void ZtCamera::onCaptureFpnc(int) {}
void ZtCamera::onFpncEnabled(bool) {}
void ZtCamera::onSharpDftClicked() {}
void ZtCamera::onSharpValueChanged(int) {}
