// Encoding and decoding of the annotation payload. Everything is little-endian and
// packed. A record is written into a zeroed buffer of its final size, so the fields a
// kind leaves out stay zero. Decoding checks every size and count in 64-bit arithmetic
// against the bytes present before it reads a field, and reads fields only inside a
// record that lies wholly within the payload.
#include "annotationpayload.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// annotationTagValue puts these bytes in front of a payload, and annotationPayloadOf compares and
// strips them. They are not part of the payload, so payload offsets count from the byte after them
// and neither the digest nor the total length covers them.
const unsigned char tagPrefix[annotationPrefixSize] = {0x0D, 0x78, 0xF9, 0x54, 0x9A, 0x0A, 0xC0, 0x49,
                                                       0x88, 0x88, 0x1F, 0xE8, 0xE5, 0x70, 0x87, 0x4A};
// encodeAnnotationPayload writes this at offset 0 and isWrittenAnnotation compares it.
// decodeAnnotationPayload does not look at it, so a caller that needs the check has to ask
// isWrittenAnnotation.
const unsigned char payloadConstant[16] = {0xE1, 0x02, 0xA1, 0x2E, 0xCF, 0x6B, 0xAE, 0x4F,
                                           0x90, 0xA7, 0x72, 0x08, 0x80, 0x5E, 0xAD, 0xE6};
// The payload's head: the constant, the MD5 digest, then the total length, which the
// digest covers together with the body that follows it.
constexpr int payloadDigestAt = 16;
constexpr int payloadTotalAt = 32;

// Hashes from the total length field to the end of the payload. The digest's own bytes lie before
// that range, so storing the digest does not change its value. The payload must hold at least
// payloadTotalAt bytes, or the length passed on goes negative.
QByteArray payloadDigest(const QByteArray& payload)
{
    // fromRawData wraps the bytes without copying them. This holds because the payload outlives
    // the call and the returned hash owns its own storage.
    return QCryptographicHash::hash(
        QByteArray::fromRawData(payload.constData() + payloadTotalAt, payload.size() - payloadTotalAt),
        QCryptographicHash::Md5);
}

// The coordinate range used when the image size is unknown: beyond any image a canvas
// holds.
constexpr int unknownImageLimit = 1 << 16;

// How a shape type is stored: its record kind, the drawing code of the head, whether the
// head's second point is p1 (else p0 again), and the record size when it is fixed.
struct StoredKind {
    int kind;
    int drawingCode;
    bool secondHeadPointIsP1;
    int fixedSize; // 0: depends on the points or the text
};

// Several shape types share one kind. On reading, the kind alone is then not enough:
// decodeRecordShape separates them by the variant at offset 197 or, for angles, by the record size
// (221 or 230).
enum RecordKind {
    KindPoint = 0,
    KindAngle = 1,
    KindFrame = 3,
    KindPolygon = 6,
    KindText = 7,
    KindParallel = 8,
    KindCircle = 10,
    KindArc = 11,
    KindAnnulus = 12,
    KindTwoCircles = 13,
    KindScaleBar = 15,
    KindCurve = 16
};

// Indexed by shape type 0 .. 23.
const StoredKind storedKinds[] = {
    {KindFrame, 3, true, 225},       // rectangle
    {KindFrame, 5, true, 225},       // ellipse
    {KindPolygon, 3, false, 0},      // polygon
    {KindFrame, 2, true, 225},       // horizontal line
    {KindFrame, 2, true, 225},       // vertical line
    {KindFrame, 2, true, 225},       // arbitrary line
    {KindFrame, 2, true, 225},       // arrow
    {KindPoint, 1, false, 201},      // point
    {KindAngle, 8, false, 221},      // angle
    {KindAngle, 8, false, 230},      // four-point angle
    {KindParallel, 4, false, 297},   // parallel
    {KindParallel, 4, false, 297},   // two parallels
    {KindParallel, 4, false, 297},   // perpendicular
    {KindParallel, 4, false, 297},   // four-point perpendicular
    {KindCircle, 7, false, 269},     // circle
    {KindCircle, 7, false, 269},     // two-point circle
    {KindCircle, 7, false, 269},     // three-point circle
    {KindCurve, 2, false, 0},        // curve
    {KindAnnulus, 7, false, 269},    // annulus
    {KindTwoCircles, 4, false, 269}, // two circles
    {KindTwoCircles, 4, false, 269}, // three-point two circles
    {KindArc, 2, false, 269},        // arc
    {KindText, 0, true, 0},          // text
    {KindScaleBar, 0, false, 229},   // scale bar
};
// The table length is also the limit that isStorableShapeType tests, so a row added at the end
// makes its type storable at once. The rows must stay in the order of the type numbers below, as
// the type is used directly as the index.
constexpr int storedTypeCount = int(sizeof storedKinds / sizeof storedKinds[0]);

