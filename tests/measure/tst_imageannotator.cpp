// The image annotation: the payload byte for byte, every storable shape kind through
// JPEG, PNG and TIFF files (checked also with the exiv2 tool), corrupt annotations, the
// writer's failure when a format drops the tag, and shapes and text burned into pixels.
#include "annotationpayload.h"
#include "measuretestsupport.h"
#include "shapefactory.h"
#include "shapegeometry.h"
#include "ztimageannotator.h"
#include "ztscalebar.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

typedef QList<QPointF> Points;

namespace {

const QByteArray tagPrefix = QByteArray::fromHex("0D78F9549A0AC04988881FE8E570874A");
const QByteArray payloadConstant = QByteArray::fromHex("E102A12ECF6BAE4F90A77208805EADE6");

// A shape of any type number, for the types no kind is built for here (cross lines).
class StubShape : public ZtShape
{
public:
    explicit StubShape(int type) : ZtShape(type) {}
    QRegion hitRegion(int) const override { return QRegion(); }
    void paint(QPainter&) const override {}
};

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

ZtShape* makeShape(int type, const Points& points)
{
    ZtShape* shape = createShape(type).release();
    if (!shape)
        return nullptr;
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    return shape;
}

qint32 int32At(const QByteArray& bytes, qint64 offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

double doubleAt(const QByteArray& bytes, qint64 offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void putInt32(QByteArray& bytes, qint64 offset, qint32 value)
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

QByteArray rectAndPointPayload()
{
    ShapeList list;
    list.add(makeShape(ShapeRect, {{10, 20}, {60, 70}}));
    list.add(makeShape(ShapePoint, {{77, 66}}));
    return ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 250000.0);
}

// A payload of one record of the size, kind and fields given (offsets in the record).
QByteArray oneRecordPayload(qint64 size, int kind, const QList<QPair<int, qint32>>& fields)
{
    QByteArray payload = rectAndPointPayload().left(firstRecord) + QByteArray(int(size), '\0');
    putInt32(payload, body + 20, 1);
    putInt32(payload, firstRecord, qint32(size));
    putInt32(payload, firstRecord + 4, kind);
    for (const auto& field : fields)
        putInt32(payload, firstRecord + field.first, field.second);
    return payload;
}

void putDouble(QByteArray& bytes, qint64 offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, bytes.data() + offset);
}

QString writeImage(const QString& dir, const QString& suffix, int w = 200, int h = 150)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    const QString path = dir + "/image." + suffix;
    return image.save(path) ? path : QString();
}

// Writes a raw maker-note value, as another program might.
bool writeMakerNote(const QString& path, const QByteArray& value)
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

// What the exiv2 tool reports for the maker note: its type, count and bytes; empty when
// the tool finds none.
struct ToolReport {
    QString type;
    int count = -1;
    QList<int> bytes;
};

ToolReport exiv2Report(const QString& path)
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

bool haveExiv2Tool()
{
    return !QStandardPaths::findExecutable("exiv2").isEmpty();
}

// Sample points of every storable type on a 200 x 150 image, with the points each kind
// needs when complete.
Points samplePoints(int type)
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

ZtShape* sampleShape(int type)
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

