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
    // Where each base entry stands in theirs, unchanged: the entry of the same mark, or,
    // where the base entry or the store's has none, the first equal entry not taken yet.
    // An entry of the same mark that is no longer equal was changed there.
    QVector<int> baseInTheirs(base.size(), -1);
    QVector<bool> taken(theirs.size(), false);
    QVector<bool> matched(base.size(), false);
    for (int i = 0; i < base.size(); ++i) {
        for (int j = 0; j < theirs.size() && base.at(i).storeId != 0; ++j) {
            if (!taken.at(j) && theirs.at(j).storeId == base.at(i).storeId) {
                taken[j] = true;
                matched[i] = true;
                baseInTheirs[i] = sameCalibration(base.at(i), theirs.at(j)) ? j : -1;
                break;
            }
        }
    }
    for (int i = 0; i < base.size(); ++i) {
        for (int j = 0; j < theirs.size() && !matched.at(i); ++j) {
            const bool unmarked = base.at(i).storeId == 0 || theirs.at(j).storeId == 0;
            if (!taken.at(j) && unmarked && sameCalibration(base.at(i), theirs.at(j))) {
                taken[j] = true;
                matched[i] = true;
                baseInTheirs[i] = j;
            }
        }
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
    // An entry changed here that the other program added or changed alike is kept once,
    // where that program stored it.
    QVector<bool> madeThere(theirs.size(), true);
    for (int j : baseInTheirs) {
        if (j >= 0)
            madeThere[j] = false;
    }
    for (int j = 0; j < theirs.size(); ++j) {
        const int k = theirsFromOurs.at(j);
        if (k < 0 || sameCalibration(ours.at(k), theirs.at(j)))
            continue;
        for (int alike = 0; alike < theirs.size(); ++alike) {
            if (madeThere.at(alike) && theirsFromOurs.at(alike) < 0 &&
                sameCalibration(ours.at(k), theirs.at(alike))) {
                theirsFromOurs[alike] = k;
                theirsFromOurs[j] = -1;
                removedHere[j] = true;
                break;
            }
        }
    }
    CalibrationMerge merged;
    for (int j = 0; j < theirs.size(); ++j) {
        if (removedHere.at(j))
            continue;
        const int k = theirsFromOurs.at(j);
        const bool asTheirs = k < 0 || sameCalibration(ours.at(k), theirs.at(j));
        Calibration entry = k >= 0 ? ours.at(k) : theirs.at(j);
        // A mark stays with the stored entry it names; a changed entry gets a new one.
        entry.storeId = asTheirs ? theirs.at(j).storeId : 0;
        merged.list.append(entry);
        merged.fromOurs.append(k);
        merged.fromTheirs.append(asTheirs ? j : -1);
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
        Calibration entry = ours.at(k);
        entry.storeId = 0;
        merged.list.append(entry);
        merged.fromOurs.append(k);
        merged.fromTheirs.append(-1);
    }
    return merged;
}
