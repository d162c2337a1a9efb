// Built-in colours and default appearance records of the shape types.
#include "shapeproperty.h"

#include "shapetypes.h"

QColor defaultShapeColor(int type)
{
    static const char* const names[ShapePropertyCount] = {
        "blue",   "darkred", "darkgreen",   "pink",      "deeppink",  "red",       "brown",
        "green",  "yellow",  "gold",        "orangered", "lightblue", "orangered", "lightblue",
        "green",  "lime",    "forestgreen", "black",     "purple",    "darkblue",  "mediumblue",
        "purple", "red",     "red",         "red"};
    if (type < 0 || type >= ShapePropertyCount)
        return QColor();
    return QColor(QLatin1String(names[type]));
}

// An out-of-range type still gives a record with that number, but its colour is invalid.
ShapeProperty defaultShapeProperty(int type)
{
    ShapeProperty property;
    property.type = type;
    property.index = type;
    property.color = defaultShapeColor(type);
    return property;
}
