// The measurement messages (eMMsg) between a view's measurement manager, its canvas, the
// main window and the result table, and the packing of a row range into message 8.
#pragma once

#include <QMetaType>

enum eMMsg {
    MMSG_UPDATE = 1,
    MMSG_CURSOR = 2,
    MMSG_TOOL_RESET = 3,
    MMSG_ROW_INSERTED = 4,
    MMSG_ROW_REMOVED = 5,
    MMSG_CURRENT_CHANGED = 6,
    MMSG_SELECT_ADD = 7,
    MMSG_SELECT_RANGE = 8
};
Q_DECLARE_METATYPE(eMMsg)

// The value of MMSG_SELECT_RANGE: the first row in the low and the last in the high 16
// bits, each clamped to 0 .. 0xFFFF and packed without sign.
int packRowRange(int first, int last);
// The rows of a packed range; false for -1, which asks for no selection.
bool unpackRowRange(int value, int& first, int& last);
