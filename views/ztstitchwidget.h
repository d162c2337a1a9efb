// ZtStitchWidget: the live-stitching canvas. While a run reports it shows the part of the
// growing mosaic around the live frame, rendered at screen size by the processor, with the
// live frame laid over it, an outline coloured by the registration status, a quality bar
// and a notice while the mosaic grows. Finishing the run takes the covered part of the
// mosaic as its image, which is then measured and saved like any other.
#pragma once

#include "ztwidget.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class CZtProcessor;
class ZtView;

class ZtStitchWidget : public ZtWidget
{
    Q_OBJECT

public:
    explicit ZtStitchWidget(ZtView* view);
    ~ZtStitchWidget() override;

    void setCanvasSize(int w, int h);
    void setTrackMode(const bool& on);
    bool isTracking() const { return trackMode; }
    // A live frame (24-bit RGB rows padded to 4 bytes) laid over the mosaic while running.
    void setOverviewFrame(const void* data, int w, int h);
    // The same from a live picture, which is kept (shared) until the next one.
    void setOverviewPicture(const QImage& picture);
    // One report of the processor: the mosaic size, the live frame's size and position in
    // mosaic pixels, its registration status and quality score, and whether the region must
    // be rendered again (force) or the mosaic changed its size (resize).
    void onStitchProgress(const void* mosaic, int mosaicW, int mosaicH, int frameW, int frameH, int frameX,
                          int frameY, int status, float score, bool force, bool resize);
    // Ends the run: drains and stops the processor and takes the covered mosaic as the
    // image. False when the mosaic could not be taken (the user has been told).
    bool finishStitch();

    void setProcessor(std::shared_ptr<CZtProcessor> shared) { processor = std::move(shared); }
    bool hasProcessor() const { return bool(processor); }
    bool isRunning() const { return running; }
    void setGrowing(bool on);
    bool isGrowing() const { return growing; }
    // Pan and zoom from the view: while running the next report repaints.
    void setViewScale(double scale);
    void setViewPan(const QPoint& pan);
    QRect shownRegion() const { return region; }
    QColor outline() const { return outlineColour; }
    float qualityScore() const { return score; }
    const QImage& regionPicture() const { return regionImage; }
    // Renders the shown region of the mosaic at screen size; what a report does.
    void renderRegion();

signals:
    void canvasSizeChanged(double scale);
    void trackModeChanged(bool on);
    void changeVerScrollValue(int value);
    void changeHorScrollValue(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void computeRegion();

    QImage liveFrame; // 32-bit copy of the latest live frame
    QPoint framePos{0, 0};
    QSize frameSize{-1, -1};
    QImage regionImage;
    QRect region;
    bool trackMode = false;
    bool pendingRedraw = false;
    bool running = false;
    QColor outlineColour{0, 255, 0};
    float score = 0.0f;
    std::shared_ptr<CZtProcessor> processor;
    bool growing = false;
    QFont noticeFont;
};
