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
    QMutexLocker lock(&recorderMutex);
    if (!recording || !videoWriter || !frame)
        return;
    const int64_t stamp = frameClock.isValid() ? frameClock.elapsed() : 0;
    const size_t bytes = size_t(frameStride(width)) * size_t(std::max(height, 0));
    // A frame of another size than the recording's is left out: the writer reads the
    // recording's size from every frame.
    recorder.push(frame, bytes == recordingBytes ? bytes : 0, stamp);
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
        return; // stopped meanwhile
    // Closing keeps what was written readable up to the failed frame.
    lastRecordingLost = closeWriter(writer);
    emit stopedRecVideo(ERROR_RECORD_FAILED, videoPath);
}

quint64 ZtCamera::closeWriter(void* writer)
{
    // The recorder writes what it holds before the writer closes if the writer keeps up:
    // the file ends when it is closed, so frames waiting behind a write still under way
    // are left out (and counted) rather than lengthening the recording.
    const quint64 lost = recorder.finish(true);
    if (writer && sdkTable)
        sdkTable->Net_CloseVideo(writer);
    return lost;
}

bool ZtCamera::passLiveFrame(uint8_t* frame, int width, int height)
{
    ++liveFrameSerial;
    const bool processing = isProcessing();
    if (!processing && isRecording())
        writeVideoFrame(frame, width, height);
    // The picture is made straight from the device's layout. The frame itself is turned
    // upright and into RGB order now only when a step of this frame reads it; otherwise
    // when something asks for it (uprightFrame), which saves a pass over it per frame.
    presentFrame(frame, width, height, true);
    const bool everyFrameLapse = timeLapseRunning && !timeLapseTimer;
    const bool ownBuffer = frame == frameBuffer;
    if (!ownBuffer || processing || everyFrameLapse || capturePending || quickSavePending ||
        needsUprightFrame()) {
        flipVerticalSwapRedBlue(frame, width, height);
        frameIsRaw = false;
    } else {
        frameIsRaw = true;
    }
    if (everyFrameLapse)
        timeLapseCapture();
    if (!processing)
        return true;
    feedProcessor(frame, width, height, 8);
    return false;
}

void ZtCamera::uprightFrame()
{
    if (!frameIsRaw)
        return;
    frameIsRaw = false;
    if (frameBuffer)
        flipVerticalSwapRedBlue(frameBuffer, frameHeader.biWidth, std::abs(frameHeader.biHeight));
}

void ZtCamera::showFrame(const uint8_t* frame, int width, int height)
{
    presentFrame(frame, width, height, false);
}

void ZtCamera::presentFrame(const uint8_t* frame, int width, int height, bool deviceLayout)
{
    ++arrivedFrames;
    if (!frame)
        return;
    const PictureRing::Published made = pictures.publish(frame, width, height, deviceLayout);
    if (onOwnThread(this)) {
        if (made != PictureRing::Published::None)
            onGuiThread([this] { deliverPicture(); });
        return;
    }
    // At most one notice waits: a GUI thread that does not come gets no more of them.
    if (made == PictureRing::Published::Notify)
        QMetaObject::invokeMethod(
            this, [this] { deliverPicture(); }, Qt::QueuedConnection);
}

void ZtCamera::deliverPicture()
{
    LivePicture picture = pictures.take();
    CameraHost* host = cameraHost();
    if (!host || picture.isNull())
        return;
    const int kind = host->currentViewKind();
    if (kind == CameraHost::NoView || kind == CameraHost::ImageView)
        return;
    host->showPicture(picture);
    // Whoever kept the picture holds its buffer until the next one; the rest goes back
    // to the ring here.
}

quint64 ZtCamera::framesReplaced() const
{
    return pictures.replaced() + pictures.leftOut();
}

int ZtCamera::pendingDeliveriesMax() const
{
    return pictures.noticesWaitingMax();
}

