// ZtEdfWidget: the depth-of-field canvas. It shows the fused result like a still image and
// keeps a live thumbnail of the camera in one corner, which the user drags to another.
#pragma once

#include "ztadditionwidget.h"
#include "ztpresentwidget.h"

#include <QRect>

class QHBoxLayout;

class ZtEdfWidget : public ZtPresentWidget
{
    Q_OBJECT

public:
    ZtEdfWidget(ZtView* view, int corner);
    ~ZtEdfWidget() override;

    // A live frame (24-bit RGB rows padded to 4 bytes) for the thumbnail.
    void setThumbnailFrame(const void* data, int w, int h);
    // The same from a live picture, which is kept (shared) until the next one.
    void setThumbnailPicture(const QImage& picture);
    // The thumbnail is hidden while running; the undo history is cleared either way.
    void setRunning(const bool& running);
    ZtAdditionWidget* thumbnailWidget() const { return thumbnail; }
    QRect highlightRect() const { return highlight; }
    Qt::Alignment thumbnailAlignment() const;

public slots:
    void onAdditionRegionWillChange(QRect rect);
    void onAdditionRegionDidChange(ePOS position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* thumbnailLayout = nullptr;
    QRect highlight;
    ZtAdditionWidget* thumbnail = nullptr;
};
