// What a camera needs of the main window: the current view, the quick-save paths and
// measurement settings, and the values of a time-lapse series. The main window
// implements it and installs itself; tests install a fake that overrides what it needs.
// The defaults, and a camera with no host installed, behave as with no view and no paths.
#pragma once

#include "framepicture.h"
#include "iooptions.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class CZtProcessor;
class QImage;
class ZtShape;

class CameraHost
{
public:
    // Kinds of the current view: none, the live view, a still image; processed views
    // have kinds of 2 and more.
    enum ViewKind { NoView = -1, LiveView = 0, ImageView = 1 };

    virtual ~CameraHost();

    virtual int currentViewKind() const;
    // Hands the newest live picture (Format_RGB32 with its half-size version, shared with
    // the camera's picture ring: keep it only as long as it is shown) to the current view.
    // Called on the GUI thread.
    virtual void showPicture(const LivePicture& picture);
    // The next quick-save path for an image or a video; empty when none could be made.
    virtual QString quickSavePath(bool video);
    // Whether saved images carry their shapes as an annotation (else they are burned in).
    virtual bool measureWithLayer() const;
    // Pixels per metre of the current calibration, 0 when uncalibrated.
    virtual double currentResolution() const;
    // The watermark text of the live view (empty for none).
    virtual QString liveWatermark() const;
    // A deep copy of the live view's shapes; the caller owns them.
    virtual QList<ZtShape*> cloneLiveShapes() const;
    // Writes an RGB888 image as a new FITS file at path, or at the next free name when
    // another file took path meanwhile (path then names it); false when nothing was written.
    virtual bool writeFitsImage(QString& path, const QImage& image);
    // Time-lapse series: interval in seconds (0: every frame), image count (0: no limit),
    // total time in seconds (-1 unless set), light lead in seconds (-1 unless set).
    virtual double captureInterval() const;
    virtual int captureCount() const;
    virtual int captureTotalTime() const;
    virtual int captureLightLead() const;
    // The input/output line settings a camera applies when it enters trigger mode.
    virtual IoOptions ioOptions() const;
    // Shows or hides a region rectangle (an eAuxRectType) of the live view.
    virtual void setLiveAuxRectVisible(int type, bool visible);

    // Processing views; mode 0 live stitching, 1 extended depth of field. Without a
    // window none is made and nothing is shown.
    // Makes the mode's view, marks it busy and adds it as a new current tab of that size
    // with the current calibration's resolution; false when none was made.
    virtual bool addProcessView(int mode, int width, int height);
    // The mode of the busy processing view; -1 when there is none.
    virtual int busyProcessMode() const;
    // Whether the current view is the busy processing view of that mode.
    virtual bool currentIsBusyProcessView(int mode) const;
    // Gives the busy stitching view its share of the processor.
    virtual void setStitchProcessor(std::shared_ptr<CZtProcessor> processor);
    // One report of the stitching processor for the busy stitching view.
    virtual void showStitchProgress(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                                    int quality, float sharpness, int bupdate, int bsize);
    // The busy stitching view's notice that the mosaic grows.
    virtual void setStitchGrowing(bool growing);
    // A fused image (24-bit RGB, rows padded to 4 bytes) for the busy depth-of-field view.
    virtual void showEdfResult(const uint8_t* data, int width, int height);
    // Clears the busy flag of the processing view, which finishes its result.
    virtual void finishProcessView();
    // Switches the advanced tool bar's mode off and its actions on or off.
    virtual void resetAdvancedBar(bool enabled);
    // The stitching settings: precision and threshold indices.
    virtual int stitchingPrecision() const;
    virtual int stitchingThreshold() const;
    // The context the network library's event callback was started with (the main
    // window, not this interface of it), given again when a network camera streams.
    virtual void* networkEventContext() const;
};

CameraHost* cameraHost();
void setCameraHost(CameraHost* host);