// Shape types the records name (as in the shape model's numbering).
enum : int {
    TypeRect = 0,
    TypeEllipse = 1,
    TypePolygon = 2,
    TypeHLine = 3,
    TypeVLine = 4,
    TypeArbLine = 5,
    TypeArrow = 6,
    TypePoint = 7,
    TypeAngle = 8,
    Type4PtAngle = 9,
    TypeParallel = 10,
    TypeTwoParallels = 11,
    TypeVertical = 12,
    Type4PtVertical = 13,
    TypeCircle = 14,
    Type2PtCircle = 15,
    Type3PtCircle = 16,
    TypeCurve = 17,
    TypeAnnulus = 18,
    TypeTwoCircles = 19,
    Type3PtTwoCircles = 20,
    TypeArc = 21,
    TypeText = 22,
    TypeScaleBar = 23
};

// QRgb 0xAARRGGBB to the stored 0x00BBGGRR.
quint32 encodedColor(quint32 rgb)
{
    // Red and blue change places, green stays and alpha is dropped: 0xFF112233 becomes 0x00332211.
    // Written little-endian, that gives the bytes 11 22 33 00, so red comes first, as
    // RecordReader::color expects.
    return (rgb >> 16 & 0xff) | (rgb & 0xff00) | (rgb & 0xff) << 16;
}

// Fields written at offsets of a zeroed record.
class RecordWriter
{
public:
    // Holds a bare pointer to the start of a record and checks no bounds. The caller must have
    // sized the buffer with annotationRecordSize, and it must outlive the writer.
    explicit RecordWriter(char* data) : m_data(data) {}
    // The Qt endian helpers copy byte by byte where needed, so odd offsets such as 61 or 209 in
    // the packed record need no alignment.
    void int32(int offset, qint32 value) { qToLittleEndian(value, m_data + offset); }
    void uint8(int offset, quint8 value) { m_data[offset] = char(value); }
    void uint16(int offset, quint16 value) { qToLittleEndian(value, m_data + offset); }
    void real(int offset, double value)
    {
        // The double's bit pattern goes through an integer so that it can be put in little-endian
        // order like the other fields. memcpy does this without breaking the aliasing rules.
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, m_data + offset);
    }
    void point(int offset, const QPoint& p)
    {
        int32(offset, p.x());
        int32(offset + 4, p.y());
    }
    void color(int offset, quint32 rgb) { int32(offset, qint32(encodedColor(rgb))); }

private:
    char* m_data;
};

// The record head: size, kind, head points, pen, colour, drawing code and label point.
void writeRecordHeader(RecordWriter& out, const AnnotationRecord& record, const StoredKind& stored, int size)
{
    // value() gives a default point (0, 0) when the list is too short, so a record without points
    // still gets a complete head.
    const QPoint p0 = record.points.value(0);
    out.int32(0, size);
    out.int32(4, stored.kind);
    out.point(8, p0);
    out.point(16, stored.secondHeadPointIsP1 ? record.points.value(1) : p0);
    // Text differs from the other types here and in its label point, which repeats the first point
    // instead of taking record.labelPoint. The reader takes back whatever stands at offset 61, so
    // a text's label point does not survive a round trip unless it equals p0.
    out.int32(24, record.type == TypeText ? 0 : 1);
    out.int32(32, record.penWidth);
    out.int32(36, 1);
    out.color(40, record.color);
    out.uint8(60, quint8(stored.drawingCode));
    out.point(61, record.type == TypeText ? p0 : record.labelPoint);
}

