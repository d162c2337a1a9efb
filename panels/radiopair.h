// Two exclusive choices (binning or skipping, 8-bit or high bit depth) read and set as a
// mode: 0 the first, 1 the second, -1 neither. The first button is tested first.
#pragma once

#include <QAbstractButton>

inline int pairMode(const QAbstractButton* first, const QAbstractButton* second)
{
    if (first->isChecked())
        return 0;
    if (second->isChecked())
        return 1;
    return -1;
}

// Mode 0 sets the first button to checked and the second to the opposite, mode 1 the
// reverse; false for any other mode, leaving both as they are. The button to be cleared
// is set first so exclusive buttons end in the asked state. Emits no clicked.
inline bool setPairMode(QAbstractButton* first, QAbstractButton* second, int mode, bool checked)
{
    if (mode != 0 && mode != 1)
        return false;
    QAbstractButton* chosen = mode == 0 ? first : second;
    QAbstractButton* other = mode == 0 ? second : first;
    other->setChecked(!checked);
    chosen->setChecked(checked);
    return true;
}
