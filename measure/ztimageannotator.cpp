// The image annotator: shapes to payload records and back, the maker-note tag written
// and read through Exiv2 (the written tag is read back, since Exiv2 drops a maker note
// too large for a JPEG or PNG with only a warning; the file's other metadata is kept),
// and the painting of shapes and the info text into pixels.
#include "ztimageannotator.h"

#include "annotationpayload.h"
#include "measuretools.h"
#include "regularfile.h"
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
#include <set>
#include <string>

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

// The image in the file, or null when Exiv2 knows no such format or the name names no
// regular file (another program may have put a FIFO there, whose open would wait for a
// writer). Always through a plain file: a path never becomes a web address, standard
// input or a data URI.
Exiv2::Image::AutoPtr openImage(const QString& path)
{
    if (isNoRegularFile(path))
        return Exiv2::Image::AutoPtr();
    Exiv2::BasicIo::AutoPtr io(new CheckedFileIo(QFile::encodeName(path).toStdString()));
    return Exiv2::ImageFactory::open(io);
}

bool isMakerNoteDatum(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    return datum.key() == makerNoteKey || group == "MakerNote" || Exiv2::ExifTags::isMakerGroup(group);
}

// The raw maker-note value of the Exif data; false when it holds none.
bool makerNoteValue(const Exiv2::ExifData& exif, QByteArray* value)
{
    const Exiv2::ExifData::const_iterator it = exif.findKey(Exiv2::ExifKey(makerNoteKey));
    if (it == exif.end())
        return false;
    const long size = it->size();
    if (size < 0 || size > std::numeric_limits<int>::max() / 2)
        return false;
    QByteArray bytes(int(size), '\0');
    if (size > 0)
        it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    *value = bytes;
    return true;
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
    return makerNoteValue(image->exifData(), value) && !value->isEmpty();
}

// Whether Exiv2 decoded a camera maker's note into that maker's own tags. The MakerNote
// group (where the note lies, its byte order) is added to any note under a maker's name
// Exiv2 knows, the program's own annotation too, and tells nothing.
bool holdsMakerTags(const Exiv2::ExifData& exif)
{
    return std::any_of(exif.begin(), exif.end(), [](const Exiv2::Exifdatum& datum) {
        const std::string group = datum.groupName();
        return group != "MakerNote" && Exiv2::ExifTags::isMakerGroup(group);
    });
}

// Whether the Exif data holds a maker note this program did not write: a camera's, which
// Exiv2 may have decoded into its maker's own tags, or any value that is no annotation as
// the writer stores it.
bool holdsForeignMakerNote(const Exiv2::ExifData& exif)
{
    QByteArray value;
    return (makerNoteValue(exif, &value) && !value.isEmpty() && !isWrittenAnnotation(value)) || holdsMakerTags(exif);
}

