// The tool tables.
#include "measuretools.h"

#include "shapetypes.h"

namespace {

// Actions and tools are numbered independently, so neither can be computed from the other: action
// 1 (point) is tool 10. The searches below return the first match, so an id must appear only once
// in its column.
struct ToolEntry {
    int action;
    int tool;
    int shapeType;
};

// One line per tool: the tool-bar action, the manager's code and the type it draws.
const ToolEntry toolTable[] = {
    {ACT_SELECT, TOOL_SELECT, -1},
    {ACT_RECT, TOOL_RECT, ShapeRect},
    {ACT_ELLIPSE, TOOL_ELLIPSE, ShapeEllipse},
    {ACT_POLYGON, TOOL_POLYGON, ShapePolygon},
    {ACT_CURVE, TOOL_CURVE, ShapeCurve},
    {ACT_HLINE, TOOL_HLINE, ShapeHLine},
    {ACT_VLINE, TOOL_VLINE, ShapeVLine},
    {ACT_LINE, TOOL_LINE, ShapeArbLine},
    {ACT_ARROW, TOOL_ARROW, ShapeArrow},
    {ACT_POINT, TOOL_POINT, ShapePoint},
    {ACT_ANGLE, TOOL_ANGLE, ShapeAngle},
    {ACT_ANGLE_4PT, TOOL_ANGLE_4PT, Shape4PtAngle},
    {ACT_PARALLEL, TOOL_PARALLEL, ShapeParallel},
    {ACT_TWO_PARALLELS, TOOL_TWO_PARALLELS, ShapeTwoParallels},
    {ACT_CIRCLE, TOOL_CIRCLE, ShapeCircle},
    {ACT_CIRCLE_2PT, TOOL_CIRCLE_2PT, Shape2PtCircle},
    {ACT_CIRCLE_3PT, TOOL_CIRCLE_3PT, Shape3PtCircle},
    {ACT_ANNULUS, TOOL_ANNULUS, ShapeAnnulus},
    {ACT_TWO_CIRCLES, TOOL_TWO_CIRCLES, ShapeTwoCircles},
    {ACT_TWO_CIRCLES_3PT, TOOL_TWO_CIRCLES_3PT, Shape3PtTwoCircles},
    {ACT_ARC, TOOL_ARC, ShapeArc},
    {ACT_TEXT, TOOL_TEXT, ShapeText},
    {ACT_VERTICAL, TOOL_VERTICAL, ShapeVertical},
    {ACT_VERTICAL_4PT, TOOL_VERTICAL_4PT, Shape4PtVertical},
};

} // namespace

// The select tool is found in the table but carries -1 itself, so it gives the same answer as an
// unknown code.
int toolShapeType(int tool)
{
    for (const ToolEntry& entry : toolTable) {
        if (entry.tool == tool)
            return entry.shapeType;
    }
    return -1;
}

int pointsToComplete(int type)
{
    switch (type) {
    case ShapeAngle:
    case ShapeVertical:
    case Shape3PtCircle:
    case ShapeAnnulus:
    case ShapeArc:
        return 3;
    case Shape4PtAngle:
    case ShapeParallel:
    case Shape4PtVertical:
    case ShapeTwoCircles:
        return 4;
    case Shape3PtTwoCircles:
        return 6;
    case ShapeTwoParallels:
        return 8;
    // Also the answer for types without a case, such as ShapeRect or an unknown number; a new type
    // that needs more clicks must get its own case.
    default:
        return 2;
    }
}

// The result can go straight into toolShapeType: action 16 gives tool 15 and then ShapeCircle,
// while a move action gives -1 and then -1 again. Action 0 is a valid id, the select tool.
int measureToolForAction(int act)
{
    for (const ToolEntry& entry : toolTable) {
        if (entry.action == act)
            return entry.tool;
    }
    return -1;
}
