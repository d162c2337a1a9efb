// One stored magnification calibration: its name, image pixels per metre and the unit
// the measurements are shown in (1 nm, 2 um, 3 mm, 4 cm, 5 m, 6 inch).
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

struct Calibration {
    QString Magnification; // empty: no calibration
    double Resolution = 1.0;
    int32_t Unit = 0;
    // The store's mark of this entry, written with it, so that of two equal entries the
    // one another program changed or removed is told apart from the one it left; 0: none
    // yet (made here and not stored, or read from a store written without marks).
    uint64_t storeId = 0;
};

Q_DECLARE_METATYPE(Calibration)
