// Unit factors and abbreviations.
#include "measureunits.h"

#include "measurehost.h"
#include "textdictionary.h"

#include <cmath>

double unitFactor(double resolution, int unit)
{
    // The comparison is negated so that NaN, for which every comparison is false, also ends up
    // here.
    if (!(resolution > 0.0) || !std::isfinite(resolution))
        return 1.0;
    // Each case divides pixels per metre by the units in a metre and inverts the result. At 1e6
    // pixels per metre a pixel is 1000 nm, 1 micrometre or 0.001 mm.
    switch (unit) {
    case UnitNanometre:
        return 1.0 / (resolution / 1e9);
    case UnitMicrometre:
        return 1.0 / (resolution / 1e6);
    case UnitMillimetre:
        return 1.0 / (resolution / 1000.0);
    case UnitCentimetre:
        return 1.0 / (resolution / 100.0);
    case UnitMetre:
        return 1.0 / resolution;
    case UnitInch:
        // An inch is 0.0254 m, so 10000 pixels per metre are 254 per inch and a pixel is 1/254
        // inch.
        return 1.0 / (resolution * 0.0254);
    default:
        return 1.0;
    }
}

QString unitAbbreviation(int unit)
{
    switch (unit) {
    case UnitNanometre:
        return QStringLiteral("nm");
    case UnitMicrometre:
        return lookupString("ids_abbrum");
    case UnitMillimetre:
        return QStringLiteral("mm");
    case UnitCentimetre:
        return QStringLiteral("cm");
    case UnitMetre:
        return QStringLiteral("m");
    case UnitInch:
        return QStringLiteral("inch");
    default:
        return QStringLiteral("px");
    }
}

// Multiply a length in pixels by this once, and an area twice.
double currentUnitFactor()
{
    const double resolution = currentMeasureResolution();
    if (resolution <= 0.0)
        return 1.0;
    return unitFactor(resolution, currentMeasureUnitIndex());
}

QString currentUnitAbbreviation()
{
    return unitAbbreviation(currentMeasureUnitIndex());
}

QStringList calibratedUnitNames(const QString& separator)
{
    // Pixel has no entry, so position i holds unit i + 1 and the order must follow MeasureUnit.
    // Inch reads "in" here, but "inch" in unitAbbreviation.
    return {lookupString("ids_nm") + separator + QStringLiteral("(nm)"),
            lookupString("ids_um") + separator + QStringLiteral("(") + lookupString("ids_abbrum") + QStringLiteral(")"),
            lookupString("ids_mm") + separator + QStringLiteral("(mm)"),
            lookupString("ids_cm") + separator + QStringLiteral("(cm)"),
            lookupString("ids_m") + separator + QStringLiteral("(m)"),
            lookupString("ids_in") + separator + QStringLiteral("(in)")};
}
