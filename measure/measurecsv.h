// The CSV form of the result table: a header of 13 titles and one 13-field row per
// visible shape, joined by commas.
#pragma once

#include "measurerecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// "Type", "Name" and the 12 value titles (14, with the label title third), translated or
// in English.
QStringList csvHeader(bool translated);

// One row without its line end: type, name, text, centre, start, end, diameter,
// perimeter, area, length, angle, distance, width. Points are quoted "(x,y)" pairs and
// numbers have 2 decimals; an absent point or quantity leaves its field empty. A type,
// name or text holding a comma, a quote or a line break is quoted, its quotes doubled.
QString csvRow(const MeasureRecord& record);

// The whole file text: the translated header without its label title, then the rows of
// the visible records, each line ended by a line feed.
QString measureCsvText(const QList<MeasureRecord>& records);

// Writes that text in UTF-8, replacing the file as a whole only
// when everything was written; false (and the old file untouched) on failure.
bool writeMeasureCsv(const QString& path, const QList<MeasureRecord>& records);
