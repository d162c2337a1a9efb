// Processing steps of the camera: starting and stopping live stitching and extended depth
// of field, feeding them frames from whatever thread delivers them, and taking their
// results and events on the GUI thread.
//
// The processor pointers are shared with the thread that feeds frames: they change only
// under processorMutex, the feeder takes its own share under it and pushes outside it, and
// a processor is stopped (its threads joined) outside the lock.
#include "camerahost.h"
#include "cztedfprocessor.h"
#include "textdictionary.h"
#include "ztcamera.h"
#include "ztmessagebox.h"
#include "ztprocessor.h"

#include <QPointer>

#include <exception>
#include <new>

namespace {

enum { ModeStitch = 0, ModeEdf = 1 };

} // namespace

bool ZtCamera::isProcessing() const
{
    QMutexLocker lock(&processorMutex);
    return edfProcessor || stitchProcessor;
}

void ZtCamera::toggleProcess(int mode)
{
    if (isProcessing()) {
        stopProcess();
        return;
    }
    if (mode != ModeStitch && mode != ModeEdf)
        return;
    const int w = frameHeader.biWidth, h = frameHeader.biHeight;
    CameraHost* host = cameraHost();
    if (!host || !frameBuffer || w <= 0 || h <= 0)
        return;
    if (mode == ModeStitch) {
        if (!host->addProcessView(ModeStitch, 4 * w, 4 * h))
            return;
        std::shared_ptr<CZtProcessor> processor;
        try {
            processor = std::make_shared<CZtProcessor>(
                w, h, 4 * w, 4 * h, 0, &ZtCamera::stitchImageCallback, &ZtCamera::stitchEventCallback, this,
                0, host->stitchingPrecision(), host->stitchingThreshold());
            host->setStitchProcessor(processor);
            processor->start();
        } catch (const std::exception&) {
            host->finishProcessView();
            return;
        }
        QMutexLocker lock(&processorMutex);
        stitchProcessor = std::move(processor);
        processSize = QSize(w, h);
    } else {
        if (!host->addProcessView(ModeEdf, w, h))
            return;
        std::shared_ptr<CZtEdfProcessor> processor;
        try {
            processor = std::make_shared<CZtEdfProcessor>(0, &ZtCamera::edfImageCallback,
                                                          &ZtCamera::edfEventCallback, this, 0);
            processor->start();
        } catch (const std::exception&) {
            host->finishProcessView();
            return;
        }
        QMutexLocker lock(&processorMutex);
        edfProcessor = std::move(processor);
        processSize = QSize(w, h);
    }
    {
        // A quick save asked for just before would otherwise wait for the mode to end.
        QMutexLocker lock(roadMutex);
        quickSavePending = false;
    }
    emit sendEvent(EVENT_AUTO_EXPOSURE, 0);
}

void ZtCamera::feedProcessor(const uint8_t* frame, int width, int height, int bitsPerChannel)
{
    std::shared_ptr<CZtProcessor> stitch;
    std::shared_ptr<CZtEdfProcessor> edf;
    {
        QMutexLocker lock(&processorMutex);
        if (!stitchProcessor && !edfProcessor)
            return;
        if (QSize(width, height) != processSize) {
            // The resolution changed under a running mode: its result has the old size, so
            // the mode ends (on the GUI thread, once).
            if (!stopPosted) {
                stopPosted = true;
                QMetaObject::invokeMethod(
                    this, [this] { stopProcess(); }, Qt::QueuedConnection);
            }
            return;
        }
        stitch = stitchProcessor;
        if (!stitch)
            edf = edfProcessor;
    }
    if (stitch)
        stitch->pushFrame(frame, width, height, bitsPerChannel, 0);
    else if (edf)
        edf->pushFrame(frame, width, height, bitsPerChannel, 0);
}

void ZtCamera::detachProcessors(std::shared_ptr<CZtEdfProcessor>& edf, std::shared_ptr<CZtProcessor>& stitch)
{
    QMutexLocker lock(&processorMutex);
    edf = std::move(edfProcessor);
    stitch = std::move(stitchProcessor);
    edfProcessor.reset();
    stitchProcessor.reset();
    processSize = QSize();
    stopPosted = false;
}

