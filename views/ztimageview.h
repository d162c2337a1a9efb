// ZtImageView: the tab of a still image, captured or opened from a file. It saves in
// place when it has a JPEG, PNG or TIFF path and otherwise through the save dialog.
#pragma once

#include "imagefiles.h"
#include "ztcanvasview.h"

class ZtImageView : public ZtCanvasView
{
    Q_OBJECT

public:
    // unsaved: the image has never been written to a file (a capture).
    ZtImageView(bool unsaved, QWidget* parent);

    void setImage(const QImage& image);
    QString filePath() const { return m_filePath; }
    bool isUnsaved() const { return unsaved; }
    // The file the image was opened from or last saved to.
    void setFilePath(const QString& path) { m_filePath = path; }
    // Shows the image read from filePath, with what was read of the file: until its
    // pixels or the file change, a save into a JPEG keeps that file's image data as it is.
    void setFileImage(const QImage& image, const ImageFileSource& read);

    QString resolutionText() override;
    bool isModified() override;
    void setFrame(const void* data, int w, int h) override;
    eViewType viewType() override { return VIEW_IMAGE; }
    QImage image() override;
    bool canMeasure() override;
    bool closeView(bool save) override;
    QString askSavePath() override;
    bool writeImage(const QString& path, const bool& withLayer) override;

protected:
    bool lastWriteLostShapes() override;
    // Before shapes are stored in place of a maker note another program wrote, or push
    // Exif data the file keeps out of it, the user says so or keeps the file.
    bool confirmWrite(const QString& path, bool withLayer) override;

private:
    bool unsaved = false;
    QString m_filePath;
};
