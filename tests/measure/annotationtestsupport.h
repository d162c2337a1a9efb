// Fixture of the annotation tests: shapes of every storable kind, payloads to spoil,
// fields read and written at payload offsets, test pictures in JPEG, PNG and TIFF files,
// raw maker notes written with Exiv2, and the exiv2 tool's report of a file's maker note.
#pragma once

#include "annotationpayload.h"
#include "measuretestsupport.h"
#include "shapefactory.h"
#include "ztimageannotator.h"
#include "ztscalebar.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstring>
#include <memory>

typedef QList<QPointF> Points;

const QByteArray tagPrefix = QByteArray::fromHex("0D78F9549A0AC04988881FE8E570874A");
const QByteArray payloadConstant = QByteArray::fromHex("E102A12ECF6BAE4F90A77208805EADE6");

// Owns the shapes of a list.
struct ShapeList {
    QList<ZtShape*> shapes;
    ShapeList() = default;
    explicit ShapeList(const QList<ZtShape*>& list) : shapes(list) {}
    ~ShapeList() { qDeleteAll(shapes); }
    ShapeList(const ShapeList&) = delete;
    ShapeList& operator=(const ShapeList&) = delete;
    void add(ZtShape* shape) { shapes.append(shape); }
};

inline ZtShape* makeShape(int type, const Points& points)
{
    ZtShape* shape = createShape(type).release();
    if (!shape)
        return nullptr;
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    return shape;
}

inline qint32 int32At(const QByteArray& bytes, qint64 offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

inline double doubleAt(const QByteArray& bytes, qint64 offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void putInt32(QByteArray& bytes, qint64 offset, qint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Body offsets of the payload: the body starts after constant, digest and total.
constexpr int body = 36;
constexpr int firstRecord = body + 156;

// A valid payload of a rectangle (10, 20)-(60, 70) and a point (77, 66) at 250000
// pixels per metre, for the corrupt cases to spoil.
constexpr int secondRecord = firstRecord + 225;
constexpr int payloadEnd = secondRecord + 201;

inline QByteArray rectAndPointPayload()
{
    ShapeList list;
    list.add(makeShape(ShapeRect, {{10, 20}, {60, 70}}));
    list.add(makeShape(ShapePoint, {{77, 66}}));
    return ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 250000.0);
}

// A payload of one record of the size, kind and fields given (offsets in the record).
inline QByteArray oneRecordPayload(qint64 size, int kind, const QList<QPair<int, qint32>>& fields)
{
    QByteArray payload = rectAndPointPayload().left(firstRecord) + QByteArray(int(size), '\0');
    putInt32(payload, body + 20, 1);
    putInt32(payload, firstRecord, qint32(size));
    putInt32(payload, firstRecord + 4, kind);
    for (const auto& field : fields)
        putInt32(payload, firstRecord + field.first, field.second);
    return payload;
}

inline void putDouble(QByteArray& bytes, qint64 offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, bytes.data() + offset);
}

// A 200 x 150 picture with a gradient, so lost or shifted pixels show.
inline QImage testPicture()
{
    QImage image(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
    }
    return image;
}

inline QString writeImage(const QString& dir, const QString& suffix)
{
    const QString path = dir + "/image." + suffix;
    return testPicture().save(path) ? path : QString();
}

// The file's pixels are the picture's (exactly for the lossless formats).
inline bool keepsPixels(const QString& path)
{
    const QImage read = QImage(path).convertToFormat(QImage::Format_RGB32);
    return path.endsWith(".jpg") ? read.size() == QSize(200, 150) : read == testPicture();
}

// Writes a raw maker-note value, as another program might.
inline bool writeMakerNote(const QString& path, const QByteArray& value)
{
    try {
        Exiv2::DataValue note(Exiv2::undefined);
        note.read(reinterpret_cast<const Exiv2::byte*>(value.constData()), value.size(), Exiv2::littleEndian);
        Exiv2::ExifData exif;
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &note);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
#pragma GCC diagnostic pop
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// The file opened by Exiv2 with its metadata read. Throws Exiv2's errors.
inline std::unique_ptr<Exiv2::Image> openWithMetadata(const QString& path)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
#pragma GCC diagnostic pop
    image->readMetadata();
    return std::unique_ptr<Exiv2::Image>(image.release());
}

// Stores what a camera puts in its pictures' Exif data: maker, model, exposure time, a
// maker note of its own and a thumbnail.
inline bool writeCameraExif(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Testmaker";
        exif["Exif.Image.Model"] = "Bench 5M";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        const QByteArray note("TESTMAKER\0\1\2\3", 13);
        Exiv2::DataValue raw(Exiv2::undefined);
        raw.read(reinterpret_cast<const Exiv2::byte*>(note.constData()), note.size(), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &raw);
        QByteArray thumbnail;
        QBuffer buffer(&thumbnail);
        buffer.open(QIODevice::WriteOnly);
        QImage(40, 30, QImage::Format_RGB32).save(&buffer, "JPG");
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                thumbnail.size());
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// The camera fields writeCameraExif stores, as the file has them ("" for one it lacks):
// maker, model, exposure time.
inline QStringList cameraExif(const QString& path)
{
    QStringList fields;
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        const Exiv2::ExifData& exif = image->exifData();
        for (const char* key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.ExposureTime"}) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            fields << (it == exif.end() ? QString() : QString::fromStdString(it->toString()));
        }
    } catch (const Exiv2::AnyError&) {
    }
    return fields;
}

