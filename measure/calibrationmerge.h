// Bringing the calibration edits one program made into the list another program stored
// meanwhile on the same settings store. An entry is the same calibration when its name,
// resolution and unit are all equal; of two equal entries, the store's marks (storeId)
// tell which is which.
#pragma once

#include "calibration.h"

#include <QList>

// Equal in name, resolution and unit: the store's mark aside.
bool sameCalibration(const Calibration& a, const Calibration& b);
bool sameCalibrations(const QList<Calibration>& a, const QList<Calibration>& b);

struct CalibrationMerge {
    // The list to store and to keep.
    QList<Calibration> list;
    // For each entry of list, its place in ours, or -1 when it is another program's.
    QList<int> fromOurs;
    // For each entry of list, its place in theirs, or -1 when it was added or changed here.
    QList<int> fromTheirs;
};

// base: the list as this program last read or wrote it; ours: its list now, with, for each
// entry, the place in base it came from (-1: added here); theirs: the list the store holds
// now. The result is theirs with this program's edits since base applied: a base entry it
// removed is taken out of theirs, one it changed is replaced there, and what it added comes
// after theirs. An entry the other program changed or removed stays as that program left
// it; an entry both changed is kept in both forms, so nothing either program stored is
// lost or brought back, and an entry both programs made alike is kept once. A base entry
// is found in theirs by its mark, by its value where either has none. Each entry of the
// result keeps the mark of the entry of theirs it is; the others have none (0).
CalibrationMerge mergeCalibrationEdits(const QList<Calibration>& base, const QList<Calibration>& ours,
                                       const QList<int>& oursInBase, const QList<Calibration>& theirs);
