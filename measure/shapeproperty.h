// The default appearance of one shape type, as the main window keeps it per type and the
// user edits it on the settings page; new shapes take pen width, style and colour from it.
#pragma once

#include <QColor>
#include <QString>

struct ShapeProperty {
    int type = 0;
    int index = 0; // the shape type the record belongs to
    QString name;
    bool visible = true;
    bool locked = false;
    int penWidth = 0;
    int penStyle = 0;
    QColor color;
};

// The built-in colour of a shape type 0 .. 24; an invalid colour for any other number.
QColor defaultShapeColor(int type);

// The record of a type before the user changed it: its colour, width 0, solid.
ShapeProperty defaultShapeProperty(int type);
