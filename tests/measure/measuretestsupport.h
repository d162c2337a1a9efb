// Fixture of the measurement tests: a host standing in for the main window (zoom,
// resolution, unit, appearance records, answers of its dialogs), a dictionary with the
// texts the shapes look up, and the shared drawing state set to a 1000 x 800 image drawn
// at (0, 0).
#pragma once

#include "measurehost.h"
#include "measurerecord.h"
#include "shapedrawstate.h"
#include "textdictionary.h"

#include <QMap>

#include <functional>

class TestHost : public MeasureHost
{
public:
    std::optional<double> scale;
    double resolution = 0.0;
    int unit = 0;
    QMap<int, ShapeProperty> properties;

    std::optional<double> currentViewScale() const override { return scale; }
    double currentResolution() const override { return resolution; }
    int currentUnitIndex() const override { return unit; }
    // The text dialog accepts with this text when set, and is cancelled otherwise.
    std::optional<QString> textAnswer;
    int textDialogs = 0;
    // Runs while the text dialog is open, as events of the program's loop would.
    std::function<void()> duringTextDialog;
    // The property dialog: edits the row and answers whether it was accepted.
    std::function<bool(MeasureRecord&)> recordAnswer;
    int recordDialogs = 0;

    ShapeProperty shapeProperty(int type) const override
    {
        return properties.value(type, MeasureHost::shapeProperty(type));
    }
    bool editShapeText(QString& text) override
    {
        ++textDialogs;
        if (duringTextDialog)
            duringTextDialog();
        if (!textAnswer)
            return false;
        text = *textAnswer;
        return true;
    }
    bool editShapeRecord(MeasureRecord& record) override
    {
        ++recordDialogs;
        return recordAnswer ? recordAnswer(record) : false;
    }
};

inline TextDictionary measureTexts()
{
    return TextDictionary{
        {"ids_perimeter", "Perimeter"},
        {"ids_sheet4", "Area"},
        {"ids_sheet3", "Diameter"},
        {"ids_sheet5", "Length"},
        {"ids_angle", "Angle"},
        {"ids_sheet9", "Distance"},
        {"ids_width", "Width"},
        {"ids_abbrum", QString::fromUtf8("\xc2\xb5m")},
        {"ids_rect", "Rectangle"},
        {"ids_ellipse", "Ellipse"},
        {"ids_polygon", "Polygon"},
        {"ids_line", "Line"},
        {"ids_hline", "Horizontal line"},
        {"ids_vline", "Vertical line"},
        {"ids_arrow", "Arrow"},
        {"ids_point", "Point"},
        {"ids_label", "Label"},
        {"ids_text", "Text"},
        {"ids_sheet2", "Center"},
        {"ids_sheet7", "Start"},
        {"ids_sheet8", "End"},
        {"ids_type", "Type"},
        {"ids_name", "Name"},
        {"ids_layer0", "Visible"},
        {"ids_lock", "Lock"},
        {"ids_linewidth", "Line width"},
        {"ids_linecolor", "Line colour"},
        {"ids_linestyle", "Line style"},
        {"ids_calibrate", "Calibration"},
        {"ids_scalebar", "Scale bar"},
    };
}

class MeasureFixture
{
public:
    TestHost host;
    TextDictionary texts = measureTexts();

    MeasureFixture()
    {
        setMeasureHost(&host);
        setTextDictionary(&texts);
        setShapeImageSize(QSizeF(1000, 800));
        setShapeDrawOffset(QPointF(0, 0));
    }
    ~MeasureFixture()
    {
        setMeasureHost(nullptr);
        setTextDictionary(nullptr);
    }
    MeasureFixture(const MeasureFixture&) = delete;
    MeasureFixture& operator=(const MeasureFixture&) = delete;
};
