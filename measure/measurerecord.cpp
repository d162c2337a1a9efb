// Filling a result row from a shape.
#include "measurerecord.h"

#include "measureunits.h"
#include "ztshape.h"

void fillMeasureRecord(const ZtShape& shape, int index, MeasureRecord& record)
{
    // Read once, so that all quantities of the row are in the same unit.
    const double f = currentUnitFactor();
    record.index = index;
    record.type = shape.type;
    record.name = shape.name;
    record.visible = shape.visible;
    record.locked = shape.locked;
    record.penWidth = shape.penWidth;
    record.penStyle = shape.penStyle;
    record.color = shape.color;
    record.labelsAvailable = shape.labelsAvailable;
    record.labelsShown = shape.labelsShown;
    record.text = shape.text();
    record.center = shape.center() * f;
    record.start = shape.startPoint() * f;
    record.end = shape.endPoint() * f;
    const double length = shape.length();
    const double length2 = shape.length2();
    // The lengths are compared with -1 while still in pixels; after conversion a missing one would
    // be -f and no longer match.
    if (length2 != -1.0) {
        // Two lengths travel as one quoted pair with six decimals each.
        record.lengthText = QLatin1Char('"') + QString::number(length * f, 'f', 6) + QLatin1Char(',') +
                            QString::number(length2 * f, 'f', 6) + QLatin1Char('"');
    } else if (length != -1.0) {
        // Six significant digits, not six decimals: 1234.5678 gives 1234.57, and 1234567 gives
        // 1.23457e+06.
        record.lengthText = QString::number(length * f, 'g', 6);
    } else {
        record.lengthText = QString();
    }
    record.angle = shape.angle();
    record.diameter = shape.diameter() * f;
    record.perimeter = shape.perimeter() * f;
    // An area takes the factor twice: at 0.5 units per pixel, 100 square pixels become 25, and a
    // missing area becomes -0.25, still negative.
    record.area = shape.area() * f * f;
    record.distance = shape.distance() * f;
    record.width = shape.width() * f;
}
