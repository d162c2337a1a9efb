// The frame road steps every camera kind shares: showing a frame, a still capture, the
// quick save, the video recorder, the time-lapse series with its light pulses, and the end
// of the size-bound corrections.
#include "camerahost.h"
#include "cztedfprocessor.h"
#include "filereplacer.h"
#include "frameops.h"
#include "sdkfunctiontable.h"
#include "textdictionary.h"
#include "ztcamera.h"
#include "ztdfc.h"
#include "ztimageannotator.h"
#include "ztprocessor.h"
#include "ztshape.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <cmath>

namespace {

bool onOwnThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

} // namespace

void ZtCamera::writeVideoFrame(const uint8_t* frame, int width, int height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    bool failed = false;
    {
        QMutexLocker lock(&recorderMutex);
        if (!recording || !videoWriter || !sdkTable)
            return;
        const int64_t stamp = frameClock.isValid() ? frameClock.elapsed() : 0;
        failed = sdkTable->Net_WriteVideo(videoWriter, frame, stamp) < 0;
    }
    if (failed)
        endFailedRecording();
}

void ZtCamera::endFailedRecording()
{
    void* writer = nullptr;
    {
        QMutexLocker lock(&recorderMutex);
        writer = videoWriter;
        videoWriter = nullptr;
        recording = false;
    }
    if (!writer)
        return; // another thread ended it first
    // Closing keeps what was written readable up to the failed frame.
    sdkTable->Net_CloseVideo(writer);
    emit stopedRecVideo(ERROR_RECORD_FAILED, videoPath);
}

bool ZtCamera::passLiveFrame(uint8_t* frame, int width, int height)
{
    const bool processing = isProcessing();
    if (!processing && isRecording())
        writeVideoFrame(frame, width, height);
    flipVerticalSwapRedBlue(frame, width, height);
    showFrame(frame, width, height);
    if (timeLapseRunning && !timeLapseTimer)
        timeLapseCapture();
    if (!processing)
        return true;
    feedProcessor(frame, width, height, 8);
    return false;
}

void ZtCamera::showFrame(const uint8_t* frame, int width, int height)
{
    if (!onOwnThread(this)) {
        postFrame(frame, width, height, false);
        return;
    }
    CameraHost* host = cameraHost();
    if (!host || !frame)
        return;
    const int kind = host->currentViewKind();
    if (kind == CameraHost::NoView || kind == CameraHost::ImageView)
        return;
    host->showFrame(frame, width, height);
}

void ZtCamera::postFrame(const uint8_t* frame, int width, int height, bool forSave)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    const size_t stride = size_t((3 * width + 3) & ~3);
    QMutexLocker lock(&postMutex);
    // The newest frame waits in one slot, written in place: a stalled GUI thread costs no
    // memory and no allocation per frame, only the frames it never saw.
    QImage& slot = forSave ? postedSave : postedFrame;
    if (slot.width() != width || slot.height() != height) {
        if (!forSave && spareFrame.width() == width && spareFrame.height() == height)
            slot.swap(spareFrame);
        else
            slot = QImage(width, height, QImage::Format_RGB888);
        if (slot.isNull())
            return;
    } else if (!forSave) {
        ++replacedFrames;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(slot.scanLine(y), frame + size_t(y) * stride, size_t(width) * 3);
    if (deliveryPending)
        return;
    deliveryPending = true;
    ++deliveriesWaiting;
    deliveriesWaitingMax = std::max(deliveriesWaitingMax, deliveriesWaiting);
    QMetaObject::invokeMethod(this, [this] { deliverPostedFrames(); }, Qt::QueuedConnection);
}

void ZtCamera::deliverPostedFrames()
{
    QImage frame, save;
    {
        QMutexLocker lock(&postMutex);
        frame.swap(postedFrame);
        save.swap(postedSave);
        deliveryPending = false;
        --deliveriesWaiting;
    }
    if (!frame.isNull())
        showFrame(frame.constBits(), frame.width(), frame.height());
    if (!save.isNull())
        saveImage(save);
    if (!frame.isNull()) {
        QMutexLocker lock(&postMutex);
        spareFrame.swap(frame);
    }
}

quint64 ZtCamera::framesReplaced() const
{
    QMutexLocker lock(&postMutex);
    return replacedFrames;
}

int ZtCamera::pendingDeliveriesMax() const
{
    QMutexLocker lock(&postMutex);
    return deliveriesWaitingMax;
}

