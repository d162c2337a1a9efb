// CSV header, rows and file of the measurement results.
#include "measurecsv.h"

#include "shapenames.h"
#include "textdictionary.h"

#include <QSaveFile>

#include <cmath>

namespace {

QString textField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so the outer ones stay single: a"b
    // becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString pointField(const QPointF& p)
{
    // A point of exactly (0, 0) counts as absent; one zero coordinate is not enough, so (0, 5)
    // still gives "(0.00,5.00)".
    if (p.x() == 0.0 && p.y() == 0.0)
        return QString();
    return QStringLiteral("\"(%1,%2)\"").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// The test is on the sign and not on -1, because fillMeasureRecord scales the -1 of a missing
// quantity by the unit factor: at 0.5 units per pixel it arrives as -0.5.
QString numberField(double value)
{
    // Negative means not applicable; a value that is not a number is not one either.
    if (value < 0 || !std::isfinite(value))
        return QString();
    return QString::number(value, 'f', 2);
}

} // namespace

QStringList csvHeader(bool translated)
{
    QStringList titles;
    if (translated)
        titles << lookupString("ids_type") << lookupString("ids_name");
    else
        titles << QStringLiteral("Type") << QStringLiteral("Name");
    return titles + measureColumnNames(translated);
}

QString csvRow(const MeasureRecord& record)
{
    // The order must match the titles measureCsvText leaves in the header. The length goes in as
    // it is: two lengths already come as one quoted pair, whose quotes textField would double.
    const QStringList fields = {textField(shapeGroupName(record.type)),
                                textField(record.name),
                                textField(record.text),
                                pointField(record.center),
                                pointField(record.start),
                                pointField(record.end),
                                numberField(record.diameter),
                                numberField(record.perimeter),
                                numberField(record.area),
                                record.lengthText,
                                numberField(record.angle),
                                numberField(record.distance),
                                numberField(record.width)};
    return fields.join(QLatin1Char(','));
}

QString measureCsvText(const QList<MeasureRecord>& records)
{
    QStringList header = csvHeader(true);
    // Index 2 is the label title, after type and name. Rows have no field for it, so keeping it
    // would shift every later title one column off its values.
    header.removeAt(2);
    for (QString& title : header)
        title = textField(title);
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const MeasureRecord& record : records) {
        if (record.visible)
            text += csvRow(record) + QLatin1Char('\n');
    }
    return text;
}

bool writeMeasureCsv(const QString& path, const QList<MeasureRecord>& records)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The size compared below is that of the UTF-8 bytes, which can exceed the number of
    // characters.
    const QByteArray bytes = measureCsvText(records).toUtf8();
    // The file buffers what it is given, and its commit does not check that the buffer
    // reached the disk: the flush must succeed first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
