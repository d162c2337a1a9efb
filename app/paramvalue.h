// One camera parameter as the camera kinds describe it: its value, its allowed range and
// whether the camera has it at all.
#pragma once

#include <QtGlobal>

struct ParamValue {
    qint64 value = 0;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool supported = false; // unsupported entries are neither shown nor applied
};