void ZtCamera::processFailed()
{
    bool edf = false;
    {
        QMutexLocker lock(&processorMutex);
        if (!edfProcessor && !stitchProcessor)
            return;
        edf = bool(edfProcessor);
    }
    // End the run first: the box below runs its own event loop, in which this camera and
    // its tab may go.
    QPointer<ZtCamera> self(this);
    if (CameraHost* host = cameraHost())
        host->resetAdvancedBar(true);
    if (self)
        stopProcess();
    if (!self)
        return;
    ZtMessageBox box(nullptr, lookupString(edf ? "ids_errgeneric" : "ids_stitchfail"), ZtMessageBox::Ok,
                     ZtMessageBox::Ok);
    box.execute();
}

void ZtCamera::stitchImageCallback(void* user, const uint8_t* canvasPixels, int, int canvasWidth,
                                   int canvasHeight, int frameWidth, int frameHeight, int, int x, int y,
                                   int status, float sharpness, bool contentChanged, bool sizeChanged)
{
    emit static_cast<ZtCamera*>(user)->showStitchImage(
        const_cast<uint8_t*>(canvasPixels), canvasWidth, canvasHeight, frameWidth, frameHeight, x, y, status,
        sharpness, contentChanged ? 1 : 0, sizeChanged ? 1 : 0);
}

void ZtCamera::stitchEventCallback(void* user, int code)
{
    emit static_cast<ZtCamera*>(user)->doStitchEvent(code);
}

void ZtCamera::edfImageCallback(void* camera, int result, void* data, int stride, int width, int height,
                                int type)
{
    emit static_cast<ZtCamera*>(camera)->showEdfImage(result, data, stride, width, height, type);
}

void ZtCamera::edfEventCallback(void* camera, int event)
{
    emit static_cast<ZtCamera*>(camera)->doEdfEvent(event);
}

void ZtCamera::onShowStitchImage(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                                 int quality, float sharpness, int bupdate, int bsize)
{
    if (!outData) {
        stopProcess();
        return;
    }
    CameraHost* host = cameraHost();
    if (!host || !host->currentIsBusyProcessView(ModeStitch))
        return;
    {
        QMutexLocker lock(&processorMutex);
        if (!stitchProcessor)
            return;
    }
    host->showStitchProgress(outData, outW, outH, curW, curH, posX, posY, quality, sharpness, bupdate, bsize);
}

void ZtCamera::onDoStitchEvent(int evt)
{
    CameraHost* host = cameraHost();
    if (!host || host->busyProcessMode() != ModeStitch)
        return;
    {
        QMutexLocker lock(&processorMutex);
        if (!stitchProcessor)
            return;
    }
    switch (evt) {
    case CZtProcessor::EventFailure:
    case CZtProcessor::EventOutOfMemory:
        processFailed();
        break;
    case CZtProcessor::EventGrowing:
        host->setStitchGrowing(true);
        break;
    case CZtProcessor::EventGrowthFailed:
    case CZtProcessor::EventGrown:
        host->setStitchGrowing(false);
        break;
    default:
        break;
    }
}

void ZtCamera::onShowEdfImage(int, void*, int, int, int, int)
{
    std::shared_ptr<CZtEdfProcessor> processor;
    {
        QMutexLocker lock(&processorMutex);
        processor = edfProcessor;
    }
    if (!processor)
        return;
    // The result is read as it is now, which may be newer than the report; its own shape
    // says how large it is.
    const EdfResultShape shape = processor->resultShape();
    if (shape.width <= 0 || shape.height <= 0 || shape.stride <= 0)
        return;
    const size_t bytes = size_t(shape.stride) * size_t(shape.height);
    if (edfResult.size() < bytes) {
        try {
            edfResult.resize(bytes);
        } catch (const std::bad_alloc&) {
            edfResult = std::vector<uint8_t>();
            stopProcess();
            return;
        }
    }
    const EdfResultShape copied = processor->copyResult(edfResult.data(), shape.stride, edfResult.size());
    // A result that changed its size between the two calls is left for the next report.
    if (copied.width != shape.width || copied.height != shape.height || copied.stride != shape.stride)
        return;
    if (CameraHost* host = cameraHost(); host && host->currentIsBusyProcessView(ModeEdf))
        host->showEdfResult(edfResult.data(), copied.width, copied.height);
}

void ZtCamera::onDoEdfEvent(int evt)
{
    CameraHost* host = cameraHost();
    if (!host || host->busyProcessMode() != ModeEdf)
        return;
    {
        QMutexLocker lock(&processorMutex);
        if (!edfProcessor)
            return;
    }
    if (evt == CZtEdfProcessor::FusionFailed || evt == CZtEdfProcessor::OutOfMemory)
        processFailed();
}
