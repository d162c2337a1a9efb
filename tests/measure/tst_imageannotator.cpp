// The image annotator on files: every storable shape kind through JPEG, PNG and TIFF
// (checked also with the exiv2 tool), files without or with a foreign annotation, the
// writer's failure when a format drops the tag, and shapes and text burned into pixels.
#include "annotationtestsupport.h"
#include "diskfaults.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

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


// The largest image a stored annotation is read for.
const QSize largestImage(1 << 16, 1 << 16);

// The real coordinates that truncation toward zero stores as v.
QPair<double, double> storedFrom(double v)
{
    if (v > 0)
        return {v, v + 1};
    if (v < 0)
        return {v - 1, v};
    return {-1, 1};
}

// The corners of the box of differences b - a of two stored points; turned by a right
// angle when the line runs across the reference.
QList<QPointF> differenceCorners(const QPointF& a, const QPointF& b, bool turn)
{
    const auto ax = storedFrom(a.x()), ay = storedFrom(a.y());
    const auto bx = storedFrom(b.x()), by = storedFrom(b.y());
    QList<QPointF> corners;
    for (double x : {bx.first - ax.second, bx.second - ax.first}) {
        for (double y : {by.first - ay.second, by.second - ay.first})
            corners.append(turn ? QPointF(-y, x) : QPointF(x, y));
    }
    return corners;
}

// Whether the line through the origin along d meets the box of the corners.
bool lineMeets(const QPointF& d, const QList<QPointF>& corners)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double reach = 0;
    for (const QPointF& c : corners) {
        const double cross = d.x() * c.y() - d.y() * c.x();
        low = std::min(low, cross);
        high = std::max(high, cross);
        reach = std::max(reach, std::hypot(c.x(), c.y()));
    }
    const double tolerance = 1e-12 * std::hypot(d.x(), d.y()) * reach;
    return low <= tolerance && high >= -tolerance;
}

// The lines each reference kind keeps along (or across) its reference line.
QList<QPair<int, int>> ruledLines(int type)
{
    if (type == ShapeTwoParallels)
        return {{2, 3}, {4, 5}, {6, 7}};
    return {{2, 3}};
}

// Whether a shape drawn through its kind's rules can have been stored as these points:
// some direction of the reference line (a difference of two truncated points) along
// which (or across which) every ruled line, also a difference of two truncated points,
// can run. The directions where such arcs meet include a corner of one of the boxes, so
// the corners are the directions to try.
bool storageCanExplain(int type, const Points& stored)
{
    const bool across = type == Shape4PtVertical;
    QList<QList<QPointF>> boxes{differenceCorners(stored.at(0), stored.at(1), false)};
    for (const auto& line : ruledLines(type))
        boxes.append(differenceCorners(stored.at(line.first), stored.at(line.second), across));
    for (const QList<QPointF>& box : boxes) {
        for (const QPointF& d : box) {
            if (d.isNull())
                continue;
            bool all = true;
            for (const QList<QPointF>& other : boxes)
                all = all && lineMeets(d, other);
            if (all)
                return true;
        }
    }
    return false;
}

// A shape of the kind drawn at the largest image size with fractional points placed
// through its rules as the tools place them; the reference lines of the parallel and
// perpendicular kinds may be a few pixels long.
ZtShape* drawnAtLargestSize(int type, QRandomGenerator& random, bool shortReference)
{
    const double side = largestImage.width() - 1;
    auto anywhere = [&] { return QPointF(random.bounded(side), random.bounded(side)); };
    Points points = samplePoints(type);
    const double scale = 1.0 + random.bounded(300.0);
    const QPointF origin(random.bounded(side - 200 * scale), random.bounded(side - 150 * scale));
    for (QPointF& p : points)
        p = origin + p * scale + QPointF(random.bounded(1.0), random.bounded(1.0));
    const bool reference = type == ShapeParallel || type == ShapeTwoParallels || type == Shape4PtVertical;
    if (reference) {
        for (QPointF& p : points)
            p = anywhere();
        if (shortReference) {
            const double angle = random.bounded(2 * M_PI);
            const double length = 1.0 + random.bounded(5.0);
            points[1] = points.at(0) + length * QPointF(std::cos(angle), std::sin(angle));
        }
    }
    ZtShape* shape = createShape(type).release();
    if (auto* bar = dynamic_cast<ZtScaleBar*>(shape))
        bar->setLength(1 + random.bounded(5000.0));
    for (int i = 0; i < points.size(); ++i)
        shape->setPoint(i, points.at(i));
    if (type == ShapeText)
        shape->setText("cells");
    return shape;
}

