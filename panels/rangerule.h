// The range rule every panel setter follows: a (value, minimum, maximum) call sets the
// control's range only when the minimum or the maximum is non-zero; (value, 0, 0) keeps
// the range. Values beyond int are held at int's ends rather than wrapped.
#pragma once

#include <QtGlobal>

#include <climits>

inline int clampToInt(qint64 value)
{
    return int(qBound<qint64>(INT_MIN, value, INT_MAX));
}

template <typename Control> void applyRange(Control* control, qint64 minimum, qint64 maximum)
{
    if (minimum != 0 || maximum != 0)
        control->setRange(clampToInt(minimum), clampToInt(maximum));
}
