// The words of the measurement subsystem: name prefixes, type names and column titles
// of the shape types, the column kinds of the result table, and the rule that names new
// shapes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ZtShape;

// "R", "E", "Py", "L" ... by type; empty for the calibration line and unknown types.
QString shapeLabelPrefix(int type);
// The translated type of the result table and the CSV export; null for unknown types.
QString shapeGroupName(int type);
// The translated type on the settings page of default appearances; null for unknown.
QString shapeTypeName(int type);

// The 12 value-column titles, translated or in English.
QStringList measureColumnNames(bool translated);
// All 19 columns of the result table; the English list names their visibility settings.
QStringList propertyColumnNames(bool translated);

enum ColumnKind {
    ColumnVisible = 0,
    ColumnLock = 1,
    ColumnLabel = 2,
    ColumnLineWidth = 3,
    ColumnLineColor = 4,
    ColumnLineStyle = 5,
    ColumnPlainText = 6,
    ColumnText = 7,
    ColumnNumber = 8,
    ColumnPoint = 9
};
// What a column holds, from its translated title.
int columnKindByName(const QString& title);

// The name a new shape of the type gets in a list: its prefix and one more than the
// number of shapes in the list whose type has the same prefix.
QString nextShapeName(int type, const QList<ZtShape*>& shapes);

// Full-width ASCII forms (U+FF01 .. U+FF5E) and the ideographic space as plain ASCII.
QString toHalfWidthText(const QString& text);