bool insideLargest(const Points& points)
{
    return std::all_of(points.begin(), points.end(), [](const QPointF& p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < largestImage.width() && p.y() < largestImage.height();
    });
}

Points truncatedAll(const Points& points)
{
    Points out;
    for (const QPointF& p : points)
        out.append(truncated(p));
    return out;
}

// The points a payload of one shape with these stored points reads back as.
Points readBack(int type, const Points& stored)
{
    ShapeList list;
    ZtShape* shape = createShape(type).release();
    shape->points = stored;
    list.add(shape);
    double resolution = 0;
    const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
    ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(payload, resolution, largestImage));
    return back.shapes.size() == 1 ? back.shapes.first()->points : Points();
}

// Gives the file a camera maker's name and the maker note, keeping the rest of its
// metadata.
bool writeMakeAndNote(const QString& path, const QByteArray& note)
{
    try {
        const std::unique_ptr<Exiv2::Image> image = openWithMetadata(path);
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Testmaker";
        Exiv2::DataValue raw(Exiv2::undefined);
        raw.read(reinterpret_cast<const Exiv2::byte*>(note.constData()), note.size(), Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &raw);
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestImageAnnotator : public QObject
{
    Q_OBJECT

private slots:
    void init() { setShapeImageSize(QSizeF(200, 150)); }

    void theInstanceIsOne() { QCOMPARE(&ZtImageAnnotator::instance(), &ZtImageAnnotator::instance()); }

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
        QVERIFY(shape);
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
        QVERIFY(keepsPixels(path));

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

    // Stored points are placed in order through their kind's rules, unless whole-pixel
    // storage explains the difference: what this program wrote comes back as stored,
    // points it cannot have written come back where the rules put them.
    void storedPointsMeetTheirRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Points>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("level line") << int(ShapeHLine) << Points{{10, 40}, {120, 40}} << true;
        QTest::newRow("horizontal line a pixel off")
            << int(ShapeHLine) << Points{{10, 40}, {120, 41}} << false;
        QTest::newRow("vertical line a pixel off") << int(ShapeVLine) << Points{{30, 10}, {31, 100}} << false;
        QTest::newRow("parallel on its line")
            << int(ShapeParallel) << Points{{10, 10}, {100, 10}, {30, 60}, {90, 60}} << true;
        // Truncation turns the 90-pixel reference by less than 1/89 and the line by
        // at least 1/61 when its end is 2 pixels off: only 1 pixel is explained.
        QTest::newRow("parallel within storage error")
            << int(ShapeParallel) << Points{{10, 10}, {100, 10}, {30, 60}, {90, 61}} << true;
        QTest::newRow("parallel a pixel beyond storage error")
            << int(ShapeParallel) << Points{{10, 10}, {100, 10}, {30, 60}, {90, 62}} << false;
        QTest::newRow("parallel beyond storage error")
            << int(ShapeParallel) << Points{{10, 10}, {100, 10}, {30, 60}, {90, 70}} << false;
        // A reference line 5 pixels long turns by up to a few degrees when stored.
        QTest::newRow("short reference, far end")
            << int(ShapeParallel) << Points{{10, 10}, {14, 13}, {20, 40}, {180, 150}} << true;
        QTest::newRow("reference of no length")
            << int(ShapeParallel) << Points{{10, 10}, {10, 10}, {30, 60}, {90, 70}} << true;
        QTest::newRow("perpendicular end off its line")
            << int(Shape4PtVertical) << Points{{10, 10}, {100, 10}, {40, 60}, {80, 90}} << false;
        QTest::newRow("two parallels, one line off")
            << int(ShapeTwoParallels)
            << Points{{10, 10}, {100, 10}, {10, 40}, {100, 40}, {10, 80}, {100, 95}, {10, 120}, {100, 120}}
            << false;
    }
    void storedPointsMeetTheirRules()
    {
        MeasureFixture fixture;
        QFETCH(int, type);
        QFETCH(Points, stored);
        QFETCH(bool, kept);
        ShapeList list;
        ZtShape* shape = createShape(type).release();
        shape->points = stored; // as no drawing places them
        list.add(shape);
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "png");
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 0.0, list.shapes));
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(back.shapes.size(), 1);
        std::unique_ptr<ZtShape> placed(makeShape(type, stored));
        if (!kept)
            QVERIFY(placed->points != stored);
        QCOMPARE(back.shapes.first()->points, kept ? stored : placed->points);
    }

    // Metadata Exiv2 refuses as corrupt (an Exif text chunk Qt writes back from a PNG's
    // text) keeps no annotation out: the shapes take its place, and read back.
    void annotationReplacesMetadataExiv2Refuses()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        const QString path = dir.path() + "/unreadable.png";
        QVERIFY(savePngWithUnreadableExif(testPicture(), path));
        ShapeList list;
        list.add(makeShape(ShapeRect, {{10, 10}, {60, 40}}));
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 250000.0, list.shapes));
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(back.shapes.size(), 1);
        QCOMPARE(back.shapes.first()->points, list.shapes.first()->points);
        QCOMPARE(resolution, 250000.0);
        QVERIFY(keepsPixels(path));
    }

    // Shapes of every kind drawn at the largest image size, short references among them,
    // come back from what this program stores exactly as stored.
    void everyKindComesBackAsStored_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 0; type < ShapeCalibration; ++type)
            QTest::newRow(qPrintable(QString("type %1").arg(type))) << type;
    }
    void everyKindComesBackAsStored()
    {
        QFETCH(int, type);
        MeasureFixture fixture;
        setShapeImageSize(QSizeF(largestImage));
        QRandomGenerator random(quint32(4200 + type));
        ShapeList drawn;
        QList<Points> stored;
        while (drawn.shapes.size() < 400) {
            ZtShape* shape = drawnAtLargestSize(type, random, drawn.shapes.size() % 2 == 0);
            if (!insideLargest(shape->points)) {
                delete shape;
                continue;
            }
            drawn.add(shape);
            stored.append(truncatedAll(shape->points));
        }
        double resolution = 0;
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(drawn.shapes, 1e6);
        ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(payload, resolution, largestImage));
        QCOMPARE(back.shapes.size(), drawn.shapes.size());
        for (int i = 0; i < stored.size(); ++i) {
            QCOMPARE(back.shapes.at(i)->type, type);
            QCOMPARE(back.shapes.at(i)->points, stored.at(i));
            if (type == ShapeParallel || type == ShapeTwoParallels || type == Shape4PtVertical)
                QVERIFY(storageCanExplain(type, stored.at(i)));
        }
    }

    // Stored points that storage explains, up to the last whole pixel, stay; one pixel
    // further, the kind's rules place them. The end of a ruled line walks away from
    // where the rules would put it until no truncation explains it.
    void pointsBeyondTheBoundFollowTheRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("moved");
        QTest::addColumn<bool>("shortReference");
        for (bool shortReference : {true, false}) {
            const char* length = shortReference ? "short" : "long";
            QTest::newRow(qPrintable(QString("parallel, %1 reference").arg(length)))
                << int(ShapeParallel) << 3 << shortReference;
            QTest::newRow(qPrintable(QString("perpendicular, %1 reference").arg(length)))
                << int(Shape4PtVertical) << 3 << shortReference;
            for (int moved : {3, 5, 7})
                QTest::newRow(qPrintable(QString("two parallels point %1, %2 reference").arg(moved).arg(length)))
                    << int(ShapeTwoParallels) << moved << shortReference;
        }
    }
    void pointsBeyondTheBoundFollowTheRules()
    {
        QFETCH(int, type);
        QFETCH(int, moved);
        QFETCH(bool, shortReference);
        MeasureFixture fixture;
        setShapeImageSize(QSizeF(largestImage));
        QRandomGenerator random(quint32(77 * type + moved + (shortReference ? 1000 : 0)));
        int cases = 0;
        while (cases < 12) {
            std::unique_ptr<ZtShape> shape(drawnAtLargestSize(type, random, shortReference));
            if (!insideLargest(shape->points))
                continue;
            const Points stored = truncatedAll(shape->points);
            QVERIFY(storageCanExplain(type, stored));
            // Away from the ruled line: across it for a parallel, along the reference
            // for a perpendicular, one whole pixel on the axis that moves it most.
            const QPointF reference = stored.at(1) - stored.at(0);
            const QPointF away = type == Shape4PtVertical ? reference : QPointF(-reference.y(), reference.x());
            const QPointF step = std::abs(away.x()) >= std::abs(away.y())
                                     ? QPointF(away.x() >= 0 ? 1 : -1, 0)
                                     : QPointF(0, away.y() >= 0 ? 1 : -1);
            auto walked = [&](int k) {
                Points points = stored;
                points[moved] += k * step;
                return points;
            };
            // The explained walk is one run of steps from 0 (the region is convex).
            int far = 1;
            while (far < largestImage.width() && insideLargest(walked(far)) &&
                   storageCanExplain(type, walked(far)))
                far *= 2;
            if (!insideLargest(walked(far)) || storageCanExplain(type, walked(far)))
                continue; // the bound lies outside the image
            int last = 0;
            while (far - last > 1) {
                const int middle = (last + far) / 2;
                (storageCanExplain(type, walked(middle)) ? last : far) = middle;
            }
            ++cases;
            QCOMPARE(readBack(type, walked(last)), walked(last));
            const Points beyond = walked(last + 1);
            const Points placed = std::unique_ptr<ZtShape>(makeShape(type, beyond))->points;
            QVERIFY(placed != beyond);
            QCOMPARE(readBack(type, beyond), placed);
        }
    }

    // Several kinds in one file come back in order.
    void aMixedListKeepsItsOrder()
    {
        MeasureFixture fixture;
        ShapeList list;
        for (int type :
             {int(ShapeText), int(ShapeRect), int(ShapePolygon), int(ShapeScaleBar), int(ShapePoint)})
            list.add(sampleShape(type));
        list.add(makeShape(ShapeCrossVLine, {{50, 0}, {50, 150}}));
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

    // Written over a camera's picture, the annotation takes the place of the camera's
    // maker note and the rest of its Exif data stays; written into a file encoded anew
    // from that picture, the camera's data comes along, without the old thumbnail.
    void cameraExifIsKept()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        const QString camera = writeImage(dir.path(), "jpg");
        QVERIFY(writeCameraExif(camera));
        QCOMPARE(cameraExif(camera), cameraFields);
        QVERIFY(hasExifThumbnail(camera));
        ShapeList list;
        list.add(makeShape(ShapeRect, {{10, 20}, {60, 70}}));
        ZtImageAnnotator& annotator = ZtImageAnnotator::instance();

        const QString same = dir.path() + "/same.jpg";
        QVERIFY(QFile::copy(camera, same));
        QVERIFY(annotator.writeImageAnnotation(same, 250000.0, list.shapes));
        QCOMPARE(cameraExif(same), cameraFields);
        QVERIFY(hasExifThumbnail(same));
        double resolution = 0.0;
        QCOMPARE(ShapeList(annotator.readImageAnnotation(same, resolution)).shapes.size(), 1);
        QCOMPARE(resolution, 250000.0);

        const QString encoded = dir.path() + "/encoded.jpg";
        QVERIFY(testPicture().save(encoded));
        QVERIFY(annotator.writeImageAnnotation(encoded, 0.0, list.shapes, camera));
        QCOMPARE(cameraExif(encoded), cameraFields);
        QVERIFY(!hasExifThumbnail(encoded));
        QCOMPARE(ShapeList(annotator.readImageAnnotation(encoded, resolution)).shapes.size(), 1);

        // Nothing to store: the camera's data still comes along.
        const QString plain = dir.path() + "/plain.png";
        QVERIFY(testPicture().save(plain));
        QVERIFY(annotator.writeImageAnnotation(plain, 0.0, {}, camera));
        QCOMPARE(cameraExif(plain), cameraFields);
    }

    // A file saved with its last shape gone keeps no annotation of the shapes it had.
    void noShapeLeftRemovesTheAnnotation()
    {
        MeasureFixture fixture;
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "jpg");
        ShapeList list;
        list.add(makeShape(ShapeRect, {{10, 20}, {60, 70}}));
        ZtImageAnnotator& annotator = ZtImageAnnotator::instance();
        QVERIFY(annotator.writeImageAnnotation(path, 0.0, list.shapes));
        double resolution = 5.0;
        QCOMPARE(ShapeList(annotator.readImageAnnotation(path, resolution)).shapes.size(), 1);
        QVERIFY(annotator.writeImageAnnotation(path, 0.0, {}));
        resolution = 5.0;
        QVERIFY(ShapeList(annotator.readImageAnnotation(path, resolution)).shapes.isEmpty());
        QCOMPARE(resolution, 5.0);
    }

    // Writing the tag leaves every pixel of a lossless file as the image writer stored
    // it, whatever the pixel format and however many strips a TIFF has.
    void writingKeepsThePixels_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        for (const char* suffix : {"png", "tif"}) {
            QTest::newRow(qPrintable(QString("%1 colour").arg(suffix)))
                << suffix << int(QImage::Format_RGB32) << QSize(1200, 900);
            QTest::newRow(qPrintable(QString("%1 grey 8").arg(suffix)))
                << suffix << int(QImage::Format_Grayscale8) << QSize(640, 480);
            QTest::newRow(qPrintable(QString("%1 grey 16").arg(suffix)))
                << suffix << int(QImage::Format_Grayscale16) << QSize(640, 480);
            QTest::newRow(qPrintable(QString("%1 with alpha").arg(suffix)))
                << suffix << int(QImage::Format_ARGB32) << QSize(300, 200);
        }
    }
    void writingKeepsThePixels()
    {
        MeasureFixture fixture;
        QFETCH(QString, suffix);
        QFETCH(int, format);
        QFETCH(QSize, size);
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(x * 7, y * 3, x ^ y, (x + y) | 0x80));
        }
        image = image.convertToFormat(QImage::Format(format));
        QTemporaryDir dir;
        const QString path = dir.path() + "/picture." + suffix;
        QVERIFY(image.save(path));
        const QImage written(path);
        ShapeList list;
        list.add(makeShape(ShapeRect, {{10, 20}, {60, 70}}));
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 1e6, list.shapes));
        QCOMPARE(QImage(path), written);
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(back.shapes.size(), 1);
        QCOMPARE(resolution, 1e6);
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

    // Annotated files cut short or overwritten in the middle: Exiv2's errors are caught,
    // whatever shapes come back are whole, nothing crashes.
    void damagedAnnotatedFilesAreSafe_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("keep");
        QTest::addColumn<bool>("scribble");
        for (const char* suffix : {"jpg", "png", "tif"}) {
            for (double keep : {0.02, 0.1, 0.5, 0.9}) {
                QTest::newRow(qPrintable(QString("%1 cut at %2").arg(suffix).arg(keep)))
                    << QString(suffix) << keep << false;
                QTest::newRow(qPrintable(QString("%1 scribbled at %2").arg(suffix).arg(keep)))
                    << QString(suffix) << keep << true;
            }
        }
    }
    void damagedAnnotatedFilesAreSafe()
    {
        MeasureFixture fixture;
        QFETCH(QString, suffix);
        QFETCH(double, keep);
        QFETCH(bool, scribble);
        ShapeList list;
        for (int type : {int(ShapeText), int(ShapePolygon), int(ShapeScaleBar)})
            list.add(sampleShape(type));
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), suffix);
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, 1e6, list.shapes));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const int at = int(bytes.size() * keep);
        if (scribble) {
            for (int i = at; i < bytes.size() && i < at + 64; ++i)
                bytes[i] = char(0xA5 ^ i);
        } else {
            bytes.truncate(at);
        }
        file.resize(0);
        file.write(bytes);
        file.close();
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QVERIFY(back.shapes.size() <= list.shapes.size());
        for (const ZtShape* shape : back.shapes)
            QVERIFY(shape->type == ShapeText || shape->type == ShapePolygon || shape->type == ShapeScaleBar);
        QVERIFY(resolution == 0.0 || resolution == 1e6);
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

    // Exiv2 drops a maker note too large for a JPEG's Exif segment, and writes into a PNG
    // one just below 64 kB that it cannot read back: the writer says so, the pixels stay
    // and the file's metadata stays readable. A TIFF holds the same shapes.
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
        QVERIFY(keepsPixels(path));
        // A note the format spoiled is taken out again.
        QVERIFY(exiv2ReadsMetadata(path));
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(back.shapes.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(back.shapes.first()->points, points);
    }

    // An annotation the written pixels brought along goes, whichever way it came: kept in
    // the file itself, in the Exif chunk that Qt writes back from a decoded PNG's text,
    // or with the metadata taken from the file the image came from. The maker's name
    // stays, and so does a camera's maker note.
    void removingTheAnnotationKeepsTheRest_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("way");     // 0 in the file, 1 written back by Qt, 2 from another file
        QTest::addColumn<bool>("camera"); // the note is a camera's
        QTest::newRow("jpg") << "jpg" << 0 << false;
        QTest::newRow("png") << "png" << 0 << false;
        QTest::newRow("tif") << "tif" << 0 << false;
        QTest::newRow("png written back from the decoded picture") << "png" << 1 << false;
        QTest::newRow("png, metadata of a jpg") << "png" << 2 << false;
        QTest::newRow("jpg, a camera's note") << "jpg" << 0 << true;
    }
    void removingTheAnnotationKeepsTheRest()
    {
        MeasureFixture fixture;
        QFETCH(QString, suffix);
        QFETCH(int, way);
        QFETCH(bool, camera);
        QTemporaryDir dir;
        const QByteArray note =
            camera ? QByteArray("TESTMAKER\0\1\2\3", 13) : annotationTagValue(rectAndPointPayload());
        const QString source = writeImage(dir.path(), way == 2 ? "jpg" : suffix);
        QVERIFY(writeMakeAndNote(source, note));
        QString path = source;
        QString keepMetadataOf;
        if (way == 1) {
            path = dir.path() + "/written." + suffix;
            QVERIFY(QImage(source).save(path));
            QCOMPARE(makerNote(path), note); // the text chunk carried it
        } else if (way == 2) {
            path = dir.path() + "/encoded." + suffix;
            QVERIFY(testPicture().save(path));
            keepMetadataOf = source;
        }

        QVERIFY(ZtImageAnnotator::instance().removeImageAnnotation(path, keepMetadataOf));
        QCOMPARE(makerNote(path), camera ? note : QByteArray());
        double resolution = 5.0;
        QVERIFY(ZtImageAnnotator::instance().readImageAnnotation(path, resolution).isEmpty());
        QCOMPARE(resolution, 5.0);
        QCOMPARE(cameraExif(path).value(0), QStringLiteral("Testmaker"));
        QVERIFY(keepsPixels(path));
    }

    // A format without Exif data holds no annotation: nothing is written. Nor does metadata
    // that Exiv2 (and so the reader) refuses, here written back by Qt from the picture's
    // text: it gives way to metadata Exiv2 reads. A rewrite cut short by a full disk fails,
    // as the file may be incomplete.
    void removingTheAnnotationFailsOnlyOnAFailedRewrite()
    {
        MeasureFixture fixture;
        ZtImageAnnotator& annotator = ZtImageAnnotator::instance();
        QTemporaryDir dir;
        const QString bmp = writeImage(dir.path(), "bmp");
        const QByteArray bmpBytes = bytesOf(bmp);
        QVERIFY(annotator.removeImageAnnotation(bmp));
        QVERIFY(annotator.removeImageAnnotation(bmp, writeImage(dir.path(), "jpg")));
        QCOMPARE(bytesOf(bmp), bmpBytes);

        const QString unreadable = dir.path() + "/unreadable.png";
        QVERIFY(savePngWithUnreadableExif(testPicture(), unreadable));
        const QString written = dir.path() + "/written.png";
        QVERIFY(QImage(unreadable).save(written));
        QVERIFY(!exiv2ReadsMetadata(written));
        QVERIFY(annotator.removeImageAnnotation(written));
        QVERIFY(exiv2ReadsMetadata(written));
        QVERIFY(keepsPixels(written));
        QVERIFY(QImage(unreadable).save(written));
        QVERIFY(annotator.removeImageAnnotation(written, unreadable));
        QVERIFY(exiv2ReadsMetadata(written));

        const QString path = writeImage(dir.path(), "png");
        QVERIFY(writeMakeAndNote(path, annotationTagValue(rectAndPointPayload())));
        const qint64 size = bytesOf(path).size();
        {
            TestSupport::DiskFullAt full(size / 2);
            QVERIFY(!annotator.removeImageAnnotation(path));
        }
        QVERIFY(bytesOf(path).size() < size);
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

    // Grey, indexed and one-bit images get the drawing and keep their format (the last
    // two through a 32-bit copy, as a painter cannot open them).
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
