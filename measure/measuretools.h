// The measurement tools: the action ids of the measurement tool bar (eActType), the
// manager's tool codes (eMeasureTool), and the one table that says which shape type each
// drawing tool makes. A tool works once the factory makes its shape type.
#pragma once

enum eActType {
    ACT_SELECT = 0,
    ACT_POINT = 1,
    ACT_ANGLE = 2,
    ACT_ANGLE_4PT = 3,
    ACT_ARROW = 4,
    ACT_LINE = 5,
    ACT_HLINE = 6,
    ACT_VLINE = 7,
    ACT_PARALLEL = 8,
    ACT_TWO_PARALLELS = 9,
    ACT_VERTICAL = 10,
    ACT_VERTICAL_4PT = 11,
    ACT_ARC = 12,
    ACT_CURVE = 13,
    ACT_RECT = 14,
    ACT_ELLIPSE = 15,
    ACT_CIRCLE = 16,
    ACT_CIRCLE_2PT = 17,
    ACT_CIRCLE_3PT = 18,
    ACT_TWO_CIRCLES = 19,
    ACT_TWO_CIRCLES_3PT = 20,
    ACT_ANNULUS = 21,
    ACT_POLYGON = 22,
    ACT_TEXT = 23,
    ACT_MOVE_LEFT = 28,
    ACT_MOVE_RIGHT = 29,
    ACT_MOVE_UP = 30,
    ACT_MOVE_DOWN = 31,
    ACT_DELETE = 32
};

enum eMeasureTool {
    TOOL_SELECT = 1,
    TOOL_RECT = 2,
    TOOL_ELLIPSE = 3,
    TOOL_POLYGON = 4,
    TOOL_CURVE = 5,
    TOOL_HLINE = 6,
    TOOL_VLINE = 7,
    TOOL_LINE = 8,
    TOOL_ARROW = 9,
    TOOL_POINT = 10,
    TOOL_ANGLE = 11,
    TOOL_ANGLE_4PT = 12,
    TOOL_PARALLEL = 13,
    TOOL_TWO_PARALLELS = 14,
    TOOL_CIRCLE = 15,
    TOOL_CIRCLE_2PT = 16,
    TOOL_CIRCLE_3PT = 17,
    TOOL_ANNULUS = 18,
    TOOL_TWO_CIRCLES = 19,
    TOOL_TWO_CIRCLES_3PT = 20,
    TOOL_ARC = 21,
    TOOL_TEXT = 22,
    TOOL_VERTICAL = 25,
    TOOL_VERTICAL_4PT = 26
};

// The shape type a drawing tool makes; -1 for the select tool and unknown codes.
int toolShapeType(int tool);
// The number of clicks that complete a shape of the type with the click-by-click tools.
int pointsToComplete(int type);
// The tool code of a tool-bar action 0 .. 23; -1 for the move and delete actions and
// for unassigned ids.
int measureToolForAction(int act);
