// The default host answers and the accessors the shapes read through.
#include "measurehost.h"

#include <cmath>

namespace {
// Not owned: installing another host deletes nothing, so a host must be replaced or set to null
// before it is destroyed.
MeasureHost* installedHost = nullptr;
} // namespace

MeasureHost::~MeasureHost() = default;

std::optional<double> MeasureHost::currentViewScale() const
{
    return std::nullopt;
}

double MeasureHost::currentResolution() const
{
    return 0.0;
}

int MeasureHost::currentUnitIndex() const
{
    return 0;
}

ShapeProperty MeasureHost::shapeProperty(int type) const
{
    return defaultShapeProperty(type);
}

bool MeasureHost::editShapeText(QString&)
{
    return false;
}

bool MeasureHost::editShapeRecord(MeasureRecord&)
{
    return false;
}

MeasureHost* measureHost()
{
    return installedHost;
}

void setMeasureHost(MeasureHost* host)
{
    installedHost = host;
}

// An empty answer passes through as "no view", so callers can tell it from an unusable zoom such
// as 0 or NaN, which becomes 1.0.
std::optional<double> currentViewScale()
{
    if (!installedHost)
        return std::nullopt;
    const std::optional<double> scale = installedHost->currentViewScale();
    // A view always has a zoom; one that is not a usable number counts as 1:1.
    if (scale && !(std::isfinite(*scale) && *scale > 0.0))
        return 1.0;
    return scale;
}

double currentMeasureResolution()
{
    if (!installedHost)
        return 0.0;
    const double resolution = installedHost->currentResolution();
    // NaN, infinity and negative values all collapse to 0, so callers need only one test for
    // "uncalibrated".
    return std::isfinite(resolution) && resolution > 0.0 ? resolution : 0.0;
}

int currentMeasureUnitIndex()
{
    // The host may still report a chosen unit while uncalibrated; forcing pixels here keeps the
    // unit text in step with the factor of 1.
    if (!installedHost || currentMeasureResolution() <= 0.0)
        return 0;
    return installedHost->currentUnitIndex();
}

ShapeProperty currentShapeProperty(int type)
{
    return installedHost ? installedHost->shapeProperty(type) : defaultShapeProperty(type);
}
