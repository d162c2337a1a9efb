// The image annotator: shapes to payload records and back, the maker-note tag written
// and read through Exiv2 (the written tag is read back, since Exiv2 drops a maker note
// too large for a JPEG or PNG with only a warning; the file's other metadata is kept),
// and the painting of shapes and the info text into pixels.
#include "ztimageannotator.h"

#include "annotationpayload.h"
#include "shapedrawstate.h"
#include "shapefactory.h"
#include "shapegeometry.h"
#include "ztscalebar.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextOption>

// Exiv2 0.27 hands out its objects in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace {

const char makerNoteKey[] = "Exif.Photo.MakerNote";

// A plain file whose rewrite is checked: Exiv2 writes the new file through stdio and does
// not check the final flush, so a full disk could cut its end off unnoticed.
class CheckedFileIo : public Exiv2::FileIo
{
public:
    using Exiv2::FileIo::FileIo;
    void transfer(Exiv2::BasicIo& source) override
    {
        const std::size_t written = source.size();
        Exiv2::FileIo::transfer(source);
        if (size() != written)
            throw Exiv2::Error(Exiv2::kerTransferFailed, path(), "the file is incomplete");
    }
};

// The image in the file, or null when Exiv2 knows no such format. Always through a plain
// file: a path never becomes a web address, standard input or a data URI.
Exiv2::Image::AutoPtr openImage(const QString& path)
{
    Exiv2::BasicIo::AutoPtr io(new CheckedFileIo(QFile::encodeName(path).toStdString()));
    return Exiv2::ImageFactory::open(io);
}

// The maker-note value of the file and the image's size; false when the file has no
// maker note or cannot be read. Throws Exiv2's and the standard library's errors.
bool readMakerNote(const QString& path, QByteArray* value, QSize* imageSize)
{
    Exiv2::Image::AutoPtr image = openImage(path);
    if (!image.get())
        return false;
    image->readMetadata();
    if (imageSize)
        *imageSize = QSize(image->pixelWidth(), image->pixelHeight());
    Exiv2::ExifData& exif = image->exifData();
    const Exiv2::ExifData::const_iterator it = exif.findKey(Exiv2::ExifKey(makerNoteKey));
    if (it == exif.end())
        return false;
    const long size = it->size();
    if (size <= 0 || size > std::numeric_limits<int>::max() / 2)
        return false;
    QByteArray bytes(int(size), '\0');
    it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    *value = bytes;
    return true;
}