QPointF truncated(const QPointF& p)
{
    return QPointF(std::trunc(p.x()), std::trunc(p.y()));
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The smallest rectangle of pixels that differ from white.
QRect inkRect(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

class TestImageAnnotator : public QObject
{
    Q_OBJECT

private slots:
    void init() { setShapeImageSize(QSizeF(200, 150)); }

    void theInstanceIsOne() { QCOMPARE(&ZtImageAnnotator::instance(), &ZtImageAnnotator::instance()); }

    // The payload byte for byte: constant, digest, total, body head and a record head.
    void thePayloadIsLaidOutAsStored()
    {
        MeasureFixture fixture;
        ShapeList list;
        list.add(makeShape(ShapeRect, {{10.9, 20.2}, {-0.7, 12.9}}));
        list.shapes.first()->labelOffset = QPointF(-3.9, 4.2);
        list.shapes.first()->penWidth = 2;
        list.shapes.first()->color = QColor(0x11, 0x22, 0x33);
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 250000.0);

        QCOMPARE(ZtImageAnnotator::instance().annotationPayloadSize(list.shapes), qint64(156 + 225));
        QCOMPARE(payload.size(), 36 + 156 + 225);
        QCOMPARE(payload.left(16), payloadConstant);
        QCOMPARE(int32At(payload, 32), payload.size());
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(payload.mid(32));
        QCOMPARE(payload.mid(16, 16), md5.result());

        QCOMPARE(int32At(payload, body + 0), 1);
        QCOMPARE(int32At(payload, body + 4), -1);
        QCOMPARE(int32At(payload, body + 8), 0);
        QCOMPARE(doubleAt(payload, body + 12), 250000.0);
        QCOMPARE(int32At(payload, body + 20), 1);
        QCOMPARE(int32At(payload, body + 24), 1);
        QCOMPARE(payload.mid(body + 28, 128), QByteArray(128, '\0'));

        const QByteArray record = payload.mid(firstRecord);
        QCOMPARE(int32At(record, 0), 225);
        QCOMPARE(int32At(record, 4), 3);
        // Truncated toward zero: (-0.7, 12.9) is stored as (0, 12).
        QCOMPARE(int32At(record, 8), 10);
        QCOMPARE(int32At(record, 12), 20);
        QCOMPARE(int32At(record, 16), 0);
        QCOMPARE(int32At(record, 20), 12);
        QCOMPARE(int32At(record, 24), 1);
        QCOMPARE(int32At(record, 32), 2);
        QCOMPARE(int32At(record, 36), 1);
        QCOMPARE(quint32(int32At(record, 40)), 0x00332211u);
        QCOMPARE(int(quint8(record.at(60))), 3);
        QCOMPARE(int32At(record, 61), -3);
        QCOMPARE(int32At(record, 65), 4);
        QCOMPARE(int32At(record, 197), 0);
        QCOMPARE(int32At(record, 205), 0);
    }

    void recordSizesFollowPointsAndText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("text of three characters") << int(ShapeText) << 2 << "abc" << 309;
        QTest::newRow("empty text") << int(ShapeText) << 2 << "" << 303;
        QTest::newRow("polygon of 5 points") << int(ShapePolygon) << 5 << "" << 241;
        QTest::newRow("point") << int(ShapePoint) << 1 << "" << 201;
        QTest::newRow("arrow") << int(ShapeArrow) << 2 << "" << 225;
        QTest::newRow("scale bar") << int(ShapeScaleBar) << 1 << "" << 229;
    }
    void recordSizesFollowPointsAndText()
    {
        MeasureFixture fixture;
        QFETCH(int, type);
        QFETCH(int, pointCount);
        QFETCH(QString, text);
        QFETCH(int, size);
        ShapeList list;
        list.add(makeShape(type, samplePoints(type).mid(0, pointCount)));
        list.shapes.first()->setText(text);
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        QCOMPARE(payload.size(), 36 + 156 + size);
        QCOMPARE(int32At(payload, firstRecord), size);
        if (type == ShapeText) {
            QCOMPARE(int32At(payload, firstRecord + 297), text.size() + 1);
            QCOMPARE(int32At(payload, firstRecord + 24), 0);
            QCOMPARE(payload.mid(firstRecord + 301, 2 * text.size() + 2),
                     QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size()) +
                         QByteArray(2, '\0'));
        }
    }

    void scaleBarsStoreTheirLengthByResolution_data()
    {
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("metres");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("readLength");
        QTest::newRow("uncalibrated") << 0.0 << 0.0 << 150 << 150.0;
        QTest::newRow("1e6 pixels per metre") << 1e6 << 0.0001507 << -1 << 150.7;
    }
    void scaleBarsStoreTheirLengthByResolution()
    {
        MeasureFixture fixture;
        setShapeImageSize(QSizeF(1000, 800));
        QFETCH(double, resolution);
        QFETCH(double, metres);
        QFETCH(int, pixels);
        QFETCH(double, readLength);
        ShapeList list;
        auto* bar = new ZtScaleBar;
        bar->setLength(150.7);
        bar->setPoint(0, QPointF(500, 400));
        list.add(bar);
        const QByteArray payload =
            ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, resolution);
        QCOMPARE(int32At(payload, firstRecord + 197), 20);
        QCOMPARE(int32At(payload, firstRecord + 205), 0xffffff);
        QVERIFY(std::abs(doubleAt(payload, firstRecord + 209) - metres) < 1e-15);
        QCOMPARE(int32At(payload, firstRecord + 217), pixels);

        double read = -1.0;
        ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(payload, read, QSize(1000, 800)));
        QCOMPARE(read, resolution);
        QCOMPARE(back.shapes.size(), 1);
        QVERIFY(std::abs(back.shapes.first()->length() - readLength) < 1e-9);
        QCOMPARE(back.shapes.first()->points, Points({{500, 400}}));
    }

    // Cross lines are left out; with nothing else and no resolution the tag still holds
    // the empty record list.
    void crossLinesAreNotStored()
    {
        MeasureFixture fixture;
        ShapeList list;
        list.add(new StubShape(ShapeCrossHLine));
        list.add(new StubShape(ShapeCrossVLine));
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        QCOMPARE(annotationTagValue(payload).size(), 208);
        QCOMPARE(int32At(payload, body + 20), 0);

        list.add(makeShape(ShapeRect, {{1, 2}, {30, 40}}));
        const QByteArray withRect = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        QCOMPARE(int32At(withRect, body + 20), 1);
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(withRect, resolution));
        QCOMPARE(back.shapes.size(), 1);
        QCOMPARE(back.shapes.first()->type, int(ShapeRect));
    }

    // Every storable kind through every format: points truncated, label offset, pen
    // width, colour, text, scale-bar length and the resolution come back; the exiv2
    // tool sees the tag with the size written.
    void everyKindRoundTrips_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("type");
        for (const char* suffix : {"jpg", "png", "tif"}) {
            for (int type = 0; type < ShapeCalibration; ++type)
                QTest::newRow(qPrintable(QString("%1 type %2").arg(suffix).arg(type)))
                    << QString(suffix) << type;
        }
    }
    void everyKindRoundTrips()
    {
        MeasureFixture fixture;
        QFETCH(QString, suffix);
        QFETCH(int, type);
        ShapeList list;
        ZtShape* shape = sampleShape(type);
        if (!shape)
            QSKIP("no kind of this type is built yet");
        list.add(shape);
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), suffix);
        QVERIFY(!path.isEmpty());
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 250000.0, list.shapes));

        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(resolution, 250000.0);
        QCOMPARE(back.shapes.size(), 1);
        const ZtShape* read = back.shapes.first();
        QCOMPARE(read->type, type);
        Points expected;
        for (const QPointF& p : shape->points)
            expected.append(truncated(p));
        QCOMPARE(read->points, expected);
        QCOMPARE(read->penWidth, 3);
        QCOMPARE(read->color, QColor(10, 200, 30));
        if (type == ShapeText) {
            QCOMPARE(read->text(), shape->text());
            QCOMPARE(read->labelOffset, expected.first());
        } else {
            QCOMPARE(read->labelOffset, QPointF(3, -5));
        }
        if (type == ShapeScaleBar)
            QVERIFY(std::abs(read->length() - 50.7) < 1e-9);
        QVERIFY(!QImage(path).isNull());

        if (!haveExiv2Tool())
            QSKIP("the exiv2 tool is not installed");
        const ToolReport report = exiv2Report(path);
        QCOMPARE(report.type, QString("Undefined"));
        QCOMPARE(report.count,
                 16 + ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 250000.0).size());
        QList<int> prefix;
        for (char c : tagPrefix)
            prefix.append(quint8(c));
        QCOMPARE(report.bytes, prefix);
    }

    // Several kinds in one file come back in order.
    void aMixedListKeepsItsOrder()
    {
        MeasureFixture fixture;
        ShapeList list;
        for (int type :
             {int(ShapeText), int(ShapeRect), int(ShapePolygon), int(ShapeScaleBar), int(ShapePoint)})
            list.add(sampleShape(type));
        list.add(new StubShape(ShapeCrossVLine));
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "png");
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, list.shapes));
        double resolution = 7.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(resolution, 0.0);
        QList<int> types;
        for (const ZtShape* s : back.shapes)
            types.append(s->type);
        QCOMPARE(types, QList<int>({ShapeText, ShapeRect, ShapePolygon, ShapeScaleBar, ShapePoint}));
        // Uncalibrated scale bars keep their whole pixels.
        QCOMPARE(back.shapes.at(3)->length(), 50.0);
    }

    void nothingToWriteLeavesTheFileAlone()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, {}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        double resolution = 5.0;
        QVERIFY(ZtImageAnnotator::instance().readImageAnnotation(path, resolution).isEmpty());
        QCOMPARE(resolution, 5.0);
    }

    void aResolutionAloneTravels()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "tif");
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 250000.0, {}));
        double resolution = 0.0;
        QVERIFY(ZtImageAnnotator::instance().readImageAnnotation(path, resolution).isEmpty());
        QCOMPARE(resolution, 250000.0);
    }

    // A foreign maker note, one of only the prefix, and files without Exif or that are no
    // image give no shapes and leave the resolution alone.
    void foreignOrMissingNotesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("only the prefix") << tagPrefix;
        QTest::newRow("a camera maker's note") << QByteArray("Nikon\0\2\0\0\0II*\0\10\0\0\0", 18);
        QTest::newRow("prefix with one byte changed")
            << QByteArray(tagPrefix).replace(3, 1, "x") + QByteArray(400, '\0');
    }
    void foreignOrMissingNotesAreIgnored()
    {
        MeasureFixture fixture;
        QFETCH(QByteArray, value);
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "jpg");
        QVERIFY(writeMakerNote(path, value));
        double resolution = 0.0;
        QVERIFY(ZtImageAnnotator::instance().readImageAnnotation(path, resolution).isEmpty());
        QCOMPARE(resolution, 0.0);
    }

    void filesWithoutAnnotationGiveNothing()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        double resolution = 3.0;
        QVERIFY(ZtImageAnnotator::instance()
                    .readImageAnnotation(writeImage(dir.path(), "png"), resolution)
                    .isEmpty());
        QVERIFY(ZtImageAnnotator::instance()
                    .readImageAnnotation(dir.path() + "/missing.jpg", resolution)
                    .isEmpty());
        QFile text(dir.path() + "/notes.jpg");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not an image at all");
        text.close();
        QVERIFY(ZtImageAnnotator::instance().readImageAnnotation(text.fileName(), resolution).isEmpty());
        QCOMPARE(resolution, 3.0);
        ShapeList list;
        list.add(makeShape(ShapeRect, {{1, 1}, {5, 5}}));
        QVERIFY(!ZtImageAnnotator::instance().writeImageAnnotation(text.fileName(), 0.0, list.shapes));
        QVERIFY(!ZtImageAnnotator::instance().writeImageAnnotation(dir.path() + "/missing.png", 0.0,
                                                                   list.shapes));
    }

    // Corrupt annotations, read under the address sanitizer: no crash, no huge
    // allocation; the walk stops at a bad size, bad records are skipped, the image still
    // opens. Each value is read from the payload and from a JPEG carrying it.
    void corruptAnnotationsLoseOnlyShapes_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<double>("resolution");
        const QByteArray valid = rectAndPointPayload();
        const QList<int> both{ShapeRect, ShapePoint};
        const QList<int> rectOnly{ShapeRect};
        const QList<int> pointOnly{ShapePoint};
        const QList<int> none;
        auto spoiled = [&](const std::function<void(QByteArray&)>& change) {
            QByteArray payload = valid;
            change(payload);
            return payload;
        };
        const double untouched = -5.0; // the resolution passed in

        QTest::newRow("valid") << valid << both << 250000.0;
        QTest::newRow("one byte") << QByteArray(1, '\x01') << none << untouched;
        QTest::newRow("body head cut short") << valid.left(body + 155) << none << untouched;
        QTest::newRow("only the body head") << valid.left(firstRecord) << none << 250000.0;
        QTest::newRow("truncated in the second record") << valid.left(payloadEnd - 1) << rectOnly << 250000.0;
        QTest::newRow("truncated in a record's size") << valid.left(secondRecord + 3) << rectOnly << 250000.0;
        QTest::newRow("zero record size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, 0); }) << none << 250000.0;
        QTest::newRow("negative record size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, -225); }) << none << 250000.0;
        QTest::newRow("size below a record head")
            << spoiled([](QByteArray& p) { putInt32(p, secondRecord, 196); }) << rectOnly << 250000.0;
        QTest::newRow("size past the end")
            << spoiled([](QByteArray& p) { putInt32(p, secondRecord, 202); }) << rectOnly << 250000.0;
        QTest::newRow("largest size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, std::numeric_limits<qint32>::max()); })
            << none << 250000.0;
        QTest::newRow("huge count") << spoiled([](QByteArray& p) {
            putInt32(p, body + 20, std::numeric_limits<qint32>::max());
        }) << both << 250000.0;
        QTest::newRow("negative count")
            << spoiled([](QByteArray& p) { putInt32(p, body + 20, -1); }) << none << 250000.0;
        QTest::newRow("count of one")
            << spoiled([](QByteArray& p) { putInt32(p, body + 20, 1); }) << rectOnly << 250000.0;
        QTest::newRow("infinite resolution") << spoiled([](QByteArray& p) {
            putDouble(p, body + 12, std::numeric_limits<double>::infinity());
        }) << both << 0.0;
        QTest::newRow("NaN resolution") << spoiled([](QByteArray& p) {
            putDouble(p, body + 12, std::numeric_limits<double>::quiet_NaN());
        }) << both << 0.0;
        QTest::newRow("negative resolution")
            << spoiled([](QByteArray& p) { putDouble(p, body + 12, -250000.0); }) << both << 0.0;
        QTest::newRow("absurd resolution")
            << spoiled([](QByteArray& p) { putDouble(p, body + 12, 1e300); }) << both << 0.0;
        QTest::newRow("tiny resolution")
            << spoiled([](QByteArray& p) { putDouble(p, body + 12, 1e-300); }) << both << 0.0;
        QTest::newRow("x at 2^31 - 1") << spoiled([](QByteArray& p) {
            putInt32(p, firstRecord + 8, std::numeric_limits<qint32>::max());
        }) << pointOnly << 250000.0;
        QTest::newRow("y at -2^31") << spoiled([](QByteArray& p) {
            putInt32(p, secondRecord + 12, std::numeric_limits<qint32>::min());
        }) << rectOnly << 250000.0;
        QTest::newRow("far outside the image")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord + 16, 200 * 3); }) << pointOnly
            << 250000.0;
        // 201 + 8n equals the record size only in wrapping 32-bit arithmetic.
        QTest::newRow("polygon count wrapping")
            << oneRecordPayload(241, 6, {{197, 0x20000000 + 5}}) << none << 250000.0;
        QTest::newRow("polygon count huge")
            << oneRecordPayload(241, 6, {{197, std::numeric_limits<qint32>::max()}}) << none << 250000.0;
        QTest::newRow("polygon count negative") << oneRecordPayload(241, 6, {{197, -5}}) << none << 250000.0;
        QTest::newRow("polygon of five points")
            << oneRecordPayload(241, 6, {{197, 5}}) << QList<int>{ShapePolygon} << 250000.0;
        // 301 + 2m equals the size only in wrapping 32-bit arithmetic.
        QTest::newRow("text length wrapping")
            << oneRecordPayload(309, 7, {{297, std::numeric_limits<qint32>::min() + 4}}) << none << 250000.0;
        QTest::newRow("text length huge")
            << oneRecordPayload(309, 7, {{297, std::numeric_limits<qint32>::max()}}) << none << 250000.0;
        QTest::newRow("text without its zero unit")
            << oneRecordPayload(309, 7, {{297, 4}, {301, 0x00620061}, {305, 0x00640063}})
            << QList<int>{ShapeText} << 250000.0;
    }
    void corruptAnnotationsLoseOnlyShapes()
    {
        MeasureFixture fixture;
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, types);
        QFETCH(double, resolution);
        double read = -5.0;
        {
            ShapeList back(
                ZtImageAnnotator::instance().parseAnnotationPayload(payload, read, QSize(200, 150)));
            QList<int> readTypes;
            for (const ZtShape* shape : back.shapes)
                readTypes.append(shape->type);
            QCOMPARE(readTypes, types);
            QCOMPARE(read, resolution);
        }

        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "jpg");
        QVERIFY(writeMakerNote(path, annotationTagValue(payload)));
        read = -5.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, read));
        QCOMPARE(back.shapes.size(), types.size());
        QCOMPARE(read, resolution);
        QCOMPARE(QImage(path).size(), QSize(200, 150));
    }

    // Values the reader bounds: pen widths to 0 .. 8, label offsets to twice the image,
    // a text to its first zero unit, a kind-8 point count to 8.
    void storedValuesAreBounded()
    {
        MeasureFixture fixture;
        QByteArray payload = rectAndPointPayload();
        putInt32(payload, firstRecord + 32, 1 << 30);
        putInt32(payload, firstRecord + 61, std::numeric_limits<qint32>::min());
        putInt32(payload, firstRecord + 65, std::numeric_limits<qint32>::max());
        putInt32(payload, secondRecord + 32, -7);
        double resolution = 0.0;
        ShapeList back(
            ZtImageAnnotator::instance().parseAnnotationPayload(payload, resolution, QSize(200, 150)));
        QCOMPARE(back.shapes.size(), 2);
        QCOMPARE(back.shapes.at(0)->penWidth, 8);
        QCOMPARE(back.shapes.at(0)->labelOffset, QPointF(-400, 300));
        QCOMPARE(back.shapes.at(1)->penWidth, 0);

        QList<AnnotationRecord> records;
        const QByteArray text = oneRecordPayload(309, 7, {{297, 4}, {301, 0x00620061}, {305, 0x00000063}});
        QVERIFY(decodeAnnotationPayload(text, AnnotationBounds::forImage(QSize(200, 150)), &resolution,
                                        &records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().text, QString("abc"));

        for (int count : {9, -1, 0x7fffffff}) {
            QVERIFY(decodeAnnotationPayload(oneRecordPayload(297, 8, {{197, 0}, {201, count}}),
                                            AnnotationBounds::forImage(QSize()), &resolution, &records));
            QVERIFY(records.isEmpty());
        }
        QVERIFY(decodeAnnotationPayload(oneRecordPayload(297, 8, {{197, 2}, {201, 4}}),
                                        AnnotationBounds::forImage(QSize()), &resolution, &records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().type, int(ShapeVertical));
        QCOMPARE(records.first().points.size(), 3);
    }

    // Exiv2 drops a maker note too large for a JPEG's Exif segment, and writes into a PNG
    // one just below 64 kB that it cannot read back: the writer says so, the pixels stay.
    // A TIFF holds the same shapes.
    void annotationsTooLargeForTheFormatFail_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<bool>("stored");
        // Tag value: 16 + 36 + 156 + 201 + 8n bytes.
        QTest::newRow("jpg, 80 kB") << "jpg" << 10000 << false;
        QTest::newRow("png, 80 kB") << "png" << 10000 << false;
        QTest::newRow("png, 64993 bytes") << "png" << 8073 << false;
        QTest::newRow("tif, 80 kB") << "tif" << 10000 << true;
        QTest::newRow("tif, 64993 bytes") << "tif" << 8073 << true;
        QTest::newRow("jpg, 40 kB") << "jpg" << 5000 << true;
        QTest::newRow("png, 40 kB") << "png" << 5000 << true;
    }
    void annotationsTooLargeForTheFormatFail()
    {
        MeasureFixture fixture;
        QFETCH(QString, suffix);
        QFETCH(int, pointCount);
        QFETCH(bool, stored);
        ShapeList list;
        Points points;
        for (int i = 0; i < pointCount; ++i)
            points.append(QPointF(i % 200, (i / 200) % 150));
        list.add(makeShape(ShapePolygon, points));
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), suffix);
        QCOMPARE(ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, list.shapes), stored);
        QCOMPARE(QImage(path).size(), QSize(200, 150));
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(back.shapes.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(back.shapes.first()->points, points);
    }

    // Records the reader does not know are stepped over by their size.
    void unknownRecordsAreSkipped()
    {
        MeasureFixture fixture;
        ShapeList list;
        list.add(makeShape(ShapeRect, {{1, 2}, {30, 40}}));
        list.add(makeShape(ShapeEllipse, {{5, 6}, {50, 60}}));
        list.add(makeShape(ShapePoint, {{7, 8}}));
        QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        // The ellipse becomes variant 1 of its kind, which names no shape.
        putInt32(payload, firstRecord + 225 + 197, 1);
        double resolution = 0.0;
        {
            ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(payload, resolution));
            QCOMPARE(back.shapes.size(), 2);
            QCOMPARE(back.shapes.at(0)->type, int(ShapeRect));
            QCOMPARE(back.shapes.at(1)->type, int(ShapePoint));
        }
        // An unlisted kind.
        putInt32(payload, firstRecord + 225 + 4, 42);
        ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(payload, resolution));
        QCOMPARE(back.shapes.size(), 2);
        QCOMPARE(back.shapes.at(1)->points, Points({{7, 8}}));
    }

    // Shapes burned into pixels: hidden ones and the calibration line are not drawn, a
    // selected one is drawn exactly as an unselected one (no handles, no label frame)
    // and is deselected, a locked one is drawn.
    void burnedShapesLeaveOutHiddenOnesAndHandles()
    {
        MeasureFixture fixture;
        fixture.host.scale = 1.0;
        setShapeDrawOffset(QPointF(-100, -75));
        ShapeList list;
        list.add(makeShape(ShapeRect, {{20, 20}, {120, 100}}));
        list.shapes.first()->penWidth = 3;
        QImage untouched = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes({}, untouched);
        QCOMPARE(untouched, blank(200, 150));

        list.shapes.first()->visible = false;
        QImage hidden = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes(list.shapes, hidden);
        QCOMPARE(hidden, blank(200, 150));

        list.shapes.first()->visible = true;
        list.shapes.first()->selected = false;
        QImage plain = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes(list.shapes, plain);
        QCOMPARE(shapeDrawOffset, QPointF(0, 0));
        // The rectangle lands on its image pixels.
        QVERIFY(plain != blank(200, 150));
        QCOMPARE(plain.pixel(20, 60), list.shapes.first()->color.rgb());

        list.shapes.first()->selected = true;
        QImage selected = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes(list.shapes, selected);
        QCOMPARE(selected, plain);
        QVERIFY(!list.shapes.first()->selected);

        list.shapes.first()->locked = true;
        QImage locked = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes(list.shapes, locked);
        QCOMPARE(locked, plain);

        ShapeList calibration;
        calibration.add(makeShape(ShapeCalibration, {{10, 10}, {150, 10}}));
        QImage line = blank(200, 150);
        ZtImageAnnotator::instance().burnShapes(calibration.shapes, line);
        QCOMPARE(line, blank(200, 150));
    }

    // Images of formats a painter cannot open keep their format and get the drawing.
    void burningIntoIndexedImagesKeepsTheirFormat()
    {
        MeasureFixture fixture;
        ShapeList list;
        list.add(makeShape(ShapeArbLine, {{10, 10}, {190, 140}}));
        list.shapes.first()->color = QColor(Qt::black);
        list.shapes.first()->penWidth = 3;
        for (QImage::Format format :
             {QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_Mono}) {
            QImage image = blank(200, 150).convertToFormat(format);
            ZtImageAnnotator::instance().burnShapes(list.shapes, image);
            QCOMPARE(image.format(), format);
            QCOMPARE(qGray(image.pixel(100, 75)) < 128, true);
            QCOMPARE(qGray(image.pixel(190, 10)) > 128, true);
        }
    }

    void infoTextStandsAtTheBottomRight()
    {
        QImage empty = blank(100, 50);
        ZtImageAnnotator::instance().drawInfoText(QString(), empty);
        QCOMPARE(empty, blank(100, 50));
        QImage null;
        ZtImageAnnotator::instance().drawInfoText("Word", null);
        QVERIFY(null.isNull());

        QImage image = blank(100, 50);
        ZtImageAnnotator::instance().drawInfoText("Word", image);
        const QRect ink = inkRect(image);
        QVERIFY(!ink.isEmpty());
        // The text box ends at (80, 30); the glyphs end just inside it.
        QVERIFY2(ink.right() <= 80 && ink.right() >= 74, qPrintable(QString::number(ink.right())));
        QVERIFY2(ink.bottom() <= 30 && ink.bottom() >= 20, qPrintable(QString::number(ink.bottom())));
        bool green = false;
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            for (int x = ink.left(); x <= ink.right(); ++x)
                green = green || image.pixel(x, y) == QColor(Qt::darkGreen).rgb();
        }
        QVERIFY(green);
    }
};

QTEST_MAIN(TestImageAnnotator)
#include "tst_imageannotator.moc"
