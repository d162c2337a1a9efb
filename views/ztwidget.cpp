// Canvas base: image storage, mapping, manager messages and saving.
#include "ztwidget.h"

#include "filereplacer.h"
#include "frameops.h"
#include "framepicture.h"
#include "imagefiles.h"
#include "livecanvasstate.h"
#include "regularfile.h"
#include "shapedrawstate.h"
#include "viewhost.h"
#include "ztimageannotator.h"
#include "ztmeasuremanager.h"
#include "ztshape.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QKeySequence>
#include <QPixmap>
#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace {

const QRgb canvasGrey = qRgb(171, 171, 171);

bool isJpegSuffix(const QString& lowerSuffix)
{
    return lowerSuffix == QLatin1String("jpg") || lowerSuffix == QLatin1String("jpeg");
}

std::function<void(const QString&)> sourceCheckedHook;

} // namespace

ZtWidget::ZtWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    manager = new ZtMeasureManager;
    manager->setCanvas(this);
    connect(manager, &ZtMeasureManager::postMeasureMsg, this, &ZtWidget::onRecvMeasureMsg);
    connect(manager, &ZtMeasureManager::postProfileMsg, this, &ZtWidget::onRecvProfileMsg);

    undoAction = manager->undoStack()->createUndoAction(this, QString());
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = manager->undoStack()->createRedoAction(this, QString());
    redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    addAction(undoAction);
    addAction(redoAction);
}

ZtWidget::~ZtWidget()
{
    delete undoAction;
    delete redoAction;
    manager->setCanvas(nullptr);
    delete manager;
}

QPointF ZtWidget::centerPoint() const
{
    return QPointF(pan + centre);
}

double ZtWidget::visibleImageWidth() const
{
    if (m_scale <= 0.0)
        return m_size.width();
    return std::min(double(m_size.width()), width() / m_scale);
}

QPoint ZtWidget::mapToImage(const QPointF& widgetPoint) const
{
    const QPoint p = widgetPoint.toPoint();
    const int hx = (width() - 1) / 2;
    const int hy = (height() - 1) / 2;
    const double s = m_scale > 0.0 ? m_scale : 1.0;
    double x = (p.x() - hx) / s + pan.x() + centre.x();
    double y = (p.y() - hy) / s + pan.y() + centre.y();
    x = std::clamp(x, 0.0, std::max(0.0, shapeImageSize.width()));
    y = std::clamp(y, 0.0, std::max(0.0, shapeImageSize.height()));
    return QPoint(qRound(x), qRound(y));
}

void ZtWidget::setImageGeometry(const QSize& imageSize)
{
    m_size = imageSize;
    centre = QPoint((imageSize.width() - 1) / 2, (imageSize.height() - 1) / 2);
    pan = QPoint(0, 0);
    setShapeImageSize(QSizeF(imageSize));
    if (isLive())
        setLiveImageSize(imageSize);
}

void ZtWidget::allocFrame(int w, int h)
{
    // Frames go into the picture only; the 24-bit image is made from it when read.
    QImage picture(w, h, QImage::Format_RGB32);
    m_image = QImage();
    m_halfPicture = QImage();
    m_pictureStale = false;
    if (picture.isNull()) {
        // Not a size an image can have, or no memory for it: nothing to show.
        m_picture = QImage();
        m_imageStale = false;
        setImageGeometry(QSize(-1, -1));
        return;
    }
    picture.fill(canvasGrey);
    m_picture = picture;
    m_imageStale = true;
    setImageGeometry(QSize(w, h));
}

void ZtWidget::setFrame(const void* data, int w, int h)
{
    if (!data || w <= 0 || h <= 0 || QSize(w, h) != m_size)
        return;
    m_halfPicture = QImage();
    // allocFrame made the picture; only an image given since with setImage (another
    // format, or a picture sharing its pixels) needs a new one, once.
    if (m_picture.format() != QImage::Format_RGB32 || m_picture.size() != m_size || !m_picture.isDetached()) {
        m_picture = QImage(w, h, QImage::Format_RGB32);
        if (m_picture.isNull()) {
            m_pictureStale = true;
            return;
        }
    }
    copyFrameToPicture(static_cast<const uchar*>(data), frameStride(w), m_picture);
    m_image = QImage();
    m_imageStale = true;
    m_pictureStale = false;
    update();
}

void ZtWidget::setPicture(const LivePicture& live)
{
    const QImage& picture = live.picture;
    if (picture.isNull() || picture.size() != m_size || picture.format() != QImage::Format_RGB32)
        return;
    m_picture = picture;
    const bool halfFits = live.half.format() == QImage::Format_RGB32 &&
                          live.half.size() == QSize(picture.width() / 2, picture.height() / 2);
    m_halfPicture = halfFits ? live.half : QImage();
    m_image = QImage();
    m_imageStale = true;
    m_pictureStale = false;
    update();
}

