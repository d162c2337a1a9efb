// ZtVideoView: the tab of the open camera's live image, with the three region
// rectangles on its canvas. Closing it asks the control panel to close the camera.
#pragma once

#include "cameraevents.h"
#include "ztcanvasview.h"

#include <QRect>

class ZtVideoView : public ZtCanvasView
{
    Q_OBJECT

public:
    explicit ZtVideoView(QWidget* parent);

    void setAuxRectHidden(eAuxRectType type, const bool& hidden);
    void setAuxRect(eAuxRectType type, const QRect& rect);

    bool isLive() override { return true; }
    void setFrame(const void* data, int w, int h) override;
    void setPicture(const LivePicture& picture) override;
    eViewType viewType() override { return VIEW_LIVE; }
    // Asks for the camera to be closed; never saves.
    bool closeView(bool save) override;
    // A copy of the picture shown.
    QImage image() override;
    // Writes the picture shown, as a still view writes its image; the live canvas keeps
    // its picture, shapes and undo history.
    bool writeImage(const QString& path, const bool& withLayer) override;

protected:
    bool lastWriteLostShapes() override;

signals:
    void auxRectChanged(QRect newRect, eAuxRectType type);
    void auxRectChangedFini(QRect newRect, eAuxRectType type);
};
