#include "calibrationmerge.h"

#include <QVector>

#include <algorithm>

bool sameCalibration(const Calibration& a, const Calibration& b)
{
    return a.Magnification == b.Magnification && a.Resolution == b.Resolution && a.Unit == b.Unit;
}

bool sameCalibrations(const QList<Calibration>& a, const QList<Calibration>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameCalibration);
}

CalibrationMerge mergeCalibrationEdits(const QList<Calibration>& base, const QList<Calibration>& ours,
                                       const QList<int>& oursInBase, const QList<Calibration>& theirs)
{
    // Where each base entry stands in theirs: the first equal entry not taken yet.
    QVector<int> baseInTheirs;
    QVector<bool> taken(theirs.size(), false);
    for (const Calibration& c : base) {
        int found = -1;
        for (int j = 0; j < theirs.size() && found < 0; ++j) {
            if (!taken.at(j) && sameCalibration(c, theirs.at(j)))
                found = j;
        }
        if (found >= 0)
            taken[found] = true;
        baseInTheirs.append(found);
    }
    // What became of each base entry here: -1 removed, else its place in ours.
    QVector<int> baseInOurs(base.size(), -1);
    for (int k = 0; k < ours.size(); ++k) {
        const int origin = oursInBase.value(k, -1);
        if (origin >= 0 && origin < base.size() && baseInOurs.at(origin) < 0)
            baseInOurs[origin] = k;
    }

    // Theirs, each entry kept (from ours where it is an unchanged or changed base entry,
    // from theirs where the other program added it) or left out where this program removed it.
    QVector<int> theirsFromOurs(theirs.size(), -1);
    QVector<bool> removedHere(theirs.size(), false);
    QVector<bool> placed(ours.size(), false);
    for (int i = 0; i < base.size(); ++i) {
        const int j = baseInTheirs.at(i);
        const int k = baseInOurs.at(i);
        if (j < 0)
            continue; // changed or removed there: the other program's form stands
        if (k < 0) {
            removedHere[j] = true;
        } else {
            theirsFromOurs[j] = k;
            placed[k] = true;
        }
    }
    CalibrationMerge merged;
    for (int j = 0; j < theirs.size(); ++j) {
        if (removedHere.at(j))
            continue;
        const int k = theirsFromOurs.at(j);
        merged.list.append(k >= 0 ? ours.at(k) : theirs.at(j));
        merged.fromOurs.append(k);
        merged.fromTheirs.append(k >= 0 && !sameCalibration(ours.at(k), theirs.at(j)) ? -1 : j);
    }
    // What this program added, and what it changed of an entry the other program changed
    // or removed, after theirs; an entry the other program stored alike is not doubled.
    for (int k = 0; k < ours.size(); ++k) {
        if (placed.at(k))
            continue;
        const int origin = oursInBase.value(k, -1);
        const bool fromBase = origin >= 0 && origin < base.size();
        if (fromBase && sameCalibration(ours.at(k), base.at(origin)))
            continue; // unchanged here, changed or removed there
        const auto same = std::find_if(merged.list.cbegin(), merged.list.cend(),
                                       [&](const Calibration& c) { return sameCalibration(c, ours.at(k)); });
        const int at = int(same - merged.list.cbegin());
        if (same != merged.list.cend() && merged.fromOurs.at(at) < 0) {
            merged.fromOurs[at] = k;
            continue;
        }
        merged.list.append(ours.at(k));
        merged.fromOurs.append(k);
        merged.fromTheirs.append(-1);
    }
    return merged;
}