void ZtCamera::captureStill(const uint8_t* frame, int width, int height)
{
    if (!capturePending)
        return;
    capturePending = false;
    emit imageCaptured(frameToImage(frame, width, height, QImage::Format_RGB888));
}

void ZtCamera::quickSaveFrame(const uint8_t* frame, int width, int height)
{
    if (!quickSavePending)
        return;
    quickSavePending = false;
    if (!onOwnThread(this)) {
        postFrame(frame, width, height, true);
        return;
    }
    saveImage(frameToImage(frame, width, height, QImage::Format_RGB888));
}

bool ZtCamera::saveImage(const QImage& source)
{
    CameraHost* host = cameraHost();
    if (!host || source.isNull() || host->currentViewKind() != CameraHost::LiveView)
        return false;
    const QString path = host->quickSavePath(false);
    if (path.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("fits"), Qt::CaseInsensitive) == 0) {
        if (!host->writeFitsImage(path, source)) {
            emit quickSaveFailed(path);
            return false;
        }
        emit quickSaveDone(path);
        return true;
    }

    QImage image = source;
    ZtImageAnnotator& annotator = ZtImageAnnotator::instance();
    annotator.drawInfoText(host->liveWatermark(), image);
    ImageFileWrite result = ImageFileWrite::Failed;
    if (currentParams[ParamPreviewResolution].value == currentParams[ParamSnapResolution].value) {
        // The live view keeps its own shapes and selection: save from a copy.
        QList<ZtShape*> shapes = host->cloneLiveShapes();
        if (host->measureWithLayer()) {
            const double resolution = host->currentResolution();
            result = writeImageFile(path, image, [&](const QString& file) {
                return annotator.writeImageAnnotation(file, resolution, shapes);
            });
        } else {
            annotator.burnShapes(shapes, image);
            result = writeImageFile(path, image);
        }
        qDeleteAll(shapes);
    } else {
        const double preview = resolutionRatio(int(currentParams[ParamPreviewResolution].value));
        const double still = resolutionRatio(int(currentParams[ParamSnapResolution].value));
        double scale = still / preview;
        if (!std::isfinite(scale) || scale <= 0.0)
            scale = 1.0;
        const double resolution = host->currentResolution() * scale;
        result = writeImageFile(path, image, [&](const QString& file) {
            return annotator.writeImageAnnotation(file, resolution, {});
        });
    }
    if (result != ImageFileWrite::Written) {
        emit quickSaveFailed(path);
        return false;
    }
    emit quickSaveDone(path);
    return true;
}

QString ZtCamera::videoFilePath()
{
    CameraHost* host = cameraHost();
    const QString path = host ? host->quickSavePath(true) : QString();
    if (path.isEmpty())
        emit sendEvent(EVENT_WARNING, WARNING_NO_VIDEO_PATH);
    return path;
}

void ZtCamera::startRecording(int width, int height)
{
    if (isRecording()) {
        stopRecording();
        return;
    }
    const QString path = videoFilePath();
    if (path.isEmpty())
        return;
    float rate = 0.0f;
    {
        QMutexLocker lock(roadMutex);
        rate = recordFrameRate;
    }
    if (!std::isfinite(rate) || rate < 1.0f)
        rate = 1.0f;
    rate = std::min(rate, 1000.0f);
    void* writer = sdkTable ? sdkTable->Net_OpenVideo(width, height, int(rate), 10000000, 100,
                                                      path.toUtf8().constData(), 0)
                            : nullptr;
    if (!writer) {
        emit startedRecVideo(1);
        return;
    }
    videoPath = path;
    recordStart = QTime::currentTime();
    {
        QMutexLocker lock(&recorderMutex);
        videoWriter = writer;
        recording = true;
    }
    emit startedRecVideo(0);
}

void ZtCamera::stopRecording()
{
    void* writer = nullptr;
    {
        QMutexLocker lock(&recorderMutex);
        recording = false;
        writer = videoWriter;
        videoWriter = nullptr;
    }
    if (!writer)
        return;
    sdkTable->Net_CloseVideo(writer);
    emit stopedRecVideo(0, videoPath);
}