// Writes at most slotCount points, 8 bytes apart. Surplus points are ignored, and slots without a
// point keep the zeros of the buffer.
void writeSlots(RecordWriter& out, int offset, const QList<QPoint>& points, int slotCount)
{
    for (int i = 0; i < slotCount && i < points.size(); ++i)
        out.point(offset + 8 * i, points.at(i));
}

// Writes the part from offset 197 on, whose layout depends on the type. The highest offset a case
// touches must stay below the size annotationRecordSize gives for that type, and decodeRecordShape
// must read the same offsets back.
void writeRecordTail(RecordWriter& out, const AnnotationRecord& record)
{
    const QList<QPoint>& p = record.points;
    switch (record.type) {
    case TypePoint:
        out.int32(197, 12);
        break;
    case TypeAngle:
    case Type4PtAngle:
        writeSlots(out, 197, p, 3);
        // The fourth point adds a flag byte and 8 bytes of coordinates: 221 + 1 + 8 = 230, the
        // size by which the reader tells this type from the three-point angle.
        if (record.type == Type4PtAngle) {
            out.uint8(221, 1);
            out.point(222, p.value(3));
        }
        break;
    case TypeRect:
    case TypeEllipse:
    case TypeHLine:
    case TypeVLine:
    case TypeArbLine:
    case TypeArrow: {
        // Indexed by shape type 0 to 6. The -1 fills the place of the polygon, which has its own
        // case. Line and arrow both store 3, so the field at 205 is what tells them apart.
        static const int variants[] = {0, 2, -1, 5, 4, 3, 3};
        out.int32(197, variants[record.type]);
        out.int32(205, record.type == TypeArrow ? 1 : 0);
        break;
    }
    case TypePolygon:
    case TypeCurve:
        // The count comes first because the reader checks the record size against it: three points
        // give 201 + 8 * 3 = 225 bytes.
        out.int32(197, p.size());
        writeSlots(out, 201, p, p.size());
        break;
    case TypeText: {
        out.color(289, record.color);
        out.int32(293, 1);
        // The stored length includes a terminating zero unit, which is never written but is
        // already there in the zeroed buffer. For "abc" it is 4, and the record takes 301 + 2 * 4
        // = 309 bytes, the same as 303 + 2 * 3.
        out.int32(297, record.text.size() + 1);
        const ushort* units = record.text.utf16();
        for (int i = 0; i < record.text.size(); ++i)
            out.uint16(301 + 2 * i, units[i]);
        break;
    }
    case TypeParallel:
    case TypeTwoParallels:
    case TypeVertical:
    case Type4PtVertical: {
        // These numbers index the types table in decodeRecordShape, so a change here needs the
        // same change there.
        const int variant = record.type == TypeParallel      ? 0
                            : record.type == Type4PtVertical ? 1
                            : record.type == TypeVertical    ? 2
                                                             : 3;
        out.int32(197, variant);
        // The number of points the reader takes back from the eight slots at 205. For TypeVertical
        // the 4 counts three shape points and one construction point, and the reader subtracts the
        // latter.
        out.int32(201, record.type == TypeTwoParallels ? 8 : 4);
        writeSlots(out, 205, p, 8);
        // Fills slot 3, at offset 229. It comes after writeSlots so that the construction point
        // wins even if the record holds more than three points.
        if (record.type == TypeVertical)
            out.point(205 + 3 * 8, record.constructionPoints.value(0));
        out.int32(269, record.type == TypeParallel ? 0 : 1);
        out.int32(273, 2);
        out.int32(277, record.penWidth);
        out.int32(281, 1);
        out.color(285, record.color);
        break;
    }
    case TypeCircle:
    case Type2PtCircle:
    case Type3PtCircle:
    case TypeAnnulus: {
        const bool annulus = record.type == TypeAnnulus;
        // The circle types are numbered consecutively from TypeCircle, so the difference gives 0,
        // 1 or 2. Renumbering them would change the stored format. The annulus has a kind of its
        // own, and its variant is not read back.
        out.int32(197, annulus ? 4 : record.type - TypeCircle);
        writeSlots(out, 201, p, 3);
        out.int32(225, annulus ? 3 : record.type == TypeCircle ? 0 : record.type == Type2PtCircle ? 2 : 3);
        break;
    }
    case TypeArc:
        out.int32(197, 3);
        writeSlots(out, 201, p, 3);
        out.int32(225, 3);
        break;
    case TypeTwoCircles:
        out.int32(197, 5);
        writeSlots(out, 201, p, 2);
        out.int32(225, 4);
        // Each circle has its own block of three slots, at 201 and at 229. Here the points split
        // two and two, in the case below three and three, so mid() starts at the first point of
        // the second circle.
        writeSlots(out, 229, p.mid(2), 2);
        break;
    case Type3PtTwoCircles:
        out.int32(197, 6);
        writeSlots(out, 201, p, 3);
        out.int32(225, 6);
        writeSlots(out, 229, p.mid(3), 3);
        // The two construction points fill the record up to 261 + 8 = 269 bytes. They are written
        // only: the reader restores the six shape points and leaves constructionPoints empty.
        out.point(253, record.constructionPoints.value(0));
        out.point(261, record.constructionPoints.value(1));
        break;
    case TypeScaleBar:
        out.int32(197, 20);
        out.color(201, record.color);
        out.int32(205, 0xffffff);
        out.real(209, record.scaleBarMetres);
        out.int32(217, record.scaleBarPixels);
        out.int32(221, 3);
        out.int32(225, 0);
        break;
    default:
        break;
    }
}

