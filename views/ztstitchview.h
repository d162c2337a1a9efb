// ZtStitchView: the tab a live-stitching run builds its mosaic in. While busy it shows the
// mosaic around the live frame and follows it; once the run ends the tab holds the covered
// mosaic as an unsaved image.
#pragma once

#include "ztproview.h"

#include <memory>

class CZtProcessor;
class ZtStitchWidget;

class ZtStitchView : public ZtProView
{
    Q_OBJECT

public:
    explicit ZtStitchView(QWidget* parent);
    ~ZtStitchView() override;

    ZtStitchWidget* stitchWidget() const { return canvas; }
    // The run's processor; the canvas keeps it until it has taken the mosaic.
    void setProcessor(std::shared_ptr<CZtProcessor> processor);
    // One report of the processor (see ZtStitchWidget::onStitchProgress).
    void setStitchImage(void* outData, int outW, int outH, int curW, int curH, int posX, int posY,
                        int quality, float sharpness, int bupdate, int bsize);
    void setGrowing(bool on);

    void allocFrame(int w, int h) override;
    void setBusy(const bool& busy) override;
    void setFrame(const void* data, int w, int h) override;
    void setPicture(const LivePicture& picture) override;
    QImage image() override;
    void setScale(const double& scale) override;
    QSize canvasSize() override;
    void setPanY(const int& y) override;
    void setPanX(const int& x) override;

public slots:
    void onTrackModeChanged(bool tracking);
    void onCanvasSizeChanged(double scale);

private:
    ZtStitchWidget* canvas = nullptr;
};
