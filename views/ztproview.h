// ZtProView: the base of the views a processing mode builds its result in. Its canvas
// belongs to the derived view, which hands it to the base for the operations both kinds
// answer alike; it counts as modified until the result has been written.
#pragma once

#include "ztview.h"

class ZtWidget;

class ZtProView : public ZtView
{
    Q_OBJECT

public:
    explicit ZtProView(QWidget* parent);
    ~ZtProView() override;

    bool isModified() override;
    bool isSaved() const { return saved; }
    void setFrame(const void*, int, int) override {}
    eViewType viewType() override { return VIEW_PROCESSED; }
    // Ends the run first (setBusy false), then saves when asked.
    bool closeView(bool save) override;

    void refreshImageSize() override;
    ZtMeasureManager* measureManager() override;
    QPointF centerPoint() override;
    QString resolutionText() override;
    double scale() override;
    QSize viewportSize() override;
    QSize imageSize() override;
    bool writeImage(const QString& path, const bool& withLayer) override;
    QPoint panOffset() override;

protected:
    bool saved = false;
    // The derived view's canvas; null in a bare processed view.
    ZtWidget* proCanvas = nullptr;
};