// Gives 0 for a type that cannot be stored, so such a record adds nothing to the body size, in
// step with the encoder skipping it.
qint64 recordSize(const AnnotationRecord& record)
{
    return annotationRecordSize(record.type, record.points.size(), record.text.size());
}

// Reading side: fields of a record known to lie within the payload.
class RecordReader
{
public:
    RecordReader(const char* data, qint64 size) : m_data(data), m_size(size) {}
    qint64 size() const { return m_size; }
    qint32 int32(qint64 offset) const
    {
        // A field that does not fit wholly in the record reads as 0 rather than past its end.
        // decodeRecordShape can therefore fetch a count before it has checked the size: a text
        // record of 200 bytes yields length 0, and 200 != 301 then rejects it.
        return offset >= 0 && offset + 4 <= m_size ? qFromLittleEndian<qint32>(m_data + offset) : 0;
    }
    quint8 uint8(qint64 offset) const { return offset >= 0 && offset < m_size ? quint8(m_data[offset]) : 0; }
    double real(qint64 offset) const
    {
        if (offset < 0 || offset + 8 > m_size)
            return 0.0;
        const quint64 bits = qFromLittleEndian<quint64>(m_data + offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QPoint point(qint64 offset) const { return QPoint(int32(offset), int32(offset + 4)); }
    QList<QPoint> points(std::initializer_list<int> offsets) const
    {
        QList<QPoint> list;
        for (int offset : offsets)
            list.append(point(offset));
        return list;
    }
    // The stored red, green and blue bytes as an opaque QRgb.
    quint32 color(qint64 offset) const
    {
        // Only three bytes are read, in the order the writer leaves them, and alpha is set to 255.
        // A colour that was written with another alpha comes back opaque.
        return 0xff000000u | quint32(uint8(offset)) << 16 | quint32(uint8(offset + 1)) << 8 |
               uint8(offset + 2);
    }

private:
    const char* m_data;
    qint64 m_size;
};

// The type and points of a record by its kind, size and variant; false for a record that
// none describes.
bool decodeRecordShape(const RecordReader& in, AnnotationRecord* record)
{
    // The size must match the kind exactly, not just be large enough. The variable-length kinds
    // append to the point list, so the record passed in must be a fresh one. After false it may be
    // partly filled and is to be dropped.
    const qint64 size = in.size();
    const int kind = in.int32(4);
    QList<QPoint>& points = record->points;
    switch (kind) {
    case KindPoint:
        if (size != 201)
            return false;
        record->type = TypePoint;
        points = in.points({8});
        return true;
    case KindAngle:
        if (size == 221) {
            record->type = TypeAngle;
            points = in.points({197, 205, 213});
            return true;
        }
        if (size == 230) {
            record->type = Type4PtAngle;
            points = in.points({197, 205, 213, 222});
            return true;
        }
        return false;
    case KindFrame: {
        if (size != 225)
            return false;
        const int variant = in.int32(197);
        switch (variant) {
        case 0:
            record->type = TypeRect;
            break;
        case 2:
            record->type = TypeEllipse;
            break;
        case 3:
            // Any value other than 1 reads as a plain line.
            record->type = in.int32(205) == 1 ? TypeArrow : TypeArbLine;
            break;
        case 4:
            record->type = TypeVLine;
            break;
        case 5:
            record->type = TypeHLine;
            break;
        default:
            return false;
        }
        points = in.points({8, 16});
        return true;
    }
    case KindPolygon:
    case KindCurve: {
        // Held in 64 bits so that 8 * n cannot overflow for a huge stored count. The equality with
        // the size then limits n to the points really present, which also bounds the loop.
        const qint64 n = in.int32(197);
        if (n < 0 || size != 201 + 8 * n)
            return false;
        record->type = kind == KindPolygon ? TypePolygon : TypeCurve;
        for (qint64 i = 0; i < n; ++i)
            points.append(in.point(201 + 8 * i));
        return true;
    }
    case KindText: {
        const qint64 m = in.int32(297);
        if (m < 0 || size != 301 + 2 * m)
            return false;
        record->type = TypeText;
        points = in.points({8, 16});
        QString text;
        for (qint64 i = 0; i < m; ++i) {
            // Built from two bytes, low byte first. The text ends at the first zero unit, normally
            // the terminator, so a text with a zero inside comes back cut there.
            const quint16 unit = quint16(in.uint8(301 + 2 * i) | in.uint8(302 + 2 * i) << 8);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        record->text = text;
        return true;
    }
    case KindParallel: {
        if (size != 297)
            return false;
        const int variant = in.int32(197);
        static const int types[] = {TypeParallel, Type4PtVertical, TypeVertical, TypeTwoParallels};
        if (variant < 0 || variant > 3)
            return false;
        record->type = types[variant];
        // The point count is taken from the record rather than implied by the type, so it has to
        // be held to the eight slots. A stored 4 gives four points for a parallel but three for
        // TypeVertical.
        const qint64 count = qint64(in.int32(201)) - (record->type == TypeVertical ? 1 : 0);
        if (count < 0 || count > 8)
            return false;
        for (qint64 i = 0; i < count; ++i)
            points.append(in.point(205 + 8 * i));
        return true;
    }
    case KindCircle: {
        if (size != 269)
            return false;
        switch (in.int32(197)) {
        case 0:
            record->type = TypeCircle;
            points = in.points({201, 209});
            return true;
        case 1:
            record->type = Type2PtCircle;
            points = in.points({201, 209});
            return true;
        case 2:
            record->type = Type3PtCircle;
            points = in.points({201, 209, 217});
            return true;
        default:
            return false;
        }
    }
    case KindArc:
    case KindAnnulus:
        if (size != 269)
            return false;
        record->type = kind == KindArc ? TypeArc : TypeAnnulus;
        points = in.points({201, 209, 217});
        return true;
    case KindTwoCircles:
        if (size != 269)
            return false;
        switch (in.int32(197)) {
        case 5:
            record->type = TypeTwoCircles;
            points = in.points({201, 209, 229, 237});
            return true;
        case 6:
            record->type = Type3PtTwoCircles;
            points = in.points({201, 209, 217, 229, 237, 245});
            return true;
        default:
            return false;
        }
    case KindScaleBar:
        if (size != 229)
            return false;
        record->type = TypeScaleBar;
        points = in.points({8});
        record->scaleBarMetres = in.real(209);
        record->scaleBarPixels = in.int32(217);
        return true;
    default:
        return false;
    }
}

// The shape comes first because the type decides where the colour lies. A point outside the bounds
// rejects the whole record, since moving it would change the measurement, while the label offset
// and pen width are only clamped.
bool decodeRecord(const RecordReader& in, const AnnotationBounds& bounds, AnnotationRecord* record)
{
    if (!decodeRecordShape(in, record))
        return false;
    for (const QPoint& p : record->points) {
        if (!bounds.area.contains(p))
            return false;
    }
    const QPoint label = in.point(61);
    record->labelPoint = QPoint(std::clamp(label.x(), -bounds.maxLabelOffsetX, bounds.maxLabelOffsetX),
                                std::clamp(label.y(), -bounds.maxLabelOffsetY, bounds.maxLabelOffsetY));
    record->penWidth = std::clamp(in.int32(32), 0, maxAnnotationPenWidth);
    record->color = in.color(record->type == TypeText ? 289 : 40);
    return true;
}

} // namespace

AnnotationBounds AnnotationBounds::forImage(const QSize& imageSize)
{
    AnnotationBounds bounds;
    // A size that is invalid, empty or larger than the limit on either side falls to the fixed
    // range. The cap also keeps 2 * w and 2 * h far from overflow.
    if (imageSize.isValid() && !imageSize.isEmpty() && imageSize.width() <= unknownImageLimit &&
        imageSize.height() <= unknownImageLimit) {
        const int w = imageSize.width();
        const int h = imageSize.height();
        // Leaves one image size of room on each side: for 100 x 50, x may run from -100 to 200 and
        // y from -50 to 100, both ends included.
        bounds.area = QRect(QPoint(-w, -h), QPoint(2 * w, 2 * h));
        bounds.maxLabelOffsetX = 2 * w;
        bounds.maxLabelOffsetY = 2 * h;
    } else {
        bounds.area = QRect(QPoint(-unknownImageLimit, -unknownImageLimit),
                            QPoint(unknownImageLimit, unknownImageLimit));
        bounds.maxLabelOffsetX = unknownImageLimit;
        bounds.maxLabelOffsetY = unknownImageLimit;
    }
    return bounds;
}

bool isStorableShapeType(int type)
{
    return type >= 0 && type < storedTypeCount;
}

// The one place that fixes record sizes. The encoder sizes its buffer and steps through it by
// these values, so they must agree with what writeRecordTail writes. The point count matters only
// for polygons and curves, the text length only for text.
qint64 annotationRecordSize(int type, qint64 pointCount, qint64 textLength)
{
    if (!isStorableShapeType(type))
        return 0;
    if (type == TypePolygon || type == TypeCurve)
        return 201 + 8 * pointCount;
    if (type == TypeText)
        return 303 + 2 * textLength;
    return storedKinds[type].fixedSize;
}

qint64 annotationBodySize(const QList<AnnotationRecord>& records)
{
    qint64 size = annotationBodyHeadSize;
    for (const AnnotationRecord& record : records)
        size += recordSize(record);
    return size;
}

// Works in two passes over the same records: the first finds the size and count, the second writes
// into one zeroed buffer. Both must skip the same types, or the offsets and the stored count would
// no longer fit. Types that cannot be stored are left out without an error.
QByteArray encodeAnnotationPayload(const QList<AnnotationRecord>& records, double resolution)
{
    const qint64 bodySize = annotationBodySize(records);
    const qint64 total = bodySize + annotationPayloadHeadSize;
    // The total is stored as a signed 32-bit field and the buffer is sized with an int, so a
    // larger payload yields an empty array. This check also makes the narrowing of each record
    // size below lossless.
    if (total > std::numeric_limits<qint32>::max())
        return QByteArray();
    int count = 0;
    for (const AnnotationRecord& record : records)
        count += isStorableShapeType(record.type) ? 1 : 0;

    QByteArray payload(int(total), '\0');
    char* body = payload.data() + annotationPayloadHeadSize;
    RecordWriter head(body);
    head.int32(0, 1);
    head.int32(4, -1);
    head.real(12, resolution);
    head.int32(20, count);
    head.int32(24, 1);

    qint64 offset = annotationBodyHeadSize;
    for (const AnnotationRecord& record : records) {
        if (!isStorableShapeType(record.type))
            continue;
        const int size = int(recordSize(record));
        RecordWriter out(body + offset);
        writeRecordHeader(out, record, storedKinds[record.type], size);
        writeRecordTail(out, record);
        offset += size;
    }

    std::memcpy(payload.data(), payloadConstant, sizeof payloadConstant);
    // The digest covers this field, so the total and the whole body must be in place before
    // payloadDigest runs.
    qToLittleEndian(qint32(total), payload.data() + payloadTotalAt);
    const QByteArray md5 = payloadDigest(payload);
    std::memcpy(payload.data() + payloadDigestAt, md5.constData(), md5.size());
    return payload;
}

// Returns false only when the payload is too short for its two heads, and then leaves the
// resolution untouched. Otherwise it returns true with the records it could read, possibly none.
// The constant, digest and stored total are not examined here.
bool decodeAnnotationPayload(const QByteArray& payload, const AnnotationBounds& bounds, double* resolution,
                             QList<AnnotationRecord>* records)
{
    records->clear();
    const qint64 length = payload.size();
    const qint64 bodyStart = annotationPayloadHeadSize;
    if (length < bodyStart + annotationBodyHeadSize)
        return false;
    const RecordReader body(payload.constData() + bodyStart, length - bodyStart);
    // NaN, infinity and values outside the allowed range become 0.0 and do not stop the records
    // from being read.
    const double stored = body.real(12);
    *resolution =
        std::isfinite(stored) && stored >= minAnnotationResolution && stored <= maxAnnotationResolution
            ? stored
            : 0.0;
    // The count is only an upper limit. A negative one skips the loop, and one that is too large
    // ends when the bytes run out.
    const qint64 count = body.int32(20);
    qint64 offset = bodyStart + annotationBodyHeadSize;
    for (qint64 i = 0; i < count; ++i) {
        if (length - offset < 8)
            break;
        const RecordReader head(payload.constData() + offset, 8);
        const qint64 size = head.int32(0);
        // A wrong size leaves no way to find the next record, so reading stops and keeps what it
        // has. The lower limit also ensures that the offset moves forward.
        if (size < annotationRecordHeadSize || size > length - offset)
            break;
        AnnotationRecord record;
        // A record that is not understood or lies out of bounds is skipped by its size, and the
        // ones after it are still read.
        if (decodeRecord(RecordReader(payload.constData() + offset, size), bounds, &record))
            records->append(record);
        offset += size;
    }
    return true;
}

QByteArray annotationTagValue(const QByteArray& payload)
{
    return QByteArray(reinterpret_cast<const char*>(tagPrefix), annotationPrefixSize) + payload;
}

bool annotationPayloadOf(const QByteArray& tagValue, QByteArray* payload)
{
    // A value that holds the prefix alone counts as having no payload. The length test must come
    // first, as it keeps memcmp within the data. On false the output is left as it was.
    if (tagValue.size() <= annotationPrefixSize ||
        std::memcmp(tagValue.constData(), tagPrefix, annotationPrefixSize) != 0)
        return false;
    *payload = tagValue.mid(annotationPrefixSize);
    return true;
}

// Tells whether the value carries a payload in the form encodeAnnotationPayload gives it:
// constant, total equal to the real length, and matching digest. The length test leads because the
// later reads rely on both heads being present, and the digest comes last as it reads the whole
// body.
bool isWrittenAnnotation(const QByteArray& tagValue)
{
    QByteArray payload;
    if (!annotationPayloadOf(tagValue, &payload) || payload.size() < annotationPayloadHeadSize + annotationBodyHeadSize ||
        std::memcmp(payload.constData(), payloadConstant, sizeof payloadConstant) != 0 ||
        qFromLittleEndian<qint32>(payload.constData() + payloadTotalAt) != payload.size())
        return false;
    return payloadDigest(payload) == payload.mid(payloadDigestAt, 16);
}