void ZtCamera::onGuiThread(std::function<void()> f)
{
    if (onOwnThread(this)) {
        if (guiHoldsRoad)
            heldReports.push_back(std::move(f));
        else
            f();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void ZtCamera::startFrameThread(std::function<void()> handler)
{
    frameThread.start(std::move(handler));
}

void ZtCamera::stopFrameThread()
{
    frameThread.stop();
    pictures.clear();
}

bool ZtCamera::waitForFrameThread(int timeoutMs)
{
    return frameThread.waitIdle(timeoutMs);
}

void ZtCamera::lockRoadForFrame()
{
    // A GUI thread waiting for the lock goes first; it holds it only briefly.
    while (roadWaiters.load() > 0)
        QThread::usleep(50);
    roadMutex->lock();
}

RoadLocker::RoadLocker(ZtCamera* owner, bool take) : camera(take ? owner : nullptr)
{
    if (!camera)
        return;
    ++camera->roadWaiters;
    camera->roadMutex->lock();
    --camera->roadWaiters;
    camera->guiHoldsRoad = true;
}

RoadLocker::~RoadLocker()
{
    unlock();
}

void RoadLocker::unlock()
{
    if (!camera)
        return;
    ZtCamera* owner = camera;
    camera = nullptr;
    std::vector<std::function<void()>> reports;
    reports.swap(owner->heldReports);
    owner->guiHoldsRoad = false;
    owner->roadMutex->unlock();
    // Reports made under the lock (a signal may call back into the camera) run after it.
    for (const std::function<void()>& report : reports)
        report();
}

void ZtCamera::captureStill(const uint8_t* frame, int width, int height)
{
    quint64 session = 0;
    {
        // A frame thread already holds the road lock.
        RoadLocker lock(this, onOwnThread(this));
        // While as many as the bound wait for the GUI thread the request stays for a later
        // frame.
        if (!capturePending || postedStills.load() >= reportsInFlightLimit)
            return;
        capturePending = false;
        session = reportSession;
        ++postedStills;
    }
    const QImage image = frameToImage(frame, width, height, QImage::Format_RGB888);
    onGuiThread([this, image, session] {
        --postedStills;
        if (session == reportSession)
            emit imageCaptured(image);
    });
}

void ZtCamera::quickSaveFrame(const uint8_t* frame, int width, int height)
{
    quint64 session = 0;
    {
        RoadLocker lock(this, onOwnThread(this));
        if (!quickSavePending || postedQuickSaves.load() >= reportsInFlightLimit)
            return;
        quickSavePending = false;
        session = reportSession;
        ++postedQuickSaves;
    }
    // The copy is taken on the frame's thread; the writer runs on the GUI thread.
    const QImage image = frameToImage(frame, width, height, QImage::Format_RGB888);
    onGuiThread([this, image, session] {
        --postedQuickSaves;
        if (session == reportSession)
            saveImage(image);
    });
}

void ZtCamera::postTriggeredFrame(const uint8_t* frame, int width, int height, std::function<void()> after)
{
    // Under the road lock (the frame's thread).
    QImage image;
    quint64 session = reportSession;
    if (postedTriggered.load() < reportsInFlightLimit) {
        ++postedTriggered;
        image = frameToImage(frame, width, height, QImage::Format_RGB888);
    } else {
        ++triggeredLeftOut; // the window is behind: the frame is left out and counted
        if (!after)
            return;
    }
    onGuiThread([this, image, session, after] {
        if (!image.isNull())
            --postedTriggered;
        if (session != reportSession)
            return;
        if (!image.isNull())
            emit multiTriggerd(image);
        const quint64 leftOut = triggeredLeftOut.load();
        if (leftOut != triggeredLeftOutShown) {
            triggeredLeftOutShown = leftOut;
            emit triggeredFramesLeftOut(leftOut);
        }
        if (after)
            after();
    });
}

ZtCamera::DroppedReports ZtCamera::dropPostedReports()
{
    RoadLocker lock(this);
    ++reportSession;
    DroppedReports dropped;
    dropped.stills = postedStills.load();
    dropped.quickSaves = postedQuickSaves.load();
    dropped.triggered = postedTriggered.load();
    return dropped;
}

bool ZtCamera::saveImage(const QImage& source)
{
    CameraHost* host = cameraHost();
    if (!host || source.isNull() || host->currentViewKind() != CameraHost::LiveView)
        return false;
    QString path = host->quickSavePath(false);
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
            result = writeImageFile(
                path, image,
                [&](const QString& file) { return annotator.writeImageAnnotation(file, resolution, shapes); },
                FileTarget::NewFile, &path);
        } else {
            annotator.burnShapes(shapes, image);
            result = writeImageFile(path, image, {}, FileTarget::NewFile, &path);
        }
        qDeleteAll(shapes);
    } else {
        const double preview = resolutionRatio(int(currentParams[ParamPreviewResolution].value));
        const double still = resolutionRatio(int(currentParams[ParamSnapResolution].value));
        double scale = still / preview;
        if (!std::isfinite(scale) || scale <= 0.0)
            scale = 1.0;
        const double resolution = host->currentResolution() * scale;
        result = writeImageFile(
            path, image, [&](const QString& file) { return annotator.writeImageAnnotation(file, resolution, {}); },
            FileTarget::NewFile, &path);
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
        RoadLocker lock(this);
        rate = recordFrameRate;
    }
    if (!std::isfinite(rate) || rate < 1.0f)
        rate = 1.0f;
    rate = std::min(rate, 1000.0f);
    void* writer = sdkTable ? sdkTable->Net_OpenVideo(width, height, int(rate), 10000000, 100,
                                                      path.toUtf8().constData(), 0)
                            : nullptr;
    const size_t bytes = size_t(frameStride(width)) * size_t(std::max(height, 0));
    // The writer's thread reports a failed write; the recording ends on the GUI thread.
    const bool queued = writer && recorder.start(
                                      bytes,
                                      [writer](const uint8_t* frame, int64_t stamp) {
                                          return sdkTable->Net_WriteVideo(writer, frame, stamp);
                                      },
                                      [this] {
                                          QMetaObject::invokeMethod(
                                              this, [this] { endFailedRecording(); }, Qt::QueuedConnection);
                                      });
    if (!queued) {
        if (writer)
            sdkTable->Net_CloseVideo(writer);
        emit startedRecVideo(1);
        return;
    }
    videoPath = path;
    recordStart = QTime::currentTime();
    lastRecordingLost = 0;
    {
        QMutexLocker lock(&recorderMutex);
        recordingBytes = bytes;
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
    lastRecordingLost = closeWriter(writer);
    emit stopedRecVideo(0, videoPath);
}

void ZtCamera::setAutoCapture(bool on)
{
    quint64 leftOut = 0, skipped = 0;
    {
        RoadLocker lock(this);
        if (on == timeLapseRunning)
            return;
        timeLapseRunning = on;
        // Images of an earlier series still on their way are not written.
        ++timeLapseSeries;
        CameraHost* host = cameraHost();
        if (on) {
            timeLapseCount = 0;
            timeLapseSeconds = 0;
            timeLapseLeftOut = 0;
            timeLapsePointsSkipped = 0;
            timeLapseEnding = false;
            // The frame on show is the first time point's.
            timeLapseFrame = liveFrameSerial > 0 ? liveFrameSerial - 1 : 0;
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
            return;
        }
        delete lightTimer;
        lightTimer = nullptr;
        delete timeLapseTimer;
        timeLapseTimer = nullptr;
        // The images still on their way are left out as well.
        leftOut = timeLapseLeftOut + quint64(seriesInFlight.load());
        skipped = timeLapsePointsSkipped;
    }
    emit timeLapseEnded(leftOut, skipped);
}

void ZtCamera::postSeriesReport(const QImage& image, bool last, quint64 skipped)
{
    // Under the road lock. An image counts as in flight until the writer is done with it.
    const quint64 series = timeLapseSeries;
    const bool carriesImage = !image.isNull();
    if (carriesImage)
        ++seriesInFlight;
    if (last)
        timeLapseEnding = true;
    onGuiThread([this, image, last, skipped, series, carriesImage] {
        // Nothing of a series that has stopped is written or reported.
        if (timeLapseRunning && series == timeLapseSeries) {
            if (skipped > 0)
                emit timeLapseSkipped(skipped);
            if (carriesImage)
                emit imageAutoCaptured(image);
        }
        // The image is written (or given up) before the series may end: the end counts
        // only images still on their way as left out.
        if (carriesImage)
            --seriesInFlight;
        if (last && timeLapseRunning && series == timeLapseSeries)
            emit imageAutoCaptured(QImage());
    });
}

void ZtCamera::timeLapseCapture()
{
    // From the timer (GUI thread) a frame thread may be writing the buffer; on a frame
    // thread the frame road already holds the lock.
    RoadLocker lock(this, onOwnThread(this));
    if (!timeLapseRunning || timeLapseEnding)
        return;
    const int width = frameHeader.biWidth;
    const int height = std::abs(frameHeader.biHeight);
    const int count = timeLapseLimit;
    const int total = timeLapseTotal;
    const int step = timeLapseTimer ? timeLapseTimer->interval() / 1000 : 0;
    const bool take = (total > 0 && timeLapseSeconds < total - step) ||
                      (count > 0 && timeLapseCount < count) || (total <= 0 && count <= 0);
    if (!take) {
        postSeriesReport(QImage(), true, 0);
        return;
    }
    if (!frameBuffer || width <= 0 || height <= 0 || liveFrameSerial == timeLapseFrame) {
        // No new frame since the last time point (the camera stopped sending, or none came
        // yet): the time point passes without an image rather than the last one again.
        ++timeLapsePointsSkipped;
        timeLapseSeconds += step;
        const bool last = total > 0 && timeLapseSeconds >= total - step;
        postSeriesReport(QImage(), last, timeLapsePointsSkipped);
        return;
    }
    if (seriesInFlight.load() >= reportsInFlightLimit) {
        // The writer is behind: the frame is left out and counted, as the picture ring and
        // the recorder do, rather than piling up copies.
        ++timeLapseLeftOut;
        return;
    }
    uprightFrame();
    timeLapseFrame = liveFrameSerial;
    ++timeLapseCount;
    timeLapseSeconds += step;
    const QImage image = frameToImage(frameBuffer, width, height, QImage::Format_RGB888);
    const bool last = (count > 0 && timeLapseCount >= count) || (total > 0 && timeLapseSeconds >= total - step);
    postSeriesReport(image, last, 0);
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
        enableDarkField(false);
        emit sendEvent(EVENT_DFC_RESET, 0);
    }
    emit sendEvent(EVENT_FFC_RESET, 0);
    emit sendEvent(EVENT_FPNC_RESET, 0);
}
