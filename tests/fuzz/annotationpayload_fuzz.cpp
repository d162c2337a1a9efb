// libFuzzer target for the reader of image annotations: every input is a maker-note
// value. What decodes is encoded again, and the second decoding must give the same
// kinds in the same order with the same points (the parallel kinds are written with the
// point count of their kind, so a stored count other than it reads back with more or
// fewer points).
#include "annotationpayload.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray value = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QByteArray payload;
    if (!annotationPayloadOf(value, &payload))
        return 0;
    for (const QSize& imageSize : {QSize(), QSize(640, 480)}) {
        double resolution = -1.0;
        QList<AnnotationRecord> records;
        if (!decodeAnnotationPayload(payload, AnnotationBounds::forImage(imageSize), &resolution, &records))
            continue;
        if (!(resolution == 0.0 ||
              (resolution >= minAnnotationResolution && resolution <= maxAnnotationResolution)))
            __builtin_trap();
        if (qint64(records.size()) * annotationRecordHeadSize > payload.size())
            __builtin_trap(); // every record read takes at least a record head
        const QByteArray encoded = encodeAnnotationPayload(records, resolution);
        QList<AnnotationRecord> reread;
        double second = -1.0;
        if (!decodeAnnotationPayload(encoded, AnnotationBounds::forImage(imageSize), &second, &reread) ||
            second != resolution || reread.size() != records.size())
            __builtin_trap();
        for (int i = 0; i < records.size(); ++i) {
            const QList<QPoint>& points = records.at(i).points;
            const QList<QPoint>& again = reread.at(i).points;
            const int common = std::min(points.size(), again.size());
            if (reread.at(i).type != records.at(i).type || again.mid(0, common) != points.mid(0, common))
                __builtin_trap();
        }
    }
    return 0;
}
