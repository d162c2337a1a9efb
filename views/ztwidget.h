// ZtWidget: the canvas base of every view. It holds the view's image with its zoom, pan
// and centre, owns the view's measurement manager and its undo and redo actions, maps
// widget points to image pixels, relays the manager's messages and saves the image with
// its shapes as a layer or drawn in.
//
// The image keeps the format callers gave it (24-bit RGB for frames); painting draws a
// 32-bit picture of it, which Qt scales several times faster. A live frame is written
// straight into the picture, and the 24-bit image is made from the picture only when
// something reads it (a live canvas holds no 24-bit copy meanwhile).
#pragma once

#include "framepicture.h"
#include "imagefiles.h"
#include "measurecanvas.h"
#include "measuremessages.h"
#include "ztimageannotator.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class ZtMeasureManager;
enum class ImageFileWrite;

class ZtWidget : public QWidget, public MeasureCanvas
{
    Q_OBJECT

public:
    explicit ZtWidget(QWidget* parent);
    ~ZtWidget() override;

    ZtMeasureManager* measureManager() const { return manager; }
    double scale() const { return m_scale; }
    // The view's zoom and pan; neither repaints.
    void setScale(double scale) { m_scale = scale; }
    QPoint panOffset() const { return pan; }
    void setPanX(int x) { pan.setX(x); }
    void setPanY(int y) { pan.setY(y); }
    // The image point shown at the canvas centre.
    QPointF centerPoint() const override;
    double visibleImageWidth() const override;
    // The image size as last allocated; (-1, -1) before the first image.
    QSize imageSize() const { return m_size; }
    // The image pixel under a widget point, clamped to the current image size (one past
    // the last pixel included).
    QPoint mapToImage(const QPointF& widgetPoint) const;

    // A deep copy of the image; live frames are 24-bit RGB, an image given with setImage
    // keeps its format.
    void setImage(const QImage& image);
    // Copies a 24-bit RGB frame of the allocated size (rows padded to 4 bytes) and
    // repaints; a frame of any other size is ignored.
    void setFrame(const void* data, int w, int h);
    // Shows a live picture (Format_RGB32 of the allocated size) as it is: the canvas keeps
    // it and its half-size version, sharing their pixels, until the next picture or image.
    // Other sizes and formats are ignored.
    void setPicture(const LivePicture& picture);
    // A grey 24-bit RGB image of that size, centred, at pan 0; no repaint.
    void allocFrame(int w, int h);
    void setWatermark(const QString& text);
    QString watermark() const { return m_watermark; }
    // A copy of the image as shown.
    QImage image() const { return shownImage(); }

    // Writes the image. FITS (suffix "fits") gets the bare image. Any other suffix gets
    // the watermark drawn in and, with layer, the shapes stored in the file's annotation,
    // or, without, the shapes drawn into the pixels. What is written becomes the shown
    // image only once the write succeeded; burnt shapes leave the list and the undo
    // history only then. False when the image was not written.
    bool saveImage(const QString& path, const bool& withLayer);
    // Writes the image as saveImage does, but leaves the canvas as it is: the shown image,
    // the shapes and their undo history stay (the live canvas, whose picture goes on).
    bool writeCopy(const QString& path, const bool& withLayer);
    // The file whose bytes hold the image as now shown: the one it was opened from (call
    // it once the image is shown), with what was read of it. While neither the image nor
    // that file changes (its stamp, and for a JPEG the digest of its bytes), a layer save
    // into a JPEG copies those bytes instead of encoding the pixels again, and any save
    // keeps that file's other metadata. A save makes the written file the source.
    void setSourceFile(const QString& path, const ImageFileSource& read);
    // What a layer save of the image to the path would do to the metadata that goes along
    // from the source file (a maker note it replaces, Exif tags that no longer fit); to
    // be asked before saveImage.
    ZtImageAnnotator::SaveEffects layerSaveEffects(const QString& path) const;
    // True when the last layer save wrote the image but could not store its shapes: the
    // shapes and their undo history are still there.
    bool annotationFailed() const { return m_annotationFailed; }
    // Runs with the source file's path each time a save found that file unchanged, right
    // after the check (a test puts something else in its place there).
    static void setSourceCheckedHookForTesting(std::function<void(const QString& path)> hook);

    virtual bool isLive() const { return false; }

signals:
    void postCustomMsg(eMMsg msg, int value);
    void postProMsg(int* data, int row, bool gray);
    void postProMsg(int* data, int row);

public slots:
    void onRecvMeasureMsg(eMMsg msg, int v1, int v2);
    void onRecvProfileMsg(QPointF startPt, QPointF endPt);

protected:
    // Writes the shown image with the watermark and the shapes as saveImage describes;
    // `written` gets what was drawn (null for FITS and for a failed write); a JPEG written
    // gives `jpegDigest`, when asked, the digest of its bytes.
    ImageFileWrite writeShownImage(const QString& path, bool withLayer, QImage& written,
                                   QByteArray* jpegDigest = nullptr) const;
    // The image, brought up to date; what derived canvases read.
    const QImage& shownImage() const;
    // The image for writing into; the picture follows at the next paint.
    QImage& editImage();
    // The 32-bit picture of the image, brought up to date; what painting draws.
    const QImage& picture() const;
    // The half-size version of the live picture being shown; null when there is none (the
    // picture came from anything but a camera's frame thread).
    const QImage& halfPicture() const;
    QPoint imageCentre() const { return centre; }
    // Sets size, centre, a zero pan and the shared image sizes for an image of that size.
    void setImageGeometry(const QSize& imageSize);
    void setPan(const QPoint& offset) { pan = offset; }

private:
    void replaceImage(const QImage& image);

    double m_scale = 1.0;
    ZtMeasureManager* manager = nullptr;
    // The image and its picture; one of them may be ahead of the other.
    mutable QImage m_image;
    mutable QImage m_picture;
    QImage m_halfPicture;
    mutable bool m_imageStale = false;
    mutable bool m_pictureStale = false;
    QSize m_size{-1, -1};
    QPoint pan;
    QPoint centre;
    // The source file, empty when there is none or it changed since it was set.
    QString unchangedSourceFile() const;
    // Whether a save into a file of the (lower-case) suffix may copy the source JPEG's
    // bytes: the picture is the one decoded from them, with no watermark drawn in.
    bool mayCopySourceJpeg(const QString& lowerSuffix) const;
    QString m_sourcePath;
    FileStamp m_sourceStamp;
    QByteArray m_sourceJpegDigest;
    qint64 m_sourceImageKey = 0;
    QString m_watermark;
    bool m_annotationFailed = false;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
};