void ZtCamera::setAutoCapture(bool on)
{
    QMutexLocker lock(roadMutex);
    if (on == timeLapseRunning)
        return;
    timeLapseRunning = on;
    CameraHost* host = cameraHost();
    if (on) {
        timeLapseCount = 0;
        timeLapseSeconds = 0;
        timeLapseLimit = host ? host->captureCount() : 0;
        timeLapseTotal = host ? host->captureTotalTime() : -1;
        const double interval = host ? host->captureInterval() : 0.0;
        if (!(interval > 0.0) || timeLapseTimer)
            return;
        timeLapseTimer = new QTimer;
        timeLapseTimer->setInterval(int(std::min(interval * 1000.0, double(INT_MAX))));
        connect(timeLapseTimer, &QTimer::timeout, this, &ZtCamera::timeLapseCapture);
        const int lead = host ? host->captureLightLead() : -1;
        if (lead > 0) {
            const double wait = std::max(0.0, (interval - lead) * 1000.0);
            QTimer::singleShot(int(std::min(wait, double(INT_MAX))), this,
                               &ZtCamera::startLightPulses);
        }
        timeLapseTimer->start();
    } else {
        delete lightTimer;
        lightTimer = nullptr;
        delete timeLapseTimer;
        timeLapseTimer = nullptr;
    }
}

void ZtCamera::timeLapseCapture()
{
    // From the timer (GUI thread) the capture thread may be writing the buffer; on the
    // capture thread the frame road already holds the lock.
    QMutexLocker lock(onOwnThread(this) ? roadMutex : nullptr);
    if (!timeLapseRunning)
        return;
    const int width = frameHeader.biWidth;
    const int height = std::abs(frameHeader.biHeight);
    if (!frameBuffer || width <= 0 || height <= 0)
        return; // no frame yet: a tick before the first frame takes nothing and ends nothing
    const int count = timeLapseLimit;
    const int total = timeLapseTotal;
    const int step = timeLapseTimer ? timeLapseTimer->interval() / 1000 : 0;
    const bool take = (total > 0 && timeLapseSeconds < total - step) ||
                      (count > 0 && timeLapseCount < count) || (total <= 0 && count <= 0);
    if (!take) {
        lock.unlock();
        emit imageAutoCaptured(QImage());
        return;
    }
    ++timeLapseCount;
    timeLapseSeconds += step;
    const QImage image = frameToImage(frameBuffer, width, height, QImage::Format_RGB888);
    const bool last = (count > 0 && timeLapseCount >= count) || (total > 0 && timeLapseSeconds >= total - step);
    lock.unlock();
    emit imageAutoCaptured(image);
    if (last)
        emit imageAutoCaptured(QImage());
}

void ZtCamera::startLightPulses()
{
    if (!timeLapseRunning)
        return;
    lightPulse();
    CameraHost* host = cameraHost();
    const double interval = host ? host->captureInterval() : 0.0;
    if (interval > 0.0 && !lightTimer) {
        lightTimer = new QTimer(this);
        lightTimer->setInterval(int(std::min(interval * 1000.0, double(INT_MAX))));
        connect(lightTimer, &QTimer::timeout, this, &ZtCamera::lightPulse);
        lightTimer->start();
    }
}

void ZtCamera::lightPulse()
{
    if (!timeLapseRunning)
        return;
    switchLight(true);
    CameraHost* host = cameraHost();
    const int lead = host ? host->captureLightLead() : 0;
    QTimer::singleShot(std::max(0, lead) * 2000, this, [this] {
        if (timeLapseRunning)
            switchLight(false);
    });
}

void ZtCamera::stopProcess()
{
    // A nested call (a view finishing its run asks the tool bar, which asks the camera
    // again) finds the work done or being done.
    if (stopping)
        return;
    stopping = true;
    const bool wasProcessing = isProcessing();
    if (wasProcessing) {
        if (CameraHost* host = cameraHost())
            host->finishProcessView();
    }
    std::shared_ptr<CZtEdfProcessor> edf;
    std::shared_ptr<CZtProcessor> stitch;
    detachProcessors(edf, stitch);
    // The depth-of-field worker is joined here, outside the lock; a feeder still holding
    // its share lets it go after its push. The stitching view keeps its own share of the
    // mosaic until it has taken the result.
    edf.reset();
    if (stitch) {
        // No report may reach this camera once it has let the processor go.
        stitch->stop();
        stitch.reset();
    }
    edfResult = std::vector<uint8_t>();
    stopping = false;
    // The correction goes off with the mode, but the dark frame stays, so the user can
    // switch it on again without covering the lens.
    if (dfc) {
        dfc->enabled = false;
        emit sendEvent(EVENT_DFC_RESET, 0);
    }
    emit sendEvent(EVENT_FFC_RESET, 0);
    emit sendEvent(EVENT_FPNC_RESET, 0);
}
