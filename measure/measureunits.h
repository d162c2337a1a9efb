// Units of measurement and the conversion every value text and result row uses: the
// length of one image pixel in a unit, at a resolution in pixels per metre.
#pragma once

#include <QString>
#include <QStringList>

enum MeasureUnit {
    UnitPixel = 0,
    UnitNanometre = 1,
    UnitMicrometre = 2,
    UnitMillimetre = 3,
    UnitCentimetre = 4,
    UnitMetre = 5,
    UnitInch = 6,
    MeasureUnitCount = 7
};

// Length of one pixel in the unit at resolution pixels per metre; 1 for pixels, for any
// other unit number, and when the resolution is not a positive number.
double unitFactor(double resolution, int unit);
// "nm", the text of "ids_abbrum", "mm", "cm", "m", "inch"; "px" for any other unit.
QString unitAbbreviation(int unit);

// The factor and unit text in force now: 1 and "px" without a resolution.
double currentUnitFactor();
QString currentUnitAbbreviation();

// The unit-list entries of the units 1 .. 6 (nm .. inch): each unit's name and its
// abbreviation in brackets, with the separator between them.
QStringList calibratedUnitNames(const QString& separator);