void ZtWidget::setImage(const QImage& image)
{
    if (image.size() != m_size)
        setImageGeometry(image.size());
    m_halfPicture = QImage();
    m_image = image.copy();
    m_imageStale = false;
    m_pictureStale = true;
    update();
}

void ZtWidget::replaceImage(const QImage& image)
{
    m_halfPicture = QImage();
    m_image = image;
    m_imageStale = false;
    m_pictureStale = true;
}

void ZtWidget::setWatermark(const QString& text)
{
    m_watermark = text;
    update();
}

const QImage& ZtWidget::shownImage() const
{
    if (m_imageStale) {
        m_image = m_picture.convertToFormat(QImage::Format_RGB888);
        m_imageStale = false;
    }
    return m_image;
}

QImage& ZtWidget::editImage()
{
    shownImage();
    m_halfPicture = QImage();
    m_pictureStale = true;
    return m_image;
}

const QImage& ZtWidget::halfPicture() const
{
    static const QImage none;
    return m_pictureStale ? none : m_halfPicture;
}

const QImage& ZtWidget::picture() const
{
    if (m_pictureStale) {
        m_picture = pictureOf(m_image);
        m_pictureStale = false;
    }
    return m_picture;
}

void ZtWidget::onRecvMeasureMsg(eMMsg msg, int v1, int v2)
{
    switch (int(msg)) {
    case 0:
        return;
    case MMSG_CURSOR:
        if (v1 == 1) {
            if (v2 == 4) {
                const QPixmap pixmap(QStringLiteral(":/images/dragMoveCursor.png"));
                setCursor(pixmap.isNull() ? QCursor(Qt::SizeAllCursor) : QCursor(pixmap, 12, 10));
            } else if (v2 == 5) {
                const QPixmap pixmap(QStringLiteral(":/images/labelMoveCursor.png"));
                setCursor(pixmap.isNull() ? QCursor(Qt::SizeAllCursor) : QCursor(pixmap));
            } else if (v2 == 3) {
                setCursor(Qt::ArrowCursor);
            }
        } else if (v1 == 2 && v2 >= 0 && v2 <= Qt::LastCursor) {
            setCursor(Qt::CursorShape(v2));
        }
        return;
    case MMSG_UPDATE:
    case MMSG_CURRENT_CHANGED:
        update();
        emit postCustomMsg(msg, v1);
        return;
    default:
        emit postCustomMsg(msg, v1);
        return;
    }
}

void ZtWidget::onRecvProfileMsg(QPointF, QPointF) {}

void ZtWidget::setSourceFile(const QString& path, const ImageFileSource& read)
{
    m_sourcePath = path;
    m_sourceStamp = path.isEmpty() ? FileStamp() : read.stamp;
    m_sourceJpegDigest = path.isEmpty() ? QByteArray() : read.jpegDigest;
    m_sourceImageKey = shownImage().cacheKey();
}

void ZtWidget::setSourceCheckedHookForTesting(std::function<void(const QString& path)> hook)
{
    sourceCheckedHook = std::move(hook);
}

QString ZtWidget::unchangedSourceFile() const
{
    if (m_sourcePath.isEmpty())
        return QString();
    const FileStamp now = fileStamp(m_sourcePath);
    if (now.size < 0 || now != m_sourceStamp)
        return QString();
    if (sourceCheckedHook)
        sourceCheckedHook(m_sourcePath);
    return m_sourcePath;
}

ZtImageAnnotator::SaveEffects ZtWidget::layerSaveEffects(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString source = unchangedSourceFile();
    if (source.isEmpty() || suffix == QLatin1String("fits") || shownImage().isNull())
        return {};
    // A JPEG whose picture is unchanged is copied with its thumbnail; any other save of
    // the source's metadata leaves the thumbnail out.
    return ZtImageAnnotator::instance().annotationSaveEffects(source, suffix, viewHost()->currentResolution(),
                                                              manager->shapes(), mayCopySourceJpeg(suffix));
}

bool ZtWidget::mayCopySourceJpeg(const QString& lowerSuffix) const
{
    // Any change to the image's pixels gives it another cache key.
    return m_watermark.isEmpty() && !m_sourceJpegDigest.isEmpty() && shownImage().cacheKey() == m_sourceImageKey &&
           isJpegSuffix(lowerSuffix);
}

