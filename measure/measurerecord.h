// MeasureRecord: the result row of one shape, in the unit in force when it was filled,
// read by the result table, the property dialog and the CSV export.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class ZtShape;

struct MeasureRecord {
    int index = 0; // the shape's row in its manager's list
    int type = 0;
    QString name;
    bool visible = true;
    bool locked = false;
    int penWidth = 0;
    int penStyle = 0;
    QColor color;
    int labelsAvailable = 0;
    int labelsShown = 0;
    QString text;   // null for shapes without a text
    QPointF center; // the points and quantities below are converted to the unit
    QPointF start;
    QPointF end;
    QString lengthText;  // null for shapes without a length
    double angle = -1.0; // degrees, never converted
    double diameter = -1.0;
    double perimeter = -1.0;
    double area = -1.0;
    double distance = -1.0;
    double width = -1.0;
};

// Fills every field from the shape, converting with the unit factor of the moment. A
// quantity the shape lacks (-1 px) becomes -f (-f * f for the area; the angle stays -1).
void fillMeasureRecord(const ZtShape& shape, int index, MeasureRecord& record);
