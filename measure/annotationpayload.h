// The measurement annotation that saved images carry in their Exif maker note: the tag
// value (a fixed prefix, then the payload) encoded from and decoded into plain records of
// whole-pixel points, one per stored shape. Only Qt Core is used here, so the decoder can
// be fuzzed alone; ZtImageAnnotator turns records into shapes and back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// One stored shape, with the values its record holds.
struct AnnotationRecord {
    int type = -1; // shape type
    QList<QPoint> points;
    // Written only: the foot of a perpendicular, the centres of three-point two circles.
    QList<QPoint> constructionPoints;
    // The label offset; in text records the text box's first point.
    QPoint labelPoint;
    int penWidth = 0;
    // Red, green and blue as a QRgb (0xAARRGGBB; alpha not stored, read as 255); text
    // records carry the text's colour.
    quint32 color = 0;
    QString text;
    // Scale bars: the length in metres, and the length in pixels when there is no
    // resolution (else -1).
    double scaleBarMetres = 0.0;
    int scaleBarPixels = 0;
};

// What a decoded annotation may hold: records with a point outside the area are dropped,
// label offsets are clamped to twice its size, pen widths to 0 .. 8.
struct AnnotationBounds {
    QRect area;
    int maxLabelOffsetX = 0;
    int maxLabelOffsetY = 0;
    // An image of the size (unknown when not valid): points within one image size past
    // its edges are kept.
    static AnnotationBounds forImage(const QSize& imageSize);
};

constexpr int annotationPrefixSize = 16;
constexpr int annotationPayloadHeadSize = 36;
constexpr int annotationBodyHeadSize = 156;
constexpr int annotationRecordHeadSize = 197;
constexpr int maxAnnotationPenWidth = 8;
// Resolutions (pixels per metre) outside this range are read as 0.
constexpr double minAnnotationResolution = 1e-3;
constexpr double maxAnnotationResolution = 1e12;

// Whether the shape type has a record; cross lines, the calibration line and unknown
// types have none.
bool isStorableShapeType(int type);
// The size in bytes of the record of the shape type with that many points and that text
// length; 0 for a type without a record.
qint64 annotationRecordSize(int type, qint64 pointCount, qint64 textLength);

// The body length of the records (head included); records of types without one count
// for nothing.
qint64 annotationBodySize(const QList<AnnotationRecord>& records);
// The payload: constant, digest, total and body. Records of types without one are left
// out. Empty when the total does not fit its 32-bit field.
QByteArray encodeAnnotationPayload(const QList<AnnotationRecord>& records, double resolution);
// The decoded records. The resolution is set to the stored one when it is finite and in
// range, else to 0, whenever the payload holds a body head; false (resolution untouched)
// when it does not. The walk stops at a record whose size is below a record head or
// runs past the payload; records of unknown kinds, mismatched sizes or variants, or
// with points outside the bounds are skipped.
bool decodeAnnotationPayload(const QByteArray& payload, const AnnotationBounds& bounds, double* resolution,
                             QList<AnnotationRecord>* records);

// The maker-note value: the prefix followed by the payload.
QByteArray annotationTagValue(const QByteArray& payload);
// The payload of a maker-note value that starts with the prefix and holds more; false
// for any other value (a camera maker's note).
bool annotationPayloadOf(const QByteArray& tagValue, QByteArray* payload);
// Whether a maker-note value is an annotation as the encoder writes it: the prefix, then
// a payload with its constant, a total equal to its length and a digest that matches.
// Anything else (a camera maker's note, a damaged annotation) is someone else's data.
bool isWrittenAnnotation(const QByteArray& tagValue);