inline const QStringList cameraFields{"Testmaker", "Bench 5M", "1/125"};

// Whether the file's Exif data holds a thumbnail.
inline bool hasExifThumbnail(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        return Exiv2::ExifThumbC(image->exifData()).copy().size_ > 0;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// The file's raw maker note; empty when it has none.
inline QByteArray makerNote(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
        if (it == exif.end() || it->size() <= 0)
            return QByteArray();
        QByteArray bytes(int(it->size()), '\0');
        it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
        return bytes;
    } catch (const Exiv2::AnyError&) {
        return QByteArray();
    }
}

// Whether Exiv2 reads the file's metadata without an error.
inline bool exiv2ReadsMetadata(const QString& path)
{
    try {
        openWithMetadata(path);
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// Saves the picture as a PNG whose Exif text chunk (the one Qt writes back from a
// decoded PNG's text) promises more bytes than it holds, so that Exiv2 refuses the
// file's metadata as corrupt.
inline bool savePngWithUnreadableExif(QImage picture, const QString& path)
{
    picture.setText("Raw profile type exif", "\nexif\n    1000\n457869660000\n");
    return picture.save(path, "PNG") && !exiv2ReadsMetadata(path);
}

// What the exiv2 tool reports for the maker note: its type, count and bytes; empty when
// the tool finds none.
struct ToolReport {
    QString type;
    int count = -1;
    QList<int> bytes;
};

inline ToolReport exiv2Report(const QString& path)
{
    QProcess tool;
    tool.start("exiv2", {"-g", "Exif.Photo.MakerNote", "-Pkyct", path});
    tool.waitForFinished(30000);
    const QStringList fields = QString::fromLocal8Bit(tool.readAllStandardOutput()).simplified().split(' ');
    ToolReport report;
    if (fields.size() < 3 || fields.at(0) != "Exif.Photo.MakerNote")
        return report;
    report.type = fields.at(1);
    report.count = fields.at(2).toInt();
    for (int i = 3; i < fields.size() && i < 3 + 16; ++i)
        report.bytes.append(fields.at(i).toInt());
    return report;
}

inline bool haveExiv2Tool()
{
    return !QStandardPaths::findExecutable("exiv2").isEmpty();
}

// Sample points of every storable type on a 200 x 150 image, with the points each kind
// needs when complete.
inline Points samplePoints(int type)
{
    switch (type) {
    case ShapeRect:
        return {{10, 20}, {60, 70}};
    case ShapeEllipse:
        return {{20, 30}, {90, 80}};
    case ShapePolygon:
        return {{10, 10}, {50, 12}, {40, 60}, {12, 50}, {5, 30}};
    case ShapeHLine:
        return {{10, 40}, {120, 40}};
    case ShapeVLine:
        return {{30, 10}, {30, 100}};
    case ShapeArbLine:
        return {{10, 10}, {100, 90}};
    case ShapeArrow:
        return {{15, 100}, {150, 20}};
    case ShapePoint:
        return {{77, 66}};
    case ShapeAngle:
        return {{10, 100}, {60, 100}, {60, 50}};
    case Shape4PtAngle:
        return {{10, 10}, {60, 10}, {20, 40}, {70, 90}};
    case ShapeParallel:
        return {{10, 10}, {100, 12}, {30, 60}, {90, 62}};
    case ShapeTwoParallels:
        return {{10, 10}, {100, 10}, {10, 40}, {100, 40}, {10, 80}, {100, 80}, {10, 120}, {100, 120}};
    case ShapeVertical:
        return {{10, 10}, {100, 10}, {50, 60}};
    case Shape4PtVertical:
        return {{10, 10}, {100, 20}, {40, 60}, {80, 90}};
    case ShapeCircle:
        return {{100, 75}, {103, 79}};
    case Shape2PtCircle:
        return {{50, 50}, {90, 50}};
    case Shape3PtCircle:
        return {{50, 20}, {80, 50}, {50, 80}};
    case ShapeCurve:
        return {{10, 10}, {12, 13}, {15, 17}, {20, 20}, {26, 22}, {33, 23}};
    case ShapeAnnulus:
        return {{100, 75}, {120, 75}, {140, 75}};
    case ShapeTwoCircles:
        return {{40, 40}, {60, 40}, {120, 90}, {150, 90}};
    case Shape3PtTwoCircles:
        return {{40, 20}, {60, 40}, {40, 60}, {120, 50}, {140, 70}, {120, 90}};
    case ShapeArc:
        return {{20, 100}, {60, 60}, {100, 100}};
    case ShapeText:
        return {{20, 20}, {120, 60}};
    case ShapeScaleBar:
        return {{100, 120}};
    default:
        return {};
    }
}

inline ZtShape* sampleShape(int type)
{
    ZtShape* shape = createShape(type).release();
    if (!shape)
        return nullptr;
    if (auto* bar = dynamic_cast<ZtScaleBar*>(shape))
        bar->setLength(50.7);
    const Points points = samplePoints(type);
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i) + QPointF(0.6, 0.3));
    if (type == ShapeText)
        shape->setText(QString::fromUtf8("Zelle \xc3\xa4 1"));
    shape->labelOffset = QPointF(3.7, -5.2);
    shape->penWidth = 3;
    shape->color = QColor(10, 200, 30);
    return shape;
}

inline QPointF truncated(const QPointF& p)
{
    return QPointF(std::trunc(p.x()), std::trunc(p.y()));
}