// Takes the maker note out of the Exif data: any maker note, or with annotationOnly only
// one the reader takes for an annotation (a camera's note stays). Whether one was taken.
bool removeMakerNote(Exiv2::ExifData& exif, bool annotationOnly = false)
{
    if (annotationOnly) {
        QByteArray value;
        QByteArray payload;
        if (!makerNoteValue(exif, &value) || !annotationPayloadOf(value, &payload) || holdsMakerTags(exif))
            return false;
    }
    bool removed = false;
    for (Exiv2::ExifData::iterator it = exif.begin(); it != exif.end();) {
        if (isMakerNoteDatum(*it)) {
            it = exif.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// The keys of the Exif data as the JPEG and PNG writers store it: Exiv2 leaves out the
// thumbnail and large tags when the whole passes the 64 kB a segment holds.
std::set<std::string> encodedExifKeys(const Exiv2::ExifData& exif)
{
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    Exiv2::ExifData decoded;
    if (!blob.empty())
        Exiv2::ExifParser::decode(decoded, blob.data(), uint32_t(blob.size()));
    std::set<std::string> keys;
    for (const Exiv2::Exifdatum& datum : decoded)
        keys.insert(datum.key());
    return keys;
}

void addMakerNote(Exiv2::ExifData& exif, const QByteArray& value)
{
    Exiv2::DataValue note(Exiv2::undefined);
    note.read(reinterpret_cast<const Exiv2::byte*>(value.constData()), value.size(), Exiv2::littleEndian);
    exif.add(Exiv2::ExifKey(makerNoteKey), &note);
}

// Writes the file's metadata with the maker note `value` in place of any maker note it
// held, or with `value` empty without an annotation (a camera's maker note then stays),
// keeping the rest of its metadata, or taking the metadata of `keepFrom` first when that is another
// readable file (whose thumbnail no longer shows these pixels and is left out). Metadata
// Exiv2 refuses as corrupt counts as none. False when Exiv2 knows no such format or
// cannot write its Exif data. Throws Exiv2's and the standard library's errors.
bool writeMakerNote(const QString& path, const QByteArray& value, const QString& keepFrom,
                    bool keepCameraNote = true)
{
    Exiv2::Image::AutoPtr image = openImage(path);
    if (!image.get())
        return false;
    // A format whose Exif data Exiv2 cannot write (BMP, GIF) holds none to keep or remove.
    if (!(Exiv2::ImageFactory::checkMode(image->imageType(), Exiv2::mdExif) & Exiv2::amWrite))
        return false;
    bool changed = false;
    try {
        image->readMetadata();
    } catch (const Exiv2::AnyError& error) {
        // A corrupt Exif text chunk, which Qt writes back from a PNG's text, gives the
        // reader nothing either: metadata Exiv2 reads takes its place.
        if (error.code() != Exiv2::kerCorruptedMetadata)
            throw;
        image->clearMetadata();
        changed = true;
    }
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
    const bool removed = removeMakerNote(image->exifData(), value.isEmpty() && keepCameraNote);
    changed = removed || changed;
    if (!value.isEmpty()) {
        if (removed) {
            // While the file still holds a maker note, Exiv2 writes a new one under a
            // maker's name it knows as that maker's directory (empty here): the old note
            // leaves the file first.
            image->writeMetadata();
            image = openImage(path);
            if (!image.get())
                return false;
            image->readMetadata();
        }
        addMakerNote(image->exifData(), value);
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

// Whether the file holds a maker note the reader takes for an annotation; false when
// it cannot be read, as the reader then finds none either.
bool holdsAnnotation(const QString& path)
{
    try {
        QByteArray value;
        QByteArray payload;
        return readMakerNote(path, &value, nullptr) && annotationPayloadOf(value, &payload);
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

// The points a record of the type holds whatever the shape has: those of the kinds the
// tools make click by click. The polygon, curve, point and scale bar hold the points they
// have (0 here).
int recordPointCount(int type)
{
    switch (type) {
    case ShapePolygon:
    case ShapeCurve:
    case ShapePoint:
    case ShapeScaleBar:
        return 0;
    default:
        return pointsToComplete(type);
    }
}

// A shape left unfinished (its tool changed, or the image was saved, before its last
// click) lacks points its record holds, which would be stored as zeros and come back at
// the image's corner, and may have one that follows the mouse, where nobody clicked. It
// is stored with the points its clicks placed, as if the clicks it lacks had been made at
// the last of them, through its kind's rules. Null when the shape lacks none.
std::unique_ptr<ZtShape> completedCopy(const ZtShape& shape)
{
    const int count = recordPointCount(shape.type);
    const int placed = shape.placedPoints >= 1 ? std::min(shape.placedPoints, int(shape.points.size()))
                                               : int(shape.points.size());
    if (placed == 0 || (placed == shape.points.size() && placed >= count))
        return nullptr;
    std::unique_ptr<ZtShape> copy = copyShape(shape);
    if (!copy)
        return nullptr;
    while (copy->points.size() > placed)
        copy->removeLastPoint();
    const QPointF last = copy->points.last();
    for (int i = copy->points.size(); i < count; ++i)
        copy->setPoint(i, last);
    return copy;
}

AnnotationRecord recordOf(const ZtShape& drawn, double resolution)
{
    const std::unique_ptr<ZtShape> completed = completedCopy(drawn);
    const ZtShape& shape = completed ? *completed : drawn;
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

// Whether whole-pixel storage explains the difference between the stored points and
// where the kind's rules place them, i.e. whether a shape drawn through the rules can
// have been stored as these points. The writer truncates every coordinate toward zero,
// so a stored coordinate v came from [v, v + 1) when positive, (v - 1, v] when negative
// and (-1, 1) when 0 (saturated ends reach on without bound). The rules that move points
// on reading keep a point as its kind's rules would have it already:
// - equal coordinates (a horizontal or vertical line) stay equal when truncated, so any
//   point the rules move is not explained;
// - the parallel and perpendicular kinds place the second point of each of their lines
//   so that the line runs along (or across) the reference line p0 p1. A drawn shape had
//   one direction d of the reference with every line along d (or across it); stored, the
//   reference and each line are differences of two points, each lying in a box of
//   differences. The points are explained exactly when one line direction runs through
//   every such box (the across lines turned by a right angle first).
struct CoordinateRange {
    double low;
    double high;
};

CoordinateRange truncationRange(double stored)
{
    // Far beyond any image: the line through such boxes is as good as any.
    constexpr double unbounded = 1e12;
    if (stored >= pixelCoordinateLimit)
        return {stored, unbounded};
    if (stored <= -pixelCoordinateLimit)
        return {-unbounded, stored};
    if (stored > 0.0)
        return {stored, stored + 1.0};
    if (stored < 0.0)
        return {stored - 1.0, stored};
    return {-1.0, 1.0};
}

// The closed box of the differences `to - from` of two points stored as these.
struct DifferenceBox {
    CoordinateRange x;
    CoordinateRange y;
};

DifferenceBox differenceBox(const QPointF& from, const QPointF& to)
{
    const CoordinateRange fx = truncationRange(from.x());
    const CoordinateRange fy = truncationRange(from.y());
    const CoordinateRange tx = truncationRange(to.x());
    const CoordinateRange ty = truncationRange(to.y());
    return {{tx.low - fx.high, tx.high - fx.low}, {ty.low - fy.high, ty.high - fy.low}};
}

// A box turned by a right angle: (x, y) -> (-y, x).
DifferenceBox turned(const DifferenceBox& box)
{
    return {{-box.y.high, -box.y.low}, box.x};
}

// The line directions through a box, as angles modulo pi: [start, start + width].
struct DirectionArc {
    double start = 0.0;
    double width = M_PI; // every direction
};

DirectionArc directionsThrough(const DifferenceBox& box)
{
    const bool holdsOrigin =
        box.x.low <= 0.0 && box.x.high >= 0.0 && box.y.low <= 0.0 && box.y.high >= 0.0;
    if (holdsOrigin)
        return {};
    // A box apart from the origin is seen from it under an angle below pi: the corners'
    // angles, taken around the centre's, span it.
    const double centre = std::atan2((box.y.low + box.y.high) / 2.0, (box.x.low + box.x.high) / 2.0);
    double low = 0.0;
    double high = 0.0;
    for (double x : {box.x.low, box.x.high}) {
        for (double y : {box.y.low, box.y.high}) {
            const double off = std::remainder(std::atan2(y, x) - centre, 2.0 * M_PI);
            low = std::min(low, off);
            high = std::max(high, off);
        }
    }
    DirectionArc arc;
    arc.width = std::min(high - low, M_PI);
    arc.start = centre + low;
    arc.start -= M_PI * std::floor(arc.start / M_PI);
    return arc;
}

bool arcHolds(const DirectionArc& arc, double angle)
{
    // Rounding of the corner angles only: two directions of whole-pixel differences
    // within the coordinate limit differ by more than 1e-11.
    constexpr double tolerance = 1e-12;
    double off = angle - arc.start;
    off -= M_PI * std::floor(off / M_PI);
    return off <= arc.width + tolerance || off >= M_PI - tolerance;
}

// Whether one direction lies in every arc: if the arcs meet, the start of one of them
// lies in all.
bool arcsMeet(const QVector<DirectionArc>& arcs)
{
    for (const DirectionArc& candidate : arcs) {
        if (std::all_of(arcs.begin(), arcs.end(),
                        [&](const DirectionArc& arc) { return arcHolds(arc, candidate.start); }))
            return true;
    }
    return arcs.isEmpty();
}

bool storageExplains(int type, const QList<QPointF>& stored, const QList<QPointF>& placed)
{
    if (placed.size() != stored.size())
        return false;
    // The lines each kind's rules keep along (or across) its reference line, by their
    // first and second point.
    QVector<QPair<int, int>> lines;
    bool across = false;
    if (type == ShapeParallel) {
        lines = {{2, 3}};
    } else if (type == ShapeTwoParallels) {
        lines = {{2, 3}, {4, 5}, {6, 7}};
    } else if (type == Shape4PtVertical) {
        lines = {{2, 3}};
        across = true;
    }
    QVector<DirectionArc> arcs;
    QVector<bool> ruled(stored.size(), false);
    if (stored.size() >= 2)
        arcs.append(directionsThrough(differenceBox(stored.at(0), stored.at(1))));
    for (const QPair<int, int>& line : qAsConst(lines)) {
        if (line.second >= stored.size())
            continue;
        const DifferenceBox box = differenceBox(stored.at(line.first), stored.at(line.second));
        arcs.append(directionsThrough(across ? turned(box) : box));
        ruled[line.second] = true;
    }
    // Every point the rules do not place along a line must come back where it was.
    for (int i = 0; i < stored.size(); ++i) {
        if (!ruled.at(i) && placed.at(i) != stored.at(i))
            return false;
    }
    return arcsMeet(arcs);
}

std::unique_ptr<ZtShape> shapeOf(const AnnotationRecord& record, double resolution, const QRect& area,
                                 const QSize& imageSize)
{
    std::unique_ptr<ZtShape> shape = createShape(record.type);
    if (!shape)
        return nullptr; // a kind this program does not draw
    if (auto* bar = dynamic_cast<ZtScaleBar*>(shape.get())) {
        double length =
            record.scaleBarPixels >= 1 ? record.scaleBarPixels : record.scaleBarMetres * resolution;
        if (!std::isfinite(length))
            length = 0.0;
        // The bar comes back as long as the scale-bar dialog let it be drawn on this image;
        // on an image of unknown size, no longer than the area points may lie in.
        const QSizeF image = imageSize.isValid() ? QSizeF(imageSize) : QSizeF();
        if (longestScaleBar(image) <= 0.0)
            length = std::min(length, double(area.width()));
        bar->setLength(length, image);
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
    if (storageExplains(record.type, stored, shape->points))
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
        writeMakerNote(path, QByteArray(), QString(), false);
    } catch (const Exiv2::AnyError&) {
        clearExif(path);
    } catch (const std::exception&) {
        clearExif(path);
    }
    return false;
}

bool ZtImageAnnotator::removeImageAnnotation(const QString& path, const QString& keepMetadataOf)
{
    try {
        // A maker note the first pass keeps for a camera's while it reads as an
        // annotation goes all the same.
        if (writeMakerNote(path, QByteArray(), keepMetadataOf) && holdsAnnotation(path))
            writeMakerNote(path, QByteArray(), QString(), false);
    } catch (const Exiv2::AnyError&) {
        return false; // a rewrite that failed may have left the file incomplete
    } catch (const std::exception&) {
        return false;
    }
    return !holdsAnnotation(path);
}

ZtImageAnnotator::SaveEffects ZtImageAnnotator::annotationSaveEffects(const QString& metadataOf,
                                                                     const QString& format, double resolution,
                                                                     const QList<ZtShape*>& shapes,
                                                                     bool keepThumbnail) const
{
    SaveEffects effects;
    const bool calibrated = resolution > 0.0 && std::isfinite(resolution);
    if (metadataOf.isEmpty() || !(hasShape(shapes) || calibrated))
        return effects;
    const QString lower = format.toLower();
    const bool sizeLimited =
        lower == QLatin1String("jpg") || lower == QLatin1String("jpeg") || lower == QLatin1String("png");
    try {
        Exiv2::Image::AutoPtr image = openImage(metadataOf);
        if (!image.get())
            return effects;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        effects.replacesForeignMakerNote = holdsForeignMakerNote(exif);
        if (!sizeLimited || exif.empty())
            return effects;
        const QByteArray payload = buildAnnotationPayload(shapes, calibrated ? resolution : 0.0);
        if (payload.isEmpty())
            return effects;
        // As writeImageAnnotation composes it: the kept metadata without its maker note,
        // then with the annotation. What the first keeps and the second does not is what
        // the annotation would push out.
        if (!keepThumbnail)
            Exiv2::ExifThumb(exif).erase();
        removeMakerNote(exif);
        const std::set<std::string> alone = encodedExifKeys(exif);
        addMakerNote(exif, annotationTagValue(payload));
        const std::set<std::string> together = encodedExifKeys(exif);
        for (const std::string& key : alone) {
            if (!together.count(key))
                effects.droppedTags << QString::fromStdString(key);
        }
    } catch (const Exiv2::AnyError&) {
        // What cannot be read here, the write reports.
    } catch (const std::exception&) {
    }
    return effects;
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
        if (std::unique_ptr<ZtShape> shape = shapeOf(record, stored, bounds.area, imageSize))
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