ImageFileWrite ZtWidget::writeShownImage(const QString& path, bool withLayer, QImage& written,
                                         QByteArray* jpegDigest) const
{
    written = QImage();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? path : path.mid(dot + 1);
    const QImage& current = shownImage();
    if (current.isNull())
        return ImageFileWrite::Failed;

    if (suffix == QLatin1String("fits"))
        return writeFitsFile(path, current) ? ImageFileWrite::Written : ImageFileWrite::Failed;

    // The metadata of the file the pixels came from stays; when only the shapes changed
    // (or nothing: no shape to draw in), a JPEG keeps its very bytes, as every new
    // encoding would lose more of the picture.
    QString source = unchangedSourceFile();
    const QString lowerSuffix = suffix.toLower();
    const QList<ZtShape*> shapes = manager->shapes();
    QByteArray jpegBytes;
    if ((withLayer || shapes.isEmpty()) && !source.isEmpty() && mayCopySourceJpeg(lowerSuffix)) {
        // Only bytes that are the ones the picture was decoded from are copied; a file
        // rewritten meanwhile (even at its size and time) is another picture.
        QFile file(source);
        if (openRegularFile(file))
            jpegBytes = file.readAll();
        if (file.error() != QFileDevice::NoError || fileDigest(jpegBytes) != m_sourceJpegDigest) {
            jpegBytes.clear();
            source.clear();
        }
    }
    const bool copyJpeg = !jpegBytes.isEmpty();
    const QString keepMetadataOf = copyJpeg ? QString() : source;
    QByteArray* writtenDigest = isJpegSuffix(lowerSuffix) ? jpegDigest : nullptr;

    // Everything is drawn into a copy; the canvas is left as it is.
    ZtImageAnnotator& annotator = ZtImageAnnotator::instance();
    QImage drawn = current.copy();
    if (drawn.isNull())
        return ImageFileWrite::Failed;
    annotator.drawInfoText(m_watermark, drawn);
    // A file that gets no annotation holds none either: the copied JPEG's bytes and the
    // picture's text (a PNG's Exif chunk, which Qt writes back) may carry the one the
    // source had. The rest of the metadata stays.
    const auto withoutAnnotation = [&](const QString& file) {
        return annotator.removeImageAnnotation(file, keepMetadataOf);
    };
    ImageFileWrite result;
    if (withLayer) {
        const double resolution = viewHost()->currentResolution();
        result = writeImageFile(
            path, drawn,
            [&](const QString& file) {
                return annotator.writeImageAnnotation(file, resolution, shapes, keepMetadataOf);
            },
            FileTarget::Replace, nullptr, jpegBytes, writtenDigest, withoutAnnotation);
    } else {
        // Burning deselects what it draws; the canvas's shapes keep their selection.
        QList<bool> selected;
        for (const ZtShape* shape : shapes)
            selected << shape->selected;
        annotator.burnShapes(shapes, drawn);
        for (int i = 0; i < shapes.size(); ++i)
            shapes.at(i)->selected = selected.at(i);
        // A copied JPEG keeps its bytes but not the shapes stored in them: a burned save
        // stores none.
        result = writeImageFile(path, drawn, withoutAnnotation, FileTarget::Replace, nullptr, jpegBytes,
                                writtenDigest, withoutAnnotation);
        if (result == ImageFileWrite::WrittenWithoutAnnotation)
            result = ImageFileWrite::Written; // the pixels are there; nothing of the shapes was to be stored
    }
    if (result != ImageFileWrite::Failed)
        written = drawn;
    return result;
}

bool ZtWidget::saveImage(const QString& path, const bool& withLayer)
{
    m_annotationFailed = false;
    QImage written;
    ImageFileSource read;
    const ImageFileWrite result = writeShownImage(path, withLayer, written, &read.jpegDigest);
    if (result == ImageFileWrite::Failed)
        return false;
    if (written.isNull())
        return true; // FITS: the bare image, nothing drawn in
    // The shown image, the shapes and the undo history change only once the file holds
    // what was drawn.
    replaceImage(written);
    if (!withLayer)
        manager->clearShapes();
    else if (result == ImageFileWrite::Written)
        manager->undoStack()->clear();
    else
        m_annotationFailed = true;
    read.stamp = fileStamp(path);
    setSourceFile(path, read);
    update();
    return true;
}

bool ZtWidget::writeCopy(const QString& path, const bool& withLayer)
{
    QImage written;
    const ImageFileWrite result = writeShownImage(path, withLayer, written);
    m_annotationFailed = withLayer && result == ImageFileWrite::WrittenWithoutAnnotation;
    return result != ImageFileWrite::Failed;
}
