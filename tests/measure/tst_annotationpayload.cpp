// The annotation payload byte for byte: constant, digest, total, heads and tails of the
// records, saturated coordinates, and corrupt payloads read under the sanitizers (from
// the payload and from a JPEG carrying it).
#include "annotationtestsupport.h"
#include "shapegeometry.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>

// Pins the stored form of shape annotations from both sides. The tests build a payload from a
// ShapeList or spoil a finished one, then read fields at fixed offsets or parse it back and
// compare shapes and resolution. A payload is a 36-byte head, a 156-byte body head and then
// records that each begin with their own size, so the first record starts at byte 192 and the next
// is found by adding that size. In a file's tag a 16-byte prefix precedes the payload. The tests
// share the shape image size, which init() resets.
class TestAnnotationPayload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again for each data row, so the 1000 x
    // 800 set by the scale bar test does not carry over into the tests after it.
    void init() { setShapeImageSize(QSizeF(200, 150)); }

    // The payload byte for byte: constant, digest, total, body head and a record head.
    void thePayloadIsLaidOutAsStored()
    {
        MeasureFixture fixture;
        ShapeList list;
        // The fractions and the negative x are deliberate: they tell truncation toward zero apart
        // from rounding and from flooring. -0.7 must become 0, where flooring would give -1, and
        // 10.9 must become 10, where rounding would give 11.
        list.add(makeShape(ShapeRect, {{10.9, 20.2}, {-0.7, 12.9}}));
        list.shapes.first()->labelOffset = QPointF(-3.9, 4.2);
        list.shapes.first()->penWidth = 2;
        list.shapes.first()->color = QColor(0x11, 0x22, 0x33);
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 250000.0);

        // annotationPayloadSize() counts the body head and the records but not the 36 bytes of
        // constant, digest and total. Here it answers 381, while the whole payload has 417 bytes.
        QCOMPARE(ZtImageAnnotator::instance().annotationPayloadSize(list.shapes), qint64(156 + 225));
        QCOMPARE(payload.size(), 36 + 156 + 225);
        QCOMPARE(payload.left(16), payloadConstant);
        QCOMPARE(int32At(payload, 32), payload.size());
        QCryptographicHash md5(QCryptographicHash::Md5);
        // The digest covers the bytes from 32 to the end, that is the total and the body. It
        // leaves out the constant and itself, so the total has to be in place before the digest is
        // computed.
        md5.addData(payload.mid(32));
        QCOMPARE(payload.mid(16, 16), md5.result());

        // The body head: three integers, the resolution as a double at 12, the record count at 20,
        // one more integer at 24, and 128 zero bytes that fill it up to 28 + 128 = 156.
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
        // Red is in the lowest byte and blue in the third, the reverse of a QRgb: 0x11, 0x22, 0x33
        // reads back as 0x00332211.
        QCOMPARE(quint32(int32At(record, 40)), 0x00332211u);
        // This field is a single byte, so the integers after it lie at odd offsets (61, 65, 197)
        // and have to be read bytewise, not through an aligned struct.
        QCOMPARE(int(quint8(record.at(60))), 3);
        // The label offset is truncated toward zero like the points: -3.9 is stored as -3 and 4.2
        // as 4.
        QCOMPARE(int32At(record, 61), -3);
        QCOMPARE(int32At(record, 65), 4);
        QCOMPARE(int32At(record, 197), 0);
        QCOMPARE(int32At(record, 205), 0);
    }

    // Coordinates beyond any image and NaN are stored saturated, never as an undefined
    // conversion; a resolution that is no positive number is stored as 0.
    void storedCoordinatesSaturate()
    {
        MeasureFixture fixture;
        ShapeList list;
        // One value for each way a conversion to int can go wrong: above the range, not a number
        // and below the range. The plain 5.5 shows that a bad neighbour does not disturb a good
        // coordinate.
        ZtShape* rect = makeShape(ShapeRect, {{1e12, std::nan("")}, {-1e300, 5.5}});
        rect->labelOffset = QPointF(std::numeric_limits<double>::infinity(), std::nan(""));
        list.add(rect);
        for (double resolution : {std::nan(""), -4.0, std::numeric_limits<double>::infinity()}) {
            const QByteArray payload =
                ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, resolution);
            const qint64 r = firstRecord;
            // Too large a value, infinity included, becomes the limit with its sign kept, and NaN
            // becomes 0. The label offset at 61 and 65 follows the same rule as the points at 8 to
            // 20.
            QCOMPARE(
                QList<int>({int32At(payload, r + 8), int32At(payload, r + 12), int32At(payload, r + 16),
                            int32At(payload, r + 20), int32At(payload, r + 61), int32At(payload, r + 65)}),
                QList<int>({pixelCoordinateLimit, 0, -pixelCoordinateLimit, 5, pixelCoordinateLimit, 0}));
        }
        QTemporaryDir dir;
        const QString path = writeImage(dir.path(), "png");
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, std::nan(""), list.shapes));
        // Starts at a value the file cannot yield, so the 0.0 compared below must have been set by
        // the read.
        double resolution = 9.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, resolution));
        QCOMPARE(resolution, 0.0);
        // Its points lie far outside the 200 x 150 image.
        QVERIFY(back.shapes.isEmpty());
        // With neither a usable resolution nor a shape to store, writing still reports success.
        QVERIFY(ZtImageAnnotator::instance().writeImageAnnotation(path, -1.0, {}));
    }

    // Sizes follow from the layout. A text takes 301 bytes plus two for each UTF-16 unit and its
    // closing zero: "abc" gives 301 + 2 * 4 = 309, and the empty text still needs 303. A polygon
    // takes 201 bytes plus eight per point: 201 + 8 * 5 = 241. The other kinds listed have a fixed
    // size.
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
            // The stored length counts the closing zero unit, so "abc" is stored as 4.
            QCOMPARE(int32At(payload, firstRecord + 297), text.size() + 1);
            QCOMPARE(int32At(payload, firstRecord + 24), 0);
            // The units follow the length directly, from 301 on. For "abc" that is six bytes of
            // text and two zero bytes, which end the record exactly at 309.
            QCOMPARE(payload.mid(firstRecord + 301, 2 * text.size() + 2),
                     QByteArray(reinterpret_cast<const char*>(text.utf16()), 2 * text.size()) +
                         QByteArray(2, '\0'));
        }
    }

    // A calibrated bar stores its length in metres and -1 as the pixel count: 150.7 / 1e6 =
    // 0.0001507, which multiplied by the resolution gives back 150.7. Without a resolution only
    // the whole pixels are stored, so the fraction is lost and 150 comes back.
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
        // Replaces the 200 x 150 of init(), because the bar at (500, 400) would lie outside that
        // image. The same size is passed to the parser below, which drops shapes far outside the
        // image it is given.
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

        // Neither row expects -1, so the comparison below fails if the parser leaves the
        // resolution alone, also in the uncalibrated row that expects 0.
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
        list.add(makeShape(ShapeCrossHLine, {{0, 40}, {200, 40}}));
        list.add(makeShape(ShapeCrossVLine, {{50, 0}, {50, 150}}));
        // Makes sure that both cross lines were really created. Otherwise the record count of 0
        // below would say nothing about leaving them out.
        QVERIFY(list.shapes.at(0) && list.shapes.at(1));
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        // 16 bytes of prefix, 36 of payload head and 156 of body head, with no record after them:
        // 208.
        QCOMPARE(annotationTagValue(payload).size(), 208);
        QCOMPARE(int32At(payload, body + 20), 0);

        list.add(makeShape(ShapeRect, {{1, 2}, {30, 40}}));
        const QByteArray withRect = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        // The count holds the records written, not the shapes in the list: three shapes are passed
        // in and 1 is stored. A reader walking by this count would otherwise expect records that
        // are not there.
        QCOMPARE(int32At(withRect, body + 20), 1);
        double resolution = 0.0;
        ShapeList back(ZtImageAnnotator::instance().parseAnnotationPayload(withRect, resolution));
        QCOMPARE(back.shapes.size(), 1);
        QCOMPARE(back.shapes.first()->type, int(ShapeRect));
    }

    // The perpendicular stores the foot of its perpendicular in its fourth slot, the
    // three-point two circles their centres after the points.
    void constructionPointsAreStored()
    {
        MeasureFixture fixture;
        ShapeList list;
        list.add(sampleShape(ShapeVertical));
        list.add(sampleShape(Shape3PtTwoCircles));
        // The loop below dereferences both shapes, so a missing one has to end the test here.
        QVERIFY(list.shapes.at(0) && list.shapes.at(1));
        const QByteArray payload = ZtImageAnnotator::instance().buildAnnotationPayload(list.shapes, 0.0);
        qint64 record = firstRecord;
        for (const ZtShape* shape : list.shapes) {
            auto storedAt = [&](int offset) {
                return QPointF(int32At(payload, record + offset), int32At(payload, record + offset + 4));
            };
            if (shape->type == ShapeVertical) {
                // The count at 201 includes the foot, so three placed points give 4. Slots of
                // eight bytes start at 205, which puts the fourth at 205 + 3 * 8 = 229.
                QCOMPARE(int32At(payload, record + 201), 4);
                QCOMPARE(storedAt(205 + 24), truncated(shape->constructionPoint(0)));
            } else {
                // 253 is 205 + 6 * 8, so the two centres take the seventh and eighth slot.
                QCOMPARE(storedAt(253), truncated(shape->constructionPoint(0)));
                QCOMPARE(storedAt(261), truncated(shape->constructionPoint(1)));
            }
            // The walk advances by the size each record stores, as a reader does. A wrong size in
            // the first record would make the checks of the second read the wrong bytes.
            record += int32At(payload, record);
        }
    }

    // Corrupt annotations, read under the address sanitizer: no crash, no huge
    // allocation; the walk stops at a bad size, bad records are skipped, the image still
    // opens. Each value is read from the payload and from a JPEG carrying it.
    void corruptAnnotationsLoseOnlyShapes_data()
    {
        // Each row gives the payload, the types of the shapes that survive, in stored order, and
        // the resolution expected afterwards. The parser does not insist on the digest or the
        // total: the truncated rows match neither and still yield what is intact.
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
        // Expected where the body head is incomplete, because the reader must then leave the
        // caller's value as it was. One byte short of the 156 keeps -5, while a complete body head
        // without records already gives 250000.
        const double untouched = -5.0; // the resolution passed in

        QTest::newRow("valid") << valid << both << 250000.0;
        QTest::newRow("one byte") << QByteArray(1, '\x01') << none << untouched;
        QTest::newRow("body head cut short") << valid.left(body + 155) << none << untouched;
        QTest::newRow("only the body head") << valid.left(firstRecord) << none << 250000.0;
        QTest::newRow("truncated in the second record") << valid.left(payloadEnd - 1) << rectOnly << 250000.0;
        QTest::newRow("truncated in a record's size") << valid.left(secondRecord + 3) << rectOnly << 250000.0;
        // A size of zero would keep the walk on the same record for ever, and a negative one would
        // lead it backwards. Both end the walk, so the intact second record is lost as well.
        QTest::newRow("zero record size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, 0); }) << none << 250000.0;
        QTest::newRow("negative record size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, -225); }) << none << 250000.0;
        // The fields common to the records reach up to offset 197, so 196 is one byte too few to
        // hold them.
        QTest::newRow("size below a record head")
            << spoiled([](QByteArray& p) { putInt32(p, secondRecord, 196); }) << rectOnly << 250000.0;
        // The point record has 201 bytes and is the last one, so 202 claims a single byte beyond
        // the payload.
        QTest::newRow("size past the end")
            << spoiled([](QByteArray& p) { putInt32(p, secondRecord, 202); }) << rectOnly << 250000.0;
        QTest::newRow("largest size")
            << spoiled([](QByteArray& p) { putInt32(p, firstRecord, std::numeric_limits<qint32>::max()); })
            << none << 250000.0;
        // The count only limits the walk and must not be used to reserve memory: with 2^31 - 1
        // announced, both records are read and the walk ends with the bytes. A smaller count stops
        // it early, as the row with a count of one shows.
        QTest::newRow("huge count") << spoiled([](QByteArray& p) {
            putInt32(p, body + 20, std::numeric_limits<qint32>::max());
        }) << both << 250000.0;
        QTest::newRow("negative count")
            << spoiled([](QByteArray& p) { putInt32(p, body + 20, -1); }) << none << 250000.0;
        QTest::newRow("count of one")
            << spoiled([](QByteArray& p) { putInt32(p, body + 20, 1); }) << rectOnly << 250000.0;
        // A resolution that is not finite, not positive or beyond a plausible range is read as 0,
        // meaning uncalibrated, and the shapes are kept.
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
        // A coordinate out of bounds drops its whole record instead of being clamped as pen widths
        // and label offsets are. The record's size is still good, so the walk goes on to the
        // point.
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
        // The two integers hold the units of "abcd" and fill the record to its end. The text is
        // still accepted, so the reader has to stop after the four stored units and not search for
        // a zero beyond them.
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
        // Set back because the first parse has usually overwritten it, and the rows with a broken
        // body head expect the reader to leave -5 in place.
        read = -5.0;
        ShapeList back(ZtImageAnnotator::instance().readImageAnnotation(path, read));
        // The file must give the same number of shapes and the same resolution as the bare
        // payload, and its pixels must still decode at full size.
        QCOMPARE(back.shapes.size(), types.size());
        QCOMPARE(read, resolution);
        QCOMPARE(QImage(path).size(), QSize(200, 150));
    }

    // Only a value as the writer stores it counts as the program's own maker note; one
    // byte off anywhere, or a camera's note, is someone else's data.
    void writtenAnnotationsAreRecognised_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("written");
        MeasureFixture fixture;
        const QByteArray value = annotationTagValue(rectAndPointPayload());
        // Flips the lowest bit of one byte and keeps the length, so only a check of the content
        // can notice it. Offsets count from the start of the tag value, which is why 16 for the
        // prefix is added to the payload offsets below.
        const auto flipped = [&](int at) {
            QByteArray changed = value;
            changed[at] = char(changed.at(at) ^ 0x01);
            return changed;
        };
        QTest::newRow("as written") << value << true;
        QTest::newRow("no shapes, calibrated")
            << annotationTagValue(ZtImageAnnotator::instance().buildAnnotationPayload({}, 250000.0)) << true;
        QTest::newRow("prefix changed") << flipped(2) << false;
        QTest::newRow("constant changed") << flipped(16 + 5) << false;
        QTest::newRow("digest changed") << flipped(16 + 20) << false;
        QTest::newRow("total changed") << flipped(16 + 32) << false;
        // The byte lies in the last record, where no fixed value is expected. Only the digest can
        // reveal the change.
        QTest::newRow("body changed") << flipped(value.size() - 3) << false;
        QTest::newRow("cut short") << value.left(value.size() - 1) << false;
        QTest::newRow("a byte more") << value + QByteArray(1, '\0') << false;
        QTest::newRow("only the prefix") << tagPrefix << false;
        // The explicit length of 18 keeps the zero bytes inside the literal. Without it the array
        // would end at the first of them, after five characters.
        QTest::newRow("a camera's note") << QByteArray("Nikon\0\2\0\0\0II*\0\10\0\0\0", 18) << false;
    }
    void writtenAnnotationsAreRecognised()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, written);
        QCOMPARE(isWrittenAnnotation(value), written);
    }

    // Values the reader bounds: pen widths to 0 .. 8, label offsets to twice the image,
    // a text to its first zero unit, a kind-8 point count to 8.
    void storedValuesAreBounded()
    {
        MeasureFixture fixture;
        QByteArray payload = rectAndPointPayload();
        // Puts values far beyond the bounds into otherwise good records. Both shapes must come
        // back with the values clamped: 2^30 becomes pen width 8, -7 becomes 0, and the label
        // offset becomes -2 * 200 and 2 * 150.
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
        // The stored length is 4, but the fourth unit is the zero, so the text read is "abc"
        // without it.
        const QByteArray text = oneRecordPayload(309, 7, {{297, 4}, {301, 0x00620061}, {305, 0x00000063}});
        QVERIFY(decodeAnnotationPayload(text, AnnotationBounds::forImage(QSize(200, 150)), &resolution,
                                        &records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().text, QString("abc"));

        // A bad count costs only the record: decoding still reports success. The list held the
        // text record from the call before, so finding it empty also shows that a call replaces
        // the contents instead of appending.
        for (int count : {9, -1, 0x7fffffff}) {
            QVERIFY(decodeAnnotationPayload(oneRecordPayload(297, 8, {{197, 0}, {201, count}}),
                                            AnnotationBounds::forImage(QSize()), &resolution, &records));
            QVERIFY(records.isEmpty());
        }
        // Variant 2 of kind 8 with a count of 4 reads as a perpendicular of three points. The
        // fourth slot holds the constructed foot, which must not come back as a point of the
        // shape.
        QVERIFY(decodeAnnotationPayload(oneRecordPayload(297, 8, {{197, 2}, {201, 4}}),
                                        AnnotationBounds::forImage(QSize()), &resolution, &records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().type, int(ShapeVertical));
        QCOMPARE(records.first().points.size(), 3);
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
        // The exact coordinates show that the walk landed on the start of the third record.
        QCOMPARE(back.shapes.at(1)->points, Points({{7, 8}}));
    }
};

QTEST_MAIN(TestAnnotationPayload)
#include "tst_annotationpayload.moc"
