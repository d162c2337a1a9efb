// What the shapes and the measurement managers ask of the main window: the zoom of its
// current view, the resolution and unit in force, the default appearance of each shape
// type, and the two modal dialogs a manager opens with the main window as parent. The
// main window installs its own host; without one, shapes behave as with no view, no
// calibration and the built-in appearance records, and every dialog counts as cancelled.
#pragma once

#include "shapeproperty.h"

#include <optional>

class QString;
struct MeasureRecord;

class MeasureHost
{
public:
    virtual ~MeasureHost();

    // Zoom factor of the current view (1.0 = one image pixel per screen pixel); empty
    // when there is no current view.
    virtual std::optional<double> currentViewScale() const;
    // Pixels per metre in force for the current view; 0 when uncalibrated.
    virtual double currentResolution() const;
    // Index of the unit chosen for display (0 pixel .. 6 inch).
    virtual int currentUnitIndex() const;
    // The appearance record of a shape type 0 .. 24.
    virtual ShapeProperty shapeProperty(int type) const;
    // The text dialog of a new text shape, opened with the text: true, with the text the
    // user entered, when accepted.
    virtual bool editShapeText(QString& text);
    // The property dialog of a shape, opened with its result row: true, with the edited
    // row, when accepted.
    virtual bool editShapeRecord(MeasureRecord& record);
};

// The installed host (the main window's), null when none; tests install their own.
MeasureHost* measureHost();
void setMeasureHost(MeasureHost* host);

// The current view's zoom, always finite and positive; empty when there is no view.
std::optional<double> currentViewScale();
// The resolution in force, or 0 when it is not a positive finite number.
double currentMeasureResolution();
// The display unit: 0 (pixel) whenever there is no resolution.
int currentMeasureUnitIndex();
// The appearance a new shape of the type takes.
ShapeProperty currentShapeProperty(int type);
