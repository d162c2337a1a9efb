// ZtImageAnnotator: stores a view's shapes and resolution in a saved image's Exif maker
// note and reads them back when the image is opened; draws shapes and the watermark text
// into an image's pixels. One stateless instance serves the whole program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class ZtShape;

class ZtImageAnnotator
{
public:
    static ZtImageAnnotator& instance();

    // Stores the shapes (cross lines left out) and the resolution in pixels per metre in
    // the image file just written, in place of any annotation or camera maker note it
    // held (annotationSaveEffects tells beforehand); its other metadata stays. With keepMetadataOf naming another file (the one
    // the image was opened from), that file's metadata (a camera's Exif data: make,
    // model, exposure) is stored too, without its thumbnail. True when the tag was
    // written and reads back equal, or when there was nothing to write (no shape and no
    // resolution: an old annotation is removed, a camera's maker note stays); false when the file could not be opened
    // or written, or the format dropped the tag (JPEG and PNG hold about 64 kB of Exif
    // data). The file then keeps its pixels.
    bool writeImageAnnotation(const QString& path, double resolution, const QList<ZtShape*>& shapes,
                              const QString& keepMetadataOf = QString());
    // Takes any annotation out of the image file just written (one its pixels brought
    // along), keeping its other metadata, a camera's maker note too; with keepMetadataOf
    // naming another file, that file's metadata is taken first, as writeImageAnnotation
    // does. True when the file then holds no annotation the reader would take (also for a
    // format without Exif data); false when it still does or a rewrite failed.
    bool removeImageAnnotation(const QString& path, const QString& keepMetadataOf = QString());
    // What storing the shapes and resolution in a file of the format (its suffix) would do
    // to the metadata the file keeps from metadataOf (the file the image came from, whose
    // Exif data goes along), found before anything is written: whether a maker note this
    // program did not write would be replaced, and which Exif tags (JPEG and PNG hold
    // 64 kB) would be left out to make room. keepThumbnail: the thumbnail goes along too.
    struct SaveEffects {
        bool replacesForeignMakerNote = false;
        QStringList droppedTags;
    };
    SaveEffects annotationSaveEffects(const QString& metadataOf, const QString& format, double resolution,
                                      const QList<ZtShape*>& shapes, bool keepThumbnail) const;
    // The shapes stored in the image file, owned by the caller; empty when there are none
    // or the annotation is corrupt. The resolution is overwritten only when an annotation
    // was found (with 0 when the stored one is not a sane number).
    QList<ZtShape*> readImageAnnotation(const QString& path, double& resolution);

    // Draws every visible shape but the calibration line into the image at its pixel
    // coordinates, without selection marks; clears each shape's selection and sets the
    // shapes' draw offset to (0, 0).
    void burnShapes(const QList<ZtShape*>& shapes, QImage& image);
    // Stamps the text in bold dark green, its bottom-right corner 20 pixels from the
    // image's right and bottom edges.
    void drawInfoText(const QString& text, QImage& image);

    // The payload of the shapes (constant, digest, total, body); empty when it cannot be
    // stored (over 2 GB).
    QByteArray buildAnnotationPayload(const QList<ZtShape*>& shapes, double resolution) const;
    // The body length of the shapes' payload.
    qint64 annotationPayloadSize(const QList<ZtShape*>& shapes) const;
    // The shapes of a payload, owned by the caller. Points more than one image size
    // outside an image of the given size (or beyond any image when it is not valid) drop
    // their record. The resolution is set as readImageAnnotation says.
    QList<ZtShape*> parseAnnotationPayload(const QByteArray& payload, double& resolution,
                                           const QSize& imageSize = QSize()) const;

private:
    ZtImageAnnotator() = default;
    ZtImageAnnotator(const ZtImageAnnotator&) = delete;
    ZtImageAnnotator& operator=(const ZtImageAnnotator&) = delete;
};