// Takes the annotation (and any maker note a camera left, which the annotation's tag
// replaces) out of the Exif data; whether there was one.
bool removeMakerNote(Exiv2::ExifData& exif)
{
    bool removed = false;
    for (Exiv2::ExifData::iterator it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        if (it->key() == makerNoteKey || group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group)) {
            it = exif.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// Writes the file's metadata with the maker note `value` (none when empty), keeping the
// rest of its metadata, or taking the metadata of `keepFrom` first when that is another
// readable file (whose thumbnail no longer shows these pixels and is left out). False
// when Exiv2 knows no such format. Throws Exiv2's and the standard library's errors.
bool writeMakerNote(const QString& path, const QByteArray& value, const QString& keepFrom)
{
    Exiv2::Image::AutoPtr image = openImage(path);
    if (!image.get())
        return false;
    image->readMetadata();
    bool changed = false;
    if (!keepFrom.isEmpty() && QFileInfo(keepFrom) != QFileInfo(path)) {
        try {
            Exiv2::Image::AutoPtr source = openImage(keepFrom);
            if (source.get()) {
                source->readMetadata();
                image->setMetadata(*source);
                Exiv2::ExifThumb(image->exifData()).erase();
                changed = true;
            }
        } catch (const Exiv2::AnyError&) {
            // An unreadable source keeps nothing of its metadata.
        }
    }
    Exiv2::ExifData& exif = image->exifData();
    changed = removeMakerNote(exif) || changed;
    if (!value.isEmpty()) {
        Exiv2::DataValue note(Exiv2::undefined);
        note.read(reinterpret_cast<const Exiv2::byte*>(value.constData()), value.size(), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey(makerNoteKey), &note);
        changed = true;
    }
    if (changed)
        image->writeMetadata();
    return true;
}

// Leaves the file without Exif data, whatever Exif data it holds; errors are ignored.
void clearExif(const QString& path)
{
    try {
        Exiv2::Image::AutoPtr image = openImage(path);
        if (!image.get())
            return;
        image->setExifData(Exiv2::ExifData());
        image->writeMetadata();
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
}

// Whether the file's maker note reads back as the value.
bool holdsMakerNote(const QString& path, const QByteArray& value)
{
    try {
        QByteArray stored;
        return readMakerNote(path, &stored, nullptr) && stored == value;
    } catch (const Exiv2::AnyError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool hasShape(const QList<ZtShape*>& shapes)
{
    return std::any_of(shapes.begin(), shapes.end(), [](const ZtShape* s) { return s != nullptr; });
}

QPoint storedPoint(const QPointF& p)
{
    return QPoint(truncatedPixel(p.x()), truncatedPixel(p.y()));
}

AnnotationRecord recordOf(const ZtShape& shape, double resolution)
{
    AnnotationRecord record;
    record.type = shape.type;
    for (const QPointF& p : shape.points)
        record.points.append(storedPoint(p));
    if (shape.type == ShapeVertical)
        record.constructionPoints = {storedPoint(shape.constructionPoint(0))};
    else if (shape.type == Shape3PtTwoCircles)
        record.constructionPoints = {storedPoint(shape.constructionPoint(0)),
                                     storedPoint(shape.constructionPoint(1))};
    record.labelPoint = storedPoint(shape.labelOffset);
    record.penWidth = shape.penWidth;
    record.color = shape.color.rgb();
    if (shape.type == ShapeText)
        record.text = shape.text();
    if (shape.type == ShapeScaleBar) {
        const double length = shape.length();
        record.scaleBarMetres = resolution != 0.0 ? length / resolution : 0.0;
        record.scaleBarPixels = resolution != 0.0 ? -1 : truncatedPixel(length);
    }
    return record;
}

QList<AnnotationRecord> recordsOf(const QList<ZtShape*>& shapes, double resolution)
{
    QList<AnnotationRecord> records;
    for (const ZtShape* shape : shapes) {
        if (shape && isStorableShapeType(shape->type))
            records.append(recordOf(*shape, resolution));
    }
    return records;
}

// How far the kind's rules may move stored point `index` in a file this program wrote.
// The writer truncates every coordinate toward zero, so a stored point lies less than one
// pixel from the drawn one in x and in y, and the difference of two such errors is
// shorter than e = 2 * sqrt(2). Equal coordinates stay equal, so a horizontal or vertical
// line needs no slack. The parallel and perpendicular kinds place point i on the line
// through point i - 1 along or across their reference line p0 p1; stored, that direction
// is turned by an angle whose sine is below e / |p1 - p0|, so the rule moves point i by
// less than e + (|p(i) - p(i-1)| + e) * e / |p1 - p0|. Points the rules move further were
// not written by this program.
double storageSlack(int type, const QList<QPointF>& stored, int index)
{
    if (type != ShapeParallel && type != ShapeTwoParallels && type != Shape4PtVertical)
        return 0.0;
    if (index < 2 || stored.size() < 2)
        return 0.0;
    const double pair = 2.0 * std::sqrt(2.0);
    const double reference =
        std::hypot(stored.at(1).x() - stored.at(0).x(), stored.at(1).y() - stored.at(0).y());
    if (reference == 0.0)
        return std::numeric_limits<double>::infinity(); // no direction survived the storage
    const QPointF reach = stored.at(index) - stored.at(index - 1);
    return pair + (std::hypot(reach.x(), reach.y()) + pair) * pair / reference + 1e-6;
}

// Whether every placed point lies where the stored one may be from the truncation alone.
bool withinStorageError(int type, const QList<QPointF>& stored, const QList<QPointF>& placed)
{
    if (placed.size() != stored.size())
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        const QPointF moved = placed.at(i) - stored.at(i);
        const double distance = std::hypot(moved.x(), moved.y());
        if (!(distance <= storageSlack(type, stored, i)))
            return false;
    }
    return true;
}

std::unique_ptr<ZtShape> shapeOf(const AnnotationRecord& record, double resolution, const QRect& area)
{
    std::unique_ptr<ZtShape> shape = createShape(record.type);
    if (!shape)
        return nullptr; // a kind this program does not draw
    if (auto* bar = dynamic_cast<ZtScaleBar*>(shape.get())) {
        double length =
            record.scaleBarPixels >= 1 ? record.scaleBarPixels : record.scaleBarMetres * resolution;
        if (!std::isfinite(length))
            length = 0.0;
        bar->setLength(std::min(length, double(area.width())));
    }
    // The points are placed in order through the kind's own rules, as when drawn: a
    // horizontal line takes its first point's y, a parallel's line end goes onto the
    // parallel. A file this program wrote comes back exactly, though: where the rules
    // move no point further than whole-pixel storage can explain, the stored points stay.
    QList<QPointF> stored;
    for (const QPoint& p : record.points)
        stored.append(QPointF(p));
    for (int i = 0; i < stored.size(); ++i)
        shape->setPoint(i, stored.at(i));
    if (withinStorageError(record.type, stored, shape->points))
        shape->points = stored;
    shape->regionStale = true;
    shape->updateDecoration();
    shape->updateConstruction();
    if (record.type == ShapeText)
        shape->setText(record.text);
    shape->labelOffset = QPointF(record.labelPoint);
    shape->penWidth = record.penWidth;
    shape->color = QColor(record.color);
    return shape;
}

// A painter on the image; formats the raster engine cannot paint on are painted through
// a 32-bit copy that is converted back when the painting ends.
class ImagePainter
{
public:
    explicit ImagePainter(QImage& image) : m_image(image)
    {
        const QImage::Format format = image.format();
        m_converted = format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                      format == QImage::Format_Indexed8;
        if (m_converted)
            m_copy =
                image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        m_painter.begin(m_converted ? &m_copy : &image);
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::HighQualityAntialiasing, true);
    }
    ~ImagePainter()
    {
        if (m_painter.isActive())
            m_painter.end();
        if (m_converted && !m_copy.isNull())
            m_image = m_copy.convertToFormat(m_image.format());
    }
    ImagePainter(const ImagePainter&) = delete;
    ImagePainter& operator=(const ImagePainter&) = delete;

    bool isActive() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }

private:
    QImage& m_image;
    QImage m_copy;
    bool m_converted = false;
    QPainter m_painter;
};

} // namespace

ZtImageAnnotator& ZtImageAnnotator::instance()
{
    static ZtImageAnnotator* annotator = new ZtImageAnnotator;
    return *annotator;
}

bool ZtImageAnnotator::writeImageAnnotation(const QString& path, double resolution,
                                            const QList<ZtShape*>& shapes, const QString& keepMetadataOf)
{
    const bool calibrated = resolution > 0.0 && std::isfinite(resolution);
    const bool store = hasShape(shapes) || calibrated;
    QByteArray value;
    if (store) {
        const QByteArray payload = buildAnnotationPayload(shapes, calibrated ? resolution : 0.0);
        if (payload.isEmpty())
            return false;
        value = annotationTagValue(payload);
    }
    try {
        if (!writeMakerNote(path, value, keepMetadataOf))
            return !store; // a format Exiv2 does not know holds nothing to keep or remove
    } catch (const Exiv2::AnyError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!store || holdsMakerNote(path, value))
        return true;
    // The format dropped the note or wrote one it cannot read back (PNG just below
    // 64 kB): leave the rest of the metadata without it, or, when even that cannot be
    // read, no Exif data, so that the file's metadata stays readable.
    try {
        writeMakerNote(path, QByteArray(), QString());
    } catch (const Exiv2::AnyError&) {
        clearExif(path);
    } catch (const std::exception&) {
        clearExif(path);
    }
    return false;
}

QList<ZtShape*> ZtImageAnnotator::readImageAnnotation(const QString& path, double& resolution)
{
    QByteArray value;
    QSize imageSize;
    try {
        if (!readMakerNote(path, &value, &imageSize))
            return {};
    } catch (const Exiv2::AnyError&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
    QByteArray payload;
    if (!annotationPayloadOf(value, &payload))
        return {};
    if (imageSize.isEmpty())
        imageSize = QImageReader(path).size();
    try {
        return parseAnnotationPayload(payload, resolution, imageSize);
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray ZtImageAnnotator::buildAnnotationPayload(const QList<ZtShape*>& shapes, double resolution) const
{
    return encodeAnnotationPayload(recordsOf(shapes, resolution), resolution);
}

qint64 ZtImageAnnotator::annotationPayloadSize(const QList<ZtShape*>& shapes) const
{
    return annotationBodySize(recordsOf(shapes, 0.0));
}

QList<ZtShape*> ZtImageAnnotator::parseAnnotationPayload(const QByteArray& payload, double& resolution,
                                                         const QSize& imageSize) const
{
    const AnnotationBounds bounds = AnnotationBounds::forImage(imageSize);
    QList<AnnotationRecord> records;
    double stored = 0.0;
    if (!decodeAnnotationPayload(payload, bounds, &stored, &records))
        return {};
    resolution = stored;
    std::vector<std::unique_ptr<ZtShape>> made;
    for (const AnnotationRecord& record : records) {
        if (std::unique_ptr<ZtShape> shape = shapeOf(record, stored, bounds.area))
            made.push_back(std::move(shape));
    }
    QList<ZtShape*> shapes;
    shapes.reserve(int(made.size()));
    for (std::unique_ptr<ZtShape>& shape : made)
        shapes.append(shape.release());
    return shapes;
}

void ZtImageAnnotator::burnShapes(const QList<ZtShape*>& shapes, QImage& image)
{
    if (shapes.isEmpty() || image.isNull())
        return;
    ImagePainter painter(image);
    if (!painter.isActive())
        return;
    setShapeDrawOffset(QPointF(0.0, 0.0));
    for (ZtShape* shape : shapes) {
        if (!shape)
            continue;
        shape->selected = false;
        if (shape->type != ShapeCalibration)
            shape->drawShape(painter.painter());
    }
}

void ZtImageAnnotator::drawInfoText(const QString& text, QImage& image)
{
    if (text.isEmpty() || image.isNull())
        return;
    ImagePainter painter(image);
    if (!painter.isActive())
        return;
    QPainter& p = painter.painter();
    p.setPen(QColor(Qt::darkGreen));
    QFont font = p.font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(QRectF(0, 0, image.width() - 20, image.height() - 20), text,
               QTextOption(Qt::AlignRight | Qt::AlignBottom));
}

#pragma GCC diagnostic pop
